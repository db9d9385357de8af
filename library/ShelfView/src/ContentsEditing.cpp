// What the playlist document does to the contents of the shown package: a media file
// added, a content moved to another place, the selected contents removed, one content's
// information edited in its dialog, and contents exchanged with other programs as a tab-separated
// table on the clipboard.
#include "ContentInfoDlg.h"
#include "ListColumns.h"
#include "MessageBoxes.h"
#include "PackageInfoDlg.h"
#include "PlayListDoc.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "platform/classlib/app.h"
#include "platform/clipboard.h"
#include "platform/kernel/global_memory.h"
#include "platform/shell/files.h"

namespace shelfview {

int CPlayListDoc::AddContentFile(CListCtrl* list, const CString& path) {
  if (!root_ || !package_ || !contents_) return 0;
  if (contents_->AddFile(list, path)) NotifyPackageChanged();
  PumpMessages(false);
  return 1;
}

int CPlayListDoc::AddListedFile(CListCtrl* list, const CString& path) {
  if (!root_ || !package_ || !contents_) return 0;
  // A path another program handed over is taken only for a file that is there.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (path.IsEmpty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  if (!contents_->AddFile(list, path)) return 0;
  NotifyPackageChanged();
  PumpMessages(false);
  return 1;
}

int CPlayListDoc::MoveContent(CListCtrl* list, int from, int to) {
  if (!root_ || !contents_ || !list) return 0;
  if (!contents_->Move(list, from, to)) return 0;
  NotifyPackageChanged();
  return 1;
}

int CPlayListDoc::RemoveSelectedContents(CListCtrl* list) {
  if (!root_ || !contents_ || !list || !list->m_hWnd) return 0;
  bool removed = false;
  // After each removal the rows below move up by one: the search goes on from the row
  // that took the removed one's place. A declined or refused row is passed over, and not
  // asked about again.
  int after = -1;
  for (int row = list->GetNextItem(after, LVNI_SELECTED); row != -1;
       row = list->GetNextItem(after, LVNI_SELECTED)) {
    if (contents_->RemoveAt(row)) {
      list->DeleteItem(row);
      removed = true;
      after = row - 1;
    } else {
      after = row;
    }
  }
  if (package_) package_->Load();
  contents_->RefreshOrders();
  EmptyList(list);
  if (removed) NotifyPackageChanged();
  return FillContentsList(list);
}

int CPlayListDoc::CopySelectedContents(CListCtrl* list) {
  if (!contents_ || !list || !list->m_hWnd) return 0;
  CWaitCursor wait;
  CString text;
  bool any = false;
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row != -1;
       row = list->GetNextItem(row, LVNI_SELECTED)) {
    if (!any) AppendContentsTableHeader(&text);
    any = true;
    contents_->AppendClipboardLine(row, text);
  }
  if (!any) return 0;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!mem) return 0;
  if (void* p = GlobalLock(mem)) {
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
  }
  if (!OpenClipboard(nullptr)) {
    GlobalFree(mem);
    ShowMessage(kStrClipboardOpenFailed);
    return 0;
  }
  if (!EmptyClipboard()) {
    CloseClipboard();
    GlobalFree(mem);
    ShowMessage(kStrClipboardClearFailed);
    return 0;
  }
  if (!SetClipboardData(CF_TEXT, mem)) {
    CloseClipboard();
    GlobalFree(mem);
    ShowMessage(kStrClipboardSetFailed);
    return 0;
  }
  CloseClipboard();
  return 1;
}

int CPlayListDoc::PasteText(CListCtrl* list) {
  if (!root_ || !package_ || !contents_) return 0;
  CWaitCursor wait;
  CString text;
  if (!OpenClipboard(nullptr)) return 0;
  HANDLE data = GetClipboardData(CF_TEXT);
  const char* locked = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (locked) {
    text.assign(locked, strnlen(locked, GlobalSize(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  if (!locked) return 0;
  const size_t end = text.find("\r\n");
  if (end == std::string::npos) return 0;
  if (!IsContentsTableHeader(text.Left(static_cast<int>(end)), true)) return 0;
  // Rows up to a bad one are added all the same: the list shows them and the bar hears
  // of them.
  int added = 0;
  const int result = package_->AddContentsFromText(text.Mid(static_cast<int>(end) + 2), &added);
  if (result || added > 0) {
    contents_->Reload(list);
    NotifyPackageChanged();
  }
  if (!result) return 0;
  return package_->Load();
}

}  // namespace shelfview

namespace shelfview {

int CPlayListDoc::EditContentInformation(CListCtrl* list, int row) {
  if (!root_ || !contents_ || !list) return 0;
  CWaitCursor wait;
  CContentsRecord* record = nullptr;
  if (!contents_->GetAt(row, &record)) return 0;
  const CString name = record->name, subtype = record->GetUnitSubtype(),
                location = record->GetLocation();
  const long medium = record->GetMediumNumber();
  CContentInfoDlg dialog(root_, *record, IsDiscPackage() != 0, CWnd::FromHandle(Module().boxOwner));
  if (dialog.DoModal() != IDOK) return 1;
  dialog.GetRecord(*record);
  const bool placeChanged =
      record->GetUnitSubtype() != subtype || record->GetMediumNumber() != medium;
  const int saved = placeChanged ? record->SaveWithLocation() : record->Save();
  if (!saved) return 1;
  // A fresh row in the row's place; the old one, now one further down, goes.
  record->ShowInList(list, row);
  list->DeleteItem(row + 1);
  if (package_) package_->Load();
  if (record->name != name || placeChanged || record->GetLocation() != location)
    NotifyPackageChanged();
  return 1;
}

int CPlayListDoc::EditPackageInformation() {
  if (!root_ || !package_ || packageState_ != 1) return 0;
  CWaitCursor wait;
  CPackageInfoDlg dialog(*package_, CWnd::FromHandle(Module().boxOwner));
  const CString name = package_->name;
  CString cover;
  package_->GetJacketFile(cover);
  int count = 0;
  if (!package_->GetUrlCount(count)) return 0;
  dialog.SetUrlCount(count);
  for (int i = 0; i < count; ++i) {
    CPackageUrl link;
    if (!package_->GetUrl(i, link)) return 0;
    dialog.SetUrl(i, link.title, link.url);
  }
  if (dialog.DoModal() != IDOK) return 1;
  dialog.GetRecord(*package_);
  // Under its name, or, when the catalogue refuses the name, without it.
  if (!package_->SaveAll() && package_->NameTaken()) package_->SaveFields();
  package_->SetUrlCount(0);
  package_->SetUrlCount(dialog.GetUrlCount());
  for (int i = 0; i < dialog.GetUrlCount(); ++i) {
    CPackageUrl link;
    dialog.GetUrl(i, link);
    package_->SetUrl(i, link);
  }
  package_->SaveUrls();
  package_->Load();
  CString coverNow;
  package_->GetJacketFile(coverNow);
  if (package_->name != name || coverNow != cover) NotifyPackageChanged();
  return 1;
}

}  // namespace shelfview
