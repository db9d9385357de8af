/*
 * Paints the tuner windows' small controls with plain GDI. Setters store state and, in most
 * controls, invalidate the window once it exists; the paint handlers then rebuild the picture from
 * that state, creating fonts, brushes and pens and deleting them again on each pass. Pictures come
 * from the program's bitmap resources, so their ids and pixel sizes must agree with the ones
 * registered there. The hover button differs: it paints nothing itself and runs a timer while the
 * mouse button is held.
 */
#include "DisplayControls.h"

#include <algorithm>

#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "fmtuner/Tuner.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

using namespace radiodesk;

namespace {

constexpr UINT_PTR kHoverTimer = 1;

HFONT MakeFont(int points, const CString& face, BYTE quality) {
  // The height is negative so that GDI takes it as character height without internal leading. The
  // division is in whole numbers at 96 dpi: 12 points give -16, and 13 points give -17 (1248 / 72
  // = 17.33).
  return ::CreateFont(-(points * 96 / 72), 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE,
                      SHIFTJIS_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH,
                      face.c_str());
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

// Copies bitmap `id` of the program's resources to (x, y) at its own size.
void DrawBitmap(HDC dc, UINT id, int x, int y) {
  HBITMAP bitmap = ::LoadBitmap(kModule, MAKEINTRESOURCE(id & 0xFFFF));
  // A missing resource draws nothing, and the rest of the caller's picture still appears.
  if (!bitmap) return;
  BITMAP info{};
  ::GetObject(bitmap, sizeof info, &info);
  HDC memory = ::CreateCompatibleDC(dc);
  // The old bitmap has to go back into the DC before the clean-up below, because GDI can't delete
  // a bitmap that is still selected.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
}

}  // namespace

// ---- CTextLabel ----

BEGIN_MESSAGE_MAP(CTextLabel, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CTextLabel::SetText(const CString& text) {
  m_strText = text;
  if (m_hWnd) {
    // Repaints at once instead of waiting for the message queue. Before the window exists the text
    // is only stored, and the first paint shows it.
    Invalidate(TRUE);
    UpdateWindow();
  }
}

// Stores the colours without a repaint, so set them before SetText or invalidate the label
// afterwards.
void CTextLabel::SetColors(COLORREF text, COLORREF back) {
  m_clrText = text;
  m_clrBack = back;
}

void CTextLabel::SetSizeCode(int code, int size) {
  switch (code) {
    case 3: m_nPointSize = 8; break;
    case 4: m_nPointSize = 13; break;
    case 5: m_nPointSize = 28; break;
    case 6: m_nPointSize = 14; break;
    case 0: m_nPointSize = size; break;
    default: m_nPointSize = 12; break;
  }
}

// Works out the text's anchor point from the client size at this moment, so call it once the
// window has its final size and again after a resize. Without a window the rectangle is all zeros.
void CTextLabel::SetAlignment(UINT flags) {
  m_nAlign = flags;
  RECT rc{};
  if (m_hWnd) GetClientRect(&rc);
  m_nTextX = 4;
  m_nTextY = 4;
  // TA_CENTER includes the TA_RIGHT bit, so it is compared as a whole and tested first; otherwise
  // centred text would be taken for right-aligned.
  if ((flags & TA_CENTER) == TA_CENTER)
    m_nTextX = rc.right / 2;
  else if (flags & TA_RIGHT)
    m_nTextX = rc.right - 4;
  if ((flags & TA_BASELINE) == TA_BOTTOM) m_nTextY = rc.bottom - 4;
}

void CTextLabel::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(&rc);
  Fill(dc, rc, m_clrBack);
  HFONT font = MakeFont(m_nPointSize, m_strFace, m_nQuality);
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetTextColor(dc, m_clrText);
  ::SetBkColor(dc, m_clrBack);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextAlign(dc, m_nAlign);
  // Measuring needs the label's font in the DC, so this comes after SelectObject. Whole characters
  // are dropped from the end until the width is within the client width.
  CString text = FittingPrefix(m_strText, [&](const CString& t) {
    SIZE size{};
    ::GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return size.cx <= rc.right;
  });
  // Leading spaces are removed only after the fit, so they still use up width. Text of nothing but
  // spaces becomes empty.
  const size_t lead = text.find_first_not_of(' ');
  text.erase(0, lead == CString::npos ? text.size() : lead);
  // A baseline-aligned label stands its text on the control's lower part.
  int y = m_nTextY;
  if ((m_nAlign & TA_BASELINE) == TA_BASELINE) y = rc.bottom - 4;
  ::TextOut(dc, m_nTextX, y, text.c_str(), static_cast<int>(text.size()));
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::EndPaint(m_hWnd, &ps);
}

// ---- CDigitDisplay ----

BEGIN_MESSAGE_MAP(CDigitDisplay, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CDigitDisplay::SetOptions(BOOL remainder, BOOL long_form) {
  // Only stores the modes. The digits follow at the next SetSeconds, as they do after SetTotal, so
  // set these first.
  m_bRemainder = remainder;
  m_bLong = long_form;
}

void CDigitDisplay::SetSeconds(int seconds) {
  m_nSeconds = seconds;
  Split();
  if (m_hWnd) Invalidate(FALSE);
}

// Turns the stored seconds into the five digits that OnPaint and Digits() read. With a total of
// 3600 and 125 seconds elapsed, remainder mode shows 3475 seconds, which is 0:57:55. The hours
// keep only their last digit.
void CDigitDisplay::Split() {
  int shown = m_nSeconds;
  // From the moment the total is reached, or when no total is set, the elapsed time is shown even
  // in remainder mode.
  if (m_bRemainder && m_nSeconds < m_nTotal) shown = m_nTotal - m_nSeconds;
  if (shown < 0) shown = 0;
  const int h = shown / 3600, m = shown / 60 % 60, s = shown % 60;
  m_digits[0] = h % 10;
  m_digits[1] = m / 10;
  m_digits[2] = m % 10;
  m_digits[3] = s / 10;
  m_digits[4] = s % 10;
}

void CDigitDisplay::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(&rc);
  Fill(dc, rc, m_clrBack);
  const int x = m_nX, y = m_nY;
  if (m_bLong) {
    // Each offset is the sum of the picture widths to its left: 27 for the MD label, 7 for the
    // sign, 8 for a digit and 6 for a colon, so 27 + 7 = 34, then 42, 48 and so on. Digit pictures
    // must have consecutive ids from IDB_DIGIT0.
    DrawBitmap(dc, IDB_MD_LABEL, x, y);
    DrawBitmap(dc, m_bRemainder ? IDB_REMAIN_LABEL : IDB_TIME_LABEL, x + 27, y);
    DrawBitmap(dc, IDB_DIGIT0 + m_digits[0], x + 34, y);
    DrawBitmap(dc, IDB_COLON, x + 42, y);
    DrawBitmap(dc, IDB_DIGIT0 + m_digits[1], x + 48, y);
    DrawBitmap(dc, IDB_DIGIT0 + m_digits[2], x + 56, y);
    DrawBitmap(dc, IDB_COLON, x + 64, y);
    DrawBitmap(dc, IDB_DIGIT0 + m_digits[3], x + 70, y);
    DrawBitmap(dc, IDB_DIGIT0 + m_digits[4], x + 78, y);
  } else {
    // Elapsed time of a timed save: hours and minutes.
    const int minutes = m_nSeconds / 60 % 60;
    // This form reads m_nSeconds directly and not m_digits, so remainder mode has no effect on it:
    // 5400 seconds show as 1:30.
    DrawBitmap(dc, IDB_TIMER_LABEL, x, y);
    DrawBitmap(dc, IDB_DIGIT0 + m_nSeconds / 3600 % 10, x + 18, y);
    DrawBitmap(dc, IDB_COLON, x + 26, y);
    DrawBitmap(dc, IDB_DIGIT0 + minutes / 10, x + 32, y);
    DrawBitmap(dc, IDB_DIGIT0 + minutes % 10, x + 40, y);
  }
  ::EndPaint(m_hWnd, &ps);
}

void CDigitDisplay::OnLButtonUp(UINT, CPoint) {
  m_bRemainder = !m_bRemainder;
  // The same seconds are split again under the new mode, before the repaint that reads the digits.
  Split();
  Invalidate(FALSE);
}

// ---- CHoverButton ----

BEGIN_MESSAGE_MAP(CHoverButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

void CHoverButton::SetHoverTarget(CWnd* target, UINT message, UINT hover_ms) {
  // Keeps the window handle as it is now, so the target's window must already exist.
  m_hTarget = target ? target->m_hWnd : nullptr;
  m_nMessage = message;
  m_nHoverMs = hover_ms;
}

void CHoverButton::OnLButtonDown(UINT, CPoint) {
  // The normal button press is handled first, so the button still reacts when hovering is
  // disabled.
  Default();
  if (!m_bEnabled) return;
  m_bTracking = TRUE;
  ::SetCapture(m_hWnd);
  SetTimer(kHoverTimer, GetHoverTime());
}

// Ends a hold: the timer stops and the capture is released if this button still has it. A second
// call does nothing.
void CHoverButton::Cancel() {
  if (!m_bTracking) return;
  m_bTracking = FALSE;
  KillTimer(kHoverTimer);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CHoverButton::OnLButtonUp(UINT, CPoint) {
  Cancel();
  Default();
}

void CHoverButton::OnMouseMove(UINT, CPoint point) {
  if (m_bTracking) {
    RECT rc;
    GetClientRect(&rc);
    // The capture set on the press lets moves outside the button arrive here. Leaving ends the
    // hold for good; coming back doesn't restart the timer.
    if (!::PtInRect(&rc, point)) Cancel();
  }
  Default();
}

void CHoverButton::OnTimer(UINT_PTR id) {
  if (id != kHoverTimer) {
    Default();
    return;
  }
  // Windows timers repeat, so it is stopped here to post one message per press. Tracking and
  // capture last until the button is released or the pointer leaves.
  KillTimer(kHoverTimer);
  if (m_bTracking && m_hTarget) ::PostMessage(m_hTarget, m_nMessage, 0, 0);
}

// ---- bitmap statics ----

BEGIN_MESSAGE_MAP(CBitmapStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CBitmapStatic::SetBlock(int x, int y, int w, int h, int sx, int sy, DWORD rop) {
  m_x = x, m_y = y, m_w = w, m_h = h, m_sx = sx, m_sy = sy, m_rop = rop;
  // Paints before returning, so the bitmap id must be set first, as Show does.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CBitmapStatic::Show(UINT id, int x, int y, int w, int h) {
  SetBitmapId(id);
  SetBlock(x, y, w, h, 0, 0, SRCCOPY);
  if (m_hWnd) Invalidate(FALSE);
}

void CBitmapStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // With id 0 or a missing resource nothing is drawn, but BeginPaint and EndPaint still run, or
  // WM_PAINT would keep coming.
  if (m_nBitmap != 0) {
    if (HBITMAP bitmap = ::LoadBitmap(kModule, MAKEINTRESOURCE(m_nBitmap & 0xFFFF))) {
      HDC memory = ::CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      ::BitBlt(dc, m_x, m_y, m_w, m_h, memory, m_sx, m_sy, m_rop);
      ::SelectObject(memory, old);
      ::DeleteDC(memory);
      ::DeleteObject(bitmap);
    }
  }
  ::EndPaint(m_hWnd, &ps);
}

// The sizes here and in the four methods below are those of the registered bitmaps, set one pixel
// in from the top left.
void CAutoPageIndicator::ShowAutoPage() { Show(IDB_AUTO_PAGE, 1, 1, 28, 18); }
void CSoundModeIndicator::ShowStereo() { Show(IDB_STEREO, 1, 1, 36, 18); }
void CSoundModeIndicator::ShowMono() { Show(IDB_MONO, 1, 1, 36, 18); }
void CMuteIcon::ShowMuted() { Show(IDB_MUTED, 1, 1, 18, 18); }
void CMuteIcon::ShowUnmuted() { Show(IDB_UNMUTED, 1, 1, 18, 18); }

BEGIN_MESSAGE_MAP(CMaskedBitmapStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CMaskedBitmapStatic::~CMaskedBitmapStatic() {
  if (m_hImage) ::DeleteObject(m_hImage);
  if (m_hMask) ::DeleteObject(m_hMask);
}

void CMaskedBitmapStatic::SetImage(UINT id) {
  if (m_hImage) ::DeleteObject(m_hImage);
  m_hImage = ::LoadBitmap(kModule, MAKEINTRESOURCE(id & 0xFFFF));
  m_nImage = id;
  // The first image also serves as its own mask until SetMask is called: its white then shows the
  // background and its black stays black. It is loaded a second time because each handle is
  // deleted separately and a bitmap can be selected into only one DC at a time.
  if (!m_hMask) {
    m_hMask = ::LoadBitmap(kModule, MAKEINTRESOURCE(id & 0xFFFF));
    m_nMask = id;
  }
}

void CMaskedBitmapStatic::SetMask(UINT id) {
  if (m_hMask) ::DeleteObject(m_hMask);
  m_hMask = ::LoadBitmap(kModule, MAKEINTRESOURCE(id & 0xFFFF));
  m_nMask = id;
}

void CMaskedBitmapStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(&rc);
  Fill(dc, rc, m_clrBack);
  HDC mask_dc = ::CreateCompatibleDC(dc), image_dc = ::CreateCompatibleDC(dc);
  HGDIOBJ old_mask = m_hMask ? ::SelectObject(mask_dc, m_hMask) : nullptr;
  HGDIOBJ old_image = m_hImage ? ::SelectObject(image_dc, m_hImage) : nullptr;
  BITMAP info{};
  // SRCERASE leaves the inverted background where the mask is white and black where it is black;
  // SRCINVERT then XORs the image in. A white image pixel over white mask gives the background
  // back: 192 becomes 63, and 63 XOR 255 is 192. Over black mask the image's own colour appears.
  if (m_hMask && ::GetObject(m_hMask, sizeof info, &info))
    ::BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mask_dc, 0, 0, SRCERASE);
  if (m_hImage && ::GetObject(m_hImage, sizeof info, &info))
    ::BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, image_dc, 0, 0, SRCINVERT);
  if (old_mask) ::SelectObject(mask_dc, old_mask);
  if (old_image) ::SelectObject(image_dc, old_image);
  ::DeleteDC(mask_dc);
  ::DeleteDC(image_dc);
  ::EndPaint(m_hWnd, &ps);
}

// ---- CFrequencyEdit ----

void CFrequencyEdit::AttachToController(CTunerControllerDlg* controller, int l, int t, int r,
                                        int b) {
  m_pController = controller;
  CTuner* tuner = controller ? controller->GetTuner() : nullptr;
  m_bShow = tuner && tuner->IsManualMode();
  // The arguments are edges, while MoveWindow takes a width and a height.
  MoveWindow(l, t, r - l, b - t);
  UpdateVisibility();
}

void CFrequencyEdit::UpdateVisibility() {
  CTuner* tuner = m_pController ? m_pController->GetTuner() : nullptr;
  // Asks the tuner afresh, so call this after each change of tuning mode. Without a controller or
  // tuner the entry is hidden.
  m_bShow = tuner && tuner->IsManualMode();
  ShowWindow(m_bShow ? SW_SHOW : SW_HIDE);
  Invalidate();
}

// ---- CLevelBar ----

BEGIN_MESSAGE_MAP(CLevelBar, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CLevelBar::SetLevel(int n) {
  // The limit is applied here only, so call SetMaximum first. A negative level lights no line.
  m_nLevel = std::min(n, m_nMax);
  if (m_hWnd) Invalidate(FALSE);
}

void CLevelBar::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(&rc);
  Fill(dc, rc, m_clrBack);
  HPEN lit = ::CreatePen(PS_SOLID, m_nPen, m_clrLit),
       unlit = ::CreatePen(PS_SOLID, m_nPen, m_clrUnlit);
  HGDIOBJ old = ::SelectObject(dc, lit);
  const int height = rc.bottom;
  for (int k = 0; k < m_nMax; ++k) {
    ::SelectObject(dc, k < m_nLevel ? lit : unlit);
    // Each line reaches one pixel higher than the one before, but not above the limit of 3. At
    // height 20 the first runs from y 18 to 17 and the fifth from 18 to 13.
    const int top = std::max(height - 2 - k, 3);
    if (m_nDirection == 1) {
      const int x = 4 + k * m_nSpacing;
      ::MoveToEx(dc, x, height - 2, nullptr);
      ::LineTo(dc, x, top - 1);
    } else {
      const int x = rc.right - 4 - k * m_nSpacing;
      ::MoveToEx(dc, x, 2, nullptr);
      ::LineTo(dc, x, top + 1);
    }
  }
  ::SelectObject(dc, old);
  ::DeleteObject(lit);
  ::DeleteObject(unlit);
  ::EndPaint(m_hWnd, &ps);
}
