// The class library's DCs of windows, given back when the object goes: CWindowDC (the
// whole window, its frame included), CClientDC (its client area) and CPaintDC (the DC of a
// WM_PAINT between BeginPaint and EndPaint, with its PAINTSTRUCT).
#pragma once

#include "platform/gdi/classes.h"
#include "platform/ui/types.h"

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(HWND wnd);
  template <class Wnd>
  explicit CWindowDC(Wnd* wnd) : CWindowDC(wnd ? wnd->GetSafeHwnd() : HWND(nullptr)) {}
  ~CWindowDC() override;
  HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND wnd);
  template <class Wnd>
  explicit CClientDC(Wnd* wnd) : CClientDC(wnd ? wnd->GetSafeHwnd() : HWND(nullptr)) {}
  ~CClientDC() override;
  HWND m_hWnd = nullptr;
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(HWND wnd);
  template <class Wnd>
  explicit CPaintDC(Wnd* wnd) : CPaintDC(wnd ? wnd->GetSafeHwnd() : HWND(nullptr)) {}
  ~CPaintDC() override;
  HWND m_hWnd = nullptr;
  PAINTSTRUCT m_ps;
};
