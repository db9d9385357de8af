// Lines, shapes, edges and focus rectangles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "draw/dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"

using namespace platform::gdi::detail;

namespace {

// The pen made ready for one drawing: its pixel value, width in device pixels and style.
struct Stroke {
  bool visible = false;
  int width = 1;
  int style = PS_SOLID;
  uint8_t rop = 0xF0;  // the DC's binary mix with the pen as pattern
  Pattern ink, gap;    // gap: the background colour, for styled pens in opaque mode
  bool gaps_drawn = false;
};

Stroke stroke_of(Dc& dc) {
  Stroke s;
  const Pen& pen = *dc.s.pen;
  if (pen.style == PS_NULL || !dc.bitmap()) return s;
  s.visible = true;
  s.style = pen.style == PS_INSIDEFRAME ? PS_SOLID : pen.style;
  s.width = pen.width <= 1 ? 1 : std::max(1, std::abs(dc.to_device_dx(pen.width)));
  s.rop = rop3_of_rop2(dc.s.rop2);
  s.ink.values.assign(1, dc.value(pen.dc_pen ? dc.s.dc_pen : pen.colour));
  s.gaps_drawn = dc.s.bk_mode == OPAQUE;
  s.gap.values.assign(1, dc.value(dc.s.bk));
  return s;
}

// On and off runs of the styled pens, in pixels.
const std::vector<int>& dashes(int style) {
  static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dash_dot{9, 6, 3, 6},
      dash_dot_dot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dash_dot;
    case PS_DASHDOTDOT: return dash_dot_dot;
    default: return solid;
  }
}

// The pixels of the one-pixel line from a to b, b left out: a nearest pixel per step of
// the major axis, halves going to the smaller coordinate.
template <class F>
void walk(POINT a, POINT b, F plot) {
  int dx = b.x - a.x, dy = b.y - a.y;
  int adx = std::abs(dx), ady = std::abs(dy);
  auto nearest = [](int64_t i, int64_t d, int64_t n) {
    // ceil((2 i d - n) / (2 n)) for n > 0
    int64_t num = 2 * i * d - n, den = 2 * n;
    return int(num >= 0 ? (num + den - 1) / den : -((-num) / den));
  };
  if (adx >= ady) {
    for (int i = 0; i < adx; ++i) plot(a.x + (dx > 0 ? i : -i), a.y + nearest(i, dy, adx));
  } else {
    for (int i = 0; i < ady; ++i) plot(a.x + nearest(i, dx, ady), a.y + (dy > 0 ? i : -i));
  }
}

// Draws one segment in device units (end point left out).
void draw_segment(Dc& dc, const Stroke& s, POINT a, POINT b) {
  if (!s.visible || (a.x == b.x && a.y == b.y)) return;
  Target t = dc.target();
  if (s.width <= 1) {
    const std::vector<int>& runs = dashes(s.style);
    size_t run = 0;
    int left = runs.empty() ? 0 : runs[0];
    // Runs of pixels on one row go out together.
    int row = 0, from = 0, to = 0;
    bool open = false, open_ink = true;
    auto flush = [&] {
      if (!open) return;
      span(t, row, from, to, s.rop, open_ink ? &s.ink : &s.gap);
      open = false;
    };
    walk(a, b, [&](int x, int y) {
      bool ink = true;
      if (!runs.empty()) {
        ink = run % 2 == 0;
        if (--left == 0) run = (run + 1) % runs.size(), left = runs[run];
      }
      if (!ink && !s.gaps_drawn) {
        flush();
        return;
      }
      if (open && y == row && ink == open_ink && (x == to || x == from - 1)) {
        if (x == to)
          ++to;
        else
          from = x;
        return;
      }
      flush();
      row = y, from = x, to = x + 1, open = true, open_ink = ink;
    });
    flush();
    return;
  }
  // A square nib of the pen's width swept along the line; each row is one span, so a
  // mixing operation touches every pixel once. Along the line's major axis the stroke
  // starts at the start point and stops before the end point, so strokes drawn one after
  // the other meet without overlapping.
  int lo = -(s.width / 2), hi = lo + s.width;  // nib offsets [lo, hi)
  int top = std::min(a.y, b.y) + lo, bottom = std::max(a.y, b.y) + hi;
  std::vector<std::pair<int, int>> rows(size_t(bottom - top), {INT32_MAX, INT32_MIN});
  walk(a, b, [&](int x, int y) {
    for (int r = y + lo; r < y + hi; ++r) {
      auto& span_of_row = rows[size_t(r - top)];
      span_of_row.first = std::min(span_of_row.first, x + lo);
      span_of_row.second = std::max(span_of_row.second, x + hi);
    }
  });
  bool x_major = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
  for (int r = top; r < bottom; ++r) {
    auto [x0, x1] = rows[size_t(r - top)];
    if (x0 >= x1) continue;
    if (x_major) {
      if (b.x > a.x) x0 = std::max(x0, a.x), x1 = std::min(x1, b.x);
      if (b.x < a.x) x0 = std::max(x0, b.x + 1), x1 = std::min(x1, a.x + 1);
      if (x0 >= x1) continue;
    } else if ((b.y > a.y && (r >= b.y || r < a.y)) || (b.y < a.y && (r <= b.y || r > a.y))) {
      continue;
    }
    span(t, r, x0, x1, s.rop, &s.ink);
  }
}

void draw_polyline(Dc& dc, const POINT* pts, int count) {
  Stroke s = stroke_of(dc);
  for (int i = 0; i + 1 < count; ++i)
    draw_segment(dc, s, dc.to_device(pts[i]), dc.to_device(pts[i + 1]));
}

// The brush as it fills a shape: its tile, mixed by the DC's binary operation.
bool shape_brush(Dc& dc, Pattern& p) { return dc.s.brush && make_pattern(dc, *dc.s.brush, p); }

}  // namespace

BOOL MoveToEx(HDC h, int x, int y, POINT* old) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  if (old) *old = dc->s.pos;
  dc->s.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC h, POINT* pos) {
  auto dc = lookup_dc(h);
  if (!dc || !pos) return FALSE;
  *pos = dc->s.pos;
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  POINT pts[2] = {dc->s.pos, POINT{x, y}};
  draw_polyline(*dc, pts, 2);
  dc->s.pos = pts[1];
  return TRUE;
}

BOOL Polyline(HDC h, const POINT* points, int count) {
  auto dc = lookup_dc(h);
  if (!dc || !points || count < 2) return FALSE;
  draw_polyline(*dc, points, count);
  return TRUE;
}

BOOL PolylineTo(HDC h, const POINT* points, DWORD count) {
  auto dc = lookup_dc(h);
  if (!dc || !points) return FALSE;
  std::vector<POINT> all{dc->s.pos};
  all.insert(all.end(), points, points + count);
  draw_polyline(*dc, all.data(), int(all.size()));
  dc->s.pos = all.back();
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* points, int count) {
  auto dc = lookup_dc(h);
  if (!dc || !points || count < 2) return FALSE;
  std::vector<POINT> d(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) d[size_t(i)] = dc->to_device(points[i]);
  Pattern brush;
  if (shape_brush(*dc, brush)) {
    // Pixels whose centres lie inside, by the DC's fill mode.
    int top = INT32_MAX, bottom = INT32_MIN;
    for (POINT p : d) top = std::min(top, int(p.y)), bottom = std::max(bottom, int(p.y));
    Target t = dc->target();
    uint8_t rop = rop3_of_rop2(dc->s.rop2);
    std::vector<std::pair<double, int>> crossings;  // doubled x of the crossing, winding direction
    for (int y = top; y < bottom; ++y) {
      crossings.clear();
      int64_t cy2 = 2 * int64_t(y) + 1;  // the row's centre line, doubled
      for (int i = 0; i < count; ++i) {
        POINT a = d[size_t(i)], b = d[size_t((i + 1) % count)];
        if (a.y == b.y) continue;
        int dir = b.y > a.y ? 1 : -1;
        if (dir < 0) std::swap(a, b);
        if (cy2 < 2 * int64_t(a.y) || cy2 >= 2 * int64_t(b.y)) continue;
        int64_t num = (cy2 - 2 * int64_t(a.y)) * (int64_t(b.x) - a.x), den = int64_t(b.y) - a.y;
        crossings.push_back({2.0 * a.x + double(num) / double(den), dir});
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (size_t k = 0; k + 1 < crossings.size(); ++k) {
        winding += crossings[k].second;
        bool inside = dc->s.poly_fill == ALTERNATE ? (k % 2 == 0) : winding != 0;
        if (!inside) continue;
        // Pixel x is inside when its doubled centre 2x + 1 lies in [left, right).
        int x0 = int(std::ceil((crossings[k].first - 1) / 2)),
            x1 = int(std::ceil((crossings[k + 1].first - 1) / 2));
        span(t, y, x0, x1, rop, &brush);
      }
    }
  }
  Stroke s = stroke_of(*dc);
  for (int i = 0; i < count; ++i) draw_segment(*dc, s, d[size_t(i)], d[size_t((i + 1) % count)]);
  return TRUE;
}

BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  RECT r = dc->to_device_rect(RECT{left, top, right, bottom});
  Stroke s = stroke_of(*dc);
  Pattern brush;
  bool filled = shape_brush(*dc, brush);
  uint8_t rop = rop3_of_rop2(dc->s.rop2);
  Target t = dc->target();
  if (!s.visible) {
    if (filled) fill_rect(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, rop, &brush);
    return TRUE;
  }
  // The pen's ring: centred on the rectangle's edge, or inside it for an inside-frame pen.
  int w = s.width;
  RECT outer = r;
  if (w > 1 && dc->s.pen->style != PS_INSIDEFRAME) {
    int before = w / 2, after = w - 1 - before;
    outer = RECT{r.left - before, r.top - before, r.right + after, r.bottom + after};
  }
  RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
  if (filled && !IsRectEmpty(&inner)) fill_rect(t, inner, rop, &brush);
  if (IsRectEmpty(&outer)) return TRUE;
  if (IsRectEmpty(&inner)) {
    fill_rect(t, outer, s.rop, &s.ink);
    return TRUE;
  }
  fill_rect(t, RECT{outer.left, outer.top, outer.right, inner.top}, s.rop, &s.ink);
  fill_rect(t, RECT{outer.left, inner.bottom, outer.right, outer.bottom}, s.rop, &s.ink);
  fill_rect(t, RECT{outer.left, inner.top, inner.left, inner.bottom}, s.rop, &s.ink);
  fill_rect(t, RECT{inner.right, inner.top, outer.right, inner.bottom}, s.rop, &s.ink);
  return TRUE;
}

// ---- Edges and focus rectangles
// ------------------------------------------------------------------

namespace {

void solid(Dc& dc, const RECT& r, COLORREF c) {
  if (IsRectEmpty(&r)) return;
  Pattern p;
  p.values.assign(1, dc.value(c));
  fill_rect(dc.target(), r, 0xF0, &p);
}

// One ring one pixel wide: the top-left colour on the top row and left column, the
// bottom-right colour on the bottom row and right column (and both far corners).
void ring(Dc& dc, const RECT& r, UINT sides, COLORREF tl, COLORREF br) {
  if (IsRectEmpty(&r)) return;
  if (sides & BF_TOP) solid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
  if (sides & BF_LEFT) solid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  if (sides & BF_BOTTOM) solid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (sides & BF_RIGHT) solid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

}  // namespace

BOOL DrawEdge(HDC h, RECT* rc, UINT edge, UINT flags) {
  auto dc = lookup_dc(h);
  if (!dc || !rc) return FALSE;
  RECT r = dc->to_device_rect(*rc);
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  COLORREF otl = 0, obr = 0, itl = 0, ibr = 0;
  bool soft = flags & BF_SOFT;
  if (outer & BDR_RAISEDOUTER)
    otl = GetSysColor(soft ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT),
    obr = GetSysColor(COLOR_3DDKSHADOW);
  else if (outer & BDR_SUNKENOUTER)
    otl = GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW),
    obr = GetSysColor(COLOR_3DHIGHLIGHT);
  if (inner & BDR_RAISEDINNER)
    itl = GetSysColor(soft ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT), ibr = GetSysColor(COLOR_3DSHADOW);
  else if (inner & BDR_SUNKENINNER)
    itl = GetSysColor(soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW), ibr = GetSysColor(COLOR_3DLIGHT);
  if (flags & BF_FLAT)
    otl = obr = GetSysColor(COLOR_3DSHADOW), itl = ibr = GetSysColor(COLOR_3DFACE);
  if (flags & BF_MONO)
    otl = obr = GetSysColor(COLOR_WINDOWFRAME), itl = ibr = GetSysColor(COLOR_WINDOW);
  UINT sides = flags & BF_RECT;
  RECT in = r;
  auto shrink = [&](RECT& x) {
    if (sides & BF_LEFT) ++x.left;
    if (sides & BF_TOP) ++x.top;
    if (sides & BF_RIGHT) --x.right;
    if (sides & BF_BOTTOM) --x.bottom;
  };
  if (outer) {
    ring(*dc, in, sides, otl, obr);
    shrink(in);
  }
  if (inner) {
    ring(*dc, in, sides, itl, ibr);
    shrink(in);
  }
  if (flags & BF_MIDDLE)
    solid(*dc, in, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
  if (flags & BF_ADJUST) {
    int l = in.left - r.left, t = in.top - r.top, rr = r.right - in.right, b = r.bottom - in.bottom;
    rc->left += l, rc->top += t, rc->right -= rr, rc->bottom -= b;
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rc) {
  auto dc = lookup_dc(h);
  if (!dc || !rc || !dc->bitmap()) return FALSE;
  RECT r = dc->to_device_rect(*rc);
  if (IsRectEmpty(&r)) return TRUE;
  // Every other pixel of the frame inverts (a checkerboard in device units).
  Pattern dots;
  dots.width = dots.height = 2;
  uint32_t on = dc->value(RGB(255, 255, 255)), off = dc->value(RGB(0, 0, 0));
  dots.values = {on, off, off, on};
  Target t = dc->target();
  fill_rect(t, RECT{r.left, r.top, r.right, r.top + 1}, 0x5A, &dots);
  if (r.bottom - 1 > r.top)
    fill_rect(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, 0x5A, &dots);
  fill_rect(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, 0x5A, &dots);
  if (r.right - 1 > r.left)
    fill_rect(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, 0x5A, &dots);
  return TRUE;
}
