// How many list lines fit a block and where each goes, and the text objects written for
// the label tool, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "labels/label_template.h"
#include "platform/text.h"

namespace {

constexpr const char* kHeader = "# Text Arrangement Information version 1.0\n\n\n";

// A template over `body` with the current styles set: black on white, Arial Regular at
// `size`, the contents pitch `pitch`.
label_template make(const std::string& body, int size = 10, float pitch = 3.0f,
                    int transparent = 1) {
  label_template t;
  EXPECT_TRUE(t.load_bytes(kHeader + body));
  for (auto block : {label_block::package, label_block::artist, label_block::contents}) {
    t.set_font(block, "Arial", "Regular", size, pitch);
    t.set_colors(block, 0x000000, 0xFFFFFF, transparent);
  }
  return t;
}

// What the writer calls put into a file.
template <typename Write>
std::string written(Write write) {
  std::FILE* f = std::tmpfile();
  write(f);
  std::string out(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

std::string object(const char* x, const char* y, const std::string& text, int size = 10,
                   const char* back = nullptr) {
  std::string s =
      std::string("Text\ntoffsetX=") + x + "\ntoffsetY=" + y +
      "\ntfont=\"Arial\"\ntstyle=\"Regular\"\ntrotate=0\ntsize=" + std::to_string(size) +
      "\ntcolor=0\n";
  if (back) s += std::string("tbcolor=") + back + "\n";
  return s + "tdirection=\"horizontal\"\ntdata=\"" + text + "\"\n";
}

TEST(LineCapacity, LinesThatFitRectanglesAtASizeAndPitch) {
  struct Case {
    const char* what;
    std::string rects;
    int size;
    float pitch;
    int lines;
  };
  const Case cases[] = {
      {"50 and 20 mm at 10 and 3", "0,0,10,50\n0,60,10,20\n", 10, 3.0f, 15},
      {"a 3 mm rectangle", "0,0,10,3\n", 10, 3.0f, 1},
      {"a 0 mm rectangle", "0,0,10,0\n", 10, 3.0f, 1},
      {"30 mm at size 8", "0,0,10,30\n", 8, 0.0f, 10},
      {"30 mm at size 9", "0,0,10,30\n", 9, 0.0f, 9},
      {"30 mm at size 10", "0,0,10,30\n", 10, 0.0f, 8},
      {"30 mm at size 12, pitch 2", "0,0,10,30\n", 12, 2.0f, 6},
      {"size and pitch 0", "0,0,10,30\n0,0,10,90\n", 0, 0.0f, 2},
      {"an endless rectangle", "0,0,10,inf\n0,0,10,inf\n", 10, 0.0f, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const label_template t = make("BEGIN CONTENTS\n" + c.rects + "END CONTENTS\n");
    int lines = -1;
    ASSERT_TRUE(t.line_capacity(label_block::contents, lines, c.size, c.pitch));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(LineCapacity, CurrentValuesAreNeededOnlyWhenNotGiven) {
  label_template t;
  ASSERT_TRUE(t.load_bytes(std::string(kHeader) + "BEGIN CONTENTS\n0,0,10,30\nEND CONTENTS\n"));
  int lines = 0;
  EXPECT_FALSE(t.line_capacity(label_block::contents, lines, -1, -1.0f));
  ASSERT_TRUE(t.line_capacity(label_block::contents, lines, 10, 0.0f));
  EXPECT_EQ(lines, 8);
  t.set_font(label_block::contents, "Arial", "Regular", 9, 0.0f);
  ASSERT_TRUE(t.line_capacity(label_block::contents, lines));
  EXPECT_EQ(lines, 9);
  // No ORDER rectangles: no ORDER capacity.
  EXPECT_FALSE(t.line_capacity(label_block::order, lines));
}

TEST(LinePosition, LinesStepDownFillRectanglesThenWrap) {
  // Size 10, pitch 3: 13 points a line; a 50 mm rectangle holds 11 lines, a 16 mm one 3.
  const label_template t = make(
      "BEGIN CONTENTS\n10,20,60,50\n80,20,60,16\nEND CONTENTS\n"
      "BEGIN ORDER\n2,20,6,16\nEND ORDER\n");
  const float step = 13.0f * 25.4f / 72.0f;
  float x = 0, y = 0;
  ASSERT_TRUE(t.line_position(label_block::contents, 1, x, y));
  EXPECT_FLOAT_EQ(x, 10.0f);
  EXPECT_FLOAT_EQ(y, 20.0f + step);
  // Line 12 is the second line of the second rectangle.
  ASSERT_TRUE(t.line_position(label_block::contents, 12, x, y));
  EXPECT_FLOAT_EQ(x, 80.0f);
  EXPECT_FLOAT_EQ(y, 20.0f + step);
  // 14 lines in all: line 15 stands on line 1, 1 mm further right and down; line 29 on
  // line 1 shifted by 2 mm.
  ASSERT_TRUE(t.line_position(label_block::contents, 15, x, y));
  EXPECT_FLOAT_EQ(x, 11.0f);
  EXPECT_FLOAT_EQ(y, 21.0f + step);
  ASSERT_TRUE(t.line_position(label_block::contents, 29, x, y));
  EXPECT_FLOAT_EQ(x, 12.0f);
  EXPECT_FLOAT_EQ(y, 22.0f + step);
  // The ORDER block wraps at its own 3 lines.
  ASSERT_TRUE(t.line_position(label_block::order, 4, x, y));
  EXPECT_FLOAT_EQ(x, 3.0f);
  EXPECT_FLOAT_EQ(y, 21.0f + step);
  EXPECT_FALSE(t.line_position(label_block::contents, -1, x, y));
  EXPECT_FALSE(t.line_position(label_block::durations, 0, x, y));
}

TEST(LinePosition, TwoRectanglesOfFourLines) {
  // 4 lines of 13 points take 4 × 10 + 3 × 3 = 49 points: 17.3 mm.
  const label_template t = make("BEGIN CONTENTS\n0,0,10,17.3\n50,100,10,17.3\nEND CONTENTS\n");
  int lines = 0;
  ASSERT_TRUE(t.line_capacity(label_block::contents, lines));
  ASSERT_EQ(lines, 8);
  float x = 0, y = 0;
  ASSERT_TRUE(t.line_position(label_block::contents, 5, x, y));
  EXPECT_FLOAT_EQ(x, 50.0f);
  EXPECT_FLOAT_EQ(y, 100.0f + 13.0f * 25.4f / 72.0f);
}

TEST(TextObjects, TitleAndCreatorGoIntoEveryRectangleOfTheirBlock) {
  const label_template t = make("BEGIN PACKAGE\n12.5,7,50,10\n100,7.25,50,10\nEND PACKAGE\n");
  EXPECT_EQ(
      written([&](std::FILE* f) { EXPECT_TRUE(t.write_package_text(f, "Blue Hour")); }),
      object("12.500000", "7.000000", "Blue Hour") + object("100.000000", "7.250000", "Blue Hour"));
  // No ARTIST rectangles, or no text: nothing.
  EXPECT_EQ(written([&](std::FILE* f) { EXPECT_FALSE(t.write_creator_text(f, "Someone")); }), "");
  EXPECT_EQ(written([&](std::FILE* f) { EXPECT_FALSE(t.write_package_text(f, "")); }), "");
}

TEST(TextObjects, OpaqueStylesCarryTheirBackground) {
  label_template t = make("BEGIN ARTIST\n1,2,3,4\nEND ARTIST\n", 10, 3.0f, 0);
  EXPECT_EQ(written([&](std::FILE* f) { t.write_creator_text(f, "A"); }),
            object("1.000000", "2.000000", "A", 10, "ffffff"));
  t.set_colors(label_block::artist, 0x0000FF, 0x00FF00, 0);
  const std::string out = written([&](std::FILE* f) { t.write_creator_text(f, "A"); });
  EXPECT_NE(out.find("tcolor=ff\ntbcolor=ff00\n"), std::string::npos) << out;
}

TEST(TextObjects, ValuesAreWrittenLiterallyInTheFilesCodePageOnOneLine) {
  label_template t = make("BEGIN PACKAGE\n1,2,3,4\nEND PACKAGE\n");
  t.set_font(label_block::package, "100% Gothic", "Bold", 12);
  const std::string out =
      written([&](std::FILE* f) { t.write_package_text(f, "青い \"時\"\r\nextra=1"); });
  EXPECT_NE(out.find("tfont=\"100% Gothic\"\ntstyle=\"Bold\"\n"), std::string::npos) << out;
  // The title stays one value: its line ends cannot start lines of their own.
  EXPECT_NE(out.find("tdata=\"" + platform::text::utf8_to_cp932("青い \"時\"") + "  extra=1\"\n"),
            std::string::npos);
}

TEST(TextObjects, ListLinesAreWrittenAtTheirPlaces) {
  const label_template t = make("BEGIN CONTENTS\n10,20,60,50\nEND CONTENTS\n");
  std::string out = written([&](std::FILE* f) {
    EXPECT_TRUE(t.write_contents_line(f, 0, "A"));
    EXPECT_FALSE(t.write_contents_line(f, 1, ""));
    EXPECT_TRUE(t.write_contents_line(f, 2, "C"));
    EXPECT_FALSE(t.write_order_line(f, 0, "1"));
  });
  char y2[32];
  std::snprintf(y2, sizeof y2, "%f", static_cast<double>(20.0f + 2.0f * 13.0f * 25.4f / 72.0f));
  EXPECT_EQ(out, object("10.000000", "20.000000", "A") + object("10.000000", y2, "C"));

  // Without a current pitch nothing is placed.
  label_template unset;
  ASSERT_TRUE(
      unset.load_bytes(std::string(kHeader) + "BEGIN CONTENTS\n10,20,60,50\nEND CONTENTS\n"));
  unset.set_font(label_block::contents, "Arial", "Regular", 10);
  unset.set_colors(label_block::contents, 0, 0xFFFFFF, 1);
  EXPECT_EQ(written([&](std::FILE* f) { EXPECT_FALSE(unset.write_contents_line(f, 0, "A")); }), "");
}

}  // namespace
