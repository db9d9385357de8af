// What the playlist window does with the contents of its package: the edit commands
// (move, copy, insert, delete), the text commands of the focused edit, what the contents
// list asks of it (a double click, the end of a drag, an in-place edit, dropped files) and
// packages or contents handed over by the suite's other programs.
#include "ListColumns.h"
#include "MessageBoxes.h"
#include "PlayListDlg.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "library/ShelfViewNames.h"
#include "platform/classlib/app.h"
#include "platform/clipboard.h"
#include "platform/controls/edit.h"
#include "platform/shell/files.h"

namespace shelfview {

namespace {

// Edits the contents of the shown package and takes in files, contents or whole packages from
// outside. The edit commands read the selection from m_list and leave the change to m_doc, then
// refresh the states of menus and buttons. Material from outside arrives through AddDroppedFiles
// or, as a block, through TakePackageData; both note the package id first and check it with
// StillShows, because another package may be shown while files are being added. The finished
// result is normally shown by sending the window its own show request, which OnShowRequest
// answers.
bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The class name is compared without regard to case. A name too long for the buffer is cut to 31
// characters, which still cannot equal "Edit".
bool IsEditControl(HWND h) {
  if (!h) return false;
  char name[32] = {};
  ::GetClassName(h, name, sizeof name);
  return strcasecmp(name, "Edit") == 0;
}

}  // namespace

// ---- Commands ---------------------------------------------------------------------------------

void CPlayListDlg::OnPlayContent() {
  if (m_list.GetItemCount() == 0) return;
  CommitHeader(true);
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) m_doc.PlayContent(selected);
}

void CPlayListDlg::OnDubContents() {
  CommitHeader(true);
  m_doc.DubSelectedContents(&m_list);
}

void CPlayListDlg::OnCopyContent() {
  m_doc.CopySelectedContents(&m_list);
  UpdateMenuState();
}

void CPlayListDlg::OnInsertContent() {
  m_doc.PasteText(&m_list);
  RefreshAfterPackageChange();
}

void CPlayListDlg::OnDeleteContent() {
  BeginLongCommand();
  RememberColumnWidths();
  if (m_doc.RemoveSelectedContents(&m_list))
    m_doc.ShowPackageHeader(&m_name, &m_creator, &m_kind, &m_length, &m_memo);
  ShowPackageCover();
  EndLongCommand();
  UpdateState();
}

void CPlayListDlg::OnMoveUp() {
  CWaitCursor wait;
  const int s = m_list.GetNextItem(-1, LVNI_SELECTED);
  // The target is the row to land before, so moving up by one means s - 1. OnUpdateMoveUp enables
  // the command only from row 1 on, which keeps the target at 0 or above.
  if (s >= 0) m_doc.MoveContent(&m_list, s, s - 1);
  UpdateState();
}

void CPlayListDlg::OnMoveDown() {
  CWaitCursor wait;
  const int s = m_list.GetNextItem(-1, LVNI_SELECTED);
  // Landing before s + 1 would leave the content where it is, hence s + 2: row 3 goes before row 5
  // and ends up as row 4. For the last but one row the target equals the item count, the place
  // after the last row.
  if (s >= 0) m_doc.MoveContent(&m_list, s, s + 2);
  UpdateState();
}

void CPlayListDlg::OnEditText(UINT id) {
  HWND focus = ::GetFocus();
  if (!focus) return;
  const UINT message = id == kCmdCutText ? WM_CUT : id == kCmdCopyText ? WM_COPY : WM_PASTE;
  ::SendMessage(focus, message, 0, 0);
}

void CPlayListDlg::OnUpdateCutCopyText(CCmdUI* ui) {
  HWND focus = ::GetFocus();
  DWORD start = 0, end = 0;
  if (IsEditControl(focus))
    ::SendMessage(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                  reinterpret_cast<LPARAM>(&end));
  // Equal ends mean a bare caret with nothing selected. For a window that is not an edit both stay
  // 0.
  ui->Enable(IsEditControl(focus) && end > start);
}

void CPlayListDlg::OnUpdatePasteText(CCmdUI* ui) {
  // Windows offers CF_TEXT for Unicode text as well, converting on demand, so this one test covers
  // both.
  ui->Enable(IsEditControl(::GetFocus()) && IsClipboardFormatAvailable(CF_TEXT));
}

void CPlayListDlg::OnUpdateMoveUp(CCmdUI* ui) {
  const int s = m_list.GetNextItem(-1, LVNI_SELECTED);
  ui->Enable(!m_doc.IsDiscPackage() && s > 0);
}

void CPlayListDlg::OnUpdateMoveDown(CCmdUI* ui) {
  const int s = m_list.GetNextItem(-1, LVNI_SELECTED);
  // With five rows, rows 0 to 3 may move down. No selection gives -1 and fails the second test.
  ui->Enable(!m_doc.IsDiscPackage() && s >= 0 && s < m_list.GetItemCount() - 1);
}

// ---- The contents list's requests -------------------------------------------------------------

void CPlayListDlg::PlayFromList() {
  CommitHeader(true);
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) m_doc.PlayContent(selected);
}

void CPlayListDlg::MoveContentTo(int from, int to) {
  CWaitCursor wait;
  m_doc.MoveContent(&m_list, from, to);
  UpdateState();
}

void CPlayListDlg::StoreEditedContent(int row) {
  // The list already holds the edited texts; columns 1 and 4 are copied into the document first,
  // because SaveContent gets only the row number.
  m_doc.SetContentName(row, m_list.GetItemText(row, 1));
  m_doc.SetContentMemo(row, m_list.GetItemText(row, 4));
  if (m_doc.SaveContent(row)) m_doc.NotifyPackageChanged();
  UpdateState();
}

bool CPlayListDlg::StillShows(long package) const {
  long id = 0;
  return m_doc.GetPackageId(&id) && id == package;
}

void CPlayListDlg::AddDroppedFiles(const std::vector<std::string>& paths, bool showAgain) {
  long id = 0;
  m_doc.GetPackageId(&id);
  for (const std::string& path : paths) {
    if (path.empty() || IsFolder(path)) continue;
    SetForegroundWindow();
    // Only with showAgain does a refused file end the adding; otherwise it is passed over and the
    // next path is tried.
    if (!m_doc.AddContentFile(&m_list, CString(path)) && showAgain) return;
    // Each file added lets the window's messages run: a request that showed another
    // package meanwhile ends the adding there, and that package stays shown.
    if (!StillShows(id)) return;
  }
  if (id > 0) {
    if (showAgain)
      SendMessage(library::kShowPackageRequest, 0, static_cast<LPARAM>(id));
    else
      RefreshAfterPackageChange();
  }
}

void CPlayListDlg::TakePackageData(const CPackageListBlock& block, bool dropped) {
  // Blocks of another form are ignored without a message. The drag begun in OnLButtonDown marks
  // its block kOriginLibrary.
  if (block.form != kOriginSuite) return;
  if (dropped && m_doc.IsDiscPackage()) {
    ShowMessage(kStrCannotAddContents);
    return;
  }
  long current = 0;
  if (!m_doc.GetPackageId(&current) || current <= 0) return;
  if (block.kind == kPackageListPackage) {
    // Copying a package into itself could go on without end, since each copy would add a further
    // content for the loop below to find.
    if (block.id == current) return;
    // Orders count from 1, and the first copy that fails ends the loop: if order 4 fails, contents
    // 1 to 3 have been added.
    for (int order = 1; m_doc.CopyContentToPackage(block.id, order, current); ++order) {
    }
  } else if (block.kind == kPackageListContents) {
    for (int i = 0; i < block.ValidCount(); ++i) {
      const PackageListEntry& e = block.entries[static_cast<size_t>(i)];
      bool added;
      // An entry with both numbers 0 names a file by its location; any other refers to a content
      // in the catalogue. Only the low 16 bits of the order are used, so 0x00020005 means order 5.
      if (e.packageId != 0 || e.order != 0) {
        added = m_doc.CopyContentToPackage(e.packageId, e.order & 0xFFFF, current) != 0;
      } else {
        SetForegroundWindow();
        added = m_doc.AddListedFile(&m_list, CString(e.location)) != 0;
      }
      // A file added lets the window's messages run: a request that showed another package
      // meanwhile ends the hand-over there, and that package stays shown.
      if (!added || !StillShows(current)) return;
    }
  } else {
    return;
  }
  SendMessage(library::kShowPackageRequest, 0, static_cast<LPARAM>(current));
}

LRESULT CPlayListDlg::OnOrvexClipboard(WPARAM, LPARAM) {
  // TakePackageData checks for a disc package only when the block was dropped, so the clipboard
  // path has to check here.
  if (m_doc.IsDiscPackage()) {
    EnableBarAndSearch(false);
    ::MessageBox(m_hWnd, LoadText(kStrCannotAddContents), LoadText(kStrCaption), MB_OK);
    EnableBarAndSearch(true);
    return 0;
  }
  if (auto block = ReadOrvexClipboard()) TakePackageData(*block, false);
  return 0;
}

// ---- The package dragged from its label ------------------------------------------------------

void CPlayListDlg::OnLButtonDown(UINT flags, CPoint point) {
  CRect label;
  if (CWnd* item = GetDlgItem(kPackageLabel)) {
    item->GetWindowRect(&label);
    POINT tl{label.left, label.top}, br{label.right, label.bottom};
    ::ScreenToClient(m_hWnd, &tl);
    ::ScreenToClient(m_hWnd, &br);
    // The mouse point comes in client coordinates, the label's rectangle in screen coordinates;
    // the hit test below needs both in the same system.
    label = CRect(tl.x, tl.y, br.x, br.y);
  }
  long id = 0;
  if (label.PtInRect(point) && m_doc.GetPackageId(&id) && id > 0 && m_list.GetItemCount() > 0) {
    CPackageListBlock block;
    block.form = kOriginLibrary;
    block.kind = kPackageListPackage;
    block.id = static_cast<int32_t>(id);
    CPackageDataSource source;
    source.StartDrag(block);
    ::SendDlgItemMessage(m_hWnd, kPackageLabel, WM_SETFONT,
                         reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontLabelNormal)), TRUE);
    // The flag is cleared along with the font set back to normal, so that it agrees with how the
    // label looks.
    m_bLabelHover = false;
  }
  Default();
}

}  // namespace shelfview
