// The player's controller on a synthetic disc: opening, the buttons' transitions, the
// end of items, auto pause, the menu and scene lists, and the TMSF arithmetic.
#include "PlayController.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/kernel/power.h"
#include "test_controller.h"

using namespace vcdtest;
using Offsets = std::vector<uint16_t>;

namespace {

// Lists that link forward: `make` runs twice, the second time knowing the offsets.
Bytes Build(const std::function<Offsets(Psd&, const Offsets&)>& make) {
  Offsets at(32, 0);
  Psd first;
  at = make(first, at);
  at.resize(32, 0);
  Psd second;
  make(second, at);
  return second.bytes;
}

class PlayController : public Disc {
 protected:
  void Write(const Bytes& psd) { write_disc(dir, {}, entries, psd); }
  std::string Playing() { return Name(ctl.GetCurrentItem()); }
  FakePlayer& player() { return *ctl.engine->fake; }

  TestController ctl;
};

// A selection menu (list 1) of three play lists; list 3 leads to the end, list 5
// nowhere.
Bytes Menu() {
  return Build([](Psd& p, const Offsets& at) {
    Offsets o(5);
    o[0] =
        p.selection_list({.id = 1, .selections = {at[1], at[2], at[3]}, .def = at[2], .item = 2});
    o[1] = p.play_list({.id = 2, .items = {3, 4}, .next = at[2], .ret = at[0]});
    o[2] = p.play_list({.id = 3, .items = {5}, .next = at[4], .ret = at[0]});
    o[3] = p.play_list({.id = 5, .items = {7, 6}, .ret = at[0]});
    o[4] = p.end_list();
    return o;
  });
}

TEST_F(PlayController, PlayOpensTheDiscAndTheButtonsMoveThroughIt) {
  Write(Menu());
  EXPECT_EQ(ctl.GetStatus(), CVcdPlayController::StatusNone);
  ASSERT_EQ(ctl.Play(nullptr, root), 1);
  EXPECT_TRUE(ctl.IsOpen());
  EXPECT_EQ(Playing(), "AVSEQ01.DAT");  // the menu's own item
  EXPECT_EQ(ctl.GetStatus(), CVcdPlayController::StatusPlaying);
  EXPECT_EQ(ctl.GetCurrentTrack(), 2);
  EXPECT_EQ(ctl.MenuList(), (std::vector<BYTE>{1, 2, 3}));
  // the display is kept awake while the disc is open
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED),
            ES_CONTINUOUS | ES_DISPLAY_REQUIRED);

  // Play while playing: the selection list's default
  ctl.Play(nullptr, root);
  EXPECT_EQ(Playing(), "AVSEQ04.DAT");
  EXPECT_TRUE(ctl.MenuList().empty()) << "a play list takes no numbers";
  // Pause, then Play resumes the same item
  ctl.Pause();
  EXPECT_EQ(ctl.GetStatus(), CVcdPlayController::StatusPaused);
  ctl.Play(nullptr, root);
  EXPECT_EQ(player().resumes, 1);
  EXPECT_EQ(Playing(), "AVSEQ04.DAT");
  // Return, then number 1, then Next within list 2 and on to list 3
  ctl.Return();
  EXPECT_EQ(Playing(), "AVSEQ01.DAT");
  ctl.SelectNumber(1);
  EXPECT_EQ(Playing(), "AVSEQ02.DAT");
  ctl.Next();
  EXPECT_EQ(Playing(), "AVSEQ03.DAT");
  ctl.Next();
  EXPECT_EQ(Playing(), "AVSEQ04.DAT");
  // list 3's next is the end: playback stops
  ctl.Next();
  EXPECT_EQ(ctl.GetCurrentItem(), nullptr);
  EXPECT_EQ(ctl.GetStatus(), CVcdPlayController::StatusStopped);

  ctl.Close();
  EXPECT_EQ(ctl.GetStatus(), CVcdPlayController::StatusNone);
  EXPECT_FALSE(ctl.IsOpen());
  EXPECT_TRUE(ctl.HasItemEnded());
  EXPECT_TRUE(ctl.m_bMenuChanged && ctl.MenuList().empty());
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS) << "the display may sleep again";
}

TEST_F(PlayController, TheEndOfAnItemStartsTheNextUnlessItCameFromAnotherDevice) {
  Write(Menu());
  ctl.Play(nullptr, root);
  ctl.SelectNumber(3);  // list 5: the audio track 7, then track 6
  EXPECT_EQ(Playing(), "AUDIO07.DAT");
  EXPECT_TRUE(ctl.IsAudioOnly());
  EXPECT_EQ(player().cd_tracks, (std::vector<unsigned>{7}));
  ctl.OnEndOfItem(0x1234);  // another MCI device's notice
  EXPECT_EQ(Playing(), "AUDIO07.DAT");
  ctl.OnEndOfItem(player().GetMciDeviceId());
  EXPECT_EQ(Playing(), "AVSEQ05.DAT");
  EXPECT_FALSE(ctl.IsAudioOnly());
  EXPECT_FALSE(ctl.HasItemEnded());
  // list 5 links nowhere: Next is refused and the item plays on
  ctl.Next();
  EXPECT_EQ(Playing(), "AVSEQ05.DAT");
}

TEST_F(PlayController, AnItemThatPausedByItselfIgnoresItsEndUntilItPlaysAgain) {
  Write(Menu());
  ctl.Play(nullptr, root);
  ctl.SelectNumber(1);
  player().mode = kMciModePause;  // the item paused by itself
  ctl.Tick();
  ctl.OnEndOfItem(player().GetMciDeviceId());
  EXPECT_EQ(Playing(), "AVSEQ02.DAT") << "the end notice of an auto-paused item is ignored";
  player().mode = kMciModePlay;
  ctl.Tick();
  ctl.OnEndOfItem(player().GetMciDeviceId());
  EXPECT_EQ(Playing(), "AVSEQ03.DAT");

  // a pause of the user's own is not an auto pause
  ctl.Pause();
  ctl.Tick();
  ctl.OnEndOfItem(player().GetMciDeviceId());
  EXPECT_EQ(Playing(), "AVSEQ04.DAT");
}

TEST_F(PlayController, TheSceneListEndsAtTheFirstMissingListId) {
  Write(Menu());  // ids 1, 2, 3 and 5
  ASSERT_EQ(ctl.Open(nullptr, root), 1);
  ctl.m_bSceneChanged = FALSE;
  ctl.BuildSceneList();
  EXPECT_EQ(ctl.SceneList(), (std::vector<WORD>{1, 2, 3}));
  EXPECT_TRUE(ctl.m_bSceneChanged);
  ctl.SelectScene(3);
  EXPECT_EQ(Playing(), "AVSEQ04.DAT");
  ctl.SelectScene(1);
  EXPECT_EQ(Playing(), "AVSEQ01.DAT");
  EXPECT_EQ(ctl.MenuList(), (std::vector<BYTE>{1, 2, 3}));
}

TEST_F(PlayController, ADiscTheEngineCannotLoadLeavesTheControllerClosed) {
  write(dir / "VCD" / "INFO.VCD", Bytes(100, 0));
  EXPECT_EQ(ctl.Play(nullptr, root), 0);
  EXPECT_FALSE(ctl.IsOpen());
  EXPECT_EQ(ctl.GetEngine(), nullptr);
  EXPECT_EQ(ctl.GetStatus(), CVcdPlayController::StatusNone);
  DWORD tmsf = 7;
  EXPECT_FALSE(ctl.GetPosition(&tmsf));
  EXPECT_EQ(ctl.Pause(), 0);
  ctl.Next();  // nothing to do, nothing to crash
  ctl.Tick();
  EXPECT_EQ(ctl.ClockDown(500), 0);
}

TEST_F(PlayController, PositionsCrossTheInterfaceAsTmsf) {
  struct Case {
    DWORD ms, tmsf, back;
  };
  const Case cases[] = {
      {0, 0x00000001, 0},
      {61'350, 26u << 24 | 1u << 16 | 1u << 8 | 1, 61'338},
      {999, 76u << 24 | 1, 988},
      {3'599'999, 76u << 24 | 59u << 16 | 59u << 8 | 1, 3'599'988},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cliptheater::MsToTmsf(c.ms), c.tmsf) << c.ms;
    EXPECT_EQ(cliptheater::TmsfToMs(c.tmsf), c.back) << c.ms;
  }
  Write(Menu());
  ctl.Play(nullptr, root);
  player().position = 61'350;
  DWORD tmsf = 0;
  ASSERT_TRUE(ctl.GetPosition(&tmsf));
  EXPECT_EQ(tmsf, cases[1].tmsf);
}

}  // namespace
