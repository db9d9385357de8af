// The small controls of the tuner windows, each bound to a static, button or edit item of a
// dialog and painting itself: a text label, the time display of digit pictures, a button
// that posts a message while held, the bitmap statics of the status strip (auto page,
// stereo/mono, mute), the masked icons of the header row, the frequency entry of manual
// tuning and the volume's level bar.
#pragma once

#include "platform/classlib/controls.h"
#include "platform/cstring.h"
#include "platform/gdi.h"

class CTunerControllerDlg;

class CTextLabel : public CStatic {
 public:
  void SetText(const CString& text);
  const CString& GetText() const { return m_strText; }
  void SetFaceName(const CString& face) { m_strFace = face; }
  void SetColors(COLORREF text, COLORREF back);
  // 3 -> 8 pt, 4 -> 13, 5 -> 28, 6 -> 14, 0 -> `size`, others 12.
  void SetSizeCode(int code, int size = 12);
  int GetPointSize() const { return m_nPointSize; }
  void SetAlignment(UINT flags);
  COLORREF GetBackColor() const { return m_clrBack; }
  // The longest beginning of `text` (whole characters) that `fits` says fits.
  template <typename Fits>
  static CString FittingPrefix(CString text, Fits fits);

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strText;
  CString m_strFace = "ＭＳ ゴシック";
  COLORREF m_clrBack = RGB(192, 220, 192);
  COLORREF m_clrText = RGB(0, 0, 0);
  int m_nPointSize = 12;
  UINT m_nAlign = 0;
  int m_nTextX = 4, m_nTextY = 4;
  BYTE m_nQuality = 0;
};

class CDigitDisplay : public CStatic {
 public:
  // (a, b): a starts remainder mode; b chooses the long H:MM:SS form over the short one.
  void SetOptions(BOOL remainder, BOOL long_form);
  void SetSeconds(int seconds);
  void SetMinutesSeconds(int value) { SetSeconds((value >> 8) * 60 + (value & 0xFF)); }
  void SetTotal(int seconds) { m_nTotal = seconds; }
  void SetPosition(int x, int y) { m_nX = x, m_nY = y; }
  void SetBackColor(COLORREF c) { m_clrBack = c; }
  BOOL IsRemainder() const { return m_bRemainder; }
  // The digits shown: hours, tens of minutes, minutes, tens of seconds, seconds.
  const int* Digits() const { return m_digits; }

 protected:
  void OnPaint();
  void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Split();
  int m_nX = 0, m_nY = 0;
  COLORREF m_clrBack = RGB(0, 0, 0);
  int m_nSeconds = 0, m_nTotal = 0;
  BOOL m_bRemainder = FALSE, m_bLong = TRUE;
  int m_digits[5] = {};
};

class CHoverButton : public CButton {
 public:
  static constexpr UINT kDefaultHoverMs = 2000;
  void SetHoverTarget(CWnd* target, UINT message, UINT hover_ms);
  void EnableHover(BOOL on) { m_bEnabled = on; }
  UINT GetHoverTime() const { return m_nHoverMs ? m_nHoverMs : kDefaultHoverMs; }

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void Cancel();
  HWND m_hTarget = nullptr;
  UINT m_nMessage = 0, m_nHoverMs = 0;
  BOOL m_bEnabled = FALSE, m_bTracking = FALSE;
};

// A static painting one block of a bitmap resource.
class CBitmapStatic : public CStatic {
 public:
  void SetBitmapId(UINT id) { m_nBitmap = id; }
  UINT GetBitmapId() const { return m_nBitmap; }
  void SetBlock(int x, int y, int w, int h, int sx, int sy, DWORD rop);

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()
  void Show(UINT id, int x, int y, int w, int h);

 private:
  UINT m_nBitmap = 0;
  int m_x = 0, m_y = 0, m_w = 0, m_h = 0, m_sx = 0, m_sy = 0;
  DWORD m_rop = SRCCOPY;
};

class CAutoPageIndicator : public CBitmapStatic {
 public:
  void ShowAutoPage();
};
class CSoundModeIndicator : public CBitmapStatic {
 public:
  void ShowStereo();
  void ShowMono();
};
class CMuteIcon : public CBitmapStatic {
 public:
  void ShowMuted();
  void ShowUnmuted();
};

// An image and its mask over a background colour.
class CMaskedBitmapStatic : public CStatic {
 public:
  ~CMaskedBitmapStatic() override;
  void SetImage(UINT id);
  void SetMask(UINT id);
  void SetBackColor(COLORREF c) { m_clrBack = c; }
  UINT GetImageId() const { return m_nImage; }
  UINT GetMaskId() const { return m_nMask; }

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  HBITMAP m_hImage = nullptr, m_hMask = nullptr;
  UINT m_nImage = 0, m_nMask = 0;
  COLORREF m_clrBack = RGB(192, 220, 192);
};

// The frequency entry: shown in manual tuning mode, hidden in preset mode.
class CFrequencyEdit : public CEdit {
 public:
  virtual void AttachToController(CTunerControllerDlg* controller, int l, int t, int r, int b);
  virtual void UpdateVisibility();

 private:
  BOOL m_bShow = FALSE;
  CTunerControllerDlg* m_pController = nullptr;
};

class CLevelBar : public CStatic {
 public:
  void SetLevel(int n);
  int GetLevel() const { return m_nLevel; }
  void SetMaximum(int n) { m_nMax = n; }
  int GetMaximum() const { return m_nMax; }

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_clrBack = 0, m_clrLit = RGB(255, 148, 8), m_clrUnlit = RGB(127, 90, 0);
  int m_nLevel = 3, m_nMax = 5, m_nPen = 2, m_nSpacing = 4, m_nDirection = 1;
};

template <typename Fits>
CString CTextLabel::FittingPrefix(CString text, Fits fits) {
  while (!text.empty() && !fits(text)) {
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}
