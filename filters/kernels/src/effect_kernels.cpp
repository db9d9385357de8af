/*
 * Converts an uncompressed picture into a YUY2 frame and repaints that frame in place with one
 * chosen effect. A caller first sets geometry and strength in a KernelState, sizes the output from
 * byte_count and the input from input_bytes, runs convert, then calls the kernel that
 * choose_kernel picked, if there is one. The kernels take their sizes and thresholds from the
 * state and check no buffer lengths. Among them only wave writes to the state, so one state has to
 * live from frame to frame for the wave to move.
 */
#include "filters/effect_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace filters::fx {

namespace {

// Limits before narrowing, because the cast alone would wrap: 260 would become 4 instead of 255.
inline uint8_t clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Pairs of macropixels: the bytes the eight-byte kernels cover.
inline size_t paired_bytes(const KernelState& s) { return s.byte_count & ~size_t{7}; }

}  // namespace

KernelState::KernelState() {
  // The table covers 0 to 178 degrees, where the sine is not negative; wave gets the other half of
  // the period by shifting the opposite way.
  for (int i = 0; i < 90; ++i)
    sine[i] = static_cast<int>(std::lround(std::sin(i * 2.0 * std::numbers::pi / 180.0) * 1024.0));
  set_strength(0);
}

// Rounds an odd width up so that a row is whole macropixels: 5 by 3 becomes 6 by 3 and 36 bytes. A
// negative height becomes 0 rows, so callers pass the absolute value. The product is formed in
// size_t to keep large frames from overflowing int.
void KernelState::set_geometry(int input_width, int rows) {
  width = (std::max(input_width, 0) + 1) & ~1;
  height = std::max(rows, 0);
  byte_count = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
}

// Strengths -16 to 15 give brightness -64 to 60, blocks 1 to 16, outline thresholds 31 down to 0,
// painting thresholds 2 to 33, sepia 108 to 115, orders 0 to 3 and amplitudes 4 to 35. The
// argument is not limited here. wave_phase is left alone, so a change of strength does not restart
// the wave.
void KernelState::set_strength(int s) {
  brightness = 4 * s;
  mosaic_block = (s + 18) >> 1;
  outline_threshold = 15 - s;
  painting_threshold = s + 18;
  sepia_blue = (s >> 2) + 112;
  soft_focus_order = (s + 16) / 8;
  wave_amplitude = s + 20;
}

// ---- Eight-byte kernels -------------------------------------------------------------------

void black_and_white(KernelState& s, uint8_t* f) {
  // A multiple of 8, so the four-byte steps below never end in a partial macropixel.
  const size_t n = paired_bytes(s);
  const int b = s.brightness;
  for (size_t i = 0; i < n; i += 4) {
    f[i] = clamp255(f[i] + b);
    // Chroma 128 is neutral; with both samples there, only the grey of the luma remains.
    f[i + 1] = 128;
    f[i + 2] = clamp255(f[i + 2] + b);
    f[i + 3] = 128;
  }
}

namespace {

// Each luma sample against the one before it in memory (the frame is one stream); `op`
// maps (current, previous) to the new value.
template <class Op>
void luma_against_previous(KernelState& s, uint8_t* f, int first_previous, Op op) {
  const size_t n = paired_bytes(s);
  int prev = first_previous;
  for (size_t i = 0; i < n; i += 4) {
    // Both samples are read before either is overwritten, so the differences compare original
    // values and not results.
    const int y0 = f[i], y1 = f[i + 2];
    f[i] = op(y0, prev);
    f[i + 1] = 128;
    f[i + 2] = op(y1, y0);
    f[i + 3] = 128;
    // Carries over row ends too: the first pixel of a row is compared with the last pixel of the
    // row above.
    prev = y1;
  }
}

}  // namespace

// Flat areas come out mid-grey at 128. A step from 100 up to 140 gives 168 here and 88 in the
// reversed variant, which makes the relief look lit from the other side.
void emboss_current_minus_previous(KernelState& s, uint8_t* f) {
  luma_against_previous(s, f, 128, [](int y, int p) { return clamp255(128 + y - p); });
}

void emboss_previous_minus_current(KernelState& s, uint8_t* f) {
  luma_against_previous(s, f, 128, [](int y, int p) { return clamp255(128 + p - y); });
}

// At threshold 15 a difference of 16 draws black and one of 15 stays white, so a higher strength,
// which lowers the threshold, draws more lines. The stream starts against a previous luma of 0.
void outline(KernelState& s, uint8_t* f) {
  const int t = s.outline_threshold;
  luma_against_previous(
      s, f, 0, [t](int y, int p) { return static_cast<uint8_t>(std::abs(y - p) > t ? 0 : 255); });
}

void sepia(KernelState& s, uint8_t* f) {
  const size_t n = paired_bytes(s);
  // V stays 29 above U, so strength shifts the tint without changing their distance: 112 and 141
  // at strength 0.
  const auto u = static_cast<uint8_t>(s.sepia_blue), v = static_cast<uint8_t>(s.sepia_blue + 29);
  for (size_t i = 0; i < n; i += 4) {
    f[i] = static_cast<uint8_t>(std::max(f[i] - 24, 0));
    f[i + 1] = u;
    f[i + 2] = static_cast<uint8_t>(std::max(f[i + 2] - 24, 0));
    f[i + 3] = v;
  }
}

namespace {

// 255 - b for the bytes whose mask bit is set (bit k: byte k of the macropixel).
void invert(const KernelState& s, uint8_t* f, uint32_t mask) {
  const size_t n = paired_bytes(s);
  for (size_t i = 0; i < n; i += 8) {
    uint64_t w;
    // Copying through memcpy avoids alignment and aliasing trouble with a 64-bit access to a byte
    // buffer.
    std::memcpy(&w, f + i, 8);
    const uint64_t m = (uint64_t{mask} << 32) | mask;
    // XOR with 0xFF equals 255 - b, and XOR with 0 keeps the byte. The mask is repeated in both
    // halves to treat two macropixels at once.
    w ^= m;
    std::memcpy(f + i, &w, 8);
  }
}

// Byte masks of a little-endian 32-bit macropixel (Y0 U Y1 V).
constexpr uint32_t kY = 0x00FF00FFu, kU = 0x0000FF00u, kV = 0xFF000000u;

}  // namespace

void negative_all(KernelState& s, uint8_t* f) { invert(s, f, kY | kU | kV); }
void negative_keep_u(KernelState& s, uint8_t* f) { invert(s, f, kY | kV); }
void negative_keep_v(KernelState& s, uint8_t* f) { invert(s, f, kY | kU); }

// ---- Four-byte kernels --------------------------------------------------------------------

void painting(KernelState& s, uint8_t* f) {
  const int t = s.painting_threshold;
  // The colour now being painted. It runs on across row ends and starts as black, so a dark
  // beginning of the frame is painted black until something differs enough.
  uint8_t cur[4] = {0, 128, 0, 128};
  for (size_t i = 0; i < s.byte_count; i += 4) {
    uint8_t* m = f + i;
    // One component further than t from the current colour starts a new patch; otherwise the
    // macropixel is replaced by that colour. With t = 18 and a current luma of 100, lumas 110 and
    // 118 are absorbed, while 110 and 119 start a patch at 114.
    if (std::abs(m[0] - cur[0]) > t || std::abs(m[1] - cur[1]) > t || std::abs(m[2] - cur[2]) > t ||
        std::abs(m[3] - cur[3]) > t) {
      const auto avg = static_cast<uint8_t>((m[0] + m[2]) / 2);
      cur[0] = avg;
      cur[1] = m[1];
      cur[2] = avg;
      cur[3] = m[3];
    }
    std::memcpy(m, cur, 4);
  }
}

namespace {

// Posterization: the macropixel to RGB at a coarse scale (`shift`), each level scaled back
// by `step`, and back to YUV.
void basic_color(const KernelState& s, uint8_t* f, int shift, int step) {
  for (size_t i = 0; i < s.byte_count; i += 4) {
    uint8_t* m = f + i;
    // One luma, the mean of the two, stands for both pixels, so the result is flat within a
    // macropixel.
    const int y = (m[0] + m[2]) / 2 - 16, u = m[1] - 128, v = m[3] - 128;
    // Negative levels are cut to 0 before scaling. The top is not cut here: bright or saturated
    // input can pass the highest level, and clamp255 limits the converted result.
    const int r = std::max((9535 * y + 13074 * v) >> shift, 0) * step;
    const int g = std::max((9535 * y - 3203 * u - 6660 * v) >> shift, 0) * step;
    const int b = std::max((9535 * y + 16531 * u) >> shift, 0) * step;
    const uint8_t yo = clamp255(((8421 * r + 16515 * g + 3211 * b) >> 15) + 16);
    m[0] = yo;
    m[1] = clamp255(((-4850 * r - 9535 * g + 14385 * b) >> 15) + 128);
    m[2] = yo;
    m[3] = clamp255(((14385 * r - 12059 * g - 2327 * b) >> 15) + 128);
  }
}

}  // namespace

// The coefficients carry 13 fraction bits, so shifts of 20, 19 and 17 divide a component by 128,
// 64 and 16. That leaves 2, 4 or 16 nominal levels, which the steps 255, 85 and 17 spread over 0
// to 255. With two levels, grey of luma 125 becomes 16 and grey of luma 126 becomes 235.
void basic_color_2(KernelState& s, uint8_t* f) { basic_color(s, f, 20, 255); }
void basic_color_4(KernelState& s, uint8_t* f) { basic_color(s, f, 19, 85); }
void basic_color_16(KernelState& s, uint8_t* f) { basic_color(s, f, 17, 17); }

// ---- Whole-frame kernels ------------------------------------------------------------------

namespace {

// Mirrors one quadrant into the other three. The top half is the first height / 2 rows;
// the bottom half the rows after them (with an odd height it holds the middle row).
void mirror(KernelState& s, uint8_t* f, bool top, bool left) {
  const int mps = s.width / 2;  // macropixels a row
  const size_t row_bytes = static_cast<size_t>(s.width) * 2;
  const int half = s.height / 2;
  const int first = top ? 0 : half, last = top ? half : s.height;
  // The sideways pass must come first: the row copies below then carry finished rows into the
  // other half.
  for (int r = first; r < last; ++r) {
    uint8_t* row = f + static_cast<size_t>(r) * row_bytes;
    // With an odd number of macropixels the middle one has no partner and stays as it is.
    for (int j = 0; j < mps / 2; ++j) {
      const uint8_t* src = row + 4 * (left ? j : mps - 1 - j);
      uint8_t* dst = row + 4 * (left ? mps - 1 - j : j);
      // The two lumas change places because the pixel order inside a mirrored macropixel is
      // reversed too; the shared chroma stays.
      const uint8_t m[4] = {src[2], src[1], src[0], src[3]};
      std::memcpy(dst, m, 4);
    }
  }
  // Copies from the outer edge inward. For 5 rows with the top as source, rows 0 and 1 go to 4 and
  // 3, and row 2 is not touched by either pass.
  for (int r = 0; r < half; ++r) {
    const int a = top ? r : s.height - 1 - r, b = top ? s.height - 1 - r : r;
    std::memcpy(f + static_cast<size_t>(b) * row_bytes, f + static_cast<size_t>(a) * row_bytes,
                row_bytes);
  }
}

}  // namespace

void mirror_top_left(KernelState& s, uint8_t* f) { mirror(s, f, true, true); }
void mirror_top_right(KernelState& s, uint8_t* f) { mirror(s, f, true, false); }
void mirror_bottom_left(KernelState& s, uint8_t* f) { mirror(s, f, false, true); }
void mirror_bottom_right(KernelState& s, uint8_t* f) { mirror(s, f, false, false); }

void mosaic(KernelState& s, uint8_t* f) {
  const int mps = s.width / 2;
  const int block = std::clamp(s.mosaic_block, 1, 16);
  const size_t row_bytes = static_cast<size_t>(s.width) * 2;
  // A block is 2 * block pixels wide and 2 * block + 1 rows high: 18 by 19 at strength 0.
  for (int r = 0; r < s.height; r += 2 * block + 1) {
    uint8_t* row = f + static_cast<size_t>(r) * row_bytes;
    for (int j = 0; j < mps; j += block) {
      // The block takes the colour of its top left pixel, whose luma is used for both pixels,
      // rather than an average.
      const uint8_t m[4] = {row[4 * j], row[4 * j + 1], row[4 * j], row[4 * j + 3]};
      const int end = std::min(j + block, mps);
      for (int k = j; k < end; ++k) std::memcpy(row + 4 * k, m, 4);
    }
    // Stops at the last row: with 480 rows and 19-row blocks, the block at row 475 is copied only
    // 4 times.
    const int copies = std::min(2 * block, s.height - 1 - r);
    for (int c = 1; c <= copies; ++c) std::memcpy(row + c * row_bytes, row, row_bytes);
  }
}

void soft_focus(KernelState& s, uint8_t* f) {
  const int mps = s.width / 2;
  const int order = std::clamp(s.soft_focus_order, 0, 3);
  // In a row no wider than the window the first loop does not run, so its shifts by order always
  // meet a full window of 2^order macropixels.
  const int n = std::min(1 << order, mps);
  const size_t row_bytes = static_cast<size_t>(s.width) * 2;
  uint8_t orig[4];  // the macropixel being rewritten, as it was
  for (int r = 0; r < s.height; ++r) {
    uint8_t* row = f + static_cast<size_t>(r) * row_bytes;
    // The sums take the values before the kernel ran: the macropixel entering the window
    // (n places ahead) is not rewritten yet, and the one leaving it is the one being
    // rewritten, whose bytes are kept first.
    int ly = 0, su = 0, sv = 0;
    // Primes the running sums with the first window, which begins at the macropixel being written
    // and reaches to the right. Luma has two samples for each chroma sample, hence the extra bit
    // in its shifts.
    for (int k = 0; k < n; ++k) {
      ly += row[4 * k] + row[4 * k + 2];
      su += row[4 * k + 1];
      sv += row[4 * k + 3];
    }
    int j = 0;
    for (; j + n < mps; ++j) {
      uint8_t* m = row + 4 * j;
      const uint8_t* a = row + 4 * (j + n);
      std::memcpy(orig, m, 4);
      m[0] = static_cast<uint8_t>(ly >> (order + 1));
      m[1] = static_cast<uint8_t>(su >> order);
      m[3] = static_cast<uint8_t>(sv >> order);
      ly += a[0] - orig[0];
      su += a[1] - orig[1];
      sv += a[3] - orig[3];
      // Y1's window starts one sample after Y0's, so the luma sum drops the old Y0 and takes the
      // entering one before this division.
      m[2] = static_cast<uint8_t>(ly >> (order + 1));
      ly += a[2] - orig[2];
    }
    // Near the right edge nothing enters and the window shrinks. With c macropixels left, Y0
    // averages 2c samples and Y1 2c - 1; at c = 1 the last divisor is 1, so the final pixel keeps
    // its own luma.
    for (; j < mps; ++j) {
      uint8_t* m = row + 4 * j;
      const int c = mps - j;
      std::memcpy(orig, m, 4);
      m[0] = static_cast<uint8_t>(ly / (2 * c));
      m[1] = static_cast<uint8_t>(su / c);
      m[3] = static_cast<uint8_t>(sv / c);
      ly -= orig[0];
      su -= orig[1];
      sv -= orig[3];
      m[2] = static_cast<uint8_t>(ly / (2 * c - 1));
      ly -= orig[2];
    }
  }
}

void wave(KernelState& s, uint8_t* f) {
  const int mps = s.width / 2;
  const size_t row_bytes = static_cast<size_t>(s.width) * 2;
  static constexpr uint8_t kBlack[4] = {0, 128, 0, 128};
  int i = s.wave_phase % 180;
  for (int r = 0; r < s.height; ++r) {
    uint8_t* row = f + static_cast<size_t>(r) * row_bytes;
    const bool right = i < 90;
    // At amplitude 20 table entry 15 (sine 512) shifts by 10 macropixels and entry 45 by the full
    // 20. The limit to mps keeps the byte count below from going negative in narrow frames.
    const int shift = std::min((s.sine[right ? i : i - 90] * s.wave_amplitude) >> 10, mps);
    if (shift > 0) {
      const size_t keep = static_cast<size_t>(mps - shift) * 4;
      if (right) {
        // Source and destination overlap within the row, so this has to be memmove; the uncovered
        // edge is then painted black.
        std::memmove(row + 4 * shift, row, keep);
        for (int k = 0; k < shift; ++k) std::memcpy(row + 4 * k, kBlack, 4);
      } else {
        std::memmove(row, row + 4 * shift, keep);
        for (int k = mps - shift; k < mps; ++k) std::memcpy(row + 4 * k, kBlack, 4);
      }
    }
    i = (i + 1) % 180;
  }
  // Row r of the next frame takes the shift row r + 4 had, so the wave climbs four rows a frame
  // and repeats after 45 frames.
  s.wave_phase = (s.wave_phase + 4) % 180;
}

// ---- Choice -------------------------------------------------------------------------------

Kernel choose_kernel(int id, int st) {
  // Strength selects only the variant here; amounts and thresholds come from set_strength, so both
  // need the same value.
  switch (id) {
    case kEmboss: return st <= -1 ? emboss_previous_minus_current : emboss_current_minus_previous;
    case kMosaic: return mosaic;
    case kSoftFocus: return soft_focus;
    case kMirror:
      // The range splits into four bands of eight, one for each source quadrant: -16 to -9, -8 to
      // -1, 0 to 7 and 8 to 15.
      if (st <= -9) return mirror_bottom_right;
      if (st <= -1) return mirror_bottom_left;
      if (st <= 7) return mirror_top_right;
      return mirror_top_left;
    case kWave: return wave;
    case kPainting: return painting;
    case kOutline: return outline;
    case kBlackWhite: return black_and_white;
    case kSepia: return sepia;
    case kNegative:
      if (st <= -9) return negative_keep_u;
      if (st >= 8) return negative_keep_v;
      return negative_all;
    case kBasicColor:
      // Higher strength means fewer levels and so a coarser picture.
      if (st <= -9) return basic_color_16;
      if (st <= 7) return basic_color_4;
      return basic_color_2;
    default: return nullptr;
  }
}

// ---- Converters ---------------------------------------------------------------------------

namespace {

int bits_of(InputFormat f) {
  switch (f) {
    case InputFormat::kRGB24: return 24;
    case InputFormat::kRGB8: return 8;
    default: return 16;
  }
}

struct Rgb {
  int r, g, b;
};

// One macropixel from two pixels.
inline void rgb_pair(const Rgb& p, const Rgb& q, uint8_t* m) {
  // For a pair of pure red pixels (255, 0, 0) the macropixel is Y 81, U 90, Y 81, V 239.
  m[0] = clamp255(((8421 * p.r + 16515 * p.g + 3211 * p.b) >> 15) + 16);
  m[2] = clamp255(((8421 * q.r + 16515 * q.g + 3211 * q.b) >> 15) + 16);
  // Chroma is computed from the sum of both pixels and shifted by 16 instead of 15, which averages
  // them.
  const int r = p.r + q.r, g = p.g + q.g, b = p.b + q.b;
  m[1] = clamp255(((-4850 * r - 9535 * g + 14385 * b) >> 16) + 128);
  m[3] = clamp255(((14385 * r - 12059 * g - 2327 * b) >> 16) + 128);
}

template <class Pixel>
void convert_rgb(const KernelState& st, const InputLayout& l, const uint8_t* in, uint8_t* out,
                 Pixel pixel) {
  const size_t out_row = static_cast<size_t>(st.width) * 2;
  const int rows = std::min(l.height, st.height);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = in + static_cast<size_t>(r) * l.stride;
    // Bottom-up bitmaps store the lowest row first, so their rows are written from the end of the
    // frame.
    uint8_t* dst = out + static_cast<size_t>(l.top_down ? r : st.height - 1 - r) * out_row;
    int x = 0;
    for (; x + 1 < l.width; x += 2) rgb_pair(pixel(src, x), pixel(src, x + 1), dst + 2 * x);
    // set_geometry rounded the width up, so the frame has room for this pair: at width 5, pixel 4
    // fills bytes 8 to 11 of the row.
    if (x < l.width) rgb_pair(pixel(src, x), Rgb{0, 0, 0}, dst + 2 * x);
  }
}

}  // namespace

// A 24-bit row of 5 pixels takes 15 bytes, aligned to 16. For 3 rows, an image size of 60 gives a
// stride of 20, while 30 would give 10 and falls back to 16. The sign of the height does not
// matter.
size_t input_stride(InputFormat format, int width, int height, uint32_t image_size) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  const size_t aligned = (w * bits_of(format) + 31) / 32 * 4;
  const size_t row = format == InputFormat::kYUY2 || format == InputFormat::kUYVY
                         ? ((w + 1) & ~size_t{1}) * 2
                         : aligned;
  const size_t rows = static_cast<size_t>(std::abs(height));
  if (image_size == 0 || rows == 0) return row;
  const size_t given = image_size / rows;
  return given >= row ? given : row;
}

// The buffer given to convert must hold at least this much, since convert checks no length. Three
// 24-bit rows of 5 pixels at stride 16 need 2 * 16 + 15 = 47 bytes.
size_t input_bytes(const InputLayout& l) {
  if (l.height <= 0) return 0;
  const size_t w = static_cast<size_t>(l.width);
  const size_t row = l.format == InputFormat::kYUY2 || l.format == InputFormat::kUYVY
                         ? ((w + 1) & ~size_t{1}) * 2
                         : (w * bits_of(l.format) + 7) / 8;
  return l.stride * static_cast<size_t>(l.height - 1) + row;
}

void convert(const KernelState& st, const InputLayout& l, const uint8_t* in, uint8_t* out) {
  const size_t out_row = static_cast<size_t>(st.width) * 2;
  switch (l.format) {
    case InputFormat::kYUY2:
      // Equal strides mean there is no padding between rows, so one copy covers the whole frame.
      if (l.stride == out_row) {
        std::memcpy(out, in, st.byte_count);
      } else {
        for (int r = 0; r < st.height; ++r)
          std::memcpy(out + r * out_row, in + r * l.stride, out_row);
      }
      return;
    case InputFormat::kUYVY:
      for (int r = 0; r < st.height; ++r) {
        const uint8_t* src = in + static_cast<size_t>(r) * l.stride;
        uint8_t* dst = out + static_cast<size_t>(st.height - 1 - r) * out_row;
        for (size_t i = 0; i < out_row; i += 4) {
          dst[i] = src[i + 1];
          dst[i + 1] = src[i];
          dst[i + 2] = src[i + 3];
          dst[i + 3] = src[i + 2];
        }
      }
      return;
    case InputFormat::kRGB24:
      convert_rgb(st, l, in, out, [](const uint8_t* row, int x) {
        const uint8_t* p = row + 3 * x;
        return Rgb{p[2], p[1], p[0]};
      });
      return;
    case InputFormat::kRGB565:
      convert_rgb(st, l, in, out, [](const uint8_t* row, int x) {
        const int p = row[2 * x] | (row[2 * x + 1] << 8);
        // Components are shifted up without filling the low bits, so full white reads as 248, 252,
        // 248.
        return Rgb{(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
      });
      return;
    case InputFormat::kRGB555:
      convert_rgb(st, l, in, out, [](const uint8_t* row, int x) {
        const int p = row[2 * x] | (row[2 * x + 1] << 8);
        return Rgb{((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3};
      });
      return;
    case InputFormat::kRGB8: {
      const PaletteEntry* pal = st.palette;
      convert_rgb(st, l, in, out, [pal](const uint8_t* row, int x) {
        // A byte index cannot leave the 256 entries. The palette has to be filled in beforehand;
        // its default entries are all black.
        const PaletteEntry& e = pal[row[x]];
        return Rgb{e.red, e.green, e.blue};
      });
      return;
    }
  }
}

}  // namespace filters::fx
