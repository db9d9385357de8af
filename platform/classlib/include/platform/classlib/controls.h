// The control wrappers: a CWnd for each kind of control, whose members send the control
// its messages. Attach one to a dialog's control with DDX_Control or SubclassDlgItem, or
// make the control with Create.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classlib/wnd.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/static.h"

// Makes a control of `cls` as a child of pParentWnd.
#define AFX_CONTROL_CREATE(cls)                                                   \
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {      \
    return CWnd::CreateEx(0, cls, "", dwStyle | WS_CHILD, rect, pParentWnd, nID); \
  }

// Declaring a Create here hides the ones inherited from CWnd, so the using line is what keeps
// those callable beside it. The wrapper adds no fields of its own; its state lives in the window
// behind m_hWnd.
class CStatic : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  // Labels made with the default id share 0xFFFF, so give a distinct nID to one that must be found
  // again by its id.
  BOOL Create(const char* lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID = 0xFFFF) {
    return CWnd::CreateEx(0, "Static", lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
  }
};

class CButton : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  BOOL Create(const char* lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID) {
    return CWnd::CreateEx(0, "Button", lpszCaption, dwStyle | WS_CHILD, rect, pParentWnd, nID);
  }
  // Answers 0 for unchecked, 1 for checked and 2 for the indeterminate state of a three-state
  // button, so compare with the BST_ values instead of testing for nonzero.
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
  // A bit mask, not a single state: the check state sits in the low two bits, with the pushed and
  // focus bits above it. A checked button that has the focus gives 1 | 8 = 9.
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // Changes the pressed look alone; the check mark is SetCheck's business.
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) {
    SendMessage(BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
  }
};

class CEdit : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  // The macro supplies the class name and an empty text, and adds WS_CHILD; initial contents have
  // to be set after creation.
  AFX_CONTROL_CREATE("Edit")
  // Limits are bytes of the CP932 form.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // The positions come back through two DWORDs, not the message's result, which packs them into 16
  // bits each and cannot carry a position above 65535. Equal values mean there is no selection,
  // just a caret.
  void GetSel(int& nStart, int& nEnd) const {
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStart = static_cast<int>(start), nEnd = static_cast<int>(end);
  }
  // SetSel(0, -1) selects the whole text, and a start of -1 drops the selection. The unnamed third
  // parameter is accepted but has no effect.
  void SetSel(int nStart, int nEnd, BOOL = FALSE) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStart), nEnd);
  }
  // With nothing selected the text is inserted at the caret. Unless bCanUndo is TRUE, the
  // replacement cannot be undone.
  void ReplaceSel(const char* text, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(text));
  }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL bModified = TRUE) {
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified));
  }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly));
  }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  void Cut() { SendMessage(WM_CUT); }
  void Copy() { SendMessage(WM_COPY); }
  void Paste() { SendMessage(WM_PASTE); }
  // Deletes the selection without putting it on the clipboard, unlike Cut; it does not empty the
  // whole edit.
  void Clear() { SendMessage(WM_CLEAR); }
};

class CListBox : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE("ListBox")
  int AddString(const char* s) {
    // The result is the index the item landed at, which in a sorted list need not be the last one.
    // A negative result is an error (LB_ERR or LB_ERRSPACE).
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
  }
  // Index -1 appends. The item stays where it is put even in a list with the sort style, so mixing
  // this with AddString can leave such a list out of order.
  int InsertString(int i, const char* s) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
  }
  // Answers how many items remain. Later items move down by one, so a loop that deletes several
  // should run from the highest index to the lowest.
  int DeleteString(UINT i) { return static_cast<int>(SendMessage(LB_DELETESTRING, i)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  // For single-selection lists. Passing -1 clears the selection and also answers LB_ERR (-1), so
  // that result is not a failure in this case.
  int SetCurSel(int i) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i)));
  }
  int GetSel(int i) const {
    return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i)));
  }
  int SetSel(int i, BOOL bSelect = TRUE) {
    // The argument order is the reverse of the other indexed messages: the flag travels in WPARAM
    // and the index in LPARAM. It applies to multiple-selection lists, where index -1 means every
    // item.
    return static_cast<int>(SendMessage(LB_SETSEL, bSelect, i));
  }
  int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
  // Asks for the length first because LB_GETTEXT takes no buffer size and writes whatever the item
  // holds. A bad index gives a negative length, which empties `text` and is passed on as the
  // result.
  int GetText(int i, CString& text) const {
    int n = GetTextLen(i);
    if (n < 0) {
      text.Empty();
      return n;
    }
    // One byte more than the length, for the terminator the control writes: "abc" has n = 3 and
    // needs 4 bytes. The resize below drops that byte again so it does not become part of the
    // string.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    text = buf;
    return n;
  }
  int GetTextLen(int i) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i)));
  }
  // Matches a prefix, ignoring case. The search starts at the item following `after` and wraps
  // round to the top; -1 searches from the first item.
  int FindString(int after, const char* s) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  int FindStringExact(int after, const char* s) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  int SelectString(int after, const char* s) {
    return static_cast<int>(
        SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  // An error comes back as LB_ERR converted to unsigned, which is all bits set and looks the same
  // as a stored value of that kind.
  uintptr_t GetItemData(int i) const {
    return static_cast<uintptr_t>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
  }
  int SetItemData(int i, uintptr_t data) {
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data)));
  }
};

class CComboBox : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE("ComboBox")
  int AddString(const char* s) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
  }
  int InsertString(int i, const char* s) {
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
  }
  int DeleteString(UINT i) { return static_cast<int>(SendMessage(CB_DELETESTRING, i)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int i) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i)));
  }
  int GetLBTextLen(int i) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
  }
  // Works as CListBox::GetText does: the length is fetched first to size the buffer, and a
  // negative length empties `text` and is returned.
  int GetLBText(int i, CString& text) const {
    int n = GetLBTextLen(i);
    if (n < 0) {
      text.Empty();
      return n;
    }
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    text = buf;
    return n;
  }
  int FindString(int after, const char* s) const {
    return static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  int FindStringExact(int after, const char* s) const {
    return static_cast<int>(
        SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  int SelectString(int after, const char* s) {
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  uintptr_t GetItemData(int i) const {
    return static_cast<uintptr_t>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
  }
  int SetItemData(int i, uintptr_t data) {
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data)));
  }
  // Limits what can be typed into the combo box's edit part; it does not shorten the items of the
  // list.
  BOOL LimitText(int nMax) {
    return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMax)));
  }
  void ShowDropDown(BOOL bShow = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShow)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  // Reserves memory ahead of a large fill and adds no items. nBytes is the total for the texts of
  // all nItems, not the size of one.
  int InitStorage(int nItems, UINT nBytes) {
    return static_cast<int>(SendMessage(CB_INITSTORAGE, static_cast<WPARAM>(nItems), nBytes));
  }
};

// The scroll bar control. Its parent's WM_HSCROLL / WM_VSCROLL handlers also receive the
// other controls that scroll (a trackbar, an up-down) as a CScrollBar*: it adds no data.
class CScrollBar : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE(WC_SCROLLBAR)
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) {
    // The leading :: is needed here and in the neighbouring methods, because the member of the
    // same name hides the system function. SB_CTL says that m_hWnd is itself the scroll bar, not a
    // window with bars on its edges.
    return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw);
  }
  void GetScrollRange(int* lpMinPos, int* lpMaxPos) const {
    ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos);
  }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
  }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) {
    return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags);
  }
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    // The system call answers the thumb position, for which 0 is a normal value, so it is dropped;
    // TRUE here does not report success.
    return TRUE;
  }
  // Fills in cbSize and fMask itself, overwriting the caller's, so nMask decides which fields are
  // retrieved.
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
  }
};

class CSliderCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE(TRACKBAR_CLASS)
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    // The minimum goes first without a redraw and the maximum carries bRedraw, so the control
    // repaints for the complete range and not for a half-changed one.
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
  }
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) {
    SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(bRedraw), nMin);
  }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) {
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
  }
  void GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
  }
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  int SetPageSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
  int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
  int SetLineSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
  int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
  // Takes effect on a trackbar with the TBS_AUTOTICKS style; without it, marks are placed one by
  // one with SetTic.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq)); }
  BOOL SetTic(int nTic) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, nTic)); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(bRedraw)); }
  int GetNumTics() const { return static_cast<int>(SendMessage(TBM_GETNUMTICS)); }
};

class CSpinButtonCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE(UPDOWN_CLASS)
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    // Answers the previous buddy. pWndBuddy is dereferenced, so it must not be null.
    return FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy->m_hWnd))));
  }
  CWnd* GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
  void SetRange(short nLower, short nUpper) {
    // The up-down message wants the upper limit in the low word and the lower in the high word:
    // SetRange(0, 100) sends 100 low and 0 high. CProgressCtrl::SetRange packs them the other way
    // round.
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(nUpper), static_cast<WORD>(nLower)));
  }
  void SetRange32(int nLower, int nUpper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
  }
  void GetRange32(int& nLower, int& nUpper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                reinterpret_cast<LPARAM>(&nUpper));
  }
  int SetPos(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
  int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
  // The base is 10 or 16; another value is refused with 0, while success answers the previous
  // base.
  int SetBase(int nBase) {
    return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase)));
  }
};

class CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE(PROGRESS_CLASS)
  void SetRange(short nLower, short nUpper) {
    // Lower limit in the low word, upper in the high word, so (0, 100) sends 0 low and 100 high.
    // Limits beyond 16 bits need SetRange32.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(nLower), static_cast<WORD>(nUpper)));
  }
  void SetRange32(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
  }
  int SetPos(int nPos) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)));
  }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int OffsetPos(int nPos) {
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
  }
  int SetStep(int nStep) {
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep)));
  }
  // Advances by the SetStep amount and answers the position before the step. Going past the
  // maximum starts again from the minimum, whereas OffsetPos stops at the limit.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CToolTipCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0) {
    // A tooltip is a popup that pParentWnd owns, not a child, so the WS_CHILD macro does not fit.
    // Position and size are zero because the control works them out when it shows a tip.
    return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, 0, 0, 0, 0,
                          pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
  }
  // A tool for a control (by its window) or for a rectangle of pParent's client area
  // (by nIDTool); text LPSTR_TEXTCALLBACK asks the owner with TTN_NEEDTEXT.
  BOOL AddTool(CWnd* pWnd, const char* lpszText = nullptr, const RECT* lpRectTool = nullptr,
               UINT_PTR nIDTool = 0) {
    TOOLINFO ti;
    // Without a rectangle the tool's id is the control's window handle and nIDTool is ignored;
    // with one, nIDTool identifies the area. pWnd must not be null when there is no rectangle.
    fill(ti, pWnd, lpRectTool ? nIDTool : reinterpret_cast<UINT_PTR>(pWnd->m_hWnd), lpRectTool);
    ti.lpszText = const_cast<char*>(lpszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  // With nIDTool 0 the tool is looked up by the control's parent and the control's handle, the
  // same pair AddTool registers for a control.
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0) {
    TOOLINFO ti;
    fill(ti, pWnd, nIDTool ? nIDTool : reinterpret_cast<UINT_PTR>(pWnd->m_hWnd), nullptr);
    if (nIDTool) ti.uFlags &= ~TTF_IDISHWND;
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  }
  void UpdateTipText(const char* lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0) {
    TOOLINFO ti;
    fill(ti, pWnd, nIDTool ? nIDTool : reinterpret_cast<UINT_PTR>(pWnd->m_hWnd), nullptr);
    if (nIDTool) ti.uFlags &= ~TTF_IDISHWND;
    ti.lpszText = const_cast<char*>(lpszText);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
  }
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, const RECT* lpRect) {
    TOOLINFO ti;
    // Passing the rectangle makes fill name pWnd itself as the owner, matching how AddTool
    // registered the area, so lpRect must not be null.
    fill(ti, pWnd, nIDTool, lpRect);
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Needed for rectangle tools: fill gives them no TTF_SUBCLASS, so the tooltip learns of mouse
  // movement over them through the messages relayed here.
  void RelayEvent(MSG* lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate)); }
  void SetDelayTime(UINT nDelay) {
    // Derives all three times from one value in milliseconds: 500 gives an initial delay of 500, a
    // display time of 5000 and a reshow delay of 100.
    SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(nDelay));
  }
  // Despite its name, dwDuration selects which time to set (a TTDT_ value); iTime is the time in
  // milliseconds.
  void SetDelayTime(DWORD dwDuration, int iTime) {
    SendMessage(TTM_SETDELAYTIME, dwDuration, static_cast<LPARAM>(iTime));
  }
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  void Pop() { SendMessage(TTM_POP); }

 private:
  // Builds the two kinds of tool. An area belongs to pWnd and has plain flags. A control belongs
  // to its parent window, its id is read as a window handle, and the tooltip subclasses it to see
  // its mouse messages. ti.rect is left alone when there is no rectangle.
  static void fill(TOOLINFO& ti, CWnd* pWnd, UINT_PTR id, const RECT* rect) {
    HWND owner = pWnd ? pWnd->m_hWnd : nullptr;
    ti.hwnd = rect ? owner : ::GetParent(owner);
    ti.uFlags = rect ? 0 : (TTF_IDISHWND | TTF_SUBCLASS);
    ti.uId = id;
    if (rect) ti.rect = *rect;
  }
};

class CTabCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  AFX_CONTROL_CREATE(WC_TABCONTROL)
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Answers the previously selected index, or -1. The control sends no TCN_SELCHANGE for this, so
  // the caller has to switch the visible page itself.
  int SetCurSel(int i) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(i)));
  }
  int InsertItem(int i, const char* text) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    // pszText is not const, so the text is copied into a writable string, with null becoming an
    // empty label. The copy lives until SendMessage has returned, which is as long as the control
    // needs it.
    std::string t = text ? text : "";
    item.pszText = t.data();
    return static_cast<int>(
        SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
  }
  BOOL DeleteItem(int i) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(i)));
  }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  BOOL GetItemRect(int i, RECT* r) const {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
  }
  // Converts `r` in place: with bLarger TRUE from a wanted display area to the window rectangle
  // that surrounds it, with FALSE from the window rectangle to the area left for the page.
  void AdjustRect(BOOL bLarger, RECT* r) {
    SendMessage(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(r));
  }
  int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
};

#undef AFX_CONTROL_CREATE
