// Separable resampling. Reducing averages every source pixel by the area it covers in
// the target pixel (a box filter with fractional edges); enlarging interpolates
// linearly between neighbouring pixel centres.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image.h"

namespace platform::gdi {

namespace {

// weights[k] belongs to source pixel first + k. The weights of one Tap add up to 1 apart from
// float rounding, so a flat colour stays as it is.
struct Tap {
  int32_t first = 0;
  std::vector<float> weights;
};

std::vector<Tap> taps(int32_t src, int32_t dst) {
  std::vector<Tap> out(static_cast<size_t>(dst));
  const double ratio = double(src) / double(dst);
  for (int32_t i = 0; i < dst; ++i) {
    Tap& t = out[size_t(i)];
    if (ratio >= 1.0) {
      const double lo = i * ratio, hi = (i + 1) * ratio;
      int32_t a = int32_t(std::floor(lo));
      // The min keeps a hi rounded a hair above src from reaching a pixel past the end.
      int32_t b = std::min(src, int32_t(std::ceil(hi)));
      t.first = a;
      for (int32_t s = a; s < b; ++s) {
        // For 3 to 2 the ratio is 1.5: target 0 spans 0 to 1.5 and covers 1 and 0.5 of the first
        // two pixels, giving weights 2/3 and 1/3.
        double cover = std::min(hi, double(s + 1)) - std::max(lo, double(s));
        t.weights.push_back(float(cover / ratio));
      }
    } else {
      // The halves line up pixel centres. For 2 to 4, target 1 lands at 0.25 and mixes 0.75 of
      // pixel 0 with 0.25 of pixel 1; target 0 lands at -0.25 and is clamped to the edge.
      double centre = (i + 0.5) * ratio - 0.5;
      centre = std::clamp(centre, 0.0, double(src - 1));
      int32_t a = int32_t(std::floor(centre));
      double frac = centre - a;
      t.first = a;
      t.weights.push_back(float(1.0 - frac));
      // On the last source pixel the clamp makes frac 0, so leaving out the second weight loses
      // nothing.
      if (a + 1 < src) t.weights.push_back(float(frac));
    }
  }
  return out;
}

}  // namespace

Surface scale(const Surface& src, int32_t width, int32_t height) {
  Surface out;
  // taps divides by the target size and clamps to src - 1, so both must be positive before it is
  // called.
  if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0) return out;
  const auto tx = taps(src.width, width);
  const auto ty = taps(src.height, height);
  // Horizontal pass into four float planes per row, then vertical.
  std::vector<float> mid(size_t(width) * size_t(src.height) * 4);
  for (int32_t y = 0; y < src.height; ++y) {
    const uint32_t* row = &src.pixels[size_t(y) * size_t(src.width)];
    float* m = &mid[size_t(y) * size_t(width) * 4];
    for (int32_t x = 0; x < width; ++x) {
      const Tap& t = tx[size_t(x)];
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const uint32_t px = row[size_t(t.first) + k];
        const float wgt = t.weights[k];
        acc[0] += wgt * float(px & 0xFF);
        acc[1] += wgt * float((px >> 8) & 0xFF);
        acc[2] += wgt * float((px >> 16) & 0xFF);
        acc[3] += wgt * float(px >> 24);
      }
      std::copy(acc, acc + 4, m + size_t(x) * 4);
    }
  }
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * size_t(height));
  std::vector<float> acc(size_t(width) * 4);
  for (int32_t y = 0; y < height; ++y) {
    const Tap& t = ty[size_t(y)];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (size_t k = 0; k < t.weights.size(); ++k) {
      const float* m = &mid[(size_t(t.first) + k) * size_t(width) * 4];
      const float wgt = t.weights[k];
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += wgt * m[i];
    }
    uint32_t* dst = &out.pixels[size_t(y) * size_t(width)];
    for (int32_t x = 0; x < width; ++x) {
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c) {
        // Rounding waits until both passes are done; the clamp stops a sum just above 255 from
        // spilling into the next channel's bits.
        const long v = std::lround(acc[size_t(x) * 4 + size_t(c)]);
        px |= uint32_t(std::clamp(v, 0L, 255L)) << (8 * c);
      }
      dst[x] = px;
    }
  }
  return out;
}

}  // namespace platform::gdi
