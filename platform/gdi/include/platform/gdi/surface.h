// The drawing surface: 32-bit pixels in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi {

// Pixels are 0xAARRGGBB, rows top to bottom, no padding.
struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

}  // namespace platform::gdi
