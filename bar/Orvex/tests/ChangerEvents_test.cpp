// The bar's changer code over a link that answers in place of the changers, on the
// virtual clock: what each changer event does to the bar, the words for every failure code,
// a changer that never reports ready, and the loading of a disc whose changer answers a
// track time for the wrong track.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "SelectPlayerDlg.h"
#include "StartLocks.h"
#include "changer_bar.h"
#include "orvex/OrvexNames.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"
#include "platform/ui.h"

using namespace bartest;
using namespace orvex;

namespace {

class ChangerEvents : public ChangerBar {
 protected:
  // Changer `changer`'s event, handled as the bar receives it.
  void Event(int changer, unsigned code, const std::vector<uint8_t>& bytes = {0, 0, 0, 1}) {
    link->Post(changer, code, bytes);
    Pump();
  }
  // A changer that answers as a working one does: models, status (disc 17 stopped),
  // disc data without texts, track times of `tracks` (3:2n each), playing at once.
  void WorkingChanger(int tracks, int wrongAnswers = 0) {
    link->answer = [this, tracks, wrongAnswers](const FakeChangerLink::Call& c) mutable {
      if (c.name == "ModelReq") link->Post(c.changer, 0x2010, {0x00, 0x00, 0xC8, 0x21});
      if (c.name == "StatusReq") link->Post(c.changer, 0x2020, {0x00, 0x00, 0x00, 17, 1});
      if (c.name == "DiscDataReq") link->Post(c.changer, 0x2021, {0, 0, 0, 0});
      if (c.name == "TrackTimeReq") {
        const int track = c.a <= tracks && wrongAnswers-- > 0 ? c.a + 1 : c.a;
        link->Post(c.changer, 0x2062,
                   {0, 17, static_cast<uint8_t>(track), 3, static_cast<uint8_t>(20 + track)});
      }
      if (c.name == "OneTrackPlay") link->Post(c.changer, 0x0201, {});
      return 0;
    };
  }
  // The table of contents of `tracks` tracks arriving for changer 2, disc 17.
  void TocArrives(int tracks) {
    dlg->m_nChanger = 2;
    dlg->m_nChangerDisc = 17;
    dlg->m_nChangerTrack = 1;
    const uint8_t record[6] = {1, static_cast<uint8_t>(tracks), 40, 12, 30, 0};
    dlg->m_tocRecord.index = 17;
    std::copy(std::begin(record), std::end(record), dlg->m_tocRecord.bytes);
    Event(2, 0x2060);
  }
  int State() const { return dlg->m_pNotifier->m_nPlayState; }
};

// A link asked before it knows the window its events go to makes no driver (its events
// would go nowhere) and answers -1.
TEST(ChangerLinkAlone, NothingIsMadeBeforeItsWindowIsKnown) {
  CChangerLink link;
  EXPECT_EQ(link.EnsureLink(), 0);
  EXPECT_EQ(link.StatusReq(2), -1);
  EXPECT_EQ(link.GetActiveDev(), -1);
  unsigned capacities[4] = {9, 9, 9, 9};
  EXPECT_EQ(link.GetChangerModels(capacities), -1);
  EXPECT_FALSE(link.HasLink());
}

// Every code of the changer driver has its words; -1025 names the changer in use; a code
// outside the table is said with its number. The bar is no longer busy after any of them.
TEST_F(ChangerEvents, EveryFailureCodeIsSaidInWords) {
  const struct {
    int code;
    const char* said;
  } table[] = {
      {-1001, "Cannot open COM port."},
      {-1002, "Cannot read COM port."},
      {-1003, "Cannot write to COM port."},
      {-1004, "Cannot get data from COM port."},
      {-1005, "Cannot set data to COM port."},
      {-1021, "Failed to initialize server."},
      {-1022, "Cannot create server handler."},
      {-1023, "Cannot connect to server."},
      {-1024, "Cannot start server."},
      {-1025, "CD2 is now in use."},
      {-1101, "Cannot run thread for retrieving data."},
      {-1102, "Data thread is already running."},
      {-1201, "Cannot get registry of COM port."},
      {-1202, "Cannot write COM port info to registry."},
      {-2001, "No external player is connected."},
      {-2101, "Command is undefined."},
      {-2102, "Unsupported command."},
      {-2103, "External player is not available now."},
      {-2110, "Invalid parameter."},
      {-2201, "Cannot open MUTEX."},
      {-2202, "Retrieving data."},
      {-2211, "Buffer is now in use."},
      {-2221, "GetMediaKey timed out."},
      {-2222, "Invalid data from GetMediaKey "},
      {576, "Lid of external player is not closed."},
      {-9, "Unknown error (-9) occured in external player."},
      {0, "Unknown error (0) occured in external player."},
  };
  dlg->m_nChanger = 2;
  for (const auto& row : table) {
    SCOPED_TRACE(row.code);
    boxes.clear();
    dlg->m_bBusy = TRUE;
    EXPECT_EQ(dlg->ReportChangerError(row.code), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], row.said);
    EXPECT_FALSE(dlg->m_bBusy);
  }
}

// Only the changer in use is heard; the model answer and the port server's closing are
// heard whatever changer is in use.
TEST_F(ChangerEvents, OnlyTheChangerInUseIsHeard) {
  dlg->m_nChanger = 0;
  Event(2, 0x2020, {0x01, 0, 0, 5, 1});
  EXPECT_FALSE(dlg->m_bStatusAnswer) << "no changer in use";
  Event(3, 0x2010, {0x00, 0x01, 0x2C, 0x21});  // capacity 300: 100 with the flag
  EXPECT_EQ(dlg->m_modelRecord.GetValue() >> 8, 100u);
  EXPECT_EQ(dlg->m_modelRecord.converted, 1);
  dlg->m_nChanger = 2;
  Event(1, 0x2020, {0x01, 0, 0, 5, 1});
  Event(3, 0x2021, {0, 0, 0, 0x31});
  EXPECT_FALSE(dlg->m_bStatusAnswer);
  EXPECT_FALSE(dlg->m_bDiscDataAnswer);
  Event(2, 0x2020, {0x01, 0, 0, 5, 1});
  EXPECT_TRUE(dlg->m_bStatusAnswer);
  EXPECT_EQ(dlg->m_statusRecord.GetValue(), 0x01000501u);
  Event(1, 0xC004);
  EXPECT_EQ(link->Count("CloseCom"), 1u);
}

// An empty slot names the changer and the tray and aborts; a disc change is ignored while
// the changer reads "open", else the bar waits for it.
TEST_F(ChangerEvents, AnEmptySlotAndADiscChange) {
  dlg->m_nChanger = 2;
  dlg->m_nChangerDisc = 17;
  link->stateName = "open";
  const int before = dlg->m_nChangerState;
  Event(2, 0x2081);
  EXPECT_EQ(dlg->m_nChangerState, before);
  EXPECT_FALSE(dlg->m_bBusy);
  link->stateName = "play";
  Event(2, 0x2081);
  EXPECT_EQ(dlg->m_nChangerState, 1);
  EXPECT_TRUE(dlg->m_bBusy);
  EXPECT_FALSE(dlg->m_bControlsEnabled);
  EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), "Changing disc...");
  ResetEvent(dlg->m_hEvents[kEventReady]);
  Event(2, 0x2080);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "No disc in CD2 tray 17 ");
  EXPECT_EQ(dlg->m_nChangerState, 3);
  EXPECT_TRUE(dlg->m_bControlsEnabled);
  EXPECT_EQ(WaitForSingleObject(dlg->m_hEvents[kEventReady], 0), WAIT_OBJECT_0);
  EXPECT_EQ(link->Count("Stop 2 1"), 1u);
}

// A changer that takes the Play and never reports ready: after 400 waits of 100 ms the
// changer is stopped and the bar is usable again.
TEST_F(ChangerEvents, NoReadyWithinFourHundredWaitsStopsTheChanger) {
  WorkingChanger(3);
  driver.Run(true);
  const uint64_t start = clock->now_ms();
  EXPECT_EQ(dlg->PlayChangerDisc(2, 17, 1), 0);
  EXPECT_GE(clock->now_ms() - start, 400u * 100u);
  EXPECT_EQ(link->Count("Play 2 0 17"), 1u);
  EXPECT_EQ(link->calls.back(), "Stop 2 1");
  EXPECT_TRUE(dlg->IsWindowEnabled());
  EXPECT_TRUE(dlg->m_bControlsEnabled);
  EXPECT_EQ(State(), kStateIdle);
  EXPECT_TRUE(boxes.empty());
}

// The two starts keep their orders: the drive command puts the changer in remote mode
// before it asks for its status, and the state report asks for the table of contents.
TEST_F(ChangerEvents, TheDriveCommandAsksRemoteModeThenStatusThenPlays) {
  WorkingChanger(3);
  auto working = link->answer;
  link->answer = [&](const FakeChangerLink::Call& c) {
    const int r = working(c);
    if (c.name == "Play") link->Post(c.changer, 0xA081, {});
    return r;
  };
  driver.Run(true);
  EXPECT_EQ(dlg->PlayChangerDisc(2, 17, 1), 1);
  std::vector<std::string> order;
  for (const auto& c : link->calls)
    if (c == "RemoteOn 2 1" || c == "StatusReq 2" || c == "Play 2 0 17" || c == "TocReq 2")
      order.push_back(c);
  EXPECT_EQ(order,
            (std::vector<std::string>{"RemoteOn 2 1", "StatusReq 2", "Play 2 0 17", "TocReq 2"}));
  EXPECT_FALSE(dlg->m_bChangerTocPending);
}

// A changer answering a track time for another track is asked again; after ten such
// answers for one track the loading gives up as for a missing answer. (The queue a disc
// gives is shown end to end over the simulated bus.)
TEST_F(ChangerEvents, ATrackTimeForAnotherTrackIsAskedAgainTenTimesAtMost) {
  WorkingChanger(3, 2);
  driver.Run(true);
  TocArrives(3);
  EXPECT_EQ(link->Count("TrackTimeReq 2 1"), 3u);
  EXPECT_EQ(link->Count("TrackTimeReq 2 2"), 1u);
  EXPECT_EQ(link->Count("TrackTimeReq 2 3"), 1u);
  // Every track's time came: nothing was stopped (this home has no catalogue, so the disc
  // goes no further here).
  EXPECT_EQ(link->Count("Stop"), 0u) << Trace();
  EXPECT_EQ(link->Count("DiscDataReq"), 0u);
  EXPECT_TRUE(dlg->IsWindowEnabled());

  link->calls.clear();
  WorkingChanger(3, 1000);
  TocArrives(3);
  EXPECT_EQ(link->Count("TrackTimeReq 2 1"), 10u);
  EXPECT_EQ(link->Count("TrackTimeReq 2 2"), 0u);
  EXPECT_EQ(link->Count("Stop 2 1"), 1u);
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  EXPECT_FALSE(dlg->m_bBusy);
  EXPECT_TRUE(dlg->IsWindowEnabled());
}

// A table of contents that did not come aborts the changer's play.
TEST_F(ChangerEvents, ATableOfContentsWithoutDataAbortsThePlay) {
  dlg->m_nChanger = 2;
  Event(2, 0x2060, {});
  EXPECT_EQ(dlg->m_nChangerState, 3);
  EXPECT_EQ(link->calls.back(), "Stop 2 1");
  EXPECT_EQ(State(), kStateIdle);
}

// The Select External Player dialog: under the bar, centred on it; only the changers that
// answered can be chosen; switching to a smaller changer lowers the disc; 0 or a disc past
// the capacity is refused with its range; Cancel closes the port and gives the recording
// lock back, touching no changer.
TEST_F(ChangerEvents, TheExternalPlayerDialogOffersWhatAnswered) {
  ::SetWindowPos(dlg->m_hWnd, nullptr, 0, 0, 1024, 120, SWP_NOZORDER);
  link->capacities[1] = 0;
  link->capacities[2] = 250;
  link->capacities[3] = 100;
  dlg->m_nChanger = 2;
  dlg->m_nChangerDisc = 250;
  driver.Run(true);
  DialogDriver user;
  struct Seen {
    RECT at{};
    bool cd1 = true, cd2 = false, cd3 = false;
    std::string disc, lowered, refused;
    bool locked = false;
  } seen;
  auto text = [](HWND d, int id) {
    char t[64] = {};
    GetDlgItemText(d, id, t, sizeof t);
    return std::string(t);
  };
  user.then("Select External Player", [&](HWND d) {
    GetWindowRect(d, &seen.at);
    seen.cd1 = IsWindowEnabled(GetDlgItem(d, kSelectCd1));
    seen.cd2 = IsWindowEnabled(GetDlgItem(d, kSelectCd2));
    seen.cd3 = IsWindowEnabled(GetDlgItem(d, kSelectCd3));
    seen.disc = text(d, kSelectDisc);
    seen.locked = CRecModeLock::IsRecModeLocked();
    SendMessage(GetDlgItem(d, kSelectCd3), BM_CLICK, 0, 0);
    seen.lowered = text(d, kSelectDisc);
    SetDlgItemText(d, kSelectDisc, "0");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    seen.refused = boxes.empty() ? "" : boxes.back();
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  dlg->SendMessage(WM_COMMAND, kCmdExternalDevice, 0);
  ASSERT_TRUE(user.finished()) << "no Select External Player dialog";
  EXPECT_EQ(seen.at.left, 362);
  RECT bar;
  GetWindowRect(dlg->m_hWnd, &bar);
  EXPECT_EQ(seen.at.top, bar.bottom);
  EXPECT_FALSE(seen.cd1);
  EXPECT_TRUE(seen.cd2);
  EXPECT_TRUE(seen.cd3);
  EXPECT_EQ(seen.disc, "250");
  EXPECT_EQ(seen.lowered, "100");
  EXPECT_EQ(seen.refused, "Please enter a number between 1 and 100.");
  EXPECT_TRUE(seen.locked) << "the recording lock is held while the dialog is open";
  EXPECT_FALSE(CRecModeLock::IsRecModeLocked());
  EXPECT_EQ(link->Count("CloseCom"), 1u);
  EXPECT_EQ(link->Count("Play"), 0u);
  EXPECT_EQ(link->Count("RemoteOn"), 0u);
  EXPECT_EQ(link->Count("StatusReq"), 0u);
}

// A changer of one disc: the disc cannot be typed; another changer's disc typed, OK asks
// for the status before remote mode and plays that disc. With no changer answering the bar says so.
TEST_F(ChangerEvents, TheExternalPlayerDialogPlaysTheDiscChosen) {
  WorkingChanger(3);
  auto working = link->answer;
  link->answer = [&](const FakeChangerLink::Call& c) {
    const int r = working(c);
    if (c.name == "Play") link->Post(c.changer, 0xA081, {});
    return r;
  };
  link->capacities[1] = 1;
  link->capacities[2] = 200;
  link->capacities[3] = 0;
  driver.Run(true);
  DialogDriver user;
  bool editable = true;
  user.then("Select External Player", [&](HWND d) {
    editable = IsWindowEnabled(GetDlgItem(d, kSelectDisc));
    SendMessage(GetDlgItem(d, kSelectCd2), BM_CLICK, 0, 0);
    SetDlgItemText(d, kSelectDisc, "17");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  dlg->SendMessage(WM_COMMAND, kCmdExternalDevice, 0);
  ASSERT_TRUE(user.finished());
  EXPECT_FALSE(editable);
  std::vector<std::string> order;
  for (const auto& c : link->calls)
    if (c == "RemoteOn 2 1" || c == "StatusReq 2" || c == "Play 2 0 17") order.push_back(c);
  EXPECT_EQ(order, (std::vector<std::string>{"StatusReq 2", "RemoteOn 2 1", "Play 2 0 17"}))
      << Trace();
  EXPECT_EQ(dlg->m_nChanger, 2);
  EXPECT_FALSE(CRecModeLock::IsRecModeLocked());

  link->capacities[2] = 0;
  link->capacities[1] = 0;
  link->calls.clear();
  boxes.clear();
  dlg->SendMessage(WM_COMMAND, kCmdExternalDevice, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "No external player is connected.\n Check connection to external player.");
  EXPECT_EQ(link->calls.back(), "Stop 0 1");
}

}  // namespace

// In Japanese the Select External Player dialog and the changer's texts are Japanese, the
// controls the same.
TEST_F(ChangerEvents, TheExternalPlayerDialogInJapanese) {
  link->capacities[1] = 0;
  dlg->m_nChanger = 2;
  driver.Run(true);
  platform::res::set_language(LANGID_JAPANESE);
  DialogDriver user;
  std::string cancel, group, disc;
  user.then("外部プレーヤーの選択", [&](HWND d) {
    char t[64] = {};
    GetDlgItemText(d, IDCANCEL, t, sizeof t);
    cancel = t;
    GetDlgItemText(d, kSelectDisc, t, sizeof t);
    disc = t;
    SetDlgItemText(d, kSelectDisc, "0");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  dlg->SendMessage(WM_COMMAND, kCmdExternalDevice, 0);
  platform::res::set_language(LANGID_ENGLISH_US);
  ASSERT_TRUE(user.finished()) << "no Japanese Select External Player dialog";
  EXPECT_EQ(cancel, "キャンセル");
  EXPECT_EQ(disc, "1");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "1 から 200 までの数値を入力してください。");
}

// Moving between changer tracks: three NEXT presses while the first move is still under
// way go three tracks on with one more start of the changer; within one changer nothing is
// stopped, between two changers the first is stopped before the second plays.
TEST_F(ChangerEvents, MovesBetweenChangerTracks) {
  WorkingChanger(12);
  auto add = [&](int changer, int track) {
    auto* item = new CPlayItem("CD audio Track " + std::to_string(track), 256,
                               "CD" + std::to_string(changer), track, 0, Pack(track, 3, 0, 0),
                               Pack(track, 3, 0, 0), "", "");
    item->m_nDisc = 17;
    item->m_nChanger = changer;
    item->m_strDevice = "changer";
    dlg->m_queue.Add(item);
  };
  for (int t = 1; t <= 5; ++t) add(2, t);
  add(3, 1);
  dlg->m_nChanger = 2;
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  dlg->Play(0);
  Pump();
  ASSERT_EQ(State(), kStatePlaying) << Trace();
  link->calls.clear();
  for (int i = 0; i < 3; ++i) ::PostMessage(dlg->m_hWnd, WM_COMMAND, kCmdNext, 0);
  Pump();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 3) << Trace();
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(link->Count("OneTrackPlay 2 4 17"), 1u) << Trace();
  EXPECT_EQ(link->Count("OneTrackPlay"), 2u) << "the first move's start and one more: " << Trace();
  EXPECT_EQ(link->Count("Stop"), 0u) << Trace();

  // Track 5 of changer 2, then changer 3: the first changer is let go and the bar waits.
  ::SendMessage(dlg->m_hWnd, WM_COMMAND, kCmdNext, 0);
  Pump();
  link->calls.clear();
  ::SendMessage(dlg->m_hWnd, WM_COMMAND, kCmdNext, 0);
  Pump();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 5);
  EXPECT_EQ(link->Count("OneTrackPlay 3 1 17"), 1u) << Trace();
  EXPECT_EQ(Trace().rfind("Stop 2 1; ", 0), 0u) << "changer 2 stopped first: " << Trace();
}

// The drive check tool's report of a changer (code 100 + changer, the disc in lParam bits
// 16..27) starts that changer's disc as the drive command does; code 100 alone names no
// changer and does nothing.
TEST_F(ChangerEvents, AChangerReportOfTheDriveCheckToolStartsThatDisc) {
  WorkingChanger(3);
  auto working = link->answer;
  link->answer = [&](const FakeChangerLink::Call& c) {
    const int r = working(c);
    if (c.name == "Play") link->Post(c.changer, 0xA081, {});
    return r;
  };
  driver.Run(true);
  const UINT report = RegisterWindowMessageA(kWmDriveCheckDevChange);
  EXPECT_EQ(dlg->SendMessage(report, 100, 17 << 16 | 1), 0);
  EXPECT_TRUE(link->calls.empty()) << link->calls[0];
  EXPECT_EQ(dlg->SendMessage(report, 102, 17 << 16 | 1), 1);
  EXPECT_EQ(dlg->m_nChanger, 2);
  EXPECT_EQ(link->Count("RemoteOn 2 1"), 1u);
  EXPECT_EQ(link->Count("Play 2 0 17"), 1u);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}
