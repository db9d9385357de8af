// The X11 presenter under a virtual X server: windows shown where they are, with the
// pixels they hold; popups without window-manager care; hidden and destroyed windows gone;
// X input as the window layer's; the clipboard shared with X clients; no display or a lost
// one means headless, said once, and nothing hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clipboard.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/menu.h"
#include "platform/display/presenter.h"
#include "platform/dragdrop.h"
#include "platform/gdi/dc.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/resource_file.h"
#include "platform/resources.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "testkit/desktop.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"

// Last: Xlib's macros (None, Status ...) would otherwise reach the headers above; the
// server's cursor shapes, to compare ours with (numbers only).
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

using platform::display::Backend;

namespace {

enum { kEdit = 100, kCheck = 101, kList = 105, kCombo = 106 };

DialogTemplate dialog_template() {
  DialogTemplate t;
  t.caption = "Shown";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.x = 40;
  t.y = 30;
  t.cx = 200;
  t.cy = 100;
  t.items = {
      {kEdit, "Edit", "text", ES_AUTOHSCROLL | WS_TABSTOP, 0, 50, 5, 100, 12},
      {kCheck, "Button", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 20, 60, 10},
      {kList, "ListBox", "", LBS_NOTIFY | WS_TABSTOP, 0, 80, 20, 60, 40},
      {kCombo, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 150, 20, 45, 60},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 100, 80, 40, 14},
  };
  return t;
}

INT_PTR quiet_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Runs this thread's messages (painting among them) and waits for the presenter, twice:
// X input that arrived before the first wait is this thread's to take in the second run,
// and what that draws is on the server after the second wait.
bool settle() {
  pump();
  bool ok = platform::display::presenter_sync();
  pump();
  return platform::display::presenter_sync() && ok;
}

std::vector<std::pair<int, int>> g_commands;  // (id, code) of the WM_COMMANDs a dialog had
INT_PTR record_proc(HWND, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_COMMAND) g_commands.emplace_back(LOWORD(w), HIWORD(w));
  return msg == WM_INITDIALOG || msg == WM_COMMAND ? TRUE : FALSE;
}

POINT centre_of(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}
std::string text(int x, int y, int w, int h) { return text(RECT{x, y, x + w, y + h}); }

// The first pixel where two pictures differ, as text ("" when they are equal).
std::string first_difference(const platform::gdi::Surface& a, const platform::gdi::Surface& b) {
  if (a.width != b.width || a.height != b.height)
    return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

class X11Presenter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testkit::shared_xvfb().display().empty());
    ASSERT_EQ(
        platform::display::start_presenter(Backend::x11, testkit::shared_xvfb().display().c_str()),
        Backend::x11);
    // a focused edit's caret stays still, so the screen and the window compare at any time
    blink_ = GetCaretBlinkTime();
    SetCaretBlinkTime(3600 * 1000);
  }
  void TearDown() override {
    platform::display::stop_presenter();
    SetCaretBlinkTime(blink_);
  }
  UINT blink_ = 0;
  testkit::XClient x{testkit::shared_xvfb().display()};
};

TEST_F(X11Presenter, DialogShowsWhereItIsWithItsOwnPixelsAndGoesWhenClosed) {
  auto t = dialog_template();
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, quiet_proc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());
  unsigned long xid = platform::display::x11_window_of(dlg);
  ASSERT_NE(xid, 0u);
  EXPECT_TRUE(x.viewable(xid));
  EXPECT_FALSE(x.override_redirect(xid));  // a captioned dialog is an ordinary window

  RECT r;
  GetWindowRect(dlg, &r);
  int gx, gy, gw, gh;
  ASSERT_TRUE(x.geometry(xid, &gx, &gy, &gw, &gh));
  EXPECT_EQ(text(gx, gy, gw, gh), text(r));

  platform::gdi::Surface shown, drawn;
  ASSERT_TRUE(x.screenshot(xid, shown));
  ASSERT_TRUE(platform::ui::capture_window_as_shown(dlg, drawn));
  EXPECT_EQ(first_difference(shown, drawn), "");

  // what is drawn later reaches the screen: only the damaged box is pushed, so a box
  // pushed wrongly shows as a difference
  HDC dc = GetWindowDC(dlg);
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 180));
  RECT a{3, 3, 40, 17},
      b{r.right - r.left - 30, r.bottom - r.top - 12, r.right - r.left - 2, r.bottom - r.top - 2};
  FillRect(dc, &a, red);
  FillRect(dc, &b, blue);
  ReleaseDC(dlg, dc);
  DeleteObject(red);
  DeleteObject(blue);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(x.screenshot(xid, shown));
  ASSERT_TRUE(platform::ui::capture_window_as_shown(dlg, drawn));
  EXPECT_EQ(first_difference(shown, drawn), "");
  EXPECT_EQ(shown.at(10, 10) & 0xFFFFFF, 0xC80000u);
  EXPECT_EQ(shown.at(b.left + 1, b.top + 1) & 0xFFFFFF, 0x0000B4u);

  // and so does a change of the controls, a move and a new size
  SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("second line"));
  SetWindowText(GetDlgItem(dlg, kEdit), "changed");
  SetWindowPos(dlg, nullptr, 300, 250, r.right - r.left + 40, r.bottom - r.top + 20, SWP_NOZORDER);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(x.geometry(xid, &gx, &gy, &gw, &gh));
  GetWindowRect(dlg, &r);
  EXPECT_EQ(text(gx, gy, gw, gh), text(r));
  ASSERT_TRUE(x.screenshot(xid, shown));
  ASSERT_TRUE(platform::ui::capture_window_as_shown(dlg, drawn));
  EXPECT_EQ(first_difference(shown, drawn), "");

  ShowWindow(dlg, SW_HIDE);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(x.viewable(xid));
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(x.viewable(xid));

  DestroyWindow(dlg);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(x.viewable(xid));
  EXPECT_EQ(platform::display::x11_window_of(dlg), 0u);
}

TEST_F(X11Presenter, ClicksAndTypingReachTheDialogAsItsNotifications) {
  auto t = dialog_template();
  t.items[0].text = "";
  g_commands.clear();
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, record_proc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());

  for (int id : {static_cast<int>(kCheck), static_cast<int>(IDOK)}) {
    POINT c = centre_of(GetDlgItem(dlg, id));
    x.click(c.x, c.y);
    ASSERT_TRUE(settle());
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), std::pair<int, int>(id, BN_CLICKED)),
              1)
        << id;
  }
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);

  // keys go to the focus of the dialog's thread
  HWND edit = GetDlgItem(dlg, kEdit);
  SetFocus(edit);
  g_commands.clear();
  x.type("abc");
  ASSERT_TRUE(settle());
  char text[16] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), std::pair<int, int>(kEdit, EN_CHANGE)),
            3);
  DestroyWindow(dlg);
}

TEST_F(X11Presenter, ShiftedSignsAndHeldKeysTypeWhatTheKeyboardShows) {
  auto t = dialog_template();
  t.items[0].text = "";
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, quiet_proc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());
  HWND edit = GetDlgItem(dlg, kEdit);
  x.click(centre_of(edit).x, centre_of(edit).y);  // the X keyboard focus, and the edit's
  SetFocus(edit);
  // a shifted letter and sign, signs of their own keys; Delete at the end types nothing
  x.chord({"Shift_L", "a"});
  x.chord({"Shift_L", "1"});
  x.type("b");
  x.chord({"minus"});
  x.chord({"Shift_L", "slash"});
  x.chord({"Delete"});
  ASSERT_TRUE(settle());
  char text[32] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "A!b-?");
  // the key state follows the keyboard: Shift is up again
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  DestroyWindow(dlg);
}

// A window that keeps the wheel, leave, close and display messages it is sent.
std::vector<MSG> g_seen;
LRESULT keeping_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_MOUSEWHEEL || msg == WM_CLOSE || msg == WM_MOUSELEAVE || msg == WM_DISPLAYCHANGE) {
    g_seen.push_back(MSG{h, msg, w, l, 0, {}});
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

TEST_F(X11Presenter, WheelLeaveAndTheWindowManagersCloseReachTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = keeping_proc;
  wc.lpszClassName = "PresenterKeeping";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindow("PresenterKeeping", "Wheel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                        300, 200, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(settle());
  g_seen.clear();
  POINT c = centre_of(w);
  x.wheel(c.x, c.y, 1);
  x.wheel(c.x + 5, c.y, -2);
  ASSERT_TRUE(settle());
  ASSERT_EQ(g_seen.size(), 3u);
  std::vector<std::string> got;
  for (const MSG& m : g_seen)
    got.push_back(std::to_string(GET_WHEEL_DELTA_WPARAM(m.wParam)) + " at " +
                  std::to_string(GET_X_LPARAM(m.lParam)) + "," +
                  std::to_string(GET_Y_LPARAM(m.lParam)));
  std::string at0 = std::to_string(c.x) + "," + std::to_string(c.y),
              at1 = std::to_string(c.x + 5) + "," + std::to_string(c.y);
  EXPECT_EQ(got, (std::vector<std::string>{"120 at " + at0, "-120 at " + at1, "-120 at " + at1}));

  // a window tracking the mouse hears that it went out onto the desktop
  x.move(c.x, c.y);
  ASSERT_TRUE(settle());
  TRACKMOUSEEVENT tme{};
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = w;
  ASSERT_TRUE(TrackMouseEvent(&tme));
  g_seen.clear();
  RECT r;
  GetWindowRect(w, &r);
  x.move(r.right + 50, r.bottom + 50);
  ASSERT_TRUE(settle());
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_MOUSELEAVE));

  // the window manager's close is the window's WM_CLOSE (the window decides)
  g_seen.clear();
  unsigned long xid = platform::display::x11_window_of(w);
  x.ask_to_close(xid);
  ASSERT_TRUE(settle());
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_TRUE(x.viewable(xid));
  DestroyWindow(w);
  UnregisterClass("PresenterKeeping");
}

// The mouse buttons a window heard, in order ("down", "double", "up").
std::vector<std::string> g_buttons;
LRESULT buttons_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_LBUTTONDOWN) g_buttons.push_back("down");
  if (msg == WM_LBUTTONDBLCLK) g_buttons.push_back("double");
  if (msg == WM_LBUTTONUP) g_buttons.push_back("up");
  return DefWindowProc(h, msg, w, l);
}

// One press that reaches the presenter twice (the same button, time and point while the
// button is held) is one press: a window that takes double clicks does not hear one. Two
// real clicks given as fast as XTest gives them (the same time, a release between) stay a
// double click.
TEST_F(X11Presenter, APressThatArrivesTwiceIsOnePressAndAFastDoubleClickStaysOne) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = buttons_proc;
  wc.lpszClassName = "PresenterButtons";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindow("PresenterButtons", "Buttons", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                        nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(settle());
  const unsigned long xid = platform::display::x11_window_of(w);
  ASSERT_NE(xid, 0u);
  auto* d = static_cast<Display*>(x.handle());
  // a button event as the server reports it, at (x, 40) of the window
  auto send = [&](bool press, Time time, int at) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = d;
    e.xbutton.window = xid;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.time = time;
    e.xbutton.x = at;
    e.xbutton.y = 40;
    e.xbutton.x_root = 100 + at;
    e.xbutton.y_root = 140;
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(d, xid, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(d);
  };
  struct Case {
    const char* name;
    std::vector<std::pair<bool, Time>> events;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"one press twice", {{true, 1000}, {true, 1000}, {false, 1010}}, {"down", "up"}},
      {"its release twice too", {{true, 5000}, {false, 5010}, {false, 5010}}, {"down", "up"}},
      {"a fast double click",
       {{true, 9000}, {false, 9000}, {true, 9000}, {false, 9000}},
       {"down", "up", "double", "up"}},
  };
  int at = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_buttons.clear();
    at += 50;  // each case at its own point: never a double click with the one before
    for (auto [press, time] : c.events) send(press, time, at);
    // heard once the presenter has read what was sent
    testkit::wait_until([&] { return g_buttons.size() >= c.heard.size(); },
                        std::chrono::seconds(10), [] { settle(); });
    settle();
    EXPECT_EQ(g_buttons, c.heard);
  }
  DestroyWindow(w);
  UnregisterClass("PresenterButtons");
}

// Activation and focus as the windows heard of them, by window name.
std::vector<std::string> g_activation;
LRESULT activation_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  char name[32] = {};
  if (msg == WM_ACTIVATE || msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_DESTROY)
    GetWindowText(h, name, sizeof name);
  if (msg == WM_ACTIVATE)
    g_activation.push_back(std::string(name) +
                           (LOWORD(w) == WA_INACTIVE ? " inactive" : " active"));
  else if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
    g_activation.push_back(std::string(name) + (msg == WM_SETFOCUS ? " focus" : " no focus"));
  else if (msg == WM_DESTROY && GetParent(h) == nullptr && std::string(name) == "Other thread")
    PostQuitMessage(0);
  return DefWindowProc(h, msg, w, l);
}

TEST_F(X11Presenter, TheXKeyboardFocusAndOurActiveWindowFollowEachOther) {
  WNDCLASS wc{};
  wc.lpfnWndProc = activation_proc;
  wc.lpszClassName = "PresenterActive";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND a = CreateWindow("PresenterActive", "A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                        200, nullptr, nullptr, nullptr);
  HWND field = CreateWindow("PresenterActive", "field", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, a,
                            nullptr, nullptr);
  HWND b = CreateWindow("PresenterActive", "B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 300,
                        200, nullptr, nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(settle());
  unsigned long xa = platform::display::x11_window_of(a), xb = platform::display::x11_window_of(b);

  // our active window has the X keyboard
  SetActiveWindow(a);
  SetFocus(field);
  ASSERT_TRUE(settle());
  EXPECT_EQ(x.focused(), xa);
  SetActiveWindow(b);
  ASSERT_TRUE(settle());
  EXPECT_EQ(x.focused(), xb);

  // the X keyboard given to a window (by a window manager, a click) activates it
  g_activation.clear();
  x.focus(xa);
  ASSERT_TRUE(settle());
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(g_activation, (std::vector<std::string>{"B inactive", "A active"}));

  // another program takes the keyboard: nothing of ours is active or has the focus; given
  // back, the window is active again and its focus returns
  g_activation.clear();
  x.focus(x.own_window(0, 0, 20, 20));
  ASSERT_TRUE(settle());
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(g_activation, (std::vector<std::string>{"A inactive", "field no focus"}));
  g_activation.clear();
  x.focus(xa);
  ASSERT_TRUE(settle());
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(g_activation, (std::vector<std::string>{"A active", "field focus"}));

  // a window manager that activates windows itself is asked to
  x.set_root_atoms("_NET_SUPPORTED", {"_NET_WM_STATE", "_NET_ACTIVE_WINDOW"});
  x.watch_root();
  SetActiveWindow(b);
  ASSERT_TRUE(settle());
  std::vector<std::string> asked = x.root_requests();
  x.set_root_atoms("_NET_SUPPORTED", {});
  EXPECT_EQ(asked, (std::vector<std::string>{"_NET_ACTIVE_WINDOW 1 of " + std::to_string(xb)}));
  DestroyWindow(a);
  DestroyWindow(b);
  ASSERT_TRUE(settle());
  UnregisterClass("PresenterActive");
}

TEST_F(X11Presenter, ForegroundWindowOfAnotherThreadIsActivatedThereAndHasTheXKeyboard) {
  WNDCLASS wc{};
  wc.lpfnWndProc = activation_proc;
  wc.lpszClassName = "PresenterThreadActive";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND mine = CreateWindow("PresenterThreadActive", "Mine", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                           100, 300, 200, nullptr, nullptr, nullptr);
  SetActiveWindow(mine);
  ASSERT_TRUE(settle());
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> active_there{false};
  std::thread t([&] {
    HWND w = CreateWindow("PresenterThreadActive", "Other thread", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          500, 100, 300, 200, nullptr, nullptr, nullptr);
    other = w;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessage(&m);
      active_there = GetActiveWindow() == w;
    }
  });
  for (int i = 0; i < 200 && !other; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(other.load(), nullptr);
  ASSERT_TRUE(settle());
  unsigned long xo = platform::display::x11_window_of(other);
  ASSERT_NE(xo, 0u);
  ASSERT_NE(x.focused(), xo);

  EXPECT_TRUE(SetForegroundWindow(other));
  // the other thread takes its message, then the presenter hears of the activation
  for (int i = 0; i < 200 && x.focused() != xo; ++i) {
    platform::display::presenter_sync();
    if (x.focused() != xo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(x.focused(), xo);
  EXPECT_TRUE(active_there);
  EXPECT_EQ(GetForegroundWindow(), other.load());
  PostMessage(other, WM_CLOSE, 0, 0);
  t.join();
  DestroyWindow(mine);
  ASSERT_TRUE(settle());
  UnregisterClass("PresenterThreadActive");
}

std::vector<WPARAM> g_chars;
LRESULT char_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_CHAR) g_chars.push_back(w);
  return DefWindowProc(h, msg, w, l);
}

TEST_F(X11Presenter, KeysOfAnyScriptTypeTheirCharacters) {
  WNDCLASS wc{};
  wc.lpfnWndProc = char_proc;
  wc.lpszClassName = "PresenterChars";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindow("PresenterChars", "Chars", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                        300, 200, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetFocus(w);
  ASSERT_TRUE(settle());
  const unsigned long xid = platform::display::x11_window_of(w);
  x.focus(xid);
  ASSERT_TRUE(testkit::wait_until([&] { return x.focused() == xid; }, std::chrono::seconds(10),
                                  [] { settle(); }))
      << "X focus on " << x.focused() << ", the window is " << xid;
  g_chars.clear();
  // a Cyrillic letter and the euro sign (keys put on the keyboard for the test: the
  // presenter follows the new layout), then a plain letter
  x.press_keysym("Cyrillic_ya");
  x.press_keysym("EuroSign");
  x.type("a");
  // typed once the server has handed the keys on (later under load)
  testkit::wait_until([&] { return g_chars.size() >= 3; }, std::chrono::seconds(10),
                      [] { settle(); });
  EXPECT_EQ(g_chars, (std::vector<WPARAM>{0x44F, 0x20AC, 'a'}))
      << "X focus on " << x.focused() << ", the window is " << xid;
  DestroyWindow(w);
  ASSERT_TRUE(settle());
  UnregisterClass("PresenterChars");
}

// The files a window was dropped, with the point, as DragQueryFile gives them.
std::vector<std::string> g_dropped;
LRESULT drop_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_DROPFILES) return DefWindowProc(h, msg, w, l);
  auto drop = reinterpret_cast<HDROP>(w);
  char name[260];
  UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    DragQueryFile(drop, i, name, sizeof name);
    g_dropped.push_back(name);
  }
  POINT pt{};
  DragQueryPoint(drop, &pt);
  g_dropped.push_back("at " + std::to_string(pt.x) + "," + std::to_string(pt.y));
  DragFinish(drop);
  return 0;
}

TEST_F(X11Presenter, FilesDroppedFromTheDesktopAreTheWindowsDroppedFiles) {
  auto dir = testkit::make_temp_dir();
  ASSERT_TRUE(platform::path::set_drive('M', dir));
  WNDCLASS wc{};
  wc.lpfnWndProc = drop_proc;
  wc.lpszClassName = "PresenterDrop";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = CreateWindow("PresenterDrop", "Drop", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                          300, 200, nullptr, nullptr, nullptr);
  HWND list = CreateWindow("PresenterDrop", "", WS_CHILD | WS_VISIBLE, 10, 30, 200, 100, top,
                           nullptr, nullptr);
  HWND other = CreateWindow("PresenterDrop", "Other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 100,
                            200, 100, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  DragAcceptFiles(top, TRUE);
  ASSERT_TRUE(settle());
  const std::string d = dir.string();
  const std::string uris = "file://" + d +
                           "/my%20song.mp3\r\n"
                           "# a comment line\r\n"
                           "file://localhost" +
                           d +
                           "/%C3%A9t%C3%A9/cover.jpg\r\n"
                           "http://example.com/not-a-file.mp3\r\n"
                           "file://elsewhere.example" +
                           d + "/remote.mp3\r\n";
  auto settle_fn = [] { settle(); };

  // onto the child of a window that takes files: the top window gets the local ones, as
  // our paths, at the point in its client area
  g_dropped.clear();
  POINT at = centre_of(list);
  auto answer = x.drop_uris(platform::display::x11_window_of(top), at.x, at.y, uris, settle_fn);
  pump();
  EXPECT_TRUE(answer.status && answer.accepted_over);
  EXPECT_TRUE(answer.finished && answer.accepted);
  POINT client = at;
  ScreenToClient(top, &client);
  EXPECT_EQ(g_dropped, (std::vector<std::string>{
                           "M:\\my song.mp3", "M:\\\xc3\xa9t\xc3\xa9\\cover.jpg",
                           "at " + std::to_string(client.x) + "," + std::to_string(client.y)}));

  // a window that takes no files refuses the drag and gets nothing; nor does a list
  // without a file of this machine
  g_dropped.clear();
  at = centre_of(other);
  answer = x.drop_uris(platform::display::x11_window_of(other), at.x, at.y, uris, settle_fn);
  pump();
  EXPECT_TRUE(answer.status);
  EXPECT_FALSE(answer.accepted_over);
  EXPECT_TRUE(answer.finished);
  EXPECT_FALSE(answer.accepted);
  at = centre_of(list);
  answer = x.drop_uris(platform::display::x11_window_of(top), at.x, at.y,
                       "http://example.com/a.mp3\r\n", settle_fn);
  pump();
  EXPECT_TRUE(answer.finished);
  EXPECT_FALSE(answer.accepted);
  EXPECT_TRUE(g_dropped.empty());
  DestroyWindow(top);
  DestroyWindow(other);
  ASSERT_TRUE(settle());
  UnregisterClass("PresenterDrop");
  platform::path::remove_drive('M');
  std::filesystem::remove_all(dir);
}

// What a shell line printed (it runs under a time-out of its own).
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string xclip(const std::string& args) {
  return "timeout 5 xclip -display " + testkit::shared_xvfb().display() + " -selection clipboard " +
         args;
}

TEST_F(X11Presenter, TextCopiedInAnEditIsTheXClipboardAndTheOtherWayRound) {
  auto t = dialog_template();
  t.items[0].text = "caf\xe9 ok";  // our text is single-byte: X clients get it as UTF-8
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, quiet_proc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());
  HWND edit = GetDlgItem(dlg, kEdit);
  x.click(centre_of(edit).x, centre_of(edit).y);
  ASSERT_TRUE(settle());  // the click puts the caret where it lands: select all after it
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  x.chord({"Control_L", "c"});
  ASSERT_TRUE(settle());
  EXPECT_EQ(output_of(xclip("-o")), "caf\xc3\xa9 ok");

  // an X client's text (UTF-8) comes onto our clipboard; Ctrl+V pastes it
  if (FILE* in = popen(xclip("-i -loops 1 -quiet >/dev/null 2>&1").c_str(), "w")) {
    fputs("from X \xc3\xa9t\xc3\xa9 \xe2\x82\xac", in);  // the euro sign is beyond our text
    pclose(in);  // xclip ends once it has served one request: ours
  }
  std::string pasted;
  for (int tries = 0; tries < 100 && pasted.empty(); ++tries) {
    ASSERT_TRUE(settle());
    if (OpenClipboard(nullptr)) {
      auto block = GetClipboardBytes(CF_TEXT);
      CloseClipboard();
      if (block && block->size() > 1 && (*block)[0] == 'f')
        pasted.assign(block->begin(), block->end() - 1);
    }
    if (pasted.empty()) usleep(20000);
  }
  EXPECT_EQ(pasted, "from X \xe9t\xe9 ?");
  SendMessage(edit, EM_SETSEL, 0, -1);
  x.chord({"Control_L", "v"});
  ASSERT_TRUE(settle());
  char text[64] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "from X \xe9t\xe9 ?");
  DestroyWindow(dlg);
}

TEST_F(X11Presenter, MonitorsAndWorkAreaAreTheXScreens) {
  // the test kit's server is one 1280x1024 screen, and nothing reserves any of it yet
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(text(work), "0,0 1280x1024");

  // a panel takes the top 30 rows: the desktop says so, and our windows hear of it
  WNDCLASS wc{};
  wc.lpfnWndProc = keeping_proc;
  wc.lpszClassName = "PresenterScreen";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindow("PresenterScreen", "Screen", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                        nullptr, nullptr);
  g_seen.clear();
  x.set_root_cardinals("_NET_WORKAREA", {0, 30, 1280, 994, 0, 0, 1280, 1024});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(text(work), "0,30 1280x994");
  MONITORINFO mi{};
  ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL), &mi));
  EXPECT_EQ(text(mi.rcMonitor), "0,0 1280x1024");
  // the second desktop's area, once it is the current one
  x.set_root_cardinals("_NET_CURRENT_DESKTOP", {1});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(text(work), "0,0 1280x1024");
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(),
                          [](const MSG& m) { return m.message == WM_DISPLAYCHANGE; }),
            2);
  x.set_root_cardinals("_NET_CURRENT_DESKTOP", {});
  x.set_root_cardinals("_NET_WORKAREA", {});
  DestroyWindow(w);
  UnregisterClass("PresenterScreen");
}

TEST_F(X11Presenter, TopmostMaximisedMinimisedAndFullScreenAreToldToTheWindowManager) {
  using Names = std::vector<std::string>;
  x.watch_root();
  // topmost from the start: the state is on the window before it is mapped
  HWND w = CreateWindowEx(WS_EX_TOPMOST, "Static", "States", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                          50, 300, 200, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(settle());
  unsigned long xid = platform::display::x11_window_of(w);
  EXPECT_EQ(x.atoms_of(xid, "_NET_WM_STATE"), Names{"_NET_WM_STATE_ABOVE"});
  EXPECT_EQ(x.root_requests(), Names{});

  // a shown window's changes are asked of the window manager
  ShowWindow(w, SW_SHOWMAXIMIZED);
  ASSERT_TRUE(settle());
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(settle());
  ShowWindow(w, SW_RESTORE);
  ASSERT_TRUE(settle());
  EXPECT_EQ(x.root_requests(), (Names{"_NET_WM_STATE add _NET_WM_STATE_MAXIMIZED_VERT",
                                      "_NET_WM_STATE add _NET_WM_STATE_MAXIMIZED_HORZ",
                                      "_NET_WM_STATE remove _NET_WM_STATE_MAXIMIZED_VERT",
                                      "_NET_WM_STATE remove _NET_WM_STATE_MAXIMIZED_HORZ",
                                      "_NET_WM_STATE add _NET_WM_STATE_HIDDEN", "WM_CHANGE_STATE 3",
                                      "_NET_WM_STATE remove _NET_WM_STATE_HIDDEN"}));
  DestroyWindow(w);

  // a captionless popup that fills the monitor is a full-screen window the manager sees (it
  // gets the keyboard); a smaller one stays a popup of its own
  HWND full = CreateWindow("Static", "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr);
  ASSERT_TRUE(settle());
  xid = platform::display::x11_window_of(full);
  EXPECT_FALSE(x.override_redirect(xid));
  EXPECT_EQ(x.atoms_of(xid, "_NET_WM_STATE"), Names{"_NET_WM_STATE_FULLSCREEN"});
  // made smaller, it is no longer full screen
  SetWindowPos(full, nullptr, 10, 10, 200, 100, SWP_NOZORDER);
  ASSERT_TRUE(settle());
  EXPECT_EQ(x.root_requests(), Names{"_NET_WM_STATE remove _NET_WM_STATE_FULLSCREEN"});
  DestroyWindow(full);
}

// A window that keeps the tray icon's callback messages.
// A module with a picture of its own (a cursor or an icon, `size` square): red, a blue
// square inside, the top-left pixel transparent; a cursor's hot spot at (5, 7).
constexpr uint32_t kPictureRed = 0xFFFF0000u, kPictureBlue = 0xFF0000FFu;
uint32_t picture_pixel(int x, int y) {
  if (x == 0 && y == 0) return 0;
  return x >= 10 && x < 14 && y >= 10 && y < 14 ? kPictureBlue : kPictureRed;
}
platform::gdi::Surface picture_of_module(int size) {
  platform::gdi::Surface s;
  s.width = s.height = size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) s.pixels.push_back(picture_pixel(x, y));
  return s;
}
bool load_picture_module(const char* module, WORD type, int size) {
  platform::gdi::Surface s = picture_of_module(size);
  for (uint32_t& p : s.pixels)
    if (!p) p = 0xFFFF00FFu;  // transparent in a resource picture
  auto dir = testkit::make_temp_dir();
  std::string bmp_path = (dir / "c.bmp").string(), res_path = (dir / "m.zres").string();
  if (platform::gdi::write_bmp(bmp_path, s, 24) != platform::gdi::kImageOk) return false;
  std::ifstream in(bmp_path, std::ios::binary);
  std::string bmp{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  bool ok =
      platform::res::write_resource_file(
          res_path, {{type, LANGID_ENGLISH_US, 1, "", platform::res::encode_icon({{5, 7, bmp}})}},
          &error) &&
      platform::res::load_module_file(module, res_path, &error);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(error, "");
  return ok;
}

constexpr UINT kTrayMessage = 0x8001;  // WM_APP + 1
std::vector<std::pair<WPARAM, LPARAM>> g_tray;
LRESULT tray_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kTrayMessage) g_tray.emplace_back(w, l);
  return DefWindowProc(h, msg, w, l);
}

TEST_F(X11Presenter, TrayIconDocksInTheDesktopsTrayAndItsClicksReachItsWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = tray_proc;
  wc.lpszClassName = "PresenterTray";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindow("PresenterTray", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  NOTIFYICONDATA icon{};
  icon.hWnd = w;
  icon.uID = 7;
  icon.uFlags = NIF_MESSAGE | NIF_TIP | NIF_ICON;
  icon.uCallbackMessage = kTrayMessage;
  icon.hIcon = 1;
  std::strcpy(icon.szTip, "Zentaro");
  ASSERT_TRUE(load_picture_module("PresenterTrayIcons", platform::res::kIcon, 22));
  {
    platform::res::ModuleScope scope("PresenterTrayIcons");  // the icon is this module's
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &icon));
  }
  // no tray yet: the icon waits; a tray that starts gets it
  ASSERT_TRUE(settle());
  x.become_tray(900, 0);
  ASSERT_TRUE(settle());
  std::vector<unsigned long> docked = x.docked();
  ASSERT_EQ(docked.size(), 1u);
  EXPECT_EQ(x.name_of(docked[0]), "Zentaro");
  ASSERT_TRUE(settle());
  // it shows its picture, the tray's colour where the icon is transparent
  platform::gdi::Surface shown, want = picture_of_module(22);
  for (uint32_t& p : want.pixels)
    if (!p) p = 0xFF3A6EA5u;
  ASSERT_TRUE(x.screenshot(docked[0], shown));
  EXPECT_EQ(first_difference(shown, want), "");

  g_tray.clear();
  x.click(900 + 5, 5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(g_tray,
            (std::vector<std::pair<WPARAM, LPARAM>>{{7, WM_LBUTTONDOWN}, {7, WM_LBUTTONUP}}));

  // deleted, its window goes
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &icon));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(x.viewable(docked[0]));
  DestroyWindow(w);
  UnregisterClass("PresenterTray");
}

TEST_F(X11Presenter, TheWindowsCursorIsTheXCursorOverIt) {
  ASSERT_TRUE(load_picture_module("PresenterCursors", platform::res::kCursor, 32));
  HCURSOR own = LoadCursor("PresenterCursors", MAKEINTRESOURCE(1));
  ASSERT_NE(own, nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "PresenterBeam";
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  ASSERT_NE(RegisterClass(&wc), 0);
  wc.lpszClassName = "PresenterOwnCursor";
  wc.hCursor = own;
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = CreateWindow("PresenterBeam", "Cursors", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 200,
                          150, 300, 200, nullptr, nullptr, nullptr);
  HWND child = CreateWindow("PresenterOwnCursor", "", WS_CHILD | WS_VISIBLE, 150, 20, 100, 100, top,
                            nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(settle());

  platform::gdi::Surface own_picture = picture_of_module(32);
  struct Case {
    POINT at;
    unsigned shape;  // the server's shape, or 0: the module's cursor
  } cases[] = {
      {{260, 250}, XC_xterm},              // the class's text beam (a system cursor)
      {{400, 230}, 0},                     // the child's class cursor: its own picture
      {{201, 250}, XC_sb_h_double_arrow},  // the sizing edge's arrows
      {{260, 250}, XC_xterm},              // and back to the beam
  };
  for (const Case& c : cases) {
    platform::gdi::Surface want, got;
    int want_x = 5, want_y = 7, got_x = -1, got_y = -1;
    if (c.shape)
      ASSERT_TRUE(x.shape_image(c.shape, 0, 0, want, &want_x, &want_y));
    else
      want = own_picture;
    x.move(c.at.x, c.at.y);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(x.cursor_image(got, &got_x, &got_y));
    EXPECT_EQ(first_difference(got, want), "") << c.at.x << "," << c.at.y;
    EXPECT_EQ(std::make_pair(got_x, got_y), std::make_pair(want_x, want_y))
        << c.at.x << "," << c.at.y;
  }
  // no cursor: nothing shows over our windows
  SetCursor(nullptr);
  ASSERT_TRUE(settle());
  platform::gdi::Surface none;
  int hx, hy;
  ASSERT_TRUE(x.cursor_image(none, &hx, &hy));
  EXPECT_TRUE(
      std::all_of(none.pixels.begin(), none.pixels.end(), [](uint32_t p) { return p == 0; }));
  DestroyWindow(top);
  UnregisterClass("PresenterBeam");
  UnregisterClass("PresenterOwnCursor");
  DestroyCursor(own);
}

TEST_F(X11Presenter, WindowManagersMovesAreTheWindowsAndOurOwnAreNotUndone) {
  auto t = dialog_template();
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, quiet_proc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());
  unsigned long xid = platform::display::x11_window_of(dlg);
  RECT r;
  int gx, gy, gw, gh;

  // moved and sized by the window manager: the dialog is there, drawn at its new size
  x.move_resize(xid, 200, 150, 420, 260);
  ASSERT_TRUE(settle());
  GetWindowRect(dlg, &r);
  EXPECT_EQ(text(r), "200,150 420x260");
  ASSERT_TRUE(settle());
  platform::gdi::Surface shown, drawn;
  ASSERT_TRUE(x.screenshot(xid, shown));
  ASSERT_TRUE(platform::ui::capture_window_as_shown(dlg, drawn));
  EXPECT_EQ(first_difference(shown, drawn), "");

  // two quick moves of our own: the first one's notice coming back does not undo the second
  SetWindowPos(dlg, nullptr, 30, 40, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  SetWindowPos(dlg, nullptr, 60, 70, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  ASSERT_TRUE(settle());
  GetWindowRect(dlg, &r);
  EXPECT_EQ(text(r), "60,70 420x260");
  ASSERT_TRUE(x.geometry(xid, &gx, &gy, &gw, &gh));
  EXPECT_EQ(text(gx, gy, gw, gh), "60,70 420x260");
  DestroyWindow(dlg);
}

TEST_F(X11Presenter, DropDownListIsItsOwnWindowUnderItsFieldAndGoesOnAClickOutside) {
  auto t = dialog_template();
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, quiet_proc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND combo = GetDlgItem(dlg, kCombo);
  for (const char* item : {"one", "two", "three"})
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(settle());

  RECT field;
  GetWindowRect(combo, &field);
  x.click((field.left + field.right) / 2, field.top + 4);
  ASSERT_TRUE(settle());
  HWND list = FindWindow("ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  unsigned long xid = platform::display::x11_window_of(list);
  ASSERT_NE(xid, 0u);
  EXPECT_TRUE(x.viewable(xid));
  EXPECT_TRUE(x.override_redirect(xid));
  RECT r;
  GetWindowRect(list, &r);
  int gx, gy, gw, gh;
  ASSERT_TRUE(x.geometry(xid, &gx, &gy, &gw, &gh));
  EXPECT_EQ(text(gx, gy, gw, gh), text(r));
  EXPECT_EQ(gx, field.left);
  EXPECT_GT(gy, field.top);
  platform::gdi::Surface shown, drawn;
  ASSERT_TRUE(x.screenshot(xid, shown));
  ASSERT_TRUE(platform::ui::capture_window_as_shown(list, drawn));
  EXPECT_EQ(first_difference(shown, drawn), "");

  // a press on the dialog's face, outside the list, closes it
  RECT d;
  GetWindowRect(dlg, &d);
  x.click(d.left + 12, d.bottom - 12);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(x.viewable(xid));
  EXPECT_EQ(platform::display::x11_window_of(list), 0u);

  // so does a press on the desktop, outside every window of ours, and the desktop has the
  // pointer back afterwards
  x.click((field.left + field.right) / 2, field.top + 4);
  ASSERT_TRUE(settle());
  list = FindWindow("ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  xid = platform::display::x11_window_of(list);
  ASSERT_TRUE(x.viewable(xid));
  x.click(d.right + 200, d.bottom + 200);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(x.viewable(xid));
  EXPECT_FALSE(x.pointer_grabbed());
  DestroyWindow(dlg);
}

TEST_F(X11Presenter, PopupIsItsOwnOverrideRedirectWindowAtItsScreenPlace) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PresenterPopup";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND popup =
      CreateWindowEx(WS_EX_TOOLWINDOW, "PresenterPopup", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 310,
                     205, 120, 80, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(settle());
  unsigned long xid = platform::display::x11_window_of(popup);
  ASSERT_NE(xid, 0u);
  EXPECT_TRUE(x.override_redirect(xid));
  int gx, gy, gw, gh;
  ASSERT_TRUE(x.geometry(xid, &gx, &gy, &gw, &gh));
  EXPECT_EQ(text(gx, gy, gw, gh), "310,205 120x80");
  platform::gdi::Surface shown, drawn;
  ASSERT_TRUE(x.screenshot(xid, shown));
  ASSERT_TRUE(platform::ui::capture_window_as_shown(popup, drawn));
  EXPECT_EQ(first_difference(shown, drawn), "");
  DestroyWindow(popup);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(x.viewable(xid));
  UnregisterClass("PresenterPopup");
}

// While a popup menu is tracked, the test acts from inside its loop: a message posted
// before the popup opens is handled there once the popup is shown.
constexpr UINT kInsideMenu = WM_APP + 7;
std::function<void()> g_inside_menu;
LRESULT menu_owner_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kInsideMenu) {
    if (g_inside_menu) g_inside_menu();
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

TEST_F(X11Presenter, PopupMenuIsItsOwnOverrideRedirectWindowAndTakesAClickOnItsItem) {
  WNDCLASS wc{};
  wc.lpfnWndProc = menu_owner_proc;
  wc.lpszClassName = "PresenterMenuOwner";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClass(&wc);
  HWND owner = CreateWindow("PresenterMenuOwner", "Menu owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            60, 60, 300, 200, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(settle());
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 11, "&Play");
  AppendMenu(m, MF_STRING | MF_CHECKED, 12, "&Repeat");
  AppendMenu(m, MF_STRING | MF_GRAYED, 13, "&Eject");

  unsigned long xid = 0;
  bool overrides = false;
  std::string where, difference = "not looked at";
  g_inside_menu = [&] {
    HWND popup = FindWindow("#32768", nullptr);
    if (!popup) return;
    UpdateWindow(popup);
    platform::display::presenter_sync();
    xid = platform::display::x11_window_of(popup);
    if (!xid) return;
    overrides = x.override_redirect(xid);
    int gx, gy, gw, gh;
    if (x.geometry(xid, &gx, &gy, &gw, &gh)) where = text(gx, gy, gw, gh);
    platform::gdi::Surface shown, drawn;
    if (x.screenshot(xid, shown) && platform::ui::capture_window_as_shown(popup, drawn))
      difference = first_difference(shown, drawn);
    RECT r;
    GetWindowRect(popup, &r);
    int row = (r.bottom - r.top - 6) / 3;
    x.click(r.left + 20, r.top + 3 + row + row / 2);  // "Repeat", through the X server
  };
  PostMessage(owner, kInsideMenu, 0, 0);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, 150, 120, 0, owner, nullptr), 12);
  g_inside_menu = nullptr;
  ASSERT_NE(xid, 0u);
  EXPECT_TRUE(overrides);
  EXPECT_EQ(where.substr(0, where.find(' ')), "150,120");
  EXPECT_EQ(difference, "");
  ASSERT_TRUE(settle());
  EXPECT_FALSE(x.viewable(xid));  // gone with the menu
  DestroyMenu(m);
  DestroyWindow(owner);
  UnregisterClass("PresenterMenuOwner");
}

TEST(Presenter, WithoutDisplayRunsHeadlessAndSaysSoOnce) {
  struct Case {
    const char* name;
    const char* display;
  } cases[] = {{"no server there", ":4077"}, {"no display named", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::display::start_presenter(Backend::x11, c.display), Backend::headless);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no X display"), std::string::npos) << said;
    EXPECT_EQ(said.find("no X display"), said.rfind("no X display")) << said;
    EXPECT_EQ(platform::display::current_backend(), Backend::headless);
    // windows still exist and draw
    HWND w = CreateWindow("Static", "still drawn", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr,
                          nullptr, nullptr);
    EXPECT_TRUE(settle());
    platform::gdi::Surface drawn;
    EXPECT_TRUE(platform::ui::capture_window_as_shown(w, drawn));
    DestroyWindow(w);
    platform::display::stop_presenter();
  }
}

TEST(Presenter, LostServerIsSaidOnceAndNothingWaitsOnIt) {
  testkit::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  ASSERT_EQ(platform::display::start_presenter(Backend::x11, server.display().c_str()),
            Backend::x11);
  HWND w = CreateWindow("Static", "shown", WS_POPUP | WS_BORDER | WS_VISIBLE, 10, 10, 80, 30,
                        nullptr, nullptr, nullptr);
  ASSERT_TRUE(settle());
  ASSERT_NE(platform::display::x11_window_of(w), 0u);

  testing::internal::CaptureStderr();
  server.kill();
  // the window layer carries on: drawing, moving, showing and a sync that answers
  SetWindowText(w, "after");
  SetWindowPos(w, nullptr, 20, 20, 90, 40, SWP_NOZORDER);
  ShowWindow(w, SW_HIDE);
  ShowWindow(w, SW_SHOW);
  EXPECT_FALSE(settle());
  EXPECT_FALSE(platform::display::presenter_sync(100));
  EXPECT_EQ(platform::display::current_backend(), Backend::headless);
  EXPECT_EQ(platform::display::x11_window_of(w), 0u);
  platform::gdi::Surface drawn;
  EXPECT_TRUE(platform::ui::capture_window_as_shown(w, drawn));
  DestroyWindow(w);
  platform::display::stop_presenter();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("connection was lost"), std::string::npos) << said;
  EXPECT_EQ(said.find("connection was lost"), said.rfind("connection was lost")) << said;
}

}  // namespace
