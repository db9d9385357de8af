// The engine's facade: loading the parts, the two playback modes and the status text.
#include "video/VcdCtrl.h"

#include <gtest/gtest.h>

#include "disc_fixture.h"

using namespace vcdtest;

namespace {

// Loads discs through the engine and checks what survives a failed load, how the two modes answer
// and how lists are printed. CauseOfLoad turns the engine's exception into a number, and TwoLists
// supplies a PSD with one list of each kind, which most tests load first and others write to disc
// and then damage.
class VcdControl : public Disc {
 protected:
  // Returns 0 when nothing was thrown; exceptions of other types pass through and fail the test.
  unsigned CauseOfLoad(CVcdCtrl& v, unsigned parts = 0xFFFFFFFF) {
    try {
      v.Load(parts);
    } catch (const CVcdCtrlException& e) {
      return e.GetCause();
    }
    return 0;
  }
  static Bytes TwoLists() {
    Psd p;
    // Links count units of 8 bytes, so 3 is byte 24, where the second list starts, and the status
    // text prints it in hexadecimal as 00018. A wait of 255 means without end.
    p.selection_list({.id = 1,
                      .selections = {3, kNone},
                      .next = 3,
                      .def = 3,
                      .timeout = 3,
                      .wait = 255,
                      .loops = 3,
                      .wait_for_end = true,
                      .item = 2});
    // A wait above 60 counts in tens of seconds: 70 gives (70 - 60) * 10 + 60 = 160. A playing
    // time of 15 fifteenths is 1 s, shown as 75 sectors and as an end time of 1000 ms.
    p.play_list(
        {.id = 2, .items = {3}, .playing_time = 15, .wait = 70, .auto_pause = 2, .rejected = true});
    return p.bytes;
  }
};

TEST_F(VcdControl, StatusTextOfEachKindOfList) {
  Load(TwoLists());
  EXPECT_EQ(vcd->GetStatusString(), "No Current List\r\n");
  vcd->GetNextPlayItem(kTransDefault);
  EXPECT_EQ(vcd->GetStatusString(),
            "[S]     1 offset = 00000  \r\n"
            "NEXT = 00018\r\nPREV = -----\r\nRETN = -----\r\nDEF  = 00018\r\nTOUT = 00018\r\n"
            "[01] = 00018\r\n"
            "WaitTime = INFINITY\r\nAutoPauseTime = INFINITY\r\nPlayingTime = 0\r\n"
            "LoopCount = 3; Wait\r\n"
            "\r\nPlayItem = Q:\\MPEGAV\\AVSEQ01.DAT (0 - 0)\r\n");
  vcd->GetNextPlayItem(kTransNext);  // a link may lead to a rejected list
  EXPECT_EQ(vcd->GetStatusString(),
            "[P]     2 offset = 00018 Rejected \r\n"
            "NEXT = -----\r\nPREV = -----\r\nRETN = -----\r\nDEF  = -----\r\nTOUT = -----\r\n"
            "WaitTime = 160\r\nAutoPauseTime = 2\r\nPlayingTime = 75\r\n"
            "LoopCount = 1; Allow\r\n"
            "\r\nPlayItem = Q:\\MPEGAV\\AVSEQ02.DAT (0 - 1000)\r\n");
  EXPECT_EQ(Name(vcd->SelectByListId(2)), "marker") << "but selecting it by id is refused";
  vcd->SetPlayBackMode(1);
  EXPECT_EQ(vcd->GetStatusString(), "");
}

TEST_F(VcdControl, LoadFailuresNameTheFileAndKeepTheLaterParts) {
  Load(TwoLists());
  CDgvCtrl* player = vcd->GetDgvCtrl();
  CContMode* seq = vcd->GetContMode();
  ASSERT_TRUE(vcd->CanUsePbc());
  Bytes info = info_vcd(Info{});
  // Spoils the identification at the start of the file, so the load fails on content, with another
  // cause than for a missing file.
  info[0] = 'X';
  write(dir / "VCD" / "INFO.VCD", info);
  EXPECT_EQ(CauseOfLoad(*vcd), 64004u);
  EXPECT_EQ(vcd->GetAlbumId(), "");
  EXPECT_EQ(vcd->GetDgvCtrl(), player);
  EXPECT_EQ(vcd->GetContMode(), seq);
  // The failed load emptied the album id but left the player, the sequential mode and the
  // navigation of the earlier load in place, and they still work.
  EXPECT_TRUE(vcd->CanUsePbc());
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), "AVSEQ01.DAT");

  std::filesystem::remove(dir / "VCD" / "INFO.VCD");
  TestVcd fresh(root, nullptr, 1);
  EXPECT_EQ(CauseOfLoad(fresh), 64001u);
  EXPECT_EQ(CauseOfLoad(fresh, CVcdCtrl::LoadEntries), 0u) << "bits left clear build nothing";
  // The earlier load stopped at INFO.VCD before making a player, and the second asked for the
  // entries alone.
  EXPECT_EQ(fresh.GetDgvCtrl(), nullptr);

  write_disc(dir, Info{}, entries, TwoLists());
  std::filesystem::remove(dir / "VCD" / "PSD.VCD");
  EXPECT_EQ(CauseOfLoad(fresh), 64041u);
  // PSD.VCD is still missing, so the changed cause shows that the entries are read before the PSD.
  std::filesystem::remove(dir / "VCD" / "ENTRIES.VCD");
  EXPECT_EQ(CauseOfLoad(fresh), 64021u);
}

TEST_F(VcdControl, AFailedReloadOfTheEntriesTakesPlayBackControlWithIt) {
  Load(TwoLists());
  vcd->GetNextPlayItem(kTransDefault);
  // One byte short of a 2048-byte sector, so the file exists but is refused for its size.
  write(dir / "VCD" / "ENTRIES.VCD", Bytes(2047, 0));
  EXPECT_EQ(CauseOfLoad(*vcd), 64022u);
  // The machine would have kept the deleted entry reader; it is gone, and the engine
  // answers in sequential mode.
  EXPECT_FALSE(vcd->CanUsePbc());
  EXPECT_EQ(vcd->GetPlayBackMode(), 1u);
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), "AVSEQ01.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransNext)), "AVSEQ02.DAT");
}

TEST_F(VcdControl, WithoutAPsdSizeTheDiscPlaysInSequence) {
  write_disc(dir, Info{}, entries, TwoLists());
  Info none;
  // The size in INFO.VCD decides whether there is play-back control, not the presence of the PSD
  // file.
  none.psd_size = 0;
  write(dir / "VCD" / "INFO.VCD", info_vcd(none));  // PSD.VCD is there all the same
  TestVcd v(root, nullptr, 1);
  v.Load(0xFFFFFFFF);
  EXPECT_EQ(v.GetAlbumId(), "ALBUM");
  EXPECT_EQ(v.GetPlayBackMode(), 1u);
  EXPECT_FALSE(v.CanUsePbc());
  // The return value is the mode before the call. Here the request is also turned down, so the
  // mode stays 1.
  EXPECT_EQ(v.SetPlayBackMode(0), 1u);
  EXPECT_EQ(v.GetPlayBackMode(), 1u) << "no play-back control without a PSD";
  EXPECT_EQ(v.GetStatusString(), "");
  EXPECT_EQ(Name(v.GetNextPlayItem(kTransNext)), "AVSEQ01.DAT");
  EXPECT_EQ(v.ClockDown(1000), 0);
  EXPECT_EQ(v.GetWaitTimeClock(), 0u);
  EXPECT_EQ(v.SelectByListId(1), nullptr);
  EXPECT_EQ(v.IsOnHotSpot({0, 0}), 0);
  // Without the graph player the graph's calls answer -1 and the channel is "both".
  EXPECT_EQ(v.AMPlay(), -1);
  EXPECT_EQ(v.AMStop(), -1);
  EXPECT_EQ(v.GetAuSel(), 2);
  EXPECT_EQ(v.GetGraphEventHandle(), nullptr);
}

TEST_F(VcdControl, AnyNonzeroModeIsSequential) {
  Load(TwoLists());
  EXPECT_EQ(vcd->GetPlayBackMode(), 0u);
  EXPECT_EQ(vcd->SetPlayBackMode(7), 0u);
  EXPECT_EQ(vcd->GetPlayBackMode(), 7u);
  // With no current item, sequential mode starts at the first track whatever the code; the second
  // DEFAULT has an item to start from and is refused.
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), "AVSEQ01.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), "marker")
      << "sequential mode has no default";
  EXPECT_EQ(vcd->ExistListId(1), 1) << "asked of the PSD in any mode";
  EXPECT_EQ(vcd->SetPlayBackMode(0), 7u);
  EXPECT_EQ(vcd->GetPlayBackMode(), 0u);
}

}  // namespace
