// Packed DIBs (header, colour table or masks, rows) over any bytes: the block is checked,
// then the bitmap is made, read back at several depths and drawn stretched, shrunk,
// mirrored and in bands. A header that lies about its size, depth or colours must be
// refused, never read past the block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 48;
    bi.bmiHeader.biHeight = 40;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    SelectObject(d, CreateDIBSection(d, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    return d;
  }();
  // The block is copied so that a read past it is a read past an allocation.
  std::vector<uint8_t> block(data, data + size);
  const BITMAPINFO* info = nullptr;
  const void* rows = nullptr;
  if (!platform::gdi::read_packed_dib(block.data(), block.size(), &info, &rows)) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  check(w > 0 && ht > 0);

  // Drawn whole, stretched, shrunk by each stretch mode, mirrored, and as bands.
  for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
    SetStretchBltMode(dc, mode);
    check(StretchDIBits(dc, 0, 0, 48, 40, 0, 0, w, ht, rows, info, DIB_RGB_COLORS, SRCCOPY) != 0);
    StretchDIBits(dc, 40, 30, -17, -9, w / 3, ht / 4, w - w / 3, ht - ht / 4, rows, info,
                  DIB_RGB_COLORS, SRCINVERT);
  }
  SetDIBitsToDevice(dc, 3, 2, DWORD(w), DWORD(ht), 0, 0, 0, UINT(ht), rows, info, DIB_RGB_COLORS);
  SetDIBitsToDevice(dc, -5, -7, DWORD(w), DWORD(ht), 1, 1, UINT(ht / 2), UINT(ht - ht / 2),
                    static_cast<const uint8_t*>(rows) +
                        size_t(ht / 2) * ((size_t(h.biBitCount) * w + 31) / 32 * 4),
                    info, DIB_RGB_COLORS);

  // As a DIB section, filled from the rows, and read back in other depths.
  if (int64_t(w) * ht > 1 << 20) return 0;  // keep the run short
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  check(section != nullptr && bits != nullptr);
  const size_t image = size_t((int64_t(h.biBitCount) * w + 31) / 32 * 4) * size_t(ht);
  std::memcpy(bits, rows, image);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
  } out{};
  for (int bpp : {1, 4, 8, 24, 32}) {
    out.h = BITMAPINFOHEADER{};
    out.h.biWidth = w;
    out.h.biHeight = bpp == 24 ? -ht : ht;
    out.h.biBitCount = WORD(bpp);
    std::vector<uint8_t> got(size_t((int64_t(bpp) * w + 31) / 32 * 4) * size_t(ht));
    check(GetDIBits(dc, section, 0, UINT(ht), got.data(), reinterpret_cast<BITMAPINFO*>(&out),
                    DIB_RGB_COLORS) == ht);
  }
  HBITMAP ddb = CreateDIBitmap(dc, &h, CBM_INIT, rows, info, DIB_RGB_COLORS);
  if (ddb) DeleteObject(ddb);
  DeleteObject(section);
  return 0;
}
