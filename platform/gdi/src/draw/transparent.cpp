// Pictures with transparent pixels drawn into a DC: the classic mask-and-invert pair of
// blits, so mapping, clipping and stretching are the DC's own.
#include "platform/gdi/dc.h"

namespace platform::gdi {

BOOL draw_surface(HDC dc, int x, int y, int w, int h, const Surface& s, int sx, int sy, int sw,
                  int sh) {
  if (!dc || s.width <= 0 || s.height <= 0 || s.pixels.size() != size_t(s.width) * size_t(s.height))
    return FALSE;
  bool any_clear = false;
  Surface colour = s, mask;
  mask.width = s.width;
  mask.height = s.height;
  mask.pixels.resize(s.pixels.size());
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    const bool clear = (s.pixels[i] >> 24) == 0;
    any_clear |= clear;
    // under the mask's white the destination stays; the colour's black then changes nothing
    mask.pixels[i] = clear ? 0xFFFFFFFFu : 0xFF000000u;
    colour.pixels[i] = clear ? 0xFF000000u : (s.pixels[i] | 0xFF000000u);
  }
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return FALSE;
  HBITMAP colour_bitmap = bitmap_from_surface(colour);
  HBITMAP mask_bitmap = any_clear ? bitmap_from_surface(mask) : nullptr;
  int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
  BOOL ok = colour_bitmap != nullptr;
  HGDIOBJ old = nullptr;
  if (ok && mask_bitmap) {
    old = SelectObject(mem, mask_bitmap);
    ok = StretchBlt(dc, x, y, w, h, mem, sx, sy, sw, sh, SRCAND);
    SelectObject(mem, colour_bitmap);
    ok = ok && StretchBlt(dc, x, y, w, h, mem, sx, sy, sw, sh, SRCINVERT);
  } else if (ok) {
    old = SelectObject(mem, colour_bitmap);
    ok = StretchBlt(dc, x, y, w, h, mem, sx, sy, sw, sh, SRCCOPY);
  }
  if (old) SelectObject(mem, old);
  SetStretchBltMode(dc, old_mode);
  DeleteDC(mem);
  if (colour_bitmap) DeleteObject(colour_bitmap);
  if (mask_bitmap) DeleteObject(mask_bitmap);
  return ok;
}

}  // namespace platform::gdi
