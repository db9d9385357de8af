// The scope's pictures drawn from given values into a window, at the bar's size.
#include "filters/scope_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"

namespace {

constexpr int kW = 280, kH = 72;

class ScopeView : public testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowEx(0, "Static", "scope", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    view_.SetWindow(window_);
    view_.SetTarget(0, 0, kW, kH);
  }
  void TearDown() override { DestroyWindow(window_); }

  // Rows where column x has the colour.
  std::set<int> rows(int x, COLORREF color) {
    std::set<int> out;
    HDC dc = GetWindowDC(window_);
    for (int y = 0; y < kH; ++y)
      if (GetPixel(dc, x, y) == color) out.insert(y);
    ReleaseDC(window_, dc);
    return out;
  }

  HWND window_ = nullptr;
  CScopeView view_;
};

constexpr COLORREF kBar = RGB(255, 144, 0), kCap = RGB(255, 72, 0);

TEST_F(ScopeView, SpectrumBarsStandOnTheBaseLineAndStopAtTheTop) {
  // Bar k stands at x = 10 + 3k and shows peak 3k * 96 / 259 (integer): bars 0..8 show
  // peaks 0..8.
  std::vector<double> peaks(128, -70.0);
  peaks[0] = 20.0;                                      // the top: y = 24
  peaks[2] = 500.0;                                     // past the top: drawn to it
  peaks[5] = -1e300;                                    // far below: nothing
  peaks[8] = -std::numeric_limits<double>::infinity();  // the first bin of silence
  peaks[4] = -67.5;  // one pixel above the base line: its cap runs down to the base line
  view_.SetMode(2);
  ASSERT_EQ(view_.Draw(peaks.data(), nullptr, nullptr, 256), 1);
  for (int x : {10, 11}) {
    // The bar from the base line up to (not including) y = 24, its top 3 pixels capped.
    std::set<int> bar = rows(x, kBar), cap = rows(x, kCap);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(*bar.rbegin(), 65);
    EXPECT_EQ(*cap.begin(), 25);
    EXPECT_EQ(*cap.rbegin(), 27);
    EXPECT_EQ(*bar.begin(), 28);
  }
  EXPECT_EQ(rows(12, kBar).size() + rows(12, kCap).size(), 0u);  // the gap between bars
  // Bin 2 is shown by bar 2 (x = 16): clamped to the top.
  ASSERT_FALSE(rows(16, kCap).empty());
  EXPECT_EQ(*rows(16, kCap).begin(), 25);
  // -70 sits on the base line: no pixel (bars 1 and 3); nor the huge and the infinite
  // negative values (bars 5 and 8).
  for (int x : {13, 19, 25, 34}) EXPECT_TRUE(rows(x, kBar).empty() && rows(x, kCap).empty()) << x;
  EXPECT_EQ(rows(22, kCap), std::set<int>{65});
  EXPECT_TRUE(rows(22, kBar).empty());
}

TEST_F(ScopeView, EachViewButBlankShowsItsModeCaptionAboveThePicture) {
  // The caption's ink: pixels of the text colour above the pictures' top line (y 27).
  auto caption_ink = [&] {
    int n = 0;
    for (int x = 0; x < kW; x += 2) {
      const auto r = rows(x, RGB(255, 144, 0));
      n += static_cast<int>(std::count_if(r.begin(), r.end(), [](int y) { return y < 22; }));
    }
    return n;
  };
  std::vector<double> peaks(128, -1000.0), zero(256, 0.0);
  view_.SetMode(3);
  ASSERT_EQ(view_.Draw(peaks.data(), nullptr, nullptr, 256), 1);
  EXPECT_EQ(caption_ink(), 0);  // no texts yet
  view_.SetTexts("Mode 3 : Wave", 13, "Mode 1 : Level", 14, "Mode 2 : Spectrum", 17);
  view_.SetFont("MS Sans Serif");
  for (int mode : {1, 2, 3}) {
    view_.SetMode(mode);
    ASSERT_EQ(view_.Draw(peaks.data(), zero.data(), nullptr, 256), 1);
    EXPECT_GT(caption_ink(), 20) << mode;
  }
  view_.SetMode(0);
  ASSERT_EQ(view_.Draw(nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(caption_ink(), 0);
}

TEST_F(ScopeView, LevelSegmentsAreTwoPixelsThick) {
  std::vector<double> peaks(128, -1000.0);
  for (int i = 48; i < 96; ++i) peaks[i] = 20.0;  // the right column full
  view_.SetMode(3);
  ASSERT_EQ(view_.Draw(peaks.data(), nullptr, nullptr, 256), 1);
  // Right column at x = 202: lit segments at 64/63, 61/60, ... above the top line 27.
  const std::set<int> lit = rows(210, RGB(255, 144, 0));
  EXPECT_TRUE(lit.count(64) && lit.count(63) && !lit.count(62) && lit.count(61));
  EXPECT_TRUE(rows(210, RGB(127, 90, 0)).empty());
  // The next column (bins 24..47) holds -1000: every segment unlit.
  EXPECT_TRUE(rows(170, RGB(255, 144, 0)).empty());
  EXPECT_TRUE(rows(170, RGB(127, 90, 0)).count(64));
}

TEST_F(ScopeView, SilenceDrawsFlatTracesAndNothingWithoutAWindow) {
  std::vector<double> zero(256, 0.0);
  view_.SetMode(1);
  ASSERT_EQ(view_.Draw(nullptr, zero.data(), zero.data(), 256), 1);
  std::set<int> all;
  for (int x = 20; x < 260; x += 7) {
    const auto r = rows(x, RGB(255, 144, 0));
    all.insert(r.begin(), r.end());
  }
  EXPECT_FALSE(all.empty());
  EXPECT_LE(*all.rbegin() - *all.begin(), 1);
  EXPECT_EQ(view_.Draw(nullptr, nullptr, nullptr, 256), 0);  // no samples for the wave
  view_.SetMode(4);
  EXPECT_EQ(view_.Draw(nullptr, zero.data(), nullptr, 256), 0);
  view_.SetWindow(nullptr);
  view_.SetMode(1);
  EXPECT_EQ(view_.Draw(nullptr, zero.data(), nullptr, 256), 0);
}

}  // namespace
