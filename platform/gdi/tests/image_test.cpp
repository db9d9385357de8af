/*
 * Writes small pictures with libjpeg, libpng, giflib and the BMP writer under test, then checks
 * what header reading, decoding, scaling, palette making and thumbnails give back. Most pixels
 * come from functions of x and y, so the function that filled a file also says what decoding it
 * must return. Damaged files are mostly valid ones read back as bytes, patched or cut, and stored
 * under a new name; the BMP ones are built byte by byte. Surfaces hold 0xAARRGGBB pixels row by
 * row from the top. Success is 0, and refused files must give a negative code and no pixels.
 */
#include "platform/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "testkit/home.h"

namespace gdi = platform::gdi;
namespace fs = std::filesystem;

namespace {

using PixelFn = std::function<uint32_t(int, int)>;

// Four flat quadrants: red, green, blue, white.
uint32_t quadrants(int x, int y, int w, int h) {
  static const uint32_t kColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // The lower half adds 2 and the right half adds 1. In a 16 x 12 picture (13, 2) gives 1, green,
  // and (2, 9) gives 2, blue. With an odd size the spare column or row goes to the right or lower
  // half.
  return kColours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
}

// Feeds libjpeg one row at a time from px. A grey picture takes just the low byte of each pixel. A
// failed ASSERT in this helper and the other writers leaves the helper alone, not the test that
// called it, so the test runs on without the file.
void write_jpeg(const fs::path& path, int w, int h, const PixelFn& px, bool gray = false,
                bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard handler ends the whole process on a fatal library error, so nothing here checks
  // for one. err has to live as long as c, which points to it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = gray ? 1 : 3;
  c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first, while quality and progression
  // change the defaults and must come after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Wide enough for three bytes a pixel; a grey row uses the first w bytes.
  std::vector<unsigned char> row(size_t(w) * 3);
  // jpeg_write_scanlines moves next_scanline on, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    int y = int(c.next_scanline);
    for (int x = 0; x < w; ++x) {
      uint32_t p = px(x, y);
      if (gray) {
        row[size_t(x)] = uint8_t(p);
      } else {
        row[size_t(x) * 3] = uint8_t(p >> 16);
        row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
        row[size_t(x) * 3 + 2] = uint8_t(p);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Finishing writes out what the library still buffers, so the file is closed after it.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void write_png(const fs::path& path, int w, int h, const PixelFn& px, bool alpha) {
  png_image img;
  // libpng's simplified interface wants the structure zeroed apart from the version and the fields
  // filled in here.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(w);
  img.height = png_uint_32(h);
  // Blue first matches the pixel's own layout: byte k is bits 8k and up, and the alpha byte is
  // simply the fourth one. Without alpha the top byte is dropped.
  img.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  const int n = alpha ? 4 : 3;
  std::vector<unsigned char> data(size_t(w) * size_t(h) * size_t(n));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < n; ++k)
        data[(size_t(y) * size_t(w) + size_t(x)) * size_t(n) + size_t(k)] =
            uint8_t(px(x, y) >> (8 * k));
  // A row stride of 0 tells libpng that the rows follow each other without gaps.
  ASSERT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, data.data(), 0, nullptr));
}

// Builds the palette in order of first use, then writes the rows as palette positions. Alpha is
// masked off before colours are compared.
void write_gif(const fs::path& path, int w, int h, const PixelFn& px, bool interlace = false) {
  int error = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(g, nullptr);
  // A palette of the colours used (at most 16 in these tests).
  std::vector<uint32_t> colours;
  std::vector<GifPixelType> index(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = px(x, y) & 0xFFFFFF;
      auto it = std::find(colours.begin(), colours.end(), c);
      // insert is used for the iterator it returns: it stays good when the vector grows, and the
      // position is taken from it on the next line.
      if (it == colours.end()) it = colours.insert(colours.end(), c);
      index[size_t(y) * size_t(w) + size_t(x)] = GifPixelType(it - colours.begin());
    }
  // Must stand before the copy below, which would run past map with more than 16 colours.
  ASSERT_LE(colours.size(), 16u);
  GifColorType map[16] = {};
  for (size_t i = 0; i < colours.size(); ++i)
    map[i] = {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])};
  // giflib takes colour maps whose size is a power of two. The full 16 go in, with unused entries
  // black, and this gives the 4 bits a pixel that the header test expects.
  ColorMapObject* cm = GifMakeMapObject(16, map);
  EGifPutScreenDesc(g, w, h, 4, 0, cm);
  EGifPutImageDesc(g, 0, 0, w, h, interlace, nullptr);
  std::vector<int> order;
  if (interlace) {
    // The four passes of an interlaced GIF. For 12 rows the order is 0, 8, then 4, then 2, 6, 10,
    // then the odd rows.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < h; y += step[p]) order.push_back(y);
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  // giflib stores lines in the order they are handed over; the interlace flag just marks the file,
  // so the reordering has to happen here.
  for (int y : order) EGifPutLine(g, &index[size_t(y) * size_t(w)], w);
  GifFreeMapObject(cm);
  EGifCloseFile(g, &error);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void spit(const fs::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The checksum PNG puts after each chunk, worked out bit by bit. 0u - (c & 1) is all ones when the
// low bit is set and 0 otherwise, so the polynomial is mixed in for set bits alone.
uint32_t crc32(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}
// PNG stores numbers with the high byte first: 6000 is 0x1770 and becomes 00 00 17 70.
void put_be32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The largest difference in a single colour channel, alpha left out. 0xFF0000 against 0xF00A00
// differs by 15, 10 and 0, so the gap is 15.
int channel_gap(uint32_t a, uint32_t b) {
  int gap = 0;
  for (int k = 0; k < 3; ++k)
    gap = std::max(gap, std::abs(int(a >> (8 * k) & 0xFF) - int(b >> (8 * k) & 0xFF)));
  return gap;
}

// GoogleTest makes a new fixture object for each test, so dir is asked for afresh and tests do not
// share it.
class ImageTest : public ::testing::Test {
 protected:
  fs::path dir = testkit::make_temp_dir("gdi");
  fs::path at(const char* name) { return dir / name; }
};

}  // namespace

TEST_F(ImageTest, ReadsSizeDepthAndFormatOfEveryFormat) {
  // Binds the picture size, because quadrants needs it to find the halves while the writers call
  // with x and y alone.
  auto q = [](int w, int h) { return [w, h](int x, int y) { return quadrants(x, y, w, h); }; };
  write_jpeg(at("photo.jpg"), 640, 480, q(640, 480));
  write_jpeg(
      at("gray.jpg"), 33, 17, [](int x, int) { return uint32_t(x * 7); }, true);
  write_jpeg(at("prog.jpg"), 50, 40, q(50, 40), false, true);
  write_png(at("rgb.png"), 31, 20, q(31, 20), false);
  write_png(at("rgba.png"), 8, 9, q(8, 9), true);
  write_gif(at("pic.gif"), 21, 13, q(21, 13));
  gdi::Surface s;
  s.width = 7;
  s.height = 5;
  s.pixels.assign(35, 0xFF123456);
  ASSERT_EQ(gdi::write_bmp(at("b24.bmp"), s, 24), 0);
  ASSERT_EQ(gdi::write_bmp(at("b8.bmp"), s, 8), 0);

  struct Case {
    const char* file;
    int32_t w, h, bits, format;
    const char* name;
  };
  // bits is the depth stored in the file, not that of a decoded surface: 8 for grey JPEG, 32 for
  // PNG with alpha, 4 for the 16-colour GIF. A progressive JPEG reports the same format as a plain
  // one.
  const Case cases[] = {
      {"photo.jpg", 640, 480, 24, 10, "JFIF"}, {"gray.jpg", 33, 17, 8, 10, "JFIF"},
      {"prog.jpg", 50, 40, 24, 10, "JFIF"},    {"rgb.png", 31, 20, 24, 75, "PNG"},
      {"rgba.png", 8, 9, 32, 75, "PNG"},       {"pic.gif", 21, 13, 4, 2, "GIF"},
      {"b24.bmp", 7, 5, 24, 6, "BMP"},         {"b8.bmp", 7, 5, 8, 6, "BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    gdi::ImageInfo info;
    ASSERT_EQ(gdi::read_image_info(at(c.file), &info), 0);
    EXPECT_EQ(info.width, c.w);
    EXPECT_EQ(info.height, c.h);
    EXPECT_EQ(info.bits, c.bits);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.format_name, c.name);
    // A null info is allowed and still has the file checked.
    EXPECT_EQ(gdi::read_image_info(at(c.file), nullptr), 0);
  }
}

TEST_F(ImageTest, FormatNamesAndUnknownCodes) {
  EXPECT_STREQ(gdi::format_name(6), "BMP");
  EXPECT_STREQ(gdi::format_name(10), "JFIF");
  EXPECT_STREQ(gdi::format_name(30), "LEAD_NOLOSS");
  EXPECT_STREQ(gdi::format_name(76), "PSD");
  // A gap between known codes and a negative code both get a name instead of a null pointer.
  EXPECT_STREQ(gdi::format_name(7), "UNKNOWN");
  EXPECT_STREQ(gdi::format_name(-1), "UNKNOWN");
}

TEST_F(ImageTest, UnreadableFilesGiveACodeAndLeaveTheInformationUnset) {
  // The name says JPEG but the content does not, and the answer must be a format error, not a
  // failure to open.
  spit(at("notes.jpg"), {'h', 'e', 'l', 'l', 'o'});
  spit(at("empty.png"), {});
  gdi::ImageInfo info;
  // A marker value: if any of the failing calls below wrote to info, the 77 would be gone.
  info.width = 77;
  EXPECT_EQ(gdi::read_image_info(at("missing.jpg"), &info), gdi::kErrFileOpen);
  EXPECT_EQ(gdi::read_image_info(at("notes.jpg"), &info), gdi::kErrFormat);
  EXPECT_EQ(gdi::read_image_info(at("empty.png"), &info), gdi::kErrFormat);
  // A directory counts as a file of the wrong format, not as one that cannot be opened.
  EXPECT_EQ(gdi::read_image_info(dir, &info), gdi::kErrFormat);
  EXPECT_EQ(info.width, 77);
  EXPECT_TRUE(info.format_name.empty());
}

TEST_F(ImageTest, DecodesEveryFormatToTheSameColours) {
  const int w = 16, h = 12;
  // The literals repeat w and h, since the captureless lambda does not take them from outside;
  // change both together.
  auto q = [](int x, int y) { return quadrants(x, y, 16, 12); };
  write_jpeg(at("q.jpg"), w, h, q);
  write_png(at("q.png"), w, h, q, false);
  write_gif(at("q.gif"), w, h, q);
  write_gif(at("qi.gif"), w, h, q, true);
  gdi::Surface src;
  src.width = w;
  src.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.pixels.push_back(q(x, y));
  ASSERT_EQ(gdi::write_bmp(at("q24.bmp"), src, 24), 0);
  // Four colours fit an 8-bit palette with room to spare, so this file has to come back exactly,
  // like the 24-bit one.
  ASSERT_EQ(gdi::write_bmp(at("q8.bmp"), src, 8), 0);
  struct Case {
    const char* file;
    int tolerance;
  };
  // JPEG alone is lossy and gets a tolerance. The interlaced GIF must match too, which shows that
  // its rows are put back in order.
  for (const Case& c : {Case{"q.jpg", 40}, Case{"q.png", 0}, Case{"q.gif", 0}, Case{"qi.gif", 0},
                        Case{"q24.bmp", 0}, Case{"q8.bmp", 0}}) {
    SCOPED_TRACE(c.file);
    gdi::Surface s;
    ASSERT_EQ(gdi::decode_image(at(c.file), s), 0);
    ASSERT_EQ(s.width, w);
    ASSERT_EQ(s.height, h);
    // Sample away from the quadrant edges, where JPEG blurs.
    for (auto [x, y] : {std::pair{2, 2}, {13, 2}, {2, 9}, {13, 9}})
      EXPECT_LE(channel_gap(s.at(x, y), q(x, y)), c.tolerance) << x << "," << y;
  }
}

// The library's own reading of a JPEG file, as 0xFFRRGGBB pixels.
std::vector<uint32_t> libjpeg_pixels(const fs::path& path) {
  // Stays empty when the file cannot be opened, so the size comparison in the caller fails instead
  // of passing unnoticed.
  std::vector<uint32_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // Reading the header picks a default output space, so the choice goes between that call and the
  // start of decoding. RGB makes a grey file give three equal bytes a pixel.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<unsigned char> row(size_t(d.output_width) * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (size_t x = 0; x < d.output_width; ++x)
      out.push_back(0xFF000000u | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 |
                    row[x * 3 + 2]);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return out;
}

// A decoded JPEG is, pixel for pixel, what the library itself reads from the file: colour
// of an odd size (blocks cut at the edges, halved colour planes), grey, progressive, and a
// picture of several megabytes.
TEST_F(ImageTest, JpegPixelsAreTheLibrarysOwnReadingOfTheFile) {
  // Every channel changes from row to row, and red and green from column to column, so a shifted
  // block or a wrongly enlarged colour plane shows up. In the grey case the low byte, y * 5, is
  // what gets stored.
  const PixelFn busy = [](int x, int y) {
    return uint32_t((x * 7 + y * 3) & 0xFF) << 16 | uint32_t((x ^ y) & 0xFF) << 8 |
           uint32_t((y * 5) & 0xFF);
  };
  struct Case {
    const char* file;
    int w, h;
    bool gray, progressive;
  };
  for (const Case& c :
       {Case{"odd.jpg", 61, 37, false, false}, Case{"grey.jpg", 45, 29, true, false},
        Case{"steps.jpg", 50, 40, false, true}, Case{"large.jpg", 1500, 1000, false, false}}) {
    SCOPED_TRACE(c.file);
    write_jpeg(at(c.file), c.w, c.h, busy, c.gray, c.progressive);
    gdi::Surface s;
    ASSERT_EQ(gdi::decode_image(at(c.file), s), 0);
    ASSERT_EQ(s.width, c.w);
    ASSERT_EQ(s.height, c.h);
    const std::vector<uint32_t> want = libjpeg_pixels(at(c.file));
    ASSERT_EQ(s.pixels.size(), want.size());
    // mismatch walks the second range without knowing its end; the size check above makes that
    // allowed.
    auto [got_at, want_at] = std::mismatch(s.pixels.begin(), s.pixels.end(), want.begin());
    if (got_at != s.pixels.end()) {
      // Reports the first difference alone, so a wrong picture of 1.5 million pixels does not
      // flood the log. Position 100 in a picture 61 wide is (39, 1).
      const auto i = got_at - s.pixels.begin();
      ADD_FAILURE() << "pixel (" << i % c.w << ", " << i / c.w << ") is " << std::hex << *got_at
                    << ", the library reads " << *want_at;
    }
  }
}

TEST_F(ImageTest, FilesThatLieAboutTheirSizeAreRefused) {
  // BMP headers claiming more than the file holds or more than the limit.
  auto bmp_header = [](int32_t w, int32_t h, uint16_t bits) {
    // 1024 bytes hold 54 of headers and 970 for pixels, while 2000 x 2000 at 24 bits would need
    // 12,000,000.
    std::vector<unsigned char> b(1024, 0);
    b[0] = 'B';
    b[1] = 'M';
    // BMP numbers are stored low byte first, the reverse of put_be32.
    auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // Pixels start at 54, after a 14-byte file header and a 40-byte information header. Then come
    // width at 18, height at 22, the plane count at 26 and the depth at 28.
    put(10, 54);
    put(14, 40);
    put(18, uint32_t(w));
    put(22, uint32_t(h));
    b[26] = 1;
    b[28] = uint8_t(bits);
    return b;
  };
  // 100000 x 100000 is 10 thousand million pixels, more than 32 bits can count.
  spit(at("huge.bmp"), bmp_header(100000, 100000, 24));
  spit(at("short.bmp"), bmp_header(2000, 2000, 24));
  spit(at("negwidth.bmp"), bmp_header(-5, 10, 24));
  // A negative height means rows from the top down, but INT32_MIN has no positive counterpart to
  // turn it into.
  spit(at("intmin.bmp"), bmp_header(10, INT32_MIN, 24));
  spit(at("bits7.bmp"), bmp_header(4, 4, 7));

  // A real JPEG whose frame header is patched to a larger size.
  write_jpeg(at("small.jpg"), 16, 16, [](int, int) { return 0xFF808080u; });
  auto jpeg = slurp(at("small.jpg"));
  auto patch_jpeg = [&](uint16_t w, uint16_t h) {
    auto b = jpeg;
    // Looks for the baseline frame marker FF C0. After it come two length bytes and the precision,
    // then the height at 5 and the width at 7, high byte first. A progressive file has another
    // marker and would pass through unpatched.
    for (size_t i = 0; i + 8 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        b[i + 5] = uint8_t(h >> 8);
        b[i + 6] = uint8_t(h);
        b[i + 7] = uint8_t(w >> 8);
        b[i + 8] = uint8_t(w);
        break;
      }
    return b;
  };
  spit(at("huge.jpg"), patch_jpeg(65000, 65000));
  // 6000 x 6000 is a far smaller claim than the one before, but the coded data still covers just
  // 16 x 16.
  spit(at("liar.jpg"), patch_jpeg(6000, 6000));
  spit(at("cut.jpg"),
       std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3)));

  // A PNG whose header (with a correct checksum) claims 100000 x 100000 or 6000 x 6000.
  write_png(
      at("small.png"), 16, 16, [](int, int) { return 0xFF808080u; }, false);
  auto png = slurp(at("small.png"));
  auto patch_png = [&](uint32_t w, uint32_t h) {
    auto b = png;
    // Eight signature bytes and a four-byte length put the chunk type at 12, width at 16 and
    // height at 20. The checksum at 29 covers the type and 13 data bytes, hence 17. Without a new
    // one the file would be refused for its checksum and not for its size.
    put_be32(&b[16], w);
    put_be32(&b[20], h);
    put_be32(&b[29], crc32(&b[12], 17));
    return b;
  };
  spit(at("huge.png"), patch_png(100000, 100000));
  spit(at("liar.png"), patch_png(6000, 6000));
  // The closing chunk is 12 bytes, so cutting 20 also takes the checksum and the last bytes of the
  // chunk before it.
  spit(at("cut.png"), std::vector<unsigned char>(png.begin(), png.begin() + long(png.size() - 20)));

  // A GIF whose screen claims 30000 x 30000, and one cut inside its picture.
  write_gif(at("small.gif"), 16, 16, [](int x, int) { return x < 8 ? 0xFF000000u : 0xFFFFFFFFu; });
  auto gif = slurp(at("small.gif"));
  auto big = gif;
  // The screen size follows the six-byte signature, low byte first: 0x7530 is 30000, for the width
  // and then the height.
  big[6] = 0x30;
  big[7] = 0x75;
  big[8] = 0x30;
  big[9] = 0x75;
  spit(at("huge.gif"), big);
  spit(at("cut.gif"),
       std::vector<unsigned char>(gif.begin(), gif.begin() + long(gif.size() / 2 + 10)));

  for (const char* name :
       {"huge.bmp", "short.bmp", "negwidth.bmp", "intmin.bmp", "bits7.bmp", "huge.jpg", "liar.jpg",
        "cut.jpg", "huge.png", "liar.png", "cut.png", "huge.gif", "cut.gif"}) {
    SCOPED_TRACE(name);
    gdi::Surface s;
    EXPECT_LT(gdi::decode_image(at(name), s), 0);
    // A refused file must not leave a partly filled surface, nor, below, a started thumbnail file.
    EXPECT_TRUE(s.pixels.empty());
    EXPECT_LT(gdi::make_thumb(at(name), at("out.bmp"), 12, 9, 8, 6), 0);
    EXPECT_FALSE(fs::exists(at("out.bmp")));
  }
  // A shorter list: the cut files and the BMPs with a negative width, an extreme height or an odd
  // depth are tested by decoding alone.
  for (const char* name :
       {"huge.bmp", "short.bmp", "huge.jpg", "liar.jpg", "huge.png", "liar.png", "huge.gif"}) {
    gdi::ImageInfo info;
    EXPECT_LT(gdi::read_image_info(at(name), &info), 0) << name;
  }
}

TEST_F(ImageTest, AProgressiveJpegWithEndlesslyRepeatedScansIsRefused) {
  // Every scan, however short, costs a pass over the whole picture: repeating the last
  // one some thousand times made a file of a few hundred kilobytes take minutes.
  write_jpeg(
      at("prog.jpg"), 64, 48, [](int x, int) { return uint32_t(x * 4); }, true, true);
  const auto jpeg = slurp(at("prog.jpg"));
  // Finds the last start-of-scan marker, FF DA. Inside coded data a 0xFF byte is followed by 00 or
  // a restart marker, so this pair is not met there.
  size_t last_scan = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last_scan = i;
  ASSERT_GT(last_scan, 0u);
  auto repeated = [&](int copies) {
    // Each copy runs from the last scan marker up to the end marker, which is cut off here and put
    // back once after all copies; otherwise a reader would stop at the first one.
    std::vector<unsigned char> b(jpeg.begin(), jpeg.end() - 2);  // without the end marker
    for (int k = 0; k < copies; ++k)
      b.insert(b.end(), jpeg.begin() + long(last_scan), jpeg.end() - 2);
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
  };
  gdi::Surface original;
  ASSERT_EQ(gdi::decode_image(at("prog.jpg"), original), 0);

  // A file with more scans than usual still reads (each repeat refines the picture
  // again, so only its size is the original's).
  spit(at("some.jpg"), repeated(60));
  gdi::Surface some;
  ASSERT_EQ(gdi::decode_image(at("some.jpg"), some), 0);
  EXPECT_EQ(some.width, original.width);
  EXPECT_EQ(some.height, original.height);

  // The file is well formed, so it is the number of scans that must lead to refusal. 60 extra have
  // to pass and 400 have to fail, so a limit must lie between them.
  spit(at("endless.jpg"), repeated(400));
  gdi::Surface s;
  EXPECT_EQ(gdi::decode_image(at("endless.jpg"), s), gdi::kErrFormat);
  EXPECT_TRUE(s.pixels.empty());
  // The thumbnail goes through the same check and gives the decoder's own code on.
  EXPECT_EQ(gdi::make_thumb(at("endless.jpg"), at("out.bmp"), 12, 9, 24, gdi::kFormatBmp),
            gdi::kErrFormat);
  EXPECT_FALSE(fs::exists(at("out.bmp")));
}

TEST(ImageScale, AveragesWhenReducingAndInterpolatesWhenEnlarging) {
  gdi::Surface checker;
  checker.width = 4;
  checker.height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.pixels.push_back((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  // Each target pixel covers two black and two white ones, an average of 127.5; the gap of 1
  // accepts rounding either way.
  gdi::Surface half = gdi::scale(checker, 2, 2);
  ASSERT_EQ(half.pixels.size(), 4u);
  for (uint32_t px : half.pixels) EXPECT_LE(channel_gap(px, 0xFF808080u), 1);

  // An odd ratio (3 -> 2): the middle column is shared by both target pixels.
  gdi::Surface row;
  row.width = 3;
  row.height = 1;
  row.pixels = {0xFF000000u, 0xFF909090u, 0xFFFFFFFFu};
  gdi::Surface two = gdi::scale(row, 2, 1);
  EXPECT_LE(channel_gap(two.pixels[0], 0xFF303030u), 1);  // (0 + 0.5 * 0x90) / 1.5
  EXPECT_LE(channel_gap(two.pixels[1], 0xFFDADADAu), 1);  // (0.5 * 0x90 + 0xFF) / 1.5

  gdi::Surface flat;
  flat.width = 5;
  flat.height = 3;
  // Weights that did not add up to 1 would shift the colour. The sizes cover reducing, enlarging
  // and, with 2 x 7 from 5 x 3, one of each.
  flat.pixels.assign(15, 0xFF3A7B11u);
  for (auto [w, h] : {std::pair{1, 1}, {2, 7}, {12, 9}}) {
    gdi::Surface s = gdi::scale(flat, w, h);
    ASSERT_EQ(s.width, w);
    ASSERT_EQ(s.height, h);
    for (uint32_t px : s.pixels) EXPECT_EQ(px, 0xFF3A7B11u);
  }
  EXPECT_TRUE(gdi::scale(flat, 0, 5).pixels.empty());
}

TEST(ImagePalette, FewColoursAreKeptExactlyAndManyAreApproximatedClosely) {
  gdi::Surface few;
  few.width = 20;
  few.height = 10;
  // 200 different colours, none above 24 bits, so they fit 256 entries and must take the exact
  // path.
  for (int i = 0; i < 200; ++i)
    few.pixels.push_back(0xFF000000u | uint32_t(i * 0x010203 + 0x050000));
  gdi::Indexed q = gdi::quantize(few);
  ASSERT_LE(q.palette.size(), 256u);
  for (size_t i = 0; i < few.pixels.size(); ++i)
    EXPECT_EQ(q.palette[q.index[i]], few.pixels[i] & 0xFFFFFF) << i;

  // 256 x 64 gives 16384 different colours, far over the palette size, which forces the splitting
  // into boxes.
  gdi::Surface ramp;
  ramp.width = 256;
  ramp.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x)
      ramp.pixels.push_back(0xFF000000u | uint32_t(x) << 16 | uint32_t(y * 4) << 8 |
                            uint32_t(255 - x));
  q = gdi::quantize(ramp);
  EXPECT_EQ(q.palette.size(), 256u);
  double total = 0;
  for (size_t i = 0; i < ramp.pixels.size(); ++i)
    total += channel_gap(q.palette[q.index[i]], ramp.pixels[i]);
  // Limits the average gap, so single pixels may be further off.
  EXPECT_LT(total / double(ramp.pixels.size()), 8.0);
}

TEST_F(ImageTest, MakeThumbWritesAScaledBitmapOrStopsAtTheFirstFailure) {
  auto q = [](int x, int y) { return quadrants(x, y, 640, 480); };
  write_jpeg(at("photo.jpg"), 640, 480, q);
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const fs::path out = at(bits == 8 ? "PD12-120x120,8.bmp" : "PD12-120x120,24.bmp");
    // 120 x 90 keeps the shape of 640 x 480, so the quadrants stay where quadrants puts them.
    ASSERT_EQ(gdi::make_thumb(at("photo.jpg"), out, 120, 90, bits, gdi::kFormatBmp), 0);
    gdi::ImageInfo info;
    ASSERT_EQ(gdi::read_image_info(out, &info), 0);
    EXPECT_EQ(info.width, 120);
    EXPECT_EQ(info.height, 90);
    EXPECT_EQ(info.bits, bits);
    EXPECT_EQ(info.format, gdi::kFormatBmp);
    gdi::Surface s;
    ASSERT_EQ(gdi::decode_image(out, s), 0);
    // Both points lie well inside a quadrant, away from edges blurred by JPEG and scaling; 12
    // leaves room for what those and the palette change.
    EXPECT_LE(channel_gap(s.at(10, 10), 0xFFFF0000u), 12);
    EXPECT_LE(channel_gap(s.at(110, 80), 0xFFFFFFFFu), 12);
  }
  EXPECT_EQ(gdi::make_thumb(at("missing.jpg"), at("x.bmp"), 12, 9, 8, 6), gdi::kErrFileOpen);
  // The last two numbers are depth and format: 16 bits is refused, and so is 10, the JPEG code, as
  // an output format. An empty or enormous size is a bad parameter as well.
  EXPECT_EQ(gdi::make_thumb(at("photo.jpg"), at("x.bmp"), 12, 9, 16, 6), gdi::kErrBadParameter);
  EXPECT_EQ(gdi::make_thumb(at("photo.jpg"), at("x.bmp"), 12, 9, 8, 10), gdi::kErrBadParameter);
  EXPECT_EQ(gdi::make_thumb(at("photo.jpg"), at("x.bmp"), 0, 9, 8, 6), gdi::kErrBadParameter);
  EXPECT_EQ(gdi::make_thumb(at("photo.jpg"), at("x.bmp"), 100000, 100000, 8, 6),
            gdi::kErrBadParameter);
  // The failing calls above share this name, so one check covers them all.
  EXPECT_FALSE(fs::exists(at("x.bmp")));
  // The picture itself is good and the parameters are valid, so the missing directory has to show
  // up as a write error.
  EXPECT_EQ(gdi::make_thumb(at("photo.jpg"), dir / "no-such-dir" / "x.bmp", 12, 9, 8, 6),
            gdi::kErrWrite);
}

// A bitmap file of run-length encoded pixels: 4 palette colours (black, red, green, blue).
std::vector<unsigned char> rle_bmp(int w, int h, int bits, const std::vector<unsigned char>& runs) {
  // 70 bytes: file header, information header and four palette entries of 4 bytes. The runs start
  // right after, which is the offset stored at 10.
  std::vector<unsigned char> f(14 + 40 + 16, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, uint32_t(f.size() + runs.size()));
  put32(10, uint32_t(f.size()));
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  f[26] = 1;
  f[28] = uint8_t(bits);
  // The compression field: 1 stands for 8-bit runs and 2 for 4-bit runs.
  put32(30, bits == 8 ? 1 : 2);
  put32(34, uint32_t(runs.size()));
  // The number of palette entries; a 0 here would mean the full 256 at 8 bits, more than the file
  // holds.
  put32(46, 4);
  const uint32_t palette[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // Written low byte first, 0xFF0000 becomes 00 00 FF 00, the blue, green, red order of a BMP
  // palette.
  for (int i = 0; i < 4; ++i) put32(54 + size_t(i) * 4, palette[i]);
  f.insert(f.end(), runs.begin(), runs.end());
  return f;
}

TEST(ImageRuns, RunLengthEncodedBitmapsDecodeAndRunsThatLeaveThePictureAreRefused) {
  constexpr uint32_t K = 0xFF000000u, R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu;
  // bottom row: four red; middle: three as they stand (green, blue, red) then one green;
  // top: a move of one, two blue, the end (what the runs skip keeps the first colour)
  auto rle8 = rle_bmp(4, 3, 8, {4, 1, 0, 0, 0, 3, 2, 3, 1, 0, 1, 2, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1});
  gdi::Surface s;
  ASSERT_EQ(gdi::decode_image_memory(rle8.data(), rle8.size(), s), gdi::kImageOk);
  // The runs fill the picture from the bottom, while the surface lists the top row first. The
  // three literal pixels 2, 3, 1 are followed by a 0 that just fills up to an even count and is
  // not a pixel.
  EXPECT_EQ(s.pixels, (std::vector<uint32_t>{K, B, B, K, G, B, R, G, R, R, R, R}));
  // four bits: a run alternates its two pixels
  auto rle4 = rle_bmp(5, 1, 4, {5, 0x12, 0, 1});
  ASSERT_EQ(gdi::decode_image_memory(rle4.data(), rle4.size(), s), gdi::kImageOk);
  // 0x12 holds colours 1 and 2, high half first, so five pixels give 1, 2, 1, 2, 1.
  EXPECT_EQ(s.pixels, (std::vector<uint32_t>{R, G, R, G, R}));

  struct Bad {
    const char* what;
    std::vector<unsigned char> bytes;
  } bad[] = {
      {"a run past the row", rle_bmp(4, 1, 8, {5, 1, 0, 1})},
      {"pixels as they stand past the row", rle_bmp(4, 1, 8, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1})},
      {"a move out of the picture", rle_bmp(4, 2, 8, {0, 2, 9, 0, 0, 1})},
      {"a row above the top", rle_bmp(4, 1, 8, {0, 0, 1, 1, 0, 1})},
      {"no end mark", rle_bmp(4, 1, 8, {4, 1, 0, 0})},
      {"cut in an escape", rle_bmp(4, 1, 8, {0, 2, 1})},
      {"four-bit runs on eight bits", rle_bmp(4, 1, 4, {4, 1, 0, 1})},
  };
  // Picks the last entry by position, so a case added before it needs a new index here.
  bad[6].bytes[30] = 1;  // RLE8 claimed for a 4-bit picture
  for (const Bad& b : bad)
    EXPECT_EQ(gdi::decode_image_memory(b.bytes.data(), b.bytes.size(), s), gdi::kErrFormat)
        << b.what;
  // These runs are correct for a picture of 4 x 1. The negative height alone makes the file
  // invalid, as BMP does not allow compressed pixels stored from the top down.
  auto top_down = rle_bmp(4, 1, 8, {4, 1, 0, 1});
  top_down[22] = 0xFF, top_down[23] = 0xFF, top_down[24] = 0xFF, top_down[25] = 0xFF;  // height -1
  EXPECT_EQ(gdi::decode_image_memory(top_down.data(), top_down.size(), s), gdi::kErrFormat);
}
