// The frame's default handling: which part of the window a point is on, the classic frame
// and caption drawn, and the loop that moves or sizes a window while the button is down.
#include <algorithm>
#include <string>

#include "core/local.h"
#include "input/input.h"
#include "platform/gdi.h"
#include "platform/ui/extension.h"
#include "platform/ui/input.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "platform/ui/pictures.h"

namespace platform::ui::detail {

namespace {

// Filled by one frame_info call, so that hit-testing and painting work from the same measures. The
// insets and the bar count from the window's own corner, while the window rectangle is in screen
// coordinates and has to be subtracted first.
struct FrameInfo {
  DWORD style = 0, ex = 0;
  RECT window;  // screen
  RECT in;      // the frame's insets
  int bar = 0;  // the menu bar's room between the caption and the client area
};

// False when the window has no rectangle to give; the insets and bar are then not filled in, so
// both callers stop at once.
bool frame_info(HWND hwnd, FrameInfo* f) {
  f->style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  f->ex = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
  if (!GetWindowRect(hwnd, &f->window)) return false;
  f->in = frame_insets(f->style, f->ex);
  f->bar = menu_bar_height(hwnd);
  return true;
}

// The outer border alone, without the sunken client edge that frame_insets adds to it: a sizable
// window with a client edge has a left inset of 4 + 2 = 6, and this gives 4.
int border_of(const FrameInfo& f) {
  return frame_insets(f.style, f.ex & ~WS_EX_CLIENTEDGE)
      .left;  // the left side has no caption or bar
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain test for nonzero
// would give a caption to a window that has just a border.
bool has_caption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The caption bar and its boxes, in window coordinates.
struct Caption {
  RECT bar{}, sysmenu{}, close{}, max{}, min{};
};

// Meant for a window that has a caption; callers check has_caption first. For a sizable window 200
// wide without a client edge, b is 4 and the top inset 23, so the bar is 18 high: {4, 4, 196, 22},
// with the line at y 22. The boxes are 18 - 2 = 16 wide, so close spans x 178 to 194, maximize 160
// to 176 and minimize 144 to 160.
Caption caption_of(const FrameInfo& f) {
  Caption c;
  int b = border_of(f), w = f.window.right - f.window.left;
  int height = f.in.top - b - 1;  // the line under it is the frame's
  c.bar = RECT{b, b, w - b, b + height};
  int box = GetSystemMetrics(SM_CXSIZE) - 2, top = c.bar.top + 2, bottom = c.bar.bottom - 2;
  // Without a system menu the four boxes stay empty rectangles, which in() does not hit and
  // draw_box skips.
  if (f.style & WS_SYSMENU) {
    c.sysmenu =
        RECT{c.bar.left + 1, c.bar.top + 1, c.bar.left + 1 + (bottom - top) + 2, c.bar.bottom - 1};
    c.close = RECT{c.bar.right - 2 - box, top, c.bar.right - 2, bottom};
    // Either style lays out both boxes; WM_NCLBUTTONUP checks the style again before it sends the
    // command of one.
    if (f.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
      c.max = RECT{c.close.left - 2 - box, top, c.close.left - 2, bottom};
      c.min = RECT{c.max.left - box, top, c.max.left, bottom};
    }
  }
  return c;
}

// Right and bottom are outside, so two rectangles that share an edge do not both claim a point,
// and an empty one contains none.
bool in(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The tests run from the inside out and the first match wins: client area, scroll bars, border,
// menu bar, caption. What none of them claims, such as the corner between two scroll bars, is
// HTNOWHERE.
LRESULT hit_test(HWND hwnd, POINT screen) {
  FrameInfo f;
  if (!frame_info(hwnd, &f) || !in(f.window, screen)) return HTNOWHERE;
  int w = f.window.right - f.window.left, h = f.window.bottom - f.window.top;
  POINT p{screen.x - f.window.left, screen.y - f.window.top};
  // The right and bottom insets already hold the room of the scroll bars, so a bar begins exactly
  // where this rectangle ends.
  RECT client{f.in.left, f.in.top + f.bar, w - f.in.right, h - f.in.bottom};
  if (in(client, p)) return HTCLIENT;
  if (f.style & WS_VSCROLL && p.x >= client.right &&
      p.x < client.right + GetSystemMetrics(SM_CXVSCROLL) && p.y >= client.top &&
      p.y < client.bottom)
    return HTVSCROLL;
  if (f.style & WS_HSCROLL && p.y >= client.bottom &&
      p.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL) && p.x >= client.left &&
      p.x < client.right)
    return HTHSCROLL;
  int b = border_of(f);
  bool on_border = p.x < b || p.y < b || p.x >= w - b || p.y >= h - b;
  if (on_border) {
    // HTBORDER lies outside the range HTLEFT to HTBOTTOMRIGHT that starts sizing, so pressing on a
    // fixed border moves nothing.
    if (!(f.style & WS_THICKFRAME)) return HTBORDER;
    // A corner reaches along the border by a caption button and the border itself: 18 + 4 = 22
    // pixels for a sizable frame. On the top border x = 10 is then HTTOPLEFT and x = 30 is HTTOP.
    int corner = GetSystemMetrics(SM_CXSIZE) + b;
    bool left = p.x < corner, right = p.x >= w - corner, top = p.y < corner,
         bottom = p.y >= h - corner;
    if (p.y < b) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (p.y >= h - b) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < b) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // The top inset counts the client edge, but the menu bar sits above that edge, so the edge is
  // taken off again. With a top inset of 25, an edge of 2 and a bar of 19, the menu has rows 23 to
  // 41, the edge 42 and 43, and the client area starts at 44.
  int edge = (f.ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CYEDGE) : 0;
  if (f.bar && p.y >= f.in.top - edge && p.y < f.in.top - edge + f.bar) return HTMENU;
  if (has_caption(f.style)) {
    // The boxes lie inside the caption, so they are tested before the rest of it counts as
    // HTCAPTION.
    Caption c = caption_of(f);
    if (in(c.sysmenu, p)) return HTSYSMENU;
    if (in(c.close, p)) return HTCLOSE;
    if (in(c.max, p)) return HTMAXBUTTON;
    if (in(c.min, p)) return HTMINBUTTON;
    if (p.y < f.in.top) return HTCAPTION;
  }
  return HTNOWHERE;
}

// A caption box: raised, with a glyph of lines.
void draw_box(HDC dc, RECT r, int glyph) {
  if (IsRectEmpty(&r)) return;
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int l = r.left + 4, t = r.top + 3, rr = r.right - 5, bb = r.bottom - 4;
  switch (glyph) {
    case 0:  // close: a cross
      MoveToEx(dc, l, t, nullptr);
      // LineTo leaves out its end point, so each stroke aims one pixel past the corner it has to
      // cover.
      LineTo(dc, rr + 1, bb + 1);
      MoveToEx(dc, rr, t, nullptr);
      LineTo(dc, l - 1, bb + 1);
      break;
    case 1:  // maximize: a window
      MoveToEx(dc, l, t, nullptr);
      LineTo(dc, rr, t);
      // A second line under the first makes the top of the little window two pixels thick, like a
      // title bar.
      MoveToEx(dc, l, t + 1, nullptr);
      LineTo(dc, rr, t + 1);
      LineTo(dc, rr, bb);
      LineTo(dc, l, bb);
      LineTo(dc, l, t);
      break;
    default:  // minimize: a bar
      MoveToEx(dc, l, bb, nullptr);
      LineTo(dc, rr, bb);
      MoveToEx(dc, l, bb - 1, nullptr);
      LineTo(dc, rr, bb - 1);
  }
  // The pen must be out of the DC before it is deleted, since GDI does not delete a selected
  // object.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws in window coordinates from the outside in: border, caption with its icon, boxes and title,
// then the client edge and the scroll bars.
void paint_frame(HWND hwnd) {
  FrameInfo f;
  if (!frame_info(hwnd, &f)) return;
  int w = f.window.right - f.window.left, h = f.window.bottom - f.window.top;
  int b = border_of(f);
  // With nothing to draw, the window DC is not even asked for.
  if (b == 0 && !has_caption(f.style) && !(f.ex & WS_EX_CLIENTEDGE) &&
      !(f.style & (WS_HSCROLL | WS_VSCROLL)))
    return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT all{0, 0, w, h};
  if (f.style & (WS_THICKFRAME | WS_DLGFRAME) || (f.ex & WS_EX_DLGMODALFRAME)) {
    RECT r = all;
    // BF_ADJUST shrinks r by the two pixels of the raised edge; the loop from 2 to b then fills
    // what is left of the border, two rings for a sizable frame (b = 4) and one for a dialog frame
    // (b = 3).
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    HBRUSH face = GetSysColorBrush((f.style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_3DFACE);
    for (int i = 2; i < b; ++i) {
      FrameRect(dc, &r, face);
      InflateRect(&r, -1, -1);
    }
  } else if (f.style & WS_BORDER) {
    FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  if (has_caption(f.style)) {
    Caption c = caption_of(f);
    // the active window of its thread (an owner whose popup is active is not)
    bool active = GetActiveWindow() == hwnd;
    FillRect(dc, &c.bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{c.bar.left, c.bar.bottom, c.bar.right, c.bar.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
    if (!IsRectEmpty(&c.sysmenu)) {
      // the window's small icon (its large one stands in), else a plain raised box
      HICON own = nullptr;
      {
        // The lock covers just the lookup of the icon handle; the drawing runs after it is
        // released.
        std::lock_guard g(state().mu);
        if (auto win = find_window_locked(hval(hwnd)))
          own = win->icon_small ? win->icon_small : win->icon_big;
      }
      RECT icon = c.sysmenu;
      InflateRect(&icon, -1, -1);
      // The icon is drawn as the largest square that fits, centred in the box.
      const int side = std::min(icon.right - icon.left, icon.bottom - icon.top);
      const int x = icon.left + (icon.right - icon.left - side) / 2,
                y = icon.top + (icon.bottom - icon.top - side) / 2;
      // a window without an icon shows none (its system menu is still there)
      if (!own || !DrawIconEx(dc, x, y, own, side, side, 0, nullptr, DI_NORMAL)) c.sysmenu = RECT{};
    }
    draw_box(dc, c.close, 0);
    draw_box(dc, c.max, 1);
    draw_box(dc, c.min, 2);
    char title[256];
    int n = GetWindowText(hwnd, title, sizeof title);
    if (n > 0) {
      RECT text = c.bar;
      // The system box was emptied above when no icon was drawn, so the title then starts at the
      // left end of the bar.
      text.left = (IsRectEmpty(&c.sysmenu) ? c.bar.left : c.sysmenu.right) + 2;
      text.right = (!IsRectEmpty(&c.min)     ? c.min.left
                    : !IsRectEmpty(&c.close) ? c.close.left
                                             : c.bar.right) -
                   2;
      HFONT font =
          CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      DrawText(dc, title, n, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
  if (f.ex & WS_EX_CLIENTEDGE) {
    // around the client area and its scroll bars
    RECT r{f.in.left - 2, f.in.top + f.bar - 2, w - f.in.right + 2, h - f.in.bottom + 2};
    if (f.style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (f.style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  }
  draw_window_bars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

// The window's rectangle in its parent's client coordinates (the screen for a top-level one).
RECT in_parent(HWND hwnd, RECT screen) {
  // SetWindowPos takes a child's position in its parent's client coordinates, while GetWindowRect
  // gives screen ones. Just the corner is converted, and the size is carried over.
  if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) return screen;
  POINT a{screen.left, screen.top};
  ScreenToClient(GetParent(hwnd), &a);
  return RECT{a.x, a.y, a.x + screen.right - screen.left, a.y + screen.bottom - screen.top};
}

// Moves (SC_MOVE) or sizes (SC_SIZE + a WMSZ edge) the window by the mouse until the left
// button goes up; Escape puts it back.
void track(HWND hwnd, WPARAM command, POINT start) {
  RECT orig;
  if (!GetWindowRect(hwnd, &orig)) return;
  // The low four bits of the command carry the edge: SC_SIZE + WMSZ_BOTTOMRIGHT has 8 there. They
  // are masked off to find the command itself.
  const bool moving = (command & 0xFFF0) == SC_MOVE;
  const WPARAM edge = moving ? 0 : (command & 0x000F);
  // SC_SIZE without an edge in its low bits ends here, before a message is sent or the capture
  // taken.
  if (!moving && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;
  // The defaults are filled in first, so a window that ignores WM_GETMINMAXINFO still gets usable
  // limits. It is asked once, and its answer holds for the whole drag.
  MINMAXINFO mmi{};
  mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  mmi.ptMaxPosition = POINT{-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;

  // Works from the original rectangle and the whole distance from the start, not from the last
  // step, so limits reached on the way leave no drift: back at the start point, the window has its
  // old rectangle again.
  auto place = [&](POINT now) {
    int dx = now.x - start.x, dy = now.y - start.y;
    RECT r = orig;
    if (moving) {
      OffsetRect(&r, dx, dy);
      // The window may change the rectangle in place; what it leaves there is what gets applied.
      SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      if (left) r.left += dx;
      if (right) r.right += dx;
      if (top) r.top += dy;
      if (bottom) r.bottom += dy;
      // std::clamp needs a lower bound no greater than the upper one, which the max ensures when
      // the window answers with a maximum below its minimum.
      int w = std::clamp<int>(r.right - r.left, mmi.ptMinTrackSize.x,
                              std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
      int h = std::clamp<int>(r.bottom - r.top, mmi.ptMinTrackSize.y,
                              std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      // The limited size is applied to the dragged side and the opposite one stays put. With left
      // 100, right 300 and a minimum of 112, dragging the left side by 150 gives a width of 50,
      // raised to 112, so left becomes 188.
      if (left)
        r.left = r.right - w;
      else
        r.right = r.left + w;
      if (top)
        r.top = r.bottom - h;
      else
        r.bottom = r.top + h;
      // Sent after the limits are applied, so a size the window sets here is not limited again.
      SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
    }
    RECT p = in_parent(hwnd, r);
    SetWindowPos(hwnd, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  };

  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  MSG m;
  // Ends too when a dispatched message makes the window lose the capture; the window then stays
  // where the last step put it.
  while (GetCapture() == hwnd) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      // This loop has swallowed the WM_QUIT, so it is posted again with the same exit code.
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // m.pt is in screen coordinates like the start point, whatever window the message is for.
      // The button's release places the window once more, so the final position counts.
      place(m.pt);
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      RECT p = in_parent(hwnd, orig);
      SetWindowPos(hwnd, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    // Other messages still reach their windows, so painting and timers go on during the drag.
    DispatchMessage(&m);
  }
  // The capture may belong to another window by now, and that one must keep it.
  if (GetCapture() == hwnd) ReleaseCapture();
  SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

// False leaves the message to the caller, with the result at 0. Mouse presses are not acted on
// directly: they go back to the window as WM_SYSCOMMAND, so its own procedure sees the command
// first, and arrive here again to start the scrolling, moving or sizing.
bool default_frame_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_NCHITTEST:
      *result = hit_test(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return true;
    case WM_MOUSEACTIVATE: {
      // a child asks its parent first; the answer of the first that has one counts
      HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
      *result = parent ? SendMessage(parent, WM_MOUSEACTIVATE, wparam, lparam) : 0;
      if (!*result) *result = MA_ACTIVATE;
      return true;
    }
    case WM_NCPAINT: paint_frame(hwnd); return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      // The sizing hit codes and the WMSZ edges run in the same order, so one offset converts
      // them: HTBOTTOMRIGHT is 17 - 10 + 1 = 8, WMSZ_BOTTOMRIGHT. A double click on a scroll bar
      // acts as a press; elsewhere it is left to the caller.
      auto hit = static_cast<LRESULT>(wparam);
      if (hit == HTVSCROLL || hit == HTHSCROLL)
        SendMessage(hwnd, WM_SYSCOMMAND,
                    (hit == HTVSCROLL ? SC_VSCROLL : SC_HSCROLL) + static_cast<WPARAM>(hit),
                    lparam);
      else if (msg == WM_NCLBUTTONDBLCLK)
        return false;
      else if (hit == HTCAPTION)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lparam);
      else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT),
                    lparam);
      return true;
    }
    case WM_NCLBUTTONUP: {
      // a box of the caption does its command when the button goes up over it; a box the
      // window's style does not have does nothing
      const auto hit = static_cast<LRESULT>(wparam);
      const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
      if (hit == HTCLOSE)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
      else if (hit == HTMINBUTTON && (style & WS_MINIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lparam);
      else if (hit == HTMAXBUTTON && (style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      return true;
    }
    case WM_SYSCOMMAND: {
      // The low four bits hold the hit code or edge added by the sender, and must go before
      // commands are compared.
      WPARAM sc = wparam & 0xFFF0;
      if (sc == SC_VSCROLL || sc == SC_HSCROLL) {
        track_scroll_bar(hwnd, sc == SC_VSCROLL ? SB_VERT : SB_HORZ,
                         POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return true;
      }
      if (sc != SC_MOVE && sc != SC_SIZE) return false;
      // A hidden or maximized window is not moved or sized, but the command still counts as
      // handled.
      if (!IsWindowVisible(hwnd) || IsZoomed(hwnd)) return true;
      POINT start{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      track(hwnd, wparam, start);
      return true;
    }
    default: return false;
  }
}

}  // namespace platform::ui::detail
