// The player window over a synthetic disc whose player plays nothing: its two forms and
// their sizes (captured and compared with goldens), a drive request that plays the disc,
// the status display, Enter and Escape, Stop, and the removal of the disc.
#include "ClipTheaterDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "Geometry.h"
#include "PlayerLook.h"
#include "PlayerMenus.h"
#include "common/RegistryKey.h"
#include "outside/MarkerGate.h"
#include "outside/SpinKnob.h"
#include "platform/classlib/controls.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/controls/input.h"
#include "platform/gdi/surface.h"
#include "platform/kernel.h"
#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "test_controller.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/pty.h"

using namespace vcdtest;
using namespace cliptheater;

namespace {

class TestDlg : public CClipTheaterDlg {
 public:
  TestDlg() : CClipTheaterDlg(std::make_unique<TestController>()) {}
  TestController& ctl() { return static_cast<TestController&>(Controller()); }
  using CClipTheaterDlg::OnCancel;
  using CClipTheaterDlg::OnOK;
};

class PlayerWindow : public Disc {
 protected:
  void SetUp() override {
    Disc::SetUp();
    // a version 2.0 menu: list 1 selects list 2 or 3
    write_disc(dir, {}, entries, BuildPsd([](Psd& p, const std::vector<uint16_t>& at) {
                 std::vector<uint16_t> o(3);
                 o[0] = p.selection_list({.id = 1, .selections = {at[1], at[2]}, .item = 2});
                 o[1] = p.play_list({.id = 2, .items = {3}, .ret = at[0]});
                 o[2] = p.play_list({.id = 3, .items = {4}, .ret = at[0]});
                 return o;
               }));
    CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").WriteString("cdrom_drive", "Z:");
    window = std::make_unique<TestDlg>();  // reads the drive setting
  }
  void TearDown() override {
    if (window && window->m_hWnd) window->DestroyWindow();
    window.reset();
    ReleaseUiLibrary();
    platform::res::set_language(LANGID_ENGLISH_US);
    Disc::TearDown();
  }
  void Open() {
    ASSERT_TRUE(dlg().Create(nullptr));
    dlg().ShowWindow(SW_SHOW);
  }
  void Paint() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    UpdateWindow(dlg().m_hWnd);
  }
  CString Text(int id) {
    CString t;
    dlg().GetDlgItemText(id, t);
    return t;
  }
  static RECT WindowRect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  static int FrameHeight(HWND h) {
    RECT w = WindowRect(h), c;
    GetClientRect(h, &c);
    return (w.bottom - w.top) - c.bottom;
  }

  // The UI library's objects (skins, colours, frame and bitmap painters) from its stand-in
  // server, and a working folder that holds "Monitor.bmp" unless `monitor` is false; the
  // window is made again so that it finds both.
  void WithUiLibrary(bool monitor = true) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com_ = true;
    const auto lib = testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so";
    ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
    work_ = dir.parent_path() / ("vcdwork-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work_);
    std::filesystem::remove(work_ / "Monitor.bmp");
    if (monitor) std::ofstream(work_ / "Monitor.bmp", std::ios::binary) << MonitorPictureBmp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(work_);
    window = std::make_unique<TestDlg>();
  }
  void ReleaseUiLibrary() {
    if (window && window->m_hWnd) window->DestroyWindow();
    window.reset();
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (!work_.empty()) std::filesystem::remove_all(work_);
    previous_.clear();
    work_.clear();
    if (com_) CoUninitialize();
    com_ = false;
  }
  // A pixel of the window's picture, in client co-ordinates (0xRRGGBB).
  uint32_t ClientPixel(int x, int y) {
    Paint();
    platform::gdi::Surface shot;
    if (!platform::ui::capture_window(dlg().m_hWnd, shot)) return 0xFFFFFFFFu;
    RECT w = WindowRect(dlg().m_hWnd);
    POINT origin{0, 0};
    ClientToScreen(dlg().m_hWnd, &origin);
    return shot.at(origin.x - w.left + x, origin.y - w.top + y) & 0xFFFFFFu;
  }
  // A pixel just inside control `id`'s raised edge, in the face the skin gives it.
  uint32_t FacePixel(int id) {
    RECT r;
    GetWindowRect(dlg().GetDlgItem(id)->m_hWnd, &r);
    POINT at{r.left + 3, r.top + 3};
    ScreenToClient(dlg().m_hWnd, &at);
    return ClientPixel(at.x, at.y);
  }

  std::unique_ptr<TestDlg> window;
  TestDlg& dlg() { return *window; }
  std::filesystem::path work_, previous_;
  bool com_ = false;
};

uint32_t Rgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// The labels of the full form (the display panel's among them) each show their whole text on
// one line: in the label's own
// font, the text is no wider than the label and not wrapped to a second line, which the
// label's height would cut.
void ExpectWholeLabels(HWND dlg) {
  for (int id : {kMenuLabel, kSceneLabel, kAudioLabel, kTimeDisplayLabel, kSettingLabel,
                 kTrackLabel, kTimeLabel}) {
    HWND label = ::GetDlgItem(dlg, id);
    ASSERT_NE(label, nullptr) << id;
    char text[128] = {};
    ::GetWindowText(label, text, sizeof text);
    RECT client{};
    ::GetClientRect(label, &client);
    HDC dc = ::GetDC(label);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(label, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    RECT need{0, 0, client.right, 0};
    ::DrawText(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    EXPECT_TRUE(need.right <= client.right && need.bottom <= tm.tmHeight)
        << "label " << id << " \"" << text << "\" needs " << need.right << "x" << need.bottom
        << " (one line is " << tm.tmHeight << " high) in its " << client.right << "x"
        << client.bottom;
  }
}

TEST_F(PlayerWindow, FullAndSimpleFormsHaveTheStandardSizes) {
  WithUiLibrary();
  Open();
  const int n = FrameHeight(dlg().m_hWnd);
  RECT full = WindowRect(dlg().m_hWnd);
  EXPECT_EQ(full.right - full.left, 400);
  EXPECT_EQ(full.bottom - full.top, 325 + n - 4 + kPanelHeight);
  platform::gdi::Surface shot;
  Paint();
  ASSERT_TRUE(platform::ui::capture_window(dlg().m_hWnd, shot));
  ExpectWholeLabels(dlg().m_hWnd);
  testkit::expect_golden(shot, std::filesystem::path(CLIPTHEATER_GOLDENS) / "full.png");

  dlg().ToggleFullMode();
  EXPECT_FALSE(dlg().IsFullMode());
  RECT simple = WindowRect(dlg().m_hWnd);
  EXPECT_EQ(simple.bottom - simple.top, 325 + n - 4);
  EXPECT_FALSE(IsWindowVisible(dlg().GetDlgItem(kMenuCombo)->m_hWnd));
  EXPECT_TRUE(IsWindowVisible(dlg().GetDlgItem(kToFull)->m_hWnd));
  Paint();
  ASSERT_TRUE(platform::ui::capture_window(dlg().m_hWnd, shot));
  testkit::expect_golden(shot, std::filesystem::path(CLIPTHEATER_GOLDENS) / "simple.png");

  dlg().ToggleFullMode();
  EXPECT_EQ(WindowRect(dlg().m_hWnd).bottom - WindowRect(dlg().m_hWnd).top, full.bottom - full.top)
      << "back to the same height";
  // the transport row sits 34 pixels above the client's bottom
  RECT client, play;
  GetClientRect(dlg().m_hWnd, &client);
  GetWindowRect(dlg().GetDlgItem(kPlay)->m_hWnd, &play);
  POINT at{play.left, play.top};
  ScreenToClient(dlg().m_hWnd, &at);
  EXPECT_EQ(at.x, 36);
  EXPECT_EQ(at.y, client.bottom - 34);
  ReleaseUiLibrary();
}

// In Japanese the window, its menus and its tips take the Japanese resources.
TEST_F(PlayerWindow, InJapaneseTheWindowMenusAndTipsUseTheJapaneseTexts) {
  platform::res::set_language(LANGID_JAPANESE);
  WithUiLibrary();
  Open();
  char caption[64] = {};
  GetWindowText(dlg().m_hWnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "ビデオCDプレーヤー");
  EXPECT_EQ(Text(kMenuLabel), "メニュー");
  EXPECT_EQ(Text(kTrackLabel), "TRACK") << "the display keeps its words";
  auto* audio = dlg().GetDlgItemAs<CComboBox>(kAudioCombo);
  CString stereo;
  audio->GetLBText(2, stereo);
  EXPECT_EQ(stereo, "ステレオ");
  char tip[128] = {};
  TOOLINFO ti;
  ti.hwnd = dlg().m_hWnd;
  ti.uId = reinterpret_cast<UINT_PTR>(dlg().GetDlgItem(kPlay)->m_hWnd);
  ti.lpszText = tip;
  SendMessage(dlg().ToolTip().m_hWnd, TTM_GETTEXT, sizeof tip, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(tip, "再生");
  HMENU menu = ComposePlayerMenu(PlayerMenu::Window, {});
  char item[64] = {};
  GetMenuString(menu, kCmdPlay, item, sizeof item, MF_BYCOMMAND);
  EXPECT_STREQ(item, "再生(&P)\tCtrl+R");
  DestroyMenu(menu);
  platform::gdi::Surface shot;
  Paint();
  ASSERT_TRUE(platform::ui::capture_window(dlg().m_hWnd, shot));
  ExpectWholeLabels(dlg().m_hWnd);
  testkit::expect_golden(shot, std::filesystem::path(CLIPTHEATER_GOLDENS) / "full_ja.png");
}

// What a modal dialog showed: found by its caption from a timer of the modal loop, its
// texts read and OK pressed.
struct Shown {
  std::string caption;
  std::map<int, std::string> texts;
};
Shown g_shown;

// A window whose WM_APP, posted before the dialog opens, is handled inside the dialog's
// modal loop: it reads the dialog's texts and presses OK (or looks again later).
LRESULT CloserProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_APP) return DefWindowProc(h, msg, w, l);
  HWND d = FindWindowA(nullptr, g_shown.caption.c_str());
  if (!d) {
    PostMessage(h, WM_APP, 0, 0);
    return 0;
  }
  for (auto& [id, text] : g_shown.texts) {
    char buffer[128] = {};
    GetDlgItemText(d, id, buffer, sizeof buffer);
    text = buffer;
  }
  PostMessage(d, WM_COMMAND, IDOK, 0);
  return 0;
}

// The disc property dialog, in each language, shows the open disc's properties under its
// labels.
TEST_F(PlayerWindow, TheDiscPropertyDialogShowsTheDiscInEachLanguage) {
  struct Case {
    LANGID lang;
    const char *caption, *type;
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = &CloserProc;
  wc.lpszClassName = "PlayerTestCloser";
  RegisterClass(&wc);
  HWND closer =
      CreateWindowEx(0, "PlayerTestCloser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  for (const Case& c : {Case{LANGID_ENGLISH_US, "Disk Property", "Type"},
                        Case{LANGID_JAPANESE, "ディスクのプロパティ", "種類"}}) {
    SCOPED_TRACE(c.caption);
    platform::res::set_language(c.lang);
    window = std::make_unique<TestDlg>();
    Open();
    dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
    ASSERT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);
    g_shown = {c.caption, {{1072, ""}, {1076, ""}, {1078, ""}}};
    PostMessage(closer, WM_APP, 0, 0);
    dlg().SendMessage(WM_COMMAND, kCmdProperty, 0);
    EXPECT_EQ(g_shown.texts[1072], c.type);
    EXPECT_EQ(g_shown.texts[1076], "2.0");
    EXPECT_EQ(g_shown.texts[1078], "6") << "five MPEG track files and one audio";
    dlg().DestroyWindow();
  }
  DestroyWindow(closer);
}

// The frame around the picture and its two panel-coloured strips, the idle picture while no
// disc is open (the frame alone when its file is missing), and the mute mark on the panel.
TEST_F(PlayerWindow, TheFrameTheIdlePictureAndTheMuteMarkArePainted) {
  for (bool monitor : {true, false}) {
    SCOPED_TRACE(monitor ? "with Monitor.bmp" : "without Monitor.bmp");
    WithUiLibrary(monitor);
    Open();
    RECT client;
    GetClientRect(dlg().m_hWnd, &client);
    const int bottom = client.bottom - 44 - kPanelHeight;  // the frame's bottom
    const uint32_t panel = Rgb(dlg().Panel().m_crPanel);
    EXPECT_EQ(ClientPixel(6 + 10, 100), panel) << "left strip";
    EXPECT_EQ(ClientPixel(client.right - 6 - 10, 100), panel) << "right strip";
    EXPECT_NE(ClientPixel(6 + 10, bottom - 2), panel) << "the strips end 5 pixels above";
    const uint32_t middle = ClientPixel(client.right / 2 + 60, bottom / 2);
    if (monitor)
      EXPECT_NE(middle, 0x303440u) << "the idle picture covers the bezel";
    else
      EXPECT_EQ(middle, 0x303440u) << "only the frame's bezel";

    // the mute mark, the painter's picture of bitmap 140, in the panel's icon rectangle
    RECT panel_rect;
    GetWindowRect(dlg().Panel().m_hWnd, &panel_rect);
    POINT icon{panel_rect.left + 65, panel_rect.top + 27};
    ScreenToClient(dlg().m_hWnd, &icon);
    EXPECT_EQ(ClientPixel(icon.x, icon.y), panel);
    dlg().Panel().m_bMute = TRUE;
    InvalidateRect(dlg().Panel().m_hWnd, nullptr, TRUE);
    EXPECT_NE(ClientPixel(icon.x, icon.y), panel);
    EXPECT_NE(dlg().SendMessage(WM_GETICON, ICON_BIG, 0), 0) << "the program icon";
    EXPECT_NE(dlg().SendMessage(WM_GETICON, ICON_SMALL, 0), 0);
    ReleaseUiLibrary();
  }
}

// Resting the mouse on a control shows its tip (the window relays its messages to the tip
// before they are dispatched); each control of the row carries its own text.
TEST_F(PlayerWindow, ControlsShowTheirTipsWhenTheMouseRestsOnThem) {
  Open();
  HWND tip = dlg().ToolTip().m_hWnd;
  ASSERT_NE(tip, nullptr);
  auto text_of = [&](int id) {
    char text[128] = {};
    TOOLINFO ti;
    ti.hwnd = dlg().m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(dlg().GetDlgItem(id)->m_hWnd);
    ti.lpszText = text;
    SendMessage(tip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
    return std::string(text);
  };
  const std::pair<int, const char*> kTips[] = {{kStop, "Stop"},
                                               {kPlay, "Play"},
                                               {kReturn, "Return to Menu"},
                                               {kVolumeUp, "Volume up"},
                                               {kVolumePanel, "Volume Control"},
                                               {kTimeMenu, "Change time display mode"},
                                               {kToSimple, "Switch Normal Mode / Simple Mode"},
                                               {kToFull, "Normal Mode / Simple Mode"},
                                               {kSlider, "SliderBar"}};
  for (const auto& [id, text] : kTips) EXPECT_EQ(text_of(id), text) << id;
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 18);

  platform::ScopedVirtualClock clock;
  auto pump = [&] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (dlg().PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  };
  for (int id : {kMute, kHelp}) {
    RECT r;
    GetWindowRect(dlg().GetDlgItem(id)->m_hWnd, &r);
    platform::ui::user_mouse(POINT{r.left + 5, r.top + 5}, WM_MOUSEMOVE);
    pump();
    EXPECT_FALSE(IsWindowVisible(tip)) << "not before the delay";
    clock->advance(600);
    pump();
    EXPECT_TRUE(IsWindowVisible(tip)) << id;
    char shown[128] = {};
    TOOLINFO current;
    current.lpszText = shown;
    ASSERT_TRUE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(dlg().GetDlgItem(id)->m_hWnd));
    EXPECT_STREQ(shown, id == kMute ? "Mute on / off" : "Display Help");
    platform::ui::user_mouse(POINT{r.left + 5, WindowRect(dlg().m_hWnd).top + 100}, WM_MOUSEMOVE);
    pump();
    clock->advance(600);
    pump();
  }
}

// The system menu offers Restore, Move, Size, Minimize and Maximize as the window's state
// allows them.
TEST_F(PlayerWindow, TheSystemMenuOffersWhatTheWindowsStateAllows) {
  Open();
  HMENU menu = GetSystemMenu(dlg().m_hWnd, FALSE);
  ASSERT_NE(menu, nullptr);
  auto enabled = [&] {
    dlg().SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 1));
    std::string on;
    for (UINT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
      on += (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) ? '-' : 'x';
    return on;
  };
  EXPECT_EQ(enabled(), "-xxxx") << "normal: all but Restore";
  dlg().ToggleZoom();
  EXPECT_EQ(enabled(), "x--x-") << "zoomed: Restore and Minimize";
  dlg().ToggleZoom();
  ShowWindow(dlg().m_hWnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(dlg().m_hWnd));
  EXPECT_EQ(enabled(), "x---x") << "minimised: Restore and Maximize";
}

// The transport buttons' skins: lit while held down, Play while a disc plays and Pause
// while it is paused, all back to normal after Stop.
TEST_F(PlayerWindow, SkinnedButtonsLightWhileHeldAndWithThePlayingState) {
  WithUiLibrary();
  Open();
  const uint32_t normal = FacePixel(kNext);
  auto send = [&](int id, WORD code) {
    dlg().SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                      reinterpret_cast<LPARAM>(dlg().GetDlgItem(id)->m_hWnd));
  };
  dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
  ASSERT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);
  dlg().OnTick();
  const uint32_t lit = FacePixel(kPlay);
  EXPECT_NE(lit, normal) << "Play lit while playing";
  EXPECT_EQ(FacePixel(kPause), normal);

  send(kPause, BN_CLICKED);
  dlg().OnTick();
  EXPECT_EQ(FacePixel(kPause), lit) << "Pause lit while paused";
  EXPECT_EQ(FacePixel(kPlay), normal);

  // Rewind held down is lit; let go outside it goes back
  send(kRewind, kButtonPressed);
  EXPECT_EQ(FacePixel(kRewind), lit);
  send(kRewind, kButtonReleasedOutside);
  EXPECT_EQ(FacePixel(kRewind), normal);

  // Stop held stays lit over a tick; Play held while stopped too
  send(kStop, BN_CLICKED);
  dlg().OnTick();
  for (int id : {kStop, kPlay, kPause}) EXPECT_EQ(FacePixel(id), normal) << id;
  send(kPlay, kButtonPressed);
  dlg().OnTick();
  EXPECT_EQ(FacePixel(kPlay), lit) << "held down";
  ReleaseUiLibrary();
}

TEST_F(PlayerWindow, ADriveRequestPlaysTheDiscAndStopReleasesIt) {
  Open();
  EXPECT_EQ(Text(kTrackNumber), "--") << "drive Z: holds no Video CD";
  EXPECT_FALSE(IsWindowEnabled(dlg().GetDlgItem(kPlay)->m_hWnd));

  dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
  EXPECT_EQ(dlg().GetDrivePath(), "Q:\\");
  CString stored;
  CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").ReadString("cdrom_drive", stored);
  EXPECT_EQ(stored, "Q:");
  ASSERT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);
  EXPECT_EQ(dlg().ctl().engine->fake->opened.back().substr(
                dlg().ctl().engine->fake->opened.back().size() - 11),
            "AVSEQ01.DAT");

  dlg().ctl().engine->fake->position = 65'000;
  dlg().OnTick();
  EXPECT_EQ(Text(kTrackNumber), "01");
  EXPECT_EQ(Text(kTime), " 01:05");
  EXPECT_TRUE(IsWindowEnabled(dlg().GetDlgItem(kPlay)->m_hWnd));
  auto* menu = dlg().GetDlgItemAs<CComboBox>(kMenuCombo);
  EXPECT_EQ(menu->GetCount(), 2);
  auto* scenes = dlg().GetDlgItemAs<CComboBox>(kSceneCombo);
  EXPECT_EQ(scenes->GetCount(), 3) << "a version 2.0 disc offers its lists";

  // Enter selects the number typed in the Menu box; Escape leaves the window open
  dlg().SetDlgItemText(kMenuCombo, "2");
  dlg().OnOK();
  EXPECT_EQ(dlg().Controller().GetCurrentTrack(), 4);
  dlg().OnCancel();
  EXPECT_TRUE(IsWindow(dlg().m_hWnd));

  dlg().SendMessage(WM_COMMAND, MAKEWPARAM(kStop, BN_CLICKED),
                    reinterpret_cast<LPARAM>(dlg().GetDlgItem(kStop)->m_hWnd));
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusNone);
  EXPECT_FALSE(dlg().Controller().IsOpen());
  dlg().OnTick();
  EXPECT_EQ(Text(kTrackNumber), "06") << "stopped: the track files, five MPEG and one audio";

  // the disc taken out of drive Q stops the player and forgets the disc
  dlg().SendMessage(WM_COMMAND, MAKEWPARAM(kPlay, BN_CLICKED), 0);
  ASSERT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);
  DEV_BROADCAST_VOLUME volume;
  volume.dbcv_unitmask = 1u << ('Q' - 'A');
  volume.dbcv_flags = DBTF_MEDIA;
  dlg().SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusNone);
  EXPECT_FALSE(dlg().DiscInfo().IsLoaded());
}

TEST_F(PlayerWindow, AClickOnThePictureBringsTheKeypadForTheMenuNumbers) {
  Open();
  dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
  ASSERT_EQ(dlg().Controller().GetCurrentTrack(), 2);
  dlg().SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100));
  dlg().SendMessage(WM_TIMER, 2, 0);  // the double-click time passed without a second click
  CVcdKeypadDlg& keypad = dlg().Keypad();
  ASSERT_TRUE(keypad.IsShown());
  RECT w = WindowRect(dlg().m_hWnd), k = WindowRect(keypad.m_hWnd);
  EXPECT_EQ(k.left - w.left, 380);
  EXPECT_EQ(k.top - w.top, 50);
  EXPECT_EQ(k.right - k.left, 123);
  EXPECT_EQ(k.bottom - k.top, 230);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(keypad.m_hWnd, kKeypadReturn))) << "at the menu";

  auto press = [&](int id) { keypad.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
  press(kKeypadTwoDigits);
  press(kKeypadDigit0);
  EXPECT_TRUE(keypad.IsShown()) << "waiting for the second digit";
  press(kKeypadDigit1 + 1);  // "2": selection 02
  EXPECT_FALSE(keypad.IsShown());
  EXPECT_EQ(dlg().Controller().GetCurrentTrack(), 4);

  dlg().OnTick();
  keypad.ShowAt(380, 50);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(keypad.m_hWnd, kKeypadReturn)));
  press(kKeypadReturn);
  EXPECT_FALSE(keypad.IsShown());
  EXPECT_EQ(dlg().Controller().GetCurrentTrack(), 2) << "back at the menu";

  // at the right edge of the screen the keypad is pulled back inside the largest area, and
  // (shown as a dialog) onto the work area
  const int max_x = static_cast<int16_t>(GetSystemMetrics(SM_CXMAXTRACK));
  dlg().MoveWindow(max_x - 200, 10, w.right - w.left, w.bottom - w.top);
  keypad.ShowAt(380, 50);
  k = WindowRect(keypad.m_hWnd);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(k.right, std::min<LONG>(max_x, work.right));
  EXPECT_EQ(k.top, 60);
  // Stop hides it
  dlg().OnStopAction();
  EXPECT_FALSE(keypad.IsShown());
}

TEST_F(PlayerWindow, NumericPadDigitsSelectAMenuNumberInPairs) {
  Open();
  dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
  ASSERT_EQ(dlg().Controller().GetCurrentTrack(), 2);
  dlg().SendMessage(WM_KEYDOWN, 0x60 + 0, 0);
  EXPECT_EQ(dlg().Controller().GetCurrentTrack(), 2) << "one digit does nothing yet";
  dlg().SendMessage(WM_KEYDOWN, 0x60 + 2, 0);
  EXPECT_EQ(dlg().Controller().GetCurrentTrack(), 4);
  dlg().SendMessage(WM_KEYDOWN, 'T', 0);
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusNone);

  // R without Ctrl is left to the box with the focus; an accelerator's command (code 1)
  // works the button as a click does
  MSG key{};
  key.hwnd = dlg().GetDlgItem(kMenuCombo)->m_hWnd;
  key.message = WM_KEYDOWN;
  key.wParam = 'R';
  EXPECT_FALSE(dlg().PreTranslateMessage(&key));
  dlg().SendMessage(WM_COMMAND, MAKEWPARAM(kPlay, 1), 0);
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);
}

TEST_F(PlayerWindow, WhileItHoldsTheMarkerTheFrameCarriesTheMarkerLines) {
  platform::registry::set_machine_writable(true);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\general", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExA(key, "EnableQuorvel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(key);
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").WriteDword("iWLX", 1);
  Open();
  ASSERT_NE(dlg().Marker(), nullptr);
  EXPECT_TRUE(dlg().Marker()->IsHoldMutex());

  // A pixel of the upper line in the start mark's third run of 3 (blue): client
  // co-ordinates (10 + 6, 3 + 2).
  auto line_pixel = [&] {
    Paint();
    platform::gdi::Surface shot;
    if (!platform::ui::capture_window(dlg().m_hWnd, shot)) return 0u;
    RECT w = WindowRect(dlg().m_hWnd);
    POINT origin{0, 0};
    ClientToScreen(dlg().m_hWnd, &origin);
    return shot.at(origin.x - w.left + 16, origin.y - w.top + 5) & 0xFFFFFFu;
  };
  const uint32_t with_lines = line_pixel();
  EXPECT_EQ(with_lines, 0x0000FFu) << std::hex << with_lines;

  // another window takes the marker: this one is told and repaints without the lines
  HWND other =
      CreateWindowEx(0, "Static", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  {
    CiWLXMarker taker(other);
    ASSERT_TRUE(taker.GetMarkerMutex());
    EXPECT_FALSE(dlg().Marker()->IsHoldMutex());
    EXPECT_NE(line_pixel(), with_lines);
  }
  DestroyWindow(other);
  // the marker command turns the wish off and on again: on takes the marker back
  dlg().SendMessage(WM_COMMAND, kCmdMarker, 0);
  DWORD wanted = 7;
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").ReadDword("iWLX", wanted);
  EXPECT_EQ(wanted, 0u);
  dlg().SendMessage(WM_COMMAND, kCmdMarker, 0);
  EXPECT_TRUE(dlg().Marker()->IsHoldMutex());
  EXPECT_EQ(line_pixel(), with_lines);
}

TEST_F(PlayerWindow, APlayButtonLetGoOutsideStillPlaysAndTheLcdRepaintsOnlyOnChange) {
  CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").WriteString("cdrom_drive", "Q:");
  window = std::make_unique<TestDlg>();
  Open();
  HWND play = dlg().GetDlgItem(kPlay)->m_hWnd;
  SendMessage(play, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusNone) << "pressed only";
  SendMessage(play, WM_LBUTTONUP, 0, MAKELPARAM(40, 5));  // 10 pixels right of the button
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);

  // Rewind scans while held; let go outside, it stops scanning
  HWND rewind = dlg().GetDlgItem(kRewind)->m_hWnd;
  SendMessage(rewind, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(dlg().GetScanDirection(), 1);
  SendMessage(rewind, WM_LBUTTONUP, 0, MAKELPARAM(5, -3));
  EXPECT_EQ(dlg().GetScanDirection(), 0);

  CLcdText& track = dlg().TrackText();
  Paint();
  const int before = track.m_nPaints;
  track.SetTextIfChanged("07");
  Paint();
  track.SetTextIfChanged("07");
  Paint();
  EXPECT_EQ(track.m_nPaints, before + 1);
}

TEST_F(PlayerWindow, TheVolumeStepsShowTheLevelInPlaceOfTheTimeAndMuteSwitches) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const auto lib = testkit::bin_dir().parent_path() / "lib" / "libMixerDevice.so";
  ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
  platform::media::sound::Settings sound;
  sound.backend = platform::media::sound::Backend::Simulated;
  platform::media::sound::write_settings(sound);
  window = std::make_unique<TestDlg>();
  Open();
  CLevelMonitor& level = dlg().LevelMonitor();
  ASSERT_EQ(level.GetMaximum(), 65535);
  auto command = [&](int id) { dlg().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };

  // up to the maximum, and once more: the maximum again, all bars lit
  for (int i = 0; i < 40; ++i) command(kVolumeUp);
  EXPECT_EQ(level.GetLevel(), 65535);
  EXPECT_EQ(level.LitBars(), 16);
  EXPECT_TRUE(dlg().IsLevelShown());
  EXPECT_TRUE(IsWindowVisible(level.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(dlg().GetDlgItem(kTime)->m_hWnd));
  // down past the minimum: the minimum
  for (int i = 0; i < 40; ++i) command(kVolumeDown);
  EXPECT_EQ(level.GetLevel(), 0);
  EXPECT_EQ(level.LitBars(), 0);
  // the level's time is up: the time shows again
  dlg().SendMessage(kMsgLevelDone, 0, 0);
  EXPECT_FALSE(dlg().IsLevelShown());
  EXPECT_FALSE(IsWindowVisible(level.m_hWnd));
  EXPECT_TRUE(IsWindowVisible(dlg().GetDlgItem(kTime)->m_hWnd));

  BOOL muted = TRUE;
  ASSERT_TRUE(level.ReadMute(&muted));
  command(kMute);
  BOOL now = muted;
  ASSERT_TRUE(level.ReadMute(&now));
  EXPECT_NE(now, muted);
  EXPECT_EQ(dlg().Panel().m_bMute, now);
  command(kMute);
  ASSERT_TRUE(level.ReadMute(&now));
  EXPECT_EQ(now, muted);
  window.reset();
  CoUninitialize();
}

TEST_F(PlayerWindow, AlwaysOnTopFollowsTheGeometrySettingAndItsCommand) {
  platform::registry::set_machine_writable(true);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\Orvex", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  BYTE geometry[48] = {};
  geometry[12] = 1;
  geometry[47] = 0x5A;
  RegSetValueExA(key, "Geometry", 0, REG_BINARY, geometry, 48);
  RegCloseKey(key);
  Open();
  EXPECT_TRUE(dlg().IsTopMost());
  EXPECT_TRUE(GetWindowLong(dlg().m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  platform::registry::Value user;
  ASSERT_EQ(platform::registry::read_value(
                HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", "Geometry", user),
            ERROR_SUCCESS)
      << "the machine's setting is copied to the user";
  EXPECT_EQ(uint8_t(user.data[47]), 0x5A);

  dlg().SendMessage(WM_COMMAND, 32778, 0);
  EXPECT_FALSE(dlg().IsTopMost());
  EXPECT_FALSE(GetWindowLong(dlg().m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  platform::registry::read_value(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex",
                                 "Geometry", user);
  EXPECT_EQ(user.data[12], 0);
  EXPECT_EQ(uint8_t(user.data[47]), 0x5A) << "the other bytes are kept";
}

// The picture settings command opens the option window; its OK makes the player read the
// settings again (here always-on-top), its Cancel does not.
TEST_F(PlayerWindow, TheOptionWindowsOkAppliesTheSettingsAndCancelDoesNot) {
  Open();
  EXPECT_FALSE(dlg().IsTopMost());
  const auto option_button = [](int id) -> HWND {
    HWND frame = FindWindowA(nullptr, "Orvex Options");
    if (!frame) return nullptr;
    struct Find {
      int id;
      HWND found = nullptr;
    } find{id};
    EnumChildWindows(
        frame,
        [](HWND h, LPARAM l) -> BOOL {
          auto* f = reinterpret_cast<Find*>(l);
          if (GetDlgCtrlID(h) == f->id && IsWindowVisible(h)) f->found = h;
          return f->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
  };
  const auto set_topmost_setting = [](BYTE on) {
    BYTE geometry[48] = {};
    geometry[12] = on;
    CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").WriteBinary("Geometry", geometry, 48);
  };

  dlg().SendMessage(WM_COMMAND, 32775, 0);
  HWND cancel = option_button(IDCANCEL);
  ASSERT_NE(cancel, nullptr) << "the option window is open";
  set_topmost_setting(1);
  platform::ui::user_click(cancel);
  Paint();
  EXPECT_EQ(FindWindowA(nullptr, "Orvex Options"), nullptr);
  EXPECT_FALSE(dlg().IsTopMost()) << "Cancel leaves the player as it was";

  dlg().SendMessage(WM_COMMAND, 32779, 0);  // the same from the CONFIG menu
  HWND ok = option_button(IDOK);
  ASSERT_NE(ok, nullptr);
  platform::ui::user_click(ok);
  Paint();
  EXPECT_TRUE(dlg().IsTopMost()) << "OK reads the settings again";
  EXPECT_TRUE(GetWindowLong(dlg().m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(PlayerWindow, ADoubleClickOnThePictureZoomsItAndAnotherOneComesBack) {
  Open();
  const RECT before = WindowRect(dlg().m_hWnd);
  // another program's window in front: the zoomed picture comes to the front
  HWND other = CreateWindowEx(0, "Static", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                              nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  dlg().SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(200, 100));
  dlg().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(200, 100));
  EXPECT_TRUE(dlg().IsZoomed());
  EXPECT_EQ(GetForegroundWindow(), dlg().m_hWnd);
  DestroyWindow(other);
  EXPECT_TRUE(IsZoomed(dlg().m_hWnd));
  EXPECT_FALSE(GetWindowLong(dlg().m_hWnd, GWL_STYLE) & WS_CAPTION);
  EXPECT_FALSE(IsWindowVisible(dlg().GetDlgItem(kPlay)->m_hWnd));
  const RECT zoomed = WindowRect(dlg().m_hWnd);
  EXPECT_EQ(zoomed.right - zoomed.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(zoomed.bottom - zoomed.top, GetSystemMetrics(SM_CYSCREEN));

  dlg().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));  // zoomed, the whole client counts
  EXPECT_FALSE(dlg().IsZoomed());
  EXPECT_TRUE(GetWindowLong(dlg().m_hWnd, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(dlg().GetDlgItem(kPlay)->m_hWnd));
  const RECT after = WindowRect(dlg().m_hWnd);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // outside the picture (over the transport row) a double click does nothing
  RECT client;
  GetClientRect(dlg().m_hWnd, &client);
  dlg().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, client.bottom - 30));
  EXPECT_FALSE(dlg().IsZoomed());
}

TEST_F(PlayerWindow, TheWindowIsSizedOnlyAtItsCornerAndNeverBelowTheStandardSize) {
  Open();
  const RECT w = WindowRect(dlg().m_hWnd);
  auto hit = [&](int x, int y) { return dlg().SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(w.right - 10, w.bottom - 6), HTBOTTOMRIGHT);
  EXPECT_NE(hit(w.right - 10, w.bottom - 8), HTBOTTOMRIGHT);
  EXPECT_EQ(hit(w.left + 1, (w.top + w.bottom) / 2), HTCLIENT) << "the left border does not size";
  RECT proposed{w.left, w.top, w.left + 200, w.top + 100};
  dlg().SendMessage(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(proposed.right - proposed.left, 400);
  EXPECT_EQ(proposed.bottom - proposed.top, 321 + FrameHeight(dlg().m_hWnd) + kPanelHeight);
}

}  // namespace

// The jog dial of the machine on a pty: its library is found through the machine's shared
// libraries, and its steps move the player once a disc is open.
class PlayerWithDial : public PlayerWindow {
 protected:
  static void SetLibrary(DWORD type, const std::string& path) {
    platform::registry::set_machine_writable(true);
    ASSERT_EQ(platform::registry::Key::create(
                  HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Shared Info\\Shared DLLs")
                  .set("SpinKnob.dll", type, std::string_view(path.c_str(), path.size() + 1)),
              ERROR_SUCCESS);
  }
  static std::string Library(const char* name) {
    return (testkit::bin_dir().parent_path() / "lib" / name).string();
  }
  // Runs the window's messages until `done` (real time, at most about 5 s): the dial's
  // steps come from its reading thread.
  static bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

TEST_F(PlayerWithDial, TurnsMoveBetweenItemsAndAPushPausesOrPlays) {
  testkit::PtyPair dial;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM6", dial.slave_path()));
  ASSERT_EQ(platform::registry::Key::create(HKEY_CURRENT_USER,
                                            "Software\\Kova Corporation\\Shared Info\\SpinKnob")
                .set_string("port", "COM6"),
            ERROR_SUCCESS);
  SetLibrary(REG_SZ, Library("libSpinKnob.so"));
  // the menu selects list 2 or 3, which lead to each other
  write_disc(dir, {}, entries, BuildPsd([](Psd& p, const std::vector<uint16_t>& at) {
               std::vector<uint16_t> o(3);
               o[0] = p.selection_list({.id = 1, .selections = {at[1], at[2]}, .item = 2});
               o[1] = p.play_list({.id = 2, .items = {3}, .next = at[2], .ret = at[0]});
               o[2] = p.play_list({.id = 3, .items = {4}, .prev = at[1], .ret = at[0]});
               return o;
             }));
  Open();
  ASSERT_NE(dlg().GetSpinKnob(), 0u);

  // no disc open yet: the dial does nothing
  ASSERT_TRUE(dial.write("RP"));
  int rounds = 0;
  Eventually([&] { return ++rounds > 40; });  // time for the steps to arrive
  EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusNone);
  dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
  EXPECT_EQ(dlg().Controller().GetCurrentTrack(), 2) << "at the menu, not moved by the early steps";
  ASSERT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);

  dlg().Controller().SelectNumber(1);
  ASSERT_EQ(dlg().Controller().GetCurrentTrack(), 3);
  ASSERT_TRUE(dial.write("R"));
  EXPECT_TRUE(Eventually([&] { return dlg().Controller().GetCurrentTrack() == 4; }))
      << "turned: the next list";
  ASSERT_TRUE(dial.write("L"));
  EXPECT_TRUE(Eventually([&] { return dlg().Controller().GetCurrentTrack() == 3; }))
      << "turned back";
  ASSERT_TRUE(dial.write("P"));
  EXPECT_TRUE(Eventually(
      [&] { return dlg().Controller().GetStatus() == CVcdPlayController::StatusPaused; }));
  ASSERT_TRUE(dial.write("P"));
  EXPECT_TRUE(Eventually(
      [&] { return dlg().Controller().GetStatus() == CVcdPlayController::StatusPlaying; }));

  // the window gone, the dial is closed and free for the next program
  dlg().DestroyWindow();
  window.reset();
  const HMODULE lib = LoadLibraryA(Library("libSpinKnob.so").c_str());
  ASSERT_NE(lib, nullptr);
  HWND other =
      CreateWindowEx(0, "Static", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  auto open = reinterpret_cast<WkOpenSpinKnobFn>(GetProcAddress(lib, "WkOpenSpinKnob"));
  auto close = reinterpret_cast<WkCloseSpinKnobFn>(GetProcAddress(lib, "WkCloseSpinKnob"));
  const DWORD h = open(other, 0, nullptr);
  EXPECT_NE(h, 0u);
  EXPECT_TRUE(close(h));
  FreeLibrary(lib);
  DestroyWindow(other);
}

TEST_F(PlayerWithDial, WithoutTheLibraryOrItsEntryThePlayerHasNoDial) {
  const struct {
    DWORD type;
    std::string path;
  } cases[] = {
      {REG_SZ, Library("libNoSuchKnob.so")},
      {REG_EXPAND_SZ, Library("libSpinKnob.so")},  // not a plain string
      {REG_SZ, Library("libMarkerGate.so")},       // a library without the dial's entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetLibrary(c.type, c.path);
    window = std::make_unique<TestDlg>();
    Open();
    EXPECT_EQ(dlg().GetSpinKnob(), 0u);
    dlg().SendMessage(kMsgDriveRequest, 'Q' - 64, 0);
    EXPECT_EQ(dlg().Controller().GetStatus(), CVcdPlayController::StatusPlaying);
    dlg().DestroyWindow();
    window.reset();
  }
}
