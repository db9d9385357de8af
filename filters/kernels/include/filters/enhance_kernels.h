// The pixel work of the picture enhancement filter: the enhancement of a YUY2 frame
// (luma peaking, luma and chroma gamma, gain, brightness, saturation and hue in one
// pass), YUY2 to RGB conversion, and the row widener and copiers the filter needs when
// its frame width is not a multiple of 8.
//
// All arithmetic is integer; its truncations and saturations are part of the result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace filters::enhance {

// The six picture parameters. The defaults leave a frame unchanged.
struct Params {
  int picture = 256;   // luma and chroma gain, 256 = 1.0
  int brightness = 0;  // luma offset
  int color = 128;     // chroma gain, 128 = 1.0
  int hue = 180;       // angle = hue - 180 degrees; 0 .. 359
  int sharpness = 0;   // strength of the luma peaking
  int gamma = 0;       // strength of the luma and chroma curves
};

// sin and cos of (hue - 180) degrees times 128, truncated toward zero, for hue 0 .. 359.
struct HueTable {
  int sine[360];
  int cosine[360];
};
const HueTable& hue_table();

// Enhances `height` rows: each source row (`src_stride` bytes apart) holds `width` pixels
// (even); each destination row, written back to back, gets the `width` enhanced pixels
// followed by `extra` black pixels (Y 0, chroma 128). `cosine` and `sine` are the hue's
// table entries. In-range parameters (the property page's) are exact; the gain and
// offsets saturate to 0 .. 255 for any others.
void enhance(const uint8_t* src, size_t src_stride, uint8_t* dst, int width, int extra, int height,
             const Params& p, int cosine, int sine);

enum class RgbFormat { kRGB24, kRGB565, kRGB555 };
// Bytes a bitmap row of `width` pixels takes (4-byte aligned).
size_t rgb_stride(RgbFormat format, int width);
// Converts a YUY2 frame of `width` (even) by `height` into a bottom-up bitmap with
// 4-byte aligned rows. The odd pixel of a macropixel takes the mean of its chroma and the
// next macropixel's ((a + b + 1) >> 1); the last of a row its own. Each component is
// rounded to the nearest and limited to 0 .. 255.
void yuy2_to_rgb(const uint8_t* src, uint8_t* dst, int width, int height, RgbFormat format);

// Copies `height` rows of `input_width` pixels (back to back) into rows of `width` pixels,
// the added pixels black.
void widen_rows(const uint8_t* src, uint8_t* dst, int width, int height, int input_width);
// Copies `height` rows from a source of `width`-pixel rows into rows of `output_width`
// pixels, each 4-byte aligned (the padding zeroed); 2 or 3 bytes a pixel.
void copy_rows(const uint8_t* src, uint8_t* dst, int width, int height, int output_width,
               int bytes_per_pixel);

}  // namespace filters::enhance
