// Top-level windows on a desktop with a window manager (a virtual X server and openbox),
// looked at through the server and driven with XTest: the desktop window is the X screen
// and the parent of every top-level window; an owned window stays over its owner when the
// owner is clicked, because the window manager knows it belongs there.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/display/presenter.h"
#include "platform/gdi.h"
#include "platform/ui.h"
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

}  // namespace
