// Fonts and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "canvas.h"
#include "platform/gdi.h"
#include "platform/text.h"

using gdi_test::Canvas;

namespace {

// Checks font selection, text measurement and drawing by running GDI calls on small in-memory
// canvases and inspecting the result. A test makes a canvas, selects a font into its DC for a
// scope, then compares measured extents with metrics, fixed numbers or the box of pixels that
// differ from the paper colour. Measuring and drawing both read the DC's current font, alignment
// and colours, so the order of the state calls matters. The paper colour has to equal a fresh
// canvas's fill, or blank areas would count as ink.
constexpr uint32_t kPaper = 0xFFFFFF;

// The caller owns the returned handle. Passing it straight to Selected hands over the deletion;
// the threading test keeps its own and deletes it itself. Tests of Latin faces pass ANSI_CHARSET,
// because the Japanese default can change which face is chosen.
HFONT font(const char* face, int height, int width = 0, int weight = FW_NORMAL,
           BYTE charset = SHIFTJIS_CHARSET, BYTE quality = DEFAULT_QUALITY) {
  return CreateFont(height, width, 0, 0, weight, 0, 0, 0, charset, OUT_TT_PRECIS, 0, quality, 0,
                    face);
}

// A font selected into a DC for the scope.
struct Selected {
  HDC dc;
  HFONT f;
  HGDIOBJ old;
  Selected(HDC d, HFONT font) : dc(d), f(font), old(SelectObject(d, font)) {}
  ~Selected() {
    // The old font goes back first, since GDI does not delete a font that is still selected. The
    // canvas must be declared before this object so that its DC is still alive here.
    SelectObject(dc, old);
    DeleteObject(f);
  }
};

// The length passed is in bytes, not characters, so a Japanese character counts as several.
SIZE extent(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint32(dc, s.data(), int(s.size()), &size);
  return size;
}

// The box holding every pixel that is not `background`; empty when there is none.
RECT ink_box(const Canvas& c, uint32_t background = kPaper) {
  // Starts inside out, so the first ink pixel sets all four sides. Right and bottom are exclusive:
  // a single pixel at (3,5) gives {3,5,4,6}.
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y) != background) {
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1),
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  // An untouched left side means no ink was found; the zeroed RECT then satisfies IsRectEmpty.
  return box.left == INT32_MAX ? RECT{} : box;
}

TEST(Fonts, TheFacesTheSuiteNamesResolveToTheInstalledFonts) {
  struct Case {
    const char* face;
    int height, width, weight;
    BYTE charset;
    const char* family;
    const char* file;  // the file's name
    bool synthetic_bold;
  };
  const Case cases[] = {
      {"ＭＳ Ｐゴシック", -15, 0, 400, 128, "IPAPGothic", "ipagp.ttf", false},
      {"ＭＳＰゴシック", -30, 0, 400, 128, "IPAPGothic", "ipagp.ttf", false},
      {"ＭＳ ゴシック", -11, 0, 400, 128, "IPAGothic", "ipag.ttf", false},
      {"ＭＳ 明朝", -16, 0, 500, 128, "IPAMincho", "ipam.ttf", false},
      {"ＭＳ Ｐゴシック", -15, 0, 700, 128, "IPAPGothic", "ipagp.ttf", true},
      {"Courier New", -20, 10, 700, 0, "Liberation Mono", "LiberationMono-Bold.ttf", false},
      {"Courier New", 24, 12, 700, 0, "Liberation Mono", "LiberationMono-Bold.ttf", false},
      {"Arial", -12, 0, 400, 0, "Liberation Sans", "LiberationSans-Regular.ttf", false},
      {"MS Sans Serif", -11, 0, 400, 0, "Liberation Sans", "LiberationSans-Regular.ttf", false},
      // The Japanese character set wins over a face without Japanese glyphs.
      {"MS Sans Serif", 12, 0, 400, 128, "IPAPGothic", "ipagp.ttf", false},
      {"No Such Face", -12, 0, 400, 0, "Liberation Sans", "LiberationSans-Regular.ttf", false},
      {"No Such Face", -12, 0, 400, 128, "IPAPGothic", "ipagp.ttf", false},
      {"", -12, 0, 400, 128, "IPAPGothic", "ipagp.ttf", false},
  };
  // Supplies only a DC to select fonts into; nothing is drawn, so the size does not matter.
  Canvas c(4, 4);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << k.face << " " << k.height << " " << k.weight << " " << int(k.charset));
    Selected s(c.dc, font(k.face, k.height, k.width, k.weight, k.charset));
    platform::gdi::FontChoice choice;
    // A failed lookup leaves nothing meaningful to compare, so it ends the whole test, including
    // the remaining rows.
    ASSERT_TRUE(platform::gdi::font_choice(c.dc, &choice));
    EXPECT_EQ(choice.family, k.family);
    // Compares the name alone, because the font directory differs between systems.
    EXPECT_EQ(std::filesystem::path(choice.file).filename().string(), k.file);
    // Bold is synthesised only where the row's family is given no bold file: weight 700 is
    // synthetic for the Japanese face but not for Courier New, which gets a real bold file.
    EXPECT_EQ(choice.synthetic_bold, k.synthetic_bold);
  }
}

TEST(Fonts, HeightsWidthsAndMetricsFollowTheLogicalFont) {
  Canvas c(4, 4);
  TEXTMETRIC tm;
  {
    // A negative height is the character height: the cell adds the internal leading.
    Selected s(c.dc, font("ＭＳ Ｐゴシック", -15));
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 15);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
  }
  {
    // A positive height is the cell height.
    Selected s(c.dc, font("ＭＳ Ｐゴシック", 16));
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
  }
  {
    // A width makes the average character that wide; a fixed-pitch face stays fixed.
    Selected s(c.dc, font("Courier New", -20, 10, FW_BOLD, ANSI_CHARSET));
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmAveCharWidth, 10);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(extent(c.dc, "iiii").cx, extent(c.dc, "MMMM").cx);
    // Four characters of 10 pixels each.
    EXPECT_EQ(extent(c.dc, "MMMM").cx, 40);
  }
  {
    Selected s(c.dc, font("Courier New", -20, 0, FW_BOLD, ANSI_CHARSET));
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    // Width 0 leaves the face its natural proportions: 12 pixels at character height 20, against
    // the 10 forced in the block above.
    EXPECT_EQ(tm.tmAveCharWidth, 12);
  }
  {
    // Synthetic bold widens each character by a pixel.
    Selected s(c.dc, font("ＭＳ ゴシック", -12));
    // Measured before the bold font is selected, since the extent follows whatever font the DC
    // holds at that moment.
    int regular = extent(c.dc, "アイウ").cx;
    Selected b(c.dc, font("ＭＳ ゴシック", -12, 0, FW_BOLD));
    // Three characters, one extra pixel each. The bold font is released first at the end of the
    // scope, which puts the regular one back before that is released in turn.
    EXPECT_EQ(extent(c.dc, "アイウ").cx, regular + 3);
  }
}

TEST(Text, ExtentsOfFixedTextsAreGoldenAndStable) {
  struct FontCase {
    const char* face;
    int height, width, weight;
    BYTE charset;
  };
  const FontCase fonts[] = {
      {"ＭＳ Ｐゴシック", -12, 0, 400, 128},
      {"ＭＳ ゴシック", -12, 0, 400, 128},
      {"ＭＳ 明朝", -16, 0, 500, 128},
      {"Courier New", -20, 10, 700, 0},
      {"Arial", -11, 0, 400, 0},
      {"MS Sans Serif", 12, 0, 700, 128},
  };
  const char* texts[] = {"Hello, world",     "0123456789", "アイウエオ",
                         "日本語のテキスト", "Wi Wi",      "ＦＭ 80.0MHz"};
  // Widths by font (rows) and text (columns).
  const int golden[6][6] = {
      {65, 80, 51, 90, 31, 73},     {72, 60, 60, 96, 30, 72}, {96, 80, 80, 128, 40, 96},
      {120, 100, 73, 125, 50, 105}, {57, 60, 47, 82, 27, 61}, {74, 80, 52, 90, 34, 76},
  };
  Canvas c(4, 4);
  // The second round creates every font again and must give the same widths, so a result that
  // depends on what was measured earlier is caught.
  for (int round = 0; round < 2; ++round)
    for (int f = 0; f < 6; ++f) {
      const FontCase& k = fonts[f];
      Selected s(c.dc, font(k.face, k.height, k.width, k.weight, k.charset));
      for (int t = 0; t < 6; ++t) {
        SIZE size = extent(c.dc, texts[t]);
        // In the fixed-pitch row, for example, a half-width character takes 6 pixels and a
        // full-width one 12: "Hello, world" is 12 x 6 = 72 and the five kana are 5 x 12 = 60.
        EXPECT_EQ(size.cx, golden[f][t]) << k.face << " " << k.height << ": " << texts[t];
      }
    }
}

TEST(Text, AJapaneseLineHasInkInsideItsExtentAndNoneOutside) {
  const std::string line = "日本語のテキストを正しく表示する。ＦＭ放送";
  for (int height : {-12, -15, -30}) {
    SCOPED_TRACE(height);
    // Has to be larger than the text cell, or ink running past the extent would be lost at the
    // canvas edge and go unnoticed. The 21 characters at height 30 need about 630 pixels at full
    // width, plus the offset of 10.
    Canvas c(700, 60);
    Selected s(c.dc, font("ＭＳ Ｐゴシック", height));
    SetBkMode(c.dc, TRANSPARENT);
    SIZE size = extent(c.dc, line);
    ASSERT_TRUE(TextOut(c.dc, 10, 10, line.data(), int(line.size())));
    RECT ink = ink_box(c), cell{10, 10, 10 + size.cx, 10 + size.cy}, outside;
    ASSERT_FALSE(IsRectEmpty(&ink));
    // The union equals the cell only if the ink lies wholly inside it.
    UnionRect(&outside, &ink, &cell);
    EXPECT_TRUE(EqualRect(&outside, &cell))
        << "ink " << ink.left << "," << ink.top << "-" << ink.right << "," << ink.bottom << " cell "
        << cell.right << "," << cell.bottom;
    // The ink reaches near both ends of the cell: the extent is not too large either.
    EXPECT_LE(ink.left - cell.left, std::abs(height) / 4);
    // The slack grows with the font: at height 12 the ink may start up to 3 pixels in and stop up
    // to 6 pixels short.
    EXPECT_LE(cell.right - ink.right, std::abs(height) / 2);
  }
}

TEST(Text, TwoSizesAlignedOnTheBaselineShareIt) {
  Canvas c(200, 80);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextAlign(c.dc, TA_BASELINE | TA_LEFT);
  int bottoms[2];
  int x = 5, i = 0;
  for (int pt : {28, 14}) {
    // Points to pixels at 96 dpi, in integer arithmetic: 28 gives 37 and 14 gives 18. The minus
    // sign asks for character height rather than cell height.
    Selected s(c.dc, font("ＭＳ Ｐゴシック", -(pt * 96 / 72), 0, FW_MEDIUM));
    // Each size is also drawn alone, so that its lowest ink row can be measured without the other
    // size in the picture.
    Canvas one(200, 80);
    SetBkMode(one.dc, TRANSPARENT);
    SetTextAlign(one.dc, TA_BASELINE | TA_LEFT);
    HGDIOBJ old = SelectObject(one.dc, s.f);
    // The digits have no descenders, so their lowest ink row shows where the baseline is.
    TextOut(one.dc, x, 60, "14", 2);
    TextOut(c.dc, x, 60, "14", 2);
    // The font belongs to the Selected object and is deleted at the end of this pass, so it must
    // leave this second DC first.
    SelectObject(one.dc, old);
    bottoms[i++] = int(ink_box(one).bottom);
    x += 100;
  }
  EXPECT_EQ(bottoms[0], 60);  // ink ends on the row above the baseline
  EXPECT_EQ(bottoms[1], 60);
}

TEST(Text, CuttingToAWidthNeverSplitsACharacter) {
  const std::string text = "アイウABC";
  std::vector<size_t> bounds;
  for (size_t pos = 0; pos < text.size();) {
    bounds.push_back(pos);
    // Advances pos past one character, which is also what ends the loop. The three kana take 3
    // bytes each and the letters 1, so the starts are 0, 3, 6, 9, 10 and 11.
    platform::text::next_utf8(text, pos);
  }
  // The full length is a valid cut too, reached once the whole text fits.
  bounds.push_back(text.size());
  for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック"}) {
    Canvas c(4, 4);
    Selected s(c.dc, font(face, -13));
    int full = extent(c.dc, text).cx;
    // Runs from 0, where only an empty cut fits, to a little beyond the full width, where nothing
    // should be cut.
    for (int w = 0; w <= full + 5; ++w) {
      std::string_view cut = platform::gdi::cut_to_width(c.dc, text, w);
      SCOPED_TRACE(testing::Message() << face << " width " << w << " -> " << cut.size());
      ASSERT_TRUE(std::count(bounds.begin(), bounds.end(), cut.size()) == 1);
      EXPECT_LE(extent(c.dc, std::string(cut)).cx, w);
      if (cut.size() < text.size()) {
        // The next boundary after the cut, for example 6 after a cut at 3. It exists because the
        // cut is shorter than the text, whose length is the last bound.
        size_t next = *std::upper_bound(bounds.begin(), bounds.end(), cut.size());
        // One more character would no longer fit, so the cut is the longest possible and not
        // merely short enough.
        EXPECT_GT(extent(c.dc, text.substr(0, next)).cx, w);
      }
    }
  }
}

TEST(Text, AlignmentAndTheOpaqueBackgroundFollowTheExtent) {
  Canvas c(200, 40);
  Selected s(c.dc, font("Arial", -14, 0, FW_NORMAL, ANSI_CHARSET));
  SetBkColor(c.dc, RGB(0, 0, 255));
  SetTextColor(c.dc, RGB(255, 255, 0));
  SIZE size = extent(c.dc, "Right");
  // The reference point becomes the bottom right corner, so the cell must extend left and up from
  // (150, 30).
  SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
  TextOut(c.dc, 150, 30, "Right", 5);
  // The background cell is exactly the extent, ending at the reference point.
  RECT box = ink_box(c);
  EXPECT_EQ(box.right, 150);
  EXPECT_EQ(box.bottom, 30);
  EXPECT_EQ(box.left, 150 - size.cx);
  EXPECT_EQ(box.top, 30 - size.cy);
  // Only the two colours may occur inside the cell. Canvas pixels are 0xRRGGBB while a COLORREF
  // keeps red in its low byte, so RGB(0, 0, 255) reads back as 0x0000FF.
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      ASSERT_TRUE(c.at(x, y) == 0x0000FF || c.at(x, y) == 0xFFFF00);

  // The current position moves on with TA_UPDATECP.
  c.fill(kPaper);
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveToEx(c.dc, 10, 5, nullptr);
  // With TA_UPDATECP the coordinates given here are ignored; the text starts at the current
  // position (10, 5).
  TextOut(c.dc, 0, 0, "ab", 2);
  POINT pos;
  GetCurrentPositionEx(c.dc, &pos);
  EXPECT_EQ(pos.x, 10 + extent(c.dc, "ab").cx);
  // The background is still opaque, so the coloured cell begins exactly at the starting position,
  // whatever the side bearing of the first letter.
  EXPECT_EQ(ink_box(c).left, 10);
}

TEST(Text, GlyphsAreMonochromeUnlessTheFontAsksForGrey) {
  for (BYTE quality : {DEFAULT_QUALITY, ANTIALIASED_QUALITY}) {
    Canvas c(120, 30);
    Selected s(c.dc, font("ＭＳ Ｐゴシック", -16, 0, FW_NORMAL, SHIFTJIS_CHARSET, quality));
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 2, 2, "漢字かなABC", -1);
    int other = 0, ink = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        uint32_t p = c.at(x, y);
        // Text is black on white, so a pixel that is neither can only be a smoothed edge.
        ink += p == 0;
        other += p != 0 && p != kPaper;
      }
    EXPECT_GT(ink, 50);
    if (quality == DEFAULT_QUALITY) {
      EXPECT_EQ(other, 0);
    } else {
      EXPECT_GT(other, 50);
    }
  }
}

TEST(Text, TabbedExtentsUseTheTabStops) {
  Canvas c(4, 4);
  Selected s(c.dc, font("Courier New", -20, 10, FW_BOLD, ANSI_CHARSET));
  int a = extent(c.dc, "a").cx, b = extent(c.dc, "bb").cx;
  DWORD none = GetTabbedTextExtent(c.dc, "a\tbb", 4, 0, nullptr);
  // Width is in the low word, height in the high word. The "a" ends at 10, the tab moves to 8 x 10
  // = 80, and "bb" adds 20.
  EXPECT_EQ(int(none & 0xFFFF), 80 + b);  // eight average widths
  EXPECT_EQ(int(none >> 16), extent(c.dc, "a").cy);
  int every[] = {30};
  // A single stop repeats: "a" ends at 10 and tabs to 30, "bb" ends at 50 and tabs to 60, then the
  // last "bb" is added.
  EXPECT_EQ(int(GetTabbedTextExtent(c.dc, "a\tbb\tbb", 7, 1, every) & 0xFFFF), 60 + b);
  int stops[] = {15, 45};
  // Listed stops are absolute positions: 10 tabs to 15, "bb" ends at 35 and tabs to 45.
  EXPECT_EQ(int(GetTabbedTextExtent(c.dc, "a\tbb\tbb", 7, 2, stops) & 0xFFFF), 45 + b);
  EXPECT_GT(a, 0);
}

TEST(Text, DrawTextMeasuresWrapsCutsAndPlacesLines) {
  Canvas c(300, 200);
  Selected s(c.dc, font("ＭＳ Ｐゴシック", -12));
  TEXTMETRIC tm;
  GetTextMetrics(c.dc, &tm);

  // DT_CALCRECT on one line: the extent, nothing drawn.
  RECT r{10, 10, 10, 10};
  EXPECT_EQ(DrawText(c.dc, "Track 01", -1, &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX),
            tm.tmHeight);
  EXPECT_EQ(r.right - r.left, extent(c.dc, "Track 01").cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  RECT nothing = ink_box(c);
  EXPECT_TRUE(IsRectEmpty(&nothing));

  // Word breaks: every line fits, nothing is lost but the blanks at the breaks.
  const std::string text =
      "これは長い日本語の文章です。It wraps at the edge of the box, word by word.";
  RECT box{0, 0, 120, 0};
  int height = DrawText(c.dc, text.data(), -1, &box, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_GT(height, 2 * tm.tmHeight);
  // The height is made of whole lines only.
  EXPECT_EQ(height % tm.tmHeight, 0);
  EXPECT_LE(box.right, 120);

  // The end ellipsis: a line that does not fit ends in "..." and fits.
  RECT narrow{0, 0, 70, 20};
  // DT_CALCRECT overwrites the rectangle it is given, so a copy is passed.
  RECT calc = narrow;
  DrawText(c.dc, text.data(), -1, &calc,
           DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_LE(calc.right, 70);
  // A lower bound too, so that a result reduced to little more than the dots would fail.
  EXPECT_GT(calc.right, 40);

  // Vertical centring of a single line.
  c.fill(kPaper);
  SetBkMode(c.dc, TRANSPARENT);
  RECT cell{0, 0, 300, 100};
  // With DT_VCENTER the return value runs from the top of the rectangle to the bottom of the text,
  // so it includes the gap above the line.
  EXPECT_EQ(DrawText(c.dc, "Centre", -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER),
            (100 - tm.tmHeight) / 2 + tm.tmHeight);
  RECT ink = ink_box(c);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 150, 2);
  EXPECT_GE(ink.top, (100 - tm.tmHeight) / 2);
  EXPECT_LE(ink.bottom, (100 + tm.tmHeight) / 2 + 1);

  // Clipped to the rectangle unless DT_NOCLIP.
  c.fill(kPaper);
  // Smaller than the text in both directions, so clipping is exercised on the right and at the
  // bottom.
  RECT small{0, 0, 20, 8};
  DrawText(c.dc, "Clipped text", -1, &small, DT_SINGLELINE);
  ink = ink_box(c);
  EXPECT_LE(ink.right, 20);
  EXPECT_LE(ink.bottom, 8);
}

TEST(Text, ThreadsDrawingWithOneFontGetTheSamePicture) {
  // The font, its glyph cache and the face lookups are shared between threads.
  HFONT shared = font("ＭＳ Ｐゴシック", -14);
  // Each thread draws on its own canvas and DC; only the font handle is common. The pixels are
  // copied out before the canvas is destroyed.
  auto draw = [&](std::vector<uint32_t>* out) {
    Canvas c(200, 20);
    HGDIOBJ old = SelectObject(c.dc, shared);
    // Repeating the same text in the same place keeps the picture unchanged while giving the
    // threads more chance to overlap.
    for (int i = 0; i < 20; ++i) TextOut(c.dc, 0, 0, "並行して描く文字 Text 0123", -1);
    SelectObject(c.dc, old);
    out->assign(c.bits, c.bits + 200 * 20);
  };
  // Sized before any thread starts, because each thread holds a pointer to its element and a
  // reallocation would invalidate it.
  std::vector<std::vector<uint32_t>> pictures(4);
  std::vector<std::thread> threads;
  for (auto& p : pictures) threads.emplace_back(draw, &p);
  // Every thread must finish before the pictures are compared and the shared font is deleted.
  for (auto& t : threads) t.join();
  for (auto& p : pictures) EXPECT_EQ(p, pictures[0]);
  DeleteObject(shared);
}

TEST(Pictures, TextOfEveryKindMatchesItsGoldenPicture) {
  Canvas c(320, 190, 0xC0C0C0);
  SetBkMode(c.dc, TRANSPARENT);
  int y = 4;
  struct Line {
    const char* face;
    int height, width, weight;
    BYTE charset, quality;
    const char* text;
  };
  const Line lines[] = {
      {"ＭＳ Ｐゴシック", -12, 0, 400, 128, 0, "ＭＳ Ｐゴシック 12: 受信中の番組表 FM 80.0MHz"},
      {"ＭＳ ゴシック", -11, 0, 400, 128, 0, "ＭＳ ゴシック 11: アイウエオ ABCabc 0123"},
      {"ＭＳ 明朝", -16, 0, 500, 128, 0, "ＭＳ 明朝 16: 明朝体の見出し"},
      {"ＭＳ Ｐゴシック", -15, 0, 700, 128, 0, "太字 15: 合成の太字 Bold"},
      {"Courier New", -20, 10, 700, 0, 0, "Courier 20/10 bold 12:34"},
      {"MS Sans Serif", -11, 0, 400, 0, 0, "MS Sans Serif 11: The quick brown fox"},
      {"Arial", -14, 0, 400, 0, ANTIALIASED_QUALITY, "Arial 14, grey: The quick brown fox"},
  };
  for (const Line& l : lines) {
    Selected s(c.dc, font(l.face, l.height, l.width, l.weight, l.charset, l.quality));
    TextOut(c.dc, 4, y, l.text, -1);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    // Each line starts 2 pixels below the previous cell, so a change in one font's height shifts
    // everything below it in the picture.
    y += tm.tmHeight + 2;
  }
  Selected s(c.dc, font("ＭＳ Ｐゴシック", -12));
  RECT wrap{4, y + 2, 150, 186};
  FrameRect(c.dc, &wrap, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Keeps the wrapped text clear of the frame just drawn.
  InflateRect(&wrap, -2, -2);
  // Without DT_NOPREFIX the ampersand is not printed but underlines the F, so this box covers
  // prefix handling as well as wrapping.
  DrawText(c.dc, "&File は長い日本語の文章を折り返して表示します。 Words wrap too.", -1, &wrap,
           DT_WORDBREAK);
  RECT right{160, y + 2, 316, 186};
  // Set only after the wrapped box, which must keep its transparent background and default
  // colours.
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 128));
  SetTextColor(c.dc, RGB(255, 255, 255));
  DrawText(c.dc, "Right-aligned, cut with an ellipsis at the end", -1, &right,
           DT_SINGLELINE | DT_RIGHT | DT_END_ELLIPSIS | DT_NOPREFIX);
  // Compares the finished canvas as a whole, so changing a text, position or colour above also
  // changes what the stored picture must contain.
  gdi_test::expect_golden(c.surface(), "text");
}

}  // namespace
