// The painter objects: each call is checked, drawn into the caller's device context with
// the platform's drawing calls, and logged.
#include <cstdint>
#include <cstdio>
#include <string>

#include "painter_objects.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/ui/pictures.h"
#include "stand_in.h"

namespace outside::uilibrary {

namespace {

std::string hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}

std::string rect_text(const RECT* r) {
  if (!r) return "null";
  return "(" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " +
         std::to_string(r->right) + ", " + std::to_string(r->bottom) + ")";
}

std::string result_text(HRESULT hr) { return hr == S_OK ? "0" : hex(static_cast<DWORD>(hr)); }

std::string handle_text(const void* h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }

// The module a bitmap painter is given: its name, quoted.
std::string module_text(const void* module) {
  return module ? "\"" + std::string(static_cast<const char*>(module)) + "\"" : "null";
}

bool is_dc(HDC dc) {
  const DWORD type = GetObjectType(dc);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

void fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A colour of its own for each bitmap id, light enough for the border to show.
COLORREF tile_colour(UINT id) {
  return RGB(static_cast<BYTE>(96 + id * 37 % 128), static_cast<BYTE>(96 + id * 71 % 128),
             static_cast<BYTE>(96 + id * 113 % 128));
}

constexpr COLORREF kBezel = RGB(48, 52, 64);
constexpr COLORREF kPanel = RGB(16, 40, 24);
constexpr COLORREF kTileBorder = RGB(64, 64, 64);

void paint_picture_frame(HDC dc, RECT r) {
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  fill(dc, r, kBezel);
}

void paint_panel(HDC dc, RECT r) {
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  fill(dc, r, kPanel);
}

// Diagonal ridges counted from the bottom-right corner: at distances 2 to 12 (in steps
// of x + y), each group of four a light line, two shadow lines and a gap. The rest of the
// rectangle keeps what the window painted.
void paint_size_grip(HDC dc, const RECT& r) {
  const COLORREF light = GetSysColor(COLOR_3DHIGHLIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const int s = (r.right - 1 - x) + (r.bottom - 1 - y);
      if (s < 2 || s > 12) continue;
      const int phase = (s - 2) % 4;
      if (phase == 3) continue;
      SetPixelV(dc, x, y, phase == 0 ? light : shadow);
    }
}

}  // namespace

HRESULT BitmapPainter::DrawBitmap(HDC dc, void* instance, UINT id, const RECT* rect) {
  HRESULT hr = S_OK;
  if (!rect)
    hr = E_POINTER;
  else if (!is_dc(dc))
    hr = E_INVALIDARG;
  else if (rect->right > rect->left && rect->bottom > rect->top) {
    // The module's own bitmap when it has one (the module named by `instance`), stretched
    // into the rectangle; a plain tile of the id's colour otherwise.
    HBITMAP bitmap =
        instance ? LoadBitmap(static_cast<const char*>(instance), MAKEINTRESOURCE(id)) : nullptr;
    BITMAP info{};
    if (bitmap && GetObject(bitmap, sizeof info, &info)) {
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, bitmap);
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
    } else {
      fill(dc, *rect, tile_colour(id));
      HBRUSH border = CreateSolidBrush(kTileBorder);
      FrameRect(dc, rect, border);
      DeleteObject(border);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  log_line(std::string(object_name()) + " 3(" + handle_text(dc) + ", " + module_text(instance) +
           ", " + std::to_string(id) + ", " + rect_text(rect) + ") = " + result_text(hr));
  return hr;
}

HRESULT FramePainter::Paint(HDC dc, DWORD style, DWORD flags, const RECT* rect) {
  HRESULT hr = S_OK;
  if (!rect)
    hr = E_POINTER;
  else if (!is_dc(dc) ||
           (style != kFramePicture && style != kFrameSizeGrip && style != kFramePanel))
    hr = E_INVALIDARG;
  else if (rect->right > rect->left && rect->bottom > rect->top) {
    if (style == kFramePicture)
      paint_picture_frame(dc, *rect);
    else if (style == kFramePanel)
      paint_panel(dc, *rect);
    else
      paint_size_grip(dc, *rect);
  }
  log_line(std::string(object_name()) + " 3(" + handle_text(dc) + ", " + hex(style) + ", " +
           hex(flags) + ", " + rect_text(rect) + ") = " + result_text(hr));
  return hr;
}

}  // namespace outside::uilibrary
