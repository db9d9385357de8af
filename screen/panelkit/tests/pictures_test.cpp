/*
 * Checks the picture code at pixel level: reading BMP files, turning gray masks into runs,
 * blending onto surfaces, and the small helpers for layout, frame order and number lists. BMP
 * input is composed in memory by bmp_bytes, and either written to a temporary home for Load or
 * handed over directly as bytes. Painting tests start from a surface of one known colour and read
 * single pixels back. Expected values are exact, because the blending is integer arithmetic whose
 * rounding is part of what is tested.
 */
#include "Pictures.h"

#include <gtest/gtest.h>

#include "bmp.h"
#include "testkit/home.h"

namespace {

using panelkit_test::bmp_bytes;

// A 32-bit surface of one colour.
void Blank(CDibPicture& s, int w, int h, COLORREF c) {
  // A failed ASSERT leaves only this helper; the calling test goes on with the surface it has.
  ASSERT_TRUE(s.CreateBlank(w, h, 32));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixelColor(x, y, c);
}

// Rows are padded to whole 32-bit words: 7 pixels of 24 bits are 168 bits, which need 6 words or
// 24 bytes. A bit count without support has table size -1, though its stride can still be
// computed.
TEST(Pictures, TableSizesAndStrides) {
  const struct {
    int bits, table, stride7;
  } cases[] = {{1, 2, 4},   {4, 16, 4},  {8, 256, 8}, {16, 0, 16},
               {24, 0, 24}, {32, 0, 28}, {2, -1, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColorTableSize(c.bits), c.table) << c.bits;
    EXPECT_EQ(RowStride(c.bits, 7), c.stride7) << c.bits;
  }
}

TEST(Pictures, BmpOfEveryDepthReadsItsColours) {
  const std::vector<uint32_t> gray2{0x000000, 0xFFFFFF};
  // The 16 entries are grays. In the 256 entries red rises while blue falls, so swapped channels
  // would show: index 2 * 40 + 1 = 81 must read as red 81, blue 174.
  std::vector<uint32_t> table16, table256;
  for (uint32_t i = 0; i < 16; ++i) table16.push_back(i * 0x111111);
  for (uint32_t i = 0; i < 256; ++i) table256.push_back(i << 16 | (255 - i));
  struct Case {
    int bits;
    std::vector<uint32_t> table;
    std::function<uint32_t(int, int)> stored;
    COLORREF at_2_1;
  };
  const Case cases[] = {
      {1, gray2, [](int x, int y) { return uint32_t((x + y) % 2); }, RGB(255, 255, 255)},
      {4, table16, [](int x, int y) { return uint32_t(x + y * 3); }, RGB(0x55, 0x55, 0x55)},
      {8, table256, [](int x, int y) { return uint32_t(x * 40 + y); }, RGB(81, 0, 174)},
      // 5-5-5: red 31, green 0, blue 8 -> each channel x 8.
      {16, {}, [](int, int) { return uint32_t(31 << 10 | 8); }, RGB(248, 0, 64)},
      {24, {}, [](int x, int y) { return uint32_t(x << 16 | y << 8 | 7); }, RGB(2, 1, 7)},
      {32, {}, [](int x, int y) { return uint32_t(x << 16 | y << 8 | 9); }, RGB(2, 1, 9)},
  };
  testkit::TempHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const auto path = home.path() / ("p" + std::to_string(c.bits) + ".bmp");
    // The last argument puts 6 filler bytes before the rows, so every depth is also read with its
    // rows away from the end of the table.
    panelkit_test::write_file(path, bmp_bytes(5, 3, c.bits, c.stored, c.table, 6));
    CDibPicture p;
    ASSERT_TRUE(p.Load(path.string().c_str()));
    EXPECT_EQ(p.GetSize().cx, 5);
    EXPECT_EQ(p.GetSize().cy, 3);
    EXPECT_EQ(p.GetPixelColor(2, 1), c.at_2_1);
    EXPECT_EQ(p.GetPixelColor(5, 0), 0u);  // outside
  }
}

TEST(Pictures, BmpRowsStartWhereTheHeaderSays) {
  // Rows after a gap: read from bfOffBits, not directly after the colour table.
  const std::string bytes = bmp_bytes(
      2, 2, 24, [](int x, int y) { return 0x102030u; }, {}, 12);
  CDibPicture p;
  ASSERT_TRUE(p.LoadBmpBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(p.GetPixelColor(0, 0), RGB(0x10, 0x20, 0x30));
  // The gap is filled with 0x5A, and the bottom row is stored first. A reader that ignored the
  // offset would take this pixel from the filler and give 0x5A in each channel.
  EXPECT_EQ(p.GetPixelColor(1, 1), RGB(0x10, 0x20, 0x30));
}

TEST(Pictures, BmpsTheLoaderRefuses) {
  auto flat = [](int, int) { return 0u; };
  // The files below start from a well-formed picture and break one thing, so a refusal points to
  // the check for it. Here the last row lacks its final byte.
  std::string truncated = bmp_bytes(4, 4, 24, flat);
  truncated.resize(truncated.size() - 1);
  std::string offset_past_end = bmp_bytes(4, 4, 24, flat);
  // Bytes 10 and 11 are the low half of bfOffBits; the rows then start at 65535 in a file of 102
  // bytes.
  offset_past_end[10] = '\xFF';
  offset_past_end[11] = '\xFF';
  std::string too_many_colours = bmp_bytes(2, 2, 1, flat, {0, 0xFFFFFF});
  // Three entries would end at byte 54 + 12 = 66, but the rows begin at 62.
  too_many_colours[46] = 3;  // biClrUsed 3 with room for 2
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated rows", truncated},
      {"rows beyond the file", offset_past_end},
      {"too wide", bmp_bytes(32768, 1, 1, flat, {0, 0xFFFFFF})},
      {"top-down", bmp_bytes(2, -2, 24, flat)},
      {"compressed", bmp_bytes(2, 2, 8, flat, std::vector<uint32_t>(256), 0, 1)},
      {"two bits a pixel", bmp_bytes(2, 2, 2, flat)},
      {"colour table over its room", too_many_colours},
      {"not a bitmap", std::string("GIF89a") + std::string(60, '\0')},
      {"header only", std::string("BM") + std::string(20, '\0')},
  };
  for (const auto& c : cases) {
    CDibPicture p;
    EXPECT_FALSE(p.LoadBmpBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()))
        << c.name;
  }
  // Within the limits of the platform's bitmaps a large picture still loads.
  const std::string wide = bmp_bytes(32767, 1, 1, flat, {0, 0xFFFFFF});
  CDibPicture p;
  EXPECT_TRUE(p.LoadBmpBytes(reinterpret_cast<const uint8_t*>(wide.data()), wide.size()));
}

TEST(Pictures, MaskRunsComeFromTheRedChannel) {
  testkit::TempHome home;
  const auto path = home.path() / "m.bmp";
  // Green and blue do not count: only red decides the opacity.
  panelkit_test::write_file(path, bmp_bytes(3, 2, 24, [](int x, int y) -> uint32_t {
                              if (y == 1) return x == 1 ? 0x00FFFF : 0;
                              return x < 2 ? 0xFF0000 : 0x640000;
                            }));
  CMaskImage m;
  ASSERT_TRUE(m.Load(path.string().c_str()));
  EXPECT_EQ(m.Width(), 3);
  EXPECT_EQ(m.Height(), 2);
  // A run is x, y, opacity and length. Red 255 becomes 256, which makes full opacity exact when
  // blending divides by 256, while 100 stays 100. The second row has no red at all and yields no
  // run, even where green and blue are full.
  EXPECT_EQ(m.Runs(), (std::vector<MaskRun>{{0, 0, 256, 2}, {2, 0, 100, 1}}));
}

TEST(Pictures, BlendingIsIntegerArithmeticPerChannel) {
  // Opacity and level multiply, so half of either gives the same result. For red, 100 + 155 * 128
  // / 256 is 177, with the fraction dropped.
  const struct {
    int opacity, level;
    COLORREF expected;  // painting white over RGB(100, 0, 200)
  } cases[] = {
      {256, 256, RGB(255, 255, 255)}, {128, 256, RGB(177, 127, 227)},  // d + (c - d) * 128 / 256
      {256, 128, RGB(177, 127, 227)}, {256, 0, RGB(100, 0, 200)},     {0, 256, RGB(100, 0, 200)},
  };
  for (const auto& c : cases) {
    CDibPicture s;
    Blank(s, 4, 1, RGB(100, 0, 200));
    BlendRuns(&s, 0, 0, RGB(255, 255, 255), {{0, 0, int16_t(c.opacity), 1}}, c.level);
    EXPECT_EQ(s.GetPixelColor(0, 0), c.expected) << c.opacity << " " << c.level;
  }
  // Toward a darker colour the step is truncated toward zero: 200 + (0 - 200) * 100 / 256.
  CDibPicture s;
  Blank(s, 1, 1, RGB(200, 200, 200));
  BlendRuns(&s, 0, 0, RGB(0, 0, 0), {{0, 0, 100, 1}}, 256);
  // The step is -20000 / 256 = -78.1, cut to -78, which leaves 122. Rounding down, as an
  // arithmetic shift does, would give 121.
  EXPECT_EQ(s.GetPixelColor(0, 0), RGB(122, 122, 122));
}

TEST(Pictures, RunsAreCutToTheSurfaceClip) {
  CDibPicture s;
  Blank(s, 10, 4, RGB(0, 0, 0));
  // The right and bottom edges of the clip are excluded: columns 3 to 5 of rows 1 and 2 can be
  // painted.
  s.SetClip(3, 1, 6, 3);
  const std::vector<MaskRun> runs{
      {0, 0, 256, 10}, {0, 1, 256, 10}, {0, 2, 256, 10}, {0, 3, 256, 10}};
  BlendRuns(&s, 0, 0, RGB(255, 0, 0), runs, 256);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 3 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(s.GetPixelColor(x, y), inside ? RGB(255, 0, 0) : RGB(0, 0, 0)) << x << "," << y;
    }
  // Painting stops at the first run below the clip, even when a later run is above it.
  Blank(s, 4, 4, RGB(0, 0, 0));
  s.SetClip(0, 0, 4, 2);
  // The run on row 3 ends the painting, so the one on row 0 is lost although it lies inside the
  // clip. Runs must therefore be given from top to bottom.
  BlendRuns(&s, 0, 0, RGB(0, 255, 0), {{0, 3, 256, 4}, {0, 0, 256, 4}}, 256);
  EXPECT_EQ(s.GetPixelColor(0, 0), RGB(0, 0, 0));
}

TEST(Pictures, FillBlendTakesAlphaTwice) {
  const struct {
    int alpha, value;
  } cases[] = {{256, 255}, {200, 155}, {150, 86}};  // 255 x (alpha x alpha / 256) / 256
  // Both divisions truncate. For 200, 200 * 200 / 256 is 156 and 255 * 156 / 256 is 155; for 150
  // the steps give 87 and then 86.
  for (const auto& c : cases) {
    CDibPicture s;
    Blank(s, 3, 2, RGB(0, 0, 0));
    FillBlend(&s, RECT{1, 0, 3, 2}, RGB(255, 255, 255), c.alpha, true);
    EXPECT_EQ(GetRValue(s.GetPixelColor(1, 1)), c.value) << c.alpha;
    EXPECT_EQ(s.GetPixelColor(0, 1), RGB(0, 0, 0));
  }
  CDibPicture s;
  Blank(s, 2, 2, RGB(0, 0, 0));
  // With the last argument false nothing is painted, even at full alpha.
  FillBlend(&s, RECT{0, 0, 2, 2}, RGB(255, 255, 255), 256, false);
  EXPECT_EQ(s.GetPixelColor(0, 0), RGB(0, 0, 0));
}

TEST(Pictures, SixteenBitSurfacesBlendOnFiveBitChannels) {
  CDibPicture s;
  ASSERT_TRUE(s.CreateBlank(2, 1, 16));
  s.SetPixelColor(0, 0, RGB(0, 0, 0));
  BlendRuns(&s, 0, 0, RGB(255, 128, 8), {{0, 0, 256, 1}}, 256);
  // Five bits a channel hold 255, 128 and 8 as 31, 16 and 1, which read back times 8.
  EXPECT_EQ(s.GetPixelColor(0, 0), RGB(248, 128, 8));
}

TEST(Pictures, AlignBoxAndContrast) {
  const RECT box{10, 20, 30, 60};
  // Placement 0 centres, 1 takes the near edge and 2 the far edge. Centred, x is 10 + (20 - 6) / 2
  // = 17 and y is 20 + (40 - 10) / 2 = 35.
  EXPECT_EQ(AlignBox(6, 10, box, 0, 0).x, 17);
  EXPECT_EQ(AlignBox(6, 10, box, 0, 0).y, 35);
  EXPECT_EQ(AlignBox(6, 10, box, 1, 1).x, 10);
  EXPECT_EQ(AlignBox(6, 10, box, 2, 2).x, 24);
  EXPECT_EQ(AlignBox(6, 10, box, 2, 2).y, 50);
  // These two colours sit on either side of the switch: channel sums of 249 and 250 give white and
  // black.
  EXPECT_EQ(ContrastColor(RGB(100, 100, 49)), RGB(255, 255, 255));
  EXPECT_EQ(ContrastColor(RGB(100, 100, 50)), RGB(0, 0, 0));
}

TEST(Pictures, ScaledBrightnessTruncates) {
  CDibPicture s;
  Blank(s, 1, 1, RGB(255, 101, 3));
  s.ScaleBrightness(70);
  // The factor is a percentage: 178.5, 70.7 and 2.1 all lose their fraction.
  EXPECT_EQ(s.GetPixelColor(0, 0), RGB(178, 70, 2));
}

TEST(Pictures, FrameOrdersMustNameFrames) {
  CItemAnime anime;
  CMaskImage frame;
  // The frames are empty images, which is enough because the loop below tells them apart by
  // address, not by content.
  for (int i = 0; i < 3; ++i) anime.AddFrameImage(frame);
  EXPECT_EQ(anime.Order(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(anime.SetOrder("0,1\t2\n1"));
  // Each timer step moves one place along the order, back to its start after the end.
  std::vector<int> indexes;
  for (int i = 0; i < 5; ++i) {
    for (int f = 0; f < 3; ++f)
      if (anime.GetCurrentFrame() == anime.GetFrame(f)) indexes.push_back(f);
    anime.OnTimer();
  }
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 1, 0}));
  EXPECT_FALSE(anime.SetOrder("0,3"));
  EXPECT_FALSE(anime.SetOrder("0,x"));
  // Frame 3 does not exist and x is no number; either one refuses the whole list and leaves the
  // earlier order in place.
  EXPECT_EQ(anime.Order(), (std::vector<int>{0, 1, 2, 1}));
}

TEST(Pictures, NumberListsSkipWhatIsNotANumber) {
  NumberList list;
  // The result is the index of the first number added: 0 for an empty list, 3 once three are held,
  // and -1 when the text adds none. The x is passed over without ending the list.
  EXPECT_EQ(list.AppendNumbers("1,2\tx\n3", "\n\t,"), 0);
  EXPECT_EQ(std::vector<unsigned>(list.begin(), list.end()), (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(list.AppendNumbers("", ","), -1);
  EXPECT_EQ(list.AppendNumbers("7", ","), 3);
}

}  // namespace
