// Small BMP files for the tests: gray masks (the red channel is the opacity) and colour
// pictures of any bit count, written byte by byte as the format lays them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace panelkit_test {

inline void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A BMP of `bits` (1, 4, 8, 16, 24, 32) per pixel; `pixel(x, y)` gives the stored value
// (an index, a 5-5-5 word, or 0xRRGGBB); `table` the colour table (0xRRGGBB); `gap` bytes
// between the colour table and the rows, which bfOffBits skips; `height` < 0 top-down.
inline std::string bmp_bytes(int width, int height, int bits,
                             const std::function<uint32_t(int, int)>& pixel,
                             const std::vector<uint32_t>& table = {}, int gap = 0,
                             uint32_t compression = 0) {
  const int rows = height < 0 ? -height : height;
  const int stride = (bits * width + 31) / 32 * 4;
  std::string out = "BM";
  const uint32_t off =
      14 + 40 + static_cast<uint32_t>(table.size()) * 4 + static_cast<uint32_t>(gap);
  put32(out, off + static_cast<uint32_t>(stride * rows));
  put32(out, 0);
  put32(out, off);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, static_cast<uint16_t>(bits));
  put32(out, compression);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, static_cast<uint32_t>(table.size()));
  put32(out, 0);
  for (uint32_t c : table) put32(out, c);
  out.append(static_cast<size_t>(gap), '\x5A');
  for (int r = 0; r < rows; ++r) {
    const int y = height < 0 ? r : rows - 1 - r;
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      switch (bits) {
        case 1:
          if (v) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
          break;
        case 4: row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 ? v : v << 4)); break;
        case 8: row[x] = static_cast<char>(v); break;
        case 16: std::memcpy(&row[x * 2], &v, 2); break;
        case 24:
          row[x * 3] = static_cast<char>(v & 0xFF);
          row[x * 3 + 1] = static_cast<char>((v >> 8) & 0xFF);
          row[x * 3 + 2] = static_cast<char>((v >> 16) & 0xFF);
          break;
        default: std::memcpy(&row[x * 4], &v, 4);
      }
    }
    out += row;
  }
  return out;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A gray mask: `level(x, y)` 0 (transparent) .. 255 (opaque), as a 24-bit picture.
inline void write_mask(const std::filesystem::path& path, int width, int height,
                       const std::function<int(int, int)>& level) {
  write_file(path, bmp_bytes(width, height, 24, [&](int x, int y) {
               const uint32_t v = static_cast<uint32_t>(level(x, y)) & 0xFF;
               return v << 16 | v << 8 | v;
             }));
}

}  // namespace panelkit_test
