// DCs, bitmaps, blits and raster operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"

using gdi_test::Canvas;

namespace {

// A BITMAPINFO with room for 256 colours.
struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colours[256];
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Info info(int w, int h, int bpp, std::vector<uint32_t> table = {}) {
  Info i{};
  i.h.biWidth = w;
  i.h.biHeight = h;
  i.h.biBitCount = WORD(bpp);
  i.h.biClrUsed = DWORD(table.size());
  for (size_t k = 0; k < table.size(); ++k)
    i.colours[k] = RGBQUAD{BYTE(table[k]), BYTE(table[k] >> 8), BYTE(table[k] >> 16), 0};
  return i;
}

// A DIB section in its own memory DC.
struct Dib {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint8_t* bits;
  int stride;
  Dib(int w, int h, int bpp, std::vector<uint32_t> table = {}) {
    dc = CreateCompatibleDC(nullptr);
    Info i = info(w, h, bpp, std::move(table));
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, i.get(), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    old = SelectObject(dc, bitmap);
    stride = (bpp * w + 31) / 32 * 4;
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// The truth table of a ternary operation, one bit at a time.
uint32_t oracle(uint8_t rop, uint32_t p, uint32_t s, uint32_t d, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; ++b) {
    int idx = int((p >> b & 1) << 2 | (s >> b & 1) << 1 | (d >> b & 1));
    r |= uint32_t(rop >> idx & 1) << b;
  }
  return r;
}

// Reads pixel value (x, y) of a top-down DIB of `bpp` bits.
uint32_t value_at(const uint8_t* bits, int stride, int bpp, int x, int y) {
  const uint8_t* r = bits + y * stride;
  switch (bpp) {
    case 1: return r[x / 8] >> (7 - x % 8) & 1;
    case 4: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
    case 8: return r[x];
    case 16: return r[2 * x] | r[2 * x + 1] << 8;
    case 24: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
    default: return (r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16) & 0xFFFFFF;
  }
}

TEST(Rop, EveryTernaryOperationFollowsItsTruthTableInEveryFormat) {
  // Pattern, source and destination hold random pixel values; the operation works on
  // the stored values (indexes in the indexed formats), so each result pixel must equal
  // the operation's truth table applied bit by bit.
  std::mt19937 rng(23);
  struct Case {
    int bpp;
    int bits;  // bits of a pixel value that count
  };
  for (Case c : {Case{32, 24}, Case{24, 24}, Case{16, 15}, Case{8, 8}, Case{4, 4}, Case{1, 1}}) {
    SCOPED_TRACE(c.bpp);
    const int w = 37, h = 11;
    std::vector<uint32_t> table;
    if (c.bpp <= 8)
      for (int i = 0; i < (1 << c.bpp); ++i) table.push_back(uint32_t(i * 0x010203 + 7) & 0xFFFFFF);
    Dib dst(w, -h, c.bpp, table), src(w, -h, c.bpp, table), pat(8, -8, c.bpp, table);
    auto randomise = [&](Dib& d, int rows) {
      for (int i = 0; i < d.stride * rows; ++i) d.bits[i] = uint8_t(rng());
      if (c.bpp == 16)  // the top bit of a 5-5-5 pixel is not part of its colour
        for (int i = 1; i < d.stride * rows; i += 2) d.bits[i] &= 0x7F;
    };
    randomise(src, h);
    randomise(pat, 8);
    HBRUSH brush = CreatePatternBrush(pat.bitmap);
    ASSERT_NE(brush, nullptr);
    HGDIOBJ old_brush = SelectObject(dst.dc, brush);
    std::vector<uint8_t> before(size_t(dst.stride * h));
    for (int rop = 0; rop < 256; ++rop) {
      randomise(dst, h);
      std::memcpy(before.data(), dst.bits, before.size());
      ASSERT_TRUE(BitBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, DWORD(rop) << 16));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint32_t mask = c.bits == 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
          uint32_t p = value_at(pat.bits, pat.stride, c.bpp, x % 8, y % 8) & mask;
          uint32_t s = value_at(src.bits, src.stride, c.bpp, x, y) & mask;
          uint32_t d = value_at(before.data(), dst.stride, c.bpp, x, y) & mask;
          uint32_t got = value_at(dst.bits, dst.stride, c.bpp, x, y) & mask;
          ASSERT_EQ(got, oracle(uint8_t(rop), p, s, d, c.bits))
              << "rop " << rop << " at " << x << "," << y;
        }
    }
    SelectObject(dst.dc, old_brush);
    DeleteObject(brush);
  }
}

// The halftone brush: a checkerboard of 0 and 1 bits.
HBRUSH halftone_brush() {
  WORD rows[8];
  for (int i = 0; i < 8; ++i) rows[i] = i % 2 ? 0xAAAA : 0x5555;
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);
  return brush;
}

TEST(Rop, AMaskedIconByEraseThenInvertShowsTheBackgroundThroughItsWhitePixels) {
  // The icon is black where it draws and white where the background shows; image and
  // mask are the same picture, drawn over a filled background by erase then invert.
  const char* art[] = {
      "........",  //
      "..####..",  //
      ".#....#.",  //
      ".#.##.#.",  //
      "..####..",  //
  };
  WORD rows[5];
  for (int y = 0; y < 5; ++y) {
    rows[y] = 0;
    for (int x = 0; x < 8; ++x)
      if (art[y][x] == '.') rows[y] |= WORD(0x80 >> x);  // 1 = white
  }
  HBITMAP icon = CreateBitmap(8, 5, 1, 1, rows);
  ASSERT_NE(icon, nullptr);
  Canvas c(10, 6);
  HBRUSH back = CreateSolidBrush(RGB(192, 220, 192));
  RECT all{0, 0, 10, 6};
  FillRect(c.dc, &all, back);
  HDC mem = CreateCompatibleDC(c.dc);
  HGDIOBJ old = SelectObject(mem, icon);
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 8, 5, mem, 0, 0, SRCERASE));
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 8, 5, mem, 0, 0, SRCINVERT));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(icon);
  DeleteObject(back);
  EXPECT_EQ(c.text({{0xC0DCC0, '.'}, {0x000000, '#'}}),
            "..........\n"
            "..####....\n"
            ".#....#...\n"
            ".#.##.#...\n"
            "..####....\n"
            "..........\n");
}

TEST(Rop, AMaskThenAPictureFromABottomUpDibKeepsTheTransparentPixels) {
  // A picture with a transparency mask: the mask (white = transparent) by AND, then the
  // picture (black where transparent) by XOR, both stretched 1:1 from bottom-up DIBs
  // with the source rectangle counted from the bottom row.
  const int w = 6, h = 4;
  const char* art[] = {"..RR..", ".RGGR.", "RG..GR", "R....R"};
  std::vector<uint8_t> mask_bits(size_t(4 * h), 0),
      pic_bits(size_t(((24 * w + 31) / 32 * 4) * h), 0);
  int pic_stride = (24 * w + 31) / 32 * 4;
  for (int y = 0; y < h; ++y) {
    int row = h - 1 - y;  // bottom-up
    for (int x = 0; x < w; ++x) {
      char a = art[y][x];
      if (a == '.') mask_bits[size_t(row * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
      uint8_t* px = &pic_bits[size_t(row * pic_stride + x * 3)];
      if (a == 'R') px[2] = 255;
      if (a == 'G') px[1] = 255;
    }
  }
  Info mask_info = info(w, h, 1, {0x000000, 0xFFFFFF});
  Info pic_info = info(w, h, 24);
  Canvas c(8, 5, 0x0000FF);
  SetStretchBltMode(c.dc, COLORONCOLOR);
  // Rows 1..3 from the top of the picture: source bottom is row 3, so y counted from the
  // bottom is h - 4 = 0, three rows high; drawn at (1, 1).
  int src_top = 1, src_bottom = 4, sy = h - src_bottom;
  EXPECT_EQ(StretchDIBits(c.dc, 1, 1, w, src_bottom - src_top, 0, sy, w, src_bottom - src_top,
                          mask_bits.data(), mask_info.get(), DIB_RGB_COLORS, SRCAND),
            3);
  EXPECT_EQ(StretchDIBits(c.dc, 1, 1, w, src_bottom - src_top, 0, sy, w, src_bottom - src_top,
                          pic_bits.data(), pic_info.get(), DIB_RGB_COLORS, SRCINVERT),
            3);
  EXPECT_EQ(c.text({{0x0000FF, '.'}, {0xFF0000, 'R'}, {0x00FF00, 'G'}}),
            "........\n"
            "..RGGR..\n"
            ".RG..GR.\n"
            ".R....R.\n"
            "........\n");
}

TEST(Rop, AGlyphByAndThenPaintTakesTheColourCopy) {
  // The mask carries the glyph black on white, the colour copy the glyph in colour on
  // black: AND then OR leaves the background and paints the glyph.
  Canvas mask(4, 2, 0xFFFFFF), colour(4, 2, 0x000000), c(4, 2, 0x204060);
  mask.bits[1] = mask.bits[2] = mask.bits[5] = 0;
  colour.bits[1] = colour.bits[2] = colour.bits[5] = 0xFF9000;
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 4, 2, mask.dc, 0, 0, SRCAND));
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 4, 2, colour.dc, 0, 0, SRCPAINT));
  EXPECT_EQ(c.text({{0x204060, '.'}, {0xFF9000, 'o'}}), ".oo.\n.o..\n");
}

TEST(Rop, AHalftoneBandDrawnTwiceLeavesThePictureAsItWas) {
  Canvas c(16, 8);
  std::mt19937 rng(7);
  for (int i = 0; i < 16 * 8; ++i) c.bits[i] = rng() & 0xFFFFFF;
  std::vector<uint32_t> before(c.bits, c.bits + 16 * 8);
  HBRUSH brush = halftone_brush();
  HGDIOBJ old = SelectObject(c.dc, brush);
  ASSERT_TRUE(PatBlt(c.dc, 0, 2, 16, 4, PATINVERT));
  // Once: the brush's 1 bits (the background colour, white) invert, its 0 bits (the text
  // colour, black) leave the pixel.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inverted = y >= 2 && y < 6 && (x + y) % 2 == 1;
      ASSERT_EQ(c.at(x, y),
                inverted ? (~before[size_t(y * 16 + x)] & 0xFFFFFF) : before[size_t(y * 16 + x)])
          << x << "," << y;
    }
  ASSERT_TRUE(PatBlt(c.dc, 0, 2, 16, 4, PATINVERT));
  EXPECT_EQ(std::vector<uint32_t>(c.bits, c.bits + 16 * 8), before);
  SelectObject(c.dc, old);
  DeleteObject(brush);
}

TEST(Bitmaps, MonochromeMeetsColourThroughTheTextAndBackgroundColours) {
  WORD rows[1] = {0x00A0};  // first byte 1010 0000
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, rows);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, mono);
  Canvas c(4, 1);
  SetTextColor(c.dc, RGB(255, 0, 0));
  SetBkColor(c.dc, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(c.dc, 0, 0, 4, 1, mem, 0, 0, SRCCOPY));
  // 0 bits take the destination's text colour, 1 bits its background colour.
  EXPECT_EQ(c.text({{0xFF0000, 't'}, {0x0000FF, 'b'}}), "btbt\n");

  // Back into monochrome: the pixels equal to the source DC's background colour become 1.
  c.bits[0] = c.bits[3] = 0x00FF00;
  SetBkColor(c.dc, RGB(0, 255, 0));
  ASSERT_TRUE(BitBlt(mem, 0, 0, 4, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 2, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 3, 0), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(mono);
}

TEST(Bitmaps, ACompatibleBitmapOfAFreshMemoryDcIsMonochrome) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(mem, 4, 4);
  BITMAP bm{};
  ASSERT_EQ(GetObject(a, sizeof(bm), &bm), int(sizeof(bm)));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 4, 4);
  ASSERT_EQ(GetObject(b, sizeof(bm), &bm), int(sizeof(bm)));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
  DeleteObject(a);
  DeleteObject(b);
  DeleteDC(screen);
  DeleteDC(mem);
}

TEST(Bitmaps, AFourBitBottomUpDibRoundTripsThroughGetDIBits) {
  std::vector<uint32_t> table;
  for (int i = 0; i < 16; ++i)
    table.push_back(uint32_t((i * 37 % 256) << 16 | (255 - i * 11) << 8 | (i * 5)));
  const int w = 7, h = 5;
  Info in = info(w, h, 4, table);
  std::vector<uint8_t> bits(size_t(4 * h));
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 29 + 3);
  for (int y = 0; y < h; ++y) bits[size_t(y * 4 + 3)] &= 0xF0;  // row padding past pixel 6 stays 0
  HDC dc = CreateCompatibleDC(nullptr);
  void* p = nullptr;
  HBITMAP dib = CreateDIBSection(dc, in.get(), DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  std::memcpy(p, bits.data(), bits.size());

  Info out{};
  out.h.biWidth = w;
  out.h.biHeight = h;
  out.h.biBitCount = 4;
  std::vector<uint8_t> got(bits.size(), 0);
  ASSERT_EQ(GetDIBits(dc, dib, 0, h, got.data(), out.get(), DIB_RGB_COLORS), h);
  EXPECT_EQ(got, bits);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(out.colours[i].rgbRed, BYTE(table[size_t(i)] >> 16)) << i;
    EXPECT_EQ(out.colours[i].rgbGreen, BYTE(table[size_t(i)] >> 8)) << i;
    EXPECT_EQ(out.colours[i].rgbBlue, BYTE(table[size_t(i)])) << i;
  }
  // Two scan lines from scan 1 (counted from the bottom) are memory rows 1 and 2.
  std::vector<uint8_t> band(8, 0);
  ASSERT_EQ(GetDIBits(dc, dib, 1, 2, band.data(), out.get(), DIB_RGB_COLORS), 2);
  EXPECT_TRUE(std::equal(band.begin(), band.end(), bits.begin() + 4));

  // The same picture through a device bitmap comes back in colour, top row first when
  // asked for top-down rows.
  HBITMAP ddb = CreateDIBitmap(nullptr, &in.h, CBM_INIT, bits.data(), in.get(), DIB_RGB_COLORS);
  ASSERT_NE(ddb, nullptr);
  Info rgb{};
  rgb.h.biWidth = w;
  rgb.h.biHeight = -h;
  rgb.h.biBitCount = 32;
  std::vector<uint32_t> px(size_t(w * h));
  ASSERT_EQ(GetDIBits(dc, ddb, 0, h, px.data(), rgb.get(), DIB_RGB_COLORS), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int mem_row = h - 1 - y;
      uint8_t byte = bits[size_t(mem_row * 4 + x / 2)];
      uint32_t index = x % 2 ? byte & 15 : byte >> 4;
      ASSERT_EQ(px[size_t(y * w + x)] & 0xFFFFFF, table[index]) << x << "," << y;
    }
  DeleteObject(ddb);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST(Bitmaps, EachDibFormatStoresTheColoursItCanHold) {
  // A fill of the top row of a bottom-up DIB lands in its last memory row, in the
  // format's own packing; reading the pixel back gives the colour.
  struct Case {
    int bpp;
    DWORD masks[3];
    COLORREF colour;
    std::vector<uint8_t> bytes;  // the first pixel's bytes
  };
  std::vector<Case> cases = {
      {32, {}, RGB(0x12, 0x34, 0x56), {0x56, 0x34, 0x12}},
      {24, {}, RGB(0x12, 0x34, 0x56), {0x56, 0x34, 0x12}},
      {16, {}, RGB(0xFF, 0x00, 0x84), {0x10, 0x7C}},
      {16, {0xF800, 0x07E0, 0x001F}, RGB(0x00, 0xFF, 0x00), {0xE0, 0x07}},
      {8, {}, RGB(0, 0, 255), {2}},
      {4, {}, RGB(0, 0, 255), {0x22}},
      {1, {}, RGB(255, 255, 255), {0xC0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    struct {
      BITMAPINFOHEADER h;
      DWORD extra[256];
    } bi{};
    bi.h.biWidth = 2;
    bi.h.biHeight = 3;
    bi.h.biBitCount = WORD(c.bpp);
    if (c.masks[0]) {
      bi.h.biCompression = BI_BITFIELDS;
      std::memcpy(bi.extra, c.masks, sizeof(c.masks));
    } else if (c.bpp <= 8) {
      bi.h.biClrUsed = 3;
      bi.extra[0] = 0x000000, bi.extra[1] = 0xFFFFFF, bi.extra[2] = 0x0000FF;  // blue is entry 2
      if (c.bpp == 1) bi.h.biClrUsed = 2;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    HBITMAP b =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(b, nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH brush = CreateSolidBrush(c.colour);
    RECT top{0, 0, 2, 1};
    FillRect(dc, &top, brush);
    int stride = (c.bpp * 2 + 31) / 32 * 4;
    const uint8_t* last_row = static_cast<uint8_t*>(p) + 2 * stride;
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(last_row[i], c.bytes[i]) << i;
    const uint8_t* first_row = static_cast<uint8_t*>(p);
    for (int i = 0; i < stride; ++i) EXPECT_EQ(first_row[i], 0) << i;
    EXPECT_EQ(GetPixel(dc, 1, 0), c.colour);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(b);
    DeleteDC(dc);
  }
}

TEST(Blits, StretchingRepeatsEnlargesMirrorsAndReducesByItsMode) {
  Canvas src(4, 4, 0xFFFFFF);
  for (int i = 0; i < 4; ++i) src.bits[i * 4 + 2] = 0;  // a black column at x = 2
  src.bits[0] = 0xFF0000;

  Canvas big(8, 2);
  ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 8, 2, src.dc, 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(big.text({{0xFFFFFF, '.'}, {0, '#'}, {0xFF0000, 'r'}}), "rr..##..\nrr..##..\n");

  Canvas mirror(4, 1);
  ASSERT_TRUE(StretchBlt(mirror.dc, 4, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(mirror.text({{0xFFFFFF, '.'}, {0, '#'}, {0xFF0000, 'r'}}), ".#.r\n");

  // Halving the width: deleting scans may lose the thin black column; AND-ing keeps it.
  Canvas half(2, 4);
  SetStretchBltMode(half.dc, BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 2, 4, src.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(half.at(1, 1), 0u);
  SetStretchBltMode(half.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 2, 4, src.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(half.at(1, 1), 0xFFFFFFu);
}

TEST(Blits, ACopyWithinOneBitmapReadsTheSourceBeforeWritingIt) {
  Canvas c(6, 1);
  for (int i = 0; i < 6; ++i) c.bits[i] = uint32_t(i + 1);
  ASSERT_TRUE(BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(std::vector<uint32_t>(c.bits, c.bits + 6), (std::vector<uint32_t>{1, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(BitBlt(c.dc, 0, 0, 5, 1, c.dc, 1, 0, SRCCOPY));
  EXPECT_EQ(std::vector<uint32_t>(c.bits, c.bits + 6), (std::vector<uint32_t>{1, 2, 3, 4, 5, 5}));
}

TEST(Blits, SourcePixelsOutsideTheSourceLeaveTheDestinationAlone) {
  Canvas src(2, 2, 0x000000), c(4, 4, 0xFFFFFF);
  ASSERT_TRUE(BitBlt(c.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY));
  EXPECT_EQ(c.text({{0xFFFFFF, '.'}, {0, '#'}}), "....\n.##.\n.##.\n....\n");
}

TEST(Clipping, ClipRectanglesRegionsAndSavedStates) {
  Canvas c(8, 4);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, 8, 4};
  int saved = SaveDC(c.dc);
  EXPECT_EQ(IntersectClipRect(c.dc, 1, 1, 7, 4), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(c.dc, 3, 0, 5, 3), COMPLEXREGION);
  FillRect(c.dc, &all, black);
  EXPECT_EQ(c.text({{0xFFFFFF, '.'}, {0, '#'}}),
            "........\n"
            ".##..##.\n"
            ".##..##.\n"
            ".######.\n");
  RECT box, expected{1, 1, 7, 4};
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  EXPECT_TRUE(EqualRect(&box, &expected));
  EXPECT_EQ(GetPixel(c.dc, 3, 1), CLR_INVALID);  // outside the clip
  ASSERT_TRUE(RestoreDC(c.dc, saved));
  c.fill(0xFFFFFF);
  FillRect(c.dc, &all, black);
  EXPECT_EQ(c.text({{0, '#'}}), "########\n########\n########\n########\n");
  EXPECT_FALSE(RestoreDC(c.dc, -1));  // nothing left to restore
}

TEST(Clipping, RegionsCombineLikeSetsOfPixels) {
  HRGN a = CreateRectRgn(0, 0, 6, 4), b = CreateRectRgn(3, 2, 9, 7), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    bool (*in)(bool, bool);
  };
  for (Case c : {Case{RGN_AND, [](bool x, bool y) { return x && y; }},
                 Case{RGN_OR, [](bool x, bool y) { return x || y; }},
                 Case{RGN_XOR, [](bool x, bool y) { return x != y; }},
                 Case{RGN_DIFF, [](bool x, bool y) { return x && !y; }}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_NE(CombineRgn(d, a, b, c.mode), ERROR);
    for (int y = -1; y < 9; ++y)
      for (int x = -1; x < 10; ++x)
        ASSERT_EQ(PtInRegion(d, x, y) != FALSE, c.in(PtInRegion(a, x, y), PtInRegion(b, x, y)))
            << x << "," << y;
  }
  // Combining a region with its own union leaves one rectangle when the result is one.
  HRGN e = CreateRectRgn(0, 0, 4, 2), f = CreateRectRgn(0, 2, 4, 5);
  EXPECT_EQ(CombineRgn(d, e, f, RGN_OR), SIMPLEREGION);
  for (HRGN r : {a, b, d, e, f}) DeleteObject(r);
}

TEST(Objects, HandlesOfDeletedOrWrongObjectsAreRefused) {
  size_t baseline = platform::gdi::live_objects();
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  Canvas c(2, 2);
  HGDIOBJ old = SelectObject(c.dc, brush);
  EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
  // Deleted while selected: the handle is gone, the DC still fills with it.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 2, PATCOPY));
  EXPECT_EQ(c.at(1, 1), 0x010203u);
  EXPECT_FALSE(DeleteObject(brush));
  // A pen handle is not a brush, a DC handle is not deleted by DeleteObject.
  RECT one{0, 0, 1, 1};
  EXPECT_EQ(FillRect(c.dc, &one, reinterpret_cast<HBRUSH>(pen)), FALSE);
  EXPECT_FALSE(DeleteObject(c.dc));
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  EXPECT_EQ(GetObjectType(c.dc), OBJ_MEMDC);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  EXPECT_EQ(platform::gdi::live_objects(), baseline + 2);  // the canvas's DC and bitmap
}

TEST(Objects, ABitmapGoesIntoOneDcAtATime) {
  HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
  HDC one = CreateCompatibleDC(nullptr), two = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(one, b);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(SelectObject(two, b), nullptr);
  SelectObject(one, old);
  EXPECT_NE(SelectObject(two, b), nullptr);
  DeleteDC(two);
  DeleteDC(one);
  DeleteObject(b);
}

TEST(Colours, PaletteRelativeAndPaletteIndexColours) {
  Canvas c(2, 1);
  EXPECT_EQ(SetPixel(c.dc, 0, 0, PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(c.at(0, 0), 0x010203u);
  EXPECT_EQ(SetPixel(c.dc, 1, 0, PALETTEINDEX(13)),
            RGB(255, 0, 0));  // entry 13 of the default palette
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  RECT r{0, 0, 2, 1};
  FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
  EXPECT_EQ(c.at(1, 0), 0xFFFFFFu);
}

TEST(BadInput, LyingHeadersAndMissingDcsGiveErrorsNotReads) {
  struct Case {
    const char* what;
    void (*edit)(BITMAPINFOHEADER&);
  };
  const Case cases[] = {
      {"size 0", [](BITMAPINFOHEADER& h) { h.biSize = 0; }},
      {"core header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
      {"size 1000", [](BITMAPINFOHEADER& h) { h.biSize = 1000; }},
      {"width 0", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
      {"height 0", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
      {"height INT_MIN", [](BITMAPINFOHEADER& h) { h.biHeight = INT_MIN; }},
      {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = 30000, h.biHeight = 30000; }},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
      {"3 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 3; }},
      {"run lengths", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE4; }},
      {"17 colours of 16", [](BITMAPINFOHEADER& h) { h.biClrUsed = 17; }},
      {"4G colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0xFFFFFFFF; }},
      {"masks on 4 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
  };
  Canvas c(4, 4);
  std::vector<uint8_t> bits(64, 0x11);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Info i = info(4, 4, 4);
    k.edit(i.h);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(c.dc, i.get(), DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(
        StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 4, 4, bits.data(), i.get(), DIB_RGB_COLORS, SRCCOPY),
        0);
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 4, 4, 0, 0, 0, 4, bits.data(), i.get(), DIB_RGB_COLORS),
              0);
    // The same header as a packed block with its rows.
    std::vector<uint8_t> block(sizeof(Info) + bits.size());
    std::memcpy(block.data(), &i, sizeof(Info));
    const BITMAPINFO* bi = nullptr;
    const void* b = nullptr;
    EXPECT_FALSE(platform::gdi::read_packed_dib(block.data(), 40 + 64 + 8, &bi, &b));
  }
  // A good header whose block ends before its last row.
  Info good = info(4, 4, 4);
  std::vector<uint8_t> block(40 + 64 + 16, 0);
  std::memcpy(block.data(), &good, 40);
  const BITMAPINFO* bi = nullptr;
  const void* b = nullptr;
  EXPECT_TRUE(platform::gdi::read_packed_dib(block.data(), block.size(), &bi, &b));
  EXPECT_EQ(static_cast<const uint8_t*>(b), block.data() + 40 + 64);
  EXPECT_FALSE(platform::gdi::read_packed_dib(block.data(), block.size() - 1, &bi, &b));
  EXPECT_FALSE(platform::gdi::read_packed_dib(block.data(), 20, &bi, &b));

  EXPECT_EQ(CreateBitmap(40000, 2, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(c.dc, 100000, 100000), nullptr);
  HDC none = nullptr;
  EXPECT_FALSE(PatBlt(none, 0, 0, 1, 1, BLACKNESS));
  EXPECT_FALSE(BitBlt(none, 0, 0, 1, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, none, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(none, 0, 0), CLR_INVALID);
  EXPECT_EQ(SelectObject(none, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(GetDeviceCaps(none, BITSPIXEL), 0);
  EXPECT_EQ(SaveDC(none), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A handle value that was never handed out.
  EXPECT_FALSE(PatBlt(reinterpret_cast<HDC>(uintptr_t(0x01017777)), 0, 0, 1, 1, BLACKNESS));
}

}  // namespace

namespace {

// A window's view as another process could hand it out: pixels here, a place and visible
// rectangles as the peer says.
struct PeerView final : platform::gdi::WindowDcSource {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(16 * 16, 0);
  POINT origin{0, 0};
  std::vector<RECT> visible;
  bool changed() override { return false; }
  bool view(platform::gdi::WindowView* out) override {
    out->pixels = pixels.data();
    out->width = out->height = 16;
    out->origin = origin;
    out->visible = visible;
    return true;
  }
  void damaged(const RECT&) override {}
};

}  // namespace

TEST(WindowDcView, APlaceOrRectangleBeyondAnySurfaceIsNothingToDrawOn) {
  struct Case {
    POINT origin;
    RECT visible;
    int painted;  // pixels painted by filling the DC's whole area
  } cases[] = {
      {{4, 4}, {0, 0, 8, 8}, 64},  // a child window at (4, 4), 8 by 8
      {{INT32_MIN, 0}, {0, 0, 8, 8}, 0},
      {{0, INT32_MAX}, {0, 0, 8, 8}, 0},
      {{4, 4}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.origin.x) + "," + std::to_string(c.origin.y));
    auto source = std::make_shared<PeerView>();
    source->origin = c.origin;
    source->visible = {c.visible};
    HDC dc = platform::gdi::create_window_dc(source);
    ASSERT_NE(dc, nullptr);
    const RECT all{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    DeleteDC(dc);
    const int painted = static_cast<int>(
        std::count_if(source->pixels.begin(), source->pixels.end(), [](uint32_t p) { return p; }));
    EXPECT_EQ(painted, c.painted);
  }
}
