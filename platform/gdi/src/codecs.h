// Per-format readers behind platform/image.h.
#pragma once

#include <cstdio>

#include "platform/image.h"

namespace platform::gdi::detail {

// Checks a claimed size against the limits; kImageOk when acceptable.
int32_t check_size(int64_t width, int64_t height);

int32_t jpeg_info(std::FILE* f, ImageInfo& info);
int32_t jpeg_decode(std::FILE* f, Surface& out, int32_t min_w, int32_t min_h);
int32_t png_info(std::FILE* f, ImageInfo& info);
int32_t png_decode(std::FILE* f, Surface& out);
int32_t gif_info(std::FILE* f, ImageInfo& info);
int32_t gif_decode(std::FILE* f, Surface& out);
int32_t bmp_info(std::FILE* f, ImageInfo& info);
int32_t bmp_decode(std::FILE* f, Surface& out);

}  // namespace platform::gdi::detail
