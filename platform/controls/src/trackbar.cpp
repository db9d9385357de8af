// The trackbar: a thumb on a channel between a minimum and a maximum (negative ranges
// too), moved by the mouse (drag, or a page at a time by a press beside the thumb) and by
// the keys; each move is told to the parent with WM_HSCROLL or WM_VSCROLL and a TB_* code,
// and a release with TB_ENDTRACK and NM_RELEASEDCAPTURE.
#include <algorithm>
#include <vector>

#include "control.h"
#include "paint.h"
#include "platform/controls/common_controls.h"
#include "platform/gdi.h"

namespace platform::controls::trackbar {

namespace {

// Keeps a slider's state in a TrackbarModel that trackbar_proc fetches by window handle for each
// message that needs it. Drawing and hit testing share one route: layout measures the client area,
// axis_of_pos turns a position into a pixel along the axis, and pos_of_axis goes back for
// dragging. Nothing of the layout is cached, so a resize or style change needs only a repaint.
// Keys and paging go through step, thumb drags through set_pos and tell; in both, the model
// changes before the parent hears of it. A press sets drag, and end_drag must clear it before
// capture is released.
constexpr int kInset = 8;          // from each end of the axis to the thumb's centre at the limits
// Odd, so the thumb has a middle pixel: thumb_rect puts 5 pixels on each side of the centre.
constexpr int kThumbBreadth = 11;  // along the axis
constexpr int kThumbLength = 19;   // across it, at most
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatMs = 100;

// PageUp means towards the minimum and PageDown towards the maximum, whatever the orientation.
enum class Drag { None, Thumb, PageUp, PageDown };

// pos is held within min..max by set_pos and by the range messages. The selection ends are stored
// as given and are cut to the range only when painted.
struct TrackbarModel {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = -1;  // -1: a fifth of the range
  int freq = 1;
  std::vector<int> tics;  // set one by one, besides the automatic ones
  int sel_start = 0, sel_end = 0;
  Drag drag = Drag::None;
  // Signed distance from the thumb's centre to the pointer at the press; subtracted from later
  // pointer places so the thumb doesn't jump to centre itself under the pointer.
  int grab = 0;     // where in the thumb it was taken (along the axis)
  int page_to = 0;  // the point a held press pages towards
};

bool vertical(HWND h) { return style_of(h) & TBS_VERT; }

// At least 1 for the default, so a short range still pages: 0..100 gives 20, 0..3 gives 1 instead
// of 0. An explicit page of 0 is kept as 0.
int page_of(const TrackbarModel& m) {
  return m.page >= 0 ? m.page : std::max(1, (m.max - m.min) / 5);
}

// The layout in axis terms: `a` along the axis, `c` across it.
struct Layout {
  int length = 0;  // of the axis
  int span = 0;    // what the thumb's centre travels
  int thumb_c0 = 0, thumb_c1 = 0;
  bool ticks_before = false, ticks_after = false;
};

// Works out one set of measures for both orientations. A 200 by 30 horizontal bar with ticks below
// gets a span of 200 - 16 = 184 and a thumb from 4 to 22 across, as 30 - 4 - 8 = 18 is less than
// kThumbLength.
Layout layout(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  DWORD s = style_of(h);
  bool vert = s & TBS_VERT;
  Layout l;
  l.length = vert ? rc.bottom : rc.right;
  int breadth = vert ? rc.right : rc.bottom;
  // Never below 1, because pos_of_axis divides by it even when the window is narrower than the two
  // insets.
  l.span = std::max(1, l.length - 2 * kInset);
  bool ticks = !(s & TBS_NOTICKS);
  l.ticks_before = ticks && (s & (TBS_TOP | TBS_BOTH));
  // Ticks go below or to the right unless TBS_TOP asks for the other side; TBS_BOTH turns on both
  // sides.
  l.ticks_after = ticks && (!(s & TBS_TOP) || (s & TBS_BOTH));
  l.thumb_c0 = l.ticks_before ? 8 : 4;
  // The thumb shrinks in a thin window to leave 8 pixels for ticks or 4 without, but not below 6.
  l.thumb_c1 = l.thumb_c0 +
               std::max(6, std::min(kThumbLength, breadth - l.thumb_c0 - (l.ticks_after ? 8 : 4)));
  return l;
}

// Adds half the range before dividing, to round to the nearest pixel. With 0..100 and a span of
// 184, position 25 gives (4600 + 50) / 100 = 46, so pixel 54. An empty or reversed range puts
// everything at the inset and avoids dividing by zero.
int axis_of_pos(const TrackbarModel& m, const Layout& l, int pos) {
  if (m.max <= m.min) return kInset;
  return kInset +
         static_cast<int>((static_cast<int64_t>(pos - m.min) * l.span + (m.max - m.min) / 2) /
                          (m.max - m.min));
}

// The inverse of axis_of_pos: pixel 54 gives (4600 + 92) / 184 = 25 in the same layout. The half
// span takes the sign of the offset because integer division truncates towards zero. The clamp
// holds the limit when the pointer is dragged past an end.
int pos_of_axis(const TrackbarModel& m, const Layout& l, int a) {
  if (m.max <= m.min) return m.min;
  int64_t v = m.min + (static_cast<int64_t>(a - kInset) * (m.max - m.min) +
                       (a >= kInset ? l.span / 2 : -l.span / 2)) /
                          l.span;
  return static_cast<int>(std::clamp<int64_t>(v, m.min, m.max));
}

RECT to_rect(bool vert, int a0, int c0, int a1, int c1) {
  return vert ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
}

// The far edge is exclusive, hence the + 1: a centre at 54 gives 49 to 60, which is 11 pixels.
RECT thumb_rect(HWND h, const TrackbarModel& m) {
  Layout l = layout(h);
  int a = axis_of_pos(m, l, m.pos);
  return to_rect(vertical(h), a - kThumbBreadth / 2, l.thumb_c0, a + kThumbBreadth / 2 + 1,
                 l.thumb_c1);
}

// Reaches 3 pixels past the thumb's centre at either limit, so a length of 200 gives 5 to 195,
// centred across on the thumb.
RECT channel_rect(HWND h) {
  Layout l = layout(h);
  int mid = (l.thumb_c0 + l.thumb_c1) / 2;
  return to_rect(vertical(h), kInset - 3, mid - 2, l.length - kInset + 3, mid + 2);
}

// Every tick's position: the ends, each `freq` from the minimum with TBS_AUTOTICKS, and
// those set one by one.
std::vector<int> tick_positions(HWND h, const TrackbarModel& m) {
  // Sorting and removing duplicates lets the ends, automatic ticks and single ticks overlap
  // freely: 0..10 with freq 3 and a tick set at 5 gives 0, 3, 5, 6, 9, 10. TBM_GETTIC and
  // TBM_GETTICPOS rely on this order.
  std::vector<int> out{m.min, m.max};
  // A freq of 0 or less must be kept out, as the loop would not advance towards the maximum. The
  // counter is 64-bit so that it can pass a maximum near the int limit without overflowing.
  if ((style_of(h) & TBS_AUTOTICKS) && m.freq > 0)
    for (int64_t p = static_cast<int64_t>(m.min) + m.freq; p < m.max; p += m.freq)
      out.push_back(static_cast<int>(p));
  for (int t : m.tics) out.push_back(t);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The thumb: a raised box, pointed towards the ticks when they are on one side only.
// Each side is lit when it faces up or left (the light of the classic look), dark else.
void draw_thumb(HDC dc, HWND h, const TrackbarModel& m, const Layout& l) {
  bool vert = vertical(h);
  RECT th = thumb_rect(h, m);
  // a1 and c1 are the last pixels inside the thumb, not exclusive edges, because the outline is
  // drawn through them. For 49 to 60, a1 is 59, mid 54 and tip 5, which makes the point's sides
  // slope at 45 degrees.
  int a0 = vert ? th.top : th.left, a1 = (vert ? th.bottom : th.right) - 1;
  int c0 = l.thumb_c0, c1 = l.thumb_c1 - 1;
  int mid = (a0 + a1) / 2, tip = (a1 - a0) / 2;
  std::vector<POINT> ac;  // clockwise on the screen, in axis terms
  if (l.ticks_after && !l.ticks_before)
    ac = {{a0, c0}, {a1, c0}, {a1, c1 - tip}, {mid, c1}, {a0, c1 - tip}};
  else if (l.ticks_before && !l.ticks_after)
    ac = {{a0, c0 + tip}, {mid, c0}, {a1, c0 + tip}, {a1, c1}, {a0, c1}};
  else
    ac = {{a0, c0}, {a1, c0}, {a1, c1}, {a0, c1}};
  std::vector<POINT> pts;
  for (POINT p : ac) pts.push_back(vert ? POINT{p.y, p.x} : p);
  // a vertical thumb's points were mirrored: put them back in clockwise order
  if (vert) std::reverse(pts.begin(), pts.end());
  HPEN face_pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DFACE));
  HGDIOBJ old_pen = SelectObject(dc, face_pen);
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(COLOR_3DFACE));
  // Fills the body and its outline in the face colour first; the sides are then drawn over that
  // outline.
  Polygon(dc, pts.data(), static_cast<int>(pts.size()));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  auto sign = [](LONG v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  for (size_t i = 0; i < pts.size(); ++i) {
    POINT p = pts[i], q = pts[(i + 1) % pts.size()];
    // Holds only for clockwise points with y growing downwards. The top side runs right, giving
    // (0, negative), and is lit; the right side runs down, giving (positive, 0), and is dark. In
    // the other order light and dark would swap.
    int nx = q.y - p.y, ny = p.x - q.x;  // the side's outward normal
    bool lit = !(nx >= 0 && ny >= 0);
    SelectObject(dc, lit ? light : dark);
    MoveToEx(dc, p.x, p.y, nullptr);
    // LineTo leaves out its end pixel, which is where the next side starts.
    LineTo(dc, q.x, q.y);
    if (lit) continue;
    // the shadow just inside a dark side, from its second pixel
    int sx = nx > 0 ? -1 : 0, sy = nx > 0 ? 0 : -1;
    SelectObject(dc, shadow);
    MoveToEx(dc, p.x + sx + sign(q.x - p.x), p.y + sy + sign(q.y - p.y), nullptr);
    LineTo(dc, q.x + sx, q.y + sy);
  }
  // The last side is a left or top one in each shape and orientation, so the light pen is the one
  // selected here and the shadow pen is free to delete. The other pens wait until old_pen is back
  // in the device context.
  DeleteObject(shadow);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(face_pen);
  DeleteObject(light);
  DeleteObject(dark);
}

void paint(HWND h) {
  auto m = model<TrackbarModel>(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, control_brush(h, dc, WM_CTLCOLORSTATIC));
  bool vert = vertical(h);
  Layout l = layout(h);
  RECT ch = channel_rect(h);
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &ch, GetSysColorBrush(COLOR_WINDOW));
  if ((style_of(h) & TBS_ENABLESELRANGE) && m->sel_end > m->sel_start) {
    // Limits are applied here, so a stored start of -10 with a minimum of 0 is drawn from 0.
    int a0 = axis_of_pos(*m, l, std::max(m->sel_start, m->min)),
        a1 = axis_of_pos(*m, l, std::min(m->sel_end, m->max));
    RECT sel = vert ? RECT{ch.left, a0, ch.right, a1 + 1} : RECT{a0, ch.top, a1 + 1, ch.bottom};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  std::vector<int> ticks = tick_positions(h, *m);
  for (int t : ticks) {
    int a = axis_of_pos(*m, l, t);
    // The two ends get ticks one pixel longer than the rest.
    int len = (t == m->min || t == m->max) ? 4 : 3;
    auto line = [&](int c0, int c1) {
      POINT p0 = vert ? POINT{c0, a} : POINT{a, c0};
      POINT p1 = vert ? POINT{c1, a} : POINT{a, c1};
      MoveToEx(dc, p0.x, p0.y, nullptr);
      LineTo(dc, p1.x, p1.y);
    };
    if (l.ticks_after) line(l.thumb_c1 + 2, l.thumb_c1 + 2 + len);
    // LineTo's end is exclusive, so with thumb_c0 at 8 and len 4 this covers pixels 3 to 6 and
    // leaves a gap before the thumb.
    if (l.ticks_before) line(l.thumb_c0 - 2 - len + 1, l.thumb_c0 - 1);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  if (!(style_of(h) & TBS_NOTHUMB)) draw_thumb(dc, h, *m, l);
  if (GetFocus() == h) DrawFocusRect(dc, &rc);
  EndPaint(h, &ps);
}

// Only the two thumb codes carry a position, and just its low 16 bits: 70000 arrives as 4464, so a
// parent with a wider range has to ask with TBM_GETPOS. SendMessage returns after the parent has
// handled the notice.
void tell(HWND h, WORD code, int pos = 0) {
  HWND parent = GetParent(h);
  if (!parent) return;
  bool with_pos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendMessage(parent, vertical(h) ? WM_VSCROLL : WM_HSCROLL,
              MAKEWPARAM(code, with_pos ? static_cast<WORD>(static_cast<int16_t>(pos)) : 0),
              reinterpret_cast<LPARAM>(h));
}

void set_pos(HWND h, TrackbarModel& m, int pos, bool redraw = true) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a reversed range then yields min.
  pos = std::clamp(pos, m.min, std::max(m.min, m.max));
  if (pos == m.pos) return;
  m.pos = pos;
  if (redraw) InvalidateRect(h, nullptr, FALSE);
}

// A move by the user: the new place, then the notice.
void step(HWND h, TrackbarModel& m, WORD code) {
  int page = page_of(m);
  switch (code) {
    case TB_LINEUP: set_pos(h, m, m.pos - m.line); break;
    case TB_LINEDOWN: set_pos(h, m, m.pos + m.line); break;
    case TB_PAGEUP: set_pos(h, m, m.pos - page); break;
    case TB_PAGEDOWN: set_pos(h, m, m.pos + page); break;
    case TB_TOP: set_pos(h, m, m.min); break;
    case TB_BOTTOM: set_pos(h, m, m.max); break;
  }
  tell(h, code);
}

int along(HWND h, LPARAM l) { return vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l); }

// A held press beside the thumb pages on until the thumb reaches the pointer.
void page_towards(HWND h, TrackbarModel& m) {
  Layout l = layout(h);
  int centre = axis_of_pos(m, l, m.pos);
  if (m.drag == Drag::PageUp && centre - kThumbBreadth / 2 > m.page_to) step(h, m, TB_PAGEUP);
  if (m.drag == Drag::PageDown && centre + kThumbBreadth / 2 < m.page_to) step(h, m, TB_PAGEDOWN);
}

void end_drag(HWND h, TrackbarModel& m, bool release) {
  Drag was = m.drag;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with drag still set,
  // that handler would call end_drag again and the parent would get the closing notices twice.
  m.drag = Drag::None;
  KillTimer(h, kRepeatTimer);
  if (release && GetCapture() == h) ReleaseCapture();
  // The final position is told before TB_ENDTRACK, and only for a thumb drag; paging has already
  // reported each step.
  if (was == Drag::Thumb) tell(h, TB_THUMBPOSITION, m.pos);
  tell(h, TB_ENDTRACK);
  NMHDR hdr;
  notify_parent(h, &hdr, NM_RELEASEDCAPTURE);
  InvalidateRect(h, nullptr, FALSE);
}

LRESULT trackbar_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT r; font_message(h, msg, w, l, &r)) return r;
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    // Claims the erase as done, since paint fills the whole client area itself and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE: InvalidateRect(h, nullptr, FALSE); break;
    case WM_LBUTTONDOWN: {
      if (style_of(h) & WS_DISABLED) return 0;
      SetFocus(h);
      auto m = model<TrackbarModel>(h);
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      RECT th = thumb_rect(h, *m);
      int a = along(h, l);
      Layout lay = layout(h);
      // Capture keeps the moves and the release coming here after the pointer leaves the window.
      SetCapture(h);
      if (PtInRect(&th, pt)) {
        m->drag = Drag::Thumb;
        // With the centre at 54, a press at 57 stores 3; moving the pointer to 67 then puts the
        // centre at 64, which is position 30 in 0..100 over a span of 184.
        m->grab = a - axis_of_pos(*m, lay, m->pos);
        return 0;
      }
      m->page_to = a;
      // A press level with the thumb but outside it across the axis also lands here; page_towards
      // then finds the pointer within the thumb's edges and doesn't move.
      m->drag = a < axis_of_pos(*m, lay, m->pos) ? Drag::PageUp : Drag::PageDown;
      // The first page comes at once, the following ones from the timer while the button is held.
      page_towards(h, *m);
      SetTimer(h, kRepeatTimer, kRepeatMs, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto m = model<TrackbarModel>(h);
      if (m->drag == Drag::Thumb) {
        int pos = pos_of_axis(*m, layout(h), along(h, l) - m->grab);
        // Several pixels can map to one position, so the parent is told only when the position
        // really changes.
        if (pos != m->pos) {
          set_pos(h, *m, pos);
          tell(h, TB_THUMBTRACK, m->pos);
        }
      } else if (m->drag != Drag::None) {
        // Only the target moves here; the next timer tick does the paging, so mouse movement
        // doesn't speed it up.
        m->page_to = along(h, l);
      }
      return 0;
    }
    case WM_TIMER:
      if (w == kRepeatTimer) {
        auto m = model<TrackbarModel>(h);
        if (m->drag == Drag::PageUp || m->drag == Drag::PageDown) page_towards(h, *m);
        return 0;
      }
      break;
    case WM_LBUTTONUP: {
      auto m = model<TrackbarModel>(h);
      if (m->drag != Drag::None) end_drag(h, *m, true);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      auto m = model<TrackbarModel>(h);
      // Covers capture lost to another window in mid-drag. A drag ended by end_drag is already
      // None here, and a handle equal to h means the capture has stayed.
      if (m->drag != Drag::None && reinterpret_cast<HWND>(l) != h) end_drag(h, *m, false);
      return 0;
    }
    case WM_KEYDOWN: {
      auto m = model<TrackbarModel>(h);
      // Swaps only the up and down keys, and only on a horizontal bar; left and right keep their
      // meaning.
      bool down_is_left = !vertical(h) && (style_of(h) & TBS_DOWNISLEFT);
      switch (w) {
        case VK_LEFT: step(h, *m, TB_LINEUP); return 0;
        case VK_RIGHT: step(h, *m, TB_LINEDOWN); return 0;
        case VK_UP: step(h, *m, down_is_left ? TB_LINEDOWN : TB_LINEUP); return 0;
        case VK_DOWN: step(h, *m, down_is_left ? TB_LINEUP : TB_LINEDOWN); return 0;
        case VK_PRIOR: step(h, *m, TB_PAGEUP); return 0;
        case VK_NEXT: step(h, *m, TB_PAGEDOWN); return 0;
        case VK_HOME: step(h, *m, TB_TOP); return 0;
        case VK_END: step(h, *m, TB_BOTTOM); return 0;
      }
      break;
    }
    case WM_KEYUP:
      switch (w) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        // Closes a key move; a key held down repeats WM_KEYDOWN, so many steps may come before
        // this one notice.
        case VK_END: tell(h, TB_ENDTRACK); return 0;
      }
      break;
    case TBM_GETPOS: return model<TrackbarModel>(h)->pos;
    case TBM_GETRANGEMIN: return model<TrackbarModel>(h)->min;
    case TBM_GETRANGEMAX: return model<TrackbarModel>(h)->max;
    case TBM_SETPOS: {
      auto m = model<TrackbarModel>(h);
      // A move by the program sends no notice to the parent. With wParam 0 the new position is
      // stored but the picture stays as it was until the next repaint.
      set_pos(h, *m, static_cast<int>(l), w != 0);
      return 0;
    }
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: {
      auto m = model<TrackbarModel>(h);
      // TBM_SETRANGE packs two signed 16-bit ends
      if (msg == TBM_SETRANGE) {
        // The casts to int16_t restore the sign: a low word of 0xFFF6 is a minimum of -10. The
        // single-end messages take a full int instead.
        m->min = static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l)));
        m->max = static_cast<int16_t>(HIWORD(static_cast<uint64_t>(l)));
      } else {
        (msg == TBM_SETRANGEMIN ? m->min : m->max) = static_cast<int>(l);
      }
      // Pulls the position into the new range without telling the parent.
      m->pos = std::clamp(m->pos, m->min, std::max(m->min, m->max));
      if (w) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case TBM_SETPAGESIZE: {
      auto m = model<TrackbarModel>(h);
      // Returns the size in effect, so the first call on a 0..100 range gives 20 and not the
      // stored -1. Setting a negative size goes back to a fifth of the range.
      int old = page_of(*m);
      m->page = static_cast<int>(l);
      return old;
    }
    case TBM_GETPAGESIZE: return page_of(*model<TrackbarModel>(h));
    case TBM_SETLINESIZE: {
      auto m = model<TrackbarModel>(h);
      return std::exchange(m->line, static_cast<int>(l));
    }
    case TBM_GETLINESIZE: return model<TrackbarModel>(h)->line;
    case TBM_SETTICFREQ:
      model<TrackbarModel>(h)->freq = static_cast<int>(w);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETTIC: {
      auto m = model<TrackbarModel>(h);
      int t = static_cast<int>(l);
      // The check is against the range at this moment. A repeated tick is stored again but counts
      // once, since tick_positions drops duplicates.
      if (t < m->min || t > m->max) return FALSE;
      m->tics.push_back(t);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TBM_CLEARTICS:
      // The end ticks and the automatic ones remain, as they are worked out afresh in
      // tick_positions.
      model<TrackbarModel>(h)->tics.clear();
      if (w) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_GETNUMTICS:
      return (style_of(h) & TBS_NOTICKS)
                 ? 0
                 : static_cast<LRESULT>(tick_positions(h, *model<TrackbarModel>(h)).size());
    case TBM_GETTIC: {
      // the ticks between the ends, in order
      auto m = model<TrackbarModel>(h);
      std::vector<int> t = tick_positions(h, *m);
      // Index 0 is the first tick after the minimum, so one is added, and the test below leaves
      // out the maximum. With 0, 3, 5, 6, 9, 10, index 0 gives 3, index 3 gives 9 and index 4
      // gives -1.
      size_t i = static_cast<size_t>(w) + 1;
      return i + 1 < t.size() ? t[i] : -1;
    }
    case TBM_GETTICPOS: {
      auto m = model<TrackbarModel>(h);
      std::vector<int> t = tick_positions(h, *m);
      size_t i = static_cast<size_t>(w) + 1;
      // Same indexing as TBM_GETTIC, but the answer is a pixel along the axis in client
      // coordinates.
      return i + 1 < t.size() ? axis_of_pos(*m, layout(h), t[i]) : -1;
    }
    case TBM_SETSEL:
    case TBM_SETSELSTART:
    case TBM_SETSELEND: {
      auto m = model<TrackbarModel>(h);
      if (msg == TBM_SETSEL) {
        m->sel_start = static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l)));
        m->sel_end = static_cast<int16_t>(HIWORD(static_cast<uint64_t>(l)));
      } else {
        (msg == TBM_SETSELSTART ? m->sel_start : m->sel_end) = static_cast<int>(l);
      }
      if (w) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case TBM_GETSELSTART: return model<TrackbarModel>(h)->sel_start;
    case TBM_GETSELEND: return model<TrackbarModel>(h)->sel_end;
    case TBM_CLEARSEL: {
      auto m = model<TrackbarModel>(h);
      // Equal ends mean no selection, as paint wants the end to be greater than the start.
      m->sel_start = m->sel_end = 0;
      if (w) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
      if (l)
        *reinterpret_cast<RECT*>(l) =
            msg == TBM_GETTHUMBRECT ? thumb_rect(h, *model<TrackbarModel>(h)) : channel_rect(h);
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// The comma expression makes registration run while this constant is initialised; the value is
// true whatever the call returns.
[[maybe_unused]] const bool trackbar_registered =
    (platform::ui::register_system_class(TRACKBAR_CLASS, trackbar_proc, 0), true);

}  // namespace

}  // namespace platform::controls::trackbar
