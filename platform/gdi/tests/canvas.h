// What the drawing tests share: a memory DC over a DIB section whose bits the test reads,
// and golden pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/image.h"
#include "testkit/golden.h"

namespace gdi_test {

// A memory DC drawing into a 32-bit top-down DIB section filled with `fill` (0x00RRGGBB).
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;

  Canvas(int w, int h, uint32_t fill = 0xFFFFFF, int bpp = 32, bool top_down = true)
      : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = top_down ? -h : h;
    bi.bmiHeader.biBitCount = WORD(bpp);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    if (bpp == 32)
      for (int i = 0; i < w * h; ++i) bits[i] = fill;
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  uint32_t at(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
  void fill(uint32_t c) {
    for (int i = 0; i < width * height; ++i) bits[i] = c;
  }
  // The picture as text, one character per pixel from `legend` (colour -> character),
  // '?' for any other colour; rows end with '\n'.
  std::string text(const std::vector<std::pair<uint32_t, char>>& legend, int x0 = 0, int y0 = 0,
                   int x1 = -1, int y1 = -1) const {
    if (x1 < 0) x1 = width;
    if (y1 < 0) y1 = height;
    std::string s;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        char c = '?';
        for (auto& [colour, ch] : legend)
          if (at(x, y) == colour) c = ch;
        s += c;
      }
      s += '\n';
    }
    return s;
  }
  platform::gdi::Surface surface() const {
    platform::gdi::Surface s;
    platform::gdi::surface_from_dc(dc, s);
    return s;
  }
};

// Compares the picture with the golden PNG of that name beside the tests (see
// testkit/golden.h).
inline void expect_golden(const platform::gdi::Surface& s, const std::string& name) {
  testkit::expect_golden(s, std::filesystem::path(ZENTARO_GDI_GOLDENS) / (name + ".png"));
}

}  // namespace gdi_test
