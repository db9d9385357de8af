// Pixel memory: bitmaps of 1 to 32 bits, their formats, reading and writing rows of
// pixel values, and converting pixel values between formats.
//
// A pixel value ("physical" value) is what the memory holds: an index for 1-, 4- and
// 8-bit bitmaps, the packed word for 16 bits, 0x00RRGGBB for 24 bits and the whole word
// (0xXXRRGGBB) for 32 bits. Raster operations work on these values, as the device does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/objects.h"

namespace platform::gdi::detail {

enum class Format : uint8_t {
  Mono,    // 1 bit, no colour table: 0 black, 1 white (a device bitmap)
  Index1,  // 1, 4, 8 bits with a colour table (DIBs)
  Index4,
  Index8,
  Rgb555,
  Rgb565,
  Bgr24,
  Bgrx32,
};

constexpr bool is_indexed(Format f) {
  return f == Format::Index1 || f == Format::Index4 || f == Format::Index8;
}
int bits_of(Format f);
// Bytes of one row of a DIB: whole 32-bit words.
constexpr int64_t dib_stride(int64_t bits, int64_t width) { return (bits * width + 31) / 32 * 4; }

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0;
  int height = 0;
  Format format = Format::Bgrx32;
  bool dib = false;      // a DIB section: its bits are handed out and it keeps a colour table
  bool top_down = true;  // memory row 0 is the top row
  int stride = 0;        // bytes per row
  uint8_t* bits = nullptr;
  std::shared_ptr<uint8_t> memory;  // owns `bits` (null when the bits belong to the caller)
  std::vector<uint32_t> table;      // 0x00RRGGBB, for the indexed formats
  uint32_t selected_in = 0;         // the DC this bitmap is selected into, 0 when none

  uint8_t* row(int y) const { return bits + ptrdiff_t(top_down ? y : height - 1 - y) * stride; }
  int bpp() const { return bits_of(format); }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A new bitmap with zeroed memory; null when the size is unusable or memory runs out.
std::shared_ptr<Bitmap> make_bitmap(int width, int height, Format format, bool dib, bool top_down);
// A bitmap that views memory owned by someone else (never freed here).
void view_bitmap(Bitmap& b, int width, int height, Format format, bool top_down, int stride,
                 const void* bits, std::vector<uint32_t> table);

// Rows of pixel values.
void read_row(const Bitmap& b, int y, int x, int n, uint32_t* out);
void write_row(const Bitmap& b, int y, int x, int n, const uint32_t* in);
uint32_t read_pixel(const Bitmap& b, int x, int y);
void write_pixel(const Bitmap& b, int x, int y, uint32_t v);

// The colour of a pixel value (0x00RRGGBB) and the nearest pixel value of a colour.
uint32_t colour_of(const Bitmap& b, uint32_t value);
uint32_t value_of_colour(const Bitmap& b, uint32_t rgb);
// The index of the table entry nearest to a colour (the first of equals).
uint32_t nearest_index(const std::vector<uint32_t>& table, uint32_t rgb);

// Converts pixel values of a source bitmap to those of a destination, with the rules of
// a blit between them: a monochrome source becomes the destination's text colour (0) and
// background colour (1); a colour source going into a monochrome destination becomes 1
// where it equals the source's background colour, else 0; otherwise colours map to the
// nearest the destination holds.
class Converter {
 public:
  Converter(const Bitmap& src, const Bitmap& dst, uint32_t src_bk_rgb, uint32_t dst_text_rgb,
            uint32_t dst_bk_rgb);
  bool identity() const { return mode_ == Mode::Identity; }
  void convert(const uint32_t* in, uint32_t* out, int n);
  uint32_t convert(uint32_t v);

 private:
  enum class Mode { Identity, Lut, ToMono, ViaColour };
  Mode mode_ = Mode::Identity;
  const Bitmap& src_;
  const Bitmap& dst_;
  uint32_t src_bk_value_ = 0;
  uint32_t lut_[256] = {};
  uint32_t last_in_ = 0xFFFFFFFFu, last_out_ = 0;
};

}  // namespace platform::gdi::detail
