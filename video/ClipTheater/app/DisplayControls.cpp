/*
 * Paints the player's LCD panel and the texts on it, and makes the transport buttons report
 * presses to their parent window. Both painters cover their whole client area themselves and their
 * erase handlers only return TRUE, so no background flashes up before the drawing. A text is
 * refreshed through SetTextIfChanged and shown or hidden through Show, whose recorded state
 * decides whether OnPaint draws.
 */
#include "DisplayControls.h"

#include "PlayerLook.h"
#include "platform/com/com.h"
#include "platform/gdi.h"
#include "uilibrary/painters.h"

namespace {

// The mask keeps the 24 colour bits, as the top byte of a COLORREF selects another way to read the
// value. FillRect leaves out the right and bottom edges, so l to l + 1 is one pixel wide.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF colour) {
  const RECT rect{l, t, r, b};
  HBRUSH brush = CreateSolidBrush(colour & 0xFFFFFF);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// SendMessage returns after the parent has handled the code, so callers can rely on that order.
// The id goes in the low word and the code in the high word: kPlay pressed gives 16 * 65536 + 1000
// = 1049576.
void Notify(HWND button, WORD code) {
  ::SendMessage(::GetParent(button), WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(button)), code),
                reinterpret_cast<LPARAM>(button));
}

}  // namespace

BEGIN_MESSAGE_MAP(CLcdPanel, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CLcdText, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CNotifyPushButton, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

void CLcdPanel::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // The order of the fills decides the corners: the light right and bottom lines come after the
  // shadow and cover its ends.
  Fill(dc, c.left, c.top, c.right, c.top + 1, m_crShadow);
  Fill(dc, c.left, c.top, c.left + 1, c.bottom, m_crShadow);
  Fill(dc, c.left + 1, c.top + 1, c.right - 1, c.top + 2, m_crInner);
  Fill(dc, c.left + 1, c.top + 1, c.left + 2, c.bottom - 1, m_crInner);
  Fill(dc, c.right - 1, c.top, c.right, c.bottom, m_crLight);
  Fill(dc, c.left, c.bottom - 1, c.right, c.bottom, m_crLight);
  Fill(dc, c.left + 2, c.top + 2, c.right - 1, c.bottom - 1, m_crPanel);
  // The mute mark is the UI library's painting of the program's bitmap, made for the
  // call; without that object no mark is drawn.
  if (m_bMute) {
    using namespace outside::uilibrary;
    IUIBitmapPainter* painter = nullptr;
    // The result and the pointer are both tested before use.
    if (SUCCEEDED(CoCreateInstance(CLSID_UIBitmapPainter, nullptr, CLSCTX_INPROC_SERVER,
                                   IUIBitmapPainter::kIID, reinterpret_cast<void**>(&painter))) &&
        painter) {
      // A 16 by 16 square at a fixed place in the panel's client area; it does not move when the
      // panel is resized.
      const RECT icon{57, 19, 73, 35};
      painter->DrawBitmap(dc, const_cast<char*>(cliptheater::kModule), cliptheater::kBitmapMute,
                          &icon);
      // Every painting with the mute mark creates its own painter, so each must be released here.
      painter->Release();
    }
  }
  ::EndPaint(m_hWnd, &ps);
}

void CLcdText::SetTextIfChanged(const char* text) {
  CString now;
  GetWindowText(now);
  if (now == (text ? text : "")) return;
  // Keeps the control from drawing the new text in its own style before OnPaint can.
  SendMessage(WM_SETREDRAW, FALSE);
  SetWindowText(text);
  // In Win32 this can also make a hidden window visible again; the m_nShow test in OnPaint then
  // still keeps the text undrawn.
  SendMessage(WM_SETREDRAW, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CLcdText::Show(int state) {
  // Recorded first, because showing the window can lead to a paint that reads it. OnPaint compares
  // with SW_SHOW exactly, so another showing state would leave the text blank.
  m_nShow = state;
  ShowWindow(state);
}

void CLcdText::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // BeginPaint and EndPaint run even when nothing is drawn; otherwise the area would stay invalid
  // and WM_PAINT would keep coming.
  if (m_nShow == SW_SHOW) {
    ++m_nPaints;
    RECT c;
    ::GetClientRect(m_hWnd, &c);
    Fill(dc, c.left, c.top, c.right, c.bottom, m_crBack);
    // The font is borrowed from the control, so it is selected out again and not deleted.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    ::SetTextColor(dc, m_crText & 0xFFFFFF);
    ::SetBkMode(dc, TRANSPARENT);
    CString text;
    GetWindowText(text);
    ::TextOut(dc, 0, 0, text, static_cast<int>(text.size()));
    ::SelectObject(dc, old);
  }
  ::EndPaint(m_hWnd, &ps);
}

// Pressed, the button tells the window before it goes down itself.
void CNotifyPushButton::OnLButtonDown(UINT, CPoint) {
  Notify(m_hWnd, cliptheater::kButtonPressed);
  Default();
}

// Let go outside, it tells the window so (the button's own release follows).
void CNotifyPushButton::OnLButtonUp(UINT, CPoint p) {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // The right and bottom edges count as outside: in a button 30 wide, x = 29 is inside and x = 30
  // is not.
  if (p.x < c.left || p.x >= c.right || p.y < c.top || p.y >= c.bottom)
    Notify(m_hWnd, cliptheater::kButtonReleasedOutside);
  Default();
}

void CNotifyPushButton::OnRButtonUp(UINT flags, CPoint) {
  if (flags & MK_LBUTTON) return;  // the left button still holds it
  Default();
}
