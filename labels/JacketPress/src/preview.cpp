/*
 * Loads a label's preview picture and size from a file that mixes text lines with an embedded
 * Windows metafile, and plays it scaled into a rectangle. load_picture reads the file and
 * load_bytes picks out picture, width and height; draw_picture needs all three. The object owns
 * the enhanced metafile handle until free_picture deletes it.
 */
#include "labels/preview.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/paths.h"

namespace {

bool begins_with(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word;
}

}  // namespace

// Returns true once the file could be opened and read through, even if it held no picture.
bool preview_picture::load_picture(const CString& path) {
  if (path.IsEmpty()) return false;
  const auto native = platform::path::to_native(path);
  if (!native) return false;
  std::FILE* file = std::fopen(native->c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  load_bytes(bytes);
  return true;
}

void preview_picture::load_bytes(std::string_view bytes) {
  bool picture_read = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    const std::string line(bytes.substr(pos, end - pos));
    pos = std::min(bytes.size(), end + 1);
    // Only the first such line counts, even if its number cannot be read.
    if (!picture_read && begins_with(line, "bdatasize")) {
      picture_read = true;
      unsigned n = 0;
      if (std::sscanf(line.c_str(), "bdatasize = %u", &n) != 1) continue;
      // The picture's bytes follow the line; a file cut short gives what it holds.
      const std::string_view data = bytes.substr(pos, n);
      // Skips the binary data, which could contain bytes that look like line ends or keys.
      pos += data.size();
      size_t start = 0, length = data.size();
      uint32_t key = 0;
      if (data.size() >= 4) std::memcpy(&key, data.data(), 4);
      // A placeable metafile has a 22-byte header that SetWinMetaFileBits does not accept. The
      // size field sits 6 bytes into the standard header, hence offset 28, and counts 16-bit
      // words.
      if (key == platform::gdi::kPlaceableKey) {
        uint32_t words = 0;
        if (data.size() >= 32) std::memcpy(&words, data.data() + 28, 4);
        start = std::min<size_t>(22, data.size());
        length = std::min<size_t>(uint64_t{words} * 2, data.size() - start);
      }
      HENHMETAFILE loaded =
          SetWinMetaFileBits(static_cast<UINT>(length),
                             reinterpret_cast<const BYTE*>(data.data() + start), nullptr, nullptr);
      // The old picture is given up only when the new one was converted.
      if (loaded) {
        free_picture();
        picture_ = loaded;
      }
      continue;
    }
    float number = 0;
    if (begins_with(line, "pwidth") && std::sscanf(line.c_str(), "pwidth = %f", &number) == 1)
      width_ = number;
    if (begins_with(line, "pheight") && std::sscanf(line.c_str(), "pheight = %f", &number) == 1)
      height_ = number;
  }
}

bool preview_picture::draw_picture(HDC dc, RECT& rect) const {
  if (!dc || !picture_) return false;
  // Without the label's size, or without room, there are no proportions to keep.
  if (!(width_ > 0) || !(height_ > 0) || rect.right <= rect.left || rect.bottom <= rect.top)
    return false;
  const float r = width_ / height_;
  const float a =
      static_cast<float>(rect.right - rect.left) / static_cast<float>(rect.bottom - rect.top);
  // A 120 x 60 label in a 100 x 100 area has r = 2 and a = 1: the height becomes 50, from 25 to
  // 75. The caller's rectangle is changed.
  if (r >= a) {
    const float h = static_cast<float>(rect.right - rect.left) / r;
    rect.top = static_cast<LONG>((static_cast<float>(rect.top + rect.bottom) - h) * 0.5f);
    rect.bottom = static_cast<LONG>(static_cast<float>(rect.top) + h);
  } else {
    const float w = r * static_cast<float>(rect.bottom - rect.top);
    rect.left = static_cast<LONG>((static_cast<float>(rect.left + rect.right) - w) * 0.5f);
    rect.right = static_cast<LONG>(static_cast<float>(rect.left) + w);
  }
  return PlayEnhMetaFile(dc, picture_, &rect);
}

void preview_picture::free_picture() {
  if (picture_) DeleteEnhMetaFile(picture_);
  picture_ = nullptr;
}
