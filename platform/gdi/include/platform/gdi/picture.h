// Picture objects over the image decoders: OleLoadPictureFile reads a JPEG, PNG, GIF or
// BMP file into an object that tells its size in HIMETRIC units (hundredths of a
// millimetre, 96 pixels to the inch) and renders itself stretched into a DC. A GIF's
// transparent pixels leave the DC as it was.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "platform/gdi/types.h"
#include "platform/geometry.h"

using OLE_HANDLE = UINT;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;

constexpr SHORT PICTYPE_UNINITIALIZED = -1, PICTYPE_NONE = 0, PICTYPE_BITMAP = 1;
constexpr DWORD PICTURE_SCALABLE = 1, PICTURE_TRANSPARENT = 2;

// Errors of the picture loader.
constexpr HRESULT CTL_E_FILENOTFOUND = static_cast<HRESULT>(0x800A0035u);
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);

struct IPicture : IUnknown {
  static constexpr IID kIID = platform::com::guid("{7BF80980-BF32-101A-8BBB-00AA00300CAB}");
  // The picture as an HBITMAP (owned by the picture).
  virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT get_Type(SHORT* type) = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  // Draws the part of the picture at (x_src, y_src) of size (cx_src, cy_src), in HIMETRIC
  // counted from its bottom-left corner upwards (the usual call: 0, height, width, -height),
  // stretched into (x, y, cx, cy) of `dc`.
  virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_src,
                         OLE_YPOS_HIMETRIC y_src, OLE_XSIZE_HIMETRIC cx_src,
                         OLE_YSIZE_HIMETRIC cy_src, LPCRECT bounds) = 0;
  // PICTURE_TRANSPARENT when some pixels let the DC show through.
  virtual HRESULT get_Attributes(DWORD* attributes) = 0;

 protected:
  ~IPicture() = default;
};
inline constexpr IID IID_IPicture = IPicture::kIID;

// Loads the picture file named by `file_name` (a VT_BSTR: a Windows path through the drive
// table, or a native one). *picture gets the object's IDispatch (ask it for IPicture).
// E_INVALIDARG for anything but a path, CTL_E_FILENOTFOUND when the file cannot be opened,
// CTL_E_INVALIDPICTURE when it is not a picture we read.
HRESULT OleLoadPictureFile(VARIANT file_name, IDispatch** picture);

namespace platform::gdi {
// Pixels and HIMETRIC units.
inline LONG himetric_from_pixels(int pixels) { return LONG((int64_t(pixels) * 2540 + 48) / 96); }
inline int pixels_from_himetric(LONG himetric) {
  return int(himetric >= 0 ? (int64_t(himetric) * 96 + 1270) / 2540
                           : -((-int64_t(himetric) * 96 + 1270) / 2540));
}
}  // namespace platform::gdi
