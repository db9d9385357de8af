// Picture files for the bar's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bartest {

// A picture file of w x h pixels of one colour (24-bit BMP), with a black square in its
// top-left quarter so that a picture drawn the wrong way round shows it.
inline void Picture(const std::filesystem::path& path, int w, int h, uint32_t rgb) {
  const int row = (w * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + static_cast<uint32_t>(row * h);
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool mark = x < w / 2 && y >= h / 2;  // rows are stored bottom-up
      const size_t at = 54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3;
      b[at] = mark ? 0 : static_cast<uint8_t>(rgb);
      b[at + 1] = mark ? 0 : static_cast<uint8_t>(rgb >> 8);
      b[at + 2] = mark ? 0 : static_cast<uint8_t>(rgb >> 16);
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace bartest
