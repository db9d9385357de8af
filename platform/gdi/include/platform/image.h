// Image files: read their size, depth and format, decode them to a 32-bit surface,
// scale, and write Windows bitmaps at 8 bits (palette) or 24 bits.
//
// Every decoder checks the sizes a file claims against the file itself and against
// kMaxPixels before it allocates anything, so a damaged or lying file is refused with
// an error code rather than crashing or allocating without bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace platform::gdi {

// Format codes of the imaging interface the catalogue uses (6 is BMP).
enum FormatCode : int32_t {
  kFormatPcx = 1,
  kFormatGif = 2,
  kFormatTif = 3,
  kFormatBmp = 6,
  kFormatJfif = 10,
  kFormatPng = 75,
};

// The name of a format code; a code outside the known table gives "UNKNOWN" (never empty).
const char* format_name(int32_t code);

// Result codes: 0 is success, every failure is negative and fits 16 bits.
enum ImageError : int32_t {
  kImageOk = 0,
  kErrFileOpen = -1,      // the file cannot be opened or read
  kErrFormat = -2,        // not a format we read, or a damaged file
  kErrTooLarge = -3,      // claims a size over kMaxPixels / kMaxSide
  kErrBadParameter = -4,  // size or depth asked for is unusable
  kErrWrite = -5,         // the target cannot be written
  kErrNoImage = -6,       // nothing loaded
};

inline constexpr int64_t kMaxSide = 32767;
inline constexpr int64_t kMaxPixels = 40'000'000;  // 160 MB as a 32-bit surface

struct ImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;    // bits per pixel as stored in the file
  int32_t format = 0;  // FormatCode
  std::string format_name;
};

// Reads only the header: size, depth, format. Leaves `info` untouched on failure.
int32_t read_image_info(const std::string& path, ImageInfo* info);

// Decodes the whole image (the first frame of a GIF). A GIF's transparent pixels (and
// what its frame does not cover) come out with alpha 0; every other pixel is opaque. When
// min_width/min_height are given, a JPEG may be decoded at a reduced scale that is still at least
// that large.
int32_t decode_image(const std::string& path, Surface& out, int32_t min_width = 0,
                     int32_t min_height = 0);

// The same from an image file held in memory (a resource's bytes).
int32_t decode_image_memory(const void* data, size_t size, Surface& out);

// Good-quality resampling: area averaging when reducing, bilinear when enlarging.
Surface scale(const Surface& src, int32_t width, int32_t height);

// Writes an uncompressed bitmap file of 24 bits, or 8 bits with a median-cut palette
// of up to 256 colours made from the image itself.
int32_t write_bmp(const std::string& path, const Surface& image, int32_t bits);

// Writes a PNG of 8-bit RGB channels (alpha is dropped): captures and golden pictures.
int32_t write_png(const std::string& path, const Surface& image);

// The median-cut palette and the index of every pixel in it (used by write_bmp).
struct Indexed {
  std::vector<uint32_t> palette;  // 0x00RRGGBB, at most 256
  std::vector<uint8_t> index;     // one per pixel
};
Indexed quantize(const Surface& image, int max_colours = 256);

// Loads `source`, scales it to width x height and saves it to `target` as `format`
// (only kFormatBmp is written) at `bits` (8 or 24). 0 on success.
int32_t make_thumb(const std::string& source, const std::string& target, int32_t width,
                   int32_t height, int32_t bits, int32_t format);

}  // namespace platform::gdi
