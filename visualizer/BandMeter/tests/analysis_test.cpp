// The analysis step: samples to channels, the spectrum, the held values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis.h"

namespace {

using bandmeter::Analysis;
using bandmeter::kPoints;

TEST(Analysis, SilenceIsExactlyZeroAndAByteScalesByAQuarterOfItsRange) {
  Analysis a;
  std::vector<uint8_t> samples(bandmeter::kSampleBytes, 128);
  samples[2] = 255;  // frame 1: left loudest up, right loudest down
  samples[3] = 0;
  samples[2 * kPoints] = 0;  // frame 256: past the frames looked at
  a.Convert(samples.data());
  for (int i = 0; i < kPoints; ++i) {
    if (i == 1) continue;
    EXPECT_EQ(a.left()[i], 0.0) << i;
    EXPECT_EQ(a.right()[i], 0.0) << i;
    EXPECT_EQ(a.spectrum()[i], 0.0) << i;
  }
  EXPECT_EQ(a.left()[1], 127.0 / 256);
  EXPECT_EQ(a.right()[1], -128.0 / 256);
  EXPECT_EQ(a.spectrum()[1], -0.5 / 256);  // the mix
}

TEST(Analysis, HeldValuesFallByThreeAtMostAndNeverBelowTheFloor) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double held, value, after;
  } cases[] = {
      {10.0, 8.0, 8.0},             // a fall of 2 shows at once
      {10.0, 7.0, 7.0},             // so does a fall of exactly 3
      {10.0, 6.9, 7.0},             // a larger fall: 3 a picture
      {10.0, 15.0, 15.0},           // a rise shows at once
      {-998.0, -inf, -1000.0},      // a silent bin brings it down to the floor...
      {-1000.0, -inf, -1000.0},     // ...and no further
      {-1000.0, -1001.5, -1001.5},  // a value just below the floor is still shown
  };
  for (const Case& c : cases) {
    double held = c.held;
    bandmeter::HoldPeaks(&held, &c.value, 1);
    EXPECT_EQ(held, c.after) << c.held << " then " << c.value;
  }
}

TEST(Analysis, ASineOfTheLeftChannelPeaksAtItsBin) {
  Analysis a;
  std::vector<uint8_t> samples(bandmeter::kSampleBytes, 128);
  for (int i = 0; i < kPoints; ++i)
    samples[2 * i] = static_cast<uint8_t>(
        std::lround(128 + 100 * std::sin(2 * std::numbers::pi * 30 * i / kPoints)));
  a.Convert(samples.data());
  a.Transform();
  a.UpdatePeaks();
  EXPECT_EQ(a.spectrum()[0], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(std::max_element(a.peaks() + 1, a.peaks() + kPoints / 2) - a.peaks(), 30);
  EXPECT_EQ(a.peaks()[0], bandmeter::kPeakFloor);  // bin 0 never holds a value
}

}  // namespace
