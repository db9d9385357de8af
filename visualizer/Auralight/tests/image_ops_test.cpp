// The image operations on small pictures whose pixels tell where they came from, and
// picture files loaded into bitmaps.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "ImageOps.h"
#include "platform/gdi/dc.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

namespace {

// A bitmap the test owns, with its pixels at hand (memory coordinates: row 0 first).
struct Bmp {
  HBITMAP h = nullptr;
  int w = 0, hgt = 0;
  Bmp(int width, int height) : h(CreateDib32(width, height)), w(width), hgt(height) {}
  explicit Bmp(HBITMAP bitmap) : h(bitmap) {
    BITMAP bm;
    GetObject(h, sizeof(bm), &bm);
    w = bm.bmWidth;
    hgt = bm.bmHeight;
  }
  ~Bmp() {
    if (h) DeleteObject(h);
  }
  Bmp(const Bmp&) = delete;
  uint32_t* row(int y) const {
    DIBSECTION ds;
    GetObject(h, sizeof(ds), &ds);
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                       ptrdiff_t(y) * ds.dsBm.bmWidthBytes);
  }
  uint32_t& at(int x, int y) const { return row(y)[x]; }
  void fill(const std::function<uint32_t(int, int)>& f) const {
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = f(x, y);
  }
};

// A pixel that names its own position: x in blue, y in green, a marker in red and the
// fourth byte.
uint32_t coord(int x, int y) { return 0xC0800000u | uint32_t(y) << 8 | uint32_t(x); }

TEST(ImageOps, AddSaturatesAndAveragesHalveFirstWhateverTheDestination) {
  struct Case {
    uint8_t a, b, sum, average;
  };
  const Case cases[] = {
      {200, 100, 255, 150}, {100, 50, 150, 75}, {255, 255, 255, 254}, {0, 1, 1, 0}, {3, 3, 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << " + " << int(c.b));
    const uint32_t pa = c.a * 0x01010101u, pb = c.b * 0x01010101u;
    Bmp a(4, 3), b(4, 3), d(4, 3);
    a.fill([&](int, int) { return pa; });
    b.fill([&](int, int) { return pb; });
    ASSERT_EQ(AddImages(d.h, a.h, b.h), 1);
    EXPECT_EQ(d.at(3, 2), c.sum * 0x01010101u);
    ASSERT_EQ(AverageImages(d.h, a.h, b.h), 1);
    EXPECT_EQ(d.at(0, 0), c.average * 0x01010101u);
    // in place, into either source
    ASSERT_EQ(AddImages(b.h, a.h, b.h), 1);
    EXPECT_EQ(b.at(1, 1), c.sum * 0x01010101u);
    b.fill([&](int, int) { return pb; });
    ASSERT_EQ(AddImages(a.h, a.h, b.h), 1);
    EXPECT_EQ(a.at(2, 0), c.sum * 0x01010101u);
  }
}

TEST(ImageOps, ShiftRightInvertAndClearWorkOnEveryChannel) {
  Bmp s(3, 2), d(3, 2);
  s.fill([](int, int) { return 0xFF804001u; });
  ASSERT_EQ(ShiftRight(d.h, s.h, 1), 1);
  EXPECT_EQ(d.at(2, 1), 0x7F402000u);
  ASSERT_EQ(ShiftRight(d.h, s.h, 3), 1);
  EXPECT_EQ(d.at(0, 0), 0x1F100800u);
  ASSERT_EQ(InvertImage(d.h, s.h), 1);
  EXPECT_EQ(d.at(1, 0), 0x007FBFFEu);
  ASSERT_EQ(ClearImage(d.h), 1);
  EXPECT_EQ(d.at(1, 1), 0u);
  // not a 32-bit DIB section: refused, nothing written
  HBITMAP device = CreateBitmap(3, 2, 1, 1, nullptr);
  EXPECT_EQ(ShiftRight(device, s.h, 1), 0);
  EXPECT_EQ(CopyImage(nullptr, s.h), 0);
  DeleteObject(device);
}

TEST(ImageOps, ColourMatricesTruncateTheirProducts) {
  Bmp s(4, 1), d(4, 1);
  // B, G, R, fourth
  const uint32_t pixels[] = {0xFFFFFFFFu, 0x00000000u, 0x001E140Au, 0x01010101u};
  for (int x = 0; x < 4; ++x) s.at(x, 0) = pixels[x];
  ASSERT_EQ(ToGray(d.h, s.h), 1);
  // 0.1·B + 0.6·G + 0.3·R with each coefficient a little under its value: white is 254
  EXPECT_EQ(d.at(0, 0), 0xFEFEFEFEu);
  EXPECT_EQ(d.at(1, 0), 0u);
  // B 10, G 20, R 30: 1 + 12 + 9 = 22 less the truncation, 21
  EXPECT_EQ(d.at(2, 0), 0x00151515u);
  EXPECT_EQ(d.at(3, 0), 0u);
  ASSERT_EQ(ToSepia(d.h, s.h), 1);
  // white: B 0.6·255 = 153 → 152, G 0.8·255 = 204 → 203, R 254
  EXPECT_EQ(d.at(0, 0), 0xFEFECB98u);
  ASSERT_EQ(ScaleImage(d.h, s.h, 245.0 / 255.0), 1);
  EXPECT_EQ(d.at(0, 0), 0xF4F4F4F4u);  // 245 less the truncation
  EXPECT_EQ(d.at(2, 0), 0x001C1309u);  // 28.8, 19.2, 9.6 truncated
  ASSERT_EQ(ScaleImage(d.h, s.h, 0.0), 1);
  EXPECT_EQ(d.at(0, 0), 0u);
}

TEST(ImageOps, ZoomCentreKeepsTheMiddleByItsIndex) {
  Bmp s(33, 22);
  s.fill(coord);
  struct Case {
    int n, x, y, w, h;
  };
  // margins width / (n + 2) and height / (n + 2); n = 0 is taken as 1
  const Case cases[] = {{1, 11, 7, 11, 8}, {9, 3, 2, 27, 18}, {0, 11, 7, 11, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Bmp d(c.w, c.h);
    ASSERT_EQ(ZoomCentre(d.h, s.h, c.n, kNearest), 1);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) ASSERT_EQ(d.at(x, y), coord(x + c.x, y + c.y)) << x << "," << y;
  }
  // a rectangle doubled: each source pixel twice in each direction, nothing from outside it
  Bmp big(22, 16);
  ASSERT_EQ(ZoomCentre(big.h, s.h, 1, kNearest), 1);
  EXPECT_EQ(big.at(0, 0), coord(11, 7));
  EXPECT_EQ(big.at(1, 1), coord(11, 7));
  EXPECT_EQ(big.at(21, 15), coord(21, 14));
  // linear interpolation never reads outside the rectangle: a rectangle on a flat
  // patch inside a picture of other colours stays flat
  Bmp patch(30, 30), out(40, 40);
  patch.fill([](int x, int y) {
    return x >= 10 && x < 20 && y >= 10 && y < 20 ? 0x00406080u : 0x00FFFFFFu;
  });
  ASSERT_EQ(ZoomRect(out.h, patch.h, 10, 10, 10, 10, kLinear), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(out.at(x, y), 0x00406080u) << x << "," << y;
  // a rectangle outside the source is refused
  EXPECT_EQ(ZoomRect(out.h, patch.h, 25, 0, 10, 10, kNearest), 0);
  EXPECT_EQ(ZoomRect(out.h, patch.h, 0, 0, 0, 10, kNearest), 0);
}

TEST(ImageOps, ShiftMovesThePictureAgainstItsOffsets) {
  Bmp s(8, 6), d(8, 6);
  s.fill(coord);
  d.fill([](int, int) { return 0xABABABABu; });
  ASSERT_EQ(ShiftImage(d.h, s.h, 3, -2), 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // 3 towards smaller x, 2 towards larger y; uncovered pixels keep their values
      const bool covered = x + 3 < 8 && y - 2 >= 0;
      ASSERT_EQ(d.at(x, y), covered ? coord(x + 3, y - 2) : 0xABABABABu) << x << "," << y;
    }
  ASSERT_EQ(ShiftImage(d.h, s.h, 0, 0), 1);
  EXPECT_EQ(d.at(7, 5), coord(7, 5));
  // further than the picture: nothing moves in
  d.fill([](int, int) { return 0u; });
  ASSERT_EQ(ShiftImage(d.h, s.h, 9, 0), 1);
  EXPECT_EQ(d.at(0, 0), 0u);
}

TEST(ImageOps, CrossFadeEndsExactlyOnEachPicture) {
  Bmp older(5, 4), newer(5, 4), d(5, 4);
  older.fill([](int x, int y) { return coord(x, y); });
  newer.fill([](int x, int y) { return 0x10F0207Fu + uint32_t(x); });
  ASSERT_EQ(CrossFade(d.h, older.h, newer.h, 0, 8, kCompositePlus, 255), 1);
  EXPECT_EQ(d.at(4, 3), coord(4, 3));
  ASSERT_EQ(CrossFade(d.h, older.h, newer.h, 8, 8, kCompositePlus, 255), 1);
  EXPECT_EQ(d.at(4, 3), 0x10F0207Fu + 4);
  // step 4 of 8: new weight 127, old 128, each product rounded to nearest
  older.fill([](int, int) { return 0xFFFFFFFFu; });
  newer.fill([](int, int) { return 0x00000064u; });
  ASSERT_EQ(CrossFade(d.h, older.h, newer.h, 4, 8, kCompositePlus, 255), 1);
  // 255·128/255 = 128; 100·127/255 = 49.8 → 50
  EXPECT_EQ(d.at(0, 0), 0x808080B2u);
  // into the old picture itself
  ASSERT_EQ(CrossFade(older.h, older.h, newer.h, 8, 8, kCompositePlus, 255), 1);
  EXPECT_EQ(older.at(2, 2), 0x00000064u);
  EXPECT_EQ(CrossFade(d.h, older.h, newer.h, 1, 8, 3, 255), 0);  // only the additive type
}

TEST(ImageOps, BlurTakesTheMeanAroundTheAnchorAndRepeatsTheEdges) {
  Bmp s(7, 7), d(7, 7);
  s.fill([](int, int) { return 0x50505050u; });
  ASSERT_EQ(Blur(d.h, s.h, 3), 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(d.at(x, y), 0x50505050u);  // flat up to the edges
  s.fill([](int x, int y) { return x == 3 && y == 3 ? 0x000000FFu : 0u; });
  ASSERT_EQ(Blur(d.h, s.h, 3), 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      ASSERT_EQ(d.at(x, y), std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 28u : 0u)
          << x << "," << y;  // 255/9
  // an even size: the window is x − 1 .. x, y − 1 .. y
  ASSERT_EQ(Blur(d.h, s.h, 2), 1);
  EXPECT_EQ(d.at(3, 3), 64u);  // 255/4 = 63.75
  EXPECT_EQ(d.at(4, 4), 64u);
  EXPECT_EQ(d.at(2, 2), 0u);
  // a bright corner pixel counts for the repeated pixels beyond the edge
  s.fill([](int x, int y) { return x == 0 && y == 0 ? 0x00000090u : 0u; });
  ASSERT_EQ(Blur(d.h, s.h, 3), 1);
  EXPECT_EQ(d.at(0, 0), 64u);  // 4 of the 9 samples are the corner: 144·4/9
  EXPECT_EQ(Blur(s.h, s.h, 3), 0);
}

TEST(ImageOps, ResizeAndRotateMapPixelsAsDocumented) {
  Bmp s(4, 2), up(8, 4), down(2, 1);
  s.fill(coord);
  ASSERT_EQ(ResizeImage(up.h, s.h, kNearest), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(up.at(x, y), coord(x / 2, y / 2));
  ASSERT_EQ(ResizeImage(down.h, s.h, kNearest), 1);
  EXPECT_EQ(down.at(0, 0), coord(0, 0));  // the centre falls on a corner: the lower pixel
  // linear: a ramp 0, 90 doubled gives the quarter points, the ends repeating
  Bmp ramp(2, 1), wide(4, 1);
  ramp.at(0, 0) = 0;
  ramp.at(1, 0) = 90;
  ASSERT_EQ(ResizeImage(wide.h, ramp.h, kLinear), 1);
  EXPECT_EQ(wide.at(0, 0), 0u);
  EXPECT_NEAR(double(wide.at(1, 0)), 22.5, 1.0);
  EXPECT_NEAR(double(wide.at(2, 0)), 67.5, 1.0);
  EXPECT_EQ(wide.at(3, 0), 90u);

  // a quarter turn counter-clockwise on screen: rows run upwards, so (x, y) goes to
  // (n − 1 − y, x)
  const int n = 6;
  Bmp sq(n, n), turned(n, n);
  sq.fill(coord);
  ASSERT_EQ(RotateBitmap(turned.h, sq.h, 90.0, kNearest), 1);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) ASSERT_EQ(turned.at(n - 1 - y, x), coord(x, y)) << x << "," << y;
  ASSERT_EQ(RotateBitmap(turned.h, sq.h, 0.0, kNearest), 1);
  EXPECT_EQ(turned.at(5, 2), coord(5, 2));
  // an eighth of a turn leaves the corners without a source: black
  Bmp white(20, 20), tilted(20, 20);
  white.fill([](int, int) { return 0xFFFFFFFFu; });
  ASSERT_EQ(RotateBitmap(tilted.h, white.h, 45.0, kNearest), 1);
  EXPECT_EQ(tilted.at(0, 0), 0u);
  EXPECT_EQ(tilted.at(19, 19), 0u);
  EXPECT_EQ(tilted.at(10, 10), 0xFFFFFFFFu);
}

TEST(ImageOps, TrailFadesAFlatPictureByItsFactor) {
  Bmp s(40, 30), d(40, 30);
  s.fill([](int, int) { return 0x00C8C8C8u; });
  // no turn, zoom index 9, blur 3: the middle stays flat, only the factor changes it
  ASSERT_EQ(Trail(d.h, s.h, 0.0, 9, 3, 245.0 / 255.0), 1);
  EXPECT_EQ(d.at(20, 15), 0x00C0C0C0u);  // 200·245/255 = 192.2
  EXPECT_EQ(d.at(0, 0), 0x00C0C0C0u);
}

// ---- Picture files --------------------------------------------------------------------

void write_jpeg(const fs::path& path, int w, int h,
                const std::function<void(int, int, uint8_t*)>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> line(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) rgb(x, y, &line[size_t(x) * 3]);
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// Top half red, bottom half blue; `clear` pixels take the transparent index.
void write_gif(const fs::path& path, int w, int h, const std::function<bool(int, int)>& clear) {
  int error = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(g, nullptr);
  GifColorType map[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
  ColorMapObject* cm = GifMakeMapObject(4, map);
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, w, h, 2, 0, cm);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = 2;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) line[size_t(x)] = clear(x, y) ? 2 : y < h / 2 ? 0 : 1;
    EGifPutLine(g, line.data(), w);
  }
  GifFreeMapObject(cm);
  EGifCloseFile(g, &error);
}

class Pictures : public testing::Test {
 protected:
  testkit::TempHome home_;
  fs::path dir_ = home_.path() / "pics";
  void SetUp() override { fs::create_directories(dir_); }
};

TEST_F(Pictures, JpegAndGifLoadIntoBitmapsOfTheirSize) {
  // left half green, right half white
  write_jpeg(dir_ / "a.jpg", 64, 48, [](int x, int, uint8_t* p) {
    p[0] = x < 32 ? 0 : 255;
    p[1] = 255;
    p[2] = x < 32 ? 0 : 255;
  });
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(LoadPictureToBitmap((dir_ / "a.jpg").c_str(), &bitmap), 1);
  {
    Bmp b(bitmap);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(bitmap, sizeof(ds), &ds), int(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_GT(ds.dsBmih.biHeight, 0);  // bottom-up
    EXPECT_EQ(b.w, 64);
    EXPECT_EQ(b.hgt, 48);
    auto near = [](uint32_t p, uint32_t want) {
      for (int c = 0; c < 3; ++c)
        if (std::abs(int((p >> (8 * c)) & 0xFF) - int((want >> (8 * c)) & 0xFF)) > 6) return false;
      return true;
    };
    EXPECT_PRED2(near, b.at(5, 5), 0x0000FF00u);
    EXPECT_PRED2(near, b.at(60, 40), 0x00FFFFFFu);
  }

  // 10 x 8: red on top, blue below; the GIF's clear pixels stay black
  write_gif(dir_ / "b.gif", 10, 8, [](int x, int y) { return x == 0 && y == 0; });
  bitmap = nullptr;
  ASSERT_EQ(LoadPictureToBitmap((dir_ / "b.gif").c_str(), &bitmap), 1);
  Bmp g(bitmap);
  EXPECT_EQ(g.w, 10);
  EXPECT_EQ(g.hgt, 8);
  // rows are stored bottom-up: row 0 is the picture's bottom (blue), row 7 its top (red)
  EXPECT_EQ(g.at(5, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(g.at(5, 7) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(g.at(0, 7) & 0xFFFFFF, 0u);
  EXPECT_EQ(g.at(1, 7) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Pictures, WhatIsNotAPictureLeavesTheBitmapAlone) {
  std::ofstream(dir_ / "notes.jpg") << "not a picture";
  HBITMAP keep = CreateDib32(2, 2);
  HBITMAP bitmap = keep;
  EXPECT_EQ(LoadPictureToBitmap((dir_ / "notes.jpg").c_str(), &bitmap), 0);
  EXPECT_EQ(LoadPictureToBitmap((dir_ / "missing.gif").c_str(), &bitmap), 0);
  EXPECT_EQ(bitmap, keep);
  EXPECT_EQ(LoadBitmapResource(9999, &bitmap), 0);
  EXPECT_EQ(bitmap, keep);
  DeleteObject(keep);
}

TEST(ImageOps, PackedDibsConvertThroughTheirColourTable) {
  // 3 x 2, 8 bits, two colours: index 0 black, 1 yellow; rows padded to 4 bytes
  std::vector<uint8_t> block(40 + 2 * 4 + 2 * 4);
  BITMAPINFOHEADER h;
  h.biWidth = 3;
  h.biHeight = 2;
  h.biBitCount = 8;
  h.biClrUsed = 2;
  std::memcpy(block.data(), &h, 40);
  const RGBQUAD colours[2] = {{0, 0, 0, 0}, {0, 255, 255, 0}};
  std::memcpy(&block[40], colours, 8);
  const uint8_t pixels[8] = {1, 0, 1, 0, 0, 1, 0, 0};  // bottom row first
  std::memcpy(&block[48], pixels, 8);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(ConvertFromDib(block.data(), block.size(), &bitmap), 1);
  Bmp b(bitmap);
  EXPECT_EQ(b.w, 3);
  EXPECT_EQ(b.hgt, 2);
  EXPECT_EQ(b.at(0, 0) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(b.at(1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(b.at(1, 1) & 0xFFFFFF, 0xFFFF00u);
  // a block shorter than its header says is refused
  HBITMAP other = nullptr;
  EXPECT_EQ(ConvertFromDib(block.data(), block.size() - 1, &other), 0);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
