// BMP files written byte by byte for the skin tests: any depth, 8 bits with a grey colour
// table, so that the files the skin layer refuses can be made as well as the ones it reads.
#pragma once

#include <cstring>
#include <functional>
#include <string>

#include "platform/gdi.h"

// A 320 x 240 BMP file of `bits` bits; 8 bits come with a grey colour table.
inline std::string bmp(int bits, const std::function<uint32_t(int, int)>& pixel, int width = 320,
                       int height = 240) {
  const int bytes = bits / 8;
  const size_t row = (size_t(width) * size_t(bytes) + 3) / 4 * 4;
  const size_t colours = bits == 8 ? 256 : 0;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biBitCount = WORD(bits);
  fh.bfOffBits = DWORD(14 + 40 + colours * 4);
  fh.bfSize = DWORD(fh.bfOffBits + row * size_t(height));
  std::string out(fh.bfSize, '\0');
  std::memcpy(&out[0], &fh, 14);
  std::memcpy(&out[14], &ih, 40);
  for (size_t i = 0; i < colours; ++i) {
    const char c = char(i);
    out[54 + i * 4] = out[54 + i * 4 + 1] = out[54 + i * 4 + 2] = c;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      std::memcpy(&out[fh.bfOffBits + size_t(y) * row + size_t(x) * size_t(bytes)], &v,
                  size_t(bytes));
    }
  return out;
}
