/*
 * Adjusts YUY2 pictures by six parameters, repacks them as RGB bitmaps and copies rows between
 * different widths. enhance turns the parameters into lookup tables once per call, so each pixel
 * needs little more than table reads and a chroma rotation, for which the caller passes the sine
 * and cosine found in hue_table. The functions keep nothing between calls apart from that constant
 * table. Source and destination must be separate buffers, sized by the caller, because
 * neighbouring source samples are read after results have been written.
 */
#include "filters/enhance_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace filters::enhance {

namespace {

// Takes 64 bits so that large products from unusual parameters are limited rather than cut to int
// first.
inline uint8_t clamp255(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Luma after the peaking is looked up in a table over this range; the page's parameters
// keep it within -84 .. 338.
constexpr int kLumaLow = -128;
constexpr int kLumaHigh = 383;

// What one frame's parameters make of each value, computed once per call.
struct Tables {
  int peak[257];                           // correction by peaking term h (-128 .. 128)
  uint8_t luma[kLumaHigh - kLumaLow + 1];  // output luma by luma after peaking
  int chroma[256];                         // (chroma after gamma - 128) * 256
  int64_t color_cos, color_sin, picture;

  Tables(const Params& p, int cosine, int sine) {
    for (int h = -128; h <= 128; ++h) {
      // The weight peaks at 28 for |h| = 32 and is 0 for |h| up to 2 and from 62 on: faint noise
      // and edges that are already strong are left alone, and medium detail is lifted.
      const int d = std::abs(h) - 32;
      const int w = std::max(0, 28 - ((d * d) >> 5));
      const int64_t pk = h > 0 ? w : h < 0 ? -w : 0;
      peak[h + 128] = static_cast<int>((pk * 256 * p.sharpness) >> 16);
    }
    picture = p.picture;
    for (int ys = kLumaLow; ys <= kLumaHigh; ++ys) {
      // The curve lifts the middle and holds the ends: at gamma 128, luma 128 becomes 160, while 0
      // and 255 stay.
      const int64_t yg = std::clamp<int64_t>(
          ys + (((ys - ((ys * ys) >> 8)) * int64_t{256} * p.gamma) >> 16), 0, 255);
      // The factors and shifts amount to yg * picture / 256; brightness is added after the gain,
      // so the gain does not scale it.
      luma[ys - kLumaLow] = clamp255((((yg * 64 * picture * 64) >> 16) >> 4) + p.brightness);
    }
    // The same kind of curve on each side of neutral: at gamma 128, 64 moves to 48 and 192 to 208,
    // while 128 stays. Mid-strength colours become stronger.
    for (int c = 0; c < 256; ++c) {
      int64_t t;
      if (c <= 128) {
        t = ((c * c) >> 7) - c;
      } else {
        const int e = c - 128;
        t = e - ((e * e) >> 7);
      }
      const int64_t cg = c + ((t * 256 * p.gamma) >> 16);
      chroma[c] = static_cast<int>((cg - 128) * 256);
    }
    // At the defaults this is 128 * 128 = 16384. A chroma offset of 10, stored as 2560, becomes
    // 640 after the rotation's shift by 16, and gain_chroma at picture 256 brings it back to 10.
    color_cos = int64_t{p.color} * cosine;
    color_sin = int64_t{p.color} * sine;
  }

  // The limit keeps the index inside the table for any sharpness.
  uint8_t luma_of(int ys) const { return luma[std::clamp(ys, kLumaLow, kLumaHigh) - kLumaLow]; }
  uint8_t gain_chroma(int64_t c) const { return clamp255((((c * picture * 64) >> 16) >> 4) + 128); }
};

}  // namespace

const HueTable& hue_table() {
  // Built on the first call; the language makes the initialization of a local static run once even
  // with several threads.
  static const HueTable table = [] {
    HueTable t;
    for (int hue = 0; hue < 360; ++hue) {
      const double a = (hue - 180) * std::numbers::pi / 180.0;
      t.sine[hue] = static_cast<int>(std::sin(a) * 128.0);
      t.cosine[hue] = static_cast<int>(std::cos(a) * 128.0);
    }
    return t;
  }();
  return table;
}

void enhance(const uint8_t* src, size_t src_stride, uint8_t* dst, int width, int extra, int height,
             const Params& p, int cosine, int sine) {
  const Tables t(p, cosine, sine);
  const int mps = width / 2;
  const int extra_mps = std::max(extra, 0) / 2;
  for (int r = 0; r < height; ++r) {
    const uint8_t* s = src + static_cast<size_t>(r) * src_stride;
    for (int j = 0; j < mps; ++j) {
      const uint8_t* m = s + 4 * j;
      uint8_t* o = dst + 4 * j;
      // Pixels 2j and 2j + 1; their neighbours two pixels away are the same luma sample
      // of the macropixels before and after. The first and last two pixels of a row have
      // none and are not peaked.
      int y0 = m[0], y1 = m[2];
      // A neighbour is needed on both sides, so rows of fewer than three macropixels are not
      // peaked at all.
      if (j > 0 && j + 1 < mps) {
        // The term runs from -127 to 128 and so fits the table. A luma of 100 between two of 60
        // gives h = 20, and at sharpness 256 it is raised by 24.
        y0 += t.peak[((2 * m[0] + 2 - m[-4] - m[4]) >> 2) + 128];
        y1 += t.peak[((2 * m[2] + 2 - m[-2] - m[6]) >> 2) + 128];
      }
      const int64_t u = t.chroma[m[1]], v = t.chroma[m[3]];
      o[0] = t.luma_of(y0);
      // U and V are turned as a vector by the hue angle; both results use the original pair.
      o[1] = t.gain_chroma((u * t.color_cos - v * t.color_sin) >> 16);
      o[2] = t.luma_of(y1);
      o[3] = t.gain_chroma((u * t.color_sin + v * t.color_cos) >> 16);
    }
    dst += 4 * mps;
    for (int k = 0; k < extra_mps; ++k, dst += 4) {
      dst[0] = 0;
      dst[1] = 128;
      dst[2] = 0;
      dst[3] = 128;
    }
  }
}

size_t rgb_stride(RgbFormat format, int width) {
  const size_t bytes = format == RgbFormat::kRGB24 ? 3 : 2;
  return (static_cast<size_t>(std::max(width, 0)) * bytes + 3) & ~size_t{3};
}

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Fixed point at 8192, rounded to the nearest.
inline Rgb yuv_to_rgb(int y, int u, int v) {
  // Luma below 16 counts as black; 235 with neutral chroma comes out as 255.
  const int yy = 9535 * std::max(y - 16, 0);
  const int du = u - 128, dv = v - 128;
  return {clamp255((yy + 13074 * dv + 4096) >> 13),
          clamp255((yy - 3203 * du - 6660 * dv + 4096) >> 13),
          clamp255((yy + 16531 * du + 4096) >> 13)};
}

template <class Store>
void to_rgb(const uint8_t* src, uint8_t* dst, int width, int height, size_t stride, Store store) {
  const int mps = width / 2;
  for (int r = 0; r < height; ++r) {
    const uint8_t* s = src + static_cast<size_t>(r) * mps * 4;
    // The first source row goes to the last bitmap row, since the bitmap is stored bottom-up.
    uint8_t* d = dst + static_cast<size_t>(height - 1 - r) * stride;
    for (int j = 0; j < mps; ++j) {
      const uint8_t* m = s + 4 * j;
      const uint8_t* n = j + 1 < mps ? m + 4 : m;
      store(d, 2 * j, yuv_to_rgb(m[0], m[1], m[3]));
      store(d, 2 * j + 1, yuv_to_rgb(m[2], (m[1] + n[1] + 1) >> 1, (m[3] + n[3] + 1) >> 1));
    }
  }
}

}  // namespace

void yuy2_to_rgb(const uint8_t* src, uint8_t* dst, int width, int height, RgbFormat format) {
  const size_t stride = rgb_stride(format, width);
  const size_t used = static_cast<size_t>(width / 2 * 2) * (format == RgbFormat::kRGB24 ? 3 : 2);
  // The conversion writes pixels only, so the alignment bytes are cleared here: a 24-bit row of 6
  // pixels uses 18 of 20 bytes.
  if (stride > used)
    for (int r = 0; r < height; ++r) std::memset(dst + r * stride + used, 0, stride - used);
  switch (format) {
    case RgbFormat::kRGB24:
      to_rgb(src, dst, width, height, stride, [](uint8_t* d, int x, Rgb c) {
        d[3 * x] = c.b;
        d[3 * x + 1] = c.g;
        d[3 * x + 2] = c.r;
      });
      return;
    case RgbFormat::kRGB565:
      to_rgb(src, dst, width, height, stride, [](uint8_t* d, int x, Rgb c) {
        // Each component keeps its top bits without rounding; the word is then stored low byte
        // first.
        const int p = (c.b >> 3) | ((c.g >> 2) << 5) | ((c.r >> 3) << 11);
        d[2 * x] = static_cast<uint8_t>(p);
        d[2 * x + 1] = static_cast<uint8_t>(p >> 8);
      });
      return;
    case RgbFormat::kRGB555:
      to_rgb(src, dst, width, height, stride, [](uint8_t* d, int x, Rgb c) {
        const int p = (c.b >> 3) | ((c.g >> 3) << 5) | ((c.r >> 3) << 10);
        d[2 * x] = static_cast<uint8_t>(p);
        d[2 * x + 1] = static_cast<uint8_t>(p >> 8);
      });
      return;
  }
}

void widen_rows(const uint8_t* src, uint8_t* dst, int width, int height, int input_width) {
  const size_t in_row = static_cast<size_t>(input_width) * 2;
  // Going from 354 to 360 pixels adds 3 macropixels. Both widths are expected to be even, as half
  // a macropixel cannot be added.
  const int pad_mps = std::max(width - input_width, 0) / 2;
  for (int r = 0; r < height; ++r) {
    std::memcpy(dst, src + r * in_row, in_row);
    dst += in_row;
    for (int k = 0; k < pad_mps; ++k, dst += 4) {
      dst[0] = 0;
      dst[1] = 128;
      dst[2] = 0;
      dst[3] = 128;
    }
  }
}

void copy_rows(const uint8_t* src, uint8_t* dst, int width, int height, int output_width,
               int bytes_per_pixel) {
  const size_t src_stride = static_cast<size_t>(width) * bytes_per_pixel;
  const size_t used = static_cast<size_t>(output_width) * bytes_per_pixel;
  const size_t dst_stride = (used + 3) & ~size_t{3};
  for (int r = 0; r < height; ++r) {
    // The shorter row length limits the copy, so it does not run into the next source row. Cutting
    // 360 pixels to 354 at 3 bytes copies 1062 bytes into rows of 1064.
    std::memcpy(dst + r * dst_stride, src + r * src_stride, std::min(used, src_stride));
    if (dst_stride > used) std::memset(dst + r * dst_stride + used, 0, dst_stride - used);
  }
}

}  // namespace filters::enhance
