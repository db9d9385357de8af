// Device contexts: creation, attributes, saved states, selection, mapping and clipping.
#include "draw/dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/image.h"

namespace platform::gdi::detail {

namespace {

// This mutex guards both the extent and the surface below. A size change and a first use therefore
// can't interleave and pair a surface of the old size with the new extent.
std::mutex screen_mutex;
SIZE screen_extent{1024, 768};
std::shared_ptr<Bitmap> screen;

// The nearest integer to num / den, halves away from zero.
int div_round(int64_t num, int64_t den) {
  // The sign moves to the numerator so that the next line can work with a positive den. A zero den
  // would divide by zero. set_extent refuses zero extents for that reason.
  if (den < 0) num = -num, den = -den;
  // Adding half of den before the division rounds to nearest. For 7 / 2 this is (14 + 2) / 4 = 4.
  // For -7 / 2 the sum is done on the positive value and negated, giving -4.
  int64_t q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
  return int(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Hatch rows, bit 7 is the leftmost pixel.
constexpr uint8_t kHatches[6][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0xFF},                       // HS_HORIZONTAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

}  // namespace

SIZE screen_size() {
  std::lock_guard lock(screen_mutex);
  return screen_extent;
}

// The surface is made under the lock, so two threads that ask first get the same one. While the
// pointer is null, after a failed attempt or a size change, the next call makes it again.
std::shared_ptr<Bitmap> screen_surface() {
  std::lock_guard lock(screen_mutex);
  if (!screen)
    screen = make_bitmap(screen_extent.cx, screen_extent.cy, Format::Bgrx32, false, true);
  return screen;
}

namespace {
// The sync comes before a DcRef is built, because take_view may give the DC a different lock and
// DcRef copies the one the DC has at that moment.
std::shared_ptr<Dc> synced_dc(HDC h) {
  auto dc = lookup<Dc>(h, Kind::Dc);
  if (dc && dc->source) dc->sync();
  return dc;
}
}  // namespace

DcRef lookup_dc(HDC h) { return DcRef(synced_dc(h), true); }

std::pair<DcRef, DcRef> lookup_dc_pair(HDC a, HDC b) {
  // Neither lock is taken here. Locking a and then b in argument order could deadlock against a
  // thread that copies the other way, so lock_both takes them together.
  std::pair<DcRef, DcRef> both{DcRef(synced_dc(a), false), DcRef(synced_dc(b), false)};
  lock_both(both.first, both.second);
  return both;
}

void lock_both(DcRef& a, DcRef& b) {
  // Two different mutexes go through std::lock, which backs off instead of waiting while it holds
  // one.
  if (a.mutex_ && b.mutex_ && a.mutex_ != b.mutex_) {
    std::lock(a.lock_, b.lock_);
    return;
  }
  // Here at most one distinct mutex is left. When both references share it, it is locked twice,
  // which a recursive mutex allows, and each reference unlocks its own share.
  if (a.mutex_) a.lock_.lock();
  if (b.mutex_) b.lock_.lock();
}

uint32_t Dc::value(COLORREF c) const {
  const Bitmap* b = bitmap();
  return b ? value_of_colour(*b, rgb(c)) : 0;
}

// The result is cached until clip_changed() is called, so code that alters the bitmap, origin,
// visible part or clip must call it. The list is the surface bounds, cut by the visible
// rectangles, then by the clip region. Without a bitmap it is empty and nothing is drawn.
const std::vector<RECT>& Dc::clip_rects() {
  if (clip_valid_) return clip_rects_;
  clip_rects_.clear();
  const Bitmap* b = bitmap();
  if (b) {
    // The surface edges are expressed in the DC's own units. With origin (10, 20) in a 100 x 80
    // surface the bounds are {-10, -20, 90, 60}.
    RECT bounds{-origin.x, -origin.y, b->width - origin.x, b->height - origin.y};
    std::vector<RECT> area;
    // No visible list means the whole surface may be drawn on. An empty list with has_vis set
    // means none of it may, which sync() relies on.
    if (!has_vis) {
      if (!IsRectEmpty(&bounds)) area.push_back(bounds);
    } else {
      for (const RECT& v : vis) {
        RECT a;
        if (IntersectRect(&a, &v, &bounds)) area.push_back(a);
      }
    }
    // A null clip is no restriction, while a clip region with no rectangles leaves clip_rects_
    // empty.
    if (!s.clip) {
      clip_rects_ = std::move(area);
    } else {
      // both sets are disjoint, so are their pieces
      for (const RECT& r : *s.clip)
        for (const RECT& v : area) {
          RECT a;
          if (IntersectRect(&a, &r, &v)) clip_rects_.push_back(a);
        }
    }
  }
  clip_box_ = RECT{};
  // UnionRect ignores empty rectangles, so starting from an empty box gives the exact bounds.
  // target() uses the box to note where drawing may have happened.
  for (const RECT& r : clip_rects_) UnionRect(&clip_box_, &clip_box_, &r);
  clip_valid_ = true;
  return clip_rects_;
}

// The checks come before the first change to the DC, so a false return leaves its surface, lock,
// origin and visible part as they were. On success the rectangles are moved out of v, and the
// caller has to call clip_changed(), as sync() does.
bool Dc::take_view(WindowView& v) {
  // A window's view may come from another process: its origin and rectangles are checked
  // before any sum is made of them. No surface is wider or taller than this.
  constexpr LONG kReach = 1 << 24;
  auto near = [](LONG c) { return c >= -kReach && c <= kReach; };
  if (!v.pixels || v.width <= 0 || v.height <= 0 || v.width > kReach || v.height > kReach ||
      !near(v.origin.x) || !near(v.origin.y))
    return false;
  for (const RECT& r : v.visible)
    if (!near(r.left) || !near(r.top) || !near(r.right) || !near(r.bottom)) return false;
  // The Bitmap is kept while the pixels and size are the same, so a window that has just moved
  // needs no new surface object.
  if (!surface || surface->bits != reinterpret_cast<uint8_t*>(v.pixels) ||
      surface->width != v.width || surface->height != v.height) {
    auto b = std::make_shared<Bitmap>();
    view_bitmap(*b, v.width, v.height, Format::Bgrx32, true, v.width * 4, v.pixels, {});
    // This pointer shares ownership with v.keep but points at the pixels, so the memory lives as
    // long as the bitmap that uses it. The lock below is tied to v.keep in the same way.
    b->memory = std::shared_ptr<uint8_t>(v.keep, reinterpret_cast<uint8_t*>(v.pixels));
    surface = std::move(b);
    lock = v.lock ? std::shared_ptr<std::recursive_mutex>(v.keep, v.lock) : nullptr;
  }
  origin = v.origin;
  vis = std::move(v.visible);
  return true;
}

// An unchanged source returns at once and keeps the cached clip. This makes it cheap enough to run
// on each handle lookup.
void Dc::sync() {
  if (!source || !source->changed()) return;
  WindowView v;
  // On failure the DC keeps its old surface, but an empty visible list together with has_vis makes
  // clip_rects() empty, so later drawing has no effect until a good view arrives.
  if (!source->view(&v) || !take_view(v)) vis.clear();  // nothing of it can be drawn on
  has_vis = true;
  clip_changed();
}

Target Dc::target() {
  Target t;
  t.bitmap = bitmap();
  t.dx = origin.x;
  t.dy = origin.y;
  // The target points at the DC's own cached list, so it must not be used after the clip is
  // computed again. This call also refreshes clip_box_, which is read below.
  t.clip = &clip_rects();
  if (source) {
    // the clip of this call, not the one the DC has when it is given back (a clip narrowed
    // after a fill would leave part of the fill unshown)
    RECT box = clip_box_;
    // The marked area is kept in surface units, so the box is shifted by the origin. A clip box of
    // {0, 0, 50, 40} at origin (10, 20) is reported as {10, 20, 60, 60}.
    OffsetRect(&box, origin.x, origin.y);
    mark_drawn(box);
  }
  return t;
}

// The window origin is subtracted, the rest is scaled by viewport extent over window extent, and
// the viewport origin is added. MM_TEXT skips the scaling and is a plain shift.
POINT Dc::to_device(POINT p) const {
  if (s.map_mode == MM_TEXT)
    return POINT{p.x - s.win_org.x + s.vp_org.x, p.y - s.win_org.y + s.vp_org.y};
  // The product is 64 bits wide, so large coordinates times large extents don't overflow. For x =
  // 30, window origin 10 and extent 100, viewport origin 5 and extent 50, the result is 5 + 20 *
  // 50 / 100 = 15.
  return POINT{s.vp_org.x + div_round(int64_t(p.x - s.win_org.x) * s.vp_ext.cx, s.win_ext.cx),
               s.vp_org.y + div_round(int64_t(p.y - s.win_org.y) * s.vp_ext.cy, s.win_ext.cy)};
}

// This swaps the roles of the window and viewport values in to_device(). A round trip can lose
// detail through rounding: with window extent 3 and viewport extent 1, logical 1 maps to device 0
// and back to 0.
POINT Dc::to_logical(POINT p) const {
  if (s.map_mode == MM_TEXT)
    return POINT{p.x - s.vp_org.x + s.win_org.x, p.y - s.vp_org.y + s.win_org.y};
  return POINT{s.win_org.x + div_round(int64_t(p.x - s.vp_org.x) * s.win_ext.cx, s.vp_ext.cx),
               s.win_org.y + div_round(int64_t(p.y - s.vp_org.y) * s.win_ext.cy, s.vp_ext.cy)};
}

// Lengths are scaled without the origins, since a shift doesn't change a distance. The sign is
// kept, so a mirrored axis gives a negative length.
int Dc::to_device_dx(int dx) const {
  return s.map_mode == MM_TEXT ? dx : div_round(int64_t(dx) * s.vp_ext.cx, s.win_ext.cx);
}
int Dc::to_device_dy(int dy) const {
  return s.map_mode == MM_TEXT ? dy : div_round(int64_t(dy) * s.vp_ext.cy, s.win_ext.cy);
}

// Extents of opposite sign mirror an axis and would swap the edges. With a vertical scale of -1,
// top 0 and bottom 10 map to 0 and -10, and min and max turn them into top -10 and bottom 0.
RECT Dc::to_device_rect(const RECT& r) const {
  POINT a = to_device(POINT{r.left, r.top}), b = to_device(POINT{r.right, r.bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The tile is stored row by row as pixel values of the DC's bitmap, so it has to be built again
// for a DC with another pixel format. An empty `drawn` means the tile has no gaps. False means
// there is nothing to paint with.
bool make_pattern(Dc& dc, const Brush& brush, Pattern& out) {
  const Bitmap* target = dc.bitmap();
  if (!target || brush.style == BS_NULL) return false;
  out.org_x = dc.s.brush_org.x;
  out.org_y = dc.s.brush_org.y;
  out.drawn.clear();
  if (brush.style == BS_SOLID) {
    out.width = out.height = 1;
    // A brush flagged dc_brush has no fixed colour and takes the DC's colour at the time of the
    // fill, so SetDCBrushColor affects the next use without selecting the brush again.
    out.values.assign(1, dc.value(brush.dc_brush ? dc.s.dc_brush : brush.colour));
    return true;
  }
  if (brush.style == BS_HATCHED) {
    out.width = out.height = 8;
    out.values.assign(64, 0);
    uint32_t fore = dc.value(brush.colour), back = dc.value(dc.s.bk);
    bool opaque = dc.s.bk_mode == OPAQUE;
    // With a transparent background, `drawn` marks the hatch lines with 1 and the gaps with 0, so
    // the gaps can be left untouched. In opaque mode the gaps are painted in the background
    // colour.
    if (!opaque) out.drawn.assign(64, 0);
    // The clamp keeps an out-of-range hatch number inside the six-entry table.
    const uint8_t* rows = kHatches[std::clamp(brush.hatch, 0, 5)];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Bit 7 belongs to x = 0. In the second HS_FDIAGONAL row, 0x40, x = 1 shifts by 6 and
        // gives 1, and the other columns give 0.
        bool on = rows[y] >> (7 - x) & 1;
        out.values[size_t(y * 8 + x)] = on ? fore : back;
        if (!opaque) out.drawn[size_t(y * 8 + x)] = on;
      }
    return true;
  }
  // Any style not handled above must carry a pattern bitmap, because it is dereferenced here
  // without a check.
  const Bitmap& p = *brush.pattern;
  out.width = p.width;
  out.height = p.height;
  out.values.assign(size_t(p.width) * size_t(p.height), 0);
  Converter conv(p, *target, dc.rgb(dc.s.bk), dc.rgb(dc.s.text), dc.rgb(dc.s.bk));
  for (int y = 0; y < p.height; ++y) {
    uint32_t* row = out.values.data() + size_t(y) * size_t(p.width);
    // Each row is read as raw pixel values of the pattern's format and then converted in place to
    // the target's format, so the tile buffer needs no second copy.
    read_row(p, y, 0, p.width, row);
    conv.convert(row, row, p.width);
  }
  return true;
}

void fill_device_rect(Dc& dc, const RECT& r, const Brush* brush, uint8_t rop) {
  Pattern pattern;
  bool has = brush && make_pattern(dc, *brush, pattern);
  // An operation that needs a pattern is skipped when there is none. One that doesn't, such as a
  // plain blackness fill, still runs with a null pattern.
  if (!has && rop_uses_pattern(rop)) return;
  fill_rect(dc.target(), r, rop, has ? &pattern : nullptr);
}

}  // namespace platform::gdi::detail

using namespace platform::gdi::detail;

namespace {

// Every DC starts with a pen, brush and font from stock, so the first SelectObject has an old
// object to hand back. The bitmap or surface is left to the caller.
std::shared_ptr<Dc> new_dc(Dc::Type type) {
  auto dc = std::make_shared<Dc>(type);
  dc->s.pen = std::static_pointer_cast<Pen>(stock_object(BLACK_PEN));
  dc->s.brush = std::static_pointer_cast<Brush>(stock_object(WHITE_BRUSH));
  dc->s.font = std::static_pointer_cast<Font>(stock_object(SYSTEM_FONT));
  dc->s.palette = default_palette();
  return dc;
}

// Whether any state of the DC (current or saved) holds the bitmap.
bool holds(const Dc& dc, const Bitmap* b) {
  if (dc.s.bitmap.get() == b) return true;
  // Saved states count too, because RestoreDC can bring their bitmap back into use.
  for (auto& st : dc.saved)
    if (st.bitmap.get() == b) return true;
  return false;
}

void release_bitmaps(Dc& dc) {
  auto drop = [&](const std::shared_ptr<Bitmap>& b) {
    // The mark is cleared if it names this DC, and a bitmap marked for another DC keeps its owner.
    if (b && b->selected_in == dc.handle) b->selected_in = 0;
  };
  drop(dc.s.bitmap);
  for (auto& st : dc.saved) drop(st.bitmap);
}

}  // namespace

HDC CreateCompatibleDC(HDC h) {
  // The handle is checked and then not used further: null and any valid DC give the same kind of
  // memory DC.
  if (h && !lookup_dc(h)) return nullptr;
  auto dc = new_dc(Dc::Type::Memory);
  dc->s.bitmap = default_bitmap();
  return publish<HDC>(dc);
}

HDC CreateDC(const char* driver, const char* device, const char* output, const void* init) {
  // The driver name wins when both are given. The comparison is exact, so "display" in lower case
  // is refused.
  const char* name = driver ? driver : device;
  if (!name || std::strcmp(name, "DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = new_dc(Dc::Type::Display);
  // The DC holds its own reference to the surface. After set_screen_size it goes on drawing into
  // the old one.
  dc->surface = screen_surface();
  if (!dc->surface) return nullptr;
  return publish<HDC>(dc);
}

BOOL DeleteDC(HDC h) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  // The bitmaps are released while the DC still has its handle, since that handle is what their
  // marks are compared with. Afterwards they can be selected into another DC.
  release_bitmaps(*dc);
  Table::get().remove(dc->handle);
  return TRUE;
}

int SaveDC(HDC h) {
  auto dc = lookup_dc(h);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  // The new depth doubles as the level that RestoreDC takes to return to this state, so the first
  // save gives 1.
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int level) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // Negative levels count back from the newest. With three saved states, -1 means level 3 and -3
  // means level 1. Level 0 falls outside the range and is refused.
  int target = level < 0 ? n + 1 + level : level;
  if (target < 1 || target > n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto old = dc->s.bitmap;
  dc->s = std::move(dc->saved[size_t(target - 1)]);
  // The restored state and those saved after it are dropped, so a level can be restored once.
  dc->saved.resize(size_t(target - 1));
  // This check has to follow the resize, so that holds() looks at the states that are left. The
  // bitmap stays marked while one of them still refers to it.
  if (old && !holds(*dc, old.get()) && old->selected_in == dc->handle) old->selected_in = 0;
  if (dc->s.bitmap && !dc->s.bitmap->stock) dc->s.bitmap->selected_in = dc->handle;
  dc->clip_changed();
  return TRUE;
}

int GetDeviceCaps(HDC h, int index) {
  if (!lookup_dc(h)) return 0;
  SIZE screen = screen_size();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // The sizes are in millimetres at 96 pixels per inch, since 25.4 / 96 equals 254 / 960. A
    // width of 1024 gives 270 after the fraction is cut off.
    case HORZSIZE: return screen.cx * 254 / 960;
    case VERTSIZE: return screen.cy * 254 / 960;
    case HORZRES:
    case DESKTOPHORZRES: return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES: return screen.cy;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    // This is the diagonal of the two aspect values above: the square root of 36 * 36 + 36 * 36 is
    // about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    default: return 0;
  }
}

BOOL GdiFlush() {
  report_thread_window_dcs();
  return TRUE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  auto dc = lookup_dc(h);
  if (!dc) return nullptr;
  auto o = Table::get().find(value_of(obj));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto old_handle = [](const std::shared_ptr<Object>& old) {
    return handle_of<HGDIOBJ>(old ? old->handle : 0);
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto old = std::exchange(dc->s.pen, std::static_pointer_cast<Pen>(o));
      return old_handle(old);
    }
    case Kind::Brush: {
      auto old = std::exchange(dc->s.brush, std::static_pointer_cast<Brush>(o));
      return old_handle(old);
    }
    case Kind::Font: {
      auto old = std::exchange(dc->s.font, std::static_pointer_cast<Font>(o));
      return old_handle(old);
    }
    case Kind::Bitmap: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      // A bitmap can be selected into one memory DC at a time. Selecting it again into the DC that
      // already has it is allowed.
      if (dc->type != Dc::Type::Memory || (b->selected_in && b->selected_in != dc->handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto old = std::exchange(dc->s.bitmap, b);
      // Stock bitmaps are not marked, so many DCs can hold the same one at once.
      if (!b->stock) b->selected_in = dc->handle;
      // The old bitmap becomes free for other DCs unless a saved state of this DC still holds it.
      if (old && old != b && !holds(*dc, old.get()) && old->selected_in == dc->handle)
        old->selected_in = 0;
      // The clip depends on the bitmap's size, so the cached rectangles no longer apply.
      dc->clip_changed();
      return old_handle(old);
    }
    case Kind::Region:
      // For a region the return value is the number SelectClipRgn gives, cast to a handle type. It
      // is not a handle to an earlier region and must not be selected back.
      return reinterpret_cast<HGDIOBJ>(
          static_cast<intptr_t>(SelectClipRgn(h, static_cast<HRGN>(obj))));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  auto dc = lookup_dc(h);
  if (!dc) return nullptr;
  std::shared_ptr<Object> o;
  switch (type) {
    case OBJ_PEN: o = dc->s.pen; break;
    case OBJ_BRUSH: o = dc->s.brush; break;
    case OBJ_FONT: o = dc->s.font; break;
    case OBJ_PAL: o = dc->s.palette; break;
    case OBJ_BITMAP:
      // A display or window DC draws on a surface with no selected bitmap, so it reports null
      // here.
      o = dc->type == Dc::Type::Memory ? std::shared_ptr<Object>(dc->s.bitmap) : nullptr;
      break;
    default: break;
  }
  return handle_of<HGDIOBJ>(o ? o->handle : 0);
}

HPALETTE SelectPalette(HDC h, HPALETTE pal, BOOL) {
  auto dc = lookup_dc(h);
  if (!dc) return nullptr;
  auto p = lookup<Palette>(pal, Kind::Palette);
  if (!p) return nullptr;
  auto old = std::exchange(dc->s.palette, p);
  // The old palette is used without a null check: new_dc sets one, and this call replaces it with
  // a palette that was found.
  return handle_of<HPALETTE>(old->handle);
}

UINT RealizePalette(HDC h) {
  if (!lookup_dc(h)) return GDI_ERROR;
  return 0;
}

COLORREF GetNearestColor(HDC h, COLORREF c) {
  auto dc = lookup_dc(h);
  if (!dc || !dc->bitmap()) return CLR_INVALID;
  const Bitmap& b = *dc->bitmap();
  // The colour goes to a pixel value of the target and back, so the result shows what the format
  // can really hold.
  return colorref_of(colour_of(b, value_of_colour(b, dc->rgb(c))));
}

// ---- Attributes ------------------------------------------------------------------------------

namespace {
template <class T, class F>
T swap_attr(HDC h, T fail, F f) {
  // The reference lives until f returns, so a window DC stays locked while the attribute is read
  // and replaced.
  auto dc = lookup_dc(h);
  if (!dc) return fail;
  return f(*dc);
}
}  // namespace

COLORREF SetTextColor(HDC h, COLORREF c) {
  // The colour is stored as given and resolved through the palette when it is used, so a later
  // palette change can alter what it draws.
  return swap_attr(h, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.s.text, c); });
}
COLORREF GetTextColor(HDC h) {
  return swap_attr(h, CLR_INVALID, [](Dc& dc) { return dc.s.text; });
}
COLORREF SetBkColor(HDC h, COLORREF c) {
  return swap_attr(h, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.s.bk, c); });
}
COLORREF GetBkColor(HDC h) {
  return swap_attr(h, CLR_INVALID, [](Dc& dc) { return dc.s.bk; });
}
int SetBkMode(HDC h, int mode) {
  // The mode is checked before the DC is touched. 0 is not a valid mode, so callers can tell
  // failure from an old value.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return swap_attr(h, 0, [&](Dc& dc) { return std::exchange(dc.s.bk_mode, mode); });
}
int GetBkMode(HDC h) {
  return swap_attr(h, 0, [](Dc& dc) { return dc.s.bk_mode; });
}
int SetROP2(HDC h, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return swap_attr(h, 0, [&](Dc& dc) { return std::exchange(dc.s.rop2, rop2); });
}
int GetROP2(HDC h) {
  return swap_attr(h, 0, [](Dc& dc) { return dc.s.rop2; });
}
int SetStretchBltMode(HDC h, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return swap_attr(h, 0, [&](Dc& dc) { return std::exchange(dc.s.stretch_mode, mode); });
}
int GetStretchBltMode(HDC h) {
  return swap_attr(h, 0, [](Dc& dc) { return dc.s.stretch_mode; });
}
int SetPolyFillMode(HDC h, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return swap_attr(h, 0, [&](Dc& dc) { return std::exchange(dc.s.poly_fill, mode); });
}
int GetPolyFillMode(HDC h) {
  return swap_attr(h, 0, [](Dc& dc) { return dc.s.poly_fill; });
}
BOOL SetBrushOrgEx(HDC h, int x, int y, POINT* old) {
  return swap_attr(h, FALSE, [&](Dc& dc) {
    if (old) *old = dc.s.brush_org;
    dc.s.brush_org = POINT{x, y};
    return TRUE;
  });
}
BOOL GetBrushOrgEx(HDC h, POINT* org) {
  return swap_attr(h, FALSE, [&](Dc& dc) {
    if (!org) return FALSE;
    *org = dc.s.brush_org;
    return TRUE;
  });
}
COLORREF SetDCBrushColor(HDC h, COLORREF c) {
  return swap_attr(h, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.s.dc_brush, c); });
}
COLORREF SetDCPenColor(HDC h, COLORREF c) {
  return swap_attr(h, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.s.dc_pen, c); });
}

// ---- Mapping ---------------------------------------------------------------------------------

int SetMapMode(HDC h, int mode) {
  if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return swap_attr(h, 0, [&](Dc& dc) {
    int old = std::exchange(dc.s.map_mode, mode);
    // Resetting the extents makes a later switch to MM_ANISOTROPIC start at a scale of one to one.
    if (mode == MM_TEXT) dc.s.win_ext = dc.s.vp_ext = SIZE{1, 1};
    return old;
  });
}
int GetMapMode(HDC h) {
  return swap_attr(h, 0, [](Dc& dc) { return dc.s.map_mode; });
}

namespace {
// The member pointer picks the origin, so one body serves both window and viewport. With offset
// set, (5, 5) moved by (3, -2) becomes (8, 3). The old value is written before the change.
BOOL set_point(HDC h, POINT DcState::*field, int x, int y, POINT* old, bool offset) {
  return swap_attr(h, FALSE, [&](Dc& dc) {
    POINT& p = dc.s.*field;
    if (old) *old = p;
    p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
  });
}
BOOL get_point(HDC h, POINT DcState::*field, POINT* out) {
  return swap_attr(h, FALSE, [&](Dc& dc) {
    if (!out) return FALSE;
    *out = dc.s.*field;
    return TRUE;
  });
}
BOOL set_extent(HDC h, SIZE DcState::*field, int cx, int cy, SIZE* old) {
  return swap_attr(h, FALSE, [&](Dc& dc) {
    SIZE& e = dc.s.*field;
    if (old) *old = e;
    if (dc.s.map_mode == MM_TEXT) return TRUE;  // extents are fixed in MM_TEXT
    // to_device() divides by the window extent and to_logical() by the viewport extent, so a zero
    // in either would break them. The old extent has already been written to the caller by then.
    if (cx == 0 || cy == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    e = SIZE{cx, cy};
    return TRUE;
  });
}
BOOL get_extent(HDC h, SIZE DcState::*field, SIZE* out) {
  return swap_attr(h, FALSE, [&](Dc& dc) {
    if (!out) return FALSE;
    *out = dc.s.*field;
    return TRUE;
  });
}
}  // namespace

BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* old) {
  return set_point(h, &DcState::win_org, x, y, old, false);
}
BOOL GetWindowOrgEx(HDC h, POINT* org) { return get_point(h, &DcState::win_org, org); }
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, POINT* old) {
  return set_point(h, &DcState::win_org, dx, dy, old, true);
}
BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* old) {
  return set_point(h, &DcState::vp_org, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC h, POINT* org) { return get_point(h, &DcState::vp_org, org); }
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, POINT* old) {
  return set_point(h, &DcState::vp_org, dx, dy, old, true);
}
BOOL SetWindowExtEx(HDC h, int cx, int cy, SIZE* old) {
  return set_extent(h, &DcState::win_ext, cx, cy, old);
}
BOOL GetWindowExtEx(HDC h, SIZE* ext) { return get_extent(h, &DcState::win_ext, ext); }
BOOL SetViewportExtEx(HDC h, int cx, int cy, SIZE* old) {
  return set_extent(h, &DcState::vp_ext, cx, cy, old);
}
BOOL GetViewportExtEx(HDC h, SIZE* ext) { return get_extent(h, &DcState::vp_ext, ext); }

BOOL LPtoDP(HDC h, POINT* points, int count) {
  auto dc = lookup_dc(h);
  // A count of zero or less succeeds and does nothing, even with null points. Otherwise the points
  // are converted in place.
  if (!dc || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->to_device(points[i]);
  return TRUE;
}

BOOL DPtoLP(HDC h, POINT* points, int count) {
  auto dc = lookup_dc(h);
  if (!dc || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->to_logical(points[i]);
  return TRUE;
}

// ---- Beyond the drawing calls ----------------------------------------------------------------

namespace platform::gdi {

void set_screen_size(int width, int height) {
  // Sizes out of range are ignored without an error, and the previous extent stays in force.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  std::lock_guard lock(screen_mutex);
  screen_extent = SIZE{width, height};
  // This gives up one reference. DCs made earlier keep the old surface alive, and the next
  // screen_surface() call makes one of the new size.
  screen.reset();
}

size_t live_objects() { return Table::get().live(); }

}  // namespace platform::gdi
