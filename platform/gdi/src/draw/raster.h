// Raster operations on rows of pixel values, and the spans every drawing call ends in.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/pixels.h"

namespace platform::gdi::detail {

// The ternary operation of index `rop` on pattern, source and destination words.
constexpr uint32_t rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop >> i & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}
// The ternary index of a binary (R2_*) mix of pen and destination.
constexpr uint8_t rop3_of_rop2(int rop2) {
  uint8_t t = uint8_t((rop2 - 1) & 0xF);  // truth table over pen (0xC) and destination (0xA)
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if (t >> (p * 2 + d) & 1) r |= uint8_t(1 << i);
  }
  return r;
}
constexpr bool rop_uses_source(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
constexpr bool rop_uses_pattern(uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
constexpr bool rop_uses_dest(uint8_t rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

// d[i] = rop(p[i], s[i], d[i]); s or p may be null when the operation does not use them.
void rop_row(uint8_t rop, uint32_t* d, const uint32_t* s, const uint32_t* p, int n);

// A brush made ready for one destination: a tile of pixel values, aligned to the brush
// origin, with an optional mask of the tile's pixels that are drawn at all (a hatch in
// transparent background mode leaves its gaps alone).
struct Pattern {
  int width = 1, height = 1;
  std::vector<uint32_t> values{0};
  std::vector<uint8_t> drawn;  // empty: every pixel
  int org_x = 0, org_y = 0;    // brush origin in device units
  bool solid() const { return width == 1 && height == 1 && drawn.empty(); }
  void row(int y, int x, int n, uint32_t* out, uint8_t* mask) const;
};

// Where a DC draws: a bitmap, the device origin inside it, and the clip rectangles in
// device units (already cut to the bitmap).
struct Target {
  const Bitmap* bitmap = nullptr;
  int dx = 0, dy = 0;
  const std::vector<RECT>* clip = nullptr;
};

// Fills the device rectangle with the operation of pattern and destination.
void fill_rect(const Target& t, const RECT& r, uint8_t rop, const Pattern* pattern);

// Copies source pixels onto the device rectangle `r` of the target. `src_x/src_y` is the
// source pixel of r's top-left corner; a stretch maps r's width and height onto
// src_w x src_h pixels (negative sizes mirror). Source pixels outside the source bitmap
// leave the destination alone.
struct BlitSource {
  const Bitmap* bitmap = nullptr;
  uint32_t bk_rgb = 0xFFFFFF;  // the source DC's background colour
};
struct BlitColours {
  uint32_t text_rgb = 0;       // the destination DC's text colour
  uint32_t bk_rgb = 0xFFFFFF;  // the destination DC's background colour
};
void blit(const Target& t, const RECT& r, const BlitSource& src, int src_x, int src_y,
          const BlitColours& colours, uint8_t rop, const Pattern* pattern);
// dst (device) = x, y, w, h with w, h possibly negative; src likewise in source pixels.
void stretch(const Target& t, int x, int y, int w, int h, const BlitSource& src, int sx, int sy,
             int sw, int sh, const BlitColours& colours, int mode, uint8_t rop,
             const Pattern* pattern);

// One pixel through a binary mix (the clip is checked).
void plot(const Target& t, int x, int y, uint8_t rop, uint32_t value);
// A run of pixels on one row (the clip is checked).
void span(const Target& t, int y, int x0, int x1, uint8_t rop, const Pattern* pattern);

// A glyph's ink: the set bits of a 1-bit mask (most significant bit first) take `value`;
// an 8-bit coverage mask blends `rgb` over the pixels of direct-colour targets and sets
// `value` from half coverage on the others. `box` (device units) limits it further.
struct Mask {
  const uint8_t* bits = nullptr;
  int pitch = 0, width = 0, rows = 0;
  bool grey = false;
};
void draw_mask(const Target& t, int x, int y, const Mask& m, uint32_t value, uint32_t rgb,
               const RECT* box);

}  // namespace platform::gdi::detail
