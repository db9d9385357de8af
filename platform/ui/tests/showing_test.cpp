// How windows show: maximized over their monitor's work area and restored to where they
// were, the icons a window is given, the cursor's display count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/ui/pictures.h"

namespace {

// One WM_SIZE as the window procedure saw it: the kind of sizing from wParam, and the window's
// screen rectangle at that moment.
struct Sized {
  WPARAM how;
  RECT window;
};
// Points at a vector local to the running test, and sizes are recorded only while it is set. It
// must be cleared before that vector goes away.
std::vector<Sized>* g_sized;
LONG g_max_width = 0;  // a width WM_GETMINMAXINFO gives maximized windows when nonzero

LRESULT sizes_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SIZE && g_sized) {
    RECT r;
    // Read while the message is being handled, so the test also proves that the window already has
    // its new place when it is told its size.
    GetWindowRect(h, &r);
    g_sized->push_back({w, r});
  }
  if (msg == WM_GETMINMAXINFO && g_max_width) {
    // lParam points to the sender's structure, which is edited in place. Only the width changes;
    // the height keeps the value it arrived with.
    reinterpret_cast<MINMAXINFO*>(l)->ptMaxSize.x = g_max_width;
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// RECT has no equality operator, so rectangles are compared as text, which also makes a mismatch
// readable.
std::string str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Takes the rectangle by value, so the caller's stays as it was. Each side moves outwards by `by`,
// and 0 changes nothing.
RECT grown(RECT r, int by) {
  InflateRect(&r, by, by);
  return r;
}

TEST(Showing, AMaximizedWindowCoversItsMonitorsWorkAreaAndRestoredGoesBack) {
  // Two monitors side by side, each given as its full area and then its work area. The first loses
  // 28 rows at the bottom and the second 30 at the top, so covering a whole monitor or using the
  // wrong one gives a different rectangle.
  platform::ui::set_monitors(
      {{{0, 0, 1024, 768}, {0, 0, 1024, 740}}, {{1024, 0, 2048, 768}, {1024, 30, 2048, 768}}});
  WNDCLASS wc;
  wc.lpfnWndProc = sizes_proc;
  wc.lpszClassName = "SizeRecorder";
  RegisterClass(&wc);
  const RECT first_work{0, 0, 1024, 740}, second_work{1024, 30, 2048, 768};
  // `x` decides the monitor: 50 puts the window on the first, 1100 on the second, which starts at
  // 1024.
  struct Case {
    const char* what;
    DWORD style;
    int x;
    LONG max_width;
    bool frame;  // the border lies outside the work area
    RECT work;
  } cases[] = {
      {"framed window", WS_OVERLAPPEDWINDOW, 50, 0, true, first_work},
      {"borderless popup", WS_POPUP, 50, 0, false, first_work},
      {"on the second monitor", WS_POPUP, 1100, 0, false, second_work},
      {"narrowed by WM_GETMINMAXINFO", WS_POPUP, 50, 500, false, RECT{0, 0, 500, 740}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = CreateWindowEx(0, "SizeRecorder", "Big", c.style | WS_VISIBLE, c.x, 60, 300, 200,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    RECT normal, window;
    GetWindowRect(h, &normal);
    POINT client{0, 0};
    ClientToScreen(h, &client);
    // Measured from the window and not assumed. With a border of 4, for example, the first work
    // area would grow to -4,-4,1028,744.
    const int border = client.x - normal.left;
    EXPECT_EQ(border > 0, c.frame);
    std::vector<Sized> sized;
    // Set only once the window exists, so that sizes sent during creation are not counted.
    g_sized = &sized;
    g_max_width = c.max_width;

    ShowWindow(h, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(h));
    GetWindowRect(h, &window);
    EXPECT_EQ(str(window), str(grown(c.work, border)));
    ShowWindow(h, SW_SHOWMAXIMIZED);  // already maximized: stays, and still knows its normal place
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &window);
    EXPECT_EQ(str(window), str(normal));

    // Three ShowWindow calls but two messages: maximizing a window that is already maximized must
    // not announce a size again.
    ASSERT_EQ(sized.size(), 2u);
    EXPECT_EQ(sized[0].how, SIZE_MAXIMIZED);
    EXPECT_EQ(str(sized[0].window), str(grown(c.work, border)));
    EXPECT_EQ(sized[1].how, SIZE_RESTORED);
    // Cleared before DestroyWindow and before `sized` goes out of scope, so no late message writes
    // to it.
    g_sized = nullptr;
    g_max_width = 0;
    DestroyWindow(h);
  }
  platform::ui::set_monitors({});
}

TEST(Showing, AWindowKeepsTheBigAndSmallIconsItIsGiven) {
  HWND h = CreateWindowEx(0, "Static", "Icons", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr);
  HICON big = LoadIcon(nullptr, IDI_APPLICATION);
  auto small = static_cast<HICON>(LoadImage(nullptr, IDI_APPLICATION, IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  auto get = [&](WPARAM which) {
    return reinterpret_cast<HICON>(SendMessage(h, WM_GETICON, which, 0));
  };
  EXPECT_EQ(get(ICON_BIG), nullptr);
  EXPECT_EQ(SendMessage(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  // ICON_SMALL answers only what was set for it, while ICON_SMALL2 may fall back to the big icon.
  EXPECT_EQ(get(ICON_SMALL), nullptr);
  EXPECT_EQ(get(ICON_SMALL2), big);  // the big one stands in for a small one not given
  EXPECT_EQ(SendMessage(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(get(ICON_BIG), big);
  EXPECT_EQ(get(ICON_SMALL), small);
  EXPECT_EQ(get(ICON_SMALL2), small);
  // setting one again answers the one it replaces
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(h, WM_SETICON, ICON_BIG, 0)), big);
  EXPECT_EQ(get(ICON_BIG), nullptr);
  DestroyWindow(h);
  // Loaded without LR_SHARED, this icon is the test's own to destroy, whereas the big one belongs
  // to the system.
  DestroyIcon(small);
}

// The listener is a plain function with no state of its own, so it reaches the test's vector
// through this pointer.
std::vector<HCURSOR>* g_shown;
void note_cursor(HCURSOR c) {
  if (g_shown) g_shown->push_back(c);
}

TEST(Showing, TheCursorIsHiddenWhileItsDisplayCountIsBelowZero) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
  SetCursor(arrow);
  std::vector<HCURSOR> shown;
  g_shown = &shown;
  // Attached after the first SetCursor, so that arrow is not among the recorded cursors.
  platform::ui::set_cursor_listener(note_cursor);
  EXPECT_EQ(ShowCursor(FALSE), -1);  // hidden: the presenter shows none
  EXPECT_EQ(ShowCursor(FALSE), -2);
  SetCursor(wait);  // chosen while hidden: kept, not shown
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);  // shown again, with the cursor chosen meanwhile
  EXPECT_EQ(ShowCursor(TRUE), 1);
  SetCursor(arrow);
  EXPECT_EQ(ShowCursor(FALSE), 0);  // still shown at 0
  // The listener hears only of visible changes: nothing at -1, the waiting cursor on the return to
  // 0, then the arrow. The steps to -2, back to -1 and up to 1 add no entry.
  EXPECT_EQ(shown, (std::vector<HCURSOR>{nullptr, wait, arrow}));
  // Detached before `shown` goes out of scope. The display count needs no reset, as the calls
  // above bring it back to 0.
  platform::ui::set_cursor_listener(nullptr);
  g_shown = nullptr;
  SetCursor(nullptr);
}

}  // namespace
