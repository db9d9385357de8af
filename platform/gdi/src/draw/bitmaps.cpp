// Bitmaps: device bitmaps, DIB sections, DIB headers, moving bits in and out.
#include <algorithm>
#include <cstring>

#include "draw/dc.h"
#include "draw/dib.h"
#include "platform/gdi/dc.h"
#include "platform/image.h"

namespace platform::gdi::detail {

namespace {

// The sixteen colours of a 4-bit device.
constexpr uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                               0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Goes through memcpy because the header may sit at any byte address, where a direct 32-bit load
// would need alignment.
uint32_t read_dword(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// Checks a DIB header and fills `out` with format, size, stride, colour table and the offset of
// the pixels. Reads stay within `available` bytes of `info`. `out` may be partly written when the
// result is false, so callers use it only after true. The pixel data itself is not checked here;
// read_packed_dib compares the sizes for that.
bool parse_dib(const BITMAPINFO* info, UINT usage, const Palette* palette, DibInfo& out,
               size_t available) {
  // The size field takes the first four bytes, so nothing may be read before that many are known
  // to exist.
  if (!info || available < 4 || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return false;
  const auto* base = reinterpret_cast<const uint8_t*>(info);
  uint32_t size = read_dword(base);
  // The accepted header versions all begin with the same 40-byte layout, which is why one
  // BITMAPINFOHEADER copy serves them all.
  if (size != 40 && size != 52 && size != 56 && size != 108 && size != 124) return false;
  if (available < size) return false;
  BITMAPINFOHEADER h;  // copied: a header inside a byte block need not be aligned
  std::memcpy(&h, base, sizeof(h));
  // INT32_MIN is refused because its magnitude does not fit in 32 bits, and code elsewhere negates
  // the height as an int.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return false;
  // A negative height marks a top-down picture; from here on only its magnitude is used, and the
  // sign is read again for `top_down`.
  int64_t w = h.biWidth, hh = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  // The sides are tested first and the product is taken in 64 bits, so the pixel count cannot wrap
  // round past the limit.
  if (w > kMaxSide || hh > kMaxSide || w * hh > kMaxPixels) return false;
  int bpp = h.biBitCount;
  uint64_t header = size;
  switch (bpp) {
    case 1: out.format = Format::Index1; break;
    case 4: out.format = Format::Index4; break;
    case 8: out.format = Format::Index8; break;
    // This is the meaning of 16 bits without masks; the BI_BITFIELDS branch may change it to
    // Rgb565.
    case 16: out.format = Format::Rgb555; break;
    case 24: out.format = Format::Bgr24; break;
    case 32: out.format = Format::Bgrx32; break;
    default: return false;
  }
  if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    // The masks lie at offset 40 either way. After a 40-byte header they are extra data, so the
    // pixel offset grows by 12; in the longer headers they are fields already counted in `size`.
    const uint8_t* m = base + 40;
    if (size == 40) {
      if (available < 52) return false;
      header += 12;
    }
    uint32_t r = read_dword(m), g = read_dword(m + 4), b = read_dword(m + 8);
    // Only mask sets that match an existing pixel format pass: 5-5-5 and 5-6-5 at 16 bits, and
    // plain 8-8-8 at 32 bits, which keeps the Bgrx32 chosen above.
    if (bpp == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F)
      out.format = Format::Rgb555;
    else if (bpp == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F)
      out.format = Format::Rgb565;
    else if (!(bpp == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF))
      return false;
  } else if (h.biCompression != BI_RGB) {
    // Run-length and other compressed layouts end here, so later code can rely on rows of a fixed
    // stride.
    return false;
  }
  out.table.clear();
  if (bpp <= 8) {
    uint64_t max = uint64_t(1) << bpp;
    // A zero biClrUsed means a full table: 16 entries at 4 bits, 256 at 8 bits.
    uint64_t n = h.biClrUsed ? h.biClrUsed : max;
    if (n > max) return false;
    // RGB entries are four-byte quads, palette entries are 16-bit indexes.
    uint64_t entry = usage == DIB_RGB_COLORS ? 4 : 2;
    // `n` is at most 256 by now, so this sum cannot overflow, and the loop below may read the
    // table without further checks.
    if (header + n * entry > available) return false;
    // The table gets its full size even when fewer colours are given, so that any pixel value is a
    // valid index. With 8 bits and biClrUsed 16, entries 16 to 255 stay black.
    out.table.assign(size_t(max), 0);
    const uint8_t* t = base + header;
    for (uint64_t i = 0; i < n; ++i) {
      if (usage == DIB_RGB_COLORS) {
        // Quads are stored blue, green, red, and the table holds 0xRRGGBB: bytes 10 20 30 00 in
        // hex become 0x302010.
        out.table[i] = (uint32_t(t[4 * i + 2]) << 16) | (uint32_t(t[4 * i + 1]) << 8) | t[4 * i];
      } else {
        uint16_t idx = uint16_t(t[2 * i] | (t[2 * i + 1] << 8));
        // The index is turned into a colour now, so the result does not follow later changes of
        // the DC's palette selection.
        out.table[i] = resolve_colour(PALETTEINDEX(idx), palette);
      }
    }
    header += n * entry;
  } else {
    // A table beside direct colours is only advice for palette devices; skip it.
    header += uint64_t(h.biClrUsed) * 4;
  }
  out.width = int(w);
  out.height = int(hh);
  out.top_down = h.biHeight < 0;
  out.stride = int(dib_stride(bpp, w));
  out.image_bytes = size_t(out.stride) * size_t(hh);
  // Counted from the start of the header, so in a packed DIB this is where the pixels begin.
  out.header_bytes = header;
  return true;
}

// Colours for an indexed format that has no table of its own to offer. Depths other than 1, 4 and
// 8 give an empty table.
std::vector<uint32_t> default_table(int bpp) {
  std::vector<uint32_t> t;
  if (bpp == 1) {
    t = {0x000000, 0xFFFFFF};
  } else if (bpp == 4) {
    t.assign(kVga, kVga + 16);
  } else if (bpp == 8) {
    // The palette is only borrowed for its entries and must be deleted again before returning.
    HPALETTE pal = CreateHalftonePalette(nullptr);
    PALETTEENTRY e[256];
    UINT n = GetPaletteEntries(pal, 0, 256, e);
    for (UINT i = 0; i < n; ++i)
      t.push_back((uint32_t(e[i].peRed) << 16) | (uint32_t(e[i].peGreen) << 8) | e[i].peBlue);
    DeleteObject(pal);
  }
  return t;
}

}  // namespace platform::gdi::detail

using namespace platform::gdi::detail;

namespace {

// Null stands for no DC, an unknown DC or no palette; parse_dib then resolves palette indexes
// without one.
const Palette* palette_of(HDC h) {
  if (!h) return nullptr;
  auto dc = lookup_dc(h);
  return dc ? dc->s.palette.get() : nullptr;
}

// Copies rows between two bitmaps of the same size, converting colours.
void copy_rows(const Bitmap& src, const Bitmap& dst, int src_y, int dst_y, int rows) {
  // The three colours cover the conversions that involve a monochrome side.
  Converter conv(src, dst, 0xFFFFFF, 0x000000, 0xFFFFFF);
  int w = std::min(src.width, dst.width);
  // One row buffer serves the whole copy. Rows are read, converted in place and written back one
  // at a time, so the formats and row orders of the two bitmaps may differ. The caller must keep
  // both row ranges inside their bitmaps.
  std::vector<uint32_t> line(size_t(std::max(w, 1)));
  for (int i = 0; i < rows; ++i) {
    read_row(src, src_y + i, 0, w, line.data());
    if (src.format == Format::Mono && dst.format != Format::Mono) {
      // A monochrome device bitmap read out is black and white.
      for (int x = 0; x < w; ++x)
        line[size_t(x)] = value_of_colour(dst, line[size_t(x)] ? 0xFFFFFF : 0);
    } else {
      conv.convert(line.data(), line.data(), w);
    }
    write_row(dst, dst_y + i, 0, w, line.data());
  }
}

}  // namespace

// Makes a device bitmap, which is either monochrome or 32-bit whatever other depth is asked for.
// Initial bits are converted on the way in, so 16-bit and 24-bit input also ends up as 32-bit
// pixels.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size is not an error; it yields the shared default bitmap instead of a new one.
  if (width == 0 || height == 0) return handle_of<HBITMAP>(default_bitmap()->handle);
  Format format = bpp == 1 ? Format::Mono : Format::Bgrx32;
  // The depth matters only when there are bits to interpret; without them an odd depth simply
  // gives a 32-bit bitmap.
  if (bits && bpp != 1 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = make_bitmap(width, height, format, false, true);
  if (!b) return nullptr;
  if (bits) {
    Format in = bpp == 1    ? Format::Mono
                : bpp == 16 ? Format::Rgb555
                : bpp == 24 ? Format::Bgr24
                            : Format::Bgrx32;
    // Rows given to CreateBitmap are padded to 16 bits, not to 32 as in a DIB. A monochrome row of
    // 17 pixels takes (17 + 15) / 16 * 2 = 4 bytes, and a 24-bit row of 3 pixels takes (72 + 15) /
    // 16 * 2 = 10.
    int stride = int((int64_t(bpp) * width + 15) / 16 * 2);
    Bitmap view;
    // The view only describes the caller's memory as a top-down bitmap, so copy_rows can read it
    // like any other.
    view_bitmap(view, width, height, in, true, stride, bits, {});
    copy_rows(view, *b, 0, 0, height);
  }
  return publish<HBITMAP>(b);
}

// The result follows the bitmap selected in the DC: monochrome stays monochrome, a DIB section
// gives a section of the same format, and the rest become 32-bit.
HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  auto dc = lookup_dc(h);
  if (!dc) return nullptr;
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return handle_of<HBITMAP>(default_bitmap()->handle);
  const Bitmap* cur = dc->bitmap();
  std::shared_ptr<Bitmap> b;
  if (cur && cur->format == Format::Mono)
    b = make_bitmap(width, height, Format::Mono, false, true);
  else if (cur && cur->dib) {
    b = make_bitmap(width, height, cur->format, true, cur->top_down);
    // An indexed section is of no use without its colours, so the new one starts with a copy of
    // them.
    if (b) b->table = cur->table;
  } else
    b = make_bitmap(width, height, Format::Bgrx32, false, true);
  return b ? publish<HBITMAP>(b) : nullptr;
}

HBITMAP CreateDIBSection(HDC h, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  // Cleared first so that the caller sees null bits after each failure below.
  if (bits) *bits = nullptr;
  DibInfo di;
  // Sections backed by a file mapping are not supported, so a non-null `section` counts as a bad
  // parameter.
  if (section || !parse_dib(info, usage, palette_of(h), di)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = make_bitmap(di.width, di.height, di.format, true, di.top_down);
  if (!b) return nullptr;
  b->table = std::move(di.table);
  // The table must be in place before the handle is published, since other code can find the
  // bitmap from then on.
  HBITMAP handle = publish<HBITMAP>(b);
  if (handle && bits) *bits = b->bits;
  return handle;
}

// `header` sets the size of the bitmap, while `info` describes the bits that fill it. The bitmap
// is a device bitmap in either case, with its colour depth taken from the DC and not from the
// header.
HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = h ? lookup_dc(h) : nullptr;
  if (h && !dc) return nullptr;
  bool mono = dc && dc->bitmap() && dc->bitmap()->format == Format::Mono;
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  auto b = make_bitmap(header->biWidth, height, mono ? Format::Mono : Format::Bgrx32, false, true);
  if (!b) return nullptr;
  HBITMAP handle = publish<HBITMAP>(b);
  if (handle && (init & CBM_INIT) && bits) {
    // SetDIBits works on handles, hence the publish before it. If no line is copied the new bitmap
    // is deleted, so the caller never gets one whose requested contents are absent.
    if (SetDIBits(h, handle, 0, UINT(height), bits, info, usage) == 0) {
      DeleteObject(handle);
      return nullptr;
    }
  }
  return handle;
}

// Works in three ways: a zero biBitCount asks for a description of the bitmap, null `bits` asks
// for the header and colour table in the given format, and otherwise rows are copied too. Returns
// 1 for the first two and the number of lines for the last.
int GetDIBits(HDC h, HBITMAP hb, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  auto dc = lookup_dc(h);
  auto b = lookup<Bitmap>(hb, Kind::Bitmap);
  if (!dc || !b || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& hd = info->bmiHeader;
  if (hd.biSize < 40) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (hd.biBitCount == 0) {
    // The bitmap's own description.
    hd.biWidth = b->width;
    hd.biHeight = b->dib && b->top_down ? -b->height : b->height;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(b->bpp());
    hd.biCompression = b->format == Format::Rgb565 ? BI_BITFIELDS : BI_RGB;
    hd.biSizeImage = DWORD(dib_stride(b->bpp(), b->width) * b->height);
    hd.biClrUsed = 0;
    hd.biClrImportant = 0;
    if (b->format == Format::Rgb565) {
      // The masks land in the 12 bytes after the first 40 of the header, so a caller asking about
      // a 5-6-5 bitmap must provide that room.
      DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(reinterpret_cast<uint8_t*>(info) + 40, masks, sizeof(masks));
    }
    return 1;
  }
  // The asked format, at the bitmap's size.
  int bpp = hd.biBitCount;
  // The sign of the height is the caller's choice of row order and has to be read before the next
  // lines overwrite it.
  bool top_down = hd.biHeight < 0;
  hd.biWidth = b->width;
  hd.biHeight = top_down ? -b->height : b->height;
  hd.biPlanes = 1;
  DibInfo di;
  if (bpp == 1 || bpp == 4 || bpp == 8) {
    hd.biCompression = BI_RGB;
    hd.biClrUsed = 0;
    // The bitmap's own colours are used only when its depth is the one asked for, because its
    // indexes would mean nothing at another depth.
    std::vector<uint32_t> table =
        b->dib && b->bpp() == bpp && is_indexed(b->format) ? b->table : default_table(bpp);
    // The full table is written back, so the caller's buffer needs room for 2, 16 or 256 entries
    // after the header.
    table.resize(size_t(1) << bpp, 0);
    // The colour table goes back with the rows (as indexes into the DC's palette when asked so).
    auto* q = reinterpret_cast<uint8_t*>(info) + hd.biSize;
    for (size_t i = 0; i < table.size(); ++i) {
      if (usage == DIB_RGB_COLORS) {
        RGBQUAD e{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
        std::memcpy(q + 4 * i, &e, 4);
      } else {
        uint16_t idx = uint16_t(i);
        std::memcpy(q + 2 * i, &idx, 2);
      }
    }
    di.format = bpp == 1 ? Format::Index1 : bpp == 4 ? Format::Index4 : Format::Index8;
    di.width = b->width;
    di.height = b->height;
    di.top_down = top_down;
    di.stride = int(dib_stride(bpp, b->width));
    di.table = std::move(table);
  } else if (!parse_dib(info, DIB_RGB_COLORS, nullptr, di)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  hd.biSizeImage = DWORD(di.stride) * DWORD(di.height);
  if (!bits) return 1;
  // Also keeps the subtraction on the next line from wrapping below zero.
  if (start >= UINT(b->height)) return 0;
  UINT n = std::min<UINT>(lines, UINT(b->height) - start);
  // Scan line `start` is the bottom row for a bottom-up layout, the top row otherwise.
  Bitmap out;
  view_bitmap(out, b->width, int(n), di.format, top_down, di.stride, bits, di.table);
  // With 10 rows, start 0 and 3 lines, a bottom-up request takes rows 7 to 9 counted from the top;
  // a top-down one takes rows 0 to 2.
  int src_top = top_down ? int(start) : b->height - int(start) - int(n);
  copy_rows(*b, out, src_top, 0, int(n));
  return int(n);
}

int SetDIBits(HDC h, HBITMAP hb, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  auto b = lookup<Bitmap>(hb, Kind::Bitmap);
  DibInfo di;
  if (!b || !bits || !parse_dib(info, usage, palette_of(h), di)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (start >= UINT(di.height)) return 0;
  UINT n = std::min<UINT>(lines, UINT(di.height) - start);
  Bitmap in;
  // The narrower width is enough, as the stride still steps over the full DIB row.
  view_bitmap(in, std::min(di.width, b->width), int(n), di.format, di.top_down, di.stride, bits,
              di.table);
  int rows = std::min<int>(int(n), b->height);
  // Scan lines count from the picture's bottom for a bottom-up DIB, from its top otherwise.
  int dst_top = di.top_down ? int(start) : di.height - int(start) - int(n);
  int src_top = 0;
  if (dst_top < 0) src_top = -dst_top, rows -= -dst_top, dst_top = 0;
  // Rows that would fall below the bitmap's last row are dropped.
  rows = std::min(rows, b->height - dst_top);
  if (rows <= 0) return 0;
  copy_rows(in, *b, src_top, dst_top, rows);
  return int(n);
}

UINT GetDIBColorTable(HDC h, UINT start, UINT count, RGBQUAD* out) {
  auto dc = lookup_dc(h);
  if (!dc || !out) return 0;
  const Bitmap* b = dc->bitmap();
  // Testing `start` here keeps the count below from wrapping.
  if (!b || !b->dib || !is_indexed(b->format) || start >= b->table.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(b->table.size()) - start);
  for (UINT i = 0; i < n; ++i) {
    uint32_t c = b->table[start + i];
    out[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
  }
  return n;
}

UINT SetDIBColorTable(HDC h, UINT start, UINT count, const RGBQUAD* in) {
  auto dc = lookup_dc(h);
  // The table can be changed only through a memory DC. It belongs to the bitmap, so existing
  // pixels take on the new colours.
  if (!dc || !in || dc->type != Dc::Type::Memory) return 0;
  Bitmap* b = dc->s.bitmap.get();
  if (!b || !b->dib || !is_indexed(b->format) || start >= b->table.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(b->table.size()) - start);
  for (UINT i = 0; i < n; ++i)
    b->table[start + i] =
        (uint32_t(in[i].rgbRed) << 16) | (uint32_t(in[i].rgbGreen) << 8) | in[i].rgbBlue;
  return n;
}

namespace platform::gdi {

// Copies a surface into a new top-down 32-bit DIB section; the surface may be freed afterwards.
HBITMAP bitmap_from_surface(const Surface& s) {
  if (s.width <= 0 || s.height <= 0 || s.pixels.size() < size_t(s.width) * size_t(s.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = make_bitmap(s.width, s.height, Format::Bgrx32, true, true);
  if (!b) return nullptr;
  for (int y = 0; y < s.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->row(y));
    const uint32_t* in = s.pixels.data() + size_t(y) * size_t(s.width);
    // The alpha byte is dropped, leaving the unused byte of each pixel zero.
    for (int x = 0; x < s.width; ++x) row[x] = in[x] & 0xFFFFFF;
  }
  return publish<HBITMAP>(b);
}

namespace {
bool surface_of(const Bitmap& b, Surface& out) {
  out.width = b.width;
  out.height = b.height;
  out.pixels.assign(size_t(b.width) * size_t(b.height), 0);
  std::vector<uint32_t> line(size_t(b.width));
  for (int y = 0; y < b.height; ++y) {
    read_row(b, y, 0, b.width, line.data());
    uint32_t* o = out.pixels.data() + size_t(y) * size_t(b.width);
    // Stored values are translated to colours through the bitmap, and alpha is set to opaque.
    for (int x = 0; x < b.width; ++x) o[x] = 0xFF000000u | colour_of(b, line[size_t(x)]);
  }
  return true;
}
}  // namespace

bool surface_from_bitmap(HBITMAP h, Surface& out) {
  auto b = lookup<Bitmap>(h, Kind::Bitmap);
  return b && surface_of(*b, out);
}

bool surface_from_dc(HDC h, Surface& out) {
  auto dc = lookup_dc(h);
  return dc && dc->bitmap() && surface_of(*dc->bitmap(), out);
}

// Locates header and pixels inside one memory block without copying: the returned pointers lead
// into `data` and last only as long as it does.
BOOL read_packed_dib(const void* data, size_t size, const BITMAPINFO** info, const void** bits) {
  DibInfo di;
  auto* bi = static_cast<const BITMAPINFO*>(data);
  if (!data || size < sizeof(BITMAPINFOHEADER) ||
      !parse_dib(bi, DIB_RGB_COLORS, nullptr, di, size)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // The offset is compared first so that the unsigned subtraction cannot wrap; a large biClrUsed
  // can push it past the end of the block.
  if (di.header_bytes > size || size - di.header_bytes < di.image_bytes) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (info) *info = bi;
  if (bits) *bits = static_cast<const uint8_t*>(data) + di.header_bytes;
  return TRUE;
}

}  // namespace platform::gdi
