// The picture object: a decoded image, its bitmap made when first asked for, rendered
// through the transparent drawing of the DC layer.
#include "platform/gdi/picture.h"

#include <algorithm>
#include <filesystem>

#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "platform/gdi/dc.h"
#include "platform/image.h"
#include "platform/paths.h"

namespace platform::gdi {
namespace {

// Keeps the decoded pixels for its whole life. Size, attributes and drawing work straight from
// them; the bitmap is a second form, made for callers who ask for a handle.
class Picture final : public platform::com::ComObject<IPicture, IDispatch> {
 public:
  explicit Picture(Surface s) : image_(std::move(s)) {
    // One pixel of zero alpha is enough to report the picture as transparent; a partly clear one,
    // such as alpha 0x80, does not count.
    for (uint32_t p : image_.pixels)
      if ((p >> 24) == 0) {
        transparent_ = true;
        break;
      }
  }
  ~Picture() override {
    // The handle given out by get_Handle stays the picture's own, so it stops being valid here and
    // a caller must not delete it.
    if (bitmap_) DeleteObject(bitmap_);
  }

  HRESULT get_Handle(OLE_HANDLE* handle) override {
    if (!handle) return E_POINTER;
    // A failed attempt leaves bitmap_ null, so a later call tries again; after a success the same
    // handle is given each time.
    if (!bitmap_) bitmap_ = bitmap_from_surface(image_);
    if (!bitmap_) return E_OUTOFMEMORY;
    // handles of drawing objects fit 32 bits, as the picture's handle type asks
    *handle = OLE_HANDLE(reinterpret_cast<uintptr_t>(bitmap_));
    return S_OK;
  }
  HRESULT get_Type(SHORT* type) override {
    if (!type) return E_POINTER;
    *type = PICTYPE_BITMAP;
    return S_OK;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_POINTER;
    *width = himetric_from_pixels(image_.width);
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_POINTER;
    *height = himetric_from_pixels(image_.height);
    return S_OK;
  }
  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_src,
                 OLE_YPOS_HIMETRIC y_src, OLE_XSIZE_HIMETRIC cx_src, OLE_YSIZE_HIMETRIC cy_src,
                 LPCRECT) override {
    if (!dc) return E_INVALIDARG;
    if (cx == 0 || cy == 0 || cx_src == 0 || cy_src == 0) return S_OK;
    const int sx = pixels_from_himetric(x_src), sw = pixels_from_himetric(cx_src);
    // rows counted from the top of the picture; a negative height runs downwards
    const int top = image_.height - pixels_from_himetric(y_src);
    // The source runs upwards from the bottom edge. For a picture 100 pixels high, y_src at the
    // full height and cy_src at minus that height give top 0 and sh 100, the whole picture
    // upright.
    const int sh = -pixels_from_himetric(cy_src);
    if (sh > 0) return draw_surface(dc, x, y, cx, cy, image_, sx, top, sw, sh) ? S_OK : E_FAIL;
    // upwards: the picture upside down
    Surface flipped = image_;
    for (int r = 0; r < image_.height; ++r)
      std::copy_n(&image_.pixels[size_t(image_.height - 1 - r) * size_t(image_.width)],
                  image_.width, &flipped.pixels[size_t(r) * size_t(image_.width)]);
    // Turning the rows over moves the start row too: with height 100, y_src 0 and a cy_src of 100
    // pixels, top is 100 and the flipped copy is read from row 0.
    return draw_surface(dc, x, y, cx, cy, flipped, sx, image_.height - top, sw, -sh) ? S_OK
                                                                                     : E_FAIL;
  }
  HRESULT get_Attributes(DWORD* attributes) override {
    if (!attributes) return E_POINTER;
    *attributes = transparent_ ? PICTURE_TRANSPARENT : 0;
    return S_OK;
  }

  // IDispatch: the picture has no properties by name.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  Surface image_;
  HBITMAP bitmap_ = nullptr;
  bool transparent_ = false;
};

}  // namespace
}  // namespace platform::gdi

// A failure past the null check leaves *picture null, since it is cleared before the file name is
// looked at.
HRESULT OleLoadPictureFile(VARIANT file_name, IDispatch** picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  if (file_name.vt != VT_BSTR || !file_name.bstrVal) return E_INVALIDARG;
  std::string path = platform::com::utf8_from_bstr(file_name.bstrVal);
  if (path.empty()) return E_INVALIDARG;
  // A leading slash marks a path as native already; when to_native has no answer, the path is
  // tried as given.
  if (path[0] != '/')
    if (auto native = platform::path::to_native(path)) path = native->string();
  platform::gdi::Surface image;
  int32_t rc = platform::gdi::decode_image(path, image);
  if (rc == platform::gdi::kErrFileOpen) return CTL_E_FILENOTFOUND;
  if (rc != platform::gdi::kImageOk) return CTL_E_INVALIDPICTURE;
  auto* object = new (std::nothrow) platform::gdi::Picture(std::move(image));
  if (!object) return E_OUTOFMEMORY;
  *picture = static_cast<IDispatch*>(object);  // the creator's reference
  return S_OK;
}
