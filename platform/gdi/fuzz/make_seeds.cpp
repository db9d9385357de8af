// Writes the image_fuzz seed corpus: small pictures of every layout the readers take,
// and damaged copies (cut short, or claiming a size they do not hold). Run by hand when
// the seeds need remaking:
//   c++ -std=c++20 make_seeds.cpp -ljpeg -lpng -lgif -o /tmp/make_seeds && /tmp/make_seeds corpus
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

using Bytes = std::vector<unsigned char>;

namespace {

// Makes small BMP, JPEG, PNG and GIF pictures and writes each as a seed file. BMP bytes are laid
// out by hand, while the other formats are encoded by their libraries into a temporary file in the
// same directory, which is read back and removed. Every path is joined to this one string, so main
// sets it before it calls a builder or save. Damaged seeds are made from finished pictures, either
// by dropping the tail or by overwriting the size fields in the header while the pixel data stays
// small.
std::string dir;

// A file that cannot be opened ends the program with status 1, so a wrong directory shows at the
// first seed.
void save(const char* name, const Bytes& b) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) std::exit(1);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

Bytes load(const std::string& path) {
  Bytes b;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::exit(1);
  // An int, not a char, so that a data byte of 0xFF stays distinct from EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return b;
}

// Copies the first n bytes and leaves the source whole, so callers can go on to patch it. An n
// beyond the end gives a full copy.
Bytes cut(const Bytes& b, size_t n) {
  return Bytes(b.begin(), b.begin() + long(std::min(n, b.size())));
}

// A colour pattern: four quadrants with a gradient.
unsigned char channel(int x, int y, int c) {
  // Wraps at 256: x 3, y 2, c 1 gives 111 + 182 + 50 = 343, stored as 87.
  return static_cast<unsigned char>((x * 37 + y * 91 + c * 50) & 0xFF);
}

// Writes low byte first, whatever the host's order: 30000 (0x7530) becomes 30 75 00 00. The vector
// must already reach at + 4, as nothing here grows it.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

Bytes bmp(int w, int h, int bits, bool top_down = false, uint32_t compression = 0) {
  const int colours = bits <= 8 ? 1 << bits : 0;
  // The 14-byte file header and 40-byte info header come first, then four bytes per palette entry.
  // One bit per pixel has 2 colours, so its pixels start at 54 + 8 = 62; above 8 bits there is no
  // palette.
  const uint32_t offset = 54 + uint32_t(colours) * 4;
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, rounded up to 4
  // words, or 16 bytes.
  const int stride = ((w * bits + 31) / 32) * 4;
  Bytes b(offset + size_t(stride) * size_t(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, offset);
  put32(b, 14, 40);
  put32(b, 18, uint32_t(w));
  // A negative height marks rows stored from the top down; the cast keeps its two's complement
  // bits.
  put32(b, 22, uint32_t(top_down ? -h : h));
  put16(b, 26, 1);
  put16(b, 28, uint16_t(bits));
  put32(b, 30, compression);
  // The step is 255 for 2 colours, 17 for 16 and 1 for 256, so the last entry is scaled by 255 at
  // each depth.
  for (int i = 0; i < colours; ++i)
    put32(b, 54 + size_t(i) * 4, uint32_t(i * 0x010203 * (255 / std::max(1, colours - 1))));
  // Fills bytes, not pixels, so the row padding gets the pattern too and one loop serves every
  // depth.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x)
      b[offset + size_t(y) * size_t(stride) + size_t(x)] = channel(x, y, 0);
  return b;
}

// The older layout: a 12-byte header with 16-bit width and height, and palette entries of three
// bytes instead of four. Pixels start at 26 + 768 = 794.
Bytes os2_bmp(int w, int h) {
  const int stride = ((w * 8 + 31) / 32) * 4;
  const uint32_t offset = 26 + 256 * 3;
  Bytes b(offset + size_t(stride) * size_t(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, offset);
  put32(b, 14, 12);
  put16(b, 18, uint16_t(w));
  put16(b, 20, uint16_t(h));
  put16(b, 22, 1);
  put16(b, 24, 8);
  for (int i = 0; i < 256; ++i) b[26 + size_t(i) * 3] = uint8_t(i);
  for (size_t i = offset; i < b.size(); ++i) b[i] = uint8_t(i * 7);
  return b;
}

// The component count must suit the colour space (3 for RGB, 1 for grey, 4 for CMYK), since it
// also sets the row length the library reads.
Bytes jpeg(int w, int h, J_COLOR_SPACE space, int components, bool progressive, int quality = 75) {
  const std::string path = dir + "/.tmp.jpg";
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = space;
  // Needs the input colour space set first, and resets the other parameters, so quality and
  // progression have to follow it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(w) * size_t(components));
  // The library advances next_scanline as it takes each row, which is what ends the loop.
  while (c.next_scanline < c.image_height) {
    const int y = int(c.next_scanline);
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k)
        row[size_t(x) * size_t(components) + size_t(k)] = channel(x, y, k);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  Bytes b = load(path);
  std::remove(path.c_str());
  return b;
}

Bytes png(int w, int h, int depth, int colour_type, bool interlace) {
  const std::string path = dir + "/.tmp.png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  png_init_io(p, f);
  png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), depth, colour_type,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
      palette[i] = {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)};
    png_set_PLTE(p, info, palette, 16);
    // Covers only the first four palette entries; the other twelve stay opaque.
    png_byte alpha[4] = {0, 64, 128, 255};
    png_set_tRNS(p, info, alpha, 4, nullptr);
  }
  png_write_info(p, info);
  int channels = 1;
  if (colour_type == PNG_COLOR_TYPE_RGB) channels = 3;
  if (colour_type == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
  if (colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
  // Rounds bits up to whole bytes: 9 grey pixels of 2 bits are 18 bits, so 3 bytes.
  const size_t row_bytes = (size_t(w) * size_t(depth) * size_t(channels) + 7) / 8;
  // All rows are allocated before their addresses are taken and none is resized later, so the
  // pointers hold until the picture is written.
  std::vector<Bytes> rows(static_cast<size_t>(h), Bytes(row_bytes));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < h; ++y) {
    for (size_t x = 0; x < row_bytes; ++x) rows[size_t(y)][x] = channel(int(x), y, 1);
    // The palette has 16 entries, so each one-byte index is held to 0 to 15.
    if (colour_type == PNG_COLOR_TYPE_PALETTE && depth == 8)
      for (auto& v : rows[size_t(y)]) v &= 15;
    pointers.push_back(rows[size_t(y)].data());
  }
  // Takes the whole picture at once because the interlaced case goes over the rows in several
  // passes.
  png_write_image(p, pointers.data());
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  // Closing hands over what stdio still buffers, so it comes before the file is read back.
  std::fclose(f);
  Bytes b = load(path);
  std::remove(path.c_str());
  return b;
}

// left/top place the picture inside a screen of sw x sh; transparent < 0 means none.
Bytes gif(int sw, int sh, int left, int top, int w, int h, bool interlace, int transparent,
          bool local_map) {
  const std::string path = dir + "/.tmp.gif";
  int error = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
  GifColorType map[16];
  for (int i = 0; i < 16; ++i) map[i] = {uint8_t(i * 16), uint8_t(i * 8), uint8_t(255 - i * 16)};
  ColorMapObject* cm = GifMakeMapObject(16, map);
  // The transparency extension belongs to the 89a version, and the version goes out with the
  // screen descriptor, so it is chosen before that.
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, sw, sh, 4, 0, local_map ? nullptr : cm);
  // A graphics control block applies to the image that follows it, so it is written ahead of the
  // image descriptor.
  if (transparent >= 0) {
    GraphicsControlBlock gcb = {};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
  }
  EGifPutImageDesc(g, left, top, w, h, interlace, local_map ? cm : nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    // Keeps each index inside the 16-entry map.
    for (int x = 0; x < w; ++x) line[size_t(x)] = GifPixelType((x + y) & 15);
    EGifPutLine(g, line.data(), w);
  }
  GifFreeMapObject(cm);
  EGifCloseFile(g, &error);
  Bytes b = load(path);
  std::remove(path.c_str());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  dir = argv[1];

  save("bmp1", bmp(13, 5, 1));
  save("bmp4", bmp(9, 4, 4));
  save("bmp8", bmp(8, 6, 8));
  save("bmp16", bmp(5, 3, 16));
  save("bmp24", bmp(5, 3, 24));
  save("bmp24_top_down", bmp(6, 4, 24, true));
  save("bmp32_bitfields", bmp(4, 4, 32, false, 3));
  save("bmp_core", os2_bmp(6, 3));
  Bytes b = bmp(30, 20, 24);
  // Rows are 90 bytes of pixels and 2 of padding, so losing 7 bytes takes the padding and the last
  // 5 pixel bytes.
  save("bmp_cut", cut(b, b.size() - 7));
  Bytes liar = bmp(4, 4, 24);
  // Overwrites the width and height that bmp() put at 18 and 22; the data still covers 4 x 4.
  put32(liar, 18, 30000);
  put32(liar, 22, 30000);
  save("bmp_liar", liar);

  save("jpeg", jpeg(16, 16, JCS_RGB, 3, false));
  save("jpeg_gray", jpeg(17, 9, JCS_GRAYSCALE, 1, false));
  save("jpeg_progressive", jpeg(20, 12, JCS_RGB, 3, true));
  save("jpeg_cmyk", jpeg(8, 8, JCS_CMYK, 4, false));
  Bytes j = jpeg(24, 24, JCS_RGB, 3, false);
  save("jpeg_cut", cut(j, j.size() * 2 / 3));
  // Looks for the baseline frame header, FF C0. Length and precision take the next three bytes,
  // then come height and width, high byte first. The i + 8 bound keeps the writes inside the file.
  for (size_t i = 0; i + 8 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xC0) {
      j[i + 5] = 0x17;  // 6000 x 6000
      j[i + 6] = 0x70;
      j[i + 7] = 0x17;
      j[i + 8] = 0x70;
      break;
    }
  save("jpeg_liar", j);

  save("png_rgb", png(11, 7, 8, PNG_COLOR_TYPE_RGB, false));
  save("png_rgba16", png(5, 5, 16, PNG_COLOR_TYPE_RGB_ALPHA, false));
  save("png_gray2", png(9, 3, 2, PNG_COLOR_TYPE_GRAY, false));
  save("png_gray_alpha", png(4, 4, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false));
  save("png_palette_trns", png(10, 6, 8, PNG_COLOR_TYPE_PALETTE, false));
  save("png_interlaced", png(13, 11, 8, PNG_COLOR_TYPE_RGB, true));
  Bytes p = png(16, 16, 8, PNG_COLOR_TYPE_RGB, false);
  // Takes the 12-byte end chunk and the last 8 bytes of the chunk before it.
  save("png_cut", cut(p, p.size() - 20));

  save("gif", gif(16, 12, 0, 0, 16, 12, false, -1, false));
  save("gif_interlaced", gif(9, 11, 0, 0, 9, 11, true, -1, false));
  save("gif_frame_offset_transparent", gif(12, 12, 3, 2, 6, 5, false, 4, true));
  // The frame runs from 5 to 11 both ways on a screen of 8, so part of it falls outside.
  save("gif_frame_outside", gif(8, 8, 5, 5, 6, 6, false, -1, false));
  Bytes g = gif(16, 16, 0, 0, 16, 16, false, -1, false);
  save("gif_cut", cut(g, g.size() / 2 + 10));
  // Width and height follow the six signature bytes, low byte first. The frame itself still says
  // 16 x 16.
  g[6] = 0x30;  // a screen of 30000 x 30000
  g[7] = 0x75;
  g[8] = 0x30;
  g[9] = 0x75;
  save("gif_liar", g);

  save("empty", Bytes());
  save("bmp_signature_only", Bytes{'B', 'M'});
  return 0;
}
