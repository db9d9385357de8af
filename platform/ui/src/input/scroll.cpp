// Scroll bars: the state, geometry and drawing of a bar, the press that tracks it (a loop
// of its own while the button is down, as the move/size loop), a window's own bars in its
// frame, and the SB_CTL calls, which go to the control as SBM_* messages.
#include <algorithm>
#include <cstdint>

#include "core/local.h"
#include "input/input.h"
#include "platform/gdi.h"
#include "platform/ui/extension.h"
#include "platform/ui/input.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "platform/ui/scroll.h"

namespace platform::ui {

namespace {

// Measures, draws and tracks scroll bars, both those in a window's frame and those that are
// controls. bar_of resolves a window and bar number into shared state, a rectangle and a screen
// origin; geometry turns state and rectangle into parts. Drawing, hit testing and dragging all use
// that one result, so what is seen and what is hit agree. A press only reports to the owner by
// messages and leaves the stored position alone; the owner moves the bar by setting it, for
// example through SetScrollInfo. A window bar's state is looked up under the window layer's lock,
// which is released before messages go out.
constexpr UINT_PTR kRepeatTimer =
    0xFFFFFFF2u;  // the window layer's own; its WM_TIMER never reaches the window
// The first wait is longer, so a short click gives one step; the loop switches to the short period
// at the first tick.
constexpr UINT kFirstRepeatMs = 400, kRepeatMs = 50;
constexpr int kMinThumb = 8;

// Besides naming the hit part, these values are stored in the state's `pressed` field, which
// draw_scroll_bar compares to choose the pressed look.
enum Part { kNone = 0, kArrowBack = 1, kPageBack = 2, kThumb = 3, kPageFore = 4, kArrowFore = 5 };

// The parts of a bar along its axis: [a0, a1) the first arrow, ... in the bar's rectangle.
struct Geometry {
  RECT arrow_back{}, page_back{}, thumb{}, page_fore{}, arrow_fore{};
  // Dragging inverts the drawing with these two: pointer offset from track0, limited to 0..travel,
  // maps back to a position.
  int track0 = 0, travel = 0;  // where the thumb's travel starts and how far it goes
  int thumb_len = 0;
  bool has_thumb = false;
};

// Number of positions above min that the bar can reach. The last page must still fit in the range,
// so 0..100 with page 10 gives 100 - 9 = 91. A page of 0 or 1 takes nothing off, and the result
// never goes below 0.
int span_of(const ScrollBarState& s) {
  int64_t span =
      static_cast<int64_t>(s.max) - s.min - std::max<int64_t>(static_cast<int64_t>(s.page) - 1, 0);
  return static_cast<int>(std::max<int64_t>(span, 0));
}

// There is something to scroll only if the page leaves at least one position over: for 0..100 a
// page of 100 is still useful, a page of 101 covers all 101 units and is not.
bool useful_of(const ScrollBarState& s) {
  return s.max > s.min &&
         (s.page == 0 || static_cast<int64_t>(s.page) <= static_cast<int64_t>(s.max) - s.min);
}

// Builds a rectangle from an interval on the bar's axis and the full breadth of the bar, so
// geometry can work in one dimension for both directions.
RECT along(bool vertical, const RECT& r, int a0, int a1) {
  return vertical ? RECT{r.left, a0, r.right, a1} : RECT{a0, r.top, a1, r.bottom};
}

// Splits the bar into arrows, page areas and thumb along its axis. Callers compute it afresh after
// sending messages, because the owner's answer may have moved the thumb.
Geometry geometry(const RECT& r, bool vertical, const ScrollBarState& s, bool enabled) {
  Geometry g;
  int start = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right;
  int length = end - start, breadth = vertical ? r.right - r.left : r.bottom - r.top;
  // Arrows are square until the bar is shorter than two of them; then they share the length and
  // the track shrinks to nothing or one pixel.
  int arrow = std::min(breadth, length / 2);
  g.arrow_back = along(vertical, r, start, start + arrow);
  g.arrow_fore = along(vertical, r, end - arrow, end);
  int t0 = start + arrow, t1 = end - arrow, track = t1 - t0;
  int64_t n = static_cast<int64_t>(s.max) - s.min + 1;
  // The thumb's share of the track is the page's share of the range: track 200, page 10 and range
  // 0..99 give 200 * 10 / 100 = 20 pixels. Without a page the thumb is as long as the bar is
  // broad. The product is taken in 64 bits because large pages would overflow an int.
  int len =
      s.page
          ? static_cast<int>(std::max<int64_t>(kMinThumb, track * static_cast<int64_t>(s.page) / n))
          : std::min(breadth, track);
  // A thumb that would fill the track cannot move, so it is left out; this also keeps `travel`
  // above zero whenever a thumb exists.
  g.has_thumb = enabled && s.arrows != ESB_DISABLE_BOTH && s.max > s.min && useful_of(s) &&
                len < track && track >= kMinThumb;
  // During a drag the thumb follows the tracked position, even if the owner has not yet stored it.
  int pos = s.tracking ? s.track : s.pos;
  int at = t0;
  if (g.has_thumb) {
    g.thumb_len = len;
    g.travel = track - len;
    int span = span_of(s);
    // Scales the position to pixels, rounding to nearest by adding half the span: position 17 of
    // span 50 with travel 100 lands at (1700 + 25) / 50 = 34 pixels. The clamp keeps a position
    // outside the range from putting the thumb over an arrow.
    at = t0 +
         (span > 0
              ? static_cast<int>(
                    (static_cast<int64_t>(std::clamp(pos, s.min, s.min + span) - s.min) * g.travel +
                     span / 2) /
                    span)
              : 0);
    g.thumb = along(vertical, r, at, at + len);
    g.page_back = along(vertical, r, t0, at);
    g.page_fore = along(vertical, r, at + len, t1);
  } else {
    // Without a thumb the whole track becomes one strip in page_back, and page_fore stays empty,
    // which draw_track skips.
    g.page_back = along(vertical, r, t0, t1);
  }
  g.track0 = t0;
  return g;
}

// Right and bottom edges are excluded, so neighbouring parts that share an edge never both claim a
// point.
bool in(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Returns kNone for a point outside the bar, which is how a held part notices that the pointer has
// left it.
Part part_at(const Geometry& g, POINT p) {
  if (in(g.arrow_back, p)) return kArrowBack;
  if (in(g.arrow_fore, p)) return kArrowFore;
  if (g.has_thumb && in(g.thumb, p)) return kThumb;
  if (in(g.page_back, p)) return kPageBack;
  if (in(g.page_fore, p)) return kPageFore;
  return kNone;
}

// An arrow's glyph: rows of a triangle pointing back (up/left) or forward (down/right).
void glyph(HDC dc, const RECT& r, bool vertical, bool back, COLORREF c, int shift) {
  int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  // The triangle has 1 to 4 rows, depending on the smaller side: 16 pixels give (16 - 4) / 3 = 4
  // rows, and a tiny button still gets one.
  int size = std::max(1, std::min<int>(4, (std::min(r.right - r.left, r.bottom - r.top) - 4) / 3));
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < size; ++i) {
    // Row i is 2i + 1 pixels wide, so row 0 is the tip. With size 4 a back arrow puts its rows at
    // -2, -1, 0, 1 and a forward arrow at 2, 1, 0, -1, which turns the tip round.
    int d =
        back ? -(size / 2) + i : (size / 2) - i;  // the row's offset from the centre along the axis
    if (vertical) {
      MoveToEx(dc, cx - i, cy + d, nullptr);
      // LineTo leaves out its end point, hence the extra 1 that keeps the row symmetric.
      LineTo(dc, cx + i + 1, cy + d);
    } else {
      MoveToEx(dc, cx + d, cy - i, nullptr);
      LineTo(dc, cx + d, cy + i + 1);
    }
  }
  // The old pen goes back first, since a pen must not be deleted while it is selected into a DC.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Takes the rectangle by value because the pressed look shrinks it, and the glyph is then centred
// in what remains.
void draw_arrow(HDC dc, RECT r, bool vertical, bool back, bool pressed, bool off) {
  if (IsRectEmpty(&r)) return;
  if (pressed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  if (off) {
    // A disabled arrow looks engraved: a highlight copy one pixel down and right, then the grey
    // one over it. The reverse order would cover the grey.
    glyph(dc, r, vertical, back, GetSysColor(COLOR_3DHILIGHT), 1);
    glyph(dc, r, vertical, back, GetSysColor(COLOR_GRAYTEXT), 0);
  } else {
    glyph(dc, r, vertical, back, GetSysColor(COLOR_BTNTEXT), pressed ? 1 : 0);
  }
}

// The track: a dither of the light and the face (dark while a page area is held).
void draw_track(HDC dc, const RECT& r, bool held) {
  if (IsRectEmpty(&r)) return;
  if (held) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
    return;
  }
  uint32_t light = 0xFF000000u | GetSysColor(COLOR_3DHILIGHT),
           face = 0xFF000000u | GetSysColor(COLOR_3DFACE);
  // A COLORREF has red in its low byte, while a 32-bit bitmap pixel has blue there, so the two are
  // swapped: 0xFF112233 becomes 0xFF332211.
  auto bgr = [](uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); };
  uint32_t bits[8 * 8];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bits[y * 8 + x] = bgr(((x + y) & 1) ? face : light);
  // The brush repeats this 8 by 8 checkerboard over the area; both objects are made for each call
  // and deleted after the fill.
  HBITMAP pattern = CreateBitmap(8, 8, 1, 32, bits);
  HBRUSH brush = CreatePatternBrush(pattern);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  DeleteObject(pattern);
}

// ---- The bar a press tracks ----

struct Bar {
  HWND hwnd = nullptr;  // the window, or the control
  int which = SB_CTL;
  bool vertical = false;
  // Shared ownership keeps the state valid through a press even if a message handler destroys the
  // window.
  std::shared_ptr<ScrollBarState> state;
  RECT rect{};           // in the coordinates of the DC `dc_of` gives
  POINT screen_of_dc{};  // where that DC's origin is on the screen
};

std::shared_ptr<ScrollBarState> window_bar(HWND hwnd, int which, bool make);

// Fills `b` for a control or for one of a window's own bars; on false its contents are incomplete
// and must not be used. For SB_CTL the window's model is cast without a check, so the handle must
// be that of a scroll-bar control.
bool bar_of(HWND hwnd, int which, Bar* b) {
  b->hwnd = hwnd;
  b->which = which;
  if (which == SB_CTL) {
    b->state = std::static_pointer_cast<ScrollBarState>(window_model(hwnd));
    if (!b->state) return false;
    b->vertical = GetWindowLongPtr(hwnd, GWL_STYLE) & SBS_VERT;
    GetClientRect(hwnd, &b->rect);
    b->screen_of_dc = POINT{0, 0};
    ClientToScreen(hwnd, &b->screen_of_dc);
    return true;
  }
  b->vertical = which == SB_VERT;
  RECT window, client;
  if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client)) return false;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // A window's bars lie outside its client area, so they are placed in window coordinates: the
  // client offset plus the client size gives the bar's near edge. That matches the origin of the
  // DC from GetWindowDC.
  int cx = origin.x - window.left, cy = origin.y - window.top;  // the client area in the window
  int size = GetSystemMetrics(b->vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
  b->rect = b->vertical
                ? RECT{cx + client.right, cy, cx + client.right + size, cy + client.bottom}
                : RECT{cx, cy + client.bottom, cx + client.right, cy + client.bottom + size};
  b->screen_of_dc = POINT{window.left, window.top};
  // Creates the state on first use, so null here means that the window was not found.
  b->state = window_bar(hwnd, which, true);
  return b->state != nullptr;
}

bool enabled_of(const Bar& b) { return IsWindowEnabled(b.hwnd); }

// Draws at once instead of invalidating, so the press shows without waiting for a paint message. A
// window bar whose style bit is off is skipped, as its place now belongs to something else.
void draw_now(const Bar& b) {
  if (b.which != SB_CTL &&
      !(GetWindowLongPtr(b.hwnd, GWL_STYLE) & (b.vertical ? WS_VSCROLL : WS_HSCROLL)))
    return;
  HDC dc = b.which == SB_CTL ? GetDC(b.hwnd) : GetWindowDC(b.hwnd);
  if (!dc) return;
  draw_scroll_bar(dc, b.rect, b.vertical, *b.state, enabled_of(b));
  ReleaseDC(b.hwnd, dc);
}

// Reports to the window itself for its own bars, and to the parent, with the control's handle, for
// a control. The position is cut to 16 bits: 70000 arrives as 4464. Owners with larger ranges read
// the full value with SIF_TRACKPOS. The call is synchronous, so the handler may change the bar or
// destroy the window before it returns.
void tell(const Bar& b, WORD code, int pos = 0) {
  UINT msg = b.vertical ? WM_VSCROLL : WM_HSCROLL;
  WPARAM w = MAKEWPARAM(code, static_cast<WORD>(pos));
  if (b.which == SB_CTL) {
    if (HWND parent = GetParent(b.hwnd))
      SendMessage(parent, msg, w, reinterpret_cast<LPARAM>(b.hwnd));
  } else {
    SendMessage(b.hwnd, msg, w, 0);
  }
}

// ---- A window's own bars ----

std::shared_ptr<ScrollBarState> window_bar(HWND hwnd, int which, bool make) {
  // The lock covers only the lookup and creation. The returned pointer keeps the state alive after
  // it is released, so callers can send messages without holding it.
  std::lock_guard g(detail::state().mu);
  auto w = detail::find_window_locked(detail::hval(hwnd));
  if (!w) return nullptr;
  auto& slot = which == SB_VERT ? w->vbar : w->hbar;
  if (!slot && make) {
    slot = std::make_shared<ScrollBarState>();
    slot->max = 100;  // a window's bar starts with the range 0..100
  }
  return slot;
}

// Shows or hides a window's bars (`bits`: WS_HSCROLL and/or WS_VSCROLL); the client area
// changes, so the window is told its new size and drawn again.
void show_window_bars(HWND hwnd, DWORD bits, bool show) {
  auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  DWORD now = show ? (style | bits) : (style & ~bits);
  // This early return also ends recursion: a WM_SIZE handler that calls SetScrollInfo and comes to
  // the same style stops here.
  if (now == style) return;
  // The style must change before SetWindowPos, whose SWP_FRAMECHANGED has the frame worked out
  // anew from it.
  SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(now));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RECT r;
  GetClientRect(hwnd, &r);
  SendMessage(hwnd, WM_SIZE, 0,
              MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)));
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

// Returns 0 for SB_CTL and unknown values, which callers also use as their check of `which`.
DWORD bits_of(int which) {
  return which == SB_HORZ   ? WS_HSCROLL
         : which == SB_VERT ? WS_VSCROLL
         : which == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
                            : 0;
}

// Only windows of this process have their bar state here; a handle from another process is refused
// with an error code.
bool local_window(HWND hwnd) {
  if (!IsWindow(hwnd) || detail::is_remote(detail::hval(hwnd))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

}  // namespace

// Applies the fields named in the mask and returns the position in force. Range comes first
// because the page is limited by it, and the position last because it is limited by both.
int scroll_set_info(ScrollBarState& s, const SCROLLINFO& info, bool* useful) {
  if (info.fMask & SIF_RANGE) {
    s.min = info.nMin;
    s.max = info.nMax;
  }
  if (info.fMask & SIF_PAGE) {
    int64_t n = std::max<int64_t>(static_cast<int64_t>(s.max) - s.min + 1, 0);
    // A page cannot exceed the number of units in the range: a page of 500 on 0..100 is stored as
    // 101.
    s.page = static_cast<unsigned>(std::min<int64_t>(info.nPage, n));
  }
  if (info.fMask & SIF_POS) s.pos = info.nPos;
  // Runs even when no position was given, since a new range or page may leave the old one out of
  // reach: position 95 on 0..100 becomes 91 once the page is 10.
  s.pos = std::clamp(s.pos, s.min, s.min + span_of(s));
  if (useful) *useful = useful_of(s);
  return s.pos;
}

BOOL scroll_get_info(const ScrollBarState& s, SCROLLINFO* info) {
  // Fails when no known field is asked for; otherwise only the requested fields are written.
  if (!info || !(info->fMask & SIF_ALL)) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  // Outside a drag the track position equals the stored one.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.tracking ? s.track : s.pos;
  return TRUE;
}

void draw_scroll_bar(HDC dc, const RECT& rect, bool vertical, const ScrollBarState& s,
                     bool enabled) {
  if (IsRectEmpty(&rect)) return;
  Geometry g = geometry(rect, vertical, s, enabled);
  // Each arrow can be off alone; a disabled window or control turns both off, and geometry drops
  // the thumb.
  bool off_back = !enabled || (s.arrows & ESB_DISABLE_LTUP),
       off_fore = !enabled || (s.arrows & ESB_DISABLE_RTDN);
  draw_arrow(dc, g.arrow_back, vertical, true, s.pressed == kArrowBack, off_back);
  draw_arrow(dc, g.arrow_fore, vertical, false, s.pressed == kArrowFore, off_fore);
  draw_track(dc, g.page_back, s.pressed == kPageBack);
  draw_track(dc, g.page_fore, s.pressed == kPageFore);
  if (g.has_thumb) {
    RECT t = g.thumb;
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

// Runs a press from button down to release or loss of capture, and returns only then. The state is
// marked for drawing while the loop runs and cleared before SB_ENDSCROLL. Disabled bars, disabled
// arrows and points outside the parts return before capture is taken.
void track_scroll_bar(HWND hwnd, int which, POINT screen) {
  Bar b;
  if (!bar_of(hwnd, which, &b) || !enabled_of(b)) return;
  ScrollBarState& s = *b.state;
  // The origin is taken once at the start, so positions are relative to where the bar stood when
  // the press began.
  auto local = [&](POINT p) { return POINT{p.x - b.screen_of_dc.x, p.y - b.screen_of_dc.y}; };
  Geometry g = geometry(b.rect, b.vertical, s, true);
  const Part part = part_at(g, local(screen));
  if (part == kNone || s.arrows == ESB_DISABLE_BOTH) return;
  if ((part == kArrowBack && (s.arrows & ESB_DISABLE_LTUP)) ||
      (part == kArrowFore && (s.arrows & ESB_DISABLE_RTDN)))
    return;
  auto axis = [&](POINT p) { return b.vertical ? p.y : p.x; };
  // Distance from the thumb's near edge to the pointer. Subtracting it while dragging keeps the
  // thumb from jumping its edge to the pointer.
  const int grab = part == kThumb ? axis(local(screen)) - axis(b.vertical ? POINT{0, g.thumb.top}
                                                                          : POINT{g.thumb.left, 0})
                                  : 0;
  const WORD code = part == kArrowBack   ? SB_LINEUP
                    : part == kArrowFore ? SB_LINEDOWN
                    : part == kPageBack  ? SB_PAGEUP
                                         : SB_PAGEDOWN;
  POINT pointer = screen;
  // A held arrow repeats while the pointer is on it; a held page area while the pointer is
  // on that page area (the thumb stops below the pointer).
  auto step = [&] {
    // Measured anew at each step because the answer to the previous one may have moved the thumb,
    // and with it the page area.
    Geometry now = geometry(b.rect, b.vertical, s, true);
    bool over = part_at(now, local(pointer)) == part;
    s.pressed = over ? part : kNone;
    if (over) tell(b, code);
    // Drawn after the message, so the position the owner has just set is what appears.
    draw_now(b);
  };

  // Capture brings moves outside the window to this loop, and losing it is what ends the loop when
  // something else takes over.
  SetCapture(hwnd);
  if (part == kThumb) {
    s.tracking = true;
    // Starting from the stored position means a click on the thumb without movement sends no
    // SB_THUMBTRACK.
    s.track = s.pos;
    s.pressed = kThumb;
    draw_now(b);
  } else {
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs,
             nullptr);  // from the press, however long the window takes to answer
    step();
  }
  MSG m;
  while (GetCapture() == hwnd) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
      break;
    }
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
      // Setting the same timer id again replaces the first delay with the repeat period.
      SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      step();
      continue;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // The message's point is in screen coordinates, as `local` expects, whichever window the
      // message was meant for.
      pointer = m.pt;
      if (part == kThumb) {
        Geometry now = geometry(b.rect, b.vertical, s, true);
        int offset =
            std::clamp(axis(local(pointer)) - grab - now.track0, 0, std::max(now.travel, 0));
        int span = span_of(s);
        // The inverse of the scaling in geometry, also rounded to nearest: offset 33 of travel 100
        // with span 50 gives (1650 + 50) / 100 = 17. The 64-bit product guards against large
        // spans.
        int pos =
            s.min + (now.travel > 0
                         ? static_cast<int>((static_cast<int64_t>(offset) * span + now.travel / 2) /
                                            now.travel)
                         : 0);
        // Moves that stay on the same position are dropped, so the owner hears of changes only.
        if (pos != s.track) {
          s.track = pos;
          draw_now(b);
          tell(b, SB_THUMBTRACK, pos);
        }
      } else {
        // Leaving the part only changes its look; the timer goes on, and stepping resumes when the
        // pointer returns.
        int was = s.pressed;
        Geometry now = geometry(b.rect, b.vertical, s, true);
        s.pressed = part_at(now, local(pointer)) == part ? part : kNone;
        if (s.pressed != was) draw_now(b);
      }
      // The release is handled as a last move first, so the final position counts where the button
      // came up.
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSEWHEEL)
      continue;  // other buttons do nothing meanwhile
    // Everything else is dispatched, so painting and other timers go on during the press.
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  // Sent while `tracking` is still set, so the owner can read the full position with SIF_TRACKPOS
  // from its handler. It is also sent when the drag ended by loss of capture.
  if (part == kThumb) tell(b, SB_THUMBPOSITION, s.track);
  s.tracking = false;
  s.pressed = kNone;
  tell(b, SB_ENDSCROLL);
  // the window may be gone after what it was told
  if (IsWindow(hwnd)) draw_now(b);
}

}  // namespace platform::ui

namespace platform::ui::detail {

// The frame draws a window's bars (and the box between them).
void draw_window_bars(HWND hwnd, HDC dc) {
  auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  Bar v, h;
  bool has_v = (style & WS_VSCROLL) && bar_of(hwnd, SB_VERT, &v);
  bool has_h = (style & WS_HSCROLL) && bar_of(hwnd, SB_HORZ, &h);
  bool enabled = IsWindowEnabled(hwnd);
  if (has_v) draw_scroll_bar(dc, v.rect, true, *v.state, enabled);
  if (has_h) draw_scroll_bar(dc, h.rect, false, *h.state, enabled);
  if (has_v && has_h) {
    // With both bars shown, the square below the vertical and right of the horizontal one belongs
    // to neither, so it is filled here.
    RECT corner{v.rect.left, h.rect.top, v.rect.right, h.rect.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
}

}  // namespace platform::ui::detail

using namespace platform::ui;

// Returns the position after limiting, not the one asked for. A control gets the request as a
// message; for a window's own bar the state is changed here, then visibility, then the picture.
int SetScrollInfo(HWND hwnd, int which, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  if (which == SB_CTL)
    return static_cast<int>(
        SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  if ((which != SB_HORZ && which != SB_VERT) || !local_window(hwnd)) return 0;
  auto s = window_bar(hwnd, which, true);
  if (!s) return 0;
  bool useful = false;
  int pos = scroll_set_info(*s, *info, &useful);
  // a range or page that makes the bar useless hides it (or greys it); useful again, it comes back
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    if (info->fMask & SIF_DISABLENOSCROLL) {
      show_window_bars(hwnd, bits_of(which), true);
      // With SIF_DISABLENOSCROLL the bar keeps its place and is greyed instead, so the client area
      // does not change size with the contents.
      s->arrows = useful ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    } else {
      show_window_bars(hwnd, bits_of(which), useful);
    }
  }
  if (redraw) {
    Bar b;
    // The bar is resolved again because showing or hiding it may have moved its rectangle; a
    // hidden one is not drawn.
    if (bar_of(hwnd, which, &b)) draw_now(b);
  }
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int which, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (which == SB_CTL)
    return static_cast<BOOL>(
        SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if ((which != SB_HORZ && which != SB_VERT) || !local_window(hwnd)) return FALSE;
  auto s = window_bar(hwnd, which, true);
  return s ? scroll_get_info(*s, info) : FALSE;
}

int SetScrollPos(HWND hwnd, int which, int pos, BOOL redraw) {
  if (which == SB_CTL)
    return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  // Read before the change, since the previous position is the result.
  int old = GetScrollPos(hwnd, which);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, which, &si, redraw);
  return old;
}

// Returns 0 on failure too, so 0 alone does not tell a missing bar from one at position 0.
int GetScrollPos(HWND hwnd, int which) {
  if (which == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hwnd, which, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int which, int min_pos, int max_pos, BOOL redraw) {
  // Subtracted in 64 bits, as the difference itself may not fit an int: -1..2147483647 is one too
  // wide and is refused.
  if (static_cast<int64_t>(max_pos) - min_pos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (which == SB_CTL) {
    SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min_pos),
                max_pos);
    return IsWindow(hwnd);
  }
  if (!local_window(hwnd)) return FALSE;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = min_pos;
  si.nMax = max_pos;
  // Equal ends make the bar useless, so setting 0..0 hides a window's bar.
  SetScrollInfo(hwnd, which, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int which, int* min_pos, int* max_pos) {
  if (!min_pos || !max_pos) return FALSE;
  if (which == SB_CTL) {
    SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(min_pos),
                reinterpret_cast<LPARAM>(max_pos));
    return IsWindow(hwnd);
  }
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, which, &si)) return FALSE;
  *min_pos = si.nMin;
  *max_pos = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int which, BOOL show) {
  if (which == SB_CTL) {
    if (!IsWindow(hwnd)) return FALSE;
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (!bits_of(which) || !local_window(hwnd)) return FALSE;
  show_window_bars(hwnd, bits_of(which), show);
  return TRUE;
}

// Returns whether anything changed. Each of a window's bars keeps its own flags, so SB_BOTH
// reports a change if either differed.
BOOL EnableScrollBar(HWND hwnd, int which, UINT arrows) {
  arrows &= ESB_DISABLE_BOTH;
  if (which == SB_CTL) {
    BOOL changed = static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    // A control with both arrows off is disabled as a window too, and any other value enables it
    // again.
    EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
    return changed;
  }
  if (!bits_of(which) || !local_window(hwnd)) return FALSE;
  bool changed = false;
  for (int one : {SB_HORZ, SB_VERT}) {
    if (which != SB_BOTH && which != one) continue;
    auto s = window_bar(hwnd, one, true);
    if (!s || s->arrows == arrows) continue;
    s->arrows = arrows;
    changed = true;
    Bar b;
    if (bar_of(hwnd, one, &b)) draw_now(b);
  }
  return changed;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along only when the whole client area scrolls, that is, without a scroll
  // rectangle.
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        (scroll ? 0 : SW_SCROLLCHILDREN) | SW_INVALIDATE | SW_ERASE) != ERROR;
}

// No pixels are copied: children are moved, and the affected area is reported and, with
// SW_INVALIDATE, marked for painting. The window must therefore draw its contents at the new
// offset.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* update_rect, UINT flags) {
  if (!local_window(hwnd)) return ERROR;
  RECT area;
  GetClientRect(hwnd, &area);
  if (scroll) IntersectRect(&area, &area, scroll);
  if (clip) IntersectRect(&area, &area, clip);
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(c, &r);
      POINT p{r.left, r.top};
      // Child positions are relative to the parent's client area, while GetWindowRect gives screen
      // coordinates.
      ScreenToClient(hwnd, &p);
      SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // The picture is drawn again in its new place: the whole area is what needs painting.
  if (update) SetRectRgn(update, area.left, area.top, area.right, area.bottom);
  if (update_rect) *update_rect = area;
  if (flags & SW_INVALIDATE) InvalidateRect(hwnd, &area, (flags & SW_ERASE) != 0);
  return IsRectEmpty(&area) ? NULLREGION : SIMPLEREGION;
}
