// CListCtrlDx: a report-view list that draws its rows itself so that a selected row is
// highlighted across every column, as far as the client area's right edge.
#pragma once

#include "platform/classlib/listctrl.h"
#include "platform/cstring.h"

class CListCtrlDx : public CListCtrl {
 public:
  // Locks updates, sets the flag and the owner-draw style; TRUE when the style changed.
  BOOL SetFullRowSel(BOOL on);
  BOOL GetFullRowSel() const { return m_bFullRow; }
  // `text` shortened from its end, whole characters at a time, with "..." so that its width
  // plus `margin` fits `width` (as `measure` says); unchanged when it fits.
  template <typename Measure>
  static CString FitText(const CString& text, int width, int margin, Measure measure);

 protected:
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  void OnSetFocus(CWnd* old);
  void OnKillFocus(CWnd* next);
  DECLARE_MESSAGE_MAP()

 private:
  void RepaintSelection();
  BOOL m_bFullRow = FALSE;
  BOOL m_bClientWidthSel = TRUE;
  int m_nClientWidth = 0;
};

template <typename Measure>
CString CListCtrlDx::FitText(const CString& text, int width, int margin, Measure measure) {
  if (text.empty() || measure(text) + margin <= width) return text;
  CString cut = text;
  const int dots = measure(CString("..."));
  while (cut.size() > 1 && measure(cut) + dots + margin > width) {
    size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    if (end == 0) break;
    cut.resize(end);
  }
  return cut + "...";
}
