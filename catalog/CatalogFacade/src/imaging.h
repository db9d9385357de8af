// The imaging host: reads an image file's size, depth and format, and makes a scaled
// bitmap of it. One per root, made when the root opens its database.
#pragma once

#include <platform/image.h>
#include <platform/paths.h>

#include <string>

namespace catalogfacade {

struct CImageInfo {
  LONG width = 0, height = 0, bits = 0, format = 0;
  std::string formatName;
};

class CImagingHost {
 public:
  // 0 when the host is ready.
  int Create() { return 0; }
  void Destroy() {}
  // 0 on success, else the image library's (negative, 16-bit) code; `info` untouched then.
  SHORT ReadImageInfo(const char* file, CImageInfo* info) {
    const std::string path = Native(file);
    if (path.empty()) return static_cast<SHORT>(platform::gdi::kErrFileOpen);
    platform::gdi::ImageInfo read;
    const int32_t code = platform::gdi::read_image_info(path, &read);
    if (code != 0) return static_cast<SHORT>(code);
    if (info) {
      info->width = read.width;
      info->height = read.height;
      info->bits = read.bits;
      info->format = read.format;
      info->formatName = platform::gdi::format_name(read.format);
    }
    return 0;
  }
  // Loads `source`, scales it to width x height and saves it to `target`.
  SHORT MakeThumb(const char* source, const char* target, LONG width, LONG height, LONG bits,
                  LONG format) {
    const std::string from = Native(source), to = Native(target);
    if (from.empty()) return static_cast<SHORT>(platform::gdi::kErrFileOpen);
    if (to.empty()) return static_cast<SHORT>(platform::gdi::kErrWrite);
    return static_cast<SHORT>(platform::gdi::make_thumb(from, to, width, height, bits, format));
  }

 private:
  static std::string Native(const char* file) {
    if (!file) return {};
    const auto path = platform::path::to_native(file);
    return path ? path->string() : std::string();
  }
};

}  // namespace catalogfacade
