// The list control, header control and image list wrappers. A CListCtrl whose list has the
// owner-drawn fixed style draws its rows in DrawItem (the parent hands WM_DRAWITEM back to
// it); CImageList owns its list and destroys it with itself.
#pragma once

#include <string>
#include <utility>

#include "platform/classlib/controls.h"
#include "platform/classlib/wnd.h"
#include "platform/controls/listview.h"
#include "platform/cstring.h"
#include "platform/ui/pictures.h"

// Wraps image lists, header controls and list views so that calls on an object become calls on the
// underlying handle. Image lists enter a CImageList through Attach, which both Create forms use,
// and leave through Detach or DeleteImageList. The header and list classes keep no copy of rows or
// columns: their inline methods send a message, or use a ListView_ call, on m_hWnd, so the window
// must exist first. A walk over selected rows starts with GetFirstSelectedItemPosition and goes on
// with GetNextSelectedItem until the position is null.
class CImageList {
 public:
  // Null means no list is held. Assigning here directly bypasses Attach, so the previous list
  // would not be destroyed.
  HIMAGELIST m_hImageList = nullptr;

  CImageList() = default;
  // Copying is barred because two objects with the same handle would each destroy it.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  ~CImageList() { DeleteImageList(); }

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    // If the creation fails, Attach gets null and answers FALSE, and a list held before the call
    // stays in place.
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
  }
  // A strip bitmap resource of the program cut into images `cx` wide.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Attach(ImageList_LoadBitmap(nullptr, MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask));
  }
  BOOL Attach(HIMAGELIST himl) {
    // Tested before the old list is dropped, so a failed load or creation costs nothing.
    if (!himl) return FALSE;
    DeleteImageList();
    m_hImageList = himl;
    return TRUE;
  }
  // Clears the member while handing the handle out, so the destructor finds nothing to destroy and
  // the caller becomes responsible for the list.
  HIMAGELIST Detach() { return std::exchange(m_hImageList, nullptr); }
  BOOL DeleteImageList() {
    if (!m_hImageList) return FALSE;
    // Detach runs first, so the member is already null when the list is destroyed and a second
    // call just answers FALSE.
    ImageList_Destroy(Detach());
    return TRUE;
  }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // Lends the handle to API calls; ownership stays with this object.
  operator HIMAGELIST() const { return m_hImageList; }

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Answers the index of the first image added, or -1 on failure. A bitmap wider than one image
  // adds several: 64 pixels in a list of 16-pixel images gives four. A null mask pointer is passed
  // on as a null handle.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Add(m_hImageList, pbmImage ? HBITMAP(*pbmImage) : nullptr,
                         pbmMask ? HBITMAP(*pbmMask) : nullptr);
  }
  // Pixels of colour crMask become the transparent part, so no mask bitmap is needed.
  int Add(CBitmap* pbmImage, COLORREF crMask) {
    return ImageList_AddMasked(m_hImageList, pbmImage ? HBITMAP(*pbmImage) : nullptr, crMask);
  }
  int Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Replace(m_hImageList, nImage, pbmImage ? HBITMAP(*pbmImage) : nullptr,
                             pbmMask ? HBITMAP(*pbmMask) : nullptr);
  }
  int Replace(int nImage, HICON hIcon) {
    return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon);
  }
  // Images after nImage move down by one, so indexes kept elsewhere go stale; remove several from
  // the highest index down. An index of -1 empties the list.
  BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
  COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  BOOL SetOverlayImage(int nImage, int nOverlay) {
    return ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay);
  }
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
  }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ImageList_Draw(m_hImageList, nImage, pDC ? pDC->GetSafeHdc() : nullptr, pt.x, pt.y,
                          nStyle);
  }
  BOOL DrawIndirect(CDC* pDC, int nImage, POINT pt, SIZE sz, POINT, UINT fStyle = ILD_NORMAL,
                    DWORD = 0, COLORREF rgbBack = CLR_DEFAULT, COLORREF rgbFore = CLR_DEFAULT) {
    // ImageList_DrawEx takes the size before the colours and the style last, unlike this method's
    // own order. A zero width or height in sz draws the full image.
    return ImageList_DrawEx(m_hImageList, nImage, pDC ? pDC->GetSafeHdc() : nullptr, pt.x, pt.y,
                            sz.cx, sz.cy, rgbBack, rgbFore, fStyle);
  }
};

class CHeaderCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::CreateEx(0, WC_HEADER, "", dwStyle | WS_CHILD, rect, pParentWnd, nID);
  }
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // Set pHeaderItem->mask before the call: it chooses which fields are filled. For text, the
  // caller also supplies the buffer and its length.
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const {
    return static_cast<BOOL>(
        SendMessage(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(
        SendMessage(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  // Answers the new item's index, or -1 on failure; a position at or past the end appends.
  int InsertItem(int nPos, HDITEM* phdi) {
    return static_cast<int>(
        SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
  }
  BOOL DeleteItem(int nPos) {
    return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(nPos)));
  }
  BOOL GetItemRect(int nIndex, RECT* lpRect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex),
                                         reinterpret_cast<LPARAM>(lpRect)));
  }
  // Both pointers inside the HDLAYOUT must be set beforehand: the control reads the available
  // rectangle, shrinks it by the header's height and writes the header's own placement.
  BOOL Layout(HDLAYOUT* pHeaderLayout) {
    return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout)));
  }
};

// Where GetFirstSelectedItemPosition / GetNextSelectedItem are in the selected items
// (the item's index + 1; null after the last).
struct __POSITION;
using POSITION = __POSITION*;
using DWORD_PTR = ULONG_PTR;

class CListCtrl : public CWnd {
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::CreateEx(0, WC_LISTVIEW, "", dwStyle | WS_CHILD, rect, pParentWnd, nID);
  }
  ~CListCtrl() override;

  // ---- items
  int GetItemCount() const { return ListView_GetItemCount(m_hWnd); }
  // The caller sets mask, iItem and iSubItem first; fields not named in the mask are not fetched.
  BOOL GetItem(LVITEM* pItem) const { return ListView_GetItem(m_hWnd, pItem); }
  BOOL SetItem(const LVITEM* pItem) { return ListView_SetItem(m_hWnd, pItem); }
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, const char* lpszItem, int nImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  int InsertItem(const LVITEM* pItem) { return ListView_InsertItem(m_hWnd, pItem); }
  int InsertItem(int nItem, const char* lpszItem);
  int InsertItem(int nItem, const char* lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, const char* lpszItem, UINT nState, UINT nStateMask,
                 int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem) { return ListView_DeleteItem(m_hWnd, nItem); }
  BOOL DeleteAllItems() { return ListView_DeleteAllItems(m_hWnd); }
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, char* lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, const char* lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData) {
    // Only LVIF_PARAM is in the mask, so the null text and the zero image and state are
    // placeholders that leave the row's own values alone.
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
  }
  UINT GetItemState(int nItem, UINT nMask) const {
    return ListView_GetItemState(m_hWnd, nItem, nMask);
  }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // The control reads just state and stateMask from pItem. An nItem of -1 applies the change to
  // all rows.
  BOOL SetItemState(int nItem, LVITEM* pItem) {
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
  }
  // The search begins after nItem, so -1 includes the first row; the answer is -1 when nothing
  // matches.
  int GetNextItem(int nItem, int nFlags) const {
    return ListView_GetNextItem(m_hWnd, nItem, static_cast<UINT>(nFlags));
  }
  UINT GetSelectedCount() const { return ListView_GetSelectedCount(m_hWnd); }
  POSITION GetFirstSelectedItemPosition() const {
    // Adding 1 keeps row 0 apart from the end: a first selected row of 0 gives position 1, while
    // no selection gives -1 + 1 = 0, a null position.
    return reinterpret_cast<POSITION>(static_cast<intptr_t>(GetNextItem(-1, LVNI_SELECTED) + 1));
  }
  // Pass a non-null position; null decodes to row -1 and the search would start over. With rows 2
  // and 5 selected, position 3 answers 2 and becomes 6, then 6 answers 5 and becomes null.
  int GetNextSelectedItem(POSITION& pos) const {
    int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    // The following row is found before the caller acts on row i. Deleting row i in the loop
    // shifts later rows down, leaving this position one too high.
    pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(GetNextItem(i, LVNI_SELECTED) + 1));
    return i;
  }
  int GetSelectionMark() const { return ListView_GetSelectionMark(m_hWnd); }
  int SetSelectionMark(int iIndex) { return ListView_SetSelectionMark(m_hWnd, iIndex); }
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(nStart),
                                        reinterpret_cast<LPARAM>(pFindInfo)));
  }
  // The comparison receives the lParam values of two rows, not their indexes, with dwData as its
  // third argument, so set item data before sorting.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return ListView_SortItems(m_hWnd, pfnCompare, static_cast<LPARAM>(dwData));
  }
  BOOL SetItemCountEx(int iCount) {
    // In a list with LVS_OWNERDATA this sets the number of rows shown; in an ordinary list it only
    // reserves room and adds no rows.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(iCount)));
  }
  void SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)); }
  BOOL Update(int nItem) {
    return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(nItem)));
  }
  BOOL RedrawItems(int nFirst, int nLast) { return ListView_RedrawItems(m_hWnd, nFirst, nLast); }
  UINT GetCallbackMask() const { return static_cast<UINT>(SendMessage(LVM_GETCALLBACKMASK)); }
  // Names the state bits the program keeps itself; the control asks for them when it needs them
  // instead of storing them.
  BOOL SetCallbackMask(UINT nMask) {
    return static_cast<BOOL>(SendMessage(LVM_SETCALLBACKMASK, nMask));
  }

  // ---- geometry and scrolling
  BOOL GetItemRect(int nItem, RECT* lpRect, UINT nCode) const {
    return ListView_GetItemRect(m_hWnd, nItem, lpRect, static_cast<int>(nCode));
  }
  // With LVIR_BOUNDS, column 0 answers the rectangle of the whole row, not just of its first cell.
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
    return ListView_GetSubItemRect(m_hWnd, iItem, iSubItem, nArea, &ref);
  }
  BOOL GetItemPosition(int nItem, POINT* lpPoint) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(nItem),
                                         reinterpret_cast<LPARAM>(lpPoint)));
  }
  BOOL GetOrigin(POINT* lpPoint) const {
    return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(lpPoint)));
  }
  BOOL GetViewRect(RECT* lpRect) const {
    return static_cast<BOOL>(SendMessage(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(lpRect)));
  }
  int HitTest(LVHITTESTINFO* pHitTestInfo) const { return ListView_HitTest(m_hWnd, pHitTestInfo); }
  int HitTest(POINT pt, UINT* pFlags = nullptr) const {
    LVHITTESTINFO info;
    // Only the point goes in; the control fills in the flags, which tell where the point lies even
    // when the answer is -1.
    info.pt = pt;
    int i = ListView_HitTest(m_hWnd, &info);
    if (pFlags) *pFlags = info.flags;
    return i;
  }
  int SubItemHitTest(LVHITTESTINFO* pInfo) { return ListView_SubItemHitTest(m_hWnd, pInfo); }
  // With bPartialOK set, a row that is already partly visible causes no scrolling.
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
    return ListView_EnsureVisible(m_hWnd, nItem, bPartialOK);
  }
  // The amounts are relative distances in pixels, not a target position.
  BOOL Scroll(SIZE size) { return ListView_Scroll(m_hWnd, size.cx, size.cy); }
  int GetTopIndex() const { return ListView_GetTopIndex(m_hWnd); }
  // Counts only rows that fit entirely: with top index 10 and 8 per page, the full rows are 10 to
  // 17.
  int GetCountPerPage() const { return ListView_GetCountPerPage(m_hWnd); }
  int GetStringWidth(const char* lpsz) const { return ListView_GetStringWidth(m_hWnd, lpsz); }

  // ---- columns
  int InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return ListView_InsertColumn(m_hWnd, nCol, pColumn);
  }
  int InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                   int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return ListView_DeleteColumn(m_hWnd, nCol); }
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return ListView_GetColumn(m_hWnd, nCol, pColumn);
  }
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn) {
    return ListView_SetColumn(m_hWnd, nCol, pColumn);
  }
  int GetColumnWidth(int nCol) const { return ListView_GetColumnWidth(m_hWnd, nCol); }
  // Besides a pixel width, cx may be LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER to fit the
  // contents or heading.
  BOOL SetColumnWidth(int nCol, int cx) { return ListView_SetColumnWidth(m_hWnd, nCol, cx); }
  CHeaderCtrl* GetHeaderCtrl() const {
    return CWnd::FromHandleAs<CHeaderCtrl>(ListView_GetHeader(m_hWnd));
  }

  // ---- looks
  CImageList* GetImageList(int nImageList) const;
  // Answers the list's previous image list (a temporary object).
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  DWORD GetExtendedStyle() const { return ListView_GetExtendedListViewStyle(m_hWnd); }
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    // Replaces the whole set of extended styles and answers the old one; to add a style, combine
    // it with GetExtendedStyle() first.
    return ListView_SetExtendedListViewStyle(m_hWnd, dwNewStyle);
  }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF cr) { return ListView_SetBkColor(m_hWnd, cr); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF cr) { return ListView_SetTextColor(m_hWnd, cr); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
  // The background behind text is separate from the list's background, so a uniform colour needs
  // SetBkColor as well.
  BOOL SetTextBkColor(COLORREF cr) { return ListView_SetTextBkColor(m_hWnd, cr); }

  // ---- label editing
  CEdit* EditLabel(int nItem);
  CEdit* GetEditControl() const;

  // Draws row lpDrawItemStruct->itemID of an owner-drawn list (LVS_OWNERDRAWFIXED).
  virtual void DrawItem(DRAWITEMSTRUCT* lpDrawItemStruct) {}

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // Mutable because GetImageList is const. LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE are 0, 1 and
  // 2, which fit the three slots. ~CImageList destroys whatever it holds, so these must be
  // detached before they are destroyed.
  mutable CImageList shown_[3];  // the lists GetImageList answers, held but not owned
};
