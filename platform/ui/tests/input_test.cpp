// Frames and input: the frame a window's styles give it, what the default procedure says a
// point is on, the user's mouse turned into messages (capture, double clicks, children),
// moving and sizing by the mouse within the window's limits, monitors and placement.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "platform/ui/input.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"

#include <atomic>
#include <thread>

namespace {

struct Event {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Event>* g_events;

// Records the mouse and frame messages; the sizer answers HTBOTTOMRIGHT within 10 pixels
// of its bottom-right corner and keeps its size between 150x100 and 300x200.
LRESULT recorder_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  bool mouse = (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) ||
               (msg >= WM_NCMOUSEMOVE && msg <= WM_NCRBUTTONDBLCLK) || msg == WM_SIZING ||
               msg == WM_ENTERSIZEMOVE || msg == WM_EXITSIZEMOVE || msg == WM_CAPTURECHANGED ||
               msg == WM_DISPLAYCHANGE || msg == WM_MOUSELEAVE || msg == WM_MOUSEHOVER ||
               msg == WM_MOUSEWHEEL || msg == WM_CHAR || msg == WM_KEYDOWN ||
               msg == WM_MOUSEACTIVATE;
  if (g_events && mouse) g_events->push_back({h, msg, w, l});
  if (GetWindowLongPtr(h, GWLP_USERDATA) == 1) {
    if (msg == WM_NCHITTEST) {
      RECT r;
      GetWindowRect(h, &r);
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      if (x >= r.right - 10 && x < r.right && y >= r.bottom - 10 && y < r.bottom)
        return HTBOTTOMRIGHT;
    }
    if (msg == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      mmi->ptMinTrackSize = POINT{150, 100};
      mmi->ptMaxTrackSize = POINT{300, 200};
      return 0;
    }
  }
  // user data 10 + MA_*: the window answers WM_MOUSEACTIVATE so
  if (msg == WM_MOUSEACTIVATE && GetWindowLongPtr(h, GWLP_USERDATA) > 10)
    return GetWindowLongPtr(h, GWLP_USERDATA) - 10;
  return DefWindowProc(h, msg, w, l);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events = &events;
    WNDCLASS wc;
    wc.lpfnWndProc = recorder_proc;
    wc.lpszClassName = "Recorder";
    RegisterClass(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "DoubleClicker";
    RegisterClass(&wc);
  }
  void TearDown() override {
    g_events = nullptr;
    platform::ui::set_monitors({});
  }
  HWND make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr,
            const char* cls = "Recorder") {
    return CreateWindowEx(0, cls, "Frame", style, x, y, cx, cy, parent, nullptr, nullptr);
  }
  void pump() {
    MSG m;
    for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n)
      DispatchMessage(&m);
  }
  std::vector<Event> of(UINT msg) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.msg == msg) out.push_back(e);
    return out;
  }
  static RECT rect_of(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  static std::string str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  }

  std::vector<Event> events;
};

TEST_F(Input, TheFrameOfEachStyleSurroundsTheClientArea) {
  struct Case {
    DWORD style, ex;
    RECT want;  // AdjustWindowRectEx of {0, 0, 100, 50}
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, {-4, -23, 104, 54}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {-3, -22, 103, 53}},
      {WS_POPUP | WS_BORDER, 0, {-1, -1, 101, 51}},
      {WS_POPUP, 0, {0, 0, 100, 50}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {-2, -2, 102, 52}},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {-3, -18, 103, 53}},
      {WS_POPUP | WS_DLGFRAME, WS_EX_CLIENTEDGE, {-5, -5, 105, 55}},
  };
  for (const Case& c : cases) {
    RECT r{0, 0, 100, 50};
    AdjustWindowRectEx(&r, c.style, FALSE, c.ex);
    EXPECT_EQ(str(r), str(c.want)) << std::hex << c.style << " " << c.ex;
    // a window of that rectangle has exactly that client area, where the frame says
    HWND h = CreateWindowEx(c.ex, "Recorder", "", c.style, 200 + r.left, 100 + r.top,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(str(client), "0,0,100,50");
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x, 200);
    EXPECT_EQ(origin.y, 100);
    DestroyWindow(h);
  }
  // scroll bars come out of the client area, not around it
  HWND bars = make(WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 50);
  RECT client;
  GetClientRect(bars, &client);
  EXPECT_EQ(str(client), "0,0,84,34");
  DestroyWindow(bars);
}

TEST_F(Input, TheDefaultHitTestNamesEachPartOfTheFrame) {
  HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 120);  // client from (104, 123)
  struct Case {
    int x, y;
    LRESULT want;
  } cases[] = {
      {150, 150, HTCLIENT}, {101, 101, HTTOPLEFT},   {298, 218, HTBOTTOMRIGHT},
      {200, 101, HTTOP},    {101, 170, HTLEFT},      {298, 170, HTRIGHT},
      {200, 218, HTBOTTOM}, {200, 110, HTCAPTION},   {107, 112, HTSYSMENU},
      {288, 112, HTCLOSE},  {270, 112, HTMAXBUTTON}, {254, 112, HTMINBUTTON},
      {99, 150, HTNOWHERE}, {300, 150, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(c.x), WORD(c.y))), c.want)
        << c.x << "," << c.y;
  // a frame without WS_THICKFRAME is a border, not a handle to size by
  HWND dialog = make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 400, 100, 100, 80);
  EXPECT_EQ(SendMessage(dialog, WM_NCHITTEST, 0, MAKELPARAM(400, 150)), HTBORDER);
  DestroyWindow(dialog);
  DestroyWindow(h);
}

TEST_F(Input, TheCaptionsBoxesMinimiseMaximiseAndRestoreTheWindowOnAClick) {
  auto click = [&](POINT p) {
    platform::ui::user_mouse(p, WM_LBUTTONDOWN);
    platform::ui::user_mouse(p, WM_LBUTTONUP);
    pump();
  };
  // the boxes' places counted from the window's top right corner (as in the hit test above)
  auto box = [](HWND h, int from_right) {
    RECT r = rect_of(h);
    return POINT{r.right - from_right, r.top + 12};
  };
  HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 120);
  click(box(h, 46));
  EXPECT_TRUE(IsIconic(h));
  ShowWindow(h, SW_RESTORE);
  click(box(h, 30));
  EXPECT_TRUE(IsZoomed(h));
  click(box(h, 30));  // maximised, the box restores
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(str(rect_of(h)), "100,100,300,220");
  DestroyWindow(h);
  // a box the style leaves out does nothing
  HWND fixed = make((WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX) | WS_VISIBLE, 100, 100, 200, 120);
  click(box(fixed, 46));
  EXPECT_FALSE(IsIconic(fixed));
  DestroyWindow(fixed);
}

TEST_F(Input, DragsSizeWithinTheWindowsLimitsAndMoveByTheCaption) {
  // a frameless window that answers HTBOTTOMRIGHT in its corner
  HWND sizer = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  SetWindowLongPtr(sizer, GWLP_USERDATA, 1);
  platform::ui::user_drag(POINT{295, 245}, POINT{395, 345});  // asks for 300x250
  pump();
  EXPECT_EQ(str(rect_of(sizer)), "100,100,400,300");  // 200 high at most
  ASSERT_FALSE(of(WM_SIZING).empty());
  EXPECT_EQ(of(WM_SIZING).back().w, WMSZ_BOTTOMRIGHT);
  platform::ui::user_drag(POINT{395, 295}, POINT{150, 120});  // asks for 55x20
  pump();
  EXPECT_EQ(str(rect_of(sizer)), "100,100,250,200");  // 150x100 at least
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(of(WM_ENTERSIZEMOVE).size(), 2u);
  EXPECT_EQ(of(WM_EXITSIZEMOVE).size(), 2u);
  DestroyWindow(sizer);

  // the caption moves a framed window; its size stays
  HWND framed = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 120);
  platform::ui::user_drag(POINT{150, 70}, POINT{180, 110});
  pump();
  EXPECT_EQ(str(rect_of(framed)), "80,100,280,220");
  // Escape during a drag puts the window back
  platform::ui::user_mouse(POINT{180, 110}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{300, 300}, WM_MOUSEMOVE);
  platform::ui::user_key(framed, VK_ESCAPE);
  pump();
  EXPECT_EQ(str(rect_of(framed)), "80,100,280,220");
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(framed);
}

TEST_F(Input, TheMouseReachesTheWindowUnderItOrTheCaptureInClientCoordinates) {
  platform::ScopedVirtualClock clock;
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top, "DoubleClicker");
  platform::ui::user_mouse(POINT{125, 115}, WM_LBUTTONDOWN);
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  platform::ui::user_mouse(POINT{125, 115}, WM_LBUTTONUP);
  pump();
  auto downs = of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(downs[0].l), 5);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].l), 5);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 125);
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);

  // a second press soon after and near is a double click for a class that asks for them,
  // and the third press is a plain one again
  events.clear();
  clock->advance(100);
  for (int i = 0; i < 2; ++i) {
    platform::ui::user_mouse(POINT{126, 116}, WM_LBUTTONDOWN);
    platform::ui::user_mouse(POINT{126, 116}, WM_LBUTTONUP);
  }
  pump();
  EXPECT_EQ(of(WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(of(WM_LBUTTONDOWN).size(), 1u);
  // too late, or on a window whose class does not ask: two presses
  events.clear();
  clock->advance(1000);
  platform::ui::user_mouse(POINT{126, 116}, WM_LBUTTONDOWN);
  clock->advance(GetDoubleClickTime() + 1);
  platform::ui::user_mouse(POINT{126, 116}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{250, 150}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{250, 150}, WM_LBUTTONDOWN);
  pump();
  EXPECT_EQ(of(WM_LBUTTONDBLCLK).size(), 0u);
  EXPECT_EQ(of(WM_LBUTTONDOWN).size(), 4u);

  // with the capture, the mouse far outside still goes to it, in its client coordinates
  events.clear();
  SetCapture(child);
  platform::ui::user_mouse(POINT{10, 20}, WM_MOUSEMOVE);
  pump();
  auto moves = of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(moves[0].l), 10 - 120);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].l), 20 - 110);
  // a window that goes away lets go of it, and is told
  DestroyWindow(child);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(of(WM_CAPTURECHANGED).size(), 1u);
  // over no window, nothing arrives; points map between windows and the screen
  events.clear();
  platform::ui::user_mouse(POINT{700, 700}, WM_LBUTTONDOWN);
  pump();
  EXPECT_TRUE(of(WM_LBUTTONDOWN).empty());
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), top);
  EXPECT_EQ(WindowFromPoint(POINT{700, 700}), nullptr);
  POINT pts[2] = {{0, 0}, {10, 10}};
  MapWindowPoints(top, nullptr, pts, 2);
  EXPECT_EQ(pts[1].x, 110);
  EXPECT_EQ(pts[1].y, 110);
  DestroyWindow(top);
}

TEST_F(Input, APressLookedAtBeforeItIsTakenIsStillOnePress) {
  platform::ScopedVirtualClock clock;
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top, "DoubleClicker");
  HWND other = make(WS_POPUP | WS_VISIBLE, 400, 100, 100, 100);
  SetActiveWindow(other);
  pump();
  events.clear();
  // A loop that peeks (leaving the press queued), one that asks only for other messages,
  // then the take: one press, one activation, no double click; a second press is still one.
  platform::ui::user_mouse(POINT{125, 115}, WM_LBUTTONDOWN);
  MSG m;
  for (int look = 0; look < 3; ++look) {
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN)) << look;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  }
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
  DispatchMessage(&m);
  platform::ui::user_mouse(POINT{125, 115}, WM_LBUTTONUP);
  pump();
  // (the child asked, and it asked its parent)
  ASSERT_EQ(of(WM_MOUSEACTIVATE).size(), 2u);
  EXPECT_EQ(of(WM_MOUSEACTIVATE)[0].hwnd, child);
  EXPECT_EQ(of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(of(WM_LBUTTONDBLCLK).size(), 0u);
  EXPECT_EQ(GetActiveWindow(), top);
  clock->advance(100);
  platform::ui::user_mouse(POINT{125, 115}, WM_LBUTTONDOWN);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  pump();
  EXPECT_EQ(of(WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(of(WM_LBUTTONDBLCLK)[0].hwnd, child);
  DestroyWindow(other);
  DestroyWindow(top);
}

TEST_F(Input, ATrackedWindowHearsOnceThatTheMouseRestsInItAndThatItLeft) {
  platform::ScopedVirtualClock clock;
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top);
  auto track = [&](DWORD flags, DWORD hover_ms = HOVER_DEFAULT) {
    TRACKMOUSEEVENT t;
    t.dwFlags = flags;
    t.hwndTrack = child;
    t.dwHoverTime = hover_ms;
    return TrackMouseEvent(&t);
  };
  platform::ui::user_mouse(POINT{130, 120}, WM_MOUSEMOVE);
  pump();
  ASSERT_TRUE(track(TME_LEAVE | TME_HOVER, 100));
  // a small move keeps the mouse resting; the hover comes once, in client coordinates
  clock->advance(60);
  platform::ui::user_mouse(POINT{131, 121}, WM_MOUSEMOVE);
  pump();
  EXPECT_TRUE(of(WM_MOUSEHOVER).empty());
  clock->advance(50);
  pump();
  clock->advance(1000);
  pump();
  auto hovers = of(WM_MOUSEHOVER);
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(hovers[0].l), 11);
  EXPECT_EQ(GET_Y_LPARAM(hovers[0].l), 11);
  TRACKMOUSEEVENT q;
  q.dwFlags = TME_QUERY;
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.dwFlags, TME_LEAVE);  // the hover was told; the leave is still asked for

  // onto the parent: the leave comes once, before the parent's moves
  events.clear();
  platform::ui::user_mouse(POINT{250, 150}, WM_MOUSEMOVE);
  platform::ui::user_mouse(POINT{260, 150}, WM_MOUSEMOVE);
  pump();
  ASSERT_EQ(of(WM_MOUSELEAVE).size(), 1u);
  EXPECT_EQ(events.front().msg, UINT(WM_MOUSELEAVE));
  EXPECT_EQ(events.front().hwnd, child);
  // asked while the mouse is elsewhere: told at once
  events.clear();
  ASSERT_TRUE(track(TME_LEAVE));
  pump();
  EXPECT_EQ(of(WM_MOUSELEAVE).size(), 1u);

  // a move out of the resting box starts the wait again; a cancelled leave is not told
  events.clear();
  platform::ui::user_mouse(POINT{130, 120}, WM_MOUSEMOVE);
  pump();
  ASSERT_TRUE(track(TME_LEAVE | TME_HOVER, 100));
  clock->advance(60);
  platform::ui::user_mouse(POINT{140, 120}, WM_MOUSEMOVE);
  pump();
  clock->advance(60);
  pump();
  EXPECT_TRUE(of(WM_MOUSEHOVER).empty());
  clock->advance(50);
  pump();
  EXPECT_EQ(of(WM_MOUSEHOVER).size(), 1u);
  ASSERT_TRUE(track(TME_CANCEL | TME_LEAVE));
  platform::ui::user_mouse(POINT{250, 150}, WM_MOUSEMOVE);
  pump();
  EXPECT_TRUE(of(WM_MOUSELEAVE).empty());
  DestroyWindow(top);
}

TEST_F(Input, AKeyTypesTheCharacterTheKeyboardGaveAndTheWheelTurnsTheFocus) {
  platform::ScopedVirtualClock clock;
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND field = make(WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top);
  HWND other = make(WS_CHILD | WS_VISIBLE, 120, 10, 50, 40, top);
  SetFocus(field);
  platform::ui::user_char(field, U'é', 'E');
  platform::ui::user_char(field, U'!', '1');
  platform::ui::user_char(field, U'語');  // no key: VK_PACKET
  platform::ui::user_key(field, 'A');     // a plain key still types its own letter
  platform::ui::user_mouse(POINT{250, 130}, WM_MOUSEWHEEL, -WHEEL_DELTA);
  MSG m;
  for (int n = 0; n < 100 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  std::vector<WPARAM> keys, chars;
  for (const Event& e : of(WM_KEYDOWN)) keys.push_back(e.w);
  for (const Event& e : of(WM_CHAR)) chars.push_back(e.w);
  EXPECT_EQ(keys, (std::vector<WPARAM>{'E', '1', VK_PACKET, 'A'}));
  EXPECT_EQ(chars, (std::vector<WPARAM>{U'é', U'!', U'語', 'a'}));
  // the wheel over another child goes to the focus, which passes it on to its parent
  auto wheels = of(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].hwnd, field);
  EXPECT_EQ(wheels[1].hwnd, top);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].w), -WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(wheels[0].l), 250);  // screen coordinates
  EXPECT_EQ(GET_Y_LPARAM(wheels[0].l), 130);
  (void)other;
  DestroyWindow(top);
}

// Keeps the cursor it was given, as a window that fixes its cursor does.
HCURSOR g_kept;
LRESULT keeper_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SETCURSOR && g_kept) {
    SetCursor(g_kept);
    return TRUE;
  }
  return recorder_proc(h, msg, w, l);
}
std::vector<HCURSOR>* g_cursors;
void note_cursor(HCURSOR c) {
  if (g_cursors) g_cursors->push_back(c);
}

TEST_F(Input, AKeyReleasedAfterItsWindowWentIsNotLeftDown) {
  // Ctrl+Q typed; the window goes (as a key's command may close it) once Ctrl went down,
  // before the releases are taken
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  SetFocus(top);
  platform::ui::user_keys(top, {VK_CONTROL, 'Q'});
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_CONTROL));
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  DestroyWindow(top);
  pump();
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState('Q'), 0);  // never taken: never down
}

TEST_F(Input, APressActivatesItsTopLevelWindowUnlessTheWindowAnswersOtherwise) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, a);
  HWND b = make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
  auto press = [&](POINT pt) {
    events.clear();
    platform::ui::user_mouse(pt, WM_LBUTTONDOWN);
    platform::ui::user_mouse(pt, WM_LBUTTONUP);
    pump();
  };
  SetActiveWindow(b);
  // the child asks its parent, which has no answer of its own: the window is activated and
  // the press reaches the child
  press(POINT{120, 120});
  EXPECT_EQ(GetActiveWindow(), a);
  auto asked = of(WM_MOUSEACTIVATE);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].hwnd, child);
  EXPECT_EQ(asked[1].hwnd, a);
  EXPECT_EQ(asked[0].w, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(asked[0].l, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(of(WM_LBUTTONDOWN).size(), 1u);
  // the active window is not asked again
  press(POINT{120, 120});
  EXPECT_TRUE(of(WM_MOUSEACTIVATE).empty());
  // each answer: activated or not, and whether the press arrives
  struct Case {
    LRESULT answer;
    bool activated, arrives;
  };
  for (const Case& c :
       {Case{MA_ACTIVATE, true, true}, Case{MA_ACTIVATEANDEAT, true, false},
        Case{MA_NOACTIVATE, false, true}, Case{MA_NOACTIVATEANDEAT, false, false}}) {
    SetActiveWindow(a);
    SetWindowLongPtr(b, GWLP_USERDATA, 10 + c.answer);
    press(POINT{350, 150});
    EXPECT_EQ(GetActiveWindow() == b, c.activated) << c.answer;
    EXPECT_EQ(of(WM_LBUTTONDOWN).size(), c.arrives ? 1u : 0u) << c.answer;
    EXPECT_EQ(of(WM_LBUTTONUP).size(), 1u) << c.answer;  // the release is not the press
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(Input, TheWindowUnderTheMouseChoosesTheCursor) {
  platform::ScopedVirtualClock clock;
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), beam = LoadCursor(nullptr, IDC_IBEAM),
          cross = LoadCursor(nullptr, IDC_CROSS);
  WNDCLASS wc;
  wc.lpfnWndProc = recorder_proc;
  wc.lpszClassName = "TextLike";
  wc.hCursor = beam;
  RegisterClass(&wc);
  wc.lpszClassName = "ArrowFrame";
  wc.hCursor = arrow;
  RegisterClass(&wc);
  wc.lpfnWndProc = keeper_proc;
  wc.lpszClassName = "Keeper";
  wc.hCursor = nullptr;
  RegisterClass(&wc);
  HWND top = make(WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 200, 100, nullptr, "ArrowFrame");
  HWND text = make(WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top, "TextLike");
  HWND keeper = make(WS_CHILD | WS_VISIBLE, 100, 10, 50, 40, top, "Keeper");
  SetCursor(nullptr);
  std::vector<HCURSOR> cursors;
  g_cursors = &cursors;
  platform::ui::set_cursor_listener(note_cursor);
  struct Case {
    POINT at;
    HCURSOR want;
  } cases[] = {
      {{130, 120}, beam},                               // the child's class cursor
      {{250, 170}, arrow},                              // the parent's
      {{101, 150}, LoadCursor(nullptr, IDC_SIZEWE)},    // a sizing edge
      {{101, 101}, LoadCursor(nullptr, IDC_SIZENWSE)},  // its corner
  };
  for (const Case& c : cases) {
    platform::ui::user_mouse(c.at, WM_MOUSEMOVE);
    pump();
    EXPECT_EQ(GetCursor(), c.want) << c.at.x << "," << c.at.y;
  }
  // a window that keeps a cursor of its own answers for itself
  g_kept = cross;
  platform::ui::user_mouse(POINT{230, 120}, WM_MOUSEMOVE);
  pump();
  EXPECT_EQ(GetCursor(), cross);
  g_kept = nullptr;
  // the presenter heard of each change once
  EXPECT_EQ(cursors, (std::vector<HCURSOR>{beam, arrow, LoadCursor(nullptr, IDC_SIZEWE),
                                           LoadCursor(nullptr, IDC_SIZENWSE), cross}));
  platform::ui::set_cursor_listener(nullptr);
  g_cursors = nullptr;
  (void)text;
  (void)keeper;
  DestroyWindow(top);
}

TEST_F(Input, TheDisplayModeChangesToAListedModeAndBack) {
  platform::ui::set_monitors({{{0, 0, 1024, 768}, {0, 0, 1024, 740}}});
  HWND top = make(WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
  DEVMODE lasting;
  ASSERT_TRUE(EnumDisplaySettings(nullptr, ENUM_REGISTRY_SETTINGS, &lasting));
  EXPECT_EQ(lasting.dmPelsWidth, 1024u);
  EXPECT_EQ(lasting.dmBitsPerPel, 32u);
  // the modes 0, 1, 2 ... hold 800 x 600 at 32 bits
  DEVMODE m;
  DWORD found = ~0u;
  for (DWORD i = 0; EnumDisplaySettings(nullptr, i, &m); ++i)
    if (m.dmPelsWidth == 800 && m.dmPelsHeight == 600 && m.dmBitsPerPel == 32) found = i;
  ASSERT_NE(found, ~0u);
  ASSERT_TRUE(EnumDisplaySettings(nullptr, found, &m));
  m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  EXPECT_EQ(ChangeDisplaySettings(&m, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);  // a test changes nothing
  EXPECT_EQ(ChangeDisplaySettings(&m, CDS_RESET | CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 572);  // the work area keeps its margin
  auto changes = of(WM_DISPLAYCHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].w, 32u);
  EXPECT_EQ(LOWORD(changes[0].l), 800);
  EXPECT_EQ(HIWORD(changes[0].l), 600);
  DEVMODE now;
  EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &now);
  EXPECT_EQ(now.dmPelsWidth, 800u);
  // a mode not in the list is refused and changes nothing
  DEVMODE odd = m;
  odd.dmPelsWidth = 801;
  EXPECT_EQ(ChangeDisplaySettings(&odd, 0), DISP_CHANGE_BADMODE);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // back to what was kept before
  EXPECT_EQ(ChangeDisplaySettings(&lasting, CDS_RESET | CDS_UPDATEREGISTRY),
            DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(of(WM_DISPLAYCHANGE).size(), 2u);
  DestroyWindow(top);
}

TEST_F(Input, AProgramsKeysAndMouseArriveAsTheUsers) {
  platform::ScopedVirtualClock clock;
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 256, 192);
  HWND field = make(WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top);
  SetForegroundWindow(top);
  SetFocus(field);
  INPUT in[5];
  in[0].type = in[1].type = in[2].type = INPUT_KEYBOARD;
  in[0].ki.wVk = 'A';
  in[1].ki.wVk = 'A';
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  in[2].ki.wScan = u'ß';
  in[2].ki.dwFlags = KEYEVENTF_UNICODE;
  in[3].type = in[4].type = INPUT_MOUSE;
  // the middle of the child, in units of a 65536th of the screen (1024 x 768)
  in[3].mi.dx = 45 * 65536 / 1024 + 1;
  in[3].mi.dy = 30 * 65536 / 768 + 1;
  in[3].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN;
  in[4].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  EXPECT_EQ(SendInput(5, in, sizeof(INPUT)), 5u);
  EXPECT_EQ(SendInput(1, in, 3), 0u);
  keybd_event(VK_RETURN, 0, 0, 0);
  MSG msg;
  for (int n = 0; n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  std::vector<WPARAM> chars;
  for (const Event& e : of(WM_CHAR)) {
    EXPECT_EQ(e.hwnd, field);
    chars.push_back(e.w);
  }
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', u'ß', VK_RETURN}));
  auto downs = of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, field);
  EXPECT_EQ(GET_X_LPARAM(downs[0].l), 25);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].l), 20);
  EXPECT_EQ(of(WM_LBUTTONUP).size(), 1u);
  DestroyWindow(top);
}

TEST_F(Input, AnAttachedThreadSharesTheFocusOfTheOther) {
  HWND mine = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  SetFocus(mine);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<DWORD> tid{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    HWND w = CreateWindowEx(0, "Recorder", "Other", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100,
                            nullptr, nullptr, nullptr);
    SetFocus(w);
    theirs = w;
    tid = platform::ui::current_thread_id();
    while (!done) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      std::this_thread::yield();
    }
    DestroyWindow(w);
  });
  while (!tid) std::this_thread::yield();
  const DWORD me = platform::ui::current_thread_id();
  EXPECT_FALSE(AttachThreadInput(me, me, TRUE));
  EXPECT_FALSE(AttachThreadInput(me, 0x7FFFFFF0, TRUE));
  EXPECT_FALSE(AttachThreadInput(me, tid, FALSE));  // not attached
  ASSERT_TRUE(AttachThreadInput(me, tid, TRUE));
  EXPECT_EQ(GetFocus(), theirs.load());
  SetFocus(mine);  // changes the shared focus
  GUITHREADINFO gi;
  ASSERT_TRUE(GetGUIThreadInfo(tid, &gi));
  EXPECT_EQ(gi.hwndFocus, mine);
  EXPECT_TRUE(AttachThreadInput(me, tid, FALSE));
  SetFocus(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);  // its own again
  done = true;
  other.join();
  DestroyWindow(mine);
}

TEST_F(Input, APlacementOnNoMonitorComesBackOnTheNearestOne) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
  platform::ui::set_monitors(
      {{{0, 0, 1024, 768}, {0, 0, 1024, 740}}, {{1024, 0, 2048, 768}, {1024, 0, 2048, 768}}});
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2048);
  EXPECT_FALSE(of(WM_DISPLAYCHANGE).empty());
  struct Case {
    RECT saved;
    const char* back;
  } cases[] = {
      {{3000, 100, 3200, 200}, "1848,100,2048,200"},  // right of the second: to its right edge
      {{-500, -400, -300, -300}, "0,0,200,100"},      // up left of the first
      {{100, 900, 300, 1000}, "100,640,300,740"},     // under the first: onto its work area
      {{1500, 50, 1700, 150}, "1500,50,1700,150"},    // on the second: stays
      {{-3000, 0, 3000, 500}, "-3000,0,3000,500"},    // over both: stays
  };
  for (const Case& c : cases) {
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = c.saved;
    ASSERT_TRUE(SetWindowPlacement(h, &wp));
    EXPECT_EQ(str(rect_of(h)), c.back) << str(c.saved);
    WINDOWPLACEMENT now;
    ASSERT_TRUE(GetWindowPlacement(h, &now));
    EXPECT_EQ(str(now.rcNormalPosition), c.back);
  }
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);  // the larger part lies on the first
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);
  DestroyWindow(h);
}

TEST_F(Input, TheClassicFrameAndCaptionAreDrawnAroundTheClientArea) {
  // an inactive window with every caption box
  HWND h = CreateWindowEx(0, "Recorder", "Zentaro", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 80,
                          nullptr, nullptr, nullptr);
  pump();
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(h, shot));
  EXPECT_EQ(shot.at(75, 10) & 0xFFFFFF, 0x808080u);  // the inactive caption's grey
  EXPECT_EQ(shot.at(80, 50) & 0xFFFFFF, 0xFFFFFFu);  // the client area, erased
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_UI_GOLDENS) / "frame.png");
  DestroyWindow(h);
}

TEST_F(Input, ACaptionIsDrawnAgainWhenItsWindowBecomesActiveOrNoLonger) {
  // both drawn first; then the active window changes, by the program and by the desktop
  HWND a = CreateWindowEx(0, "Recorder", "A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 80,
                          nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, "Recorder", "B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 0, 160, 80,
                          nullptr, nullptr, nullptr);
  pump();
  auto caption = [](HWND h) {
    platform::gdi::Surface shot;
    return platform::ui::capture_window(h, shot) ? shot.at(30, 10) & 0xFFFFFFu : 0u;
  };
  const uint32_t active = 0x000080, inactive = 0x808080;
  struct Step {
    const char* what;
    std::function<void()> act;
    uint32_t a, b;
  } steps[] = {
      {"the program activates A", [&] { SetActiveWindow(a); }, active, inactive},
      {"the program activates B", [&] { SetActiveWindow(b); }, inactive, active},
      {"the keyboard goes to another program", [&] { platform::ui::user_activate(b, false); },
       inactive, inactive},
      {"the desktop gives A the keyboard", [&] { platform::ui::user_activate(a, true); }, active,
       inactive},
  };
  for (const Step& s : steps) {
    s.act();
    pump();
    EXPECT_EQ(caption(a), s.a) << s.what;
    EXPECT_EQ(caption(b), s.b) << s.what;
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
