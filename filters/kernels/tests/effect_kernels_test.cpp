// The effect kernels and the converters into YUY2, on small frames whose expected bytes
// are worked out by hand.
#include "filters/effect_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using namespace filters::fx;

using Frame = std::vector<uint8_t>;

KernelState state(int width, int height, int strength) {
  KernelState s;
  s.set_geometry(width, height);
  s.set_strength(strength);
  return s;
}

Frame random_frame(const KernelState& s, unsigned seed) {
  std::mt19937 rng(seed);
  Frame f(s.byte_count);
  for (auto& b : f) b = static_cast<uint8_t>(rng());
  return f;
}

// A frame whose every macropixel is (y0, u, y1, v).
Frame flat(const KernelState& s, std::array<uint8_t, 4> m) {
  Frame f(s.byte_count);
  for (size_t i = 0; i < f.size(); i += 4) std::copy(m.begin(), m.end(), f.begin() + i);
  return f;
}

std::array<uint8_t, 4> mp(const Frame& f, const KernelState& s, int row, int j) {
  const size_t i = static_cast<size_t>(row) * s.width * 2 + 4 * j;
  return {f[i], f[i + 1], f[i + 2], f[i + 3]};
}

TEST(EffectKernels, StrengthGivesTheDerivedValues) {
  struct Case {
    int s, brightness, block, outline, painting, sepia, order, amplitude;
  } cases[] = {
      {-16, -64, 1, 31, 2, 108, 0, 4}, {-9, -36, 4, 24, 9, 109, 0, 11},
      {0, 0, 9, 15, 18, 112, 2, 20},   {7, 28, 12, 8, 25, 113, 2, 27},
      {15, 60, 16, 0, 33, 115, 3, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    const KernelState s = state(16, 2, c.s);
    EXPECT_EQ(s.brightness, c.brightness);
    EXPECT_EQ(s.mosaic_block, c.block);
    EXPECT_EQ(s.outline_threshold, c.outline);
    EXPECT_EQ(s.painting_threshold, c.painting);
    EXPECT_EQ(s.sepia_blue, c.sepia);
    EXPECT_EQ(s.soft_focus_order, c.order);
    EXPECT_EQ(s.wave_amplitude, c.amplitude);
  }
  const KernelState s;
  EXPECT_EQ(s.sine[0], 0);
  EXPECT_EQ(s.sine[5], 178);
  EXPECT_EQ(s.sine[10], 350);
  EXPECT_EQ(s.sine[15], 512);
  EXPECT_EQ(s.sine[45], 1024);
  EXPECT_EQ(s.sine[89], 36);

  KernelState odd;
  odd.set_geometry(175, 3);
  EXPECT_EQ(odd.width, 176);
  EXPECT_EQ(odd.byte_count, 176u * 3 * 2);
}

TEST(EffectKernels, EffectAndStrengthChooseTheKernel) {
  struct Case {
    int id, s;
    Kernel k;
  } cases[] = {
      {kNone, 0, nullptr},
      {999, 0, nullptr},
      {1012, 0, nullptr},
      {kEmboss, -1, emboss_previous_minus_current},
      {kEmboss, 0, emboss_current_minus_previous},
      {kMirror, -9, mirror_bottom_right},
      {kMirror, -8, mirror_bottom_left},
      {kMirror, -1, mirror_bottom_left},
      {kMirror, 0, mirror_top_right},
      {kMirror, 7, mirror_top_right},
      {kMirror, 8, mirror_top_left},
      {kNegative, -9, negative_keep_u},
      {kNegative, -8, negative_all},
      {kNegative, 7, negative_all},
      {kNegative, 8, negative_keep_v},
      {kBasicColor, -9, basic_color_16},
      {kBasicColor, -8, basic_color_4},
      {kBasicColor, 7, basic_color_4},
      {kBasicColor, 8, basic_color_2},
      {kMosaic, 3, mosaic},
      {kSoftFocus, 3, soft_focus},
      {kWave, 3, wave},
      {kPainting, 3, painting},
      {kOutline, 3, outline},
      {kBlackWhite, 3, black_and_white},
      {kSepia, 3, sepia},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_kernel(c.id, c.s), c.k) << c.id << " at " << c.s;
}

TEST(EffectKernels, PointKernelsMapEachMacropixel) {
  struct Case {
    const char* name;
    Kernel k;
    int s;
    std::array<uint8_t, 4> in, out;
  } cases[] = {
      {"black and white brightens", black_and_white, 15, {250, 40, 10, 200}, {255, 128, 70, 128}},
      {"black and white darkens", black_and_white, -16, {60, 0, 200, 255}, {0, 128, 136, 128}},
      {"sepia", sepia, 0, {20, 0, 100, 255}, {0, 112, 76, 141}},
      {"sepia at -16", sepia, -16, {24, 1, 25, 2}, {0, 108, 1, 137}},
      {"negative keeps V", negative_keep_v, 8, {10, 20, 30, 40}, {245, 235, 225, 40}},
      {"negative keeps U", negative_keep_u, -9, {10, 20, 30, 40}, {245, 20, 225, 215}},
      {"negative", negative_all, 0, {10, 20, 30, 40}, {245, 235, 225, 215}},
      {"16 levels of black", basic_color_16, -9, {16, 128, 16, 128}, {16, 128, 16, 128}},
      {"4 levels of grey", basic_color_4, 0, {128, 128, 128, 128}, {162, 128, 162, 127}},
      {"16 levels of grey", basic_color_16, -9, {128, 128, 128, 128}, {132, 128, 132, 127}},
      {"2 levels of white", basic_color_2, 8, {235, 128, 235, 128}, {235, 128, 235, 127}},
      {"2 levels over range", basic_color_2, 8, {255, 128, 255, 128}, {255, 128, 255, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelState s = state(8, 2, c.s);
    Frame f = flat(s, c.in);
    c.k(s, f.data());
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(mp(f, s, r, j), c.out);
  }
}

// Emboss and outline compare each luma sample with the one before it in memory, across
// row ends, with a fixed predecessor for the very first sample.
TEST(EffectKernels, EmbossAndOutlineReadThePreviousSampleOfTheStream) {
  KernelState s = state(4, 2, 0);                    // two macropixels a row
  const Frame in = {100, 7, 110, 7, 90,  7, 90,  7,  // row 0
                    130, 7, 120, 7, 120, 7, 200, 7};
  Frame f = in;
  emboss_current_minus_previous(s, f.data());
  EXPECT_EQ(
      f, (Frame{100, 128, 138, 128, 108, 128, 128, 128, 168, 128, 118, 128, 128, 128, 208, 128}));
  f = in;
  emboss_previous_minus_current(s, f.data());
  EXPECT_EQ(f,
            (Frame{156, 128, 118, 128, 148, 128, 128, 128, 88, 128, 138, 128, 128, 128, 48, 128}));
  f = in;
  outline(s, f.data());  // threshold 15; the first predecessor is 0
  EXPECT_EQ(f, (Frame{0, 128, 255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 255, 128, 0, 128}));
}

// With an odd number of macropixels in the frame the eight-byte kernels leave the last
// one as it was.
TEST(EffectKernels, EightByteKernelsLeaveAnUnpairedLastMacropixel) {
  for (Kernel k : {black_and_white, sepia, negative_all, emboss_current_minus_previous, outline}) {
    KernelState s = state(6, 1, 3);  // three macropixels
    Frame f = random_frame(s, 5);
    const Frame before = f;
    k(s, f.data());
    EXPECT_NE(std::vector(f.begin(), f.begin() + 8),
              std::vector(before.begin(), before.begin() + 8));
    EXPECT_EQ(std::vector(f.begin() + 8, f.end()), std::vector(before.begin() + 8, before.end()));
  }
}

TEST(EffectKernels, PaintingFlattensRunsOfSimilarColour) {
  KernelState s = state(8, 1, 0);  // threshold 18
  Frame f = {
      10, 120, 30, 140,   // differs from the start colour (0, 128, 0, 128): (20, 120, 20, 140)
      25, 125, 15, 135,   // within 18 of it: painted over
      60, 128, 70, 128,   // Y 60 is 40 away: (65, 128, 65, 128)
      80, 128, 82, 128};  // within 18
  painting(s, f.data());
  EXPECT_EQ(f, (Frame{20, 120, 20, 140, 20, 120, 20, 140, 65, 128, 65, 128, 65, 128, 65, 128}));
}

TEST(EffectKernels, MosaicRepeatsTheFirstMacropixelOfEachBlockOverItsBand) {
  struct Case {
    int s, block;
  } cases[] = {{-16, 1}, {-14, 2}, {-11, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    KernelState s = state(14, 11, c.s);  // 7 macropixels a row
    const Frame in = random_frame(s, 7);
    Frame f = in;
    mosaic(s, f.data());
    const int band = 2 * c.block + 1;
    for (int r = 0; r < s.height; ++r) {
      const int top = r / band * band;
      for (int j = 0; j < 7; ++j) {
        const auto first = mp(in, s, top, j / c.block * c.block);
        EXPECT_EQ(mp(f, s, r, j), (std::array<uint8_t, 4>{first[0], first[1], first[0], first[3]}))
            << "row " << r << " macropixel " << j;
      }
    }
  }
}

TEST(EffectKernels, SoftFocusAveragesAMovingWindowOfEachRow) {
  {
    // n = 1: Y0 = (Y0 + Y1) / 2, Y1 = (Y1 + next Y0) / 2; chroma kept.
    KernelState s = state(6, 1, -16);
    Frame f = {10, 50, 21, 60, 30, 70, 41, 80, 100, 90, 0, 99};
    soft_focus(s, f.data());
    EXPECT_EQ(f, (Frame{15, 50, 25, 60, 35, 70, 70, 80, 50, 90, 0, 99}));
  }
  // n = 2 and 8 against window sums of the original row; the row's last n macropixels
  // average what is left of the window.
  for (int st : {-8, 15}) {
    SCOPED_TRACE(st);
    KernelState s = state(40, 3, st);
    const int n = 1 << s.soft_focus_order, mps = 20;
    const Frame in = random_frame(s, 11);
    Frame f = in;
    soft_focus(s, f.data());
    for (int r = 0; r < 3; ++r) {
      auto luma = [&](int k) { return in[r * 80 + 2 * k]; };  // luma sample k of the row
      for (int j = 0; j < mps; ++j) {
        const int c = std::min(n, mps - j);
        int y0 = 0, y1 = 0, u = 0, v = 0;
        for (int k = 0; k < 2 * c; ++k) y0 += luma(2 * j + k);
        for (int k = 1; k < 2 * c && 2 * j + k < 2 * mps; ++k) y1 += luma(2 * j + k);
        if (j + n < mps) y1 += luma(2 * (j + n));
        for (int k = 0; k < c; ++k) {
          u += mp(in, s, r, j + k)[1];
          v += mp(in, s, r, j + k)[3];
        }
        const int y1_count = j + n < mps ? 2 * n : 2 * c - 1;
        EXPECT_EQ(mp(f, s, r, j),
                  (std::array<uint8_t, 4>{
                      static_cast<uint8_t>(y0 / (2 * c)), static_cast<uint8_t>(u / c),
                      static_cast<uint8_t>(y1 / y1_count), static_cast<uint8_t>(v / c)}))
            << "row " << r << " macropixel " << j;
      }
    }
  }
}

TEST(EffectKernels, MirrorReflectsOneQuadrantIntoTheOthers) {
  struct Case {
    Kernel k;
    bool top, left;
  } cases[] = {{mirror_top_left, true, true},
               {mirror_top_right, true, false},
               {mirror_bottom_left, false, true},
               {mirror_bottom_right, false, false}};
  for (const Case& c : cases) {
    KernelState s = state(12, 6, 0);  // 6 macropixels by 6 rows
    const Frame in = random_frame(s, 3);
    Frame f = in;
    c.k(s, f.data());
    for (int r = 0; r < 6; ++r) {
      for (int j = 0; j < 6; ++j) {
        const int sr = (r < 3) == c.top ? r : 5 - r;
        const bool in_source_half = (j < 3) == c.left;
        const auto src = mp(in, s, sr, in_source_half ? j : 5 - j);
        const auto want =
            in_source_half ? src : std::array<uint8_t, 4>{src[2], src[1], src[0], src[3]};
        EXPECT_EQ(mp(f, s, r, j), want)
            << "top " << c.top << " left " << c.left << " at " << r << "," << j;
      }
    }
  }
}

TEST(EffectKernels, WaveShiftsRowsAlongASineThatMovesEachFrame) {
  KernelState s = state(200, 90, 15);  // 100 macropixels; amplitude 35
  Frame in(s.byte_count);
  for (int r = 0; r < 90; ++r)
    for (int j = 0; j < 100; ++j) {
      uint8_t* m = in.data() + r * 400 + 4 * j;
      m[0] = static_cast<uint8_t>(j + 1);
      m[1] = static_cast<uint8_t>(r);
      m[2] = static_cast<uint8_t>(j + 1);
      m[3] = 7;
    }
  const std::array<uint8_t, 4> black = {0, 128, 0, 128};
  Frame f = in;
  wave(s, f.data());
  EXPECT_EQ(mp(f, s, 0, 0), mp(in, s, 0, 0));  // sine 0: no shift
  for (int j = 0; j < 35; ++j) EXPECT_EQ(mp(f, s, 45, j), black);
  EXPECT_EQ(mp(f, s, 45, 35), mp(in, s, 45, 0));
  EXPECT_EQ(mp(f, s, 45, 99), mp(in, s, 45, 64));
  EXPECT_EQ(s.wave_phase, 4);

  // The next frame starts four rows further along the sine: row 41 is at its top.
  f = in;
  wave(s, f.data());
  EXPECT_EQ(mp(f, s, 41, 35), mp(in, s, 41, 0));
  EXPECT_EQ(s.wave_phase, 8);

  // Past 90 rows of the sine the shift is to the left.
  s.wave_phase = 90;
  f = in;
  wave(s, f.data());
  EXPECT_EQ(mp(f, s, 45, 0), mp(in, s, 45, 35));
  for (int j = 65; j < 100; ++j) EXPECT_EQ(mp(f, s, 45, j), black);

  // A frame narrower than the shift comes out black.
  KernelState narrow = state(8, 50, 15);
  Frame g = random_frame(narrow, 1);
  wave(narrow, g.data());
  EXPECT_EQ(mp(g, narrow, 45, 3), black);
}

// ---- Converters -------------------------------------------------------------------------

struct Rgb {
  uint8_t r, g, b;
};

InputLayout layout(InputFormat f, int width, int height, uint32_t image_size = 0) {
  InputLayout l;
  l.format = f;
  l.width = width;
  l.height = height;
  l.stride = input_stride(f, width, height, image_size);
  return l;
}

TEST(EffectConverters, RgbPicturesBecomeUprightYuy2) {
  // Two rows of a bottom-up bitmap of width 3 (odd): row 0 in memory is the bottom row.
  // Pure red and white; the missing fourth pixel counts as black.
  const Rgb red{255, 0, 0}, white{255, 255, 255};
  const Rgb pixels[2][3] = {{red, red, white}, {white, white, red}};
  struct Case {
    InputFormat format;
    int bytes;
  } cases[] = {{InputFormat::kRGB24, 3},
               {InputFormat::kRGB565, 2},
               {InputFormat::kRGB555, 2},
               {InputFormat::kRGB8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    KernelState s;
    s.palette[1] = {0, 0, 255, 0};
    s.palette[2] = {255, 255, 255, 0};
    s.set_geometry(3, 2);
    const InputLayout l = layout(c.format, 3, 2);
    EXPECT_EQ(l.stride, c.format == InputFormat::kRGB24  ? 12u
                        : c.format == InputFormat::kRGB8 ? 4u
                                                         : 8u);
    std::vector<uint8_t> in(l.stride * 2, 0xEE);  // row padding that must not be read as a pixel
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 3; ++x) {
        uint8_t* p = in.data() + r * l.stride + x * c.bytes;
        const Rgb& px = pixels[r][x];
        const bool is_red = px.g == 0;
        switch (c.format) {
          case InputFormat::kRGB24: p[0] = px.b, p[1] = px.g, p[2] = px.r; break;
          case InputFormat::kRGB565:
            p[0] = is_red ? 0x00 : 0xFF, p[1] = is_red ? 0xF8 : 0xFF;
            break;
          case InputFormat::kRGB555:
            p[0] = is_red ? 0x00 : 0xFF, p[1] = is_red ? 0x7C : 0x7F;
            break;
          default: p[0] = is_red ? 1 : 2; break;
        }
      }
    Frame out(s.byte_count);
    convert(s, l, in.data(), out.data());
    // 24-bit red: Y 81, U 90, V 239; white: Y 235, U 128, V 127. The 5- and 6-bit
    // formats widen to 248 (252 for the green of 565), a little darker.
    const bool wide = c.format == InputFormat::kRGB24 || c.format == InputFormat::kRGB8;
    const uint8_t white_y = wide ? 235 : c.format == InputFormat::kRGB565 ? 231 : 229;
    const uint8_t red_y = wide ? 81 : 79;
    // The top output row is the last row in memory: white, white | red, black.
    EXPECT_EQ(out[0], white_y);
    EXPECT_EQ(out[2], white_y);
    EXPECT_EQ(out[4], red_y);
    EXPECT_EQ(out[6], 16);
    // The bottom output row: red, red | white, black.
    EXPECT_EQ(out[8], red_y);
    EXPECT_EQ(out[10], red_y);
    if (wide) {
      EXPECT_EQ(out[1], 128);
      EXPECT_EQ(out[3], 127);
      EXPECT_EQ(out[9], 90);
      EXPECT_EQ(out[11], 239);
    }
    EXPECT_EQ(out[12], white_y);
    EXPECT_EQ(out[14], 16);
  }
}

TEST(EffectConverters, Yuy2IsCopiedAndUyvyComesOutUpsideDown) {
  KernelState s;
  s.set_geometry(4, 3);
  const Frame yuy2 = random_frame(s, 9);
  Frame uyvy(yuy2.size());
  for (size_t i = 0; i < yuy2.size(); i += 4) {
    uyvy[i] = yuy2[i + 1];
    uyvy[i + 1] = yuy2[i];
    uyvy[i + 2] = yuy2[i + 3];
    uyvy[i + 3] = yuy2[i + 2];
  }
  Frame a(s.byte_count), b(s.byte_count);
  convert(s, layout(InputFormat::kYUY2, 4, 3), yuy2.data(), a.data());
  convert(s, layout(InputFormat::kUYVY, 4, 3), uyvy.data(), b.data());
  EXPECT_EQ(a, yuy2);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(std::vector(b.begin() + r * 8, b.begin() + r * 8 + 8),
              std::vector(a.begin() + (2 - r) * 8, a.begin() + (2 - r) * 8 + 8));
}

TEST(EffectConverters, RowStrideComesFromTheImageSizeOrTheBitmapRow) {
  // Width 175: a 24-bit row takes 525 bytes, 528 with its alignment.
  EXPECT_EQ(input_stride(InputFormat::kRGB24, 175, 10, 5280), 528u);
  EXPECT_EQ(input_stride(InputFormat::kRGB24, 175, 10, 0), 528u);   // no image size
  EXPECT_EQ(input_stride(InputFormat::kRGB24, 175, -10, 0), 528u);  // top-down
  EXPECT_EQ(input_stride(InputFormat::kRGB24, 175, 10, 100),
            528u);  // a size too small for the rows
  EXPECT_EQ(input_stride(InputFormat::kRGB24, 175, 10, 6000), 600u);
  EXPECT_EQ(input_stride(InputFormat::kRGB565, 175, 10, 0), 352u);
  EXPECT_EQ(input_stride(InputFormat::kRGB8, 1, 10, 0), 4u);
  EXPECT_EQ(input_stride(InputFormat::kYUY2, 176, 10, 0), 352u);
  EXPECT_EQ(input_bytes(layout(InputFormat::kRGB24, 175, 10)), 528u * 9 + 525);
}

}  // namespace
