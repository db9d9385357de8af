/*
 * Loads one icon resource at 32 and 16 pixels, hands both handles to the window and keeps
 * ownership of them until the destructor, so the object has to outlive the window's use of them.
 */
#include "common/ProgramIcon.h"

#include "platform/ui.h"
#include "platform/ui/pictures.h"

CProgramIcon::~CProgramIcon() {
  for (HICON icon : {m_large, m_small})
    if (icon) DestroyIcon(icon);
}

void CProgramIcon::Set(HWND window, const char* module, UINT id) {
  m_large = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(id), IMAGE_ICON, 32, 32, 0));
  m_small = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(id), IMAGE_ICON, 16, 16, 0));
  ::SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_large));
  ::SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_small));
}

bool CProgramIcon::PaintIfMinimized(HWND window) const {
  if (!::IsIconic(window)) return false;
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even without a large icon, since a window left unvalidated keeps
  // getting WM_PAINT.
  HDC dc = ::BeginPaint(window, &ps);
  RECT client;
  ::GetClientRect(window, &client);
  if (m_large) ::DrawIcon(dc, (client.right - 32 + 1) / 2, (client.bottom - 32 + 1) / 2, m_large);
  ::EndPaint(window, &ps);
  return true;
}
