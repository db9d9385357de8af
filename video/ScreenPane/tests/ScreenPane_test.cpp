// The Video CD window on a disc folder whose tracks are real MPEG clips, played by the
// engine's graph player on the virtual clock: opening, playing and the notices to the
// caller's window, numbers from the keys and the combos, the end of an item, the bottom
// strip and the sizes, the marker between two windows, and the pictures of the window.
#include "video/ScreenPane.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "outside/MarkerGate.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "testkit/generated_media.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/media_files.h"
#include "uilibrary/calls.h"
#include "vcd_disc.h"
#include "video/MovieLayout.h"
#include "video/ScreenLayout.h"
#include "video/VcdCtrl.h"

namespace fs = std::filesystem;
using namespace vcdtest;
using namespace screenpane;

namespace {

constexpr UINT kItemStarted = WM_USER + 110;
constexpr WPARAM kNumpad0 = 0x60;

LRESULT notify_proc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

// The tool tip window that `owner` made.
HWND TipOf(HWND owner) {
  std::pair<HWND, HWND> search{owner, nullptr};
  EnumThreadWindows(
      platform::ui::current_thread_id(),
      [](HWND h, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<std::pair<HWND, HWND>*>(l);
        char name[64] = {};
        GetClassName(h, name, sizeof name);
        if (std::string(name) == TOOLTIPS_CLASS && GetWindow(h, GW_OWNER) == s->first)
          s->second = h;
        return s->second == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// The text a tool tip shows for one of its owner's controls (asked of the owner).
std::string TipText(HWND owner, int control) {
  TOOLINFO ti;
  char text[100] = {};
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(owner, control));
  ti.uFlags = TTF_IDISHWND;
  ti.lpszText = text;
  SendMessage(TipOf(owner), TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
  return text;
}

// While a popup menu of the window runs its loop: where it is and its picture; then it is
// closed as Escape would, or its first item is chosen with the keys.
constexpr UINT kMenuProbe = WM_APP + 40;
WNDPROC g_pane_proc = nullptr;
RECT g_popup_rect{};
platform::gdi::Surface g_popup_shot;
bool g_choose_first = false;
LRESULT probing_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITMENUPOPUP) PostMessage(h, kMenuProbe, 0, 0);
  if (msg == kMenuProbe) {
    HWND popup = FindWindow("#32768", nullptr);
    if (popup) {
      GetWindowRect(popup, &g_popup_rect);
      UpdateWindow(popup);
      platform::ui::capture_window(popup, g_popup_shot);
    }
    if (g_choose_first)
      platform::ui::user_keys(h, {VK_DOWN}), platform::ui::user_keys(h, {VK_RETURN});
    else
      EndMenu();
    return 0;
  }
  return CallWindowProc(g_pane_proc, h, msg, w, l);
}

class VcdWindow : public ::testing::Test {
 protected:
  // One home for the test program: a process keeps the window layer of the first home it
  // used.
  static void SetUpTestSuite() {
    home_ = new testkit::TempHome;
    const fs::path work = testkit::make_temp_dir();
    ASSERT_TRUE(testkit::make_media_file(work, {"clip.mpg", 2.0, true}))
        << "ffmpeg could not make the file";
    std::ifstream in(work / "clip.mpg", std::ios::binary);
    clip_ = new Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(work);
  }
  static void TearDownTestSuite() {
    delete clip_;
    clip_ = nullptr;
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    platform::registry::Key::create(HKEY_CURRENT_USER, moviepane::kBarKey).set_dword("iWLX", 0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const std::string ui = (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string();
    ASSERT_EQ(platform::com::register_server_library(ui), S_OK);
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    platform::ui::clear_message_box_calls();
    WNDCLASS wc;
    wc.lpfnWndProc = notify_proc;
    wc.lpszClassName = "ZentaroVcdNotify";
    RegisterClass(&wc);
    pane_ = std::make_unique<CScreenPane>();
    notify_ = CreateWindowEx(0, "ZentaroVcdNotify", "bar", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr);
    // Tracks 2 and 3 and segment item 1 are the same two-second clip. List 1 shows
    // track 2 and takes the numbers 1 to 13: 1 to 11 lead to list 2 (track 3, then the
    // segment), 12 to list 3 (the segment), whose Return goes back to list 1, and 13 to
    // the end list; 13 is also a hot spot at the picture's bottom-left.
    for (const char* f : {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "SEGMENT/ITEM0001.DAT"})
      write(disc_ / f, testkit::media::vcd_dat(*clip_, 30));
    SelectionDesc menu{.id = 1,
                       .selections = std::vector<uint16_t>(13, 0),
                       .wait = 255,
                       .item = 2,
                       .extended = true};
    menu.areas.resize(4 + 13);
    menu.areas[4 + 12] = {0, 128, 64, 255};
    PlayListDesc tracks{.id = 2, .items = {3, 1000}, .ret = 0};
    PlayListDesc segment{.id = 3, .items = {1000}, .ret = 0};
    Psd layout;
    layout.selection_list(menu);
    const uint16_t list2 = layout.play_list(tracks), list3 = layout.play_list(segment),
                   end = layout.end_list();
    for (int n = 0; n < 11; ++n) menu.selections[size_t(n)] = list2;
    menu.selections[11] = list3;
    menu.selections[12] = end;
    Psd psd;
    psd.selection_list(menu);
    psd.play_list(tracks);
    psd.play_list(segment);
    psd.end_list();
    write_disc(disc_, {}, {entry_at(2, 0), entry_at(3, 1000)}, psd.bytes);
  }
  void TearDown() override {
    pane_.reset();
    DestroyWindow(notify_);
    platform::ui::set_message_box_hook({});
    fs::remove_all(disc_);
    CoUninitialize();
  }

  std::string Root() const { return disc_.string() + "/"; }

  // Runs the window's messages; with `ms`, first moves the clock on in ticks of 250 ms.
  void Run(int ms = 0) {
    for (int t = 0; t <= ms; t += 250) {
      if (ms) clock_->advance(250);
      MSG m;
      for (int n = 0; n < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (m.hwnd == notify_ && m.message == kItemStarted) {
          ++started_;
          continue;
        }
        DispatchMessage(&m);
      }
    }
  }
  std::string Playing() {
    const std::string path = pane_->GetFilePath().c_str();
    return path.substr(path.find_last_of("/\\") + 1);
  }
  unsigned long Status() {
    unsigned long code = 99;
    pane_->Status(&code);
    return code;
  }
  void Key(WPARAM key) {
    ::SendMessage(pane_->m_hWnd, WM_KEYDOWN, key, 0);
    Run();
  }
  CRect ChildRect(int id) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(pane_->m_hWnd, id), &r);
    return r;
  }
  CSize WindowSize() {
    RECT r;
    ::GetWindowRect(pane_->m_hWnd, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  CSize NonClient() {
    RECT w, c;
    ::GetWindowRect(pane_->m_hWnd, &w);
    ::GetClientRect(pane_->m_hWnd, &c);
    return {(w.right - w.left) - c.right, (w.bottom - w.top) - c.bottom};
  }
  platform::gdi::Surface Capture(HWND h) {
    ::UpdateWindow(h);
    platform::gdi::Surface shot;
    EXPECT_TRUE(platform::ui::capture_window(h, shot));
    return shot;
  }

  static inline Bytes* clip_ = nullptr;
  static inline testkit::TempHome* home_ = nullptr;
  platform::ScopedVirtualClock clock_;
  fs::path disc_ = testkit::make_temp_dir();
  HWND notify_ = nullptr;
  int started_ = 0;
  std::unique_ptr<CScreenPane> pane_;
};

TEST_F(VcdWindow, OpenPlayNumbersAndTheEndOfAnItemFollowTheDisc) {
  pane_->SetNotifyHwnd(notify_);
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  EXPECT_TRUE(pane_->IsShown());
  EXPECT_TRUE(::IsWindowVisible(pane_->m_hWnd));
  EXPECT_TRUE(pane_->IsPanelOpen());
  EXPECT_EQ(WindowSize(), CSize(384, 297 + 24)) << "the natural size with the extra panel";
  EXPECT_EQ(Status(), 2u) << "nothing plays before Play";
  Run();
  EXPECT_EQ(started_, 0);

  // Play takes the default transition: list 1 shows track 2 and takes 1 to 13.
  EXPECT_EQ(pane_->Play(), 1);
  Run();
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Playing(), "AVSEQ01.DAT");
  EXPECT_EQ(started_, 1);
  EXPECT_EQ(pane_->CanFunction() & 0xFF20, 0x20 | 13 << 8);
  EXPECT_EQ(::SendDlgItemMessage(pane_->m_hWnd, kMenuCombo, CB_GETCOUNT, 0, 0), 13);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(pane_->m_hWnd, kMenuCombo)));

  // Pause toggles; Play on a paused item resumes it rather than starting the disc again.
  EXPECT_TRUE(pane_->Pause());
  EXPECT_EQ(Status(), 3u);
  EXPECT_TRUE(pane_->Pause());
  EXPECT_EQ(Status(), 1u);
  pane_->Pause();
  EXPECT_TRUE(pane_->Play());
  EXPECT_EQ(Status(), 1u);
  Run();
  EXPECT_EQ(started_, 1);

  // The numeric keypad keys take two digits: "1", "2" selects 12 (the segment's list).
  Key(kNumpad0 + 1);
  EXPECT_EQ(Playing(), "AVSEQ01.DAT") << "one digit selects nothing yet";
  Key(kNumpad0 + 2);
  EXPECT_EQ(Playing(), "ITEM0001.DAT");
  EXPECT_EQ(started_, 2);
  EXPECT_EQ(pane_->CanFunction() & 0xFF20, 0) << "a play list takes no numbers";
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(pane_->m_hWnd, kMenuCombo)));
  pane_->Retn();
  Run();
  EXPECT_EQ(Playing(), "AVSEQ01.DAT");
  // "0", "7" selects 7: list 2, whose track 3 is followed by the segment at its end.
  Key(kNumpad0);
  Key(kNumpad0 + 7);
  EXPECT_EQ(Playing(), "AVSEQ02.DAT");
  EXPECT_EQ(started_, 4);
  unsigned long length = 0;
  ASSERT_TRUE(pane_->Length(&length));
  EXPECT_NEAR(TMSFToMs(static_cast<DWORD>(length)), 2000, 100);
  Run(3000);
  EXPECT_EQ(Playing(), "ITEM0001.DAT") << "the end of track 3 started the list's next item";
  EXPECT_EQ(started_, 5);

  // Esc hides the window and keeps the disc; Close ends it.
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(pane_->IsShown());
  EXPECT_FALSE(::IsWindowVisible(pane_->m_hWnd));
  EXPECT_NE(pane_->GetVcdCtrl(), nullptr);
  EXPECT_NE(Status(), 0u);
  EXPECT_EQ(pane_->Close(), 1);
  EXPECT_EQ(pane_->GetVcdCtrl(), nullptr);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(pane_->Play(), 1) << "nothing happens without a disc";
  EXPECT_EQ(Status(), 0u);
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
}

TEST_F(VcdWindow, AClickOnThePictureShowsTheKeypadNearItWhichSelectsNumbers) {
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  ASSERT_EQ(pane_->Play(), 1);
  Run();
  ::SendMessage(pane_->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 60));
  CVcdControlDlg* keypad = pane_->Keypad();
  ASSERT_TRUE(keypad && keypad->m_hWnd);
  EXPECT_TRUE(::IsWindowVisible(keypad->m_hWnd));
  RECT mine, pad;
  ::GetWindowRect(pane_->m_hWnd, &mine);
  ::GetWindowRect(keypad->m_hWnd, &pad);
  EXPECT_EQ(CPoint(pad.left, pad.top), CPoint(mine.left + 100, mine.top + 60));
  EXPECT_EQ(CSize(pad.right - pad.left, pad.bottom - pad.top), CSize(123, 230));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(keypad->m_hWnd, CVcdControlDlg::kReturn)))
      << "list 1 has no Return";

  // Single-digit mode: "7" selects 7 and hides the keypad.
  ::SendMessage(keypad->m_hWnd, WM_COMMAND, CVcdControlDlg::kFirstDigit + 6, 0);
  Run();
  EXPECT_EQ(Playing(), "AVSEQ02.DAT");
  EXPECT_FALSE(::IsWindowVisible(keypad->m_hWnd));
  // RETURN2 goes back to list 1; the numeric keypad keys pressed on the keypad reach the
  // window's two-digit entry.
  ::SendMessage(keypad->m_hWnd, WM_COMMAND, CVcdControlDlg::kReturn, 0);
  Run();
  EXPECT_EQ(Playing(), "AVSEQ01.DAT");
  ::SendMessage(keypad->m_hWnd, WM_KEYDOWN, kNumpad0 + 1, 0);
  ::SendMessage(keypad->m_hWnd, WM_KEYDOWN, kNumpad0 + 2, 0);
  Run();
  EXPECT_EQ(Playing(), "ITEM0001.DAT");

  // Back on list 1, a click on the hot spot whose selection leads to the end list stops
  // playback; the keypad stays hidden.
  pane_->Retn();
  Run();
  ASSERT_EQ(Playing(), "AVSEQ01.DAT");
  ::SendMessage(pane_->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 200));
  EXPECT_EQ(Status(), 2u) << "no current item";
  EXPECT_EQ(pane_->GetFilePath(), "");
  EXPECT_FALSE(::IsWindowVisible(keypad->m_hWnd));
}

TEST_F(VcdWindow, ADiscWithoutItsInfoFileGivesItsMessageOnce) {
  fs::remove(disc_ / "VCD" / "INFO.VCD");
  pane_->SetNotifyHwnd(notify_);
  EXPECT_EQ(pane_->Open(Root().c_str()), 0);
  const auto calls = platform::ui::message_box_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Cannot open Video CD.\n");
  EXPECT_EQ(calls[0].type & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
  EXPECT_EQ(pane_->GetVcdCtrl(), nullptr);
  EXPECT_EQ(Status(), 0u);
  EXPECT_FALSE(pane_->IsShown());
  EXPECT_EQ(pane_->Pause(), 0);
  EXPECT_EQ(pane_->Stop(), 0);
}

TEST_F(VcdWindow, TheBottomStripAndTheSizesFollowTheWindowsWidth) {
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  EXPECT_FALSE(ChildRect(kReturnButton).IsRectEmpty()) << "384 wide: every control of the strip";
  EXPECT_FALSE(ChildRect(kAudioCombo).IsRectEmpty());
  ::MoveWindow(pane_->m_hWnd, 0, 0, 300, 300, TRUE);
  Run();
  EXPECT_TRUE(ChildRect(kReturnButton).IsRectEmpty());
  EXPECT_TRUE(ChildRect(kAudioCombo).IsRectEmpty());
  EXPECT_FALSE(ChildRect(kSceneCombo).IsRectEmpty());
  EXPECT_EQ(pane_->SavedRect(), CRect(0, 0, 300, 300 - 24)) << "recorded without the panel's rows";

  // 4:3 and 16:9 on a low window give the narrowest picture, 170 wide.
  const CSize nc = NonClient();
  ::MoveWindow(pane_->m_hWnd, 0, 0, 220, 120, TRUE);
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdNormalSize, 0);
  EXPECT_EQ(WindowSize(), CSize(170 + nc.cx + 26, 127 + nc.cy + 41));
  // The panel's rows count as picture: 4:3 again on that window keeps its size.
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdNormalSize, 0);
  EXPECT_EQ(WindowSize(), CSize(170 + nc.cx + 26, 127 + nc.cy + 41));
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdWideSize, 0);
  EXPECT_EQ(WindowSize(), CSize(127 * 16 / 9 + nc.cx + 26, 127 + nc.cy + 41));
  ::MoveWindow(pane_->m_hWnd, 0, 0, 220, 120, TRUE);
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdWideSize, 0);
  EXPECT_EQ(WindowSize(), CSize(170 + nc.cx + 26, 95 + nc.cy + 41));

  // Original size opens the panel at the natural frame; PBC closes and opens it.
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdOriginalSize, 0);
  EXPECT_EQ(WindowSize(), CSize(384, 297 + 24));
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kPbcButton, 0);
  EXPECT_FALSE(pane_->IsPanelOpen());
  EXPECT_EQ(WindowSize(), CSize(384, 297));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(pane_->m_hWnd, kMenuCombo)));
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kPbcButton, 0);
  EXPECT_EQ(WindowSize(), CSize(384, 297 + 24));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(pane_->m_hWnd, kMenuCombo)));

  // Full screen and back: the panel is closed there and open again after.
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kMaxButton, 0);
  EXPECT_TRUE(pane_->IsFullScreen());
  EXPECT_FALSE(pane_->IsPanelOpen());
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(pane_->m_hWnd, kCfgButton)));
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdRestore, 0);
  EXPECT_FALSE(pane_->IsFullScreen());
  EXPECT_TRUE(pane_->IsPanelOpen());
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(pane_->m_hWnd, kCfgButton)));
}

TEST_F(VcdWindow, TheOptionCommandsReachTheNotifyWindow) {
  pane_->SetNotifyHwnd(notify_);
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  const UINT request = RegisterWindowMessage("WM_PREFSSHEET_REQUESTED");
  const struct {
    UINT command;
    WPARAM page;
  } cases[] = {{kCmdOption, 0},   {kCmdConfig, 5}, {kCmdConfig2, 5}, {kCmdQuorvel, 6},
               {kCmdQuorvel2, 6}, {kCmdTop, 1},    {kCmdTop2, 1}};
  for (const auto& c : cases) {
    ::SendMessage(pane_->m_hWnd, WM_COMMAND, c.command, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, notify_, request, request, PM_REMOVE)) << c.command;
    EXPECT_EQ(m.wParam, c.page) << c.command;
  }
  pane_->SetNotifyHwnd(nullptr);
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kCmdConfig, 0);
  MSG m{};
  EXPECT_FALSE(PeekMessage(&m, nullptr, request, request, PM_REMOVE))
      << "no notify window, no request";
}

TEST_F(VcdWindow, TheMarkerFollowsTheActivatedWindowAndOnlyItsHolderDrawsTheLines) {
  platform::registry::Key::create(HKEY_CURRENT_USER, moviepane::kBarKey).set_dword("iWLX", 1);
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  CScreenPane other;
  ASSERT_EQ(other.Open(Root().c_str()), 1);
  ::MoveWindow(other.m_hWnd, 400, 0, 384, 297 + 24, TRUE);
  ASSERT_TRUE(pane_->Marker() && other.Marker());
  pane_->UpdateVideoWindow(0);
  Run();
  EXPECT_TRUE(pane_->Marker()->IsHoldMutex());
  EXPECT_FALSE(other.Marker()->IsHoldMutex());

  // The start mark's third colour (blue) at inner left + 4 + 6, two rows into the frame.
  auto blue_at_marker = [&](HWND h) {
    const auto shot = Capture(h);
    const CSize nc = NonClient();
    const int x = nc.cx / 2 + kInsetLeft + 4 + 6, y = nc.cy - nc.cx / 2 + kInsetTop + 2;
    return (shot.at(x, y) & 0xFFFFFF) == 0x0000FF;
  };
  ::InvalidateRect(pane_->m_hWnd, nullptr, TRUE);
  EXPECT_TRUE(blue_at_marker(pane_->m_hWnd));

  ::SendMessage(other.m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  Run();
  EXPECT_TRUE(other.Marker()->IsHoldMutex());
  EXPECT_FALSE(pane_->Marker()->IsHoldMutex()) << "the release request reached the first window";
  EXPECT_TRUE(blue_at_marker(other.m_hWnd));
  EXPECT_FALSE(blue_at_marker(pane_->m_hWnd));

  // With "iWLX" 0 a settings update gives the marker up.
  platform::registry::Key::create(HKEY_CURRENT_USER, moviepane::kBarKey).set_dword("iWLX", 0);
  other.UpdateVideoWindow(0);
  Run();
  EXPECT_FALSE(other.Marker()->IsHoldMutex());
  EXPECT_FALSE(blue_at_marker(other.m_hWnd));
  other.Close();
}

TEST_F(VcdWindow, PicturesOfTheWindowWithAndWithoutTheExtraPanel) {
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  ::MoveWindow(pane_->m_hWnd, 0, 0, 400, 297 + 24, TRUE);
  Run();
  const fs::path goldens = ZENTARO_SCREENPANE_GOLDENS;
  testkit::expect_golden(Capture(pane_->m_hWnd), goldens / "window_panel.png");
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, kPbcButton, 0);
  Run();
  testkit::expect_golden(Capture(pane_->m_hWnd), goldens / "window.png");
}

// Tool tips of the window and of its keypad, shown when the mouse rests on a button; and
// Shift+F10 opens the context menu at the client area's corner, as a right click would.
TEST_F(VcdWindow, ToolTipsNameTheButtonsAndShiftF10OpensTheContextMenu) {
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  ASSERT_EQ(pane_->Play(), 1);
  Run();
  Key(kNumpad0);
  Key(kNumpad0 + 7);  // list 2, which has a Return
  ASSERT_EQ(Playing(), "AVSEQ02.DAT");
  HWND pane = pane_->m_hWnd;
  ASSERT_NE(TipOf(pane), nullptr);
  EXPECT_EQ(TipText(pane, kCloseButton), "Close");
  EXPECT_EQ(TipText(pane, kPbcButton), "Close extra menu");
  ::SendMessage(pane, WM_COMMAND, kPbcButton, 0);
  EXPECT_EQ(TipText(pane, kPbcButton), "Open extra menu");
  ::SendMessage(pane, WM_COMMAND, kPbcButton, 0);

  // the mouse rests on RETURN2: after the tip's delay it shows "Return to menu"
  const CRect button = ChildRect(kReturnButton);
  platform::ui::user_mouse(button.CenterPoint(), WM_MOUSEMOVE);
  platform::ui::pump_waiting_messages();
  clock_->advance(500);
  platform::ui::pump_waiting_messages();
  HWND tip = TipOf(pane);
  ASSERT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(TipText(pane, kReturnButton), "Return to menu");
  testkit::expect_golden(Capture(tip), fs::path(ZENTARO_SCREENPANE_GOLDENS) / "tooltip_return.png");

  // the keypad's two named buttons
  ::SendMessage(pane, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 60));
  HWND keypad = pane_->Keypad()->m_hWnd;
  ASSERT_TRUE(IsWindowVisible(keypad));
  EXPECT_EQ(TipText(keypad, CVcdControlDlg::kClose), "Close");
  EXPECT_EQ(TipText(keypad, CVcdControlDlg::kReturn), "Return to menu");
  EXPECT_EQ(TipText(keypad, CVcdControlDlg::kFirstDigit), "") << "digits have no tip";
  pane_->Keypad()->DestroyWindow();

  // Shift+F10 through the program's loop
  g_pane_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&probing_proc)));
  g_popup_rect = {};
  SetForegroundWindow(pane);
  platform::ui::user_keys(pane, {VK_SHIFT, VK_F10});
  platform::ui::pump_waiting_messages();
  SetWindowLongPtr(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pane_proc));
  POINT corner{0, 0};
  ClientToScreen(pane, &corner);
  EXPECT_EQ(g_popup_rect.left, corner.x + 5);
  EXPECT_EQ(g_popup_rect.top, corner.y + 5);
  testkit::expect_golden(g_popup_shot, fs::path(ZENTARO_SCREENPANE_GOLDENS) / "context_menu.png");
}

// The CFG button's menu opens at the cursor; its first item, chosen with the keys, asks the
// caller for the option window.
TEST_F(VcdWindow, TheCfgMenuOpensAtTheCursorAndItsFirstItemAsksForTheOptions) {
  pane_->SetNotifyHwnd(notify_);
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  HWND pane = pane_->m_hWnd;
  const CRect cfg = ChildRect(kCfgButton);
  SetCursorPos(cfg.left + 3, cfg.top + 3);
  g_pane_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&probing_proc)));
  g_popup_rect = {};
  g_choose_first = true;
  ::SendMessage(pane, WM_COMMAND, MAKEWPARAM(kCfgButton, BN_CLICKED),
                reinterpret_cast<LPARAM>(::GetDlgItem(pane, kCfgButton)));
  g_choose_first = false;
  SetWindowLongPtr(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pane_proc));
  EXPECT_EQ(g_popup_rect.left, cfg.left + 3);
  EXPECT_EQ(g_popup_rect.top, cfg.top + 3);
  testkit::expect_golden(g_popup_shot, fs::path(ZENTARO_SCREENPANE_GOLDENS) / "cfg_menu.png");
  MSG chosen{};
  while (PeekMessage(&chosen, pane, 0, 0, PM_REMOVE)) DispatchMessage(&chosen);  // the command
  const UINT request = RegisterWindowMessage("WM_PREFSSHEET_REQUESTED");
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, notify_, request, request, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u) << "CONFIG...: the picture quality page";
}

// The window's own pictures: the hand over a hot spot (pointing with its fingertip), the
// arrow elsewhere, its large and small icons; and the library announces itself to the UI
// library once for the window and once for its keypad.
TEST_F(VcdWindow, TheHandOverHotSpotsTheIconsAndTheUiLibraryStartUp) {
  ASSERT_EQ(pane_->Open(Root().c_str()), 1);
  ASSERT_EQ(pane_->Play(), 1);
  Run();
  const fs::path goldens = ZENTARO_SCREENPANE_GOLDENS;
  ::SendMessage(pane_->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 200));  // hot spot 13
  platform::gdi::Surface picture;
  POINT hot{-1, -1};
  ASSERT_TRUE(platform::ui::icon_picture(GetCursor(), picture, &hot));
  EXPECT_EQ(hot.x, 5);
  EXPECT_EQ(hot.y, 0);
  EXPECT_EQ(picture.at(5, 0) >> 24, 0xFFu) << "the fingertip is drawn at the hot spot";
  testkit::expect_golden(picture, goldens / "hand_cursor.png");
  ::SendMessage(pane_->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 60));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));

  const auto icon = [&](WPARAM which) {
    return reinterpret_cast<HICON>(::SendMessage(pane_->m_hWnd, WM_GETICON, which, 0));
  };
  ASSERT_TRUE(platform::ui::icon_picture(icon(ICON_BIG), picture));
  EXPECT_EQ(picture.width, 32);
  testkit::expect_golden(picture, goldens / "icon_large.png");
  ASSERT_TRUE(platform::ui::icon_picture(icon(ICON_SMALL), picture));
  EXPECT_EQ(picture.width, 16);
  testkit::expect_golden(picture, goldens / "icon_small.png");

  HMODULE library = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&screenpane::AnnounceModule), &library));
  const std::string startup =
      "UIStartup 1(" + std::to_string(static_cast<LONG>(reinterpret_cast<uintptr_t>(library))) +
      ", 0) = 0";
  const auto calls = outside::uilibrary::read_calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), startup), 2)
      << "the window and its keypad; no application runs";
}

}  // namespace
