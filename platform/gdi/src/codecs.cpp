// JPEG, PNG and GIF through libjpeg, libpng and giflib.
//
// Besides the fixed limits, each reader refuses a claimed size that the file cannot
// possibly hold: every format has a least number of bytes per pixel (a JPEG spends at
// least one bit on each 8x8 block, deflate expands at most 1032 times, LZW codes at most
// 4096 pixels per 12 bits), so a tiny file claiming a huge picture never gets an
// allocation of that size.
#include <sys/mman.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "codecs.h"

namespace platform::gdi::detail {

namespace {

int64_t file_size(std::FILE* f) {
  long here = std::ftell(f);
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size;
}

// Room for `count` pixels not yet touched. A photograph's pixels are tens of megabytes
// of fresh memory, and the first touch of each small page costs a fault (on a virtual
// machine several times the time it takes to decode the page's pixels): the whole large
// pages inside the room are asked to be large pages, a hint the system may ignore.
void reserve_pixels(std::vector<uint32_t>& pixels, size_t count) {
  pixels.reserve(count);
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(pixels.data());
  const uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (begin + count * sizeof(uint32_t)) & ~(kLarge - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// ---- JPEG ----------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A premature end of the data makes the library pad the picture with grey; we refuse
// the file instead. Other warnings (stray bytes between markers) are tolerated.
void jpeg_message(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpeg_fail(cinfo);
}

// A progressive file may repeat scans, each a few bytes long yet costing a pass over
// every block of the picture, so a file of some hundred kilobytes can keep the decoder
// busy for minutes. Encoders write about ten scans and the most elaborate scripts a few
// dozen; more than this is refused.
constexpr int kMaxScans = 100;

void jpeg_progress(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) jpeg_fail(cinfo);
}

struct JpegReader {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  JpegReader() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    err.mgr.emit_message = jpeg_message;
    err.mgr.output_message = [](j_common_ptr) {};
    progress.progress_monitor = jpeg_progress;
  }
  ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
  // After jpeg_create_decompress, which clears the structure.
  void start(std::FILE* f) {
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, f);
  }
};

// Header checks shared by info and decode; called inside the setjmp scope.
int32_t jpeg_check(jpeg_decompress_struct& cinfo, int64_t size) {
  int64_t w = cinfo.image_width, h = cinfo.image_height;
  int32_t rc = check_size(w, h);
  if (rc != kImageOk) return rc;
  if (w * h > size * 1024) return kErrFormat;
  return kImageOk;
}

}  // namespace

int32_t jpeg_info(std::FILE* f, ImageInfo& info) {
  int64_t size = file_size(f);
  JpegReader r;
  if (setjmp(r.err.jump)) return kErrFormat;
  jpeg_create_decompress(&r.cinfo);
  r.start(f);
  if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK) return kErrFormat;
  int32_t rc = jpeg_check(r.cinfo, size);
  if (rc != kImageOk) return rc;
  info.width = int32_t(r.cinfo.image_width);
  info.height = int32_t(r.cinfo.image_height);
  info.bits = r.cinfo.num_components >= 3 ? 24 : 8;
  info.format = kFormatJfif;
  return kImageOk;
}

int32_t jpeg_decode(std::FILE* f, Surface& out, int32_t min_w, int32_t min_h) {
  int64_t size = file_size(f);
  JpegReader r;
  // declared before setjmp: they stay valid (and are freed) after a jump
  std::vector<uint32_t> rows, pixels;
  if (setjmp(r.err.jump)) return kErrFormat;
  jpeg_create_decompress(&r.cinfo);
  r.cinfo.mem->max_memory_to_use = 400L * 1024 * 1024;
  r.start(f);
  if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK) return kErrFormat;
  int32_t rc = jpeg_check(r.cinfo, size);
  if (rc != kImageOk) return rc;
  const bool cmyk = r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK;
  r.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // Decode at a reduced scale (the library averages whole blocks) while the result
  // still covers the size asked for.
  if (min_w > 0 && min_h > 0) {
    unsigned denom = 8;
    while (denom > 1 && ((r.cinfo.image_width + denom - 1) / denom < unsigned(min_w) ||
                         (r.cinfo.image_height + denom - 1) / denom < unsigned(min_h)))
      denom /= 2;
    r.cinfo.scale_num = 1;
    r.cinfo.scale_denom = denom;
  }
  jpeg_start_decompress(&r.cinfo);
  const int32_t w = int32_t(r.cinfo.output_width), h = int32_t(r.cinfo.output_height);
  // Each row goes once into memory not touched before (no filling first), straight from
  // the library's own conversion where its bytes are our pixels: B, G, R and 0xFF read as
  // one little-endian word.
  reserve_pixels(pixels, size_t(w) * size_t(h));
  rows.resize(size_t(w));
  constexpr bool kSameBytes = std::endian::native == std::endian::little;
  while (r.cinfo.output_scanline < r.cinfo.output_height) {
    JSAMPROW at[1] = {reinterpret_cast<JSAMPROW>(rows.data())};
    if (jpeg_read_scanlines(&r.cinfo, at, 1) != 1) return kErrFormat;
    if (cmyk || !kSameBytes) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(rows.data());
      for (int32_t x = 0; x < w; ++x) {
        const unsigned char* p = &bytes[size_t(x) * 4];
        if (cmyk) {
          // Stored inverted, as Adobe writes it.
          unsigned k = p[3];
          unsigned red = p[0] * k / 255, green = p[1] * k / 255, blue = p[2] * k / 255;
          rows[size_t(x)] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        } else {
          rows[size_t(x)] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
      }
    }
    pixels.insert(pixels.end(), rows.begin(), rows.end());
  }
  jpeg_finish_decompress(&r.cinfo);
  out.width = w;
  out.height = h;
  out.pixels = std::move(pixels);
  return kImageOk;
}

// ---- PNG -----------------------------------------------------------------------

namespace {

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader() {
    png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    if (png) info = png_create_info_struct(png);
  }
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Reads the header inside the caller's setjmp scope.
int32_t png_header(PngReader& r, std::FILE* f, int64_t size, ImageInfo& info) {
  png_init_io(r.png, f);
  png_set_user_limits(r.png, uint32_t(kMaxSide), uint32_t(kMaxSide));
  png_read_info(r.png, r.info);
  int64_t w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
  int32_t rc = check_size(w, h);
  if (rc != kImageOk) return rc;
  const int depth = png_get_bit_depth(r.png, r.info);
  const int channels = png_get_channels(r.png, r.info);
  const int64_t row_bytes = 1 + (w * depth * channels + 7) / 8;
  if (row_bytes * h > size * 1032) return kErrFormat;
  info.width = int32_t(w);
  info.height = int32_t(h);
  info.bits = depth * channels;
  info.format = kFormatPng;
  return kImageOk;
}

}  // namespace

int32_t png_info(std::FILE* f, ImageInfo& info) {
  int64_t size = file_size(f);
  PngReader r;
  if (!r.info) return kErrFormat;
  if (setjmp(png_jmpbuf(r.png))) return kErrFormat;
  return png_header(r, f, size, info);
}

int32_t png_decode(std::FILE* f, Surface& out) {
  int64_t size = file_size(f);
  PngReader r;
  if (!r.info) return kErrFormat;
  // Objects with destructors live outside the setjmp scope: an error jumps over
  // everything declared after it.
  std::vector<png_bytep> rows;
  ImageInfo info;
  if (setjmp(png_jmpbuf(r.png))) return kErrFormat;
  int32_t rc = png_header(r, f, size, info);
  if (rc != kImageOk) return rc;
  png_set_expand(r.png);
  png_set_strip_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != size_t(info.width) * 4) return kErrFormat;
  out.width = info.width;
  out.height = info.height;
  out.pixels.assign(size_t(info.width) * size_t(info.height), 0);
  rows.resize(size_t(info.height));
  for (int32_t y = 0; y < info.height; ++y)
    rows[size_t(y)] = reinterpret_cast<png_bytep>(&out.pixels[size_t(y) * size_t(info.width)]);
  png_read_image(r.png, rows.data());
  png_read_end(r.png, nullptr);
  return kImageOk;
}

// ---- GIF -----------------------------------------------------------------------

namespace {

int gif_read(GifFileType* gif, GifByteType* buf, int len) {
  return int(std::fread(buf, 1, size_t(len), static_cast<std::FILE*>(gif->UserData)));
}

struct GifReader {
  GifFileType* gif = nullptr;
  explicit GifReader(std::FILE* f) {
    int error = 0;
    gif = DGifOpen(f, gif_read, &error);
  }
  ~GifReader() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

int32_t gif_check(GifFileType* gif, int64_t size) {
  int32_t rc = check_size(gif->SWidth, gif->SHeight);
  if (rc != kImageOk) return rc;
  if (int64_t(gif->SWidth) * gif->SHeight > size * 4096) return kErrFormat;
  return kImageOk;
}

}  // namespace

int32_t gif_info(std::FILE* f, ImageInfo& info) {
  int64_t size = file_size(f);
  GifReader r(f);
  if (!r.gif) return kErrFormat;
  int32_t rc = gif_check(r.gif, size);
  if (rc != kImageOk) return rc;
  info.width = r.gif->SWidth;
  info.height = r.gif->SHeight;
  info.bits = r.gif->SColorMap ? r.gif->SColorMap->BitsPerPixel : 8;
  info.format = kFormatGif;
  return kImageOk;
}

int32_t gif_decode(std::FILE* f, Surface& out) {
  int64_t size = file_size(f);
  GifReader r(f);
  if (!r.gif) return kErrFormat;
  GifFileType* gif = r.gif;
  int32_t rc = gif_check(gif, size);
  if (rc != kImageOk) return rc;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return kErrFormat;
    if (type == TERMINATE_RECORD_TYPE) return kErrFormat;  // no picture at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return kErrFormat;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return kErrFormat;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return kErrFormat;
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0 || d.Width > kMaxSide || d.Height > kMaxSide)
      return kErrFormat;
    const int32_t sw = gif->SWidth, sh = gif->SHeight;
    // with a transparent colour, what is not drawn shows through (alpha 0)
    uint32_t background = transparent >= 0 ? 0x00000000u : 0xFF000000u;
    out.width = sw;
    out.height = sh;
    out.pixels.assign(size_t(sw) * size_t(sh), background);
    std::vector<GifPixelType> line(size_t(d.Width));
    std::vector<int32_t> order;
    if (d.Interlace) {
      static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < d.Height; y += kStep[pass]) order.push_back(y);
    } else {
      for (int32_t y = 0; y < d.Height; ++y) order.push_back(y);
    }
    for (int32_t row : order) {
      if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return kErrFormat;
      const int64_t y = int64_t(d.Top) + row;
      if (y < 0 || y >= sh) continue;
      for (int32_t x = 0; x < d.Width; ++x) {
        const int64_t sx = int64_t(d.Left) + x;
        const int index = line[size_t(x)];
        if (sx < 0 || sx >= sw || index == transparent) continue;
        if (index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        out.pixels[size_t(y) * size_t(sw) + size_t(sx)] =
            0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
      }
    }
    return kImageOk;
  }
}

}  // namespace platform::gdi::detail

namespace platform::gdi {

int32_t write_png(const std::string& path, const Surface& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height))
    return kErrNoImage;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return kErrWrite;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Objects with destructors live outside the setjmp scope.
  std::vector<unsigned char> row(size_t(image.width) * 3);
  bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y) {
      const uint32_t* in = image.pixels.data() + size_t(y) * size_t(image.width);
      for (int32_t x = 0; x < image.width; ++x) {
        row[size_t(x) * 3] = uint8_t(in[x] >> 16);
        row[size_t(x) * 3 + 1] = uint8_t(in[x] >> 8);
        row[size_t(x) * 3 + 2] = uint8_t(in[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::remove(path.c_str());
    return kErrWrite;
  }
  return kImageOk;
}

}  // namespace platform::gdi
