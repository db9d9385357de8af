// An owner-drawn push button showing one of five bitmaps: normal, pressed, focused, disabled,
// and a hover image while the pointer is over it. It notices the pointer leaving by holding
// the mouse capture while the pointer is within m_cx x m_cy of its top-left corner.
//
// The user loads the bitmaps, sets m_cx and m_cy, and gives the control BS_OWNERDRAW; the
// parent must be a CWnd so that it hands WM_DRAWITEM back to the button.
#pragma once

#include "platform/classlib/controls.h"

class CHoverBitmapButton : public CButton {
 public:
  CHoverBitmapButton() = default;
  ~CHoverBitmapButton() override;

  BOOL m_bHover = FALSE;  // the pointer is over the button and the button holds the capture
  int m_cx = 0;           // the area, from the top-left corner, where the pointer counts as over
  int m_cy = 0;
  BOOL m_bPressed = FALSE;  // the left button went down on the button and is not yet up
  CBitmap m_bmpNormal;
  CBitmap m_bmpSelected;
  CBitmap m_bmpFocus;
  CBitmap m_bmpDisabled;
  CBitmap m_bmpHover;

  virtual void DrawItem(DRAWITEMSTRUCT* di);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
};
