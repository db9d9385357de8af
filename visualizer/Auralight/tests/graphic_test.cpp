// The graphic layer's figures by pixel position on the 160 x 120 canvas of a 320 x 240
// frame, its peaks, its trail, and the text figure's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "GraphicLayer.h"
#include "ImageOps.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace auralight;

namespace {

constexpr int W = 160, H = 120;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The canvas's pixel at (x, y) as a DC sees it (y downwards).
uint32_t at(HBITMAP h, int x, int y) {
  DIBSECTION ds;
  GetObject(h, sizeof(ds), &ds);
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                     ptrdiff_t(H - 1 - y) * ds.dsBm.bmWidthBytes)[x] &
         0xFFFFFF;
}

// COLORREF 0x00BBGGRR as a stored pixel 0x00RRGGBB
uint32_t px(DWORD colorref) {
  return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

class Graphic : public testing::Test {
 protected:
  testkit::TempHome home_;
  PainterSettings settings_;
  HBITMAP canvas_ = CreateDib32(W, H);
  std::vector<double> held_ = std::vector<double>(256, -1000.0);
  ~Graphic() override { DeleteObject(canvas_); }
};

TEST_F(Graphic, LevelBarsFromRightToLeft) {
  CAnalyzerPainter painter(settings_);
  painter.SetSize(W, H);
  painter.SetType(0);
  // only the first (rightmost) band, bins 48 .. 95, at −15: height 35·79/70 = 39
  for (int bin = 48; bin < 96; ++bin) held_[size_t(bin)] = -15.0;
  held_[47] = 20.0;  // the next band's, drawn one pitch (21) to the left
  ASSERT_EQ(painter.Draw(held_.data(), nullptr, nullptr, 256, canvas_), 1);
  const uint32_t level = px(settings_.DrawLevelColor);
  // bar 1: x 115 .. 132 (the line leaves out its end), pairs of rows from 99 upwards in
  // steps of 3 while above 120 − 39 − 20 = 61
  for (int y = 0; y < H; ++y) {
    const bool lit = y >= 62 && y <= 99 && (99 - y) % 3 != 2;
    EXPECT_EQ(at(canvas_, 115, y), lit ? level : 0u) << y;
    EXPECT_EQ(at(canvas_, 132, y), lit ? level : 0u) << y;
  }
  EXPECT_EQ(at(canvas_, 114, 99), 0u);
  EXPECT_EQ(at(canvas_, 133, 99), 0u);
  // bar 2 (x 94 .. 111) at +20: 70·79/70 = 79, lines while y > 120 − 79 − 20 = 21: the
  // last pair at rows 24 and 23
  EXPECT_EQ(at(canvas_, 94, 99), level);
  EXPECT_EQ(at(canvas_, 111, 23), level);
  EXPECT_EQ(at(canvas_, 94, 22), 0u);
  // bars 3 to 5 at −1000: nothing
  for (int x = 0; x < 91; ++x) ASSERT_EQ(at(canvas_, x, 99), 0u) << x;
}

TEST_F(Graphic, SpectrumCapsByBin) {
  CAnalyzerPainter painter(settings_);
  painter.SetSize(W, H);
  painter.SetType(1);
  // x = 0 reads bin 0, x = 30 bin 18, x = 60 bin 36, x = 90 bin 54, x = 120 bin 72
  held_[0] = -15.0;   // y = 120 − 39 − 30 = 51: rows 52 .. 54
  held_[18] = 1e9;    // the top: row 11, rows 12 .. 14
  held_[36] = -50.0;  // y = 90 = H − base: nothing
  held_[54] = kInf;   // also the top
  held_[72] = -kInf;  // nothing
  ASSERT_EQ(painter.Draw(held_.data(), nullptr, nullptr, 256, canvas_), 1);
  const uint32_t cap = px(settings_.DrawSpectrumTopColor);
  struct Case {
    int x, from, to;  // rows lit, inclusive; from > to: none
  };
  for (const Case& c : {Case{0, 52, 54}, Case{1, 52, 54}, Case{30, 12, 14}, Case{31, 12, 14},
                        Case{60, 1, 0}, Case{90, 12, 14}, Case{120, 1, 0}, Case{2, 1, 0}})
    for (int y = 0; y < H; ++y)
      ASSERT_EQ(at(canvas_, c.x, y), y >= c.from && y <= c.to ? cap : 0u) << c.x << "," << y;
}

TEST_F(Graphic, WaveTracesSilenceOnTheMiddleRowsLeftOverRight) {
  CAnalyzerPainter painter(settings_);
  painter.SetSize(W, H);
  painter.SetType(2);
  std::vector<double> silence(256, 0.0);
  ASSERT_EQ(painter.Draw(held_.data(), silence.data(), silence.data(), 256, canvas_), 1);
  const uint32_t left = px(settings_.DrawWaveLeftColor);
  EXPECT_EQ(at(canvas_, 80, 60), left);
  int lit = 0;
  for (int y = 0; y < H; ++y) lit += at(canvas_, 80, y) != 0;
  EXPECT_EQ(lit, 2);  // the trace and the one a unit lower
  // and the DC is back in text mode: a later figure draws where it should
  painter.SetType(0);
  EXPECT_EQ(painter.Draw(held_.data(), nullptr, nullptr, 256, canvas_), 1);
  EXPECT_EQ(painter.Draw(held_.data(), nullptr, nullptr, 256, nullptr), 0);
  painter.SetType(4);
  EXPECT_EQ(painter.Draw(held_.data(), nullptr, nullptr, 256, canvas_), 0);
}

TEST_F(Graphic, PeaksRiseAtOnceAndFallByThree) {
  CGraphicLayer layer(settings_);
  layer.Init(320, 240, nullptr, 4);
  struct Case {
    double held, fresh, after;
  };
  const Case cases[] = {
      {-1000, -20, -20}, {-20, -22, -22}, {-20, -23, -23}, {-20, -40, -23}, {-20, -kInf, -23}};
  for (const Case& c : cases) {
    layer.m_held.assign(4, c.held);
    const double fresh[4] = {c.fresh, c.fresh, c.fresh, c.fresh};
    layer.Decay(fresh);
    EXPECT_EQ(layer.m_held[3], c.after) << c.held << " " << c.fresh;
  }
  const double nan[4] = {std::nan(""), 0, 0, 0};
  layer.m_held.assign(4, -20);
  layer.Decay(nan);
  EXPECT_EQ(layer.m_held[0], -23);
}

TEST_F(Graphic, ATrailFadesByItsFactorEveryFrameEvenWithoutAFigure) {
  CGraphicLayer layer(settings_);
  ASSERT_EQ(layer.Init(320, 240, nullptr, 256), 1);
  EXPECT_EQ(layer.m_nHalfWidth, 160);
  EXPECT_EQ(layer.m_nQuarterHeight, 60);
  DIBSECTION ds;
  GetObject(layer.m_canvas, sizeof(ds), &ds);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                  ptrdiff_t(y) * ds.dsBm.bmWidthBytes)[x] = 0x00C8C8C8;
  HBITMAP frame = CreateDib32(320, 240);
  LayerParams p;
  p.target = frame;
  p.nAnalyzerType = 4;  // no figure
  std::vector<double> spectrum(256, -kInf);
  p.spectrum = spectrum.data();
  // 200 → 192 → 184 → 176: × 245/255 each frame, truncated
  for (uint32_t want : {192u, 184u, 176u}) {
    ASSERT_EQ(layer.Render(&p), 1);
    EXPECT_EQ(at(layer.m_canvas, 80, 60), want * 0x010101u);
    DIBSECTION f;
    GetObject(frame, sizeof(f), &f);
    EXPECT_EQ(static_cast<uint32_t*>(f.dsBm.bmBits)[320 * 120 + 160] & 0xFFFFFF, want * 0x010101u);
  }
  p.graphicHalve = 1;
  ASSERT_EQ(layer.Render(&p), 1);
  DIBSECTION f;
  GetObject(frame, sizeof(f), &f);
  EXPECT_EQ(static_cast<uint32_t*>(f.dsBm.bmBits)[320 * 120 + 160] & 0xFFFFFF,
            84u * 0x010101u);  // 169 / 2
  DeleteObject(frame);
}

class Text : public testing::Test {
 protected:
  testkit::TempHome home_;
  PainterSettings settings_;
  CString write(const char* name, const std::string& bytes) {
    const fs::path p = home_.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return platform::path::to_windows(p).c_str();
  }
  std::vector<unsigned> read(const CString& path, int n) {
    settings_.DrawTextFilePath = path;
    CAnalyzerPainter painter(settings_);
    std::vector<unsigned> out;
    for (int i = 0; i < n; ++i) out.push_back(painter.ReadChar());
    return out;
  }
};

TEST_F(Text, AShortFileRepeatsAndWhiteSpaceIsSkipped) {
  EXPECT_EQ(read(write("ab.txt", "a b\r\n"), 5), (std::vector<unsigned>{'a', 'b', 'a', 'b', 'a'}));
  // 300 characters: the second buffer starts at byte 256
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += char('A' + i % 26);
  const std::vector<unsigned> got = read(write("long.txt", long_text), 310);
  for (int i = 0; i < 310; ++i) ASSERT_EQ(got[size_t(i)], unsigned('A' + (i % 300) % 26)) << i;
}

TEST_F(Text, ADoubleByteCharacterSplitAtTheBufferEndIsCompleted) {
  // 255 single bytes, then "あ" (0x82 0xA0) across bytes 256 and 257, then "z"
  std::string bytes(255, 'x');
  for (char c : {'\x82', '\xA0', 'z'}) bytes.push_back(c);
  const std::vector<unsigned> got = read(write("sjis.txt", bytes), 258);
  EXPECT_EQ(got[254], unsigned('x'));
  EXPECT_EQ(got[255], 0xA082u);  // lead byte in the low 8 bits
  EXPECT_EQ(got[256], unsigned('z'));
  EXPECT_EQ(got[257], unsigned('x'));
}

TEST_F(Text, MissingEmptyOrBlankFilesGiveTheLetterA) {
  // an empty file or one of white space alone would be read for ever
  for (const CString& path :
       {CString("C:\\no such file.txt"), write("empty.txt", ""), write("blank.txt", " \r\n\t")})
    EXPECT_EQ(read(path, 3), (std::vector<unsigned>{'A', 'A', 'A'})) << path;
}

TEST_F(Text, EachCharacterShowsForItsCycleAfterTheBlankFrames) {
  settings_.DrawTextFilePath = write("hi.txt", "HI");
  settings_.DrawTextColor = 0xFFFFFF;
  CAnalyzerPainter painter(settings_);
  painter.SetSize(W, H);
  painter.SetType(3);
  platform::SeededRandom random(3);
  platform::set_random(&random);
  HBITMAP canvas = CreateDib32(W, H);
  auto lit = [&] {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += at(canvas, x, y) != 0;
    return n;
  };
  std::vector<bool> shown;
  for (int frame = 0; frame < 24; ++frame) {
    ClearImage(canvas);
    painter.Draw(nullptr, nullptr, nullptr, 256, canvas);
    shown.push_back(lit() > 0);
  }
  platform::set_random(nullptr);
  // a frame that reads a character, 8 blank frames, 3 showing it, and again
  const std::vector<bool> want = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
  EXPECT_EQ(shown, want);
  EXPECT_EQ(painter.m_nChar, unsigned('I'));
  DeleteObject(canvas);
}

}  // namespace
