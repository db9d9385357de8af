/*
 * Reads picture headers and pixels and writes BMP thumbnails. Both reading paths open a stream,
 * pick the format from its leading bytes, rewind and hand the stream to that format's reader in
 * codecs.h. Results are built in a local object and reach the caller only on success, so a failed
 * call leaves the output as it was. Thumbnails chain the decoder, the scaler and the BMP writer.
 */
#include "platform/image.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "codecs.h"

namespace platform::gdi {

namespace {

// unique_ptr skips the deleter for a null pointer, so fclose is not called after a failed open.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct NameOfCode {
  int32_t code;
  const char* name;
};

// Lists more codes than sniff can recognise, and has gaps: format_name(7) finds no entry and gives
// "UNKNOWN".
constexpr NameOfCode kNames[] = {
    {1, "PCX"},          {2, "GIF"},        {3, "TIF"},          {4, "TGA"},
    {5, "CMP"},          {6, "BMP"},        {10, "JFIF"},        {11, "JTIF"},
    {14, "OS2"},         {15, "WMF"},       {16, "EPS"},         {17, "TIFLZW"},
    {20, "LEAD"},        {21, "LEAD1JFIF"}, {22, "LEAD1JTIF"},   {23, "LEAD2JFIF"},
    {24, "LEAD2JTIF"},   {25, "CCITT"},     {26, "LEAD1BIT"},    {27, "CCITT_G3_1D"},
    {28, "CCITT_G3_2D"}, {29, "CCITT_G4"},  {30, "LEAD_NOLOSS"}, {50, "CALS"},
    {51, "MAC"},         {52, "IMG"},       {53, "MSP"},         {54, "WPG"},
    {55, "RAS"},         {56, "PCT"},       {57, "PCD"},         {58, "DXF"},
    {59, "AVI"},         {60, "WAV"},       {61, "FLI"},         {62, "CGM"},
    {63, "EPSTIFF"},     {64, "EPSWMF"},    {65, "CMPNOLOSS"},   {66, "FAX_G3_1D"},
    {67, "FAX_G3_2D"},   {68, "FAX_G4"},    {69, "G3_1D"},       {70, "WFX_G4"},
    {71, "ICA_G3_1D"},   {72, "ICA_G3_2D"}, {73, "ICA_G4"},      {74, "OS2_2"},
    {75, "PNG"},         {76, "PSD"},
};

// Recognises the format by the first bytes of the file, never by its name.
int32_t sniff(std::FILE* f) {
  unsigned char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  // The readers get this same stream and must start at byte 0, not after the bytes read here.
  std::rewind(f);
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return kFormatJfif;
  if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return kFormatPng;
  if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return kFormatGif;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return kFormatBmp;
  // Zero matches no case in the callers' switches, so their preset kErrFormat stands.
  return 0;
}

File open_file(const std::string& path) {
  return File(std::fopen(path.c_str(), "rbe"));
}  // e: close-on-exec

}  // namespace

const char* format_name(int32_t code) {
  for (const auto& entry : kNames)
    if (entry.code == code) return entry.name;
  return "UNKNOWN";
}

namespace detail {
// The side limits are tested before the product, and || stops at the first hit, so the 64-bit
// multiplication only sees sides within kMaxSide.
int32_t check_size(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return kErrFormat;
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return kErrTooLarge;
  return kImageOk;
}
}  // namespace detail

// The dimensions are checked after the reader succeeds, so an oversized picture gives kErrTooLarge
// here. A null info is allowed and turns the call into a plain check of the file.
int32_t read_image_info(const std::string& path, ImageInfo* info) {
  File f = open_file(path);
  if (!f) return kErrFileOpen;
  ImageInfo read;
  int32_t rc = kErrFormat;
  switch (sniff(f.get())) {
    case kFormatJfif: rc = detail::jpeg_info(f.get(), read); break;
    case kFormatPng: rc = detail::png_info(f.get(), read); break;
    case kFormatGif: rc = detail::gif_info(f.get(), read); break;
    case kFormatBmp: rc = detail::bmp_info(f.get(), read); break;
    default: break;
  }
  if (rc != kImageOk) return rc;
  rc = detail::check_size(read.width, read.height);
  if (rc != kImageOk) return rc;
  read.format_name = format_name(read.format);
  if (info) *info = read;
  return kImageOk;
}

namespace {
// Only the JPEG decoder receives the minimum size; the other three ignore it.
int32_t decode_file(std::FILE* file, Surface& out, int32_t min_width, int32_t min_height) {
  Surface image;
  int32_t rc = kErrFormat;
  switch (sniff(file)) {
    case kFormatJfif: rc = detail::jpeg_decode(file, image, min_width, min_height); break;
    case kFormatPng: rc = detail::png_decode(file, image); break;
    case kFormatGif: rc = detail::gif_decode(file, image); break;
    case kFormatBmp: rc = detail::bmp_decode(file, image); break;
    default: break;
  }
  if (rc != kImageOk) return rc;
  out = std::move(image);
  return kImageOk;
}
}  // namespace

int32_t decode_image(const std::string& path, Surface& out, int32_t min_width, int32_t min_height) {
  File f = open_file(path);
  if (!f) return kErrFileOpen;
  return decode_file(f.get(), out, min_width, min_height);
}

// The buffer is opened for reading only, which is why casting away const is sound. It needs to
// stay valid just until the call returns.
int32_t decode_image_memory(const void* data, size_t size, Surface& out) {
  if (!data || size == 0) return kErrFormat;
  File f(fmemopen(const_cast<void*>(data), size, "rb"));
  if (!f) return kErrFileOpen;
  return decode_file(f.get(), out, 0, 0);
}

int32_t make_thumb(const std::string& source, const std::string& target, int32_t width,
                   int32_t height, int32_t bits, int32_t format) {
  // All arguments are judged before the source is opened, so asking for 32 bits gives
  // kErrBadParameter even if the source does not exist. An oversized target is also reported as
  // kErrBadParameter, not as kErrTooLarge.
  if (width <= 0 || height <= 0 || detail::check_size(width, height) != kImageOk)
    return kErrBadParameter;
  if (format != kFormatBmp || (bits != 8 && bits != 24)) return kErrBadParameter;
  Surface image;
  int32_t rc = decode_image(source, image, width, height);
  if (rc != kImageOk) return rc;
  Surface scaled = scale(image, width, height);
  return write_bmp(target, scaled, bits);
}

}  // namespace platform::gdi
