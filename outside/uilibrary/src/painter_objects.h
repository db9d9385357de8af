// The painter objects of the stand-in.
#pragma once

#include "platform/com/object.h"
#include "uilibrary/painters.h"

namespace outside::uilibrary {

// Draws a plain tile in place of the module's bitmap: a colour of its own per bitmap id
// inside a dark one-pixel border, so that pictures show which bitmap went where.
class BitmapPainter final : public platform::com::ComObject<IUIBitmapPainter> {
 public:
  explicit BitmapPainter(IUnknown* outer) : ComObject(outer) {}
  static const char* object_name() { return "UIBitmapPainter"; }
  HRESULT DrawBitmap(HDC dc, void* instance, UINT id, const RECT* rect) override;
};

// Draws the picture frame (a raised edge around a dark bezel), the size grip (three
// groups of diagonal ridges in the corner) and the sunken display panel.
class FramePainter final : public platform::com::ComObject<IUIFramePainter> {
 public:
  explicit FramePainter(IUnknown* outer) : ComObject(outer) {}
  static const char* object_name() { return "UIFramePainter"; }
  HRESULT Paint(HDC dc, DWORD style, DWORD flags, const RECT* rect) override;
};

}  // namespace outside::uilibrary
