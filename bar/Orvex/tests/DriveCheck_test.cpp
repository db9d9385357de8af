// Other programs steering the bar's drive: the drive check tool's report of a new disc, a
// play request that reads the drive again, and the search window's report of a deleted
// package, over the real players (sound to ALSA's file device) and the real catalogue; and
// the search window, opened from its real library in the bar's process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "DriveCheck.h"
#include "OrvexDlg.h"
#include "catalogue.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "outside/DiscStamp.h"
#include "platform/com/com.h"
#include "platform/media/drives.h"
#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "program.h"
#include "search/SeekPane.h"
#include "testkit/discs.h"
#include "testkit/home.h"

using namespace orvex;
namespace fs = std::filesystem;

namespace {

class DriveCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      shown.push_back(call.text);
      return IDOK;
    });
    folder = testkit::make_temp_dir("orvex-drivecheck");
    platform::media::sound::Settings s;
    s.backend = platform::media::sound::Backend::Alsa;
    s.alsa.config = "pcm.out { type file slave.pcm { type null } file \"" +
                    (folder / "played.raw").string() + "\" format raw }\n";
    s.alsa.playback = "out";
    s.alsa.capture = "out";
    s.alsa.mixer = "none";
    platform::media::sound::write_settings(s);
    catalogue = std::make_unique<bartest::Catalogue>();
    ASSERT_TRUE(platform::media::add_optical_drive('D'));
    ASSERT_TRUE(platform::media::add_optical_drive('E'));
    dlg = std::make_unique<COrvexDlg>();
    ASSERT_TRUE(dlg->Create(nullptr));
    bartest::Pump();
    dlg->m_bAutoRegMusicCD = 0;
    driveCheck = RegisterWindowMessageA(kWmDriveCheckDevChange);
    shown.clear();
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::media::eject_disc('D');
    platform::media::eject_disc('E');
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }
  // A disc of `tracks` tracks of three seconds in `letter`'s drive; its medium key.
  std::string Insert(char letter, int tracks) {
    const fs::path image =
        testkit::cd_image(folder / (std::string(1, letter) + std::to_string(++discs)),
                          std::vector<double>(tracks, 3.0));
    EXPECT_TRUE(platform::media::insert_disc(letter, image));
    CDiscStamp stamp;
    stamp.SetDrive(CString::Formatted("%c:", letter));
    CString key;
    stamp.GetMediaKeyStr(key);
    return key;
  }
  int State() const { return dlg->m_pNotifier->m_nPlayState; }
  LRESULT Report(WPARAM code, LPARAM l) { return dlg->SendMessage(driveCheck, code, l); }
  bool Sounded() const {
    std::error_code ec;
    return fs::file_size(folder / "played.raw", ec) > 0 && !ec;
  }

  fs::path folder;
  std::unique_ptr<bartest::Catalogue> catalogue;
  std::unique_ptr<COrvexDlg> dlg;
  std::vector<std::string> shown;
  UINT driveCheck = 0;
  int discs = 0;
};

// A disc reported in D: (code 4) makes D: the bar's drive and plays from the order asked;
// code 0 reads the bar's drive again; an order past the last item starts at the last,
// order 0 at the first. A drive whose disc went leaves the bar idle with "NO TITLE".
TEST_F(DriveCheck, AReportedDiscPlaysFromTheOrderAsked) {
  Insert('D', 5);
  dlg->m_strCdromDrive = "E:";
  ASSERT_EQ(Report(4, 3), 1) << (shown.empty() ? "" : shown[0]);
  EXPECT_EQ(dlg->m_strCdromDrive, "D:");
  EXPECT_EQ(dlg->m_queue.GetCount(), 5);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  EXPECT_EQ(dlg->m_queue.GetItem(2)->m_strPath, "D:");
  EXPECT_EQ(dlg->m_nPlayMode, kModeNormal);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_TRUE(bartest::PumpUntil([&] { return Sounded(); }, 10)) << "nothing played";

  struct Case {
    LPARAM l;
    int current;
  };
  for (const Case& c : {Case{0, 0}, Case{99, 4}, Case{static_cast<LPARAM>(0xF0000002u), 1}}) {
    ASSERT_EQ(Report(0, c.l), 1) << "lParam " << c.l;
    EXPECT_EQ(dlg->m_strCdromDrive, "D:");
    EXPECT_EQ(dlg->m_queue.GetCurrent(), c.current) << "lParam " << c.l;
    EXPECT_EQ(State(), kStatePlaying) << "lParam " << c.l;
  }

  platform::media::eject_disc('D');
  EXPECT_EQ(Report(4, 1), 0);
  EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), "NO TITLE");
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  EXPECT_EQ(State(), kStateIdle);
  EXPECT_TRUE(shown.empty()) << shown[0];
}

// A report that comes while the bar is busy, records, lets the DVD player have the drive
// or names no drive is dropped: nothing stops, nothing loads.
TEST_F(DriveCheck, ReportsTheBarCannotTakeNowAreDropped) {
  Insert('D', 2);
  Insert('E', 3);
  dlg->m_strCdromDrive = "E:";
  ASSERT_EQ(Report(0, 1), 1);
  ASSERT_EQ(State(), kStatePlaying);
  struct Case {
    const char* why;
    std::function<void(bool)> set;
    WPARAM code;
  };
  const Case cases[] = {
      {"busy", [&](bool on) { dlg->m_bBusy = on; }, 4},
      {"recording", [&](bool on) { dlg->m_pNotifier->m_nRecord = on ? 1 : 0; }, 4},
      {"DVD player open", [&](bool on) { dlg->m_pNotifier->m_nDvd = on ? 2 : 0; }, 4},
      {"no drive letter", [](bool) {}, 27},
      {"changer code without a changer", [](bool) {}, 100},
      {"beyond the changers", [](bool) {}, 104},
  };
  for (const Case& c : cases) {
    c.set(true);
    EXPECT_EQ(Report(c.code, 2), 0) << c.why;
    c.set(false);
    EXPECT_EQ(dlg->m_strCdromDrive, "E:") << c.why;
    EXPECT_EQ(dlg->m_queue.GetCount(), 3) << c.why;
    EXPECT_EQ(State(), kStatePlaying) << c.why;
  }
}

// "WM_ZQ_PLAY_POST" with its reload flag reads the drive again before it plays: the new
// disc's first track plays, not the old queue.
TEST_F(DriveCheck, APlayRequestWithReloadReadsTheDriveFirst) {
  Insert('D', 2);
  dlg->m_strCdromDrive = "D:";
  ASSERT_EQ(Report(0, 1), 1);
  dlg->Stop();
  platform::media::eject_disc('D');
  Insert('D', 4);
  dlg->SendMessage(RegisterWindowMessageA(kWmZqPlayPost), 0, 1);
  EXPECT_EQ(dlg->m_queue.GetCount(), 4);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(State(), kStatePlaying);
}

// The search window deleted a package: the playlist window hears the same message; the
// bar stops and reads its drive again (the drive command to itself with mode 15) only
// when the package is the one it holds.
TEST_F(DriveCheck, APackageDeletedInTheSearchWindowIsPassedOnAndStopsTheBarWhenItIsHeld) {
  const std::string key = Insert('D', 3);
  const long id = catalogue->Package("Held disc", "CD Audio");
  for (int t = 1; t <= 3; ++t)
    catalogue->Content(id, {"Song " + std::to_string(t), "CD Audio", 3.0,
                            "Track0" + std::to_string(t) + ".cda", key});
  dlg->m_strCdromDrive = "D:";
  ASSERT_EQ(Report(0, 1), 1);
  ASSERT_EQ(dlg->m_queue.GetPackageId(), id);
  ASSERT_EQ(State(), kStatePlaying);
  bartest::Recorder playlist;
  platform::registry::Key::create(HKEY_CURRENT_USER,
                                  "Software\\Kova Corporation\\Zentaro\\database")
      .set_dword("MainWindowHandle", HandleToDword(playlist.hwnd()));
  const UINT deleted = RegisterWindowMessageA(kWmSeekPaneToQvPkgDelete);
  const UINT relayed = RegisterWindowMessageA(kWmQvToPlaylistPkgDelete);

  dlg->SendMessage(deleted, static_cast<WPARAM>(id + 1), 7);
  ASSERT_TRUE(bartest::PumpUntil([&] { return !playlist.messages.empty(); }, 5));
  EXPECT_EQ(playlist.messages[0].message, relayed);
  EXPECT_EQ(playlist.messages[0].w, static_cast<WPARAM>(id + 1));
  EXPECT_EQ(playlist.messages[0].l, 7);
  EXPECT_EQ(State(), kStatePlaying) << "another package: the bar plays on";
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, dlg->m_hWnd, kMsgPlayDrive, kMsgPlayDrive, PM_NOREMOVE));

  dlg->SendMessage(deleted, static_cast<WPARAM>(id), 0);
  EXPECT_NE(State(), kStatePlaying);
  ASSERT_TRUE(PeekMessage(&m, dlg->m_hWnd, kMsgPlayDrive, kMsgPlayDrive, PM_REMOVE))
      << "no reload of the drive";
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_EQ(m.lParam, CommandBase(0, 15));
  ASSERT_TRUE(bartest::PumpUntil([&] { return playlist.messages.size() == 2; }, 5));
  EXPECT_EQ(playlist.messages[1].w, static_cast<WPARAM>(id));
}

// The Search button, the menu's package search and another start's changer search open
// the one search window of the process from its library, over the bar's catalogue; once
// it is closed, the next request opens it again.
TEST_F(DriveCheck, TheSearchWindowOpensFromItsLibraryOnce) {
  auto searchWindow = [] {
    const DWORD value = platform::registry::Key::open(
                            HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\SeekPane")
                            .get_dword(kSeekPaneHwndValue)
                            .value_or(0);
    return value && IsWindow(DwordToHandle(value)) ? DwordToHandle(value) : nullptr;
  };
  ASSERT_EQ(searchWindow(), nullptr);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kSearch, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dlg->m_hWnd, kSearch)));
  HWND first = searchWindow();
  ASSERT_NE(first, nullptr) << "the Search button opened no search window";
  char title[64] = {};
  GetWindowTextA(first, title, sizeof title);
  EXPECT_STREQ(title, "Package Search");
  dlg->SendMessage(WM_COMMAND, kCmdOpenPackageSearch, 0);
  dlg->SendMessage(kMsgChangerSearch, 2, 2);
  EXPECT_EQ(searchWindow(), first) << "a second window opened";

  ::SendMessage(first, WM_CLOSE, 0, 0);
  bartest::Pump();
  ASSERT_EQ(searchWindow(), nullptr);
  dlg->SendMessage(kMsgChangerSearch, 1, 0);
  EXPECT_NE(searchWindow(), nullptr);
  EXPECT_TRUE(shown.empty()) << shown[0];
}

// The option sheet's CD drive page stored another drive: the bar takes it, plays the disc
// the catalogue knows there from its first item and records the drive as that medium's
// place ("CD-ROM Drive"). A drive without a disc leaves the bar idle.
TEST_F(DriveCheck, TheCdDriveSettingPlaysAKnownDiscAndRecordsItsDrive) {
  const std::string key = Insert('E', 3);
  const long id = catalogue->Package("Known disc", "CD Audio");
  for (int t = 1; t <= 3; ++t)
    catalogue->Content(id, {"Song " + std::to_string(t), "CD Audio", 3.0,
                            "Track0" + std::to_string(t) + ".cda", key});
  dlg->m_strCdromDrive = "D:";
  CRegistryKey bar(kZentaroMaker, kZentaroFamily, kSection);
  bar.WriteString(kValueCdromDrive, "E:");
  const UINT setting = RegisterWindowMessageA(kWmPrefsSheetCdromSetting);
  dlg->SendMessage(setting, 0, 0);
  EXPECT_EQ(dlg->m_strCdromDrive, "E:");
  EXPECT_EQ(dlg->m_queue.GetPackageId(), id);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(dlg->m_queue.GetItem(0)->m_strPath, "E:");
  EXPECT_EQ(State(), kStatePlaying);
  IAVDBStockRoot* stock = nullptr;
  CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                   reinterpret_cast<void**>(&stock));
  ASSERT_TRUE(stock);
  stock->Open(nullptr, FALSE, TRUE);
  IAVDBStockShortcut* shortcut = nullptr;
  stock->CreateStockShortcut(&shortcut);
  char* recorded = nullptr;
  shortcut->GetMediumKey(1, "E:", 1, &recorded);
  EXPECT_EQ(std::string(recorded ? recorded : ""), key);
  if (recorded) CoTaskMemFree(recorded);
  shortcut->Release();
  stock->Close();
  stock->Release();

  bar.WriteString(kValueCdromDrive, "D:");
  dlg->SendMessage(setting, 0, 0);
  EXPECT_EQ(dlg->m_strCdromDrive, "D:");
  EXPECT_EQ(State(), kStateIdle);
  EXPECT_TRUE(shown.empty()) << shown[0];
}

// Another program of the maker asks the VPM lock's holder to quit: the bar closes, but not
// while it records.
TEST_F(DriveCheck, TheVpmLocksQuitRequestClosesTheBarUnlessItRecords) {
  const UINT quit = RegisterWindowMessageA(kWmVpmLockQuitRequest);
  MSG m;
  dlg->m_pNotifier->m_nRecord = 1;
  dlg->SendMessage(quit, 0, 0);
  EXPECT_FALSE(PeekMessage(&m, dlg->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE))
      << "closed while recording";
  dlg->m_pNotifier->m_nRecord = 0;
  dlg->SendMessage(quit, 0, 0);
  EXPECT_TRUE(PeekMessage(&m, dlg->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

}  // namespace
