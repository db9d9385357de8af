// The enhancement, the YUY2 to RGB conversion and the row helpers.
#include "filters/enhance_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "enhance_reference.h"

namespace {

using namespace filters::enhance;
using Bytes = std::vector<uint8_t>;

Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

Bytes run(const Bytes& src, int width, int height, const Params& p, int extra = 0) {
  Bytes out(static_cast<size_t>(width + extra) * height * 2, 0xAA);
  const HueTable& t = hue_table();
  enhance(src.data(), static_cast<size_t>(width) * 2, out.data(), width, extra, height, p,
          t.cosine[p.hue], t.sine[p.hue]);
  return out;
}

TEST(EnhanceKernels, HueTableIsTruncated) {
  const HueTable& t = hue_table();
  EXPECT_EQ(t.cosine[180], 128);
  EXPECT_EQ(t.sine[180], 0);
  EXPECT_EQ(t.sine[270], 128);
  EXPECT_EQ(t.cosine[270], 0);
  EXPECT_EQ(t.sine[210], 63);  // sin 30 degrees * 128 is a hair under 64
  EXPECT_EQ(t.sine[150], -63);
  EXPECT_EQ(t.cosine[0], -128);
  EXPECT_EQ(t.sine[200], 43);  // 43.78
}

TEST(EnhanceKernels, DefaultsLeaveFramesUnchanged) {
  for (int width : {8, 350, 720}) {
    const Bytes src =
        random_bytes(static_cast<size_t>(width) * 7 * 2, static_cast<unsigned>(width));
    EXPECT_EQ(run(src, width, 7, Params{}), src) << width;
  }
}

// The table-driven routine against the formulas worked sample by sample, over random
// frames and parameters across the page's ranges (the presets included).
TEST(EnhanceKernels, MatchesTheFormulasAcrossTheParameterRanges) {
  std::vector<Params> params = {
      {280, 8, 150, 180, 128, 84},   // CRT
      {300, 8, 160, 180, 256, 100},  // LCD
      {128, -64, 64, 160, 767, 127},
      {384, 63, 192, 200, 0, 0},
  };
  std::mt19937 rng(42);
  for (int i = 0; i < 12; ++i) {
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    params.push_back(
        {in(128, 384), in(-64, 63), in(64, 192), in(160, 200), in(0, 767), in(0, 127)});
  }
  const int width = 64, height = 5, extra = 6;
  const HueTable& t = hue_table();
  for (const Params& p : params) {
    SCOPED_TRACE(testing::Message() << p.picture << " " << p.brightness << " " << p.color << " "
                                    << p.hue << " " << p.sharpness << " " << p.gamma);
    const Bytes src =
        random_bytes(width * height * 2, static_cast<unsigned>(p.picture + p.sharpness));
    Bytes want((width + extra) * height * 2);
    enhance_reference(src.data(), width * 2, want.data(), width, extra, height, p, t.cosine[p.hue],
                      t.sine[p.hue]);
    EXPECT_EQ(run(src, width, height, p, extra), want);
  }
}

TEST(EnhanceKernels, SingleStepsGiveTheirFigures) {
  {
    // Peaking: 164 between neighbours of 100 two samples away (h = 32) rises by 28.
    Bytes row = {100, 128, 100, 128, 164, 128, 100, 128, 100, 128, 100, 128};
    Params p;
    p.sharpness = 256;
    EXPECT_EQ(run(row, 6, 1, p)[4], 192);
  }
  {
    // Gamma 128 on 128 adds 32; the chroma curve pushes away from 128.
    Bytes row = {128, 100, 128, 200, 0, 128, 255, 128};
    Params p;
    p.gamma = 128;
    const Bytes out = run(row, 4, 1, p);
    EXPECT_EQ(out[0], 160);
    EXPECT_EQ(out[2], 160);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[6], 255);
    EXPECT_LT(out[1], 100);
    EXPECT_GT(out[3], 200);
    EXPECT_EQ(out[5], 128);
  }
  {
    // Hue 270 turns chroma by 90 degrees: U' = 128 - (V - 128), V' = U.
    Bytes row = {50, 90, 60, 170, 70, 200, 80, 30};
    Params p;
    p.hue = 270;
    const Bytes out = run(row, 4, 1, p);
    EXPECT_EQ(out, (Bytes{50, 86, 60, 90, 70, 226, 80, 200}));
  }
  {
    // Gain and brightness.
    Bytes row = {100, 128, 200, 128};
    Params p;
    p.picture = 384;
    p.brightness = -10;
    EXPECT_EQ(run(row, 2, 1, p), (Bytes{140, 128, 255, 128}));
  }
}

TEST(EnhanceKernels, TheFirstAndLastTwoSamplesOfARowAreNotPeaked) {
  const int width = 12;
  Bytes src = random_bytes(width * 3 * 2, 77);
  Params p;
  p.sharpness = 767;
  const Bytes out = run(src, width, 3, p);
  for (int r = 0; r < 3; ++r)
    for (int i : {0, 1, width - 2, width - 1})
      EXPECT_EQ(out[(r * width + i) * 2], src[(r * width + i) * 2]);
  EXPECT_NE(out, src);
}

TEST(EnhanceKernels, ExtraPixelsAreBlack) {
  const Bytes src = random_bytes(6 * 2 * 2, 3);
  const Bytes out = run(src, 6, 2, Params{}, 4);
  const Bytes black = {0, 128, 0, 128, 0, 128, 0, 128};
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(Bytes(out.begin() + r * 20, out.begin() + r * 20 + 12),
              Bytes(src.begin() + r * 12, src.begin() + r * 12 + 12));
    EXPECT_EQ(Bytes(out.begin() + r * 20 + 12, out.begin() + r * 20 + 20), black);
  }
}

TEST(EnhanceKernels, Yuy2BecomesABottomUpBitmap) {
  // Row 0: white | red; row 1: black | a grey whose odd pixel mixes chroma with the next.
  const Bytes src = {235, 128, 235, 128, 81,  90,  81,  240,   // row 0
                     16,  128, 16,  128, 126, 100, 126, 156};  // row 1
  {
    Bytes dst(rgb_stride(RgbFormat::kRGB24, 4) * 2);
    ASSERT_EQ(dst.size(), 24u);
    yuy2_to_rgb(src.data(), dst.data(), 4, 2, RgbFormat::kRGB24);
    // The top row is the last in memory: white; the white macropixel's odd pixel, whose
    // chroma is the mean of its own and the red one's; red, red (the row's last pixel
    // keeps its own chroma).
    EXPECT_EQ(Bytes(dst.begin() + 12, dst.begin() + 24),
              (Bytes{255, 255, 255, 217, 217, 255, 0, 0, 254, 0, 0, 254}));
    // The bottom row: black, then black luma with the mean chroma (100, 156) -> (114, 142).
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{0, 0, 0, 0, 0, 22}));
  }
  {
    Bytes dst(rgb_stride(RgbFormat::kRGB565, 4) * 2);
    yuy2_to_rgb(src.data(), dst.data(), 4, 2, RgbFormat::kRGB565);
    EXPECT_EQ(dst[8] | (dst[9] << 8), 0xFFFF);
    EXPECT_EQ(dst[14] | (dst[15] << 8), 0xF800);
    yuy2_to_rgb(src.data(), dst.data(), 4, 2, RgbFormat::kRGB555);
    EXPECT_EQ(dst[8] | (dst[9] << 8), 0x7FFF);
    EXPECT_EQ(dst[14] | (dst[15] << 8), 0x7C00);
  }
  {
    // A width of 6 pixels leaves 2 bytes of row padding in 24 bits, zeroed.
    const Bytes wide(6 * 2 * 1, 128);
    Bytes dst(rgb_stride(RgbFormat::kRGB24, 6), 0xEE);
    ASSERT_EQ(dst.size(), 20u);
    yuy2_to_rgb(wide.data(), dst.data(), 6, 1, RgbFormat::kRGB24);
    EXPECT_EQ(dst[18], 0);
    EXPECT_EQ(dst[19], 0);
  }
}

TEST(EnhanceKernels, RowsAreWidenedAndCopiedAtTheirWidths) {
  const Bytes src = random_bytes(350 * 2 * 3, 8);
  Bytes wide(352 * 2 * 3);
  widen_rows(src.data(), wide.data(), 352, 3, 350);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(Bytes(wide.begin() + r * 704, wide.begin() + r * 704 + 700),
              Bytes(src.begin() + r * 700, src.begin() + r * 700 + 700));
    EXPECT_EQ(Bytes(wide.begin() + r * 704 + 700, wide.begin() + r * 704 + 704),
              (Bytes{0, 128, 0, 128}));
  }
  // Back to 350 pixels of 16 and 24 bits (rows of 700 and 1052 bytes).
  Bytes narrow(700 * 3);
  copy_rows(wide.data(), narrow.data(), 352, 3, 350, 2);
  EXPECT_EQ(narrow, src);
  const Bytes rgb = random_bytes(352 * 3 * 2, 9);
  Bytes out(1052 * 2, 0xEE);
  copy_rows(rgb.data(), out.data(), 352, 2, 350, 3);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(Bytes(out.begin() + r * 1052, out.begin() + r * 1052 + 1050),
              Bytes(rgb.begin() + r * 1056, rgb.begin() + r * 1056 + 1050));
    EXPECT_EQ(out[r * 1052 + 1050], 0);
  }
}

}  // namespace
