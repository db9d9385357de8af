// Regions (sets of rectangles) and the DC's clip.
#include <algorithm>

#include "draw/dc.h"
#include "platform/gdi/dc.h"

namespace platform::gdi::detail {

// An empty region gives the zero rectangle b starts as. UnionRect ignores an empty operand, so
// that starting value does not pull the box towards (0,0).
RECT Region::box() const {
  RECT b{};
  for (const RECT& r : rects) UnionRect(&b, &b, &r);
  return b;
}

// Corners may come in any order: (10,10,0,0) is stored as (0,0,10,10). A rectangle without area
// leaves the list empty rather than holding an empty entry, which is what lets the size of the
// list tell a null region from a simple one.
void Region::set_rect(const RECT& r) {
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
         std::max(r.top, r.bottom)};
  rects.clear();
  if (!IsRectEmpty(&n)) rects.push_back(n);
}

void Region::offset(int dx, int dy) {
  for (RECT& r : rects) OffsetRect(&r, dx, dy);
}

// PtInRect leaves out the right and bottom edges, so a region of (0,0,10,10) holds (9,9) but not
// (10,10), and two adjoining rectangles do not both claim a pixel.
bool Region::contains(int x, int y) const {
  POINT p{x, y};
  return std::any_of(rects.begin(), rects.end(), [&](const RECT& r) { return PtInRect(&r, p); });
}

bool Region::intersects(const RECT& r) const {
  RECT a;
  // Rectangles that merely share an edge do not intersect. The overlap written to a is discarded.
  return std::any_of(rects.begin(), rects.end(),
                     [&](const RECT& q) { return IntersectRect(&a, &q, &r); });
}

// Cuts the plane at each edge of both sets and decides cell by cell. No edge runs through a cell,
// so a rectangle covers it whole or not at all. The result is disjoint rectangles in bands from
// top to bottom, left to right within a band. With a = (0,0,10,10) and b = (5,0,15,10), xs is 0,
// 5, 10, 15: RGN_OR joins the three cells into (0,0,15,10), while RGN_XOR leaves (0,0,5,10) and
// (10,0,15,10).
std::vector<RECT> Region::combine(const std::vector<RECT>& a, const std::vector<RECT>& b,
                                  int mode) {
  std::vector<LONG> xs, ys;
  for (const auto* set : {&a, &b})
    for (const RECT& r : *set) {
      xs.push_back(r.left), xs.push_back(r.right);
      ys.push_back(r.top), ys.push_back(r.bottom);
    }
  std::sort(xs.begin(), xs.end());
  // Duplicate edges must go, or cells of zero width would appear between them.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  auto take = [mode](bool in_a, bool in_b) {
    switch (mode) {
      case RGN_AND: return in_a && in_b;
      case RGN_OR: return in_a || in_b;
      case RGN_XOR: return in_a != in_b;
      case RGN_DIFF: return in_a && !in_b;
      default: return in_a;
    }
  };
  std::vector<RECT> out;
  std::vector<RECT> band, prev_band;
  size_t prev_start = 0;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    LONG top = ys[j], bottom = ys[j + 1];
    band.clear();
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      RECT cell{xs[i], top, xs[i + 1], bottom};
      auto covers = [&](const std::vector<RECT>& set) {
        return std::any_of(set.begin(), set.end(), [&](const RECT& r) {
          return r.left <= cell.left && r.right >= cell.right && r.top <= cell.top &&
                 r.bottom >= cell.bottom;
        });
      };
      if (!take(covers(a), covers(b))) continue;
      // Cells come from left to right, so a taken cell that starts where the last span ends widens
      // that span.
      if (!band.empty() && band.back().right == cell.left)
        band.back().right = cell.right;
      else
        band.push_back(cell);
    }
    // A band with the same spans as the one right above it extends that one.
    bool same = !band.empty() && band.size() == prev_band.size() && !out.empty() &&
                out.back().bottom == top;
    for (size_t k = 0; same && k < band.size(); ++k)
      same = band[k].left == prev_band[k].left && band[k].right == prev_band[k].right;
    if (same) {
      // prev_start marks where the last written band begins in out, so the whole band is stretched
      // down. It stays put here, which lets a third equal band extend the same rectangles.
      for (size_t k = prev_start; k < out.size(); ++k) out[k].bottom = bottom;
    } else {
      prev_start = out.size();
      out.insert(out.end(), band.begin(), band.end());
    }
    // An empty band is remembered too, so equal bands with a gap between them are not joined
    // across it.
    prev_band = band;
  }
  return out;
}

}  // namespace platform::gdi::detail

using namespace platform::gdi::detail;

namespace {

std::shared_ptr<Region> region(HRGN h) { return lookup<Region>(h, Kind::Region); }

int complexity_of(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The DC's clip as rectangles: its clip region, or all of its surface. (What of it is
// visible is applied when drawing, so a window DC's clip stays right when the window moves.)
std::vector<RECT> current_clip(Dc& dc) {
  // A null clip means no clip region and yields the whole surface; an empty list is a real clip
  // that lets nothing through. The two must not be confused.
  if (dc.s.clip) return *dc.s.clip;
  std::vector<RECT> all;
  const Bitmap* b = dc.bitmap();
  if (b) {
    // Device coordinates count from the DC's origin inside the bitmap. With the origin at (100,50)
    // in an 800 x 600 bitmap the surface is (-100,-50,700,550).
    RECT bounds{-dc.origin.x, -dc.origin.y, b->width - dc.origin.x, b->height - dc.origin.y};
    if (!IsRectEmpty(&bounds)) all.push_back(bounds);
  }
  return all;
}

// Installs a new const list instead of editing the old one, so another holder of the old pointer
// keeps its list unchanged. The complexity is taken first because the move empties rects, and
// clip_changed() follows so that the DC learns of the replacement.
int set_clip(Dc& dc, std::vector<RECT> rects) {
  int c = complexity_of(rects);
  dc.s.clip = std::make_shared<const std::vector<RECT>>(std::move(rects));
  dc.clip_changed();
  return c;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<Region>();
  r->set_rect(RECT{left, top, right, bottom});
  return publish<HRGN>(r);
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  auto r = region(h);
  if (!r) return FALSE;
  r->set_rect(RECT{left, top, right, bottom});
  return TRUE;
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto d = region(dst), ra = region(a);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // A copy looks at the first source alone, so b may be null or invalid in this mode.
  if (mode == RGN_COPY) {
    d->rects = ra->rects;
    return d->complexity();
  }
  auto rb = region(b);
  if (!rb) return ERROR;
  // The result is built in a separate list before it is assigned, so dst may be the same region as
  // a or b.
  d->rects = Region::combine(ra->rects, rb->rects, mode);
  return d->complexity();
}

int GetRgnBox(HRGN h, RECT* box) {
  auto r = region(h);
  if (!r || !box) return ERROR;
  *box = r->box();
  return r->complexity();
}

int OffsetRgn(HRGN h, int dx, int dy) {
  auto r = region(h);
  if (!r) return ERROR;
  r->offset(dx, dy);
  return r->complexity();
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto r = region(h);
  return r && r->contains(x, y);
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
  auto r = region(h);
  return r && rc && r->intersects(*rc);
}

// Compares the lists entry by entry, so equal areas match if both are split and ordered alike. The
// fixed band order that combine() produces is what makes that work.
BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = region(a), rb = region(b);
  if (!ra || !rb) return ERROR;
  return ra->rects.size() == rb->rects.size() &&
         std::equal(ra->rects.begin(), ra->rects.end(), rb->rects.begin(),
                    [](const RECT& x, const RECT& y) { return EqualRect(&x, &y); });
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  auto dc = lookup_dc(h);
  auto r = region(rgn);
  auto b = brush_argument(brush);
  if (!dc || !r || !b) return FALSE;
  // The region's rectangles are taken as logical units here, unlike in ExtSelectClipRgn, which
  // uses them as device units. Operation 0xF0 yields the pattern alone.
  for (const RECT& rc : r->rects) fill_device_rect(*dc, dc->to_device_rect(rc), b.get(), 0xF0);
  return TRUE;
}

BOOL InvertRgn(HDC h, HRGN rgn) {
  auto dc = lookup_dc(h);
  auto r = region(rgn);
  if (!dc || !r) return FALSE;
  // Operation 0x55 yields the inverted destination and uses no pattern, hence the null brush. The
  // rectangles must not overlap, as a pixel inverted twice would be back at its old value.
  for (const RECT& rc : r->rects) fill_device_rect(*dc, dc->to_device_rect(rc), nullptr, 0x55);
  return TRUE;
}

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC h, HRGN rgn, int mode) {
  auto dc = lookup_dc(h);
  if (!dc) return ERROR;
  // A null region removes the clip, which makes sense for a copy alone; the other modes need a
  // second operand.
  if (!rgn) {
    if (mode != RGN_COPY) return ERROR;
    dc->s.clip.reset();
    dc->clip_changed();
    return SIMPLEREGION;
  }
  auto r = region(rgn);
  if (!r || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) return set_clip(*dc, r->rects);
  // The region is combined in device units, without conversion. Without a clip yet, the first
  // operand is the whole surface, so RGN_DIFF cuts a hole in it.
  return set_clip(*dc, Region::combine(current_clip(*dc), r->rects, mode));
}

int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(h);
  if (!dc) return ERROR;
  // The arguments are logical, while the clip is kept in device units, so the rectangle is
  // converted before it is combined.
  RECT d = dc->to_device_rect(RECT{left, top, right, bottom});
  return set_clip(*dc, Region::combine(current_clip(*dc), {d}, RGN_AND));
}

int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(h);
  if (!dc) return ERROR;
  RECT d = dc->to_device_rect(RECT{left, top, right, bottom});
  return set_clip(*dc, Region::combine(current_clip(*dc), {d}, RGN_DIFF));
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  auto dc = lookup_dc(h);
  if (!dc) return ERROR;
  if (!dc->s.clip) return SIMPLEREGION;
  // The installed list is const, so a copy is moved. The offsets are converted as lengths, not as
  // positions, which keeps the window and viewport origins out of them.
  std::vector<RECT> rects = *dc->s.clip;
  int ddx = dc->to_device_dx(dx), ddy = dc->to_device_dy(dy);
  for (RECT& r : rects) OffsetRect(&r, ddx, ddy);
  return set_clip(*dc, std::move(rects));
}

int GetClipBox(HDC h, RECT* box) {
  auto dc = lookup_dc(h);
  if (!dc || !box) return ERROR;
  const auto& rects = dc->clip_rects();
  RECT b{};
  for (const RECT& r : rects) UnionRect(&b, &b, &r);
  // Where the logical y axis points up, the device top becomes the larger logical value, so the
  // corners are put back in order. Device rows 0 to 100 that map to 0 and -100 give top -100 and
  // bottom 0.
  POINT a = dc->to_logical(POINT{b.left, b.top}), c = dc->to_logical(POINT{b.right, b.bottom});
  *box = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return complexity_of(rects);
}

// Returns -1 for a bad handle, 0 when no clip is set, with rgn left as it was, and 1 when the clip
// was copied, even if it is empty. The copy is in device units.
int GetClipRgn(HDC h, HRGN rgn) {
  auto dc = lookup_dc(h);
  auto r = region(rgn);
  if (!dc || !r) return -1;
  if (!dc->s.clip) return 0;
  r->rects = *dc->s.clip;
  return 1;
}

BOOL PtVisible(HDC h, int x, int y) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  POINT p = dc->to_device(POINT{x, y});
  for (const RECT& r : dc->clip_rects())
    if (PtInRect(&r, p)) return TRUE;
  return FALSE;
}

BOOL RectVisible(HDC h, const RECT* rc) {
  auto dc = lookup_dc(h);
  if (!dc || !rc) return FALSE;
  RECT d = dc->to_device_rect(*rc), a;
  for (const RECT& r : dc->clip_rects())
    if (IntersectRect(&a, &r, &d)) return TRUE;
  return FALSE;
}
