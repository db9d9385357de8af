/*
 * Finds catalogue packages, wraps the chosen one in a record and a contents collection, and fills
 * the window's list from them. Opening runs from a filter through FirstPackage and Adopt to
 * FillContentsList; Adopt and CreatePackage install the pair and set packageState_ to 1, and
 * ClosePackage drops both. SetRoot has to come before any opening, because enumeration needs
 * root_, and OpenStockRoot before it too, because a collection is handed stockRoot_ when it is
 * made. Playing, dubbing and change notices depend on program paths read from settings keys, and
 * give up when a path is missing.
 */
#include "PlayListDoc.h"

#include "CoverArt.h"

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "RegisterPackageDlg.h"
#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "catalog/avdbstock.h"
#include "labels/select_label.h"
#include "library/ShelfViewNames.h"
#include "mdplayer/DeckPlayerNames.h"
#include "platform/classlib/app.h"
#include "platform/com/com.h"
#include "platform/kernel/process.h"
#include "platform/ui.h"

namespace shelfview {

namespace {

constexpr UINT kShowCommand = 5;  // SW_SHOW: how the bar and the MD player are started

// Id 42 gives "[package].[package id] = 42", a condition FirstPackage can hand to the enumeration.
CString PackageFilter(long id) { return CString::Formatted("[package].[package id] = %ld", id); }

// The rows the list has selected, in ascending order.
std::vector<int> SelectedRows(CListCtrl* list) {
  std::vector<int> rows;
  if (!list || !list->m_hWnd) return rows;
  // The search begins after the row it is given, so starting at -1 includes row 0; the -1 returned
  // when no selected row is left ends the loop.
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row != -1;
       row = list->GetNextItem(row, LVNI_SELECTED))
    rows.push_back(row);
  return rows;
}

}  // namespace

void EmptyList(CListCtrl* list) {
  if (!list || !list->m_hWnd) return;
  list->DeleteAllItems();
  // The remaining columns move down after each deletion, so column 0 can be deleted until the call
  // fails because none is left.
  while (list->DeleteColumn(0)) {
  }
}

bool ReadBarPath(CString& path) { return COrvexKey().ReadString("InstalledPath", path) != 0; }

bool ReadMdPath(CString& path) {
  return CMdKey().ReadString(mdplayer::kValueInstalledPath, path) != 0;
}

CPlayListDoc::CPlayListDoc(int) {}

CPlayListDoc::~CPlayListDoc() {
  CDatabaseKey key;
  // The id has to be read before ClosePackage drops the record. With no package open, the id
  // stored earlier stays as it is.
  if (packageState_ == 1 && package_)
    key.WriteDword(library::kStartupPackageIdValue, static_cast<DWORD>(package_->GetPackageId()));
  key.WriteDword(library::kStartupContentsOrderValue, 0);
  // The contents collection was given stockRoot_, so the package is closed before the stock root
  // is released.
  ClosePackage();
  CloseStockRoot();
}

void CPlayListDoc::CloseStockRoot() {
  if (!stockRoot_) return;
  stockRoot_->Close();
  stockRoot_->Release();
  // Clearing the pointer makes a second call harmless, which OpenStockRoot needs because it starts
  // by closing whatever was open.
  stockRoot_ = nullptr;
}

int CPlayListDoc::OpenStockRoot(const char* path) {
  CloseStockRoot();
  if (FAILED(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAVDBStockRoot, reinterpret_cast<void**>(&stockRoot_))) ||
      !stockRoot_) {
    stockRoot_ = nullptr;
    ShowMessage(kStrStockCreateFailed);
    return 0;
  }
  if (FAILED(stockRoot_->Open(path, FALSE, FALSE))) {
    if (path)
      ShowMessage(kStrStockOpenPathFailed, path);
    else
      ShowMessage(kStrStockOpenFailed);
    // The object exists even though Open failed, so it is let go here; after either kind of
    // failure StockRoot() returns null.
    CloseStockRoot();
    return 0;
  }
  return 1;
}

// Both parts are built in locals and moved into the members only when both are bound, so a failure
// leaves the members untouched. Callers close the old package themselves beforehand.
bool CPlayListDoc::Adopt(IAVDBPackage* object, bool isNew) {
  auto record = std::make_unique<CPackageRecord>(object, isNew);
  if (!record->IsBound()) return false;
  auto contents =
      std::make_unique<CContentsCollection>(root_, stockRoot_, record->GetPackageObject());
  if (!contents->GetPackage()) return false;
  package_ = std::move(record);
  contents_ = std::move(contents);
  packageState_ = 1;
  return true;
}

// Takes one element from an enumeration sorted by package name; a null filter leaves the choice
// open to all packages.
int CPlayListDoc::FirstPackage(const char* filter, IAVDBPackage** out) {
  *out = nullptr;
  IAVDBEnumPackage* packages = nullptr;
  if (!root_ || FAILED(root_->CreateEnumPackage(filter, "[package].[name]", &packages)) ||
      !packages) {
    ShowMessage(kStrPackageEnumCreateFailed);
    return -1;
  }
  LONG fetched = 0;
  const HRESULT hr = packages->Next(1, out, &fetched);
  // The enumerator is released before hr is tested, so the failure path needs no release of its
  // own.
  packages->Release();
  if (FAILED(hr)) {
    ShowMessage(kStrPackageEnumFailed);
    return -1;
  }
  // An enumerator can report success with nothing fetched (S_FALSE), so the count and the pointer
  // decide, not hr.
  return fetched > 0 && *out ? 1 : 0;
}

int CPlayListDoc::OpenStartupPackage() {
  ClosePackage();
  const auto id = static_cast<LONG>(ReadDatabaseDword(library::kStartupPackageIdValue, 0));
  IAVDBPackage* object = nullptr;
  int found = FirstPackage(id != 0 ? PackageFilter(id).c_str() : nullptr, &object);
  // A remembered id of 42 that matches nothing gives 0 and is tried again without a filter. A
  // failed enumeration gives -1 and is not repeated, so its message appears once.
  if (found == 0 && id != 0) found = FirstPackage(nullptr, &object);
  if (found == 1 && !Adopt(object, false)) packageState_ = 0;
  // The result says nothing about whether a package was opened; HasPackage does.
  return 1;
}

int CPlayListDoc::OpenPackageByFilter(CListCtrl* list, const CString& filter) {
  IAVDBPackage* object = nullptr;
  // The lookup comes before ClosePackage, so a filter that finds nothing leaves the shown package
  // and the list alone. A failure in Adopt comes later and leaves no package and an empty list.
  if (FirstPackage(filter.IsEmpty() ? nullptr : filter.c_str(), &object) != 1) return 0;
  ClosePackage();
  EmptyList(list);
  if (!Adopt(object, false)) {
    packageState_ = 0;
    return 0;
  }
  FillContentsList(list);
  return 1;
}

int CPlayListDoc::ShowPackage(CListCtrl* list, long id, int order) {
  if (!OpenPackageByFilter(list, PackageFilter(id))) return 0;
  if (list && list->m_hWnd) {
    // Order 1 is row 0. Order 0 becomes index -1, which a list control takes as "apply this state
    // to all items".
    list->SetItemState(order - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetFocus();
  }
  return 1;
}

void CPlayListDoc::ClosePackage() {
  contents_.reset();
  package_.reset();
  // The state has to be cleared along with the pair, because HasPackage looks at it alone.
  packageState_ = 0;
}

int CPlayListDoc::FillContentsList(CListCtrl* list) {
  if (!root_ || !contents_ || !list || !list->m_hWnd) return 0;
  // EmptyList removes the columns together with the rows, so they are made again before ShowAll
  // puts rows in.
  MakeContentsColumns(list);
  return contents_->ShowAll(list);
}

void CPlayListDoc::ShowPackageHeader(CWnd* name, CWnd* creator, CWnd* kind, CWnd* time,
                                     CWnd* memo) {
  if (root_ && packageState_ == 1 && package_ && name &&
      package_->ShowInDialog(name->m_hWnd, creator->m_hWnd, kind->m_hWnd, time->m_hWnd,
                             memo->m_hWnd))
    return;
  // Reached without a package and also when ShowInDialog fails; blanking the texts keeps those of
  // an earlier package from staying on screen.
  for (CWnd* w : {name, creator, kind, time, memo})
    if (w && w->m_hWnd) w->SetWindowText("");
}

int CPlayListDoc::ReadPackageFields(CWnd* name, CWnd* creator, CWnd* memo) {
  // Having no package to read into counts as success. Otherwise the texts go into the record, and
  // saving is left to SavePackage.
  if (!package_) return 1;
  CString text;
  name->GetWindowText(text);
  package_->SetName(text);
  creator->GetWindowText(text);
  package_->SetCreator(text);
  memo->GetWindowText(text);
  package_->SetMemo(text);
  return 1;
}

int CPlayListDoc::SavePackage() { return package_ ? package_->SaveAll() : 0; }

// ---- Small operations ----------------------------------------------------------------------

int CPlayListDoc::IsEditablePackage() const {
  // With no package open both this and IsDiscPackage answer 0, so neither can stand for the
  // negation of the other.
  return packageState_ == 1 && package_ && !package_->IsDiscPackage();
}

int CPlayListDoc::IsDiscPackage() const {
  return packageState_ == 1 && package_ && package_->IsDiscPackage();
}

int CPlayListDoc::GetPackageId(long* id) const {
  // Having no package is not a failure here: the id is then 0, and only a null pointer gives 0 as
  // the result.
  if (!id) return 0;
  *id = packageState_ == 1 && package_ ? package_->GetPackageId() : 0;
  return 1;
}

int CPlayListDoc::AreAllContentsOnChanger() const {
  return contents_ ? contents_->AllChangerContents() : 0;
}

int CPlayListDoc::AreAllSelectedRowsOnChanger(CListCtrl* list) const {
  const std::vector<int> rows = SelectedRows(list);
  // An empty selection answers 0 instead of passing for want of a row that fails; DubbingPossible
  // asks about the whole package in that case.
  if (rows.empty() || !contents_) return 0;
  for (int row : rows)
    if (!contents_->IsChangerContent(row)) return 0;
  return 1;
}

int CPlayListDoc::GetContent(int row, CContentsRecord** record) const {
  return contents_ ? contents_->GetAt(row, record) : 0;
}

int CPlayListDoc::SetContentName(int row, const CString& name) {
  return contents_ ? contents_->SetName(row, name) : 0;
}

int CPlayListDoc::SetContentMemo(int row, const CString& memo) {
  return contents_ ? contents_->SetMemo(row, memo) : 0;
}

int CPlayListDoc::SaveContent(int row) { return contents_ ? contents_->Save(row) : 0; }

int CPlayListDoc::RenameContent(CListCtrl* list, int row, const CString& name) {
  if (!root_ || !contents_ || !list) return 0;
  // The row's text changes only after the save succeeded, so the list does not show a name the
  // catalogue refused.
  if (!contents_->SetName(row, name) || !contents_->Save(row)) return 0;
  list->SetItemText(row, 1, name);
  return 1;
}

int CPlayListDoc::ShowPackageCover(CCoverArtStatic* control) {
  if (!control) return 0;
  CString folder;
  const bool haveFolder = CDatabaseKey().ReadString("ThumbFolder", folder) != 0;
  const CString blank = folder + "\\blank147.bmp";
  // The blank card is loaded here too, but the result stays 0 because it stands for no package.
  if (packageState_ != 1 || !package_) {
    if (haveFolder) control->LoadFile(blank);
    return 0;
  }
  CString cover;
  // A missing jacket, an empty path and a file that cannot be shown all fall through to the blank
  // card.
  if (package_->GetJacketFile(cover) && !cover.IsEmpty() && ShowCoverFile(control, cover)) return 1;
  if (!haveFolder) return 0;
  ShowCoverFile(control, blank);
  return 1;
}

int CPlayListDoc::SetCoverImage(const CString& path) {
  return package_ ? package_->SetJacketImage(path, FALSE) : 0;
}

int CPlayListDoc::AddUrl(const CString& title, const CString& address) {
  return package_ ? package_->AddUrl({title, address}) : 0;
}

int CPlayListDoc::SaveUrls() { return package_ ? package_->SaveUrls() : 0; }

int CPlayListDoc::HasUrl(const CString& title, const CString& address) const {
  if (!package_) return 0;
  // Title and address must both match, so the same address under another title counts as a
  // different link.
  for (const CPackageUrl& u : package_->urls)
    if (u.title == title && u.url == address) return 1;
  return 0;
}

int CPlayListDoc::CopyContentToPackage(long sourcePackage, int sourceOrder, long targetPackage) {
  if (!root_) return 0;
  // The copy goes through a package object of its own, so the selection made here does not disturb
  // the shown package.
  IAVDBPackage* source = nullptr;
  if (FAILED(root_->CreatePackage(&source)) || !source) return 0;
  int result = 0;
  if (SUCCEEDED(source->SelectById(sourcePackage, AVDB_SELECT_READONLY))) {
    IAVDBContents* content = nullptr;
    if (SUCCEEDED(source->CreateContents(&content)) && content) {
      if (SUCCEEDED(content->SelectByOrder(sourceOrder, AVDB_SELECT_READONLY)) &&
          SUCCEEDED(content->CopyToPackage(targetPackage, 0)))
        result = 1;
      content->Reserved8();
      content->Release();
    }
  }
  // Once created, source gets both calls whichever step failed, and after the content made from
  // it; result stays 0 unless the copy itself succeeded.
  source->Reserved8();
  source->Release();
  return result;
}

INT_PTR CPlayListDoc::RunModalWithSearchDisabled(CDialog& dialog) {
  // DoModal disables only the dialog's own parent, so these two windows are disabled by hand. The
  // handle is read once, so the window disabled is the one enabled again.
  HWND search = CSeekPaneKey().SearchWindow();
  if (search) ::EnableWindow(search, FALSE);
  if (owner_) ::EnableWindow(owner_, FALSE);
  const INT_PTR result = dialog.DoModal();
  if (search) ::EnableWindow(search, TRUE);
  if (owner_) ::EnableWindow(owner_, TRUE);
  return result;
}

int CPlayListDoc::PumpMessages(bool restoreCursor) {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message was taken off the queue, so it is posted again for the outer message loop
    // to end on; 0 tells the caller to stop.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return 0;
    }
    if (!platform::ui::run_message_filters(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  // Idle work runs only on the application's own thread, with a rising count until OnIdle reports
  // that nothing is left.
  if (CWinApp* app = AfxGetApp(); app && app->GetThreadId() == platform::ui::current_thread_id()) {
    LONG count = 0;
    while (app->OnIdle(count++)) {
    }
  }
  if (restoreCursor) {
    // The messages dispatched above may have changed the cursor. The temporary object is there
    // only to reach RestoreWaitCursor.
    CCmdTarget cursor;
    cursor.RestoreWaitCursor();
  }
  return 1;
}

// ---- Hand-offs -----------------------------------------------------------------------------

int CPlayListDoc::PlayPackage() {
  if (!root_ || !package_) return 0;
  CString bar;
  if (!ReadBarPath(bar)) return 0;
  return package_->Play(bar);
}

int CPlayListDoc::PlayContent(int row) {
  if (!root_ || !contents_) return 0;
  CString bar;
  if (!ReadBarPath(bar)) return 0;
  return contents_->Play(row, bar);
}

int CPlayListDoc::DubPackage() {
  if (!package_) return 0;
  CString md;
  if (!ReadMdPath(md)) return 0;
  if (!contents_) {
    ShowMessage(kStrContentEmpty, "");
    return 0;
  }
  // A single content without a location stops the dubbing of the whole package, before the program
  // is started.
  if (contents_->HasContentWithoutLocation()) return 0;
  WinExec(CString::Formatted("\"%s\" /Package:%ld", md.c_str(), package_->GetPackageId()),
          kShowCommand);
  return 1;
}

int CPlayListDoc::DubSelectedContents(CListCtrl* list) {
  if (!list || !package_) return 0;
  CString md;
  if (!ReadMdPath(md)) return 0;
  const std::vector<int> rows = SelectedRows(list);
  if (rows.empty()) return 0;
  // The MD player is handed only contents it can record from.
  for (int row : rows) {
    CContentsRecord* record = nullptr;
    if (!GetContent(row, &record)) {
      ShowMessage(kStrContentEmpty, "");
      return 0;
    }
    if (record->CheckHasLocation()) return 0;
  }
  // The rows have all been checked by now, so a refused one means no program is started at all.
  // Each row gets its own start, with a 1-based order: row 0 is sent as /Order:1.
  for (int row : rows)
    WinExec(CString::Formatted("\"%s\" /Package:%ld /Order:%ld", md.c_str(),
                               package_->GetPackageId(), static_cast<long>(row + 1)),
            kShowCommand);
  return 1;
}

int CPlayListDoc::PrintLabel() {
  if (!root_ || !package_) return 0;
  CString name, creator;
  package_->GetNameAndCreator(name, creator);
  CString numbers, names, durations;
  // Without contents the three strings stay empty. They are filled as numbers, names, durations,
  // but run_label_maker takes names first; all share one type, so the compiler would not notice a
  // swap.
  if (contents_) contents_->AppendLabelLines(numbers, names, durations);
  CString cover;
  package_->GetJacketFile(cover);
  return run_label_maker(cover, name, creator, names, numbers, durations, 0) ? 1 : 0;
}

void CPlayListDoc::NotifyPackageChanged() {
  long id = 0;
  // Without a package the id is 0 and the bar is still told. DeletePackage uses mode 3 in place of
  // 2.
  GetPackageId(&id);
  CString bar;
  if (!ReadBarPath(bar)) return;
  WinExec(CString::Formatted("\"%s\" /Package:%ld /Mode:2", bar.c_str(), id), kShowCommand);
}

// ---- Making, copying and deleting packages --------------------------------------------------

void CPlayListDoc::NameAndSave(const CString& chosen) {
  // Needs package_ to be set. An emptied name box keeps the name the package already has.
  if (chosen.IsEmpty()) {
    package_->SaveFields();
    return;
  }
  package_->SetName(chosen);
  // Only a name in use falls back on the name the package has (the record has said so);
  // the other fields are saved all the same.
  if (!package_->SaveAll() && package_->NameTaken()) package_->SaveFields();
}

int CPlayListDoc::CreatePackage(CListCtrl* list) {
  IAVDBPackage* object = nullptr;
  if (!root_ || FAILED(root_->CreatePackage(&object)) || !object) {
    ShowMessage(kStrPackageTableCreateFailed);
    return 0;
  }
  auto record = std::make_unique<CPackageRecord>(object, true);
  if (!record->IsBound()) return 0;  // the record let the object go
  auto contents =
      std::make_unique<CContentsCollection>(root_, stockRoot_, record->GetPackageObject());
  if (!contents->GetPackage()) return 0;
  // The shown package is given up only now that the new record and collection are both complete;
  // earlier failures leave it open.
  ClosePackage();
  EmptyList(list);
  package_ = std::move(record);
  contents_ = std::move(contents);
  packageState_ = 1;

  const CString proposed = package_->name;
  CString chosen = proposed;
  {
    CRegisterPackageDlg dialog(proposed, CWnd::FromHandle(Module().boxOwner));
    // Cancelling does not abandon the new package: chosen keeps the proposed name and the package
    // is saved under it.
    if (RunModalWithSearchDisabled(dialog) == IDOK) dialog.GetName(chosen);
  }
  CWaitCursor wait;
  HWND main = Module().boxOwner;
  // PumpMessages below dispatches input, so the main window is disabled to keep another command
  // from starting midway. It comes after the dialog, whose wrapper enables the owner window again.
  if (main) ::EnableWindow(main, FALSE);
  NameAndSave(chosen);
  FillContentsList(list);
  PumpMessages(true);
  package_->Load();
  packageState_ = 1;
  if (main) ::EnableWindow(main, TRUE);
  return 1;
}

int CPlayListDoc::DuplicatePackage(CListCtrl* list) {
  if (!root_ || !package_ || !list) return 0;
  IAVDBPackage* copy = nullptr;
  {
    // The inner scope ends the wait cursor before the name dialog opens.
    CWaitCursor wait;
    if (!package_->Duplicate(&copy)) return 0;
  }
  ClosePackage();
  EmptyList(list);
  if (!Adopt(copy, false)) {
    packageState_ = 0;
    return 0;
  }
  const CString proposed = package_->name;
  CString chosen = proposed;
  {
    CRegisterPackageDlg dialog(proposed, CWnd::FromHandle(Module().boxOwner));
    RunModalWithSearchDisabled(dialog);
    dialog.GetName(chosen);  // "OK" or Escape: the name last typed
  }
  const CString mySelect = LoadText(kStrKindMySelect);
  // The English text stands in when the string resource is empty, so the copy's kind is not left
  // blank.
  package_->SetKind(mySelect.IsEmpty() ? CString("My Select") : mySelect);
  NameAndSave(chosen);
  packageState_ = 1;
  FillContentsList(list);
  return 1;
}

int CPlayListDoc::DeletePackage(CListCtrl* list) {
  if (!root_ || !package_) return 0;
  long id = 0;
  // Read now because the bar is told the id after the record is gone.
  GetPackageId(&id);
  if (!package_->Delete()) return 0;
  package_.reset();
  ClosePackage();
  EmptyList(list);
  deleted_ = 1;
  CString bar;
  // The package is already deleted, so a missing bar path only skips the notice and the result is
  // still 1.
  if (ReadBarPath(bar))
    WinExec(CString::Formatted("\"%s\" /Package:%ld /Mode:3", bar.c_str(), id), kShowCommand);
  return 1;
}

}  // namespace shelfview
