/*
 * Reads a package's contents, a content's artist links and the catalogue's artist kinds and names
 * into elements held by unique_ptr, and carries changes back to the catalogue objects. The
 * collections load in their constructors and drop their source pointer when that fails, which
 * makes a later Load answer 0. Removal asks the catalogue object first and erases the element only
 * on success, so memory does not run ahead of the database. Artist links are selected before they
 * are written or deleted and closed afterwards. Kinds and names share two function templates, with
 * a table type supplying what differs.
 */
#include "Collections.h"

#include <map>
#include <string>

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "ShelfViewResources.h"
#include "catalog/avdbstock.h"
#include "identify/ClipProbe.h"
#include "outside/DiscStamp.h"
#include "platform/com/com.h"
#include "platform/shell/shellapi.h"
#include "platform/text.h"

namespace shelfview {

namespace {

// Text fields of a database record may be null; they become empty strings.
CString Text(const char* s) { return CString(s ? s : ""); }

// The database's status for a row that exists already.
constexpr HRESULT kDuplicateKey = static_cast<HRESULT>(0x800A0BCE);

// The length test keeps size() - 4 from wrapping round on short paths. Case is ignored, so
// "Song.LNK" counts as a link too.
bool EndsWithLnk(const CString& path) {
  return path.size() >= 4 &&
         platform::text::equal_nocase(std::string_view(path).substr(path.size() - 4), ".lnk");
}

}  // namespace

// ---- Contents ------------------------------------------------------------------------------

CContentsCollection::CContentsCollection(IAVDBRoot* root, IAVDBStockRoot* stockRoot,
                                         IAVDBPackage* package)
    : root_(root), stockRoot_(stockRoot), package_(package) {
  if (!Load()) package_ = nullptr;
}

// Replaces all records, so pointers handed out by GetAt before this call are dead afterwards. A
// failed query leaves the collection empty and answers 0; a package without contents is a success
// and answers 1.
int CContentsCollection::Load() {
  if (!package_) return 0;
  records_.clear();
  AVDBRecordOfContents* array = nullptr;
  LONG count = 0;
  if (FAILED(package_->QueryContents(nullptr, "[order].[order]", &array, -1, &count))) return 0;
  if (count == 0 || !array) return 1;
  // Where each medium is comes from the peripheral catalogue the registry names, opened
  // once for the whole list.
  IAVDBStockRoot* locations = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAVDBStockRoot, reinterpret_cast<void**>(&locations))) &&
      locations && FAILED(locations->Open(nullptr, FALSE, FALSE))) {
    // A catalogue that cannot be opened does not stop the load: the records are made with a null
    // locations pointer instead.
    locations->Release();
    locations = nullptr;
  }
  records_.reserve(static_cast<size_t>(count));
  // A medium's place is looked up once: the contents of one disc share it.
  std::map<CString, const CContentsRecord*> media;
  // With the medium keys A, A, B the first record gets no `same`, the second gets the first
  // record, and the third gets none and enters the map for B. A null key and an empty key share
  // one entry. The map's plain pointers stay valid because the records live on the heap and none
  // is removed during the loop.
  for (LONG i = 0; i < count; ++i) {
    const CString key = array[i].mediumKey ? CString(array[i].mediumKey) : CString();
    const auto known = media.find(key);
    const CContentsRecord* same = known == media.end() ? nullptr : known->second;
    records_.push_back(
        std::make_unique<CContentsRecord>(root_, stockRoot_, array[i], locations, same));
    if (!same) media.emplace(key, records_.back().get());
  }
  if (locations) {
    locations->Close();
    locations->Release();
  }
  // The array belongs to the package object and goes back to it only after the last record has
  // been built from it.
  return SUCCEEDED(package_->FreeContents(&array, count)) ? 1 : 0;
}

// The rows go before the query, so a failed load leaves the list empty. Without a list window the
// records are still loaded, but the answer is 0.
int CContentsCollection::Reload(CListCtrl* list) {
  if (list && list->m_hWnd) list->DeleteAllItems();
  records_.clear();
  if (!Load() || !list || !list->m_hWnd) return 0;
  return ShowAll(list);
}

int CContentsCollection::ShowAll(CListCtrl* list) const {
  for (size_t i = 0; i < records_.size(); ++i) records_[i]->ShowInList(list, static_cast<int>(i));
  return 1;
}

CContentsRecord* CContentsCollection::At(int index) const {
  if (index < 0 || index >= static_cast<int>(records_.size())) return nullptr;
  return records_[static_cast<size_t>(index)].get();
}

// The record is only lent: it stays owned here and dies with its removal or the next Load. On
// failure *record is left as it was.
int CContentsCollection::GetAt(int index, CContentsRecord** record) const {
  CContentsRecord* r = package_ ? At(index) : nullptr;
  if (!r || !record) return 0;
  *record = r;
  return 1;
}

int CContentsCollection::RemoveAt(int index) {
  CContentsRecord* r = At(index);
  if (!r || !r->Remove()) return 0;
  records_.erase(records_.begin() + index);
  return 1;
}

// `to` may equal the count, which means behind the last content; with 5 contents 0 to 5 are
// accepted.
int CContentsCollection::Move(CListCtrl* list, int from, int to) {
  CContentsRecord* r = At(from);
  if (!r || to < 0 || to > GetCount()) return 0;
  if (!r->MoveTo(to)) return 0;
  if (list && list->m_hWnd) list->DeleteAllItems();
  // Load builds all records anew in the package's order, so `r` must not be used from here on.
  Load();
  if (list && list->m_hWnd) ShowAll(list);
  return 1;
}

// A successful result does not promise a target: GetPath also succeeds for a link that has no path
// and then gives an empty text, so callers test both. The `target` is written only when GetPath
// succeeds.
HRESULT CContentsCollection::ResolveShortcut(const CString& path, CString& target) {
  IShellLinkA* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (FAILED(hr) || !link) return FAILED(hr) ? hr : E_FAIL;
  IPersistFile* file = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr) && file) {
    // IPersistFile takes a wide path, while the program's strings are UTF-8.
    const std::u16string wide = platform::text::utf8_to_utf16(path);
    hr = file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), STGM_READ);
    if (SUCCEEDED(hr)) {
      char buffer[260] = {};
      hr = link->GetPath(buffer, sizeof buffer, nullptr, 0);
      if (SUCCEEDED(hr)) target = buffer;
    }
    file->Release();
  }
  link->Release();
  return hr;
}

int CContentsCollection::AddFile(CListCtrl* list, const CString& given) {
  if (!list || !package_) return 0;
  CString path = given;
  if (EndsWithLnk(path)) {
    CString target;
    // A link that cannot be followed keeps its own path, and the format probe below decides about
    // it.
    if (SUCCEEDED(ResolveShortcut(path, target)) && !target.IsEmpty()) path = target;
  }
  // The format is settled before CreateContents, so an unknown format is refused without touching
  // the package.
  CClipProbe probe(path);
  CString format;
  if (!probe.GetFormat(format)) {
    ShowMessage(kStrFormatNotTreated, path);
    return 0;
  }
  IAVDBContents* contents = nullptr;
  if (FAILED(package_->CreateContents(&contents)) || !contents) {
    ShowMessage(kStrContentTableCreateFailed);
    return 0;
  }
  auto record = std::make_unique<CContentsRecord>(root_, stockRoot_, contents);
  CDiscStamp stamp;
  stamp.SetDrive(path);
  CString key;
  // A missing medium key is no refusal here; the content goes on with an empty one.
  if (!stamp.GetMediaKeyStr(key)) key.Empty();
  CString base, relative;
  // "D:\Music\a.wav" gives the base "D:" and the relative path "Music\a.wav", without the
  // backslash between them. A bare "D:" or "D:\" gives an empty relative path, and a path without
  // a drive letter goes whole into `relative`.
  if (path.size() >= 2 && path[1] == ':') {
    base = path.Left(2);
    relative = path.size() > 3 ? path.Mid(3) : CString();
  } else {
    relative = path;
  }
  if (!record->GetContentsObject() || !record->SetFromFile(key, base, relative, format)) {
    // The content the record appended goes again: a refused file leaves no empty content.
    if (IAVDBContents* appended = record->GetContentsObject()) appended->Remove();
    return 0;
  }
  // The count before push_back is the index the record is about to get, so row and index agree.
  record->ShowInList(list, GetCount());
  records_.push_back(std::move(record));
  return 1;
}

void CContentsCollection::RefreshOrders() {
  for (const auto& r : records_) r->RefreshOrder();
}

// An empty collection also answers 1, after its own message.
int CContentsCollection::HasContentWithoutLocation() const {
  if (records_.empty()) {
    ShowMessage(kStrContentEmpty, "");
    return 1;
  }
  for (const auto& r : records_)
    if (r->CheckHasLocation()) return 1;
  return 0;
}

int CContentsCollection::IsChangerContent(int index) const {
  const CContentsRecord* r = At(index);
  return r ? r->IsChangerContent() : 0;
}

// An empty collection answers 0, not the 1 that a bare loop over nothing would give.
int CContentsCollection::AllChangerContents() const {
  if (records_.empty()) return 0;
  for (const auto& r : records_)
    if (!r->IsChangerContent()) return 0;
  return 1;
}

int CContentsCollection::SaveWithLocation(int index) {
  CContentsRecord* r = At(index);
  return r ? r->SaveWithLocation() : 0;
}

int CContentsCollection::Save(int index) {
  CContentsRecord* r = At(index);
  return r ? r->Save() : 0;
}

int CContentsCollection::SetName(int index, const CString& name) {
  CContentsRecord* r = At(index);
  return r ? r->SetName(name) : 0;
}

int CContentsCollection::SetMemo(int index, const CString& memo) {
  CContentsRecord* r = At(index);
  return r ? r->SetMemo(memo) : 0;
}

int CContentsCollection::Play(int index, const CString& barPath) const {
  const CContentsRecord* r = At(index);
  return r ? r->Play(barPath) : 0;
}

int CContentsCollection::AppendClipboardLine(int index, CString& text) const {
  const CContentsRecord* r = At(index);
  if (!r) return 0;
  r->AppendClipboardLine(text);
  return 1;
}

// The records add to all three texts in list order, one after the other.
void CContentsCollection::AppendLabelLines(CString& numbers, CString& names,
                                           CString& durations) const {
  for (const auto& r : records_) r->AppendLabelLines(numbers, names, durations);
}

// ---- Artist links --------------------------------------------------------------------------

CArtistItem::CArtistItem(IAVDBArtist* artist) : artist_(artist) {
  if (!Load() && artist_) {
    artist_->Release();
    artist_ = nullptr;
  }
}

CArtistItem::~CArtistItem() {
  if (artist_) {
    artist_->Reserved6();
    artist_->Release();
  }
}

// Leaves the artist selected on success, so the caller owes a CloseArtist on every way out, as
// Save and Delete do. An artist selected already is kept as it is; otherwise the item's current
// kind and name are looked up.
int CArtistItem::EnsureSelected() {
  if (!artist_) return 0;
  BOOL selected = FALSE;
  if (FAILED(artist_->IsSelected(&selected))) {
    ShowMessage(kStrArtistStateFailed);
    return 0;
  }
  if (selected) return 1;
  if (FAILED(artist_->SelectByNames(kind_, name_, AVDB_SELECT_ENUM))) {
    ShowMessage(kStrArtistOpenFailed, kind_, name_);
    return 0;
  }
  return 1;
}

int CArtistItem::CloseArtist() {
  if (!artist_) return 0;
  BOOL selected = FALSE;
  // An artist that is not selected, or whose state cannot be read, counts as closed: only a
  // missing object or a failed close gives 0.
  if (SUCCEEDED(artist_->IsSelected(&selected)) && selected && FAILED(artist_->Reserved6())) {
    ShowMessage(kStrArtistCloseFailed);
    return 0;
  }
  return 1;
}

// The texts are copied before FreeRecord, since the record's pointers end with it.
int CArtistItem::Load() {
  if (!artist_) return 0;
  AVDBRecordOfArtist* record = nullptr;
  if (FAILED(artist_->GetRecord(&record, -1)) || !record) {
    ShowMessage(kStrArtistReadFailed);
    return 0;
  }
  id_ = record->contentsID;
  kind_ = Text(record->kind);
  name_ = Text(record->name);
  artist_->FreeRecord(&record);
  return 1;
}

int CArtistItem::Save() {
  if (!EnsureSelected()) return 0;
  AVDBRecordOfArtist r{};
  // The record only borrows the two buffers, which the item's own strings keep alive during the
  // call. The casts are there because the record's fields are not const.
  r.kind = const_cast<char*>(kind_.c_str());
  r.name = const_cast<char*>(name_.c_str());
  const HRESULT hr = artist_->SetRecord(&r, 0x2 | 0x4);
  // The result of SetRecord is kept first, so closing happens on success and failure alike and
  // does not change the answer.
  CloseArtist();
  if (FAILED(hr)) {
    ShowMessage(kStrSaveArtistFailed, kind_, name_);
    return 0;
  }
  return 1;
}

int CArtistItem::Delete() {
  if (!EnsureSelected()) return 0;
  // The artist is selected before the question, so a declined question has to close it again.
  if (AskQuestion(kStrRemoveArtistQuestion, kind_, name_) != IDYES) {
    CloseArtist();
    return 0;
  }
  // Made only after the question, so the wait cursor covers the deletion and not the time the user
  // takes to answer.
  CWaitCursor wait;
  const HRESULT hr = artist_->Delete();
  CloseArtist();
  if (FAILED(hr)) {
    ShowMessage(kStrRemoveArtistFailed, kind_, name_);
    return 0;
  }
  return 1;
}

int CArtistItem::ShowInList(CListCtrl* list, int row) const {
  if (!list || !list->m_hWnd || row < 0) return 0;
  SetItemText(list, row, 0, kind_, -1);
  SetItemText(list, row, 1, name_, -1);
  return 1;
}

// Relies on ShowInList putting a new row at `row`, which pushes the old one down to row + 1, where
// it is deleted.
int CArtistItem::ReplaceListRow(CListCtrl* list, int row) const {
  if (!ShowInList(list, row)) return 0;
  list->DeleteItem(row + 1);
  return 1;
}

CArtistCollection::CArtistCollection(IAVDBContents* contents) : contents_(contents) {
  if (!Load()) contents_ = nullptr;
}

// An error partway answers 0 but keeps the links read before it. Links whose record cannot be read
// still take a place, as items without an object.
int CArtistCollection::Load() {
  if (!contents_) return 0;
  items_.clear();
  IAVDBEnumArtist* links = nullptr;
  if (FAILED(contents_->CreateEnumArtist(nullptr, nullptr, &links)) || !links) {
    ShowMessage(kStrArtistEnumCreateFailed);
    return 0;
  }
  for (;;) {
    IAVDBArtist* artist = nullptr;
    LONG fetched = 0;
    if (FAILED(links->Next(1, &artist, &fetched))) {
      links->Release();
      ShowMessage(kStrArtistEnumFailed);
      return 0;
    }
    if (fetched == 0 || !artist) break;
    // The item owns the artist from here on, so the loop does not release it.
    items_.push_back(std::make_unique<CArtistItem>(artist));
  }
  links->Release();
  return 1;
}

int CArtistCollection::Add(CListCtrl* list, const CString& kind, const CString& name) {
  if (!contents_ || !list) return 0;
  IAVDBArtist* artist = nullptr;
  if (FAILED(contents_->CreateArtist(&artist)) || !artist) {
    ShowMessage(kStrArtistCreateFailed);
    return 0;
  }
  // With the create flag a missing link is made, and the duplicate status gets its own message,
  // apart from other failures.
  const HRESULT hr = artist->SelectByNames(kind, name, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE);
  if (FAILED(hr)) {
    ShowMessage(hr == kDuplicateKey ? kStrArtistTaken : kStrArtistOpenFailed, kind, name);
    // No item owns the artist yet, so it is released by hand on this path.
    artist->Release();
    return 0;
  }
  auto item = std::make_unique<CArtistItem>(artist);
  // The item's constructor has read the record while the artist was still selected; only then is
  // it closed.
  item->CloseArtist();
  item->ShowInList(list, GetCount());
  items_.push_back(std::move(item));
  return 1;
}

// Delete asks the user and reports errors itself; a 0 from it leaves the item in place. Later
// items move down by one index, and the list's rows are left to the caller.
int CArtistCollection::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return 0;
  if (!items_[static_cast<size_t>(index)]->Delete()) return 0;
  items_.erase(items_.begin() + index);
  return 1;
}

int CArtistCollection::GetAt(int index, CArtistItem** item) const {
  if (index < 0 || index >= GetCount() || !item) return 0;
  *item = items_[static_cast<size_t>(index)].get();
  return 1;
}

int CArtistCollection::ShowAll(CListCtrl* list) const {
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->ShowInList(list, static_cast<int>(i));
  return 1;
}

// ---- Artist kinds and names ----------------------------------------------------------------

template <class Object>
CArtistTextItem<Object>::~CArtistTextItem() {
  // The object is null when LoadTexts could not read the record and has released it already.
  if (object) {
    object->Reserved6();
    object->Release();
  }
}
// The destructor's body stands only in this file, so both forms are instantiated here for the
// other files that destroy such items.
template struct CArtistTextItem<IAVDBArtkind>;
template struct CArtistTextItem<IAVDBArtname>;

namespace {

// What tells the two kinds of artist text apart: their enumerators, records and messages.
struct KindTable {
  using Object = IAVDBArtkind;
  using Enum = IAVDBEnumArtkind;
  using Record = AVDBRecordOfArtkind;
  static HRESULT Enumerate(IAVDBRoot* root, Enum** out) {
    return root->CreateEnumArtkind(nullptr, "[kind]", out);
  }
  static void Copy(const Record& r, CArtistTextItem<Object>& item) {
    item.id = r.artistKindID;
    item.text = Text(r.kind);
  }
  static constexpr UINT kReadFailed = 0;  // a kind that cannot be read is not reported
  static constexpr UINT kEnumCreateFailed = kStrArtkindEnumCreateFailed;
  static constexpr UINT kEnumFailed = kStrArtkindEnumFailed;
  static constexpr UINT kReferenceFailed = kStrArtkindReferenceFailed;
  static constexpr UINT kInUse = kStrArtkindInUse;
  static constexpr UINT kQuestion = kStrDeleteArtkindQuestion;
  static constexpr UINT kDeleteFailed = kStrArtkindDeleteFailed;
};

struct NameTable {
  using Object = IAVDBArtname;
  using Enum = IAVDBEnumArtname;
  using Record = AVDBRecordOfArtname;
  static HRESULT Enumerate(IAVDBRoot* root, Enum** out) {
    return root->CreateEnumArtname(nullptr, "[name]", out);
  }
  static void Copy(const Record& r, CArtistTextItem<Object>& item) {
    item.id = r.artistNameID;
    item.text = Text(r.name);
  }
  static constexpr UINT kReadFailed = kStrArtnameReadFailed;
  static constexpr UINT kEnumCreateFailed = kStrArtnameEnumCreateFailed;
  static constexpr UINT kEnumFailed = kStrArtnameEnumFailed;
  static constexpr UINT kReferenceFailed = kStrArtnameReferenceFailed;
  static constexpr UINT kInUse = kStrArtnameInUse;
  static constexpr UINT kQuestion = kStrDeleteArtnameQuestion;
  static constexpr UINT kDeleteFailed = kStrArtnameDeleteFailed;
};

// Fills `items` in the order of the enumerator. A failing Next stops with 0 and keeps the rows
// read so far, while a single unreadable record does not stop the load.
template <class Table>
int LoadTexts(IAVDBRoot* root,
              std::vector<std::unique_ptr<CArtistTextItem<typename Table::Object>>>& items) {
  if (!root) return 0;
  items.clear();
  typename Table::Enum* rows = nullptr;
  if (FAILED(Table::Enumerate(root, &rows)) || !rows) {
    ShowMessage(Table::kEnumCreateFailed);
    return 0;
  }
  for (;;) {
    typename Table::Object* object = nullptr;
    LONG fetched = 0;
    if (FAILED(rows->Next(1, &object, &fetched))) {
      rows->Release();
      ShowMessage(Table::kEnumFailed);
      return 0;
    }
    if (fetched == 0 || !object) break;
    auto item = std::make_unique<CArtistTextItem<typename Table::Object>>(object);
    typename Table::Record* record = nullptr;
    if (SUCCEEDED(object->GetRecord(&record, -1)) && record) {
      Table::Copy(*record, *item);
      object->FreeRecord(&record);
    } else {
      if (Table::kReadFailed) ShowMessage(Table::kReadFailed);
      object->Release();
      // The item would otherwise release the object a second time in its destructor. It stays in
      // the vector with an empty text and no object, and RemoveText refuses it.
      item->object = nullptr;
    }
    items.push_back(std::move(item));
  }
  rows->Release();
  return 1;
}

// The checks run from the cheapest to the final one: index, object, use by a link, the user's
// consent, the deletion. A text in use is reported and never asked about.
template <class Table>
int RemoveText(std::vector<std::unique_ptr<CArtistTextItem<typename Table::Object>>>& items,
               int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return 0;
  auto& item = *items[static_cast<size_t>(index)];
  if (!item.object) return 0;
  BOOL referenced = FALSE;
  if (FAILED(item.object->IsReferenced(&referenced))) {
    ShowMessage(Table::kReferenceFailed);
    return 0;
  }
  if (referenced) {
    ShowMessage(Table::kInUse, item.text);
    return 0;
  }
  if (AskMessage(Table::kQuestion, item.text) != IDYES) return 0;
  if (FAILED(item.object->Delete())) {
    ShowMessage(Table::kDeleteFailed);
    return 0;
  }
  // Ends the life of `item` as well, so it is not used after this. Of 5 texts with index 2
  // removed, the former 3 and 4 become 2 and 3.
  items.erase(items.begin() + index);
  return 1;
}

}  // namespace

CArtkindCollection::CArtkindCollection(IAVDBRoot* root) : root_(root) {
  // With root_ null a later Load answers 0 at once, without a message.
  if (!Load()) root_ = nullptr;
}
int CArtkindCollection::Load() { return LoadTexts<KindTable>(root_, items_); }
int CArtkindCollection::RemoveAt(int index) { return RemoveText<KindTable>(items_, index); }
// Adds to what the box holds already and does not clear it, so filling it twice would show the
// kinds twice.
int CArtkindCollection::FillCombo(CComboBox* combo) const {
  if (!combo || !combo->m_hWnd) return 0;
  for (const auto& item : items_) combo->AddString(item->text);
  return 1;
}

CArtnameCollection::CArtnameCollection(IAVDBRoot* root) : root_(root) {
  if (!Load()) root_ = nullptr;
}
int CArtnameCollection::Load() { return LoadTexts<NameTable>(root_, items_); }
int CArtnameCollection::RemoveAt(int index) { return RemoveText<NameTable>(items_, index); }

}  // namespace shelfview
