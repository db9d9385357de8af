// Blits, fills and single pixels.
#include <algorithm>

#include "draw/dc.h"
#include "draw/dib.h"
#include "platform/gdi/dc.h"
#include "platform/image.h"

using namespace platform::gdi::detail;

namespace {

// The third byte of a raster operation is its truth table, which is what the drawing helpers take:
// SRCCOPY, 0x00CC0020, gives 0xCC.
constexpr uint8_t rop_index(DWORD rop) { return uint8_t(rop >> 16); }

BlitColours colours_of(const Dc& dc) { return BlitColours{dc.rgb(dc.s.text), dc.rgb(dc.s.bk)}; }

// The DC's brush made ready for its target, when the operation takes a pattern.
const Pattern* brush_pattern(Dc& dc, uint8_t rop, Pattern& storage) {
  // Null means either that no pattern is needed or that none could be made, so callers ask
  // rop_uses_pattern again to tell the two apart. The result points to `storage`, which must
  // outlive it.
  if (!rop_uses_pattern(rop) || !dc.s.brush) return nullptr;
  return make_pattern(dc, *dc.s.brush, storage) ? &storage : nullptr;
}

// A logical rectangle given by corner and size, in device units (sizes keep their sign).
struct DeviceBox {
  int x, y, w, h;
};
DeviceBox device_box(const Dc& dc, int x, int y, int w, int h) {
  // Both corners are mapped instead of scaling the size, so rounding agrees with neighbouring
  // boxes. A mapping that flips an axis gives a negative size, which later means mirroring.
  POINT a = dc.to_device(POINT{x, y}), b = dc.to_device(POINT{x + w, y + h});
  return DeviceBox{a.x, a.y, b.x - a.x, b.y - a.y};
}

// Turns a signed box into a proper rectangle: x 10 with w -4 becomes left 6, right 10.
RECT ordered(const DeviceBox& b) {
  return RECT{std::min(b.x, b.x + b.w), std::min(b.y, b.y + b.h), std::max(b.x, b.x + b.w),
              std::max(b.y, b.y + b.h)};
}

int stretch_mode(const Dc& dc) {
  // Halftone resampling is not offered; it draws as colour-on-colour.
  return dc.s.stretch_mode == HALFTONE ? COLORONCOLOR : dc.s.stretch_mode;
}

// Draws `src` (a bitmap in source-bitmap pixels) onto the destination box.
void draw_from(Dc& dst, const DeviceBox& d, const Bitmap& src, uint32_t src_bk, int sx, int sy,
               int sw, int sh, uint8_t rop) {
  Pattern storage;
  const Pattern* pattern = brush_pattern(dst, rop, storage);
  if (rop_uses_pattern(rop) && !pattern) return;
  BlitSource source{&src, src_bk};
  // Equal positive sizes need neither scaling nor mirroring, so a plain copy will do. Equal
  // negative sizes still go to stretch.
  if (d.w == sw && d.h == sh && sw > 0 && sh > 0) {
    blit(dst.target(), ordered(d), source, sx, sy, colours_of(dst), rop, pattern);
    return;
  }
  stretch(dst.target(), d.x, d.y, d.w, d.h, source, sx, sy, sw, sh, colours_of(dst),
          stretch_mode(dst), rop, pattern);
}

}  // namespace

BOOL PatBlt(HDC h, int x, int y, int width, int height, DWORD rop) {
  auto dc = lookup_dc(h);
  if (!dc) return FALSE;
  uint8_t r = rop_index(rop);
  // There is no source here, so an operation that reads one cannot be carried out.
  if (rop_uses_source(r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Pattern storage;
  const Pattern* pattern = brush_pattern(*dc, r, storage);
  if (rop_uses_pattern(r) && !pattern) return TRUE;  // a null brush draws nothing
  fill_rect(dc->target(), ordered(device_box(*dc, x, y, width, height)), r, pattern);
  return TRUE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
  uint8_t r = rop_index(rop);
  // Operations such as PATCOPY never look at the source, so `hsrc` may be null for them.
  if (!rop_uses_source(r)) return PatBlt(hdst, x, y, width, height, rop);
  auto [dst, src] = lookup_dc_pair(hdst, hsrc);
  if (!dst || !src) return FALSE;
  const Bitmap* sb = src->bitmap();
  if (!sb) return FALSE;
  DeviceBox d = device_box(*dst, x, y, width, height);
  DeviceBox s = device_box(*src, sx, sy, swidth, sheight);
  // The source bitmap is read directly and not through a target, so the DC's origin has to be
  // added to get from device units to bitmap pixels.
  draw_from(*dst, d, *sb, src->rgb(src->s.bk), s.x + src->origin.x, s.y + src->origin.y, s.w, s.h,
            r);
  return TRUE;
}

BOOL BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int sx, int sy, DWORD rop) {
  // The size is given in logical units for both DCs. If their mappings scale differently, the
  // device sizes differ and draw_from stretches.
  return StretchBlt(hdst, x, y, width, height, hsrc, sx, sy, width, height, rop);
}

// Draws at one DIB pixel per device pixel. `bits` holds only the band of scan lines from `start`,
// so a picture can be drawn piece by piece with the same rectangle each time.
int SetDIBitsToDevice(HDC h, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto dc = lookup_dc(h);
  if (!dc) return 0;
  DibInfo di;
  // Bounding the unsigned sizes keeps them from turning negative in the casts to int below.
  if (!bits || lines == 0 || !parse_dib(info, usage, dc->s.palette.get(), di) ||
      start >= UINT(di.height) || width > UINT(platform::gdi::kMaxSide) ||
      height > UINT(platform::gdi::kMaxSide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT n = std::min<UINT>(lines, UINT(di.height) - start);
  // The band of `n` scan lines from `start` (scan 0 is the bottom row of a bottom-up DIB).
  Bitmap band;
  view_bitmap(band, di.width, int(n), di.format, di.top_down, di.stride, bits, di.table);
  int w = int(width), hh = int(height);
  int band_y = di.top_down ? sy - int(start) : int(start) + int(n) - sy - hh;
  // Only the corner goes through the mapping; width and height are already device pixels.
  POINT p = dc->to_device(POINT{x, y});
  blit(dc->target(), RECT{p.x, p.y, p.x + w, p.y + hh}, BlitSource{&band, 0xFFFFFF}, sx, band_y,
       colours_of(*dc), 0xCC, nullptr);
  return int(n);
}

int StretchDIBits(HDC h, int x, int y, int width, int height, int sx, int sy, int swidth,
                  int sheight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = lookup_dc(h);
  if (!dc) return 0;
  DibInfo di;
  if (!bits || !parse_dib(info, usage, dc->s.palette.get(), di)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Bitmap pic;
  view_bitmap(pic, di.width, di.height, di.format, di.top_down, di.stride, bits, di.table);
  // For a bottom-up DIB the source rectangle counts its rows from the bottom.
  int top = sy;
  // In a picture 10 rows high, sy 2 and sheight 3 give a top row of 5. A negative height starts
  // from the opposite edge, so it is not subtracted.
  if (!di.top_down) top = sheight >= 0 ? di.height - sy - sheight : di.height - sy;
  DeviceBox d = device_box(*dc, x, y, width, height);
  draw_from(*dc, d, pic, 0xFFFFFF, sx, top, swidth, sheight, rop_index(rop));
  return std::abs(sheight);
}

int FillRect(HDC h, const RECT* r, HBRUSH brush) {
  auto dc = lookup_dc(h);
  auto b = brush_argument(brush);
  if (!dc || !b || !r) return FALSE;
  // 0xF0 is the PATCOPY operation: the brush replaces what was there.
  fill_device_rect(*dc, dc->to_device_rect(*r), b.get(), 0xF0);
  return TRUE;
}

int FrameRect(HDC h, const RECT* r, HBRUSH brush) {
  auto dc = lookup_dc(h);
  auto b = brush_argument(brush);
  if (!dc || !b || !r) return FALSE;
  RECT d = dc->to_device_rect(*r);
  if (IsRectEmpty(&d)) return TRUE;
  // The border is one logical unit thick, but at least one pixel so that it does not vanish when
  // the mapping shrinks.
  int bw = std::max(1, std::abs(dc->to_device_dx(1))),
      bh = std::max(1, std::abs(dc->to_device_dy(1)));
  fill_device_rect(*dc, RECT{d.left, d.top, d.right, std::min(d.top + bh, d.bottom)}, b.get(),
                   0xF0);
  if (d.bottom - bh > d.top)
    fill_device_rect(*dc, RECT{d.left, d.bottom - bh, d.right, d.bottom}, b.get(), 0xF0);
  // The sides run between the top and bottom strips, so the corners are not painted twice. For a
  // 10 by 10 frame one pixel thick they cover rows 1 to 8.
  RECT side{d.left, d.top + bh, std::min(d.left + bw, d.right), d.bottom - bh};
  fill_device_rect(*dc, side, b.get(), 0xF0);
  if (d.right - bw > d.left)
    fill_device_rect(*dc, RECT{d.right - bw, d.top + bh, d.right, d.bottom - bh}, b.get(), 0xF0);
  return TRUE;
}

BOOL InvertRect(HDC h, const RECT* r) {
  auto dc = lookup_dc(h);
  if (!dc || !r) return FALSE;
  // 0x55 inverts the destination and takes no brush; inverting the same area again restores it.
  fill_device_rect(*dc, dc->to_device_rect(*r), nullptr, 0x55);
  return TRUE;
}

namespace {
// The pixel of a logical point when it is visible.
bool visible_pixel(Dc& dc, int x, int y, POINT& bitmap_pos) {
  const Bitmap* b = dc.bitmap();
  if (!b) return false;
  POINT p = dc.to_device(POINT{x, y});
  // The clip rectangles are in device units, so the test comes before the origin is added. As
  // PtInRect leaves out the right and bottom edges, so does this.
  for (const RECT& c : dc.clip_rects()) {
    if (PtInRect(&c, p)) {
      bitmap_pos = POINT{p.x + dc.origin.x, p.y + dc.origin.y};
      return true;
    }
  }
  return false;
}
}  // namespace

COLORREF GetPixel(HDC h, int x, int y) {
  auto dc = lookup_dc(h);
  POINT p;
  if (!dc || !visible_pixel(*dc, x, y, p)) return CLR_INVALID;
  const Bitmap& b = *dc->bitmap();
  return colorref_of(colour_of(b, read_pixel(b, p.x, p.y)));
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  auto dc = lookup_dc(h);
  POINT p;
  if (!dc || !visible_pixel(*dc, x, y, p)) return CLR_INVALID;
  const Bitmap& b = *dc->bitmap();
  // The colour is converted to what the bitmap can store, and the return value is read back from
  // that, so it may differ from the colour asked for.
  uint32_t v = value_of_colour(b, dc->rgb(c));
  write_pixel(b, p.x, p.y, v);
  // The position is already in bitmap pixels here, as visible_pixel has added the origin.
  dc->mark_drawn(RECT{p.x, p.y, p.x + 1, p.y + 1});
  return colorref_of(colour_of(b, v));
}

BOOL SetPixelV(HDC h, int x, int y, COLORREF c) { return SetPixel(h, x, y, c) != CLR_INVALID; }
