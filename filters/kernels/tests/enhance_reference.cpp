/*
 * Works each output row out one macropixel at a time, with no tables and no state kept between
 * samples. Luma is peaked, put through gamma, then scaled and offset; chroma takes its own curve
 * and is rotated as a U, V pair before scaling, and black pixels fill the extra width. Each shift
 * drops low bits, so their order decides the exact bytes.
 */
#include "enhance_reference.h"

#include <algorithm>
#include <cstdlib>

namespace filters::enhance {

namespace {

int64_t clamp255(int64_t v) { return std::clamp<int64_t>(v, 0, 255); }

int64_t luma(const uint8_t* row, int i, int width, const Params& p) {
  const int64_t y = row[2 * i];
  // Within two samples of a row end both neighbours stay equal to y, so h is 2 >> 2 = 0 and
  // nothing is peaked.
  int64_t l = y, r = y;
  if (i >= 2 && i + 2 < width) {
    l = row[2 * (i - 2)];
    r = row[2 * (i + 2)];
  }
  const int64_t h = (2 * y + 2 - l - r) >> 2;
  const int64_t d = std::abs(h) - 32;
  // The boost is 28 at |h| = 32 and has faded to 0 at 2 and 62, where 30 * 30 >> 5 is 28.
  const int64_t w = std::max<int64_t>(0, 28 - ((d * d) >> 5));
  const int64_t pk = h > 0 ? w : h < 0 ? -w : 0;
  const int64_t ys = y + ((pk * 256 * p.sharpness) >> 16);
  const int64_t yg = clamp255(ys + (((ys - ((ys * ys) >> 8)) * 256 * p.gamma) >> 16));
  return clamp255((((yg * 64 * p.picture * 64) >> 16) >> 4) + p.brightness);
}

int64_t chroma_gamma(int64_t c, const Params& p) {
  int64_t t;
  if (c <= 128) {
    // Pulls chroma below 128 further down: c = 64 gives 32 - 64 = -32, which gamma 128 halves, so
    // 48 is returned.
    t = ((c * c) >> 7) - c;
  } else {
    const int64_t e = c - 128;
    t = e - ((e * e) >> 7);
  }
  return c + ((t * 256 * p.gamma) >> 16);
}

}  // namespace

void enhance_reference(const uint8_t* src, size_t src_stride, uint8_t* dst, int width, int extra,
                       int height, const Params& p, int cosine, int sine) {
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = src + static_cast<size_t>(r) * src_stride;
    for (int i = 0; i < width; i += 2) {
      const uint8_t* m = row + 2 * i;
      const int64_t u = (chroma_gamma(m[1], p) - 128) * 256;
      const int64_t v = (chroma_gamma(m[3], p) - 128) * 256;
      const int64_t cc = int64_t{p.color} * cosine, cs = int64_t{p.color} * sine;
      const int64_t u2 = (u * cc - v * cs) >> 16;
      const int64_t v2 = (u * cs + v * cc) >> 16;
      *dst++ = static_cast<uint8_t>(luma(row, i, width, p));
      *dst++ = static_cast<uint8_t>(clamp255((((u2 * p.picture * 64) >> 16) >> 4) + 128));
      *dst++ = static_cast<uint8_t>(luma(row, i + 1, width, p));
      *dst++ = static_cast<uint8_t>(clamp255((((v2 * p.picture * 64) >> 16) >> 4) + 128));
    }
    for (int k = 0; k < extra; k += 2) {
      *dst++ = 0;
      *dst++ = 128;
      *dst++ = 0;
      *dst++ = 128;
    }
  }
}

}  // namespace filters::enhance
