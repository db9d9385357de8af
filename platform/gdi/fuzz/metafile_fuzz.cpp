// Windows metafiles over any bytes: the file is read (plain or placeable) and, when taken,
// played into a small bitmap twice, at two sizes. A header or record that claims more than
// the bytes hold must be refused, never read past; nothing may leak across plays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 64;
    bi.bmiHeader.biHeight = -48;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    SelectObject(d, CreateDIBSection(d, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    return d;
  }();
  // Copied so that a read past the bytes is a read past an allocation.
  std::vector<uint8_t> block(data, data + size);
  const size_t objects = platform::gdi::live_objects();
  HENHMETAFILE pic = SetWinMetaFileBits(UINT(block.size()), block.data(), nullptr, nullptr);
  if (!pic) return 0;
  const RECT whole{0, 0, 64, 48}, small{50, 40, 10, 8};
  if (!PlayEnhMetaFile(dc, pic, &whole)) std::abort();
  PlayEnhMetaFile(dc, pic, &small);
  if (!DeleteEnhMetaFile(pic) || platform::gdi::live_objects() != objects) std::abort();
  return 0;
}
