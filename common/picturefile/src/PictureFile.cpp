/*
 * Loads a picture through OLE and keeps one IPicture reference, which GetSize and Render use and
 * the destructor releases. Open replaces it only after the new picture is in hand.
 */
#include "common/PictureFile.h"

#include "platform/com/bstr.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/picture.h"

CPictureFile::~CPictureFile() {
  if (m_picture) m_picture->Release();
}

bool CPictureFile::Open(const char* path) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::com::bstr_from_utf8(path ? path : "");
  IDispatch* dispatch = nullptr;
  const HRESULT hr = OleLoadPictureFile(name, &dispatch);
  // Frees the path string too, whether or not the load succeeded.
  VariantClear(&name);
  if (FAILED(hr) || !dispatch) return false;
  IPicture* picture = nullptr;
  dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture));
  // QueryInterface took a reference of its own, so this one is no longer needed.
  dispatch->Release();
  if (!picture) return false;
  if (m_picture) m_picture->Release();
  m_picture = picture;
  return true;
}

bool CPictureFile::GetSize(int* width, int* height) const {
  if (!m_picture || !width || !height) return false;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  if (FAILED(m_picture->get_Width(&w)) || FAILED(m_picture->get_Height(&h))) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  DeleteDC(dc);
  // HIMETRIC has 2540 units to the inch, and adding 1270 rounds to the nearest pixel: 1000 units
  // at 96 dpi give 38.
  if (dpiX <= 0 || dpiY <= 0) return false;
  *width = static_cast<int>((static_cast<int64_t>(w) * dpiX + 1270) / 2540);
  *height = static_cast<int>((static_cast<int64_t>(h) * dpiY + 1270) / 2540);
  return true;
}

void CPictureFile::Render(HDC dc, const RECT& rect) const {
  if (!m_picture) return;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  m_picture->get_Width(&width);
  m_picture->get_Height(&height);
  // HIMETRIC heights run upwards, so the source starts at `height` and extends by `-height`.
  m_picture->Render(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0,
                    height, width, -height, &rect);
}
