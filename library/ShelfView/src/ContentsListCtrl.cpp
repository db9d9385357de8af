/*
 * Turns mouse, keyboard and drop messages on the contents list into calls on its CPlayListDlg, and
 * adds in-place editing and a drop mark to the list control. A press records its row and point,
 * the click that follows may start a timer, and the timer opens the editor, so a double click or a
 * drag can still call the edit off. Drag state lives in m_bDragging, m_nDragStartIndex and
 * m_nMarkIndex, with OnPaint drawing the mark from the last of these. Initialise needs an existing
 * window, since it sets styles and registers the drop target.
 */
#include "ContentsListCtrl.h"

#include "ListColumns.h"
#include "PlayListDlg.h"
#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "platform/classlib/menu.h"
#include "platform/classlib/windowdc.h"
#include "platform/controls/edit.h"
#include "platform/dragdrop.h"
#include "platform/gdi/classes.h"

namespace shelfview {

namespace {

// Column 0 is the label a list control edits by itself; these two are subitems, which it cannot
// edit without the help of CLabelEditCtrl.
constexpr int kNameColumn = 1, kMemoColumn = 4;
constexpr int kNameLimit = 128, kMemoLimit = 256;
// Half lies above the row edge and half below: an edge at 40 gives a band from 38 to 42.
constexpr int kMarkHeight = 4;
// OnTimer passes timers with another id on to the list control, which may run its own.
constexpr UINT_PTR kEditTimer = 0x5E1D;

}  // namespace

// ---- The in-place editor -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLabelEditCtrl, CEdit)
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

void CLabelEditCtrl::OnWindowPosChanging(WINDOWPOS* pos) {
  // The list control places its editor over column 0 and resizes it as the text grows. Each such
  // request is overwritten here with the remembered place and a width measured from the present
  // text.
  CString text;
  GetWindowText(text);
  CClientDC dc(this);
  // A new device context starts with the system font. Without the editor's own font the measured
  // width would not fit the text shown.
  HFONT font = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ before = font ? ::SelectObject(dc.m_hDC, font) : nullptr;
  const CSize extent = dc.GetTabbedTextExtent(text, 0, nullptr);
  if (before) ::SelectObject(dc.m_hDC, before);
  pos->x = m_left;
  pos->y = m_top;
  pos->cy = m_height;
  // The extra 20 pixels leave room to type on: a text 75 wide gets a box of 95, an empty one a box
  // of 20.
  pos->cx = extent.cx + 20;
  // With either flag still set, Windows would ignore the new position or size.
  pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
  Default();
}

// ---- The dialogs' lists ----------------------------------------------------------------------

BOOL CFullRowListCtrl::SubclassWindow(HWND hwnd) {
  if (!CListCtrl::SubclassWindow(hwnd)) return FALSE;
  SetFullRowSelect(this);
  return TRUE;
}

// ---- The contents list ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CContentsListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, &CContentsListCtrl::OnClick)
ON_NOTIFY_REFLECT(NM_RCLICK, &CContentsListCtrl::OnClick)
ON_NOTIFY_REFLECT(LVN_KEYDOWN, &CContentsListCtrl::OnKeyDown)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CContentsListCtrl::OnDoubleClick)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &CContentsListCtrl::OnBeginDrag)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CContentsListCtrl::OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CContentsListCtrl::OnEndLabelEdit)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_WM_DESTROY()
ON_MESSAGE(WM_DROPFILES, &CContentsListCtrl::OnDropFiles)
ON_REGISTERED_MESSAGE(RegisteredMessage("WM_ORVEX_DROPPED"), &CContentsListCtrl::OnOrvexDropped)
END_MESSAGE_MAP()

CContentsListCtrl::CContentsListCtrl() {
  // Read once here, so a list that already exists does not notice a later change of the setting.
  m_bDubbingEnabled = CGeneralKey().EnableControlTesslink();
}

CContentsListCtrl::~CContentsListCtrl() = default;

void CContentsListCtrl::Initialise(CPlayListDlg* window) {
  m_pWindow = window;
  SetFullRowSelect(this);
  ModifyStyle(0, LVS_SHOWSELALWAYS | LVS_EDITLABELS);
  AcceptFiles(true);
  m_dropTarget.Register(this);
}

void CContentsListCtrl::OnDestroy() {
  // A drop target has to be revoked while its window handle is still valid.
  m_dropTarget.Revoke();
  Default();
}

void CContentsListCtrl::AcceptFiles(bool accept) {
  DragAcceptFiles(m_hWnd, accept ? TRUE : FALSE);
  // DragAcceptFiles governs WM_DROPFILES only. The flag carries the same choice to OnOrvexDropped
  // and OnBeginDrag.
  m_bFilesRefused = !accept;
}

LRESULT CContentsListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The scope object lives until the base call returns, so the message handlers run inside it.
  platform::res::ModuleScope library(kModule);
  return CListCtrl::WindowProc(message, wParam, lParam);
}

void CContentsListCtrl::SelectionChanged() {
  if (m_pWindow) m_pWindow->UpdateState();
}

void CContentsListCtrl::OnClick(NMHDR* header, LRESULT* result) {
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
  // The wait of one double-click time lets a second click reach OnDoubleClick, which kills the
  // timer before the editor opens. The click must also end on the row that was pressed.
  if (header->code == NM_CLICK && m_bEditOnRelease && click->iItem == m_nPressRow)
    ::SetTimer(m_hWnd, kEditTimer, GetDoubleClickTime(), nullptr);
  m_bEditOnRelease = false;
  SelectionChanged();
  *result = 0;
}

void CContentsListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  ::KillTimer(m_hWnd, kEditTimer);
  const int row = HitTest(point);
  const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
  int left = 0;
  const int column = row >= 0 ? ColumnAt(row, point.x, &left) : -1;
  // These tests look at the state before this press. The click that first selects a row, or gives
  // the list the focus, therefore does not start an edit; only a later plain click on the name or
  // memo of the sole selected row does.
  m_bEditOnRelease = ::GetFocus() == m_hWnd && row >= 0 && !(flags & (MK_SHIFT | MK_CONTROL)) &&
                     GetItemState(row, both) == both && GetSelectedCount() == 1 &&
                     (column == kNameColumn || column == kMemoColumn);
  // Row and point are stored before Default, because the list control can send its click and drag
  // notifications from within its handling of the press.
  m_nPressRow = row;
  m_pressPoint = point;
  Default();
}

void CContentsListCtrl::OnTimer(UINT_PTR id) {
  if (id != kEditTimer) {
    Default();
    return;
  }
  ::KillTimer(m_hWnd, kEditTimer);
  // Rows may have been removed, or a drag begun, while the timer ran.
  if (m_nPressRow < 0 || m_nPressRow >= GetItemCount() || m_bDragging) return;
  // LVM_EDITLABEL calls OnBeginLabelEdit before it returns. The flag tells that handler to use the
  // pressed point, as the mouse may have moved on since.
  m_bEditFromClick = true;
  ::SendMessage(m_hWnd, LVM_EDITLABEL, static_cast<WPARAM>(m_nPressRow), 0);
  m_bEditFromClick = false;
}

int CContentsListCtrl::ColumnAt(int row, int x, int* left) const {
  CRect bounds;
  if (!GetItemRect(row, &bounds, LVIR_BOUNDS)) return -1;
  CHeaderCtrl* columns = GetHeaderCtrl();
  const int count = columns ? columns->GetItemCount() : 0;
  // bounds.left turns negative when the list is scrolled sideways, so the edges follow the
  // scrolling. With a left of -30 and column 0 being 40 wide, column 1 starts at 10. Column 0
  // itself is never returned, and `left` is written only on a hit.
  int edge = bounds.left + GetColumnWidth(0);
  for (int c = 1; c < count; ++c) {
    const int width = GetColumnWidth(c);
    if (x >= edge && x < edge + width) {
      *left = edge;
      return c;
    }
    edge += width;
  }
  return -1;
}

void CContentsListCtrl::OnKeyDown(NMHDR* header, LRESULT* result) {
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
  if (key->wVKey == VK_UP || key->wVKey == VK_DOWN) SelectionChanged();
  *result = 0;
}

void CContentsListCtrl::OnDoubleClick(NMHDR*, LRESULT* result) {
  ::KillTimer(m_hWnd, kEditTimer);
  m_bEditOnRelease = false;
  if (m_pWindow) m_pWindow->PlayFromList();
  *result = 0;
}

// ---- Dragging --------------------------------------------------------------------------------

int CContentsListCtrl::InsertionIndex(CPoint point) const {
  // Gives the row the dragged content would go before. Blank space inside the list means the end,
  // so the result can equal the item count; a point outside the list gives -1.
  UINT flags = 0;
  const int row = HitTest(point, &flags);
  if (row >= 0) return row;
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point) && (flags & LVHT_NOWHERE)) return GetItemCount();
  return -1;
}

void CContentsListCtrl::OnPaint() {
  // The rows are drawn first; the mark goes over them where they were drawn afresh.
  CRect update;
  // The update area has to be read before Default, since painting validates it and leaves nothing
  // to read.
  const bool mark = m_nMarkIndex >= 0 && ::GetUpdateRect(m_hWnd, &update, FALSE);
  Default();
  // Only the freshly drawn part is inverted. Inverting pixels that still carry the mark would wipe
  // it out there.
  if (mark) InvertMark(m_nMarkIndex, &update);
}

bool CContentsListCtrl::MarkBand(int index, CRect* band) const {
  const int count = GetItemCount();
  // An index equal to the count is valid and means the lower edge of the last row. An empty list
  // has no row to measure, so it shows no mark.
  if (index < 0 || index > count || count == 0) return false;
  CRect row;
  int edge;
  if (index < count) {
    GetItemRect(index, &row, LVIR_BOUNDS);
    edge = row.top;
  } else {
    GetItemRect(count - 1, &row, LVIR_BOUNDS);
    edge = row.bottom;
  }
  CRect client;
  GetClientRect(&client);
  *band = CRect(client.left, edge - kMarkHeight / 2, client.right, edge + kMarkHeight / 2);
  return true;
}

void CContentsListCtrl::InvertMark(int index, const RECT* within) {
  CRect band;
  if (!MarkBand(index, &band)) return;
  CRect client;
  GetClientRect(&client);
  CClientDC dc(this);
  dc.IntersectClipRect(&client);
  if (within) dc.IntersectClipRect(within);
  CBrush* before = dc.SelectObject(CDC::GetHalftoneBrush());
  dc.PatBlt(band.left, band.top, band.Width(), band.Height(), PATINVERT);
  if (before) dc.SelectObject(before);
}

void CContentsListCtrl::MoveMark(int index) {
  if (index == m_nMarkIndex) return;
  // The old band is drawn again without the mark, the new one with it (OnPaint).
  CRect band;
  if (MarkBand(m_nMarkIndex, &band)) ::InvalidateRect(m_hWnd, &band, FALSE);
  // The index changes between the two invalidations: the old band is computed from the old value,
  // and OnPaint must find the new one when UpdateWindow makes it paint.
  m_nMarkIndex = index;
  if (MarkBand(m_nMarkIndex, &band)) ::InvalidateRect(m_hWnd, &band, FALSE);
  ::UpdateWindow(m_hWnd);
}

void CContentsListCtrl::OnBeginDrag(NMHDR* header, LRESULT* result) {
  *result = 0;
  ::KillTimer(m_hWnd, kEditTimer);
  m_bEditOnRelease = false;
  const auto* drag = reinterpret_cast<const NMLISTVIEW*>(header);
  // A list that refuses files does not start a move of its own rows either, but can still offer
  // them as package data below.
  if (!m_bFilesRefused) {
    ::SetCapture(m_hWnd);
    m_bDragging = true;
    m_nDragStartIndex = HitTest(CPoint(drag->ptAction.x, drag->ptAction.y));
    m_nMarkIndex = -1;
    MoveMark(m_nDragStartIndex);
  }
  long package = 0;
  if (!m_pWindow || !m_pWindow->Document().GetPackageId(&package) || package <= 0) {
    if (m_bDragging) SendMessage(WM_LBUTTONUP, 0, 0);
    return;
  }
  CPackageListBlock block;
  block.form = kOriginLibrary;
  block.kind = kPackageListContents;
  block.id = static_cast<int32_t>(package);
  int n = 0;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row != -1 && n < kPackageListMaxEntries;
       row = GetNextItem(row, LVNI_SELECTED), ++n) {
    block.entries[static_cast<size_t>(n)].packageId = static_cast<int32_t>(package);
    // Orders count from 1 while rows count from 0, so row 0 is sent as order 1.
    block.entries[static_cast<size_t>(n)].order = row + 1;
  }
  block.count = n;
  CPackageDataSource source;
  source.StartDrag(block);
  // Dropped anywhere or cancelled: the list's own drag is over too.
  if (::IsWindow(m_hWnd)) {
    // The capture is released only if this list still holds it, as the drag may have passed it to
    // another window.
    if (m_bDragging && ::GetCapture() == m_hWnd) ReleaseCapture();
    m_bDragging = false;
    MoveMark(-1);
  }
}

void CContentsListCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (m_bDragging) MoveMark(InsertionIndex(point));
  Default();
}

void CContentsListCtrl::OnLButtonUp(UINT flags, CPoint point) {
  if (!m_bDragging) {
    Default();
    return;
  }
  m_nDropIndex = InsertionIndex(point);
  MoveMark(-1);
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  m_bDragging = false;
  // Copied to locals so that the drag state is already cleared when MoveContentTo runs.
  const int from = m_nDragStartIndex, to = m_nDropIndex;
  m_nDragStartIndex = -1;
  // Going before itself or before its next neighbour leaves a row where it is. For row 2, targets
  // 2 and 3 change nothing, while 5 asks for a move.
  if (from >= 0 && to != from && to != from + 1) {
    if (m_pWindow) m_pWindow->MoveContentTo(from, to);
  } else {
    SelectionChanged();
  }
  Default();
}

// ---- In-place editing ------------------------------------------------------------------------

void CContentsListCtrl::OnBeginLabelEdit(NMHDR* header, LRESULT* result) {
  *result = TRUE;  // refused unless a name or a memo is under the mouse
  // One edit at a time: m_nEditedColumn stays set until OnEndLabelEdit clears it.
  if (m_nEditedColumn != -1) return;
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
  const int row = info->item.iItem;
  // An edit from the click timer uses the pressed point; one begun in another way takes the column
  // under the mouse as it is now.
  CPoint cursor = m_pressPoint;
  if (!m_bEditFromClick) {
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
  }
  CRect bounds;
  if (!GetItemRect(row, &bounds, LVIR_BOUNDS)) return;
  int left = 0;
  const int column = ColumnAt(row, cursor.x, &left);
  if (column != kNameColumn && column != kMemoColumn) return;
  HWND edit = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETEDITCONTROL, 0, 0));
  if (!edit || !m_labelEditor.SubclassWindow(edit)) return;
  m_nEditedColumn = column;
  // One pixel is added above and below the row: a row from 20 to 37 gets an editor at 19 that is
  // 19 high.
  m_labelEditor.SetRect(bounds.top - 1, left, bounds.Height() + 2);
  m_labelEditor.SetLimitText(column == kNameColumn ? kNameLimit : kMemoLimit);
  // The control has filled its editor with the text of column 0, so the text of the chosen column
  // has to replace it.
  m_labelEditor.SetWindowText(GetItemText(row, column));
  m_labelEditor.SetSel(0, -1);
  *result = FALSE;
}

void CContentsListCtrl::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  *result = FALSE;  // the first column keeps its text
  if (m_nEditedColumn == -1) return;
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
  const int row = info->item.iItem;
  // A cancelled edit arrives with a null text and changes no cell.
  if (info->item.pszText) {
    const CString text = info->item.pszText;
    // A memo may be emptied, but an empty name is dropped and the old one stays in the list.
    if (m_nEditedColumn == kMemoColumn || !text.IsEmpty()) SetItemText(row, m_nEditedColumn, text);
  }
  m_nEditedColumn = -1;
  // The edit window belongs to the list control and goes away after this notification, so
  // m_labelEditor lets go of it here and is free for the next edit.
  if (m_labelEditor.m_hWnd) m_labelEditor.UnsubclassWindow();
  SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (m_pWindow) m_pWindow->StoreEditedContent(row);
}

// ---- The popup --------------------------------------------------------------------------------

void CContentsListCtrl::OnContextMenu(CWnd*, CPoint point) {
  POINT at = point;
  // A menu opened from the keyboard comes with the point (-1, -1) and is placed just inside the
  // list's top left corner instead.
  if (point.x == -1 && point.y == -1) {
    CRect client;
    GetClientRect(&client);
    at = POINT{client.left + 5, client.top + 5};
    ::ClientToScreen(m_hWnd, &at);
  }
  CMenu popup;
  if (!popup.Attach(LoadMenu(kModule, kContentsPopup))) return;
  // TrackPopupMenu needs a popup, and the loaded resource is a menu bar holding it as its first
  // entry.
  CMenu* menu = popup.GetSubMenu(0);
  if (!menu || !m_pWindow) return;
  auto gray = [&](UINT id) { menu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED); };
  const int count = GetItemCount();
  const int first = GetNextItem(-1, LVNI_SELECTED);
  if (first == 0) gray(kCmdMoveUp);
  if (first >= 0 && first == count - 1) gray(kCmdMoveDown);
  if (m_pWindow->Document().IsDiscPackage())
    for (UINT id :
         {kCmdCopyContent, kCmdInsertContent, kCmdDeleteContent, kCmdMoveUp, kCmdMoveDown})
      gray(id);
  if (!m_pWindow->ClipboardHoldsContentsTable()) gray(kCmdInsertContent);
  if (m_bDubbingEnabled) {
    if (!m_pWindow->DubbingPossible()) gray(kCmdDubContents);
  } else {
    menu->DeleteMenu(kCmdDubContents, MF_BYCOMMAND);
  }
  // Without a selection the commands that act on rows are grayed. Insert is not among them, as it
  // depends on the clipboard.
  if (count == 0 || first < 0)
    for (UINT id : {kCmdMoveUp, kCmdMoveDown, kCmdPlayContent, kCmdDubContents, kCmdCopyContent,
                    kCmdDeleteContent, kCmdDetailContent})
      gray(id);
  // Climbs to the first window that is not a child, so the chosen command is sent there and not to
  // this list.
  HWND owner = m_hWnd;
  while (::GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD) owner = ::GetParent(owner);
  menu->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, CWnd::FromHandle(owner));
}

// ---- Drops ------------------------------------------------------------------------------------

LRESULT CContentsListCtrl::OnDropFiles(WPARAM wParam, LPARAM) {
  auto drop = reinterpret_cast<HDROP>(wParam);
  std::vector<std::string> paths;
  const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length DragQueryFile reports leaves out the ending null, so one more is reserved and the
    // resize cuts it off again: "C:\a.avi" takes 9 characters in the buffer and ends as 8.
    std::string path(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
    path.resize(DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(path);
  }
  DragFinish(drop);
  if (m_pWindow) m_pWindow->AddDroppedFiles(paths, false);
  return 0;
}

LRESULT CContentsListCtrl::OnOrvexDropped(WPARAM kind, LPARAM) {
  if (!m_pWindow) return 0;
  if (kind == kDroppedFiles) {
    // The drop target stays registered when files are refused, so the refusal has to be checked
    // here. Package data below is taken either way.
    if (m_bFilesRefused) return 0;
    m_pWindow->AddDroppedFiles(m_dropTarget.TakeDroppedFiles(), true);
    return 0;
  }
  if (kind == kPackageListPackage || kind == kPackageListContents)
    m_pWindow->TakePackageData(m_dropTarget.LastData(), true);
  return 0;
}

}  // namespace shelfview
