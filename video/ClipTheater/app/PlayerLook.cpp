#include "PlayerLook.h"

#include "platform/com/bstr.h"
#include "platform/gdi/picture.h"
#include "platform/resources.h"

namespace cliptheater {

CString LoadText(unsigned id) {
  char buffer[256] = {};
  LoadString(kModule, id, buffer, sizeof buffer);
  return buffer;
}

}  // namespace cliptheater

CPictureFile::~CPictureFile() {
  if (m_picture) m_picture->Release();
}

bool CPictureFile::Open(const char* path) {
  if (m_picture) m_picture->Release();
  m_picture = nullptr;
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::com::bstr_from_utf8(path ? path : "");
  IDispatch* dispatch = nullptr;
  const HRESULT hr = OleLoadPictureFile(name, &dispatch);
  VariantClear(&name);
  if (FAILED(hr) || !dispatch) return false;
  dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&m_picture));
  dispatch->Release();
  return m_picture != nullptr;
}

void CPictureFile::Render(HDC dc, const RECT& rect) const {
  if (!m_picture) return;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  m_picture->get_Width(&width);
  m_picture->get_Height(&height);
  m_picture->Render(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0,
                    height, width, -height, nullptr);
}
