// The analyzer's pictures at the bar's size, 280 x 72, drawn into a window and
// read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "visualizer/AnalyzerView.h"

namespace {

constexpr int kW = 280, kH = 72;
// Where the picture goes in the window (whole-window coordinates).
constexpr int kX = 9, kY = 5;
constexpr uint32_t kWindowColour = 0x102030;  // what the window shows around the picture

constexpr uint32_t kBlack = 0x000000, kOrange = 0xFF9000, kLightGrey = 0xD8D8D8, kGrey = 0x777777,
                   kDarkOrange = 0x7F5A00, kRedOrange = 0xFF4800;

constexpr double kInf = std::numeric_limits<double>::infinity();

class View : public testing::Test {
 protected:
  View() {
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "AnalyzerViewTestBar";
      wc.hbrBackground = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    bar_ = CreateWindowEx(0, "AnalyzerViewTestBar", "", WS_POPUP | WS_VISIBLE, 0, 0, kW + 20,
                          kH + 12, nullptr, nullptr, nullptr);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    view_.SetTarget(bar_, kX, kY, kW, kH);
  }
  ~View() override { DestroyWindow(bar_); }

  platform::gdi::Surface window() {
    platform::gdi::Surface s;
    EXPECT_TRUE(platform::ui::capture_window(bar_, s));
    return s;
  }
  // A pixel of the picture (0xRRGGBB), in the picture's own coordinates.
  uint32_t at(int x, int y) { return shot_.at(kX + x, kY + y) & 0xFFFFFF; }
  int draw(int mode, const std::vector<double> &peaks) {
    view_.SetMode(mode);
    const int r = view_.Draw(peaks.data(), nullptr, nullptr, 256);
    shot_ = window();
    return r;
  }
  // The picture's column x from the top as one letter per row: '.' background,
  // 's' spectrum, 't' cap, 'L' lit, 'u' unlit, '?' other.
  std::string column(int x) {
    std::string s;
    for (int y = 0; y < kH; ++y) s += letter(at(x, y));
    return s;
  }
  std::string row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += letter(at(x, y));
    return s;
  }
  virtual char letter(uint32_t c) {
    if (c == kBlack) return '.';
    if (c == kOrange) return 's';
    if (c == kRedOrange) return 't';
    if (c == kDarkOrange) return 'u';
    return '?';
  }

  HWND bar_ = nullptr;
  CAnalyzerView view_;
  platform::gdi::Surface shot_;
};

// Rows `from` .. `to` (inclusive) of a 72-row column are `c`, the rest
// background.
std::string rows(std::initializer_list<std::tuple<int, int, char>> spans) {
  std::string s(kH, '.');
  for (auto [from, to, c] : spans)
    for (int y = from; y <= to; ++y) s[y] = c;
  return s;
}

TEST_F(View, SpectrumBarsStandOnTheBaseLineAndStopAtTheTop) {
  // Everything far above the top: 87 bars from x = 10, two pixels on a
  // three-pixel pitch, from the base line y = 65 up to the top line y = 24 (not
  // drawn: a line leaves out its end), with three rows of cap.
  ASSERT_EQ(draw(CAnalyzerView::kSpectrum, std::vector<double>(256, 1e300)), 1);
  const std::string full = rows({{25, 27, 't'}, {28, 65, 's'}});
  int bars = 0;
  for (int x = 0; x < kW; ++x) {
    const int off = (x - 10) - (x - 10) % 3;
    const bool in_bar = x >= 10 && (x - 10) % 3 < 2 && off < 259;
    if (in_bar) {
      EXPECT_EQ(column(x), full) << x;
      bars += (x - 10) % 3 == 0;
    } else {
      EXPECT_EQ(column(x), std::string(kH, '.')) << x;
    }
  }
  EXPECT_EQ(bars, 87);
  // Nothing outside the picture was touched.
  EXPECT_EQ(shot_.at(kX - 1, kY + 30) & 0xFFFFFF, kWindowColour);
  EXPECT_EQ(shot_.at(kX + kW, kY + 30) & 0xFFFFFF, kWindowColour);
  EXPECT_EQ(shot_.at(kX + 30, kY + kH) & 0xFFFFFF, kWindowColour);
}

TEST_F(View, ASpectrumValueSetsItsBarsHeightAndOnlyItsBinsBarsShowIt) {
  struct Case {
    double value;
    std::string column;  // of the bar at x = 145 (off 135, bin 135 * 96 / 259 = 50)
  } cases[] = {
      {-15.0, rows({{46, 48, 't'}, {49, 65, 's'}})},  // y = 72 - int(35 * 41 / 70) - 7 = 45
      {-48.0, rows({{65, 65, 's'}})},                 // y = 64: no room left for a cap
      {-50.0, rows({})},                              // on the base line: nothing
      {-1000.0, rows({})},                            // the start value
      {-kInf, rows({})},                              // a silent bin
      {std::nan(""), rows({})},
      {kInf, rows({{25, 27, 't'}, {28, 65, 's'}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<double> peaks(256, -1000.0);
    peaks[50] = c.value;
    ASSERT_EQ(draw(CAnalyzerView::kSpectrum, peaks), 1);
    EXPECT_EQ(column(145), c.column);
    EXPECT_EQ(column(146), c.column);
    for (int x = 0; x < kW; ++x)
      if (x != 145 && x != 146) {
        ASSERT_EQ(column(x), std::string(kH, '.')) << x;
      }
  }
}

TEST_F(View, LevelColumnsLightTheirSegmentsUpToTheirBandsLevel) {
  std::vector<double> peaks(256, -1000.0);
  for (int i = 48; i < 96; ++i) peaks[i] = 20.0;  // band 48-95: full
  for (int i = 24; i < 48; ++i)
    peaks[i] = -50.0;                     // band 24-47: level on the base line, nothing lit
  peaks[12] = -15.0;                      // band 12-23: level 46, six lit
  peaks[11] = 25.0;                       // band 6-11: the loudest bin counts
  peaks[0] = peaks[1] = peaks[2] = kInf;  // below the lowest band: never read
  for (int i = 96; i < 256; ++i) peaks[i] = kInf;  // above the highest: never read
  ASSERT_EQ(draw(CAnalyzerView::kLevel, peaks), 1);

  struct Column {
    int x;
    int lit;  // of 13 segments, from the bottom
  } columns[] = {{202, 13}, {160, 0}, {118, 6}, {76, 13}, {34, 0}};
  for (const Column &c : columns) {
    SCOPED_TRACE(c.x);
    std::string want(kH, '.');
    for (int k = 0; k < 13; ++k) want[64 - 3 * k] = k < c.lit ? 's' : 'u';
    // 39 pixels wide: every pixel of the column shows the same segments.
    for (int x = c.x; x < c.x + 39; ++x) ASSERT_EQ(column(x), want) << x;
    EXPECT_EQ(column(c.x - 1), std::string(kH, '.'));
    EXPECT_EQ(column(c.x + 39), std::string(kH, '.'));
  }
  for (int x = 0; x < 34; ++x) EXPECT_EQ(column(x), std::string(kH, '.')) << x;

  // The start value lights nothing anywhere.
  ASSERT_EQ(draw(CAnalyzerView::kLevel, std::vector<double>(256, -1000.0)), 1);
  for (int x : {34, 76, 118, 160, 202}) EXPECT_EQ(column(x).find('s'), std::string::npos) << x;
}

TEST_F(View, SilenceDrawsBothTracesFlatOnTheCentreLine) {
  // Wave: x from 12 (0.045 * 280) over 256 pixels, the centre at 36 + 7 = 43;
  // the second trace one logical unit lower lands on row 44. The left trace
  // covers the right one.
  const std::vector<double> zeros(256, 0.0);
  view_.SetMode(CAnalyzerView::kWave);
  ASSERT_EQ(view_.Draw(nullptr, zeros.data(), zeros.data(), 256), 1);
  shot_ = window();
  const auto colour = [&](int x, int y) { return at(x, y); };
  for (int x = 12; x < 267; ++x) {
    EXPECT_EQ(colour(x, 43), kOrange) << x;
    EXPECT_EQ(colour(x, 44), kOrange) << x;
  }
  for (int x : {11, 267}) EXPECT_EQ(colour(x, 43), kBlack) << x;
  // The three axis lines (grey) at a quarter, half and three quarters, rows 21
  // to 64.
  for (int x : {76, 140, 204}) {
    for (int y = 0; y < kH; ++y) {
      const uint32_t want = (y == 43 || y == 44) ? kOrange : (y >= 21 && y <= 64) ? kGrey : kBlack;
      EXPECT_EQ(colour(x, y), want) << x << "," << y;
    }
  }
  for (int x : {100, 200}) {
    for (int y = 0; y < kH; ++y)
      if (y != 43 && y != 44) {
        EXPECT_EQ(colour(x, y), kBlack) << x << "," << y;
      }
  }

  // The right channel a quarter up: its trace on rows 32 and 33; the left one
  // stays.
  const std::vector<double> quarter(256, 0.25);
  ASSERT_EQ(view_.Draw(nullptr, zeros.data(), quarter.data(), 256), 1);
  shot_ = window();
  EXPECT_EQ(colour(100, 32), kLightGrey);
  EXPECT_EQ(colour(100, 33), kLightGrey);
  EXPECT_EQ(colour(100, 43), kOrange);
  // Without the right channel only the left trace is drawn, over the grey
  // centre line.
  ASSERT_EQ(view_.Draw(nullptr, quarter.data(), nullptr, 256), 1);
  shot_ = window();
  EXPECT_EQ(colour(100, 32), kOrange);
  EXPECT_EQ(colour(100, 43), kGrey);
  EXPECT_EQ(colour(100, 44), kBlack);
}

TEST_F(View, ColoursReplaceTheirPensAndBlankIsTheBackgroundAlone) {
  view_.SetBackgroundColor(RGB(0, 0, 255));
  view_.SetSpectrumColor(RGB(0, 255, 0));
  view_.SetSpectrumTopColor(RGB(255, 0, 0));
  ASSERT_EQ(draw(CAnalyzerView::kSpectrum, std::vector<double>(256, 20.0)), 1);
  EXPECT_EQ(at(10, 65), 0x00FF00u);
  EXPECT_EQ(at(10, 25), 0xFF0000u);
  EXPECT_EQ(at(10, 24), 0x0000FFu);
  EXPECT_EQ(at(12, 50), 0x0000FFu);

  view_.SetLevelColor(RGB(1, 2, 3));
  view_.SetLevelBackColor(RGB(4, 5, 6));
  std::vector<double> peaks(256, -1000.0);
  peaks[95] = 20.0;
  ASSERT_EQ(draw(CAnalyzerView::kLevel, peaks), 1);
  EXPECT_EQ(at(202, 64), 0x010203u);
  EXPECT_EQ(at(160, 64), 0x040506u);

  ASSERT_EQ(draw(CAnalyzerView::kBlank, peaks), 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(at(x, y), 0x0000FFu) << x << "," << y;
}

TEST_F(View, NothingIsDrawnWithoutATargetAModeOrItsInput) {
  const auto before = window();
  const std::vector<double> peaks(256, 20.0);
  view_.SetMode(4);
  EXPECT_EQ(view_.Draw(peaks.data(), peaks.data(), peaks.data(), 256), 0);
  view_.SetMode(-1);
  EXPECT_EQ(view_.Draw(peaks.data(), peaks.data(), peaks.data(), 256), 0);
  view_.SetMode(CAnalyzerView::kSpectrum);
  EXPECT_EQ(view_.Draw(nullptr, peaks.data(), peaks.data(), 256), 0);
  view_.SetMode(CAnalyzerView::kWave);
  EXPECT_EQ(view_.Draw(peaks.data(), nullptr, peaks.data(), 256), 0);
  // The target cleared as at shutdown.
  view_.SetTarget(nullptr, 0, 0, 0, 0);
  view_.SetMode(CAnalyzerView::kLevel);
  EXPECT_EQ(view_.Draw(peaks.data(), nullptr, nullptr, 256), 0);
  EXPECT_EQ(window().pixels, before.pixels);
}

TEST_F(View, TheThreePicturesOfASineLookAsTheirGoldens) {
  // A sine of bin 20 a little louder on the left, and the spectrum a held peak
  // at bin 20 on a falling floor: what the bar shows while music plays.
  std::vector<double> left(256), right(256), peaks(256);
  for (int i = 0; i < 256; ++i) {
    left[i] = 0.4 * std::sin(2 * M_PI * 20 * i / 256);
    right[i] = 0.25 * std::sin(2 * M_PI * 20 * i / 256 + 0.5);
  }
  for (int k = 0; k < 128; ++k) peaks[k] = 10.0 - 0.6 * k + (k == 20 ? 25.0 : 0.0);
  const std::filesystem::path dir = ZENTARO_ANALYZER_GOLDENS;
  struct {
    int mode;
    const char *name;
  } pictures[] = {{CAnalyzerView::kWave, "wave.png"},
                  {CAnalyzerView::kSpectrum, "spectrum.png"},
                  {CAnalyzerView::kLevel, "level.png"}};
  for (auto p : pictures) {
    SCOPED_TRACE(p.name);
    view_.SetMode(p.mode);
    ASSERT_EQ(view_.Draw(peaks.data(), left.data(), right.data(), 256), 1);
    testkit::expect_golden(window(), dir / p.name);
  }
}

}  // namespace
