/*
 * Draws the button from its bitmaps and tracks the pointer through mouse capture. The mouse
 * handlers change m_bHover and m_bPressed and invalidate the button; the parent's WM_DRAWITEM then
 * comes back through OnChildNotify to DrawItem, which picks the image.
 */
#include "lookup/HoverBitmapButton.h"

BEGIN_MESSAGE_MAP(CHoverBitmapButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CHoverBitmapButton::~CHoverBitmapButton() {
  if (m_bHover && m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bmpNormal.DeleteObject();
  m_bmpSelected.DeleteObject();
  m_bmpFocus.DeleteObject();
  m_bmpDisabled.DeleteObject();
  m_bmpHover.DeleteObject();
}

BOOL CHoverBitmapButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CButton::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

void CHoverBitmapButton::DrawItem(DRAWITEMSTRUCT* di) {
  // The capture gone elsewhere (another window took it, or the button was released) ends
  // the hover even without a last mouse move.
  if (::GetCapture() != m_hWnd) m_bHover = FALSE;
  // Pressed wins over focused, and focused over disabled. A state whose bitmap is not loaded falls
  // through to the next, and at last to the hover or normal image.
  CBitmap* image = m_bHover ? &m_bmpHover : &m_bmpNormal;
  if ((di->itemState & ODS_SELECTED) && m_bmpSelected.GetSafeHandle())
    image = &m_bmpSelected;
  else if ((di->itemState & ODS_FOCUS) && m_bmpFocus.GetSafeHandle())
    image = &m_bmpFocus;
  else if ((di->itemState & ODS_DISABLED) && m_bmpDisabled.GetSafeHandle())
    image = &m_bmpDisabled;
  if (!image->GetSafeHandle()) return;
  CDC* dc = CDC::FromHandle(di->hDC);
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  CBitmap* old = memory.SelectObject(image);
  const RECT& r = di->rcItem;
  dc->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before it can be selected into another DC or deleted.
  memory.SelectObject(old);
}

void CHoverBitmapButton::OnMouseMove(UINT nFlags, CPoint point) {
  // Without the capture no move outside the button would arrive to end the hover. With m_cx 80, x
  // 79 is still over and x 80 is out. The last branch takes the capture again if it was lost
  // before a redraw cleared m_bHover.
  if (!m_bPressed) {
    if (!m_bHover) {
      ::SetCapture(m_hWnd);
      m_bHover = TRUE;
      Invalidate();
    } else if (point.x < 0 || point.x >= m_cx || point.y < 0 || point.y >= m_cy) {
      m_bHover = FALSE;
      ::ReleaseCapture();
      Invalidate();
    } else {
      ::SetCapture(m_hWnd);
    }
  }
  CButton::OnMouseMove(nFlags, point);
}

void CHoverBitmapButton::OnLButtonDown(UINT nFlags, CPoint point) {
  m_bPressed = TRUE;
  SetFocus();
  CButton::OnLButtonDown(nFlags, point);
}

void CHoverBitmapButton::OnLButtonUp(UINT nFlags, CPoint point) {
  CButton::OnLButtonUp(nFlags, point);
  m_bPressed = FALSE;
  Invalidate();
}
