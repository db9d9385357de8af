/*
 * Moves pixels between packed bitmap memory and rows holding one uint32_t per pixel, and
 * translates those values from one format to another. A bitmap either owns zeroed memory from
 * make_bitmap or looks at a caller's memory through view_bitmap; after that both are read and
 * written alike. A format change goes through 0x00RRGGBB: colour_of gives the colour of a value,
 * and value_of_colour finds the value for a colour. Converter decides once, when built, how much
 * of that a pair of bitmaps needs. The row functions do no bounds checks, so callers clip first.
 */
#include "draw/pixels.h"

#include <cstring>
#include <new>

#include "platform/image.h"

namespace platform::gdi::detail {

int bits_of(Format f) {
  switch (f) {
    case Format::Mono:
    case Format::Index1: return 1;
    case Format::Index4: return 4;
    case Format::Index8: return 8;
    case Format::Rgb555:
    case Format::Rgb565: return 16;
    case Format::Bgr24: return 24;
    case Format::Bgrx32: return 32;
  }
  return 32;
}

std::shared_ptr<Bitmap> make_bitmap(int width, int height, Format format, bool dib, bool top_down) {
  // The area is computed in 64 bits, so two large sides cannot wrap round to a small product and
  // pass the test.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      int64_t(width) * height > kMaxPixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->format = format;
  b->dib = dib;
  b->top_down = top_down;
  // Device bitmaps keep their rows on 16-bit boundaries, DIBs on 32-bit ones; both are
  // given 32-bit rows here so that every row starts aligned.
  b->stride = int(dib_stride(bits_of(format), width));
  // A row is whole 32-bit words: 33 pixels of 1 bit need (33 + 31) / 32 * 4 = 8 bytes.
  size_t bytes = size_t(b->stride) * size_t(height);
  // The nothrow form gives null instead of throwing, so a failure can be reported through the last
  // error; the trailing parentheses zero the memory.
  uint8_t* mem = new (std::nothrow) uint8_t[bytes]();
  if (!mem) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The memory came from new[], so the array deleter has to be given; the default for a shared_ptr
  // to uint8_t is plain delete.
  b->memory = std::shared_ptr<uint8_t>(mem, std::default_delete<uint8_t[]>());
  b->bits = mem;
  return b;
}

// b.memory is left alone, so the viewed bits are not owned and must outlive the view. The cast
// drops const because Bitmap has one pointer for reading and writing; write_row on a view needs
// writable memory.
void view_bitmap(Bitmap& b, int width, int height, Format format, bool top_down, int stride,
                 const void* bits, std::vector<uint32_t> table) {
  b.width = width;
  b.height = height;
  b.format = format;
  b.dib = true;
  b.top_down = top_down;
  b.stride = stride;
  b.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
  b.table = std::move(table);
}

void read_row(const Bitmap& b, int y, int x, int n, uint32_t* out) {
  const uint8_t* r = b.row(y);
  switch (b.format) {
    case Format::Mono:
    case Format::Index1:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        // The leftmost pixel is the highest bit: pixel 10 is in byte 1 and is shifted down by 7 -
        // 2 = 5.
        out[i] = (r[px >> 3] >> (7 - (px & 7))) & 1;
      }
      break;
    case Format::Index4:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        // Even pixels sit in the high half: pixel 4 is the top of byte 2, pixel 5 the bottom.
        out[i] = (px & 1) ? (r[px >> 1] & 0x0F) : (r[px >> 1] >> 4);
      }
      break;
    case Format::Index8:
      for (int i = 0; i < n; ++i) out[i] = r[x + i];
      break;
    case Format::Rgb555:
    case Format::Rgb565: {
      const uint8_t* p = r + size_t(x) * 2;
      // The low byte comes first in memory: 0x1F, 0x7C reads as 0x7C1F.
      for (int i = 0; i < n; ++i) out[i] = uint32_t(p[2 * i]) | (uint32_t(p[2 * i + 1]) << 8);
      break;
    }
    case Format::Bgr24: {
      const uint8_t* p = r + size_t(x) * 3;
      for (int i = 0; i < n; ++i, p += 3)
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
      break;
    }
    case Format::Bgrx32: std::memcpy(out, r + size_t(x) * 4, size_t(n) * 4); break;
  }
}

// Bits beyond the width of the format are dropped, so a raster operation that inverts a whole
// uint32_t can hand its result straight in. Below 8 bits per pixel the byte is changed in place,
// and pixels next to the range keep their values.
void write_row(const Bitmap& b, int y, int x, int n, const uint32_t* in) {
  uint8_t* r = b.row(y);
  switch (b.format) {
    case Format::Mono:
    case Format::Index1:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        uint8_t bit = uint8_t(0x80 >> (px & 7));
        if (in[i] & 1)
          r[px >> 3] |= bit;
        else
          r[px >> 3] &= uint8_t(~bit);
      }
      break;
    case Format::Index4:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        uint8_t& byte = r[px >> 1];
        byte = (px & 1) ? uint8_t((byte & 0xF0) | (in[i] & 0x0F))
                        : uint8_t((byte & 0x0F) | ((in[i] & 0x0F) << 4));
      }
      break;
    case Format::Index8:
      for (int i = 0; i < n; ++i) r[x + i] = uint8_t(in[i]);
      break;
    case Format::Rgb555:
    case Format::Rgb565: {
      uint8_t* p = r + size_t(x) * 2;
      for (int i = 0; i < n; ++i) {
        p[2 * i] = uint8_t(in[i]);
        p[2 * i + 1] = uint8_t(in[i] >> 8);
      }
      break;
    }
    case Format::Bgr24: {
      uint8_t* p = r + size_t(x) * 3;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = uint8_t(in[i]);
        p[1] = uint8_t(in[i] >> 8);
        p[2] = uint8_t(in[i] >> 16);
      }
      break;
    }
    case Format::Bgrx32: std::memcpy(r + size_t(x) * 4, in, size_t(n) * 4); break;
  }
}

uint32_t read_pixel(const Bitmap& b, int x, int y) {
  uint32_t v;
  read_row(b, y, x, 1, &v);
  return v;
}

void write_pixel(const Bitmap& b, int x, int y, uint32_t v) { write_row(b, y, x, 1, &v); }

namespace {
// 5 and 6 bit channels widen by repeating their top bits, so that full scale stays full.
inline uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// A 6-bit 32 becomes 128 | 2 = 130, and 63 becomes 252 | 3 = 255.
inline uint32_t widen6(uint32_t v) { return (v << 2) | (v >> 4); }
}  // namespace

uint32_t colour_of(const Bitmap& b, uint32_t v) {
  switch (b.format) {
    case Format::Mono: return (v & 1) ? 0xFFFFFF : 0;
    case Format::Index1:
    case Format::Index4:
    // An index past the end of the table gives black; the table may hold fewer entries than the
    // format can address.
    case Format::Index8: return v < b.table.size() ? b.table[v] : 0;
    case Format::Rgb555:
      return (widen5((v >> 10) & 31) << 16) | (widen5((v >> 5) & 31) << 8) | widen5(v & 31);
    case Format::Rgb565:
      return (widen5((v >> 11) & 31) << 16) | (widen6((v >> 5) & 63) << 8) | widen5(v & 31);
    case Format::Bgr24:
    case Format::Bgrx32: return v & 0xFFFFFF;
  }
  return 0;
}

// Compares squared distances in RGB. The largest possible one is 3 * 255 * 255 = 195075, so the
// first entry beats the starting value; an empty table gives 0.
uint32_t nearest_index(const std::vector<uint32_t>& table, uint32_t rgb) {
  int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, bl = int(rgb) & 0xFF;
  uint32_t best = 0;
  int best_d = 1 << 30;
  for (size_t i = 0; i < table.size(); ++i) {
    uint32_t t = table[i];
    int dr = int(t >> 16 & 0xFF) - r, dg = int(t >> 8 & 0xFF) - g, db = int(t & 0xFF) - bl;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = uint32_t(i);
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t value_of_colour(const Bitmap& b, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, bl = rgb & 0xFF;
  switch (b.format) {
    // 765 is 3 * 255. 0x808080 sums to 384 and 768 > 765 makes it white; 0x7F7F7F gives 762 and
    // stays black.
    case Format::Mono:
      // The nearer of black and white.
      return (r + g + bl) * 2 > 765 ? 1 : 0;
    case Format::Index1:
    case Format::Index4:
    case Format::Index8: return nearest_index(b.table, rgb);
    // The low bits are cut off, not rounded. As colour_of repeats top bits below the original
    // ones, a channel that is widened there and cut here comes back unchanged.
    case Format::Rgb555: return ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3);
    case Format::Rgb565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3);
    case Format::Bgr24:
    case Format::Bgrx32: return rgb & 0xFFFFFF;
  }
  return 0;
}

namespace {
// Tells whether a value means the same in both bitmaps and can be copied as it is. 24 and 32 bits
// share 0x00RRGGBB; indexed bitmaps need equal tables as well as equal depth; two Mono bitmaps
// match, so text and background colours play no part between them.
bool same_values(const Bitmap& a, const Bitmap& b) {
  auto space = [](Format f) {
    return f == Format::Bgr24 ? Format::Bgrx32 : f == Format::Index1 ? Format::Mono : f;
  };
  if (space(a.format) != space(b.format)) return false;
  if (a.format == Format::Mono && b.format == Format::Mono) return true;
  if (a.format == Format::Mono || b.format == Format::Mono) return false;  // one has a table
  return !is_indexed(a.format) || a.table == b.table;
}
}  // namespace

// Keeps references to both bitmaps, which must outlive the converter. The table is filled here, so
// later changes to a colour table are not seen in Lut mode.
Converter::Converter(const Bitmap& src, const Bitmap& dst, uint32_t src_bk_rgb,
                     uint32_t dst_text_rgb, uint32_t dst_bk_rgb)
    : src_(src), dst_(dst) {
  if (same_values(src, dst)) {
    mode_ = Mode::Identity;
  } else if (src.format == Format::Mono) {
    mode_ = Mode::Lut;
    lut_[0] = value_of_colour(dst, dst_text_rgb);
    lut_[1] = value_of_colour(dst, dst_bk_rgb);
  } else if (is_indexed(src.format)) {
    mode_ = Mode::Lut;
    size_t n = size_t(1) << src.bpp();
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = colour_of(src, uint32_t(i));
      // For a Mono destination the match is exact on 0x00RRGGBB, so several entries holding the
      // background colour all become 1.
      lut_[i] = dst.format == Format::Mono ? (c == src_bk_rgb ? 1 : 0) : value_of_colour(dst, c);
    }
  } else if (dst.format == Format::Mono) {
    mode_ = Mode::ToMono;
    // The background is brought to the source's own format once, so pixels compare as values. In
    // 16 bits, colours that differ only in the bits cut off count as equal.
    src_bk_value_ = value_of_colour(src, src_bk_rgb);
  } else {
    mode_ = Mode::ViaColour;
  }
}

uint32_t Converter::convert(uint32_t v) {
  switch (mode_) {
    case Mode::Identity: return v;
    case Mode::Lut: return lut_[v & 0xFF];
    case Mode::ToMono: {
      // Leaves out the bits that carry no colour, the top byte of a 32-bit pixel and bit 15 of
      // Rgb555, which would otherwise spoil the comparison.
      uint32_t mask = src_.format == Format::Bgrx32 || src_.format == Format::Bgr24 ? 0xFFFFFFu
                      : src_.format == Format::Rgb555                               ? 0x7FFFu
                                                                                    : 0xFFFFu;
      return (v & mask) == src_bk_value_ ? 1 : 0;
    }
    case Mode::ViaColour:
      if (v != last_in_) {
        last_in_ = v;
        last_out_ = value_of_colour(dst_, colour_of(src_, v));
      }
      return last_out_;
  }
  return v;
}

// in and out may be the same array, as each value is read before its place is written; the blits
// convert their scratch row in place.
void Converter::convert(const uint32_t* in, uint32_t* out, int n) {
  switch (mode_) {
    case Mode::Identity:
      if (in != out) std::memcpy(out, in, size_t(n) * 4);
      return;
    case Mode::Lut:
      for (int i = 0; i < n; ++i) out[i] = lut_[in[i] & 0xFF];
      return;
    default: break;
  }
  if (mode_ == Mode::ViaColour && !is_indexed(dst_.format)) {
    // Direct formats on both sides: no nearest-colour search, no cache needed.
    for (int i = 0; i < n; ++i) out[i] = value_of_colour(dst_, colour_of(src_, in[i]));
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = convert(in[i]);
}

}  // namespace platform::gdi::detail
