/*
 * Runs the track list's title editing and its drag and drop, leaving every change of the disc to
 * the host. An edit borrows the list's own label editor, moves it over the title column and passes
 * the finished text to WriteRowTitle. A drag packs the selected row into global memory; the drop
 * target reads it back and calls MoveByDrag, or queues packages when that format is dropped. The
 * insertion bar is drawn by inverting pixels, so m_nMarkedGap must match what is on the screen.
 */
#include "TrackListView.h"

#include <algorithm>
#include <cstring>

#include "DeckPlayerResources.h"
#include "MDSettings.h"
#include "platform/classlib/windowdc.h"
#include "platform/clipboard.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/kernel/global_memory.h"

namespace deckplayer {

namespace {
// The longest title the box takes.
constexpr int kTitleLimit = 1786;
// The title box is never narrower than this.
constexpr int kTitleMinWidth = 50;

UINT MoveDataFormat() {
  // Registered once and kept. Windows returns the same number for the same name in every process,
  // so source and target agree.
  static const UINT format = RegisterClipboardFormat(kMoveDataFormat);
  return format;
}
UINT OrvexFormat() {
  static const UINT format = RegisterClipboardFormat(kOrvexClipboardFormat);
  return format;
}
}  // namespace

// ---- The title box -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTitleEdit, CWnd)
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

void CTitleEdit::OnWindowPosChanging(WINDOWPOS* pos) {
  // The list view places its edit box over the label by itself; each such move is redirected to
  // the title column. Only the height is left as requested.
  pos->x = m_left;
  pos->y = m_top;
  pos->cx = m_width;
  // With this flag still set, Windows would ignore the x and y written above.
  pos->flags &= ~static_cast<UINT>(SWP_NOMOVE);
  if (!(pos->flags & SWP_NOSIZE) || pos->cx != 0) pos->flags &= ~static_cast<UINT>(SWP_NOSIZE);
  Default();
}

// ---- The list ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTrackListView, CListCtrl)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &CTrackListView::OnBeginDrag)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CTrackListView::OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CTrackListView::OnEndLabelEdit)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTrackListView::CTrackListView() : m_dropTarget(std::make_unique<CListDropTarget>(this)) {}

CTrackListView::~CTrackListView() = default;

bool CTrackListView::Attach(int id, CWnd* dialog, ITrackListHost* host, CMDSettings* settings) {
  m_pHost = host;
  m_pSettings = settings;
  if (!SubclassDlgItem(static_cast<UINT>(id), dialog)) return false;
  m_dropTarget->Register(this);
  return true;
}

bool CTrackListView::EditSelectedTitle() {
  const int row = GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return false;
  // A list view must have the focus before it accepts a label edit. OnBeginLabelEdit can still
  // refuse, which gives a null editor and false here.
  SetFocus();
  return ListView_EditLabel(m_hWnd, row) != nullptr;
}

void CTrackListView::OnBeginDrag(NMHDR*, LRESULT* result) {
  *result = 0;
  const int row = GetNextItem(-1, LVNI_SELECTED);
  if (!MayDragRow(m_nMinimumDropGap, row)) return;
  const std::vector<unsigned char> bytes = MoveData(row);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!mem) return;
  if (void* p = GlobalLock(mem)) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(mem);
  }
  COleDataSource source;
  // The data source takes over the memory block, so it is not freed here.
  source.CacheGlobalData(static_cast<CLIPFORMAT>(MoveDataFormat()), mem);
  source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  // Removes a bar that is still showing after the drag; when the drop target has already removed
  // it, this does nothing.
  EndDragFeedback();
}

// The title is edited in the title column, with the title of the current set.
void CTrackListView::OnBeginLabelEdit(NMHDR* header, LRESULT* result) {
  *result = TRUE;
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
  const int row = info->item.iItem;
  std::string title;
  // The result stays TRUE, which refuses the edit, until every step has worked.
  if (!m_pHost || !m_pHost->EditsAllowedNow() || !m_pHost->CanEditTitle(row) ||
      !m_pHost->GetRowTitle(row, &title))
    return;
  HWND edit = ListView_GetEditControl(m_hWnd);
  RECT label{};
  if (!edit || !GetItemRect(row, &label, LVIR_LABEL)) return;
  // A title column of 30 pixels still gets a box of 50.
  const int width = std::max(ListView_GetColumnWidth(m_hWnd, 1), kTitleMinWidth);
  if (m_titleEdit.m_hWnd) m_titleEdit.UnsubclassWindow();
  // Place comes before subclassing, because the SetWindowPos below already passes through
  // OnWindowPosChanging, which imposes the stored place. The label's right edge is where the title
  // column begins.
  m_titleEdit.Place(label.right, label.top - 1, width);
  m_titleEdit.SubclassWindow(edit);
  ::SendMessage(edit, EM_LIMITTEXT, kTitleLimit, 0);
  ::SetWindowText(edit, title.c_str());
  ::SendMessage(edit, EM_SETSEL, 0, -1);
  ::SetWindowPos(edit, nullptr, label.right, label.top - 1, width, label.bottom - label.top + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  m_nEditRow = row;
  *result = FALSE;
}

// The list never keeps the text itself: the host writes it and then shows what the disc holds.
void CTrackListView::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  *result = FALSE;
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
  const int row = info->item.iItem;
  if (m_titleEdit.m_hWnd) m_titleEdit.UnsubclassWindow();
  m_nEditRow = -1;
  // The text is null when the edit was cancelled, and the row then stays as it was.
  if (!info->item.pszText || !m_pHost) return;
  const std::string text = info->item.pszText;
  if (!m_pHost->CheckTitleText(text)) return;
  SetItemText(row, 1, "");
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_pHost->WriteRowTitle(row, text);
}

void CTrackListView::OnDestroy() {
  // The widths are saved here because the columns can no longer be asked once the window is gone;
  // the drop registration needs the live window too.
  if (m_pSettings) {
    m_pSettings->WriteColumnWidthNo(ListView_GetColumnWidth(m_hWnd, 0));
    m_pSettings->WriteColumnWidthContent(ListView_GetColumnWidth(m_hWnd, 1));
    m_pSettings->WriteColumnWidthDuration(ListView_GetColumnWidth(m_hWnd, 2));
  }
  m_dropTarget->Revoke();
  Default();
}

// ---- The drag's feedback ------------------------------------------------------------------

int CTrackListView::GapAt(CPoint point) const {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (point.x < client.left || point.x >= client.right || point.y < client.top ||
      point.y >= client.bottom)
    return -1;
  LVHITTESTINFO hit{};
  hit.pt = point;
  const int row = ListView_HitTest(m_hWnd, &hit);
  // A gap has the number of the row below it: a hit on row 2 means the gap above row 2, and the
  // empty space under five rows means gap 5.
  if (row >= 0) return row;
  if (hit.flags & LVHT_NOWHERE) return GetItemCount();
  return -1;
}

void CTrackListView::InvertGap(int gap) {
  const int count = GetItemCount();
  if (gap < 0 || count == 0) return;
  RECT bounds{};
  const int row = std::min(gap, count - 1);
  if (!GetItemRect(row, &bounds, LVIR_BOUNDS)) return;
  // The last gap has no row below, so it uses the bottom of the last row: with five rows, gap 5
  // lies under row 4.
  const int y = gap < count ? bounds.top : bounds.bottom;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Four pixels high around the edge (y = 40 gives 38 to 42), cut to the client area.
  RECT bar{std::max(bounds.left, client.left), std::max(y - 2, client.top),
           std::min(bounds.right, client.right), std::min(y + 2, client.bottom)};
  if (bar.right <= bar.left || bar.bottom <= bar.top) return;
  CClientDC dc(this);
  // Inverting the same bar twice restores the pixels, so one function both draws and erases it.
  dc.InvertRect(&bar);
}

void CTrackListView::BeginDragFeedback(CPoint point) {
  EndDragFeedback();
  m_bDragging = true;
  DragOverAt(point);
}

void CTrackListView::EndDragFeedback() {
  if (!m_bDragging) return;
  InvertGap(m_nMarkedGap);
  m_nMarkedGap = -1;
  m_bDragging = false;
}

void CTrackListView::DragOverAt(CPoint point) {
  if (!m_bDragging) return;
  const int gap = MarkableGap(GapAt(point), m_nMinimumDropGap);
  // While the pointer stays within one gap the bar is left alone, which prevents flicker.
  // Otherwise the old bar is erased before the new one is recorded and drawn.
  if (gap == m_nMarkedGap) return;
  InvertGap(m_nMarkedGap);
  m_nMarkedGap = gap;
  InvertGap(m_nMarkedGap);
}

// ---- Drops -----------------------------------------------------------------------------------

DROPEFFECT CListDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) {
  // Only a row being moved starts the bar. For packages DragOverAt returns at once, as their place
  // in the list does not matter.
  if (data->IsDataAvailable(static_cast<CLIPFORMAT>(MoveDataFormat())))
    m_list->BeginDragFeedback(point);
  return OnDragOver(wnd, data, keys, point);
}

DROPEFFECT CListDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (data->IsDataAvailable(static_cast<CLIPFORMAT>(MoveDataFormat()))) {
    effect = DROPEFFECT_COPY;
  } else if (data->IsDataAvailable(static_cast<CLIPFORMAT>(OrvexFormat()))) {
    HGLOBAL mem = data->GetGlobalData(static_cast<CLIPFORMAT>(OrvexFormat()));
    if (auto block = CPackageListBlock::FromGlobalMemory(mem)) {
      m_block = *block;
      if (AcceptablePackageList(m_block)) effect = DROPEFFECT_COPY;
    }
    // GetGlobalData hands over a block that the receiver must free, here on every drag-over
    // message.
    if (mem) GlobalFree(mem);
  }
  m_list->DragOverAt(point);
  return effect;
}

void CListDropTarget::OnDragLeave(CWnd*) { m_list->EndDragFeedback(); }

BOOL CListDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) {
  ITrackListHost* host = m_list->Host();
  FORMATETC etc{};
  data->BeginEnumFormats();
  while (host && data->GetNextFormat(&etc)) {
    if (etc.cfFormat == MoveDataFormat()) {
      HGLOBAL mem = data->GetGlobalData(etc.cfFormat);
      const void* p = mem ? GlobalLock(mem) : nullptr;
      const std::optional<int> row =
          ReadMoveData(p, mem ? GlobalSize(mem) : 0, m_list->GetItemCount());
      if (p) GlobalUnlock(mem);
      if (mem) GlobalFree(mem);
      const int gap = m_list->GapAt(point);
      // The bar goes before the host changes the list, since it can only be erased while the rows
      // are where they were when it was drawn.
      m_list->EndDragFeedback();
      // Rows and gaps count from 0 here and from 1 at the host: row 2 dropped on gap 5 becomes
      // MoveByDrag(3, 6).
      if (row && gap >= 0) host->MoveByDrag(*row + 1, gap + 1);
    } else if (etc.cfFormat == OrvexFormat()) {
      HGLOBAL mem = data->GetGlobalData(etc.cfFormat);
      const auto block = CPackageListBlock::FromGlobalMemory(mem);
      if (mem) GlobalFree(mem);
      if (block)
        for (const auto& [package, order] : PackagesOfDrop(*block))
          host->QueuePackageForDubbing(package, order);
    }
  }
  // Covers drops without move data; after a move the feedback has already ended and this call does
  // nothing.
  m_list->EndDragFeedback();
  return TRUE;
}

}  // namespace deckplayer
