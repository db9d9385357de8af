// Scroll bars driven as a user drives them: the scroll bar control and a window's own bars
// take presses on their arrows, page areas and thumb through the input queue, repeat on the
// virtual clock while held, and tell their window what the user did; the program moves them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listbox.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

struct Told {
  UINT msg;
  int code;
  int pos;
  HWND from;
  int track;  // SIF_TRACKPOS read while being told
};
std::vector<Told> g_told;
bool g_follow = false;  // the window moves its bar where the user asked (as programs do)
// Called at each notice (inside the bar's press); may queue the release.
std::function<void(const Told&)> g_on_told;
std::vector<LPARAM> g_sizes;  // WM_SIZE
POINT g_press{};              // where release_later lets the button go

void release_later(HWND h, UINT, UINT_PTR id, DWORD) {
  KillTimer(h, id);
  platform::ui::user_mouse(g_press, WM_LBUTTONUP);
}

int bar_of(UINT msg, HWND from) { return from ? SB_CTL : msg == WM_VSCROLL ? SB_VERT : SB_HORZ; }

LRESULT parent_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      auto from = reinterpret_cast<HWND>(l);
      HWND bar_window = from ? from : h;
      int bar = bar_of(msg, from);
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      GetScrollInfo(bar_window, bar, &si);
      Told t{msg, LOWORD(w), static_cast<int16_t>(HIWORD(w)), from, si.nTrackPos};
      g_told.push_back(t);
      if (g_follow) {
        int pos = si.nPos;
        switch (LOWORD(w)) {
          case SB_LINEUP: pos -= 1; break;
          case SB_LINEDOWN: pos += 1; break;
          case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
          case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
          case SB_THUMBTRACK: pos = si.nTrackPos; break;
        }
        SetScrollPos(bar_window, bar, pos, TRUE);
      }
      if (g_on_told) g_on_told(t);
      return 0;
    }
    case WM_SIZE: g_sizes.push_back(l); return 0;
    case WM_COMMAND: g_told.push_back({msg, HIWORD(w), 0, reinterpret_cast<HWND>(l), 0}); return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

class ScrollBars : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = parent_proc;
      wc.lpszClassName = "ScrollParent";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_told.clear();
    g_sizes.clear();
    g_follow = false;
    g_on_told = nullptr;
    parent_ = CreateWindowEx(0, "ScrollParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                             nullptr, nullptr, nullptr);
    // a modifier an earlier test left down would turn these keys into others
    for (UINT vk : {VK_MENU, VK_CONTROL, VK_SHIFT})
      if (GetKeyState(static_cast<int>(vk)) < 0) platform::ui::user_key_stroke(parent_, vk, false);
    pump();
  }
  void TearDown() override {
    g_on_told = nullptr;
    DestroyWindow(parent_);
  }

  HWND control(DWORD style, int x, int y, int w, int h) {
    return CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr);
  }
  static POINT screen(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  static void pump() {
    MSG m;
    for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static void click(POINT p) {
    platform::ui::user_mouse(p, WM_LBUTTONDOWN);
    platform::ui::user_mouse(p, WM_LBUTTONUP);
    pump();
  }
  static std::vector<int> codes() {
    std::vector<int> out;
    for (const Told& t : g_told) out.push_back(t.code);
    return out;
  }

  HWND parent_ = nullptr;
};

// ---- Range, page and position ----------------------------------------------------------

// The same rules for a window's own bar and the control.
TEST_F(ScrollBars, ThePositionStaysWithinTheRangeLessThePage) {
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int want_pos;
    UINT want_page;
  } cases[] = {
      {0, 99, 10, 50, 50, 10},     // inside
      {0, 99, 10, 95, 90, 10},     // the last page ends at the range's end
      {0, 99, 0, 200, 99, 0},      // no page: the range's end
      {0, 9, 50, 5, 0, 10},        // a page larger than the range is cut to it
      {-20, -10, 2, -30, -20, 2},  // below a negative range
      {5, 5, 0, 9, 5, 0},          // an empty range
  };
  HWND ctl = control(SBS_VERT, 10, 10, 16, 200);
  HWND win = CreateWindowEx(0, "ScrollParent", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 200,
                            200, nullptr, nullptr, nullptr);
  for (auto [h, bar] : {std::pair{ctl, SB_CTL}, std::pair{win, SB_VERT}}) {
    for (const Case& c : cases) {
      SCROLLINFO si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
      si.nMin = c.min;
      si.nMax = c.max;
      si.nPage = c.page;
      si.nPos = c.pos;
      EXPECT_EQ(SetScrollInfo(h, bar, &si, TRUE), c.want_pos) << bar << " " << c.pos;
      SCROLLINFO got;
      got.fMask = SIF_ALL;
      ASSERT_TRUE(GetScrollInfo(h, bar, &got));
      EXPECT_EQ(got.nMin, c.min);
      EXPECT_EQ(got.nMax, c.max);
      EXPECT_EQ(got.nPage, c.want_page) << bar << " " << c.pos;
      EXPECT_EQ(got.nPos, c.want_pos);
      EXPECT_EQ(got.nTrackPos, c.want_pos);  // not dragged: where the position is
    }
    SetScrollRange(h, bar, 0, 20, TRUE);
    SCROLLINFO none;
    none.fMask = 0;
    EXPECT_FALSE(GetScrollInfo(h, bar, &none));
    EXPECT_EQ(SetScrollPos(h, bar, 7, TRUE), 5);  // the position before (kept by the new range)
    EXPECT_EQ(SetScrollPos(h, bar, 30, TRUE), 7);
    EXPECT_EQ(GetScrollPos(h, bar), 20);
    int mn = -1, mx = -1;
    EXPECT_TRUE(GetScrollRange(h, bar, &mn, &mx));
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 20);
  }
  EXPECT_FALSE(SetScrollRange(win, SB_VERT, -2147483647 - 1, 2147483647,
                              TRUE));  // wider than a position can say
  DestroyWindow(win);
}

TEST_F(ScrollBars, AWindowsBarComesWhenItsRangeScrollsAndGoesOrGreysWhenItDoesNot) {
  HWND win = CreateWindowEx(0, "ScrollParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                            nullptr, nullptr);
  auto client_width = [&] {
    RECT r;
    GetClientRect(win, &r);
    return r.right;
  };
  EXPECT_EQ(client_width(), 200);
  g_sizes.clear();
  SetScrollRange(win, SB_VERT, 0, 40, TRUE);
  EXPECT_TRUE(GetWindowLongPtr(win, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(client_width(), 200 - GetSystemMetrics(SM_CXVSCROLL));
  ASSERT_FALSE(g_sizes.empty());  // told its smaller client area
  EXPECT_EQ(LOWORD(g_sizes.back()), 200 - GetSystemMetrics(SM_CXVSCROLL));
  // the default hit test finds the bar where the client area was
  RECT wr;
  GetWindowRect(win, &wr);
  EXPECT_EQ(SendMessage(win, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 5, wr.top + 50)), HTVSCROLL);

  SCROLLINFO si;
  si.fMask = SIF_PAGE;
  si.nPage = 41;  // the whole range on one page: nothing to scroll
  SetScrollInfo(win, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongPtr(win, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(client_width(), 200);

  si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  SetScrollInfo(win, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongPtr(win, GWL_STYLE) & WS_VSCROLL);  // kept, greyed
  g_told.clear();
  click(POINT{wr.right - 5, wr.top + 5});  // its up arrow: off
  click(POINT{wr.right - 5, wr.top + 70});
  EXPECT_TRUE(g_told.empty());
  si.nPage = 10;
  SetScrollInfo(win, SB_VERT, &si, TRUE);
  click(POINT{wr.right - 5, wr.bottom - 5});  // its down arrow: on again
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));

  EXPECT_TRUE(ShowScrollBar(win, SB_BOTH, TRUE));
  RECT r;
  GetClientRect(win, &r);
  EXPECT_EQ(r.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(r.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_TRUE(ShowScrollBar(win, SB_HORZ, FALSE));
  GetClientRect(win, &r);
  EXPECT_EQ(r.bottom, 150);
  DestroyWindow(win);
}

// ---- The mouse -------------------------------------------------------------------------

// A vertical control 16 x 216: arrows of 16 at each end, 184 of track.
TEST_F(ScrollBars, ArrowsAndPageAreasTellTheirCodesAndTheThumbIsDraggedToAPosition) {
  HWND sb = control(SBS_VERT, 10, 10, 16, 216);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  // the thumb: 184 * 10 / 100 = 18 long, at the top of the track (16..34)
  struct Press {
    int y;
    std::vector<int> want;
  } presses[] = {
      {5, {SB_LINEUP, SB_ENDSCROLL}},
      {210, {SB_LINEDOWN, SB_ENDSCROLL}},
      {100, {SB_PAGEDOWN, SB_ENDSCROLL}},
  };
  for (const Press& p : presses) {
    g_told.clear();
    click(screen(sb, 8, p.y));
    EXPECT_EQ(codes(), p.want) << p.y;
    for (const Told& t : g_told) {
      EXPECT_EQ(t.msg, static_cast<UINT>(WM_VSCROLL));
      EXPECT_EQ(t.from, sb);
    }
  }
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);  // the bar moves only when the program moves it
  EXPECT_EQ(GetCapture(), nullptr);

  // drag the thumb from its middle (y 25) down by half its travel (166 / 2 = 83): position 45
  g_told.clear();
  platform::ui::user_mouse(screen(sb, 8, 25), WM_LBUTTONDOWN);
  platform::ui::user_mouse(screen(sb, 8, 25 + 40), WM_MOUSEMOVE);
  platform::ui::user_mouse(screen(sb, 8, 25 + 83), WM_MOUSEMOVE);
  platform::ui::user_mouse(screen(sb, 30, 25 + 83), WM_LBUTTONUP);
  pump();
  ASSERT_EQ(g_told.size(), 4u);
  EXPECT_EQ(g_told[0].code, SB_THUMBTRACK);
  EXPECT_EQ(g_told[0].pos, 22);    // 40 * 90 / 166, rounded
  EXPECT_EQ(g_told[0].track, 22);  // GetScrollInfo's SIF_TRACKPOS while dragged
  EXPECT_EQ(g_told[1].code, SB_THUMBTRACK);
  EXPECT_EQ(g_told[1].pos, 45);
  EXPECT_EQ(g_told[2].code, SB_THUMBPOSITION);
  EXPECT_EQ(g_told[2].pos, 45);
  EXPECT_EQ(g_told[3].code, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(sb, SB_CTL, &si);
  EXPECT_EQ(si.nTrackPos, 0);  // let go: no drag any more

  // a thumb dragged past the end stops at the last position a page allows
  g_told.clear();
  platform::ui::user_mouse(screen(sb, 8, 25), WM_LBUTTONDOWN);
  platform::ui::user_mouse(screen(sb, 8, 400), WM_LBUTTONUP);
  pump();
  ASSERT_GE(g_told.size(), 2u);
  EXPECT_EQ(g_told[g_told.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(g_told[g_told.size() - 2].pos, 90);

  // a disabled bar takes no press
  EnableScrollBar(sb, SB_CTL, ESB_DISABLE_BOTH);
  g_told.clear();
  click(screen(sb, 8, 210));
  EXPECT_TRUE(g_told.empty());
}

// A held arrow steps once at the press, again after 400 ms, then every 50 ms; a held page
// area stops when the thumb reaches the pointer.
TEST_F(ScrollBars, AHeldArrowOrPageAreaRepeatsOnTheClock) {
  platform::ScopedVirtualClock clock;
  HWND sb = control(0, 10, 10, 216, 16);  // horizontal
  SetScrollRange(sb, SB_CTL, 0, 100, TRUE);
  // the button goes up `held` ms after the press (never on a step's instant, and at least
  // a timer's shortest period after the last step)
  struct Case {
    uint64_t held;
    size_t steps;
  } cases[] = {{399, 1}, {410, 2}, {440, 2}, {460, 3}, {560, 5}};
  g_press = screen(sb, 210, 8);  // the right arrow
  for (const Case& c : cases) {
    g_told.clear();
    uint64_t elapsed = 0;
    size_t steps = 0;
    g_on_told = [&](const Told& t) {
      if (t.code != SB_LINERIGHT) return;
      uint64_t next = ++steps == 1 ? 400 : 50;  // when the arrow steps again
      if (elapsed + next < c.held) {
        elapsed += next;
        clock->advance(next);
      } else {
        SetTimer(parent_, 99, static_cast<UINT>(c.held - elapsed), release_later);
        clock->advance(c.held - elapsed);
      }
    };
    platform::ui::user_mouse(g_press, WM_LBUTTONDOWN);
    pump();
    std::vector<int> want(c.steps, SB_LINERIGHT);
    want.push_back(SB_ENDSCROLL);
    EXPECT_EQ(codes(), want) << c.held;
  }

  // a held page area of a bar that follows pages towards the pointer (x 120) and stops
  // once the thumb covers it, however long the button stays down
  SCROLLINFO si;
  si.fMask = SIF_PAGE | SIF_POS;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  g_follow = true;
  g_told.clear();
  g_press = screen(sb, 120, 8);
  int pages = 0;
  g_on_told = [&](const Told& t) {
    if (t.code != SB_PAGERIGHT) return;
    ++pages;
    // 184 of track; the thumb 184 * 10 / 101 = 18 long travels 166 over 91 positions
    int left = 16 + (GetScrollPos(sb, SB_CTL) * 166 + 45) / 91;
    if ((120 >= left && 120 < left + 18) || pages > 30) {
      SetTimer(parent_, 99, 100, release_later);  // the button stays down a while longer
      clock->advance(500);
    } else {
      clock->advance(pages == 1 ? 400 : 50);
    }
  };
  platform::ui::user_mouse(g_press, WM_LBUTTONDOWN);
  pump();
  std::vector<int> want(static_cast<size_t>(pages), SB_PAGERIGHT);
  want.push_back(SB_ENDSCROLL);
  EXPECT_EQ(codes(), want);
  EXPECT_EQ(pages, 5);  // positions 10 .. 50; at 50 the thumb lies on x 107..125
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50);
}

// A window's own bars: the press arrives as a frame message, the window is told with no
// control, and the thumb is dragged as the control's is.
TEST_F(ScrollBars, AWindowsOwnBarTellsTheWindow) {
  HWND win = CreateWindowEx(0, "ScrollParent", "",
                            WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 50, 50,
                            218, 218, nullptr, nullptr, nullptr);
  // border 1: the vertical bar at x 200..216 from y 1 to 201 (arrows 16, track 168)
  SetScrollRange(win, SB_VERT, 0, 50, TRUE);
  SetScrollRange(win, SB_HORZ, 0, 50, TRUE);
  g_follow = true;
  RECT wr;
  GetWindowRect(win, &wr);
  POINT down_arrow{wr.left + 208, wr.top + 195};
  click(down_arrow);
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(g_told[0].msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(g_told[0].from, nullptr);
  EXPECT_EQ(GetScrollPos(win, SB_VERT), 1);
  g_told.clear();
  click(POINT{wr.left + 5, wr.top + 208});  // the horizontal bar's left arrow
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINELEFT, SB_ENDSCROLL}));
  EXPECT_EQ(g_told[0].msg, static_cast<UINT>(WM_HSCROLL));

  // the thumb (16 square, no page) at position 1 of 50: drag it to the end
  g_told.clear();
  POINT thumb{wr.left + 208, wr.top + 1 + 16 + 8 + (152 * 1 + 25) / 50};
  platform::ui::user_mouse(thumb, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{thumb.x, thumb.y + 300}, WM_LBUTTONUP);
  pump();
  ASSERT_GE(g_told.size(), 3u);
  EXPECT_EQ(g_told.front().code, SB_THUMBTRACK);
  EXPECT_EQ(g_told.front().pos, 50);
  EXPECT_EQ(GetScrollPos(win, SB_VERT), 50);
  EXPECT_EQ(g_told.back().code, SB_ENDSCROLL);
  DestroyWindow(win);
}

// ---- The picture -----------------------------------------------------------------------

TEST_F(ScrollBars, BarsOfTheControlAndOfAWindowFrame) {
  HWND win = CreateWindowEx(0, "ScrollParent", "",
                            WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0, 220,
                            140, nullptr, nullptr, nullptr);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 25;
  si.nPos = 40;
  SetScrollInfo(win, SB_VERT, &si, TRUE);
  si.nPos = 0;
  SetScrollInfo(win, SB_HORZ, &si, TRUE);
  HWND v = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 100,
                          win, nullptr, nullptr);
  HWND h = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE, 40, 10, 150, 16, win, nullptr,
                          nullptr);
  HWND off = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE, 40, 40, 150, 16, win,
                            nullptr, nullptr);
  HWND grip = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 40, 70, 16,
                             16, win, nullptr, nullptr);
  SetScrollInfo(v, SB_CTL, &si, TRUE);
  si.nPos = 75;
  SetScrollInfo(h, SB_CTL, &si, TRUE);
  SetScrollRange(off, SB_CTL, 0, 10, TRUE);
  EnableScrollBar(off, SB_CTL, ESB_DISABLE_BOTH);
  (void)grip;
  RedrawWindow(win, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(win, shot));
  testkit::expect_golden(shot, ZENTARO_CONTROLS_GOLDENS "/scroll_bars.png");
  DestroyWindow(win);
}

// ---- A list box's scrolling ------------------------------------------------------------

class ListScrolling : public ScrollBars {
 protected:
  HWND list(DWORD style, int items, int rows, int width = 120) {
    HWND probe =
        CreateWindowEx(0, "ListBox", "", WS_CHILD, 0, 0, 10, 10, parent_, nullptr, nullptr);
    height_ = static_cast<int>(SendMessage(probe, LB_GETITEMHEIGHT, 0, 0));
    DestroyWindow(probe);
    HWND h = CreateWindowEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, width,
                            rows * height_, parent_,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(9)), nullptr);
    const char* names[] = {"alpha", "bravo", "charlie", "delta", "echo",   "foxtrot", "golf",
                           "hotel", "india", "juliett", "kilo",  "lima",   "mike",    "november",
                           "oscar", "papa",  "quebec",  "romeo", "sierra", "tango"};
    for (int i = 0; i < items; ++i)
      SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i % 20]));
    return h;
  }
  static int top(HWND h) { return static_cast<int>(SendMessage(h, LB_GETTOPINDEX, 0, 0)); }
  static int cur(HWND h) { return static_cast<int>(SendMessage(h, LB_GETCURSEL, 0, 0)); }
  static bool has(HWND h, DWORD bit) { return (GetWindowLongPtr(h, GWL_STYLE) & bit) != 0; }
  static int selchanges() {
    int n = 0;
    for (const Told& t : g_told) n += t.msg == WM_COMMAND && t.code == LBN_SELCHANGE;
    return n;
  }
  int height_ = 0;
};

TEST_F(ListScrolling, TheBarFollowsTheItemsAndTheTopIndexStaysWithinThem) {
  HWND few = list(WS_VSCROLL, 3, 5);
  EXPECT_FALSE(has(few, WS_VSCROLL));  // nothing to scroll: no bar
  HWND kept = list(WS_VSCROLL | LBS_DISABLENOSCROLL, 3, 5);
  EXPECT_TRUE(has(kept, WS_VSCROLL));  // kept, greyed
  for (int i = 0; i < 3; ++i) SendMessage(few, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
  EXPECT_TRUE(has(few, WS_VSCROLL));

  HWND h = list(WS_VSCROLL, 20, 5);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 19);
  EXPECT_EQ(si.nPage, 5u);
  struct Case {
    int set;
    LRESULT answer;
    int top;
  } cases[] = {{12, 0, 12}, {19, 0, 15}, {-1, LB_ERR, 15}, {20, LB_ERR, 15}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(c.set), 0), c.answer) << c.set;
    EXPECT_EQ(top(h), c.top) << c.set;
    EXPECT_EQ(GetScrollPos(h, SB_VERT), c.top) << c.set;
  }
  // choosing an item brings it into view
  SendMessage(h, LB_SETCURSEL, 17, 0);
  EXPECT_EQ(top(h), 13);
  SendMessage(h, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(top(h), 2);
  // deleting items pulls the top back so the last page stays full
  SendMessage(h, LB_SETTOPINDEX, 15, 0);
  for (int i = 0; i < 4; ++i) SendMessage(h, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(top(h), 11);
  SendMessage(h, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(top(h), 0);
  EXPECT_FALSE(has(h, WS_VSCROLL));
}

TEST_F(ListScrolling, TheUsersBarWheelKeysAndClicksScrollAndChoose) {
  HWND h = list(WS_VSCROLL | LBS_NOTIFY, 20, 5);
  RECT wr;
  GetWindowRect(h, &wr);
  // the bar's down arrow, then its page area below the thumb
  click(POINT{wr.right - 8, wr.bottom - 8});
  EXPECT_EQ(top(h), 1);
  click(POINT{wr.right - 8, wr.bottom - 20});
  EXPECT_EQ(top(h), 6);
  // the wheel: three items a notch, away from the user is up
  SetFocus(h);
  POINT mid = screen(h, 30, 2 * height_);
  platform::ui::user_mouse(mid, WM_MOUSEWHEEL, WHEEL_DELTA);
  pump();
  EXPECT_EQ(top(h), 3);
  platform::ui::user_mouse(mid, WM_MOUSEWHEEL, -2 * WHEEL_DELTA);
  pump();
  EXPECT_EQ(top(h), 9);
  // a click chooses the item under it
  g_told.clear();
  click(screen(h, 30, 2 * height_ + 1));
  EXPECT_EQ(cur(h), 11);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_EQ(selchanges(), 1);
  // keys move the choice and the view follows
  struct Key {
    UINT vk;
    int cur, top;
  } keys[] = {{VK_DOWN, 12, 9},   {VK_NEXT, 16, 12}, {VK_END, 19, 15}, {VK_DOWN, 19, 15},
              {VK_PRIOR, 15, 15}, {VK_UP, 14, 14},   {VK_HOME, 0, 0}};
  for (const Key& k : keys) {
    g_told.clear();
    platform::ui::user_key(h, k.vk);
    pump();
    EXPECT_EQ(cur(h), k.cur) << k.vk;
    EXPECT_EQ(top(h), k.top) << k.vk;
    EXPECT_EQ(selchanges(), k.vk == VK_DOWN && k.cur == 19 ? 0 : 1)
        << k.vk;  // told only of a change
  }
  // a typed letter goes to the next item that starts with it
  platform::ui::user_char(h, U'r');
  pump();
  EXPECT_EQ(cur(h), 17);  // romeo
  EXPECT_EQ(top(h), 13);
}

TEST_F(ListScrolling, AHorizontalExtentWiderThanTheListScrollsItSideways) {
  HWND h = list(WS_VSCROLL | WS_HSCROLL, 20, 6, 100);
  EXPECT_FALSE(has(h, WS_HSCROLL));  // no extent yet
  SendMessage(h, LB_SETHORIZONTALEXTENT, 300, 0);
  EXPECT_EQ(SendMessage(h, LB_GETHORIZONTALEXTENT, 0, 0), 300);
  ASSERT_TRUE(has(h, WS_HSCROLL));
  RECT rc;
  GetClientRect(h, &rc);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(h, SB_HORZ, &si);
  EXPECT_EQ(si.nMax, 299);
  EXPECT_EQ(static_cast<LONG>(si.nPage), rc.right);
  // the bar's page area right of the thumb: a client width sideways, then the end
  RECT wr;
  GetWindowRect(h, &wr);
  click(POINT{wr.left + 60, wr.bottom - 8});
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), rc.right);
  SendMessage(h, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), 300 - rc.right);
  SendMessage(h, LB_SETTOPINDEX, 3, 0);
  SendMessage(h, WM_HSCROLL, SB_LEFT, 0);
  SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessage(h, LB_SETCURSEL, 4, 0);
  RedrawWindow(parent_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(h, shot));
  testkit::expect_golden(shot, ZENTARO_CONTROLS_GOLDENS "/list_scrolled.png");
  // no extent: no horizontal bar, the picture back at its left edge
  SendMessage(h, LB_SETHORIZONTALEXTENT, 0, 0);
  EXPECT_FALSE(has(h, WS_HSCROLL));
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), 0);
}

// A drop-down list's keys: closed, they choose at once; open, they move the highlight and
// scroll the list, Enter chooses and Escape leaves the choice as it was.
TEST_F(ListScrolling, ADropDownListsKeysChooseAndItsOpenListScrolls) {
  DestroyWindow(list(0, 0, 1));  // measures an item
  int field = height_ + 8;
  HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 120,
                           field + 5 * height_, parent_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(11)), nullptr);
  const char* names[] = {"alpha", "bravo", "charlie", "delta", "echo",   "foxtrot", "golf",
                         "hotel", "india", "juliett", "kilo",  "lima",   "mike",    "november",
                         "oscar", "papa",  "quebec",  "romeo", "sierra", "tango"};
  for (const char* n : names) SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
  SetFocus(cb);
  auto combo_cur = [&] { return static_cast<int>(SendMessage(cb, CB_GETCURSEL, 0, 0)); };
  auto told = [&] {
    std::vector<int> out;
    for (const Told& t : g_told)
      if (t.msg == WM_COMMAND) out.push_back(t.code);
    return out;
  };
  struct Key {
    UINT vk;
    char32_t ch;
    int cur;
  } closed[] = {{VK_DOWN, 0, 0}, {VK_END, 0, 19}, {VK_UP, 0, 18},
                {VK_HOME, 0, 0}, {0, U'r', 17},   {VK_NEXT, 0, 17}};
  for (const Key& k : closed) {
    g_told.clear();
    if (k.ch)
      platform::ui::user_char(cb, k.ch);
    else
      platform::ui::user_key(cb, k.vk);
    pump();
    EXPECT_EQ(combo_cur(), k.cur) << k.vk;
    EXPECT_EQ(told(), k.vk == VK_NEXT ? std::vector<int>{} : std::vector<int>{CBN_SELCHANGE})
        << k.vk;
  }
  // open: the keys move the highlight only; Enter chooses it
  platform::ui::user_key(cb, VK_F4);
  pump();
  ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  g_told.clear();
  for (int i = 0; i < 5; ++i) platform::ui::user_key(cb, VK_UP);
  pump();
  EXPECT_EQ(combo_cur(), 17);
  EXPECT_TRUE(told().empty());
  platform::ui::user_key(cb, VK_RETURN);
  pump();
  EXPECT_EQ(combo_cur(), 12);
  EXPECT_EQ(told(), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  // Escape closes it and keeps the choice
  platform::ui::user_key(cb, VK_F4);
  platform::ui::user_key(cb, VK_DOWN);
  pump();
  g_told.clear();
  platform::ui::user_key(cb, VK_ESCAPE);
  pump();
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(combo_cur(), 12);
  EXPECT_EQ(told(), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // the open list shows five items from the chosen one's page; the wheel scrolls it and a
  // click on its first row takes the item shown there
  platform::ui::user_key(cb, VK_F4);
  pump();
  RECT wr;
  GetWindowRect(cb, &wr);
  POINT first_row{wr.left + 20, wr.top + field + 1 + height_ / 2};
  platform::ui::user_mouse(first_row, WM_MOUSEWHEEL, -WHEEL_DELTA);  // three items on
  platform::ui::user_mouse(first_row, WM_MOUSEMOVE);
  platform::ui::user_mouse(first_row, WM_LBUTTONDOWN);
  platform::ui::user_mouse(first_row, WM_LBUTTONUP);
  pump();
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(combo_cur(), 8 + 3);  // items 8..12 were shown (12 last), then 11..15
}

}  // namespace
