// Any bytes as a label tool document beside a template: the preview reads its picture and
// size lines and draws whatever it got into a small canvas.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "labels/preview.h"
#include "platform/gdi/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  preview_picture picture;
  picture.load_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT rect{0, 0, 32, 32};
  picture.draw_picture(dc, rect);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
