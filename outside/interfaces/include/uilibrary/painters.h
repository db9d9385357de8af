// The UI library's two painter objects, as the suite calls them: each is created in-process
// (often for one paint), asked to draw into the caller's device context through the one
// method that follows the IUnknown methods, and released.
#pragma once

#include "platform/com/unknown.h"
#include "platform/gdi/types.h"

namespace outside::uilibrary {

using platform::com::guid;

// Draws a bitmap resource of a module into a rectangle of a device context (the mute icon
// of the display panel, the launcher's background, the bar's frame pieces).
inline constexpr CLSID CLSID_UIBitmapPainter = guid("{057A6666-D18C-11D2-A4E3-00E02921EA26}");
struct IUIBitmapPainter : IUnknown {
  static constexpr IID kIID = guid("{057A6665-D18C-11D2-A4E3-00E02921EA26}");
  // `instance` is the module that holds bitmap `id`; `rect` in the DC's logical units.
  virtual HRESULT DrawBitmap(HDC dc, void* instance, UINT id, const RECT* rect) = 0;

 protected:
  ~IUIBitmapPainter() = default;
};

// Draws a window's frame pieces into a rectangle of a device context, by style word:
// kFramePicture the frame around a picture area, kFrameSizeGrip the size grip in a
// window's bottom-right corner, kFramePanel a sunken display panel.
inline constexpr CLSID CLSID_UIFramePainter = guid("{B2A14D64-D058-11D2-B171-00105A1F4184}");
inline constexpr DWORD kFramePicture = 0xFF020000, kFrameSizeGrip = 0x02010000,
                       kFramePanel = 0xFF010000;
// The second word the suite passes with every style.
inline constexpr DWORD kFrameFlags = 0x00100000;
struct IUIFramePainter : IUnknown {
  static constexpr IID kIID = guid("{B2A14D63-D058-11D2-B171-00105A1F4184}");
  // E_INVALIDARG (nothing drawn) for a style word it does not know or a DC that is none.
  virtual HRESULT Paint(HDC dc, DWORD style, DWORD flags, const RECT* rect) = 0;

 protected:
  ~IUIFramePainter() = default;
};

}  // namespace outside::uilibrary
