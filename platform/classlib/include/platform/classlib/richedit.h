// The class library's rich edit control: the control's messages as member calls.
#pragma once

#include "platform/classlib/controls.h"
#include "platform/controls/richedit.h"

// Apart from creation, every member packs its arguments into wParam and lParam, sends one message
// to the window and casts the reply back. The object keeps no text, selection or format of its
// own, so answers come from the control at the time of the call. The window must therefore exist
// first, through Create or by attaching the object to one. Structures travel by address;
// SendMessage returns only after the message is handled, so local variables can serve as buffers.
class CRichEditCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // WS_CHILD is added here, so callers pass only the other styles; the control starts with empty
    // text.
    return CWnd::CreateEx(0, RICHEDIT_CLASS, "", dwStyle | WS_CHILD, rect, pParentWnd, nID);
  }

  BOOL SetDefaultCharFormat(CHARFORMAT& cf) {
    return static_cast<BOOL>(
        SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
  }
  BOOL SetSelectionCharFormat(CHARFORMAT& cf) {
    return static_cast<BOOL>(
        SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  }
  DWORD GetDefaultCharFormat(CHARFORMAT& cf) const {
    return static_cast<DWORD>(
        SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
  }
  DWORD GetSelectionCharFormat(CHARFORMAT& cf) const {
    return static_cast<DWORD>(
        SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  }
  // The end position is exclusive: SetSel(2, 5) selects three characters, and SetSel(0, -1)
  // selects the whole text.
  void SetSel(LONG nStartChar, LONG nEndChar) {
    CHARRANGE r{nStartChar, nEndChar};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }
  void SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  void GetSel(LONG& nStartChar, LONG& nEndChar) const {
    CHARRANGE r;
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    nStartChar = r.cpMin, nEndChar = r.cpMax;
  }
  void GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  void HideSelection(BOOL bHide, BOOL /*bPerm*/) {
    SendMessage(EM_HIDESELECTION, static_cast<WPARAM>(bHide));
  }
  // The point of a character's top-left corner in client coordinates.
  CPoint GetCharPos(LONG lChar) const {
    // The control writes the point through wParam; starting from zero gives (0, 0) if nothing is
    // written.
    POINT p{};
    SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), lChar);
    return CPoint(p);
  }
  int CharFromPos(CPoint pt) const {
    POINT p = pt;
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
  }
  LONG LineFromChar(LONG nIndex) const {
    return static_cast<LONG>(SendMessage(EM_EXLINEFROMCHAR, 0, nIndex));
  }
  // The default -1 asks for the line that holds the caret.
  int LineIndex(int nLine = -1) const {
    return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine)));
  }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
  BOOL LineScroll(int nLines, int nChars = 0) {
    // The message takes columns in wParam and lines in lParam, the reverse of this method's
    // parameter order.
    return static_cast<BOOL>(SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines));
  }
  UINT SetOptions(WORD wOp, DWORD dwFlags) {
    return static_cast<UINT>(SendMessage(EM_SETOPTIONS, wOp, dwFlags));
  }
  UINT GetOptions() const { return static_cast<UINT>(SendMessage(EM_GETOPTIONS)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly));
  }
  void Copy() { SendMessage(WM_COPY); }
};
