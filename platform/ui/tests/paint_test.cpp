// Painting: update regions and WM_PAINT, the DCs of windows with their clipping, what the
// loop hands out and when, redraw switches and locks, drawing into another process's window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "paint/surface.h"
#include "peer.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

struct Painted {
  HWND hwnd;
  RECT rc;
  BOOL erase;
};

// What a window does when it paints: the fill and outline colours kept in its user data.
struct Look {
  COLORREF fill, outline;
  bool hatch = false;
};

std::vector<Painted>* g_paints;
std::vector<std::string>* g_events;

LRESULT painter_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_ERASEBKGND:
      if (g_events) g_events->push_back("erase");
      return DefWindowProc(h, msg, w, l);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (g_paints) g_paints->push_back({h, ps.rcPaint, ps.fErase});
      if (g_events) g_events->push_back("paint");
      auto* look = reinterpret_cast<const Look*>(GetWindowLongPtr(h, GWLP_USERDATA));
      if (look) {
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH fill =
            look->hatch ? CreateHatchBrush(HS_DIAGCROSS, look->fill) : CreateSolidBrush(look->fill);
        FillRect(dc, &rc, fill);
        HBRUSH outline = CreateSolidBrush(look->outline);
        FrameRect(dc, &rc, outline);
        DeleteObject(fill);
        DeleteObject(outline);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

// A procedure that answers WM_PAINT without painting.
LRESULT lazy_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    if (g_events) g_events->push_back("lazy paint");
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    g_paints = &paints;
    g_events = &events;
    WNDCLASS wc;
    wc.lpfnWndProc = painter_proc;
    wc.lpszClassName = "Painter";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    RegisterClass(&wc);
    wc.lpfnWndProc = lazy_proc;
    wc.lpszClassName = "Lazy";
    RegisterClass(&wc);
  }
  void TearDown() override {
    g_paints = nullptr;
    g_events = nullptr;
  }

  HWND make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr,
            const Look* look = nullptr, const char* cls = "Painter") {
    HWND h = CreateWindowEx(0, cls, "", style, x, y, cx, cy, parent, nullptr, nullptr);
    SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(look));
    return h;
  }

  // Runs the loop until nothing waits (a bounded number of messages).
  int pump() {
    MSG m;
    int n = 0;
    while (n < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&m);
      ++n;
    }
    return n;
  }

  int paints_of(HWND h) const {
    int n = 0;
    for (auto& p : paints) n += p.hwnd == h;
    return n;
  }

  static uint32_t pixel(const platform::gdi::Surface& s, int x, int y) {
    return s.at(x, y) & 0xFFFFFF;
  }

  std::vector<Painted> paints;
  std::vector<std::string> events;
};

TEST_F(Paint, AParentAndTwoChildrenPaintHeadlessAsTheGoldenShows) {
  // The parent hatches its whole client area; the children fill and outline themselves.
  // The parent clips its children, and the upper child (made first: the top of the
  // z-order) clips the lower one where they overlap.
  static const Look parent{RGB(0, 0, 160), RGB(0, 0, 0), true};
  static const Look upper{RGB(255, 255, 0), RGB(255, 0, 0)};
  static const Look lower{RGB(0, 200, 0), RGB(0, 0, 0)};
  HWND top = make(WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 100, 80, 120, 90, nullptr, &parent);
  HWND a = make(WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 10, 10, 50, 40, top, &upper);
  HWND b = make(WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 40, 30, 70, 50, top, &lower);
  pump();
  EXPECT_EQ(paints_of(top), 1);
  EXPECT_EQ(paints_of(a), 1);
  EXPECT_EQ(paints_of(b), 1);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(top, shot));
  ASSERT_EQ(shot.width, 120);
  ASSERT_EQ(shot.height, 90);
  // the upper child whole, its outline where the lower one overlaps it
  EXPECT_EQ(pixel(shot, 59, 39), 0xFF0000u);
  EXPECT_EQ(pixel(shot, 45, 35), 0xFFFF00u);
  EXPECT_EQ(pixel(shot, 60, 40), 0x00C800u);  // the lower child just past it
  EXPECT_EQ(pixel(shot, 109, 79), 0x000000u);
  // the parent's hatch shows only outside the children
  EXPECT_EQ(pixel(shot, 0, 0), 0x000000u);
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_UI_GOLDENS) / "two_children.png");
  // a capture of a child is its part of the surface
  platform::gdi::Surface child;
  ASSERT_TRUE(platform::ui::capture_window(b, child));
  EXPECT_EQ(child.width, 70);
  EXPECT_EQ(pixel(child, 0, 0), pixel(shot, 40, 30));
  DestroyWindow(top);
}

TEST_F(Paint, InvalidationsCollectIntoOnePaintWhenTheQueueIsEmpty) {
  HWND top = make(WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 200, 100);
  pump();
  paints.clear();
  events.clear();
  RECT r1{10, 10, 20, 20}, r2{50, 5, 60, 15}, r3{30, 40, 35, 90};
  InvalidateRect(top, &r1, FALSE);
  InvalidateRect(top, &r2, TRUE);
  InvalidateRect(top, &r3, FALSE);
  PostMessage(top, WM_USER, 0, 0);
  SetTimer(top, 1, 10, nullptr);
  // WM_PAINT comes after what was posted; it stays until the window is validated
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  DispatchMessage(&m);
  ASSERT_EQ(paints.size(), 1u);
  RECT want{10, 5, 60, 90};
  EXPECT_TRUE(EqualRect(&paints[0].rc, &want));
  EXPECT_EQ(events, (std::vector<std::string>{"erase", "paint"}));  // one call asked to erase
  EXPECT_FALSE(PeekMessage(&m, top, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  KillTimer(top, 1);
  // a validated part is not painted; an update region is cut to the client area
  RECT outside{150, 50, 400, 400}, valid{150, 50, 170, 100};
  InvalidateRect(top, &outside, FALSE);
  ValidateRect(top, &valid);
  RECT box;
  EXPECT_TRUE(GetUpdateRect(top, &box, FALSE));
  RECT left{170, 50, 200, 100};
  EXPECT_TRUE(EqualRect(&box, &left));
  ValidateRect(top, nullptr);
  EXPECT_FALSE(GetUpdateRect(top, &box, FALSE));
  DestroyWindow(top);
}

TEST_F(Paint, ParentsPaintBeforeTheirChildrenAndUnpaintedWindowsAreNotAskedAgain) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top);
  make(WS_CHILD | WS_VISIBLE, 50, 50, 20, 20, top, nullptr, "Lazy");
  pump();
  EXPECT_EQ(paints_of(top), 1);
  EXPECT_EQ(paints_of(child), 1);
  ASSERT_FALSE(paints.empty());
  EXPECT_EQ(paints.front().hwnd, top);
  // a window that answers WM_PAINT without BeginPaint is validated by the loop
  EXPECT_EQ(std::count(events.begin(), events.end(), "lazy paint"), 1);
  // invalidating the parent (which does not clip its children) reaches the child under it
  paints.clear();
  RECT over{15, 15, 25, 25};
  InvalidateRect(top, &over, TRUE);
  pump();
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].hwnd, top);
  EXPECT_EQ(paints[1].hwnd, child);
  RECT in_child{5, 5, 15, 15};
  EXPECT_TRUE(EqualRect(&paints[1].rc, &in_child));
  // a hidden window is not painted; showing it paints it whole
  paints.clear();
  ShowWindow(child, SW_HIDE);
  InvalidateRect(child, nullptr, TRUE);
  pump();
  EXPECT_EQ(paints_of(child), 0);
  EXPECT_EQ(paints_of(top), 1);  // what the child uncovered
  ShowWindow(child, SW_SHOW);
  pump();
  EXPECT_EQ(paints_of(child), 1);
  DestroyWindow(top);
}

TEST_F(Paint, UpdateWindowAndRedrawWindowPaintAtOnce) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top);
  EXPECT_TRUE(UpdateWindow(top));  // no loop: painted inside the call, parent first
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].hwnd, top);
  EXPECT_EQ(paints[1].hwnd, child);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  paints.clear();
  events.clear();
  RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  EXPECT_EQ(paints.size(), 2u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "erase"), 2);
  // the frame and a paint without region on their own
  paints.clear();
  RedrawWindow(child, nullptr, nullptr, RDW_INTERNALPAINT);
  pump();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(IsRectEmpty(&paints[0].rc));
  // SendMessage(WM_PAINT) paints now, with what is invalid
  paints.clear();
  RECT part{0, 0, 5, 5};
  InvalidateRect(child, &part, FALSE);
  SendMessage(child, WM_PAINT, 0, 0);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(EqualRect(&paints[0].rc, &part));
  DestroyWindow(top);
}

TEST_F(Paint, RedrawSwitchAndLockKeepDrawingFromShowing) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  pump();
  paints.clear();
  // WM_SETREDRAW FALSE: no invalidation is kept, no paint is made
  SendMessage(top, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(top, nullptr, TRUE);
  pump();
  EXPECT_EQ(paints_of(top), 0);
  SendMessage(top, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(top, nullptr, TRUE);
  pump();
  EXPECT_EQ(paints_of(top), 1);
  // locked: drawing does not show; unlocked: painted again
  HDC held = GetDC(top);
  ASSERT_TRUE(LockWindowUpdate(top));
  HWND other = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_FALSE(LockWindowUpdate(other));  // one window at a time
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 40, 30};
  FillRect(held, &all, red);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(top, shot));
  EXPECT_NE(pixel(shot, 5, 5), 0xFF0000u);
  paints.clear();
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  FillRect(held, &all, red);  // the DC held across the lock draws again
  ASSERT_TRUE(platform::ui::capture_window(top, shot));
  EXPECT_EQ(pixel(shot, 5, 5), 0xFF0000u);
  pump();
  EXPECT_EQ(paints_of(top), 1);
  ReleaseDC(top, held);
  DeleteObject(red);
  DestroyWindow(other);
  DestroyWindow(top);
}

TEST_F(Paint, ADcKeptWhileItsWindowMovesDrawsWhereTheWindowIsNow) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top);
  pump();
  HDC dc = GetDC(child);
  HDC whole = GetWindowDC(top);
  EXPECT_EQ(WindowFromDC(dc), child);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r{0, 0, 100, 100};
  FillRect(dc, &r, blue);  // clipped to the child
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(top, shot));
  EXPECT_EQ(pixel(shot, 10, 10), 0x0000FFu);
  EXPECT_EQ(pixel(shot, 29, 29), 0x0000FFu);
  EXPECT_NE(pixel(shot, 30, 30), 0x0000FFu);
  MoveWindow(child, 60, 30, 20, 20, TRUE);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &r, green);
  ASSERT_TRUE(platform::ui::capture_window(top, shot));
  EXPECT_EQ(pixel(shot, 60, 30), 0x00FF00u);
  EXPECT_NE(pixel(shot, 59, 30), 0x00FF00u);
  // a new size gives the top-level window a new surface; the kept DCs follow it
  MoveWindow(top, 0, 0, 150, 80, TRUE);
  RECT wide{0, 0, 150, 80};
  FillRect(whole, &wide, blue);
  ASSERT_TRUE(platform::ui::capture_window(top, shot));
  ASSERT_EQ(shot.width, 150);
  EXPECT_EQ(pixel(shot, 149, 79), 0x0000FFu);
  // a DC of a window that is gone draws nothing and fails nothing
  DestroyWindow(child);
  EXPECT_TRUE(FillRect(dc, &r, green));
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  EXPECT_EQ(ReleaseDC(top, whole), 1);
  EXPECT_EQ(ReleaseDC(top, dc), 0);  // already given back
  DeleteObject(blue);
  DeleteObject(green);
  DestroyWindow(top);
}

// The screen is told of every pixel a DC drew, under the clip each call had: a fill made
// before the clip was narrowed (a field's text kept off its edges) shows whole.
TEST_F(Paint, TheScreenIsToldOfAllThatWasDrawnThoughTheClipNarrowedAfterwards) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 20, top);
  pump();
  std::mutex m;
  RECT told{};
  platform::ui::set_damage_listener([&](HWND h, const RECT& box) {
    std::lock_guard g(m);
    if (h == top) UnionRect(&told, &told, &box);
  });
  struct Case {
    const char* name;
    std::function<void(HDC)> narrow;
  };
  const Case cases[] = {{"IntersectClipRect", [](HDC dc) { IntersectClipRect(dc, 1, 0, 47, 18); }},
                        {"ExcludeClipRect", [](HDC dc) { ExcludeClipRect(dc, 0, 0, 24, 18); }},
                        {"SelectClipRgn", [](HDC dc) {
                           HRGN r = CreateRectRgn(5, 5, 6, 6);
                           SelectClipRgn(dc, r);
                           DeleteObject(r);
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard g(m);
      told = RECT{};
    }
    HDC dc = GetDC(child);
    RECT all{0, 0, 48, 18};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    c.narrow(dc);
    SetPixel(dc, 5, 5, RGB(255, 0, 0));
    ReleaseDC(child, dc);
    std::lock_guard g(m);
    // the child's client area, in the top-level window (inside its one-pixel border)
    const RECT want{11, 11, 59, 29};
    EXPECT_TRUE(EqualRect(&told, &want))
        << told.left << "," << told.top << " " << told.right << "," << told.bottom;
  }
  // a single pixel set alone is told too
  {
    std::lock_guard g(m);
    told = RECT{};
  }
  HDC dc = GetDC(child);
  SetPixel(dc, 3, 4, RGB(255, 0, 0));
  ReleaseDC(child, dc);
  {
    std::lock_guard g(m);
    const RECT want{14, 15, 15, 16};
    EXPECT_TRUE(EqualRect(&told, &want)) << told.left << "," << told.top;
  }
  platform::ui::set_damage_listener({});
  DestroyWindow(top);
}

TEST_F(Paint, ControlsGetTheirColoursFromTheDefaultProcedure) {
  HWND top = make(WS_POPUP, 0, 0, 10, 10);
  HDC dc = GetDC(top);
  auto brush =
      reinterpret_cast<HBRUSH>(SendMessage(top, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0));
  EXPECT_EQ(brush, GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  brush = reinterpret_cast<HBRUSH>(
      SendMessage(top, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0));
  EXPECT_EQ(brush, GetSysColorBrush(COLOR_3DFACE));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
  ReleaseDC(top, dc);
  DestroyWindow(top);
}

TEST_F(Paint, AnotherProcessDrawsIntoTheWindowAndFollowsItToItsNewSurface) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  pump();
  std::mutex m;
  std::vector<RECT> damage;
  platform::ui::set_damage_listener([&](HWND h, const RECT& box) {
    std::lock_guard g(m);
    if (h == top) damage.push_back(box);
  });
  uitest::Peer peer({"draw", "Drawer"});
  HWND drawer = uitest::lookup("Drawer");
  ASSERT_NE(drawer, nullptr);
  const UINT draw = RegisterWindowMessage("ZT_DRAW");
  const uint32_t red = 0xFF0000u;

  // the other process's line, and not one pixel more
  platform::gdi::Surface before, after;
  ASSERT_TRUE(platform::ui::capture_window(top, before));
  ASSERT_EQ(SendMessage(drawer, draw, 1, HandleToDword(top)), 1);
  ASSERT_TRUE(platform::ui::capture_window(top, after));
  int wrong = 0;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) {
      bool on_line = y == 5 && x >= 5 && x < 45;
      wrong += pixel(after, x, y) != (on_line ? red : pixel(before, x, y));
    }
  EXPECT_EQ(wrong, 0);
  {
    std::lock_guard g(m);
    ASSERT_FALSE(damage.empty());  // told before the drawer's GdiFlush returned
    RECT line{5, 5, 45, 6}, in;
    EXPECT_TRUE(IntersectRect(&in, &damage.back(), &line) && EqualRect(&in, &line));
  }
  // resized: the DC the drawer kept reaches the new surface, past the old size
  MoveWindow(top, 0, 0, 150, 80, TRUE);
  ASSERT_EQ(SendMessage(drawer, draw, 2, HandleToDword(top)), 1);
  ASSERT_TRUE(platform::ui::capture_window(top, after));
  ASSERT_EQ(after.width, 150);
  EXPECT_EQ(pixel(after, 10, 70), red);
  EXPECT_EQ(pixel(after, 129, 70), red);
  EXPECT_NE(pixel(after, 130, 70), red);
  EXPECT_NE(pixel(after, 10, 71), red);
  // a window of the other process is captured through its surface too
  platform::gdi::Surface theirs;
  ASSERT_TRUE(platform::ui::capture_window(drawer, theirs));
  EXPECT_EQ(theirs.width, 100);
  EXPECT_EQ(theirs.height, 100);
  SendMessage(drawer, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.wait(), 0);
  platform::ui::set_damage_listener({});
}

TEST_F(Paint, TheCaretBlinksOnTheClockAndPaintingNeverLeavesHalfOfIt) {
  platform::ScopedVirtualClock clock;
  static const Look white{RGB(255, 255, 255), RGB(255, 255, 255)};
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, &white);
  pump();
  auto caret_on = [&] {
    platform::gdi::Surface s;
    EXPECT_TRUE(platform::ui::capture_window_as_shown(top, s));
    // the caret's rectangle (2 x 10 at 5,6) inverted, its surroundings untouched
    bool inside = pixel(s, 5, 6) == 0 && pixel(s, 6, 15) == 0;
    EXPECT_EQ(pixel(s, 4, 6), 0xFFFFFFu);
    EXPECT_EQ(pixel(s, 7, 6), 0xFFFFFFu);
    EXPECT_EQ(pixel(s, 5, 16), 0xFFFFFFu);
    if (!inside) {
      EXPECT_EQ(pixel(s, 5, 6), 0xFFFFFFu);
    }
    return inside;
  };
  ASSERT_TRUE(CreateCaret(top, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(5, 6));
  EXPECT_FALSE(caret_on());  // a new caret is hidden
  ASSERT_TRUE(ShowCaret(top));
  EXPECT_TRUE(caret_on());
  UINT blink = GetCaretBlinkTime();
  ASSERT_GT(blink, 0u);
  // it blinks on the clock: off after one blink time, on after the next
  clock->advance(blink - 1);
  pump();
  EXPECT_TRUE(caret_on());
  clock->advance(1);
  pump();
  EXPECT_FALSE(caret_on());
  clock->advance(blink);
  pump();
  EXPECT_TRUE(caret_on());
  // the window paints over it: BeginPaint takes it off first, EndPaint puts it back
  InvalidateRect(top, nullptr, TRUE);
  UpdateWindow(top);
  EXPECT_TRUE(caret_on());
  // a capture for a picture leaves it out whatever the phase
  platform::gdi::Surface plain;
  ASSERT_TRUE(platform::ui::capture_window(top, plain));
  EXPECT_EQ(pixel(plain, 5, 6), 0xFFFFFFu);
  // moved: off at the old place, on at the new one, and the blink starts over
  clock->advance(blink / 2);
  pump();
  ASSERT_TRUE(SetCaretPos(20, 6));
  clock->advance(blink - 1);
  pump();
  {
    platform::gdi::Surface s;
    ASSERT_TRUE(platform::ui::capture_window_as_shown(top, s));
    EXPECT_EQ(pixel(s, 5, 6), 0xFFFFFFu);
    EXPECT_EQ(pixel(s, 20, 6), 0u);
  }
  ASSERT_TRUE(SetCaretPos(5, 6));
  // hides add up; a hidden caret does not blink back
  ASSERT_TRUE(HideCaret(top));
  ASSERT_TRUE(HideCaret(nullptr));
  EXPECT_FALSE(caret_on());
  ASSERT_TRUE(ShowCaret(top));
  clock->advance(blink * 3);
  pump();
  EXPECT_FALSE(caret_on());
  ASSERT_TRUE(ShowCaret(top));
  EXPECT_TRUE(caret_on());
  EXPECT_FALSE(ShowCaret(top));  // not hidden
  // another window of the thread does not own it
  HWND other = make(WS_POPUP, 0, 0, 10, 10);
  EXPECT_FALSE(HideCaret(other));
  DestroyWindow(other);
  // it goes with its window
  POINT pt;
  EXPECT_TRUE(GetCaretPos(&pt));
  EXPECT_EQ(pt.x, 5);
  DestroyWindow(top);
  EXPECT_FALSE(GetCaretPos(&pt));
  EXPECT_FALSE(DestroyCaret());
}

TEST(WindowSurface, ADescriptorThatIsNotASurfaceOfThatSizeIsRefused) {
  using platform::ui::detail::WindowSurface;
  auto dup = [](int fd) { return platform::UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); };
  auto good = WindowSurface::create(20, 10);
  ASSERT_NE(good, nullptr);
  good->pixels()[3] = 0x123456;
  DWORD error = 0;
  auto same = WindowSurface::adopt(dup(good->fd()), 20, 10, &error);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->pixels()[3], 0x123456u);  // one memory in both mappings

  // the same bytes as another size, a size its file does not have
  EXPECT_EQ(WindowSurface::adopt(dup(good->fd()), 10, 20, &error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WindowSurface::adopt(dup(good->fd()), 20, 11, &error), nullptr);
  EXPECT_EQ(WindowSurface::adopt(dup(good->fd()), 0, 10, &error), nullptr);
  // a memory file of the right size and header that could still shrink under the mapping
  platform::UniqueFd loose(::memfd_create("loose", MFD_CLOEXEC));
  ASSERT_EQ(::ftruncate(loose.get(), static_cast<off_t>(WindowSurface::bytes_for(20, 10))), 0);
  ASSERT_EQ(::pwrite(loose.get(), good->header(), 12, 0), 12);
  EXPECT_EQ(WindowSurface::adopt(std::move(loose), 20, 10, &error), nullptr);
  // no descriptor, and one that is no file
  EXPECT_EQ(WindowSurface::adopt(platform::UniqueFd(), 20, 10, &error), nullptr);
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::close(pipe_fds[1]);
  EXPECT_EQ(WindowSurface::adopt(platform::UniqueFd(pipe_fds[0]), 20, 10, &error), nullptr);
  // a surface of another user
  if (::geteuid() == 0) {
    auto theirs = WindowSurface::create(20, 10);
    ASSERT_EQ(::fchown(theirs->fd(), 4242, 4242), 0);
    EXPECT_EQ(WindowSurface::adopt(dup(theirs->fd()), 20, 10, &error), nullptr);
  }
}

}  // namespace
