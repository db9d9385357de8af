// Items bound to their files, and the sequential mode over the tracks of a disc.
#include "video/PlayItem.h"

#include <gtest/gtest.h>

#include <cctype>

#include "disc_fixture.h"

using namespace vcdtest;

namespace {

class VcdItems : public Disc {
 protected:
  FakePlayer player;
};

TEST_F(VcdItems, FilesAreFoundInTheirOrderAndTimesConverted) {
  write(dir / "MPEGAV" / "MUSIC01.DAT", {});
  write(dir / "MPEGAV" / "music06.dat", {});
  CPlayItem track2(player, root, 2, 0, 150, 1, 1);
  EXPECT_EQ(track2.GetFilePath(), "Q:\\MPEGAV\\AVSEQ01.DAT") << "AVSEQ before MUSIC";
  EXPECT_EQ(track2.GetFromTimeInMilliSec(), 2000u);
  EXPECT_EQ(track2.GetToTimeInMilliSec(), 13u);
  CPlayItem track7(player, root, 7, 0, 0, 0, 0);
  EXPECT_EQ(track7.GetFilePath(), "Q:\\MPEGAV\\MUSIC06.DAT");
  EXPECT_EQ(track7.WhichIsMode(), 1u);
  CPlayItem ms(player, root, 1, 2, 150, 300, 0);
  EXPECT_EQ(ms.GetFilePath(), "Q:\\SEGMENT\\ITEM0002.DAT");
  EXPECT_EQ(ms.GetFromTimeInMilliSec(), 150u);
  EXPECT_EQ(ms.GetTrackNo(), 1u);

  // An audio track plays through the CD audio device with its own number.
  std::filesystem::remove(dir / "MPEGAV" / "music06.dat");
  CPlayItem audio(player, root, 7, 0, 0, 0, 0);
  EXPECT_EQ(audio.WhichIsMode(), 2u);
  EXPECT_EQ(audio.Play("MPEGVideo", 0x400), 1);
  EXPECT_EQ(player.cd_tracks, std::vector<unsigned>{7});

  for (WORD missing : {WORD(8), WORD(0), WORD(100)}) {
    try {
      CPlayItem none(player, root, missing, 0, 0, 0, 0);
      ADD_FAILURE() << missing;
    } catch (const CVcdCtrlException& e) {
      EXPECT_EQ(e.GetCause(), 64101u);
    }
  }
}

TEST_F(VcdItems, TheRefusalMarkerDoesNothing) {
  CPlayItem marker(player, CPlayItem::ModeCantJump);
  EXPECT_TRUE(marker.IsCantJumpPlayItem());
  EXPECT_EQ(marker.Play("MPEGVideo", 0x400), 0);
  EXPECT_EQ(marker.Pause() + marker.Resume() + marker.Stop(), 0);
  EXPECT_EQ(marker.GetPlayingPosInMilliSec(), -1);
  EXPECT_EQ(marker.GetFilePath(), "");
  EXPECT_TRUE(player.opened.empty());
}

TEST_F(VcdItems, PlayOpensTheFileAndPlaysItsRange) {
  CPlayItem item(player, root, 3, 0, 75, 150, 1);
  EXPECT_EQ(item.Play("MPEGVideo", 0x400), 1);
  ASSERT_EQ(player.opened, std::vector<std::string>{"Q:\\MPEGAV\\AVSEQ02.DAT"});
  EXPECT_EQ(player.GetOption(), 0x400u);
  EXPECT_EQ(player.plays[0].from, 1000);
  EXPECT_EQ(player.plays[0].to, 2000);
  EXPECT_EQ(item.GetStatus(), 1u);
  item.Pause();
  EXPECT_EQ(item.GetStatus(), 2u);
  item.Stop();
  EXPECT_EQ(item.GetStatus(), 0u);
}

TEST_F(VcdItems, SequentialModeSteps) {
  // Tracks 2, 3 and 5 (files AVSEQ01, 02 and 04).
  std::filesystem::remove(dir / "MPEGAV" / "AVSEQ03.DAT");
  std::filesystem::remove(dir / "MPEGAV" / "AVSEQ05.DAT");
  std::filesystem::remove(dir / "CDDA" / "AUDIO07.DAT");
  CContMode seq(root, player);
  auto track = [](CPlayItem* i) { return i->IsCantJumpPlayItem() ? 0 : int(i->GetTrackNo()); };
  const struct {
    int repeat;
    unsigned code;
    int expected;  // track, 0 = the refusal marker
  } steps[] = {
      {0, 3, 2},                          // no current item: track 2 whatever the code
      {0, 2, 3},  {0, 22, 0}, {0, 5, 0},  // a gap ends the sequence
      {0, 4, 0},  {0, 3, 0},  {0, 23, 0},
      {0, 10, 0}, {1, 2, 2},  // with repeat the sequence wraps to track 2
      {1, 1, 5},              // and back to the highest track
      {0, 1, 3},              // backward steps skip the gap
      {0, 1, 2},  {0, 1, 0},
  };
  for (const auto& s : steps) {
    seq.SetRepeat(s.repeat);
    const int can = seq.CanTransit(s.code);
    EXPECT_EQ(track(seq.GetNextPlayItem(s.code)), s.expected) << "code " << s.code;
    EXPECT_EQ(can, s.expected != 0) << "code " << s.code;
  }
  // A track whose file appears later is found then: nothing was remembered of it.
  write(dir / "MPEGAV" / "AVSEQ03.DAT", {});
  seq.SetRepeat(0);
  seq.GetNextPlayItem(2);  // 3
  EXPECT_EQ(track(seq.GetNextPlayItem(2)), 4);
}

TEST_F(VcdItems, ADiscMountedWithVersionNumbersIsReadAndPlayed) {
  // Mounted without its name extensions, a disc shows lower-case names with their ISO
  // 9660 version; folders have none.
  write_disc(dir, {}, {entry_at(2, 0), entry_at(3, 9000)});
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  for (const auto& f : files) {
    std::string name = f.filename().string();
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(f, f.parent_path() / (name + ";1"));
  }
  TestVcd vcd(root, nullptr, 1);
  ASSERT_NO_THROW(vcd.Load(0xFFFFFFFF));
  CPlayItem* item = vcd.GetNextPlayItem(kTransNext);
  ASSERT_TRUE(item && !item->IsCantJumpPlayItem());
  EXPECT_EQ(item->GetFilePath(), "Q:\\MPEGAV\\AVSEQ01.DAT");
  CPlayItem audio(player, root, 7, 0, 0, 0, 0);
  EXPECT_EQ(audio.WhichIsMode(), 2u) << "an audio track is found by its versioned name";
}

}  // namespace
