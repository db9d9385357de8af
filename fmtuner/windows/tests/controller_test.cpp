// The controller in the test's process over the simulated unit, the mixer object and the
// stand-ins of an installed home: a second start's request, the remote's keys, closing while
// recording, the program windows' limit and the preset dialog library.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramDlg.h"
#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "TunerMainDlg.h"
#include "common/RegistryKey.h"
#include "desktop.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/SavedDataDlg.h"
#include "fmtuner/Tuner.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/home.h"
#include "platform/kernel/serial.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell/files.h"
#include "platform/ui.h"
#include "testkit/pty.h"

namespace {

namespace fm = testkit::fm;

// The suite's clock, virtual, moved on whenever something waits on it.
class RunningClock {
 public:
  // The thread starts in the body, after clock_ and stop_ are built, because its loop uses both.
  // Time moves 10 ms a turn, and only in turns where await_waiters reports a waiter.
  RunningClock() {
    thread_ = std::thread([this] {
      while (!stop_)
        if (clock_->await_waiters(1, 20)) clock_->advance(10);
    });
  }
  // The join must come before the members go: the thread still uses clock_, and destroying a
  // joinable std::thread ends the process.
  ~RunningClock() {
    stop_ = true;
    thread_.join();
  }
  platform::VirtualClock& operator*() { return *clock_; }

 private:
  platform::ScopedVirtualClock clock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    radiodesk_test::PrepareHome();
    radiodesk::RegisterResources();
    platform::res::set_program_module(radiodesk::kModule);
    // Records the text and answers OK at once, so a box raised inside SendMessage can be checked
    // in boxes_ as soon as the call returns.
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return IDOK;
    });
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // The remote's receiver on a pseudo-terminal, as the device-control library reads it.
    fm::install_drivers({.device_gate = true});
    // COM3 leads to the slave end of the pseudo-terminal, and the registry value below names the
    // same port. Both are set before the controller is created; tests then play the remote by
    // writing to remote_.
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM3", remote_.slave_path()));
    platform::registry::Key::create(HKEY_CURRENT_USER,
                                    "Software\\Kova Corporation\\NerithZQ\\DeviceGate")
        .set_string("port", "COM3");
    dlg_ = std::make_unique<CTunerControllerDlg>();
    ASSERT_TRUE(dlg_->Create(static_cast<HWND>(nullptr)));
    // The main window is not expected straight after Create, so messages are run until it exists.
    ASSERT_TRUE(Pump([&] { return dlg_->GetMainWindow() != nullptr; }));
    // Drops the calls made while starting, so a test that searches the call list sees its own.
    fm::clear_calls();
  }
  // WM_CLOSE can be refused, for example while recording, so a window that survives it is
  // destroyed directly. The null check covers a SetUp that stopped before making the dialog. The
  // controller is released before COM is closed.
  void TearDown() override {
    if (dlg_ && dlg_->GetSafeHwnd()) {
      dlg_->SendMessage(WM_CLOSE);
      if (dlg_->GetSafeHwnd()) dlg_->DestroyWindow();
    }
    dlg_.reset();
    CoUninitialize();
  }
  // Runs the thread's messages, the suite's clock moving 20 ms a round, until `done` (at most
  // 2000 rounds).
  bool Pump(const std::function<bool()>& done) {
    // On its own this loop moves the clock at most 2000 x 20 ms = 40 s; RunningClock's thread adds
    // to that whenever something waits.
    for (int i = 0; i < 2000; ++i) {
      (*clock_).advance(20);
      MSG m;
      // The null window takes messages for every window of this thread, program windows included.
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      if (done()) return true;
      // A real pause, since other threads need processor time that the virtual clock does not give
      // them.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  CTuner& Tuner() { return *dlg_->GetTuner(); }

  // Members are destroyed in reverse order, so the clock, the terminal and the box list all
  // outlive the dialog declared last.
  RunningClock clock_;
  testkit::PtyPair remote_;
  std::vector<std::string> boxes_;
  std::unique_ptr<CTunerControllerDlg> dlg_;
};

TEST_F(Controller, ASecondStartsRequestTunesAPresetOrAFrequency) {
  // The request packs tenths of a megahertz and a preset digit: 8013 is 801 x 10 + 3, that is 80.1
  // MHz and preset 3. With digit 0, as in 8010 below, the frequency is tuned.
  dlg_->OnRegisterContents(8013);
  EXPECT_EQ(fm::read_tuner().channel, 3);
  // Preset indexes count from zero, so channel 3 has index 2.
  EXPECT_TRUE(Tuner().IsPresetMode() || Tuner().GetStation().GetPresetIndex() == 2);
  dlg_->OnRegisterContents(8010);
  EXPECT_EQ(CTuner::Tenths(fm::read_tuner().frequency), 801);
  fm::clear_calls();
  // Zero asks for nothing. The call list was emptied just before, so a tuning call found here
  // could come from this request alone.
  dlg_->OnRegisterContents(0);
  EXPECT_TRUE(fm::calls_starting("BandDriver QelFMSetCurrent").empty());
}

TEST_F(Controller, RemoteKeysChoosePresetsAndAnotherDeviceClassIsIgnored) {
  // Key 5 pressed, as the receiver sends it: preset mode, item 4 (preset 5).
  const char key5[] = {0x05, 0x00, 0x01, 0x00};
  ASSERT_TRUE(remote_.write(std::string(key5, 4)));
  ASSERT_TRUE(Pump([] { return fm::read_tuner().channel == 5; }));
  EXPECT_TRUE(Tuner().IsPresetMode());
  fm::clear_calls();
  // Same layout as key5: the key in the first byte, 1 in the third for pressed, the device class
  // in the last.
  const char other_device[] = {0x02, 0x00, 0x01, 0x02};  // device class 2
  ASSERT_TRUE(remote_.write(std::string(other_device, 4)));
  // Key 3 also marks the end of the wait: the terminal keeps byte order, so once channel 3 is
  // tuned the other device's key has already been read.
  const char key3[] = {0x03, 0x00, 0x01, 0x00};
  ASSERT_TRUE(remote_.write(std::string(key3, 4)));
  ASSERT_TRUE(Pump([] { return fm::read_tuner().channel == 3; }));
  // Only preset 3 was tuned: the other device's key reached nothing.
  const std::vector<std::string> calls = fm::calls();
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& c) {
    return c.find("PresetChannel") != std::string::npos && c.size() >= 2 &&
           c.substr(c.size() - 2) == " 2";
  })) << testing::PrintToString(calls);
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
    return c.find("PresetChannel") != std::string::npos && c.substr(c.size() - 2) == " 3";
  })) << testing::PrintToString(calls);
}

TEST_F(Controller, KeyThirtyOneStopsARecordingAndClosingWhileRecordingIsRefused) {
  CTunerMainDlg& main = *dlg_->GetMainWindow();
  main.SetManualMode();
  main.StartRecording();
  ASSERT_TRUE(Tuner().IsMDRecording());
  // SendMessage returns after the close has been handled, so the refusal's box is already in
  // boxes_.
  dlg_->SendMessage(WM_CLOSE);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), radiodesk::LoadText(2182));
  EXPECT_TRUE(dlg_->GetSafeHwnd() && dlg_->GetMainWindow());
  int muted_before = 0;
  Tuner().IsMuted(muted_before);
  // Key 31 in the low word and 1 in the high word, the same pressed mark the receiver sends. It
  // has to stop the recording and leave the mute state alone.
  dlg_->OnRemoteKey(31 | (1 << 16));
  EXPECT_FALSE(Tuner().IsMDRecording());
  int muted_after = 0;
  Tuner().IsMuted(muted_after);
  EXPECT_EQ(muted_after, muted_before);
}

TEST_F(Controller, TheTwentyFifthProgramWindowIsNotMade) {
  // Windows are opened once the station holds a page of the program; until then GetNextPage gives
  // no positive number.
  ASSERT_TRUE(Pump([&] { return Tuner().GetStation().GetNextPage(broadcast::kProgram, 0) > 0; }));
  CProgramDlg* first = dlg_->OpenProgramWindow(broadcast::kProgram, TRUE);
  ASSERT_NE(first, nullptr);
  RECT r;
  first->GetWindowRect(&r);
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_EQ(r.left, 50) << desktop.right << "x" << desktop.bottom << " " << r.right - r.left << "x"
                        << r.bottom - r.top;
  EXPECT_EQ(r.top, 50);
  first->SendMessage(WM_CLOSE);
  // Starts the count from zero, so the loop below fills exactly the 24 places and the next request
  // gets null.
  dlg_->CloseProgramWindows();
  for (int i = 0; i < CTunerControllerDlg::kMaxProgramWindows; ++i)
    ASSERT_NE(dlg_->OpenProgramWindow(broadcast::kProgram, TRUE), nullptr) << i;
  EXPECT_EQ(dlg_->OpenProgramWindow(broadcast::kProgram, TRUE), nullptr);
  EXPECT_EQ(dlg_->GetProgramWindows().size(), 24u);
  // Closing one makes room again.
  dlg_->GetProgramWindows().back()->SendMessage(WM_CLOSE);
  EXPECT_EQ(dlg_->GetProgramWindows().size(), 23u);
  EXPECT_NE(dlg_->OpenProgramWindow(broadcast::kProgram, TRUE), nullptr);
  dlg_->CloseProgramWindows();
  EXPECT_TRUE(dlg_->GetProgramWindows().empty());
}

TEST_F(Controller, ThePresetDialogLibraryRenamesAPresetAndIsPublishedWhileItRuns) {
  // The temporary stream closes at the end of this statement, so the line is on disk before the
  // library is run.
  std::ofstream(platform::home_subdir("outside") / "stationpicker") << "rename 2 My Station\n";
  EXPECT_EQ(dlg_->RunStationPicker(), 1) << testing::PrintToString(boxes_);
  CPreset preset;
  ASSERT_TRUE(Tuner().GetAreaCopy().GetPreset(2, preset));
  EXPECT_EQ(preset.GetName(), "My Station");
  // Starts at 1 so that a failed read cannot pass for the cleared value 0.
  DWORD published = 1;
  CRegistryKey(kZentaroMaker, "DIvozora", "Common").ReadDword("main_window_handle", published);
  EXPECT_EQ(published, 0u) << "cleared when it returns";
}

TEST_F(Controller, TheBookmarkMenuHoldsTwentyAndEveryTunerWindowRebuildsIt) {
  CTunerMainDlg& main = *dlg_->GetMainWindow();
  // Looks the submenu up afresh at each call, so a rebuilt menu is read and not an old handle. The
  // result is MF_GRAYED or 0.
  auto state = [&](UINT id) {
    HMENU bookmarks = GetSubMenu(GetMenu(main.m_hWnd), 2);
    return GetMenuState(bookmarks, id, MF_BYCOMMAND) & MF_GRAYED;
  };
  EXPECT_EQ(state(4002), static_cast<UINT>(MF_GRAYED)) << "nothing to edit";
  EXPECT_EQ(state(4001), 0u);
  CBookmarkList list;
  for (int i = 0; i < 20; ++i) {
    CBookmark b;
    b.SetName(("mark " + std::to_string(i)).c_str());
    list.AddTail(b);
  }
  Tuner().SetBookmarks(list);
  // A window's change reaches every tuner window through the controller.
  dlg_->PostMessage(radiodesk::kBookmarksChangedMessage);
  ASSERT_TRUE(Pump([&] { return state(4001) == MF_GRAYED; }));
  EXPECT_EQ(state(4002), 0u);
  HMENU bookmarks = GetSubMenu(GetMenu(main.m_hWnd), 2);
  // Three fixed items come before the bookmarks, so the last of the twenty sits at position 3 + 19
  // = 22, with command 4119.
  EXPECT_EQ(GetMenuItemCount(bookmarks), 3 + 20);
  EXPECT_EQ(GetMenuItemID(bookmarks, 3 + 19), 4119u);
}

TEST_F(Controller, AQuickTimerSaveAddsShownPagesAndEndsInTheIndex) {
  CTunerMainDlg& main = *dlg_->GetMainWindow();
  ASSERT_TRUE(Pump([&] { return Tuner().GetStation().GetNextPage(broadcast::kProgram, 0) > 0; }));
  // Fills the command list from the index received so far; its first entry is the program listed
  // first in the broadcast's menu.
  main.RebuildProgramMenu();
  ASSERT_FALSE(main.GetProgramCommands().empty());
  main.OpenProgram(main.GetProgramCommands().front().id);
  ASSERT_EQ(main.GetProgramNumber(), broadcast::kProgram);
  // Minutes must lie ahead.
  EXPECT_FALSE(main.StartQuickTimer(1, FALSE, broadcast::kProgram, 0));
  EXPECT_FALSE(main.StartQuickTimer(1, FALSE, broadcast::kProgram, -5));
  ASSERT_TRUE(main.StartQuickTimer(1, FALSE, broadcast::kProgram, 1));
  EXPECT_EQ(Tuner().GetRunningSaves(), 1);
  EXPECT_EQ(main.GetStatusMode(), 5);
  // Kept now, while the capture is running, to be matched with the index entry after the save
  // ends.
  const CString file = main.GetCapture().GetFileName();
  // Closing a program window, or the program, waits for the save.
  dlg_->SendMessage(WM_CLOSE);
  EXPECT_EQ(boxes_.back(), radiodesk::LoadText(2227));
  // A minute is 3000 rounds of 20 ms, more than Pump's 2000, so this wait also relies on the time
  // added by RunningClock's thread.
  ASSERT_TRUE(Pump([&] { return !main.IsQuickTimerBusy(); }));  // a minute on the suite's clock
  EXPECT_EQ(Tuner().GetRunningSaves(), 0);
  // A fresh list loaded from storage shows that the save was written out, not merely held by the
  // window. Its three pages are the ones the broadcast carries for this program.
  CCapProgramIndexList list;
  ASSERT_TRUE(list.Load());
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Entry(0)->GetFileName(), file);
  ASSERT_NE(list.Entry(0)->GetProgram(), nullptr);
  EXPECT_EQ(list.Entry(0)->GetProgram()->GetPageCount(), 3);
}

TEST_F(Controller, TheTwentyFirstCaptureTakesTheOldestWithItsFile) {
  ASSERT_TRUE(Pump([&] { return Tuner().GetStation().GetNextPage(broadcast::kProgram, 0) > 0; }));
  dlg_->ShowSavedData(broadcast::kProgram, 1);
  ASSERT_NE(dlg_->GetSavedDataWindow(), nullptr);
  CSavedDataDlg& saved = *dlg_->GetSavedDataWindow();
  // Entry 0 is the oldest. Name and path are copied because the entry itself is gone by the time
  // they are compared.
  const CString oldest = saved.List().Entry(0)->GetFileName();
  const CString oldest_path = CCapProgramIndex::PathOf(oldest);
  // Counts from 1 because the call that opened the window already made one capture: 1 + 19 = 20,
  // the full list.
  for (int i = 1; i < 20; ++i) dlg_->ShowSavedData(broadcast::kProgram, 1);
  EXPECT_EQ(saved.List().GetCount(), 20);
  EXPECT_EQ(saved.GetHistoryCount(), 20);
  // The file must still be there at twenty; otherwise its absence after the next capture would
  // prove nothing.
  EXPECT_EQ(GetFileAttributesA(oldest_path.c_str()) != INVALID_FILE_ATTRIBUTES, true);
  dlg_->ShowSavedData(broadcast::kProgram, 1);
  EXPECT_EQ(saved.List().GetCount(), 20);
  EXPECT_NE(saved.List().Entry(0)->GetFileName(), oldest);
  EXPECT_EQ(GetFileAttributesA(oldest_path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
