/*
 * Draws on a target bitmap: fills, spans, single pixels, blits, stretched blits and coverage
 * masks. Positions are device coordinates; t.dx and t.dy are added only where bitmap memory is
 * reached. The area drawn is cut against the rectangles of the clip list, and then, row by row,
 * source values are brought to the destination's format and combined with the pattern and the old
 * pixels by a raster operation. The clip rectangles must not overlap, or operations such as XOR
 * would hit a pixel twice. Rows pass through per-thread scratch buffers, which must be sized
 * before a row is drawn.
 */
#include "draw/raster.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi::detail {

namespace {

// Scratch rows of the calling thread, grown as needed and kept for the next call.
struct Scratch {
  // Destination, source and pattern values of one row, and the destination as it was before a
  // pattern with gaps is applied.
  std::vector<uint32_t> d, s, p, keep;
  std::vector<uint8_t> mask;
  std::vector<int> map;
  // These buffers grow together, so the size of d speaks for the rest. Growing may move them: take
  // data() pointers after this call, not before.
  void reserve(int n) {
    size_t m = size_t(n);
    if (d.size() < m) d.resize(m), s.resize(m), p.resize(m), keep.resize(m), mask.resize(m);
  }
};
// One set per thread, so threads do not overwrite each other's rows. Within a call the buffers
// have separate jobs: with_row uses d, apply uses p, mask and keep, and the blits use s.
thread_local Scratch scratch;

// A null s or p counts as 0, which suits operations that do not read it.
template <class F>
inline void each(uint32_t* d, const uint32_t* s, const uint32_t* p, int n, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(p ? p[i] : 0, s ? s[i] : 0, d[i]);
}

// False when the overlap is empty, also for rectangles that only share an edge, so after true
// there is at least one pixel to draw.
bool intersect(RECT& out, const RECT& a, const RECT& b) {
  return IntersectRect(&out, &a, &b) != FALSE;
}

}  // namespace

// The code is a truth table: the result bit is bit 4P + 2S + D of rop. 0x88 has bits 3 and 7 set,
// where S and D are both 1, hence d & s. Cases that read s or p do not test for null, so the
// caller must pass the rows its operation uses.
void rop_row(uint8_t rop, uint32_t* d, const uint32_t* s, const uint32_t* p, int n) {
  switch (rop) {
    case 0x00: std::fill(d, d + n, 0u); return;
    // Fills the unused high bits too; write_row cuts them off for narrower formats.
    case 0xFF: std::fill(d, d + n, 0xFFFFFFFFu); return;
    case 0xAA: return;
    case 0xCC: std::memcpy(d, s, size_t(n) * 4); return;
    case 0xF0: std::memcpy(d, p, size_t(n) * 4); return;
    case 0x88:
      for (int i = 0; i < n; ++i) d[i] &= s[i];
      return;
    case 0xEE:
      for (int i = 0; i < n; ++i) d[i] |= s[i];
      return;
    case 0x66:
      for (int i = 0; i < n; ++i) d[i] ^= s[i];
      return;
    case 0x44:
      for (int i = 0; i < n; ++i) d[i] = s[i] & ~d[i];
      return;
    case 0x33:
      for (int i = 0; i < n; ++i) d[i] = ~s[i];
      return;
    case 0x11:
      for (int i = 0; i < n; ++i) d[i] = ~(s[i] | d[i]);
      return;
    case 0xBB:
      for (int i = 0; i < n; ++i) d[i] |= ~s[i];
      return;
    case 0xC0:
      for (int i = 0; i < n; ++i) d[i] = p[i] & s[i];
      return;
    case 0x5A:
      for (int i = 0; i < n; ++i) d[i] ^= p[i];
      return;
    case 0x55:
      for (int i = 0; i < n; ++i) d[i] = ~d[i];
      return;
    case 0xA0:
      for (int i = 0; i < n; ++i) d[i] &= p[i];
      return;
    case 0xFA:
      for (int i = 0; i < n; ++i) d[i] |= p[i];
      return;
    case 0x0F:
      for (int i = 0; i < n; ++i) d[i] = ~p[i];
      return;
    case 0xA5:
      for (int i = 0; i < n; ++i) d[i] = ~(p[i] ^ d[i]);
      return;
    case 0xB8:  // the pattern where the source is 0, the destination where it is 1
      for (int i = 0; i < n; ++i) d[i] = (p[i] & ~s[i]) | (d[i] & s[i]);
      return;
    case 0xE2:  // the destination where the source is 0, the pattern where it is 1
      for (int i = 0; i < n; ++i) d[i] = (d[i] & ~s[i]) | (p[i] & s[i]);
      return;
    default: break;
  }
  // The remaining codes are worked out pixel by pixel by rop3.
  each(d, s, p, n, [rop](uint32_t pp, uint32_t ss, uint32_t dd) { return rop3(rop, pp, ss, dd); });
}

// Lays the pattern out from its origin, not from x, so neighbouring fills join without a seam.
// mask may be null when the caller has no use for it.
void Pattern::row(int y, int x, int n, uint32_t* out, uint8_t* mask) const {
  // % keeps the sign of its left side, so a second step is needed left of or above the origin:
  // with height 8, -3 gives -3 + 8 = 5.
  int ty = ((y - org_y) % height + height) % height;
  const uint32_t* src = values.data() + size_t(ty) * size_t(width);
  // An empty drawn list means that the pattern has no gaps, and the mask is then filled with 1.
  const uint8_t* m = drawn.empty() ? nullptr : drawn.data() + size_t(ty) * size_t(width);
  int tx = ((x - org_x) % width + width) % width;
  for (int i = 0; i < n; ++i) {
    out[i] = src[tx];
    if (mask) mask[i] = m ? m[tx] : 1;
    if (++tx == width) tx = 0;
  }
}

namespace {

// Runs `op(d, n)` over the destination pixels [x, x + n) of device row y, where d holds
// the pixel values and is written back afterwards.
template <class Op>
inline void with_row(const Target& t, int y, int x, int n, Op op) {
  const Bitmap& b = *t.bitmap;
  int by = y + t.dy, bx = x + t.dx;
  // A 32-bit row already has the layout of the scratch row, so op changes the bitmap memory
  // directly. Other formats are unpacked into scratch.d, which needs an earlier reserve(n).
  if (b.format == Format::Bgrx32) {
    op(reinterpret_cast<uint32_t*>(b.row(by)) + bx, n);
    return;
  }
  uint32_t* d = scratch.d.data();
  read_row(b, by, bx, n, d);
  op(d, n);
  write_row(b, by, bx, n, d);
}

void apply(uint8_t rop, uint32_t* d, const uint32_t* s, const Pattern* pattern, int y, int x,
           int n) {
  // Skips the tiling when the operation ignores the pattern.
  if (!pattern || !rop_uses_pattern(rop)) {
    rop_row(rop, d, s, nullptr, n);
    return;
  }
  uint32_t* p = scratch.p.data();
  if (pattern->drawn.empty()) {
    // A plain copy of a one-colour pattern needs no tiled row.
    if (pattern->solid() && rop == 0xF0) {
      std::fill(d, d + n, pattern->values[0]);
      return;
    }
    pattern->row(y, x, n, p, nullptr);
    rop_row(rop, d, s, p, n);
    return;
  }
  // The operation runs over the whole row, and pixels in the pattern's gaps are then put back.
  // This way gaps work with any operation and rop_row needs no mask. The copy must be taken before
  // rop_row changes d.
  uint8_t* m = scratch.mask.data();
  pattern->row(y, x, n, p, m);
  uint32_t* keep = scratch.keep.data();
  std::memcpy(keep, d, size_t(n) * 4);
  rop_row(rop, d, s, p, n);
  for (int i = 0; i < n; ++i)
    if (!m[i]) d[i] = keep[i];
}

}  // namespace

void fill_rect(const Target& t, const RECT& r, uint8_t rop, const Pattern* pattern) {
  // 0xAA leaves the destination as it is, so there is nothing to do. A missing clip list means
  // draw nothing, not draw unclipped.
  if (!t.bitmap || !t.clip || rop == 0xAA) return;
  for (const RECT& c : *t.clip) {
    RECT a;
    if (!intersect(a, r, c)) continue;
    int n = a.right - a.left;
    scratch.reserve(n);
    for (int y = a.top; y < a.bottom; ++y)
      with_row(t, y, a.left, n,
               [&](uint32_t* d, int m) { apply(rop, d, nullptr, pattern, y, a.left, m); });
  }
}

// x1 is not drawn: x0 = 3 and x1 = 6 cover pixels 3, 4 and 5. An empty or reversed span draws
// nothing.
void span(const Target& t, int y, int x0, int x1, uint8_t rop, const Pattern* pattern) {
  if (x1 <= x0) return;
  fill_rect(t, RECT{x0, y, x1, y + 1}, rop, pattern);
}

// value is already in the destination's format and takes the place of the pattern; the source
// counts as 0. Returning at the first clip rectangle that holds the point combines it just once.
void plot(const Target& t, int x, int y, uint8_t rop, uint32_t value) {
  if (!t.bitmap || !t.clip) return;
  for (const RECT& c : *t.clip) {
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) continue;
    const Bitmap& b = *t.bitmap;
    uint32_t d = read_pixel(b, x + t.dx, y + t.dy);
    write_pixel(b, x + t.dx, y + t.dy, rop3(rop, value, 0, d));
    return;
  }
}

namespace {

// The source pixels the blit reads, copied aside when source and destination share memory.
struct SourceRows {
  // Keeps the copied pixels alive while bitmap points at them; null when the source is read in
  // place.
  std::shared_ptr<Bitmap> copy;
  const Bitmap* bitmap;
  int ox = 0, oy = 0;  // bitmap pixel of source pixel (0, 0)
};

// needed must not be empty and must lie inside src, since read_row does not check.
SourceRows source_rows(const Target& t, const Bitmap* src, const RECT& needed) {
  SourceRows rows{nullptr, src, 0, 0};
  // Within one bitmap, drawing upper rows first could overwrite source rows that are still to be
  // read, so only different memory is read in place.
  if (src->bits != t.bitmap->bits) return rows;
  int w = needed.right - needed.left, h = needed.bottom - needed.top;
  rows.copy = make_bitmap(w, h, src->format, src->dib, true);
  if (!rows.copy) return rows;
  rows.copy->table = src->table;
  std::vector<uint32_t> line(size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    read_row(*src, needed.top + y, needed.left, w, line.data());
    write_row(*rows.copy, y, 0, w, line.data());
  }
  rows.bitmap = rows.copy.get();
  // Maps source pixels to the copy: when needed.left is 10, ox is -10 and source column 12 is
  // column 2 of the copy.
  rows.ox = -needed.left;
  rows.oy = -needed.top;
  return rows;
}

}  // namespace

void blit(const Target& t, const RECT& r, const BlitSource& src, int src_x, int src_y,
          const BlitColours& colours, uint8_t rop, const Pattern* pattern) {
  if (!t.bitmap || !t.clip || rop == 0xAA) return;
  // An operation that ignores the source is a plain fill, and the size of the source bitmap must
  // not limit it.
  if (!rop_uses_source(rop) || !src.bitmap) {
    fill_rect(t, r, rop, pattern);
    return;
  }
  const Bitmap& sb = *src.bitmap;
  // Destination pixels whose source lies inside the source bitmap.
  RECT inside{r.left - src_x, r.top - src_y, r.left - src_x + sb.width, r.top - src_y + sb.height};
  RECT rr;
  if (!intersect(rr, r, inside)) return;
  // The same area in source pixels. With r.left = 100, src_x = -5, a source 20 wide and r reaching
  // far enough right, inside runs from 105 to 125 and needed from 0 to 20.
  RECT needed{rr.left - r.left + src_x, rr.top - r.top + src_y, rr.right - r.left + src_x,
              rr.bottom - r.top + src_y};
  SourceRows rows = source_rows(t, &sb, needed);
  const Bitmap& s = *rows.bitmap;
  Converter conv(sb, *t.bitmap, src.bk_rgb, colours.text_rgb, colours.bk_rgb);
  // Identity alone is not enough: 24-bit and 32-bit values are equal, but only 32-bit rows can be
  // read as uint32_t without unpacking.
  bool direct = conv.identity() && s.format == Format::Bgrx32 && t.bitmap->format == Format::Bgrx32;
  for (const RECT& c : *t.clip) {
    RECT a;
    if (!intersect(a, rr, c)) continue;
    int n = a.right - a.left;
    scratch.reserve(n);
    for (int y = a.top; y < a.bottom; ++y) {
      // From device position to source pixel, then to its place in the copy if there is one.
      int sy = y - r.top + src_y + rows.oy, sx = a.left - r.left + src_x + rows.ox;
      if (direct && rop == 0xCC) {
        std::memcpy(reinterpret_cast<uint32_t*>(t.bitmap->row(y + t.dy)) + a.left + t.dx,
                    reinterpret_cast<const uint32_t*>(s.row(sy)) + sx, size_t(n) * 4);
        continue;
      }
      const uint32_t* sv;
      if (direct) {
        sv = reinterpret_cast<const uint32_t*>(s.row(sy)) + sx;
      } else {
        // The converted row stays in scratch.s, because with_row may fill scratch.d with the old
        // destination pixels.
        read_row(s, sy, sx, n, scratch.s.data());
        conv.convert(scratch.s.data(), scratch.s.data(), n);
        sv = scratch.s.data();
      }
      with_row(t, y, a.left, n,
               [&](uint32_t* d, int m) { apply(rop, d, sv, pattern, y, a.left, m); });
    }
  }
}

namespace {

// For each of `n` destination pixels, the first source pixel (0 .. sn - 1) it takes, in
// the order of the destination; `last` (when given) gets the pixel after the last one it
// covers, for the modes that combine the pixels a reduction drops.
void sample_map(int n, int sn, bool mirror, std::vector<int>& first, std::vector<int>* last) {
  first.resize(size_t(n));
  if (last) last->resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    int lo, hi;
    // Cuts the source into adjoining runs, so no pixel is left out: 8 pixels onto 3 give [0, 2),
    // [2, 5) and [5, 8).
    if (last && sn > n) {
      lo = int(int64_t(i) * sn / n);
      hi = int(int64_t(i + 1) * sn / n);
    } else {
      // Takes the source pixel under the centre of the destination pixel: 2 onto 4 gives 0, 0, 1,
      // 1, and 6 onto 2 gives 1 and 4. The result stays below sn.
      lo = int((int64_t(2 * i + 1) * sn) / (2 * int64_t(n)));
      hi = lo + 1;
    }
    // Reflects the run [lo, hi) within the source: of 8 pixels, [0, 2) becomes [6, 8).
    if (mirror) {
      int l = sn - hi, h = sn - lo;
      lo = l, hi = h;
    }
    first[size_t(i)] = lo;
    if (last) (*last)[size_t(i)] = hi;
  }
}

}  // namespace

void stretch(const Target& t, int x, int y, int w, int h, const BlitSource& src, int sx, int sy,
             int sw, int sh, const BlitColours& colours, int mode, uint8_t rop,
             const Pattern* pattern) {
  if (!t.bitmap || !t.clip || !src.bitmap || w == 0 || h == 0 || sw == 0 || sh == 0) return;
  // Negative sizes extend left or up from the starting point. Only opposite signs mirror; when
  // both are negative the two flips cancel out.
  bool mirror_x = (w < 0) != (sw < 0), mirror_y = (h < 0) != (sh < 0);
  RECT dr{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  int sl = std::min(sx, sx + sw), st = std::min(sy, sy + sh);
  int dw = dr.right - dr.left, dh = dr.bottom - dr.top, aw = std::abs(sw), ah = std::abs(sh);
  bool combine = (mode == BLACKONWHITE || mode == WHITEONBLACK);
  std::vector<int> xf, xl, yf, yl;
  sample_map(dw, aw, mirror_x, xf, combine ? &xl : nullptr);
  sample_map(dh, ah, mirror_y, yf, combine ? &yl : nullptr);
  // Without a reduction on either axis a run is a single pixel, and combining would change
  // nothing. This comes after the maps are made, because they depend on the mode.
  combine = combine && (aw > dw || ah > dh);
  const Bitmap& sb0 = *src.bitmap;
  // The source rectangle may reach beyond its bitmap; only the part inside can be read or copied.
  RECT needed{std::max(sl, 0), std::max(st, 0), std::min(sl + aw, sb0.width),
              std::min(st + ah, sb0.height)};
  if (IsRectEmpty(&needed)) return;
  SourceRows rows = source_rows(t, &sb0, needed);
  const Bitmap& s = *rows.bitmap;
  Converter conv(sb0, *t.bitmap, src.bk_rgb, colours.text_rgb, colours.bk_rgb);
  bool direct = conv.identity() && s.format == Format::Bgrx32 && t.bitmap->format == Format::Bgrx32;
  auto in_x = [&](int i) {
    int v = sl + xf[size_t(i)];
    return v >= 0 && v < sb0.width;
  };
  auto in_y = [&](int j) {
    int v = st + yf[size_t(j)];
    return v >= 0 && v < sb0.height;
  };
  std::vector<uint32_t> line(size_t(aw) + 1), acc;
  for (const RECT& c : *t.clip) {
    RECT a;
    if (!intersect(a, dr, c)) continue;
    // Columns and rows whose source pixel lies inside the source bitmap (a contiguous run:
    // the maps are monotonic).
    while (a.left < a.right && !in_x(a.left - dr.left)) ++a.left;
    while (a.right > a.left && !in_x(a.right - 1 - dr.left)) --a.right;
    while (a.top < a.bottom && !in_y(a.top - dr.top)) ++a.top;
    while (a.bottom > a.top && !in_y(a.bottom - 1 - dr.top)) --a.bottom;
    int n = a.right - a.left;
    if (n <= 0 || a.bottom <= a.top) continue;
    scratch.reserve(n);
    // No valid row is -1, so the first row of a clip rectangle is built afresh. The row above it
    // may not have been drawn over these columns.
    int prev_sy = -1;
    for (int yy = a.top; yy < a.bottom; ++yy) {
      int j = yy - dr.top;
      int srow = st + yf[size_t(j)];
      uint32_t* sv = scratch.s.data();
      if (combine) {
        int y0 = std::max(st + yf[size_t(j)], 0), y1 = std::min(st + yl[size_t(j)], sb0.height);
        // AND starts from all ones and lets any 0 bit through; OR starts from 0 and keeps any 1
        // bit. In a monochrome source that preserves black or white pixels a reduction would drop.
        acc.assign(size_t(n), mode == BLACKONWHITE ? 0xFFFFFFFFu : 0u);
        for (int ry = y0; ry < y1; ++ry) {
          for (int i = 0; i < n; ++i) {
            int k = a.left - dr.left + i;
            int x0 = std::max(sl + xf[size_t(k)], 0), x1 = std::min(sl + xl[size_t(k)], sb0.width);
            for (int rx = x0; rx < x1; ++rx) {
              uint32_t v = read_pixel(s, rx + rows.ox, ry + rows.oy);
              acc[size_t(i)] = mode == BLACKONWHITE ? (acc[size_t(i)] & v) : (acc[size_t(i)] | v);
            }
          }
        }
        // Conversion follows the combining, so AND and OR work on source values, not on
        // destination ones.
        conv.convert(acc.data(), sv, n);
      } else if (direct) {
        const uint32_t* srow_px =
            reinterpret_cast<const uint32_t*>(s.row(srow + rows.oy)) + sl + rows.ox;
        if (rop == 0xCC) {
          uint32_t* d = reinterpret_cast<uint32_t*>(t.bitmap->row(yy + t.dy)) + a.left + t.dx;
          // When enlarging, a source row repeats, and the destination row just above already holds
          // the result. This works only for a plain copy, as other operations depend on the old
          // pixels of their own row.
          if (srow == prev_sy) {
            std::memcpy(
                d, reinterpret_cast<const uint32_t*>(t.bitmap->row(yy - 1 + t.dy)) + a.left + t.dx,
                size_t(n) * 4);
          } else {
            const int* m = xf.data() + (a.left - dr.left);
            for (int i = 0; i < n; ++i) d[i] = srow_px[m[i]];
          }
          prev_sy = srow;
          continue;
        }
        const int* m = xf.data() + (a.left - dr.left);
        for (int i = 0; i < n; ++i) sv[i] = srow_px[m[i]];
      } else {
        // line[0] is bitmap column lo, while the map counts from sl. With sl = -3, map entry 5 is
        // column 2 and, as lo is 0, line[2].
        int lo = std::max(sl, 0), hi = std::min(sl + aw, sb0.width);
        read_row(s, srow + rows.oy, lo + rows.ox, hi - lo, line.data());
        const int* m = xf.data() + (a.left - dr.left);
        for (int i = 0; i < n; ++i) sv[i] = line[size_t(sl + m[i] - lo)];
        conv.convert(sv, sv, n);
      }
      with_row(t, yy, a.left, n,
               [&](uint32_t* d, int mm) { apply(rop, d, sv, pattern, yy, a.left, mm); });
    }
  }
}

// value and rgb are the same ink in two forms: value is stored as it is, rgb is used for blending.
// box, when given, cuts the drawing further. A grey mask has one byte of coverage per pixel,
// otherwise one bit.
void draw_mask(const Target& t, int x, int y, const Mask& m, uint32_t value, uint32_t rgb,
               const RECT* box) {
  if (!t.bitmap || !t.clip || m.width <= 0 || m.rows <= 0) return;
  const Bitmap& b = *t.bitmap;
  RECT ink{x, y, x + m.width, y + m.rows};
  if (box && !intersect(ink, ink, *box)) return;
  // Only direct formats can hold the mixed colours that blending makes; elsewhere coverage is cut
  // at 128 to ink or nothing.
  bool direct = !is_indexed(b.format) && b.format != Format::Mono;
  uint32_t cr = rgb >> 16 & 0xFF, cg = rgb >> 8 & 0xFF, cb = rgb & 0xFF;
  for (const RECT& c : *t.clip) {
    RECT a;
    if (!intersect(a, ink, c)) continue;
    int n = a.right - a.left;
    scratch.reserve(n);
    for (int yy = a.top; yy < a.bottom; ++yy) {
      // Mask rows count from y, so clipping at the top skips the rows above.
      const uint8_t* src = m.bits + ptrdiff_t(yy - y) * m.pitch;
      int sx = a.left - x;
      with_row(t, yy, a.left, n, [&](uint32_t* d, int count) {
        if (!m.grey) {
          for (int i = 0; i < count; ++i) {
            int px = sx + i;
            if (src[px >> 3] & (0x80 >> (px & 7))) d[i] = value;
          }
          return;
        }
        for (int i = 0; i < count; ++i) {
          uint32_t cover = src[sx + i];
          if (cover == 0) continue;
          if (cover == 255 || !direct) {
            if (cover >= 128) d[i] = value;
            continue;
          }
          uint32_t old = colour_of(b, d[i]);
          int r = int(old >> 16 & 0xFF), g = int(old >> 8 & 0xFF), bl = int(old & 0xFF),
              k = int(cover);
          // Moves the old channel towards the ink by k / 255: from 200 to 0 at coverage 128,
          // -25600 / 255 is -100, leaving 100. The result lies between the two, so it needs no
          // clamping.
          r += (int(cr) - r) * k / 255;
          g += (int(cg) - g) * k / 255;
          bl += (int(cb) - bl) * k / 255;
          d[i] = value_of_colour(b, uint32_t(r << 16 | g << 8 | bl));
        }
      });
    }
  }
}

}  // namespace platform::gdi::detail
