// The list control wrapper's members that are more than one message.
#include "platform/classlib/listctrl.h"

#include <vector>

// Turns list control calls into list-view messages by filling an LVITEM or LVCOLUMN and sending it
// to the window. Where a structure has a mask, it tells the control which fields count. Image
// lists are handed out through shown_, one slot for each list type, and these slots only borrow
// their handles, so they are detached at the end to keep the wrappers from destroying them.
CListCtrl::~CListCtrl() {
  for (CImageList& l : shown_) l.Detach();  // the lists belong to whoever made them
}

// Fields whose bit is missing from nMask are ignored, so callers can pass 0 or null for them.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, const char* lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
  LVITEM it;
  it.mask = nMask;
  it.iItem = nItem;
  it.iSubItem = nSubItem;
  it.pszText = const_cast<char*>(lpszItem);
  it.iImage = nImage;
  it.state = nState;
  it.stateMask = nStateMask;
  it.lParam = lParam;
  return ListView_SetItem(m_hWnd, &it);
}

// Returns the new item's index, or -1 on failure. In a sorted list the index can differ from
// nItem, so later calls should use the returned one.
int CListCtrl::InsertItem(UINT nMask, int nItem, const char* lpszItem, UINT nState, UINT nStateMask,
                          int nImage, LPARAM lParam) {
  LVITEM it;
  it.mask = nMask;
  it.iItem = nItem;
  it.pszText = const_cast<char*>(lpszItem);
  it.state = nState;
  it.stateMask = nStateMask;
  it.iImage = nImage;
  it.lParam = lParam;
  return ListView_InsertItem(m_hWnd, &it);
}

int CListCtrl::InsertItem(int nItem, const char* lpszItem) {
  return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, const char* lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // asks with a growing buffer until the text fits
  for (int size = 256;; size *= 4) {
    std::vector<char> buffer(static_cast<size_t>(size));
    LVITEM it;
    it.iSubItem = nSubItem;
    it.pszText = buffer.data();
    it.cchTextMax = size;
    auto n = static_cast<int>(
        SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&it)));
    // The count leaves out the ending zero, so size - 1 means the text may have been cut. A text
    // of 300 characters fills the first buffer (255 of 256), is asked for again with 1024 and then
    // fits. The size stops growing at 1 << 24, where the text is returned even if cut.
    if (n < size - 1 || size >= (1 << 24)) return CString(buffer.data());
  }
}

// Fills the caller's buffer in one try: a text longer than nLen - 1 characters is cut.
int CListCtrl::GetItemText(int nItem, int nSubItem, char* lpszText, int nLen) const {
  LVITEM it;
  it.iSubItem = nSubItem;
  it.pszText = lpszText;
  it.cchTextMax = nLen;
  return static_cast<int>(
      SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&it)));
}

// Subitem 0 is the item's own label; higher numbers are the further columns.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* lpszText) {
  LVITEM it;
  it.iSubItem = nSubItem;
  it.pszText = const_cast<char*>(lpszText);
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&it)));
}

// A failed read gives 0, which cannot be told from an item whose stored data is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM it;
  it.mask = LVIF_PARAM;
  it.iItem = nItem;
  return ListView_GetItem(m_hWnd, &it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

// Only the bits in nMask change: state 0 with mask LVIS_SELECTED deselects the item and leaves its
// focus alone. An nItem of -1 applies the change to every item.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM it;
  it.state = nState;
  it.stateMask = nMask;
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&it)));
}

int CListCtrl::InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem) {
  LVCOLUMN c;
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<char*>(lpszColumnHeading);
  c.fmt = nFormat;
  // -1 means that no width or subitem was given; its mask bit then stays off and the control uses
  // its own default.
  if (nWidth != -1) c.mask |= LVCF_WIDTH, c.cx = nWidth;
  if (nSubItem != -1) c.mask |= LVCF_SUBITEM, c.iSubItem = nSubItem;
  return ListView_InsertColumn(m_hWnd, nCol, &c);
}

// The result points to the slot of that type, so a later call for the same type changes what the
// pointer shows. The caller must not delete it.
CImageList* CListCtrl::GetImageList(int nImageList) const {
  if (nImageList < 0 || nImageList > LVSIL_STATE) return nullptr;
  HIMAGELIST l = ListView_GetImageList(m_hWnd, nImageList);
  if (!l) return nullptr;
  shown_[nImageList].m_hImageList = l;
  return &shown_[nImageList];
}

// Returns the list that was set before, or null if there was none. It uses the same slot as
// GetImageList, so a pointer taken from there earlier now shows the old list.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  if (nImageListType < 0 || nImageListType > LVSIL_STATE) return nullptr;
  HIMAGELIST old = ListView_SetImageList(m_hWnd, pImageList ? pImageList->m_hImageList : nullptr,
                                         nImageListType);
  if (!old) return nullptr;
  shown_[nImageListType].m_hImageList = old;
  return &shown_[nImageListType];
}

// The edit box exists only while the label is being edited, so the returned pointer should not be
// kept beyond that.
CEdit* CListCtrl::EditLabel(int nItem) {
  HWND e = ListView_EditLabel(m_hWnd, nItem);
  return CWnd::FromHandleAs<CEdit>(e);
}

CEdit* CListCtrl::GetEditControl() const {
  HWND e = ListView_GetEditControl(m_hWnd);
  return CWnd::FromHandleAs<CEdit>(e);
}

// An owner-drawn list's WM_DRAWITEM is sent to the parent window and comes back here, so that the
// control can draw its own items in DrawItem. Callers may pass a null pResult.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
