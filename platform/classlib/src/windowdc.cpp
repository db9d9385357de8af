// The class library's window DCs over the window layer's.
#include "platform/classlib/windowdc.h"

#include "platform/ui/paint.h"

// Ties a device context to an object's lifetime: the constructors obtain it for a window and the
// destructors give it back by the matching call, unless it was detached earlier.
CWindowDC::CWindowDC(HWND wnd) : m_hWnd(wnd) { Attach(::GetWindowDC(wnd)); }

CWindowDC::~CWindowDC() {
  if (HDC dc = Detach()) ::ReleaseDC(m_hWnd, dc);
}

CClientDC::CClientDC(HWND wnd) : m_hWnd(wnd) { Attach(::GetDC(wnd)); }

CClientDC::~CClientDC() {
  if (HDC dc = Detach()) ::ReleaseDC(m_hWnd, dc);
}

CPaintDC::CPaintDC(HWND wnd) : m_hWnd(wnd) { Attach(::BeginPaint(wnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  if (Detach()) ::EndPaint(m_hWnd, &m_ps);
}
