/*
 * Keeps one package's columns, links and covers in memory and moves them to and from its catalogue
 * object. Catalogue work on the package's own row follows one pattern: EnsureSelected, read or
 * write, then ClosePackage on each way out. Load fills everything through CopyFields, LoadUrls and
 * a new thumbnail collection, and the full saves end in Load so that memory shows what the
 * catalogue kept. Links are edited in the list alone until SaveUrls replaces the catalogue's rows.
 * Editing copies made by Assign hold borrowed pointers, which SetJacketImage tries before the
 * record's own object.
 */
#include "PackageRecord.h"

#include "ContentsRecord.h"
#include "ListColumns.h"
#include "MessageBoxes.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "platform/classlib/wnd.h"
#include "platform/kernel/process.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace shelfview {

namespace {

// Record strings may be null; they become empty texts here, and the copy outlives the record they
// were read from.
CString Text(const char* s) { return CString(s ? s : ""); }

// The database's status for a key that exists already (here: a package name in use).
constexpr HRESULT kDuplicateKey = static_cast<HRESULT>(0x800A0BCE);

// The columns SaveFields writes (kind, code, creator, memo, reference title and address),
// and SaveAll's (the name too).
constexpr LONG kFieldsMask = 0x3264;
// Differs from kFieldsMask only by the bit 0x2, which is therefore the name's column.
constexpr LONG kAllMask = 0x3266;

// A URL object of the package selected on row `order` (0 with `create`: a new last row).
IAVDBPkgURL* SelectUrl(IAVDBPackage* package, LONG order, bool create, HRESULT* failure) {
  // On success the caller must finish with EndUrl. When the selection itself fails the object is
  // only released, and the reason goes into `failure`, which is left untouched on success.
  IAVDBPkgURL* url = nullptr;
  HRESULT hr = package->CreatePkgURL(&url);
  if (FAILED(hr) || !url) {
    *failure = FAILED(hr) ? hr : E_FAIL;
    return nullptr;
  }
  hr = url->SelectByOrder(order,
                          create ? (AVDB_SELECT_ENUM | AVDB_SELECT_CREATE) : AVDB_SELECT_ENUM);
  if (FAILED(hr)) {
    url->Release();
    *failure = hr;
    return nullptr;
  }
  return url;
}

void EndUrl(IAVDBPkgURL* url) {
  url->Reserved5();
  url->Release();
}

}  // namespace

// The comparison is exact and against resource texts, so changing those texts changes which stored
// kinds count as discs.
bool IsDiscKind(const CString& kind) {
  return kind == LoadText(kStrKindCd) || kind == LoadText(kStrKindCdAudio) ||
         kind == LoadText(kStrKindVideoCd);
}

// ---- Thumbnails ----------------------------------------------------------------------------

CPkgthumbItem::CPkgthumbItem(IAVDBPkgthumb* object) : owned(object) {
  // Takes over the caller's reference. If the row cannot be read the reference is given back at
  // once and `owned` becomes null, which keeps the destructor from releasing it a second time.
  AVDBRecordOfPkgthumb* record = nullptr;
  if (FAILED(owned->GetRecord(&record, -1)) || !record) {
    ShowMessage(kStrThumbReadFailed);
    owned->Release();
    owned = nullptr;
    return;
  }
  format = Text(record->format);
  resolution = Text(record->resolution);
  fileName = Text(record->filename);
  derived = record->derived;
  owned->FreeRecord(&record);
}

CPkgthumbItem::~CPkgthumbItem() {
  if (owned) owned->Release();
}

CPkgthumbCollection::CPkgthumbCollection(IAVDBPackage* package) : package_(package) { Load(); }

int CPkgthumbCollection::Load() {
  if (!package_) return 0;
  // A reload replaces the old items. If the enumeration fails halfway, the items read before that
  // stay in the list.
  items_.clear();
  IAVDBEnumPkgthumb* thumbs = nullptr;
  if (FAILED(package_->CreateEnumPkgthumb(nullptr, nullptr, &thumbs)) || !thumbs) {
    ShowMessage(kStrThumbEnumCreateFailed);
    return 1;
  }
  for (;;) {
    IAVDBPkgthumb* thumb = nullptr;
    LONG fetched = 0;
    if (FAILED(thumbs->Next(1, &thumb, &fetched))) {
      thumbs->Release();
      ShowMessage(kStrThumbEnumFailed);
      return 0;
    }
    if (fetched == 0 || !thumb) break;
    // The item now holds the reference that Next returned, so the loop does not release it.
    items_.push_back(std::make_unique<CPkgthumbItem>(thumb));
  }
  thumbs->Release();
  return 1;
}

int CPkgthumbCollection::GetJacketFile(CString& path) const {
  if (items_.empty()) return 0;
  // With derived values 1, 0, 0 the second item gives the cover; with 1, 1 no item matches and the
  // first one does.
  for (const auto& item : items_)
    if (item->derived == 0) {
      path = item->fileName;
      return 1;
    }
  path = items_.front()->fileName;
  return 1;
}

int CPkgthumbCollection::DeleteAll() {
  for (const auto& item : items_)
    if (item->borrowed) item->borrowed->Delete();
  return 1;
}

void CPkgthumbCollection::CopyFrom(const CPkgthumbCollection& other) {
  items_.clear();
  package_ = other.package_;
  for (const auto& from : other.items_) {
    auto item = std::make_unique<CPkgthumbItem>();
    // The copy points at the source item's object without adding a reference. The destructor
    // releases `owned` only, so nothing is released twice, but the source item must live as long
    // as this pointer is used. DeleteAll works through this pointer.
    item->borrowed = from->owned;
    item->format = from->format;
    item->resolution = from->resolution;
    item->fileName = from->fileName;
    item->derived = from->derived;
    items_.push_back(std::move(item));
  }
}

// ---- The record ----------------------------------------------------------------------------

CPackageRecord::CPackageRecord(IAVDBPackage* object, bool isNew) : package(object) {
  // Load and CreateNew return 0 for a null object too, hence the second test before Release.
  if (!(isNew ? CreateNew() : Load()) && package) {
    package->Release();
    package = nullptr;
  }
}

CPackageRecord::~CPackageRecord() {
  // The thumbnail objects came from the package, so they are let go before it is.
  thumbnails.reset();
  if (package) package->Release();
}

// Takes over only the source's own object, without a reference: the source must outlive any use of
// it, and assigning from a record that is itself a copy leaves borrowedPackage null. This record's
// own `package` is not touched, so a bound record stays bound.
void CPackageRecord::Assign(const CPackageRecord& o) {
  borrowedPackage = o.package;
  packageID = o.packageID;
  name = o.name;
  kind = o.kind;
  lengthFmtUnit = o.lengthFmtUnit;
  lengthSec = o.lengthSec;
  code = o.code;
  creator = o.creator;
  creationDateTime = o.creationDateTime;
  modificationDateTime = o.modificationDateTime;
  memo = o.memo;
  refurl = o.refurl;
  reftitle = o.reftitle;
  thumbnails.reset();
  if (o.thumbnails) {
    thumbnails = std::make_unique<CPkgthumbCollection>();
    thumbnails->CopyFrom(*o.thumbnails);
  }
}

void CPackageRecord::CopyFields(const AVDBRecordOfPackage& r, bool references) {
  packageID = r.packageID;
  name = Text(r.name);
  kind = Text(r.kind);
  lengthFmtUnit = r.lengthFmtUnit;
  lengthSec = r.lengthSec;
  code = Text(r.code);
  creator = Text(r.creator);
  creationDateTime = r.creationDate;
  modificationDateTime = r.modificationDate;
  memo = Text(r.memo);
  // Without `references` the reference address and title keep their present values, as LoadFields
  // needs.
  if (references) {
    refurl = Text(r.refurl);
    reftitle = Text(r.reftitle);
  }
}

int CPackageRecord::EnsureSelected() {
  if (!package) return 0;
  BOOL selected = FALSE;
  if (FAILED(package->IsSelected(&selected))) {
    ShowMessage(kStrPackageStateFailed);
    return 0;
  }
  // An existing selection is kept as it is. CreateNew relies on this: the row it has just made is
  // still selected when Load arrives, while packageID is not yet known. For the same reason an
  // object passed to the constructor for reading must come already selected.
  if (selected) return 1;
  if (FAILED(package->SelectById(packageID, AVDB_SELECT_ENUM))) {
    ShowMessage(kStrPackageTableOpenFailed);
    return 0;
  }
  return 1;
}

int CPackageRecord::ClosePackage() {
  if (!package) return 0;
  BOOL selected = FALSE;
  // A package that is not selected, or whose state cannot be read, counts as closed and gives 1;
  // only a failed close gives 0.
  if (SUCCEEDED(package->IsSelected(&selected)) && selected && FAILED(package->Reserved8())) {
    ShowMessage(kStrPackageCloseFailed);
    return 0;
  }
  return 1;
}

// The borrowed object belongs to the record this one was copied from, but packageID was copied
// with it, so it selects the same package.
int CPackageRecord::EnsureBorrowedSelected() {
  if (!borrowedPackage) return 0;
  BOOL selected = FALSE;
  if (FAILED(borrowedPackage->IsSelected(&selected))) {
    ShowMessage(kStrPackageStateFailed);
    return 0;
  }
  if (selected) return 1;
  if (FAILED(borrowedPackage->SelectById(packageID, AVDB_SELECT_ENUM))) {
    ShowMessage(kStrPackageTableOpenFailed);
    return 0;
  }
  return 1;
}

int CPackageRecord::CloseBorrowed() {
  if (!borrowedPackage) return 0;
  BOOL selected = FALSE;
  if (SUCCEEDED(borrowedPackage->IsSelected(&selected)) && selected &&
      FAILED(borrowedPackage->Reserved8())) {
    ShowMessage(kStrPackageCloseFailed);
    return 0;
  }
  return 1;
}

int CPackageRecord::Load() {
  if (!EnsureSelected()) return 0;
  AVDBRecordOfPackage* record = nullptr;
  if (FAILED(package->GetRecord(&record, -1)) || !record) {
    ClosePackage();
    ShowMessage(kStrPackageReadFailed);
    return 0;
  }
  // The links and thumbnails are read while the package is still selected, so ClosePackage comes
  // last. A failure to read the links does not make Load fail.
  LoadUrls();
  CopyFields(*record, true);
  // The record can carry a package object of its own, which is released while the record is still
  // readable; FreeRecord comes after.
  if (record->package) record->package->Release();
  package->FreeRecord(&record);
  thumbnails = std::make_unique<CPkgthumbCollection>(package);
  ClosePackage();
  return 1;
}

// Refreshes the columns only: links, thumbnails, reference title and reference address stay as
// they are in memory.
int CPackageRecord::LoadFields() {
  if (!EnsureSelected()) return 0;
  AVDBRecordOfPackage* record = nullptr;
  if (FAILED(package->GetRecord(&record, -1)) || !record) {
    ClosePackage();
    ShowMessage(kStrPackageReadFailed);
    return 0;
  }
  CopyFields(*record, false);
  if (record->package) record->package->Release();
  package->FreeRecord(&record);
  ClosePackage();
  return 1;
}

int CPackageRecord::CreateNew() {
  if (!package) return 0;
  // The new row has no id yet, so -1 is passed; Load then reads the id and the default name the
  // catalogue gave it.
  if (FAILED(package->SelectById(-1, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE))) {
    ShowMessage(kStrPackageTableOpenFailed);
    return 0;
  }
  return Load();
}

AVDBRecordOfPackage CPackageRecord::RecordToWrite() const {
  // The text pointers lead into this record's own strings, so the result must be used before any
  // of those fields changes. Which columns are really written is decided by the mask given to
  // SetRecord.
  AVDBRecordOfPackage r{};
  r.packageID = packageID;
  r.name = const_cast<char*>(name.c_str());
  r.kind = const_cast<char*>(kind.c_str());
  r.lengthFmtUnit = lengthFmtUnit;
  r.lengthSec = lengthSec;
  r.code = const_cast<char*>(code.c_str());
  r.creator = const_cast<char*>(creator.c_str());
  r.memo = const_cast<char*>(memo.c_str());
  r.reftitle = const_cast<char*>(reftitle.c_str());
  r.refurl = const_cast<char*>(refurl.c_str());
  r.unitType = -1;
  r.mediumNumber = -1;
  return r;
}

void CPackageRecord::SaveFields() {
  if (!EnsureSelected()) return;
  const AVDBRecordOfPackage r = RecordToWrite();
  if (FAILED(package->SetRecord(&r, kFieldsMask))) ShowMessage(kStrSavePackageFailed, name);
  ClosePackage();
  // Runs after a failed write as well, so edits the catalogue did not take are replaced by its
  // values. Load also refills the link list: links changed in memory must go through SaveUrls
  // first.
  Load();
}

bool CPackageRecord::NameInUseElsewhere() const {
  IAVDBRoot* root = package ? package->GetRoot() : nullptr;
  IAVDBPackage* other = nullptr;
  // A lookup that cannot be made counts as "not in use", and SaveAll then goes on to write.
  if (!root || FAILED(root->CreatePackage(&other)) || !other) return false;
  bool inUse = false;
  AVDBRecordOfPackage* record = nullptr;
  if (SUCCEEDED(other->SelectByName(name, AVDB_SELECT_READONLY)) &&
      SUCCEEDED(other->GetRecord(&record, AVDB_PKG_PACKAGEID)) && record) {
    // Finding this very package is no clash, so saving with an unchanged name works: for package 7
    // a hit with id 7 gives false, a hit with id 9 gives true.
    inUse = record->packageID != packageID;
    other->FreeRecord(&record);
  }
  other->Reserved8();
  other->Release();
  return inUse;
}

int CPackageRecord::SaveAll() {
  // Cleared first, so that NameTaken() speaks of this call and not of an earlier one.
  nameTaken_ = false;
  if (!EnsureSelected()) return 0;
  const AVDBRecordOfPackage r = RecordToWrite();
  // Names of packages are kept unique here: the catalogue itself would take a second one.
  const HRESULT hr = NameInUseElsewhere() ? kDuplicateKey : package->SetRecord(&r, kAllMask);
  if (SUCCEEDED(hr)) {
    ClosePackage();
    // Only a successful write reads the record again; after a refusal the edited fields stay in
    // memory, so the user can correct them and try again.
    return Load();
  }
  // "Already registered" only when the name is what the catalogue refused.
  nameTaken_ = hr == kDuplicateKey;
  // With quietSave no message appears, and the caller has to look at the result and at
  // NameTaken().
  if (!Module().quietSave)
    ShowMessage(nameTaken_ ? kStrPackageNameTaken : kStrSavePackageFailed, name);
  ClosePackage();
  return 0;
}

int CPackageRecord::Delete() {
  if (!EnsureSelected()) return 0;
  // Answering anything but yes returns 0, the same as a failure, but without a further message.
  if (AskMessage(kStrDeletePackageQuestion, name) != IDYES) {
    ClosePackage();
    return 0;
  }
  CWaitCursor wait;
  if (FAILED(package->Delete())) {
    ClosePackage();
    ShowMessage(kStrRemovePackageFailed);
    return 0;
  }
  if (thumbnails) {
    thumbnails->DeleteAll();
    thumbnails.reset();
  }
  ClosePackage();
  return 1;
}

int CPackageRecord::Duplicate(IAVDBPackage** copy) {
  if (!EnsureSelected()) return 0;
  if (AskMessage(kStrDuplicatePackageQuestion, name) != IDYES) {
    ClosePackage();
    return 0;
  }
  // The new object is handed to the caller; this record goes on describing the original.
  const HRESULT hr = package->Duplicate(copy);
  ClosePackage();
  if (FAILED(hr) || !copy || !*copy) {
    ShowMessage(kStrDuplicatePackageFailed, name);
    return 0;
  }
  return 1;
}

int CPackageRecord::AddContentsFromText(const CString& text, int* added) {
  if (added) *added = 0;
  if (!EnsureSelected()) return 0;
  for (const ContentsTableRow& row : ReadContentsTableRows(text)) {
    // Contents added before the stop remain in the package. With row ids 12, 0, 15 the first is
    // added, the second ends the work with its message, `added` is 1 and the result is 0.
    if (row.contentsId < 1) {
      ClosePackage();
      ShowMessage(kStrNotContentsTable, CString(row.line));
      return 0;
    }
    IAVDBContents* content = nullptr;
    if (FAILED(package->AddContentsById(row.contentsId, 0, &content))) {
      ClosePackage();
      ShowMessage(kStrCopyContentFailed);
      return 0;
    }
    // The object returned for the new content is not needed here, only its reference has to be
    // given back.
    if (content) content->Release();
    if (added) ++*added;
  }
  ClosePackage();
  return 1;
}

int CPackageRecord::SetJacketImage(const CString& path, BOOL flags) {
  IAVDBPackage* object = nullptr;
  bool borrowed = false;
  // A dialog's copy has a borrowed object and so changes the cover of the package it was copied
  // from; a bound record without one uses its own.
  if (EnsureBorrowedSelected()) {
    object = borrowedPackage;
    borrowed = true;
  } else if (EnsureSelected()) {
    object = package;
  } else {
    return 0;
  }
  auto close = [&] {
    // Closes the object that was opened; the record's own package is also tried when closing the
    // borrowed one fails.
    if (!(borrowed && CloseBorrowed())) ClosePackage();
  };
  if (!path.IsEmpty()) {
    if (FAILED(object->MakeThumbnail(path, flags))) {
      close();
      ShowMessage(kStrJacketFailed);
      return 0;
    }
    close();
    thumbnails = std::make_unique<CPkgthumbCollection>(object);
    return 1;
  }
  // An empty path asks for the cover to be removed rather than made.
  if (thumbnails) {
    thumbnails->DeleteAll();
    thumbnails.reset();
  }
  close();
  return 1;
}

// ---- Links ---------------------------------------------------------------------------------

bool CPackageRecord::CountCatalogUrls(int& count) const {
  count = 0;
  // Orders start at 1, and the first row that can be selected but not read marks the end. With
  // three links, orders 1 to 3 are read, 4 is not, and count is 4 - 1 = 3; without links it is 0.
  // A failed selection is a real error and gives false. `package` must not be null.
  for (LONG n = 1;; ++n) {
    HRESULT failure = S_OK;
    IAVDBPkgURL* url = SelectUrl(package, n, false, &failure);
    if (!url) return false;
    AVDBRecordOfPkgURL* record = nullptr;
    if (FAILED(url->GetRecord(&record, -1)) || !record) {
      EndUrl(url);
      count = static_cast<int>(n - 1);
      return true;
    }
    url->FreeRecord(&record);
    EndUrl(url);
  }
}

int CPackageRecord::LoadUrls() {
  if (!package) return 0;
  int count = 0;
  if (!CountCatalogUrls(count)) return 0;
  // The list is replaced only once the count is known, so a failed count leaves the old links in
  // place. Index i holds the row of order i + 1.
  urls.assign(static_cast<size_t>(count), CPackageUrl{});
  for (int i = 0; i < count; ++i) {
    HRESULT failure = S_OK;
    IAVDBPkgURL* url = SelectUrl(package, i + 1, false, &failure);
    if (!url) return 0;
    AVDBRecordOfPkgURL* record = nullptr;
    if (FAILED(url->GetRecord(&record, -1)) || !record) {
      EndUrl(url);
      return 0;
    }
    urls[static_cast<size_t>(i)] = {Text(record->title), Text(record->url)};
    url->FreeRecord(&record);
    EndUrl(url);
  }
  return 1;
}

int CPackageRecord::DeleteCatalogUrls() {
  if (!package) return 0;
  int count = 0;
  if (!CountCatalogUrls(count)) return 0;
  // Deleting from the last order down keeps the numbers of the rows still to go valid, whether or
  // not the catalogue renumbers after a deletion. Called outside a transaction, a failure midway
  // leaves the links already deleted gone.
  for (int order = count; order >= 1; --order) {
    HRESULT failure = S_OK;
    IAVDBPkgURL* url = SelectUrl(package, order, false, &failure);
    if (!url) return 0;
    const HRESULT hr = url->Delete();
    EndUrl(url);
    if (FAILED(hr)) return 0;
  }
  return 1;
}

int CPackageRecord::SaveUrls() {
  if (!package) return 0;
  IAVDBRoot* root = package->GetRoot();
  if (!root || FAILED(root->BeginTrans())) return 0;
  bool ok = DeleteCatalogUrls() != 0;
  for (size_t i = 0; ok && i < urls.size(); ++i) {
    HRESULT failure = S_OK;
    // Order 0 with create appends a row, so writing the list from front to back keeps its order.
    IAVDBPkgURL* url = SelectUrl(package, 0, true, &failure);
    if (!url) {
      ok = false;
      break;
    }
    const CPackageUrl& entry = urls[i];
    AVDBRecordOfPkgURL r{};
    r.packageID = packageID;
    r.order = 0;
    // A named local, because r.title points into it until SetRecord has run.
    const CString title = entry.title.IsEmpty() ? LoadText(kStrUntitledUrl) : entry.title;
    r.title = const_cast<char*>(title.c_str());
    r.url = const_cast<char*>(entry.url.c_str());
    ok = SUCCEEDED(url->SetRecord(&r, 0x4 | 0x8));
    EndUrl(url);
  }
  // The old links stay until the new ones are all written.
  if (!ok) {
    root->Rollback();
    return 0;
  }
  return SUCCEEDED(root->CommitTrans()) ? 1 : 0;
}

int CPackageRecord::GetUrlCount(int& count) const {
  count = static_cast<int>(urls.size());
  return 1;
}

int CPackageRecord::SetUrlCount(int n) {
  // Existing links are discarded, not kept: going from five to three gives three empty entries, to
  // be filled with SetUrl. A negative number gives an empty list.
  urls.assign(static_cast<size_t>(n > 0 ? n : 0), CPackageUrl{});
  return 1;
}

int CPackageRecord::GetUrl(int index, CPackageUrl& entry) const {
  if (index < 0 || index >= static_cast<int>(urls.size())) return 0;
  entry = urls[static_cast<size_t>(index)];
  return 1;
}

namespace {

CPackageUrl StoredUrl(const CPackageUrl& entry) {
  CPackageUrl stored{platform::text::cut_cp932(entry.title, kMaxUrlBytes),
                     platform::text::cut_cp932(entry.url, kMaxUrlBytes)};
  // Tested after the cut, so that a link never enters the list without a title.
  if (stored.title.IsEmpty()) stored.title = LoadText(kStrUntitledUrl);
  return stored;
}

}  // namespace

int CPackageRecord::SetUrl(int index, const CPackageUrl& entry) {
  if (index < 0 || index >= static_cast<int>(urls.size())) return 0;
  urls[static_cast<size_t>(index)] = StoredUrl(entry);
  return 1;
}

int CPackageRecord::AddUrl(const CPackageUrl& entry) {
  urls.push_back(StoredUrl(entry));
  return 1;
}

// ---- Fields and renderings -----------------------------------------------------------------

int CPackageRecord::GetName(CString& out) const {
  if (!package) return 0;
  out = name;
  return 1;
}

void CPackageRecord::GetNameAndCreator(CString& outName, CString& outCreator) const {
  // An empty field leaves the caller's text alone, so a default can be put there beforehand.
  if (!name.IsEmpty()) outName = name;
  if (!creator.IsEmpty()) outCreator = creator;
}

int CPackageRecord::GetJacketFile(CString& path) const {
  return thumbnails ? thumbnails->GetJacketFile(path) : 0;
}

int CPackageRecord::IsDiscPackage() const { return IsDiscKind(kind) ? 1 : 0; }

int CPackageRecord::ShowInDialog(HWND nameWnd, HWND creatorWnd, HWND kindWnd, HWND lengthWnd,
                                 HWND memoWnd) const {
  // Needs a bound record: a copy that only borrows its package returns 0 and changes no window.
  if (!package || !nameWnd) return 0;
  ::SetWindowText(nameWnd, name);
  ::SetWindowText(creatorWnd, creator);
  ::SetWindowText(kindWnd, kind);
  ::SetWindowText(lengthWnd, lengthSec > 0 ? HoursMinutesSeconds(lengthSec) : CString());
  ::SetWindowText(memoWnd, memo);
  return 1;
}

namespace {

CString PackageDateText(const COleDateTime& date) {
  // A date of exactly 0.0 is what an unset COleDateTime holds, so it is shown as missing
  // information instead of as a day in 1899.
  if (date.GetStatus() == COleDateTime::valid && static_cast<DATE>(date) == 0.0)
    return "illegal information";
  // The resource format must take six numbers in this order, from year to second.
  return FormatString(LoadText(kStrDateFormat), date.GetYear(), date.GetMonth(), date.GetDay(),
                      date.GetHour(), date.GetMinute(), date.GetSecond());
}

}  // namespace

PackageDialogFields CPackageRecord::DialogFields() const {
  PackageDialogFields f;
  f.name = name;
  f.kind = kind;
  f.code = code;
  f.creator = creator;
  f.memo = memo;
  // A length of 0 is shown as a time here, while ShowInDialog leaves it blank; a negative one
  // gives the "to end" text.
  f.length = lengthSec >= 0 ? HoursMinutesSeconds(lengthSec) : LoadText(kStrToEnd);
  f.created = PackageDateText(creationDateTime);
  f.modified = PackageDateText(modificationDateTime);
  return f;
}

int CPackageRecord::Play(const CString& barPath) const {
  if (barPath.IsEmpty()) return 0;
  // The quotes keep a path with spaces in one piece; for package 12 the line ends in /Package:12
  // /Mode:0.
  const CString line =
      CString::Formatted("\"%s\" /Package:%ld /Mode:0", barPath.c_str(), packageID);
  // WinExec reports success with a value above 31; lower values are error codes.
  return WinExec(line, 5) > 31 ? 1 : 0;
}

}  // namespace shelfview
