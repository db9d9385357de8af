// The progress bar: a position within a range shown as blocks (or one smooth bar) filling
// a sunken well from the left, or from the bottom for PBS_VERTICAL.
#include <algorithm>

#include "control.h"
#include "paint.h"
#include "platform/controls/common_controls.h"
#include "platform/gdi.h"

namespace platform::controls::progress {

namespace {

// Handles the messages of a progress bar window and draws it. The PBM_ messages read or change the
// window's ProgressModel; position changes go through move_to, which keeps the position in the
// range and repaints only when it differs, and paint turns the position into a length in pixels.
// This constant has its high byte set, which a plain RGB colour leaves 0, so it can't be mistaken
// for one.
constexpr COLORREF kDefault = 0xFF000000;  // the system colour

struct ProgressModel {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = kDefault, back = kDefault;
};

void fill(HDC dc, const RECT& r, COLORREF c, int sys) {
  if (c == kDefault) {
    FillRect(dc, &r, GetSysColorBrush(sys));
    return;
  }
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void paint(HWND h) {
  auto m = model<ProgressModel>(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  RECT well = rc;
  DrawEdge(dc, &well, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  fill(dc, well, m->back, COLOR_3DFACE);
  InflateRect(&well, -1, -1);
  bool vert = style_of(h) & PBS_VERTICAL;
  int length = vert ? well.bottom - well.top : well.right - well.left;
  int range = m->high - m->low;
  // The product is taken in 64 bits, as it may not fit an int. Position 50 of 0 to 100 in 200
  // pixels gives 100. An empty or reversed range shows nothing.
  int filled =
      range > 0 ? static_cast<int>(static_cast<int64_t>(m->pos - m->low) * length / range) : 0;
  filled = std::clamp(filled, 0, length);
  if (style_of(h) & PBS_SMOOTH) {
    RECT bar = vert ? RECT{well.left, well.bottom - filled, well.right, well.bottom}
                    : RECT{well.left, well.top, well.left + filled, well.bottom};
    fill(dc, bar, m->bar, COLOR_HIGHLIGHT);
  } else {
    // blocks two-thirds as long as the well is broad, two pixels apart; the last one shown
    // whole once the position reaches into it
    int breadth = vert ? well.right - well.left : well.bottom - well.top;
    int block = std::max(2, breadth * 2 / 3);
    // With a breadth of 12 a block is 8 long and one starts every 10 pixels, so a filled length of
    // 25 draws blocks at 0, 10 and 20, the last running to 28 or to the well's end.
    for (int at = 0; at < filled; at += block + 2) {
      int end = std::min(at + block, length);
      RECT b = vert ? RECT{well.left, well.bottom - end, well.right, well.bottom - at}
                    : RECT{well.left + at, well.top, well.left + end, well.bottom};
      fill(dc, b, m->bar, COLOR_HIGHLIGHT);
    }
  }
  EndPaint(h, &ps);
}

// Sets the position (kept in the range) and answers the one before.
LRESULT move_to(HWND h, ProgressModel& m, int64_t pos) {
  int old = m.pos;
  // The upper bound is never below the lower one, which std::clamp requires; a reversed range
  // therefore pins the position to low.
  m.pos = static_cast<int>(std::clamp<int64_t>(pos, m.low, std::max(m.low, m.high)));
  if (m.pos != old) InvalidateRect(h, nullptr, FALSE);
  return old;
}

LRESULT progress_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT r; font_message(h, msg, w, l, &r)) return r;
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      auto m = model<ProgressModel>(h);
      LRESULT old = MAKELONG(static_cast<WORD>(m->low), static_cast<WORD>(m->high));
      if (msg == PBM_SETRANGE) {
        m->low = LOWORD(static_cast<uint64_t>(l));
        m->high = HIWORD(static_cast<uint64_t>(l));
      } else {
        m->low = static_cast<int>(w);
        m->high = static_cast<int>(l);
      }
      // The old position may lie outside the new range, so it is clamped again. The repaint below
      // is needed even if it stays, because it now stands for another length.
      move_to(h, *m, m->pos);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      auto m = model<ProgressModel>(h);
      if (auto* r = reinterpret_cast<PBRANGE*>(l)) r->iLow = m->low, r->iHigh = m->high;
      return w ? m->low : m->high;
    }
    case PBM_SETPOS: {
      auto m = model<ProgressModel>(h);
      return move_to(h, *m, static_cast<int>(w));
    }
    case PBM_DELTAPOS: {
      auto m = model<ProgressModel>(h);
      return move_to(h, *m, static_cast<int64_t>(m->pos) + static_cast<int>(w));
    }
    case PBM_GETPOS: return model<ProgressModel>(h)->pos;
    case PBM_SETSTEP: {
      auto m = model<ProgressModel>(h);
      return std::exchange(m->step, static_cast<int>(w));
    }
    case PBM_STEPIT: {
      // past the end it starts again from the beginning
      auto m = model<ProgressModel>(h);
      int64_t next = static_cast<int64_t>(m->pos) + m->step;
      int range = m->high - m->low;
      // From 95 with step 10 in 0 to 100, next is 105 and becomes 5; from 5 with step -10 it is -5
      // and becomes 95. The test on range keeps % from dividing by 0.
      if (range > 0 && next > m->high) next = m->low + (next - m->high) % range;
      if (range > 0 && next < m->low) next = m->high - (m->low - next) % range;
      return move_to(h, *m, next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      auto m = model<ProgressModel>(h);
      COLORREF& c = msg == PBM_SETBARCOLOR ? m->bar : m->back;
      LRESULT old = c;
      c = static_cast<COLORREF>(l);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

// The class is registered while static objects are initialised, so no explicit call is needed for
// it.
[[maybe_unused]] const bool progress_registered =
    (platform::ui::register_system_class(PROGRESS_CLASS, progress_proc, 0), true);

}  // namespace

}  // namespace platform::controls::progress
