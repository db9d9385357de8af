// The bar's window over players that note what they are asked, on the virtual clock: the
// 400 ms tick (fast forward and rewind, a disc followed from track to track, the end of
// an item by play mode), the transport, the moves, the play error report and the enabled
// controls of each play state.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OrvexDlg.h"
#include "common/RegistryKey.h"
#include "common/SkinDispatch.h"
#include "fakes.h"
#include "orvex/OrvexNames.h"
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/controls/message_box.h"
#include "platform/media/notify.h"
#include "platform/ui.h"
#include "testkit/home.h"
#include "uilibrary/uilibrary.h"

using namespace bartest;
using namespace orvex;

namespace {

class BarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    DialogDevices devices;
    auto player = std::make_unique<FakePlayer>(log);
    fake = player.get();
    devices.player = std::move(player);
    devices.movies = [this](HWND) { return std::make_unique<FakeMovie>(log); };
    dlg = std::make_unique<COrvexDlg>(std::move(devices));
    ASSERT_TRUE(dlg->Create(nullptr));
    driver.Run(false);
    Transport() = TransportState();
  }
  void TearDown() override {
    driver.Run(true);
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }

  // A disc of `tracks` tracks of `minutes` each, playing from track 1 to the disc's end.
  void LoadDisc(int tracks, int minutes = 3) {
    for (int t = 1; t <= tracks; ++t)
      dlg->m_queue.Add(new CPlayItem("Track " + std::to_string(t), 256, "D:", t, -1,
                                     Pack(t, minutes, 0, 0), Pack(t, minutes, 0, 0), "", ""));
    dlg->m_queue.SetTitle("Blue Train", 0);
    dlg->m_queue.m_nSource = 1;
    for (int t = 1; t <= tracks; ++t) dlg->m_titleDisplay.AddTrack(minutes * 60);
    dlg->m_pNotifier->SetPlayState(kStateStopped);
  }
  void LoadFiles(int count, const char* path = "C:\\Music\\song.wav") {
    for (int i = 0; i < count; ++i)
      dlg->m_queue.Add(new CPlayItem("Song " + std::to_string(i + 1), 0, path, 0, 0,
                                     Pack(1, 0, 10, 0), Pack(1, 0, 10, 0), "", ""));
    dlg->m_queue.SetTitle("My Album", 0);
    dlg->m_pNotifier->SetPlayState(kStateStopped);
  }
  int State() const { return dlg->m_pNotifier->m_nPlayState; }
  int Shown() const { return WholeSeconds(dlg->m_timeDisplay.GetPosition()); }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dlg->m_hWnd, id)) != 0; }

  platform::ScopedVirtualClock clock;
  ClockDriver driver{*clock};
  std::shared_ptr<PlayerLog> log = std::make_shared<PlayerLog>();
  FakePlayer* fake = nullptr;
  std::unique_ptr<COrvexDlg> dlg;
  std::vector<std::string> boxes;
};

// Holding fast forward on a CD moves the shown target 1 s a tick for ten ticks, then 3, 6
// and 12 s a tick; the disc itself stays paused until the button is let go.
TEST_F(BarWindow, FastForwardOnACdStepsAlongItsLadder) {
  LoadDisc(2, 10);
  dlg->Play(0);
  ASSERT_EQ(State(), kStatePlaying);
  fake->position = Pack(1, 0, 30, 0);
  dlg->SendMessage(kMsgFFLong);
  ASSERT_EQ(State(), kStateFF);
  EXPECT_EQ(log->calls.back(), "Pause");
  std::vector<int> steps;
  int shown = 30;
  while (Transport().seekSteps <= 70) {
    dlg->Tick();
    steps.push_back(Shown() - shown + (steps.empty() ? -1 : 0));
    shown = Shown();
  }
  const std::vector<int> ladder = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3,
                                   3, 3, 3, 3, 3, 6, 6, 6, 6, 6, 12};
  EXPECT_EQ(steps, ladder);
  EXPECT_EQ(fake->position, Pack(1, 0, 30, 0)) << "the disc is not moved meanwhile";
  // Let go: the disc plays on from the target to the item's end.
  dlg->SendMessage(kMsgFFEnd);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(log->calls.back(), "PlayRange " + std::to_string(Transport().seekTarget) + " " +
                                   std::to_string(Pack(1, 10, 0, 0)) + " 0");

  // Near the end the target stops at the item's length; rewinding stops at 0:00.
  fake->position = Pack(1, 9, 55, 0);
  dlg->SendMessage(kMsgFFLong);
  for (int i = 0; i < 30; ++i) dlg->Tick();
  EXPECT_EQ(Shown(), 600);
  dlg->SendMessage(kMsgFFEnd);
  fake->position = Pack(1, 0, 4, 0);
  dlg->SendMessage(kMsgRewLong);
  for (int i = 0; i < 10; ++i) dlg->Tick();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(Transport().seekTarget, Pack(1, 0, 0, 0));
}

TEST_F(BarWindow, FastForwardOnACdPausesWhereTheTrackChanges) {
  LoadDisc(3);
  dlg->Play(0);
  fake->position = Pack(1, 2, 59, 0);
  dlg->SendMessage(kMsgFFLong);
  dlg->Tick();
  log->calls.clear();
  fake->position = Pack(2, 0, 0, 10);  // the disc moved on to track 2
  dlg->Tick();
  EXPECT_EQ(log->calls, std::vector<std::string>{"Pause"});
}

// A disc that plays to its end is followed from track to track without a new start; past
// its last track the bar goes idle and shows "NO TITLE".
TEST_F(BarWindow, AWholeDiscIsFollowedTrackByTrack) {
  LoadDisc(3);
  dlg->Play(0);
  ASSERT_TRUE(log->Has("PlayRange 1 4294967295 0"));
  const int starts = log->Count("PlayRange");
  for (int track = 2; track <= 3; ++track) {
    fake->position = Pack(track, 0, 1, 0);
    dlg->Tick();
    EXPECT_EQ(dlg->m_queue.GetCurrent(), track - 1);
    EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), "Track " + std::to_string(track));
    EXPECT_TRUE(dlg->m_titleDisplay.IsPlayed(track - 2));
    EXPECT_EQ(Transport().currentTrack, track);
  }
  EXPECT_EQ(log->Count("PlayRange"), starts) << "the disc played on by itself";
  fake->position = Pack(4, 0, 0, 0);  // the lead-out
  dlg->Tick();
  EXPECT_EQ(State(), kStateIdle);
  EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), "NO TITLE");
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
}

TEST_F(BarWindow, SingleRepeatReplaysAnItemAfterASecondAtItsEnd) {
  LoadFiles(2);
  dlg->m_nPlayMode = kModeSingleRepeat;
  dlg->Play(0);
  ASSERT_EQ(State(), kStatePlaying);
  fake->position = Pack(1, 0, 10, 0);
  fake->status = 4;
  log->calls.clear();
  driver.Run(true);
  const uint64_t start = clock->now_ms();
  dlg->Tick();
  driver.Run(false);
  EXPECT_GE(clock->now_ms() - start, 1000u);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_TRUE(log->Has("Seek " + std::to_string(Pack(1, 0, 0, 0))));
  EXPECT_EQ(log->calls.back(), "Play");
}

TEST_F(BarWindow, AtTheEndOfAnItemTheModeDecides) {
  struct Case {
    int mode;
    int current;  // where the queue stands afterwards
    int state;
  };
  const Case cases[] = {{kModeNormal, 1, kStatePlaying},
                        {kModeOnce, 0, kStateStopped},
                        {kModeAllRepeat, 1, kStatePlaying}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dlg->ResetToIdle();
    LoadFiles(2);
    dlg->m_nPlayMode = c.mode;
    dlg->Play(0);
    fake->status = 4;
    driver.Run(true);
    dlg->Tick();
    driver.Run(false);
    fake->status = 1;
    EXPECT_EQ(dlg->m_queue.GetCurrent(), c.current);
    EXPECT_EQ(State(), c.state);
  }
  // All Repeat at the last item starts the queue again.
  fake->status = 4;
  driver.Run(true);
  dlg->Tick();
  driver.Run(false);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(State(), kStatePlaying);
}

TEST_F(BarWindow, StopKeepsTheCurrentItemOnlyInSingleRepeat) {
  struct Case {
    int mode;
    int current;
    int modeAfter;
  };
  const Case cases[] = {{kModeSingleRepeat, 2, kModeSingleRepeat},
                        {kModeNormal, 0, kModeNormal},
                        {kModeOnce, 0, kModeNormal}};
  driver.Run(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dlg->ResetToIdle();
    LoadFiles(3);
    dlg->m_queue.SetCurrent(2);
    dlg->m_nPlayMode = c.mode;
    dlg->Play(0);
    ASSERT_EQ(State(), kStatePlaying);
    dlg->Stop();
    EXPECT_EQ(State(), kStateStopped);
    EXPECT_EQ(dlg->m_queue.GetCurrent(), c.current);
    EXPECT_EQ(dlg->m_nPlayMode, c.modeAfter);
    EXPECT_TRUE(log->Has("Close"));
  }
}

TEST_F(BarWindow, APlayErrorIsReportedByItsKind) {
  LoadFiles(1, "C:\\Music\\gone.wav");
  fake->openResult = FALSE;
  dlg->Play(0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please insert CD(My Album) to CD-ROM drive.");
  EXPECT_EQ(State(), kStateStopped);
  EXPECT_EQ(CRecModeLock::IsRecModeLocked(), 0) << "the lock is let go after the box";

  dlg->ResetToIdle();
  LoadFiles(1, "gone.wav");
  dlg->Play(0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error: Unable to play.");
}

// A changer that takes the model request and never gives its model: the open waits a
// hundred times 100 ms, then the bar names the changer.
TEST_F(BarWindow, AChangerThatGivesNoModelIsNamedAfterAHundredWaits) {
  struct SilentChanger : CChangerLink {
    int ModelReq(int) override { return 0; }
  } link;
  dlg->m_engine.SetChangerLink(&link);
  auto* item =
      new CPlayItem("Track 1", 256, "CD2", 1, 0, Pack(1, 4, 5, 0), Pack(1, 4, 5, 0), "", "");
  item->m_nDisc = 5;
  item->m_nChanger = 2;
  dlg->m_queue.Add(item);
  dlg->m_queue.SetAllDevices("changer");
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  driver.Run(true);
  const uint64_t start = clock->now_ms();
  dlg->Play(0);
  EXPECT_GE(clock->now_ms() - start, 100u * 100u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "CD2 is not available.");
  EXPECT_EQ(State(), kStateStopped);
  EXPECT_FALSE(dlg->m_bBusy);
  dlg->m_engine.SetChangerLink(&dlg->m_changerLink);
}

// PREV five seconds into a CD track starts the track again; pressed again within two
// seconds it goes back a track.
TEST_F(BarWindow, PrevRestartsATrackThenGoesBack) {
  LoadDisc(2);
  dlg->m_queue.SetCurrent(1);
  dlg->Play(0);
  fake->position = Pack(2, 0, 5, 0);
  log->calls.clear();
  dlg->PrevOrRestart();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Close", "SetDeviceType cdaudio",
                                                  "Open D:", "PlayRange 2 4294967295 0"}));
  clock->advance(1000);
  driver.Run(true);
  dlg->PrevOrRestart();
  driver.Run(false);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(log->calls.back(), "PlayRange 1 4294967295 0");
  // Two seconds later a press restarts again.
  fake->position = Pack(1, 0, 9, 0);
  clock->advance(2500);
  dlg->PrevOrRestart();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
}

TEST_F(BarWindow, NextWhilePausedLeavesTheBarStoppedOnTheNextItem) {
  LoadFiles(3);
  dlg->Play(0);
  dlg->TogglePause();
  ASSERT_EQ(State(), kStatePaused);
  dlg->Next();
  EXPECT_EQ(State(), kStateStopped);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  EXPECT_TRUE(log->Has("Stop"));
  EXPECT_EQ(log->calls.back(), "Close");
  // Next at the last position does nothing in Normal mode and wraps in All Repeat.
  dlg->m_queue.SetCurrent(2);
  dlg->Next();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  dlg->m_nPlayMode = kModeAllRepeat;
  dlg->Next();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
}

TEST_F(BarWindow, EachPlayStateEnablesItsControls) {
  const UINT message = RegisterWindowMessageA(kWmOrvexStateChange);
  auto state = [&](WPARAM w) { dlg->SendMessage(message, w, 0); };
  const int transport[] = {kStop, kPlay, kPause, kPrev, kNext, kRew, kFF};
  // Stopped with an empty queue: the transport is off, the rest stays on.
  state(0x1);
  for (int id : transport) EXPECT_FALSE(Enabled(id)) << id;
  for (int id : {kSearch, kPlayModeButton, kTimeButton}) EXPECT_TRUE(Enabled(id)) << id;
  // Playing in record mode: only STOP, Time and x.
  LoadFiles(1);
  state(0x12);
  for (int id : {kStop, kTimeButton, kClose}) EXPECT_TRUE(Enabled(id)) << id;
  for (int id : {kPlay, kPause, kNext, kSearch}) EXPECT_FALSE(Enabled(id)) << id;
  // The DVD player opening takes x too; open, x comes back.
  state(0x100);
  EXPECT_FALSE(Enabled(kClose));
  state(0x200);
  EXPECT_TRUE(Enabled(kClose));
  EXPECT_FALSE(Enabled(kPlay));
  // Paused: REW and FF off.
  state(0x3);
  EXPECT_FALSE(Enabled(kRew));
  EXPECT_FALSE(Enabled(kFF));
  EXPECT_TRUE(Enabled(kPlay));
}

TEST_F(BarWindow, TheNotifierPostsOnlyWhileEnabled) {
  CStateNotifier notifier;
  notifier.SetPlayState(2);  // no target yet: nothing posted
  notifier.SetTarget(dlg->m_hWnd);
  notifier.SetRecordFlag(1);
  EXPECT_EQ(notifier.StateWord(), 0x12u);
  notifier.SetDvdFlag(18);
  EXPECT_EQ(notifier.StateWord(), 0x212u) << "four bits of each field";
  const UINT message = RegisterWindowMessageA(kWmOrvexStateChange);
  MSG m;
  while (PeekMessage(&m, dlg->m_hWnd, message, message, PM_REMOVE)) {
  }
  notifier.SetEnabled(0);
  notifier.SetPlayState(3);
  EXPECT_FALSE(PeekMessage(&m, dlg->m_hWnd, message, message, PM_REMOVE));
  notifier.SetEnabled(1);
  ASSERT_TRUE(PeekMessage(&m, dlg->m_hWnd, message, message, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0x213u);
}

// A device's end notice moves the bar on by the play mode; a failure stops; the other notices,
// and any notice while nothing plays, change nothing.
TEST_F(BarWindow, TheEndNoticeOfADeviceMovesOnByThePlayMode) {
  struct Case {
    int mode;
    int state;  // before the notice
    int from;   // the item playing, of two
    WPARAM flags;
    int current;  // afterwards
    int after;
    int plays;  // items started by the notice
  };
  const Case cases[] = {
      {kModeNormal, kStatePlaying, 0, MCI_NOTIFY_SUCCESSFUL, 1, kStatePlaying, 1},
      {kModeNormal, kStatePaused, 0, MCI_NOTIFY_SUCCESSFUL, 1, kStateStopped, 0},
      {kModeNormal, kStatePlaying, 1, MCI_NOTIFY_SUCCESSFUL, 0, kStateStopped, 0},
      {kModeAllRepeat, kStatePlaying, 1, MCI_NOTIFY_SUCCESSFUL, 0, kStatePlaying, 1},
      {kModeSingleRepeat, kStatePlaying, 1, MCI_NOTIFY_SUCCESSFUL, 1, kStatePlaying, 1},
      {kModeOnce, kStatePlaying, 0, MCI_NOTIFY_SUCCESSFUL, 0, kStateStopped, 0},
      {kModeNormal, kStatePlaying, 1, MCI_NOTIFY_FAILURE, 0, kStateStopped, 0},
      {kModeNormal, kStatePlaying, 0, MCI_NOTIFY_SUPERSEDED, 0, kStatePlaying, 0},
      {kModeNormal, kStatePlaying, 0, MCI_NOTIFY_ABORTED, 0, kStatePlaying, 0},
      {kModeNormal, kStateStopped, 0, MCI_NOTIFY_SUCCESSFUL, 0, kStateStopped, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " state " << c.state << " item "
                                    << c.from << " notice " << c.flags);
    dlg->ResetToIdle();
    LoadFiles(2);
    dlg->m_nPlayMode = c.mode;
    dlg->m_queue.SetCurrent(c.from);
    if (c.state != kStateStopped) dlg->Play(0);
    if (c.state == kStatePaused) dlg->TogglePause();
    ASSERT_EQ(State(), c.state);
    fake->status = 2;  // the device stopped at the end
    log->calls.clear();
    driver.Run(true);
    dlg->SendMessage(MM_MCINOTIFY, c.flags, 7);
    driver.Run(false);
    EXPECT_EQ(dlg->m_queue.GetCurrent(), c.current);
    EXPECT_EQ(State(), c.after);
    EXPECT_EQ(log->Count("Open"), c.plays);
  }
}

// When the tick has seen an item end and moved on, the device's notice of that end, handled
// after it, does not move the bar on once more: no item is skipped.
TEST_F(BarWindow, AnEndNoticeOfAnItemAlreadyLeftIsPassedOver) {
  LoadFiles(3);
  dlg->Play(0);
  fake->status = 4;
  driver.Run(true);
  dlg->Tick();
  driver.Run(false);
  ASSERT_EQ(dlg->m_queue.GetCurrent(), 1);
  ASSERT_EQ(State(), kStatePlaying);
  dlg->SendMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 7);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  EXPECT_EQ(State(), kStatePlaying);
  // The slider's own end notice (no device) moves on from a paused item.
  dlg->m_engine.Pause();
  driver.Run(true);
  dlg->SendMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
  driver.Run(false);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  EXPECT_EQ(State(), kStatePlaying);
}

// The disc of the bar's drive taken out: what plays from it stops and the bar goes idle; a
// changer disc, files of another drive, and a recording play on; a DVD player that is open is
// asked to close, as it is when the drive is only about to let the disc go.
TEST_F(BarWindow, ADiscTakenOutStopsOnlyWhatPlaysFromIt) {
  const UINT dvdClose = RegisterWindowMessageA(kWmQvToDvdClose);
  struct Case {
    const char* what;
    WPARAM event;
    DWORD units;
    bool idle;      // the bar went idle
    bool dvdAsked;  // the DVD player was asked to close
  };
  const Case cases[] = {
      {"disc", DBT_DEVICEREMOVECOMPLETE, 1u << 3, true, false},
      {"disc", DBT_DEVICEREMOVECOMPLETE, 1u << 4, false, false},  // another drive's
      {"disc", DBT_DEVICEQUERYREMOVE, 1u << 3, false, false},
      {"file of D:", DBT_DEVICEREMOVECOMPLETE, 1u << 3, true, false},
      {"file of C:", DBT_DEVICEREMOVECOMPLETE, 1u << 3, false, false},
      {"changer", DBT_DEVICEREMOVECOMPLETE, (1u << 3) | 1u, false, false},
      {"recording", DBT_DEVICEREMOVECOMPLETE, 1u << 3, false, false},
      {"dvd", DBT_DEVICEQUERYREMOVE, 1u << 3, false, true},
      {"dvd", DBT_DEVICEREMOVECOMPLETE, 1u << 3, false, true},
  };
  CWnd dvd;
  ASSERT_TRUE(dvd.CreateEx(0, "Static", "DVD", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  dlg->m_strCdromDrive = "D:";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.what << " event " << std::hex << c.event << " units " << c.units);
    dlg->ResetToIdle();
    dlg->m_pNotifier->SetRecordFlag(0);
    dlg->m_pNotifier->SetDvdFlag(0);
    dlg->m_hDvdWnd = nullptr;
    const std::string what = c.what;
    if (what == "file of D:")
      LoadFiles(2, "D:\\Music\\song.wav");
    else if (what == "file of C:")
      LoadFiles(2);
    else if (what == "changer")
      dlg->m_queue.Add(
          new CPlayItem("Track 1", 256, "CD1", 1, 0, Pack(1, 3, 0, 0), Pack(1, 3, 0, 0), "", ""));
    else
      LoadDisc(2);
    if (what == "changer")
      dlg->m_pNotifier->SetPlayState(kStatePlaying);
    else
      dlg->Play(0);
    ASSERT_EQ(State(), kStatePlaying);
    if (what == "recording") dlg->m_pNotifier->SetRecordFlag(1);
    if (what == "dvd") {
      dlg->m_pNotifier->SetDvdFlag(2);
      dlg->m_hDvdWnd = dvd.m_hWnd;
    }
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = c.units;
    volume.dbcv_flags = DBTF_MEDIA;
    driver.Run(true);
    dlg->SendMessage(WM_DEVICECHANGE, c.event, reinterpret_cast<LPARAM>(&volume));
    driver.Run(false);
    EXPECT_EQ(State(), c.idle ? kStateIdle : kStatePlaying);
    EXPECT_EQ(dlg->m_queue.GetCount() == 0, c.idle);
    MSG m;
    EXPECT_EQ(PeekMessage(&m, dvd.m_hWnd, dvdClose, dvdClose, PM_REMOVE) != 0, c.dvdAsked);
  }
  dlg->m_pNotifier->SetRecordFlag(0);
  dlg->m_pNotifier->SetDvdFlag(0);
  dlg->m_hDvdWnd = nullptr;
  dvd.DestroyWindow();
}

// Made active, the bar has the movie window take its settings again; made inactive, not.
TEST_F(BarWindow, MadeActiveTheBarRefreshesTheMovieWindow) {
  dlg->m_queue.Add(new CPlayItem("Clip", 8193, "C:\\clip.mpg", 0, 0, 0, 0, "", ""));
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  dlg->Play(0);
  ASSERT_TRUE(dlg->m_engine.HasPane());
  log->calls.clear();
  dlg->SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  EXPECT_FALSE(log->Has("movie UpdateVideoWindow 1"));
  dlg->SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
  EXPECT_EQ(log->Count("movie UpdateVideoWindow 1"), 1);
}

// New system colours: the UI library's colour scheme is asked again; the display panel and the
// analyzer's area take its colours, the analyzer's colours are written where the analyzer reads
// them, and the running analyzer is told to read them again.
TEST_F(BarWindow, NewSystemColoursComeFromTheColourSchemeAndReachTheAnalyzer) {
  const COLORREF before = dlg->m_crPanelLit;
  CRegistryKey analyzer(kZentaroMaker, kZentaroFamily, "Analyzer");
  for (const char* name : {"BackgroundColor", "LevelColor", "LevelBackColor"})
    analyzer.WriteDword(name, 0x123456);
  CWnd meter;
  ASSERT_TRUE(meter.CreateEx(0, "Static", "BandMeter", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  dlg->m_engine.SetBandMeterWindow(meter.m_hWnd);
  // The UI library there, its colour scheme the bar's; the scheme's colours as it answers them.
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  ASSERT_TRUE(dlg->m_colourObject.CreateDispatch(outside::uilibrary::CLSID_UIColourScheme));
  CSkinDispatch scheme;
  ASSERT_TRUE(scheme.CreateDispatch(outside::uilibrary::CLSID_UIColourScheme));
  LONG lit = 0, dim = 0, back = 0;
  ASSERT_EQ(scheme.Invoke2Three(0x40001, 2, 0, &lit), 0);
  ASSERT_EQ(scheme.Invoke2Three(0x40001, 1, 0, &dim), 0);
  ASSERT_EQ(scheme.Invoke2Three(0x30001, 2, 0, &back), 0);
  dlg->m_crPanelLit = dlg->m_crAreaLit =
      RGB(1, 2, 3);  // as if the system's colours had been others
  dlg->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(dlg->m_crPanelLit, static_cast<COLORREF>(lit)) << "before " << before;
  EXPECT_EQ(dlg->m_crAreaLit, static_cast<COLORREF>(lit));
  EXPECT_EQ(dlg->m_crAreaDim, static_cast<COLORREF>(dim));
  EXPECT_EQ(dlg->m_crPanelBack, static_cast<COLORREF>(back));
  DWORD value = 0;
  EXPECT_TRUE(analyzer.ReadDword("LevelColor", value));
  EXPECT_EQ(value, static_cast<DWORD>(lit));
  EXPECT_TRUE(analyzer.ReadDword("LevelBackColor", value));
  EXPECT_EQ(value, static_cast<DWORD>(dim));
  EXPECT_TRUE(analyzer.ReadDword("BackgroundColor", value));
  EXPECT_EQ(value, static_cast<DWORD>(back));
  const UINT told = RegisterWindowMessageA(kWmQvToBandMeterChangeAnalyzerColor);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, meter.m_hWnd, told, told, PM_REMOVE)) << "the analyzer was not told";
  dlg->m_engine.SetBandMeterWindow(nullptr);
  meter.DestroyWindow();
}

}  // namespace
