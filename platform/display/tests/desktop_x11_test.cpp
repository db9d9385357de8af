// Top-level windows on a desktop with a window manager (a virtual X server and openbox),
// looked at through the server and driven with XTest: the desktop window is the X screen
// and the parent of every top-level window; an owned window stays over its owner when the
// owner is clicked, because the window manager knows it belongs there. A window a person
// makes larger by dragging its frame lays its controls out again and shows nothing stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/display/presenter.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "platform/ui/extension.h"
#include "platform/ui/paint.h"
#include "testkit/desktop.h"
#include "testkit/xvfb.h"

// Last: Xlib's macros (None, Status ...) would otherwise reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// This thread's messages run and the presenter caught up, twice (input that came in the
// first round is taken in the second, and what it drew reaches the server).
bool settle() {
  pump();
  bool ok = platform::display::presenter_sync();
  pump();
  return platform::display::presenter_sync() && ok;
}

std::string text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ")";
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
    ASSERT_EQ(platform::display::start_presenter(platform::display::Backend::x11,
                                                 testkit::shared_desktop().display().c_str()),
              platform::display::Backend::x11);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DesktopOwner";
    wc.hbrBackground = CreateSolidBrush(RGB(200, 40, 40));
    RegisterClass(&wc);
    wc.lpszClassName = "DesktopOwned";
    wc.hbrBackground = CreateSolidBrush(RGB(40, 160, 40));
    RegisterClass(&wc);
  }
  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    settle();
    UnregisterClass("DesktopOwner");
    UnregisterClass("DesktopOwned");
    platform::display::stop_presenter();
  }
  HWND keep(HWND h) {
    windows_.push_back(h);
    return h;
  }
  // Where the window layer and the server have the window, for a failure's message.
  std::string seen(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    const unsigned long xid = platform::display::x11_window_of(h);
    int x = 0, y = 0, w = 0, hh = 0;
    std::string s = text(r);
    s += xid && x_.geometry(xid, &x, &y, &w, &hh) ? ", on X " + text(RECT{x, y, x + w, y + hh})
                                                  : ", not on X";
    if (GetActiveWindow() == h) s += ", active";
    if (xid && x_.focused() == xid) s += ", X focus";
    return s;
  }
  // Waits until the window is on the server where the window layer has it (a person waits
  // for a window to come up before clicking it).
  bool shown(HWND h) {
    return testkit::wait_until(
        [&] {
          const unsigned long xid = platform::display::x11_window_of(h);
          int x = 0, y = 0, w = 0, hh = 0;
          RECT r;
          GetWindowRect(h, &r);
          XWindowAttributes a;
          return xid && XGetWindowAttributes(static_cast<Display*>(x_.handle()), xid, &a) &&
                 a.map_state == IsViewable && x_.geometry(xid, &x, &y, &w, &hh) && x == r.left &&
                 y == r.top && w == r.right - r.left;
        },
        std::chrono::seconds(10), [] { settle(); });
  }
  // The colour the screen shows at a point (what a person sees there).
  uint32_t screen_at(int x, int y) {
    platform::gdi::Surface shot;
    auto* d = static_cast<Display*>(x_.handle());
    if (!x_.screenshot(DefaultRootWindow(d), shot)) return 0;
    return shot.at(x, y) & 0xFFFFFF;
  }

  testkit::XClient x_{testkit::shared_desktop().display()};
  std::vector<HWND> windows_;
};

TEST_F(Desktop, TheDesktopWindowIsTheScreenAndTheParentOfTopLevelWindows) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  EXPECT_TRUE(IsWindow(desktop));
  EXPECT_TRUE(IsWindowVisible(desktop));
  RECT r{};
  ASSERT_TRUE(GetWindowRect(desktop, &r));
  EXPECT_EQ(text(r), "(0,0 1280x1024)");  // the test kit's server is one 1280x1024 screen
  ASSERT_TRUE(GetClientRect(desktop, &r));
  EXPECT_EQ(text(r), "(0,0 1280x1024)");

  // made with the desktop as its parent: a top-level window of no owner, shown where asked
  HWND top = keep(CreateWindow("DesktopOwner", "Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90,
                               300, 200, desktop, nullptr, nullptr));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(GetWindow(top, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), desktop);
  EXPECT_TRUE(shown(top)) << seen(top);
  // the desktop's points are the screen's
  POINT p{130, 100};
  MapWindowPoints(desktop, top, &p, 1);
  POINT q{130, 100};
  ScreenToClient(top, &q);
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, q.y);
  // a window made a child and put back on the desktop is top-level again
  HWND child = keep(CreateWindow("DesktopOwned", "Child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, top,
                                 nullptr, nullptr));
  ASSERT_NE(child, nullptr);
  SetParent(child, desktop);
  SetWindowLong(child, GWL_STYLE, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  EXPECT_EQ(GetAncestor(child, GA_PARENT), desktop);
  EXPECT_FALSE(IsChild(top, child));
}

TEST_F(Desktop, AnOwnedWindowStaysOverItsOwnerWhenTheOwnerIsClicked) {
  HWND owner = keep(CreateWindow("DesktopOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 400, 300, nullptr, nullptr, nullptr));
  ASSERT_TRUE(owner && shown(owner)) << seen(owner);
  HWND owned = keep(CreateWindowEx(0, "DesktopOwned", "Owned", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                   180, 160, 200, 120, owner, nullptr, nullptr));
  ASSERT_TRUE(owned && shown(owned)) << seen(owned);

  // the window manager is told whose it is
  auto* d = static_cast<Display*>(x_.handle());
  const unsigned long owned_x = platform::display::x11_window_of(owned),
                      owner_x = platform::display::x11_window_of(owner);
  Window transient_for = 0;
  XGetTransientForHint(d, owned_x, &transient_for);
  EXPECT_EQ(transient_for, owner_x);

  // a point of the owned window's client area over the owner's: the owned one shows there
  const int px = 280, py = 250;
  const uint32_t green = 0x28A028, red = 0xC82828;
  uint32_t there = 0;
  EXPECT_TRUE(testkit::wait_until([&] { return (there = screen_at(px, py)) == green; },
                                  std::chrono::seconds(10), [] { settle(); }))
      << std::hex << "0x" << there << " at the owned window's point; owned " << seen(owned)
      << ", owner " << seen(owner);

  // a click on the owner away from the owned window activates the owner and gives it the
  // keyboard; the owned window stays over it (looked at twice in a row: the window manager
  // raises what it focuses a moment after it focuses it)
  x_.click(130, 370);
  bool before = false;
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        there = screen_at(px, py);
        const bool now = GetActiveWindow() == owner && x_.focused() == owner_x && there == green;
        const bool twice = before && now;
        before = now;
        return twice;
      },
      std::chrono::seconds(10), [] { settle(); }))
      << std::hex << "0x" << there << " (0x" << red
      << " is the owner's) at the owned window's point; owned " << seen(owned) << ", owner "
      << seen(owner);
}

// A window whose child (a green box, as a button would be) keeps to its bottom right corner:
// it moves the child on WM_SIZE, as a program's layout does.
LRESULT corner_button(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_SIZE)
    if (HWND button = GetWindow(hwnd, GW_CHILD))
      MoveWindow(button, LOWORD(lparam) - 90, HIWORD(lparam) - 40, 80, 30, FALSE);
  return DefWindowProc(hwnd, msg, wparam, lparam);
}

TEST_F(Desktop, AWindowDraggedLargerByItsFrameLaysItsControlsOutAgainAndShowsNothingStale) {
  WNDCLASS wc{};
  wc.lpfnWndProc = corner_button;
  wc.lpszClassName = "DesktopSized";
  wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
  RegisterClass(&wc);
  HWND top = keep(CreateWindow("DesktopSized", "Sized", WS_OVERLAPPEDWINDOW, 200, 150, 320, 220,
                               nullptr, nullptr, nullptr));
  ASSERT_NE(top, nullptr);
  RECT client;
  GetClientRect(top, &client);
  CreateWindow("DesktopOwned", "Corner", WS_CHILD | WS_VISIBLE, client.right - 90,
               client.bottom - 40, 80, 30, top, reinterpret_cast<HMENU>(7), nullptr);
  ShowWindow(top, SW_SHOW);
  ASSERT_TRUE(shown(top)) << seen(top);
  const unsigned long xid = platform::display::x11_window_of(top);

  // the frame's bottom right corner dragged 150 right and 100 down, as a hand drags it (the
  // window layer's sizing loop runs on this thread once the press is taken, so the whole drag
  // is in the server's hands first)
  RECT before;
  GetWindowRect(top, &before);
  POINT grip{before.right - 2, before.bottom - 2};
  x_.press(grip.x, grip.y);
  for (int step = 1; step <= 5; ++step) x_.move(grip.x + 30 * step, grip.y + 20 * step);
  x_.release(grip.x + 150, grip.y + 100);
  x_.sync();
  RECT after{};
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        GetWindowRect(top, &after);
        int x = 0, y = 0, w = 0, h = 0;
        return after.right == before.right + 150 && after.bottom == before.bottom + 100 &&
               GetCapture() == nullptr && x_.geometry(xid, &x, &y, &w, &h) &&
               w == after.right - after.left && h == after.bottom - after.top;
      },
      std::chrono::seconds(10), [] { settle(); }))
      << "before " << text(before) << ", now " << seen(top);

  // What the screen shows is the window as it is now: the frame at its new edges, the button
  // in the new corner, white where the button was (the same picture the window has itself).
  RECT button;
  GetWindowRect(GetWindow(top, GW_CHILD), &button);
  const POINT old_button{before.right - 60 - before.left, before.bottom - 30 - before.top};
  platform::gdi::Surface screen, own;
  long differ = -1;
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        settle();
        if (!x_.screenshot(xid, screen) || !platform::ui::capture_window_as_shown(top, own))
          return false;
        differ = testkit::differing_pixels(screen, own);
        return differ == 0 && (screen.at(old_button.x, old_button.y) & 0xFFFFFF) == 0xFFFFFF &&
               (screen.at(button.left - after.left + 5, button.top - after.top + 5) & 0xFFFFFF) ==
                   0x28A028;
      },
      std::chrono::seconds(10)))
      << differ << " pixels differ between the screen and the window; at the button's old place 0x"
      << std::hex << (screen.width ? screen.at(old_button.x, old_button.y) & 0xFFFFFF : 0)
      << std::dec << "; the button at " << text(button) << "; window " << seen(top);
  testkit::keep_picture(screen, "desktop_dragged_larger");
  RECT inside;
  GetClientRect(top, &inside);
  POINT corner{inside.right, inside.bottom};
  ClientToScreen(top, &corner);
  EXPECT_EQ(button.right, corner.x - 10) << text(button);
  EXPECT_EQ(button.bottom, corner.y - 10) << text(button);
  // the frame's right edge is drawn at the window's new right (not white client paint)
  EXPECT_NE(screen.at(screen.width - 1, screen.height / 2) & 0xFFFFFF, 0xFFFFFFu);
  DestroyWindow(top);
  UnregisterClass("DesktopSized");
}

// A window of the test's: the commands of its caption boxes it hears, in order.
std::vector<WPARAM> g_commands;
LRESULT hears_commands(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_SYSCOMMAND) g_commands.push_back(wparam & 0xFFF0);
  return DefWindowProc(hwnd, msg, wparam, lparam);
}

TEST_F(Desktop, MinimisedAndBroughtBackByTheWindowManagerTheWindowHearsItAsItsCaptionBoxes) {
  WNDCLASS wc{};
  wc.lpfnWndProc = hears_commands;
  wc.lpszClassName = "DesktopIconic";
  wc.hbrBackground = CreateSolidBrush(RGB(40, 40, 200));
  RegisterClass(&wc);
  g_commands.clear();
  HWND top = keep(CreateWindow("DesktopIconic", "Iconic", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150,
                               120, 300, 200, nullptr, nullptr, nullptr));
  ASSERT_TRUE(top && shown(top)) << seen(top);
  auto* d = static_cast<Display*>(x_.handle());
  const unsigned long xid = platform::display::x11_window_of(top);
  auto viewable = [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(d, xid, &a) && a.map_state == IsViewable;
  };
  // what the window manager is asked to activate (requests to the root are seen by whoever
  // listens there)
  Display* watch = XOpenDisplay(testkit::shared_desktop().display().c_str());
  ASSERT_NE(watch, nullptr);
  XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
  XSync(watch, False);
  const Atom net_active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  auto activation_asked = [&] {
    XSync(watch, False);
    bool asked = false;
    while (XPending(watch)) {
      XEvent got;
      XNextEvent(watch, &got);
      asked |= got.type == ClientMessage && got.xclient.message_type == net_active &&
               got.xclient.window == xid;
    }
    return asked;
  };
  // minimised by the window manager (its key, a taskbar's menu): the window is minimised
  XIconifyWindow(d, xid, DefaultScreen(d));
  XSync(d, False);
  EXPECT_TRUE(
      testkit::wait_until([&] { return IsIconic(top) && !viewable() && GetActiveWindow() != top; },
                          std::chrono::seconds(10), [] { settle(); }))
      << "iconic " << IsIconic(top) << ", viewable on X " << viewable() << "; " << seen(top);
  // the keyboard it had, given back late (its thread takes the activation after the manager
  // minimised it): the window manager is not asked for it, the window stays minimised
  activation_asked();
  platform::ui::user_activate(top, true);
  settle();
  EXPECT_FALSE(activation_asked()) << seen(top);
  EXPECT_TRUE(IsIconic(top) && !viewable())
      << "iconic " << IsIconic(top) << ", viewable on X " << viewable() << "; " << seen(top);
  XCloseDisplay(watch);
  // a taskbar's click brings it back: the window is restored and drawn again
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = net_active;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or taskbar
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
  EXPECT_TRUE(testkit::wait_until([&] { return !IsIconic(top) && viewable(); },
                                  std::chrono::seconds(10), [] { settle(); }))
      << "iconic " << IsIconic(top) << ", viewable on X " << viewable() << "; " << seen(top);
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE}));
  DestroyWindow(top);
  UnregisterClass("DesktopIconic");
}

// What a window with a menu bar heard of the mouse and of its menu, for a failure's message.
std::vector<std::string> g_heard;
LRESULT menu_window_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCLBUTTONDOWN: g_heard.push_back("press hit " + std::to_string(w)); break;
    case WM_NCLBUTTONDBLCLK: g_heard.push_back("double click hit " + std::to_string(w)); break;
    case WM_LBUTTONDOWN: g_heard.push_back("client press"); break;
    case WM_ENTERMENULOOP: g_heard.push_back("menu loop"); break;
    case WM_EXITMENULOOP: g_heard.push_back("menu loop ends"); break;
    case WM_INITMENUPOPUP: g_heard.push_back("drop-down"); break;
    case WM_ACTIVATE: g_heard.push_back(LOWORD(w) ? "activated" : "deactivated"); break;
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

// Set while a menu of this thread is tracked: looked at from the menu's own loop.
std::function<void()> g_in_menu;
void in_menu(HWND, UINT, UINT_PTR, DWORD) {
  if (g_in_menu) g_in_menu();
}

// A program's loop: it looks at the queue (for its idle work) before it takes a message.
void program_loop() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!GetMessage(&m, nullptr, 0, 0)) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  platform::display::presenter_sync();
}

// A person's first click on a window's menu bar, as soon as the window is on the screen,
// opens the menu under it; so does the next one, on another title.
TEST_F(Desktop, TheFirstClickOnAMenuBarOpensItsMenu) {
  WNDCLASS wc{};
  wc.lpfnWndProc = menu_window_proc;
  wc.lpszClassName = "DesktopMenuOwner";
  wc.hbrBackground = CreateSolidBrush(RGB(230, 230, 230));
  RegisterClass(&wc);
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 11, "&New");
  AppendMenu(file, MF_STRING, 12, "&Open");
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HMENU edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, 21, "&Copy");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  HWND top = keep(CreateWindow("DesktopMenuOwner", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150,
                               120, 360, 240, nullptr, bar, nullptr));
  ASSERT_TRUE(top && shown(top)) << seen(top);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE("click " + std::to_string(click));
    // File's title, then Edit's (a click elsewhere: no double click with the first)
    const POINT at{origin.x + (click == 1 ? 14 : 50),
                   origin.y - platform::ui::menu_bar_height(top) / 2};
    g_heard.clear();
    // the drop-down, looked for on the server from the menu's loop, which then ends
    const auto before = testkit::popup_windows(x_);
    bool dropped = false;
    g_in_menu = [&] {
      for (unsigned long p : testkit::popup_windows(x_))
        if (std::find(before.begin(), before.end(), p) == before.end()) dropped = true;
      if (dropped) EndMenu();
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, in_menu);
    x_.click(at.x, at.y);
    x_.sync();
    EXPECT_TRUE(
        testkit::wait_until([&] { return dropped; }, std::chrono::seconds(10), program_loop))
        << "no drop-down after a click at " << at.x << "," << at.y << " on " << seen(top)
        << "; the window heard: " << testing::PrintToString(g_heard);
    KillTimer(nullptr, timer);
    g_in_menu = nullptr;
    settle();
  }
  DestroyWindow(top);
  settle();
  UnregisterClass("DesktopMenuOwner");
}

}  // namespace
