/*
 * Holds one row of the content catalogue in memory and moves it between the catalogue, the list,
 * the dialogs and the clipboard. Catalogue work runs through one contents object in a fixed
 * pattern: EnsureSelected opens the row, the operation runs, and CloseContents lets it go. A
 * successful save ends in Load, so the fields then hold what the catalogue stored. Where the
 * medium lies comes from a second, peripheral catalogue, which is opened for the call and closed
 * again unless the caller shares one. The renderings work from the fields alone.
 */
#include "ContentsRecord.h"

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "ShelfViewResources.h"
#include "catalog/CatalogAid.h"
#include "catalog/avdbstock.h"
#include "identify/ClipProbe.h"
#include "platform/classlib/wnd.h"
#include "platform/com/com.h"
#include "platform/com/taskmem.h"
#include "platform/kernel/process.h"
#include "platform/text.h"

namespace shelfview {

namespace {

// Text columns may arrive as null pointers; they become empty strings here, so the fields can be
// used without null tests.
CString Text(const char* s) { return CString(s ? s : ""); }

// The whole seconds of a length, cut toward zero, as hours, minutes and seconds.
struct Hms {
  long hours, minutes, seconds;
};
// A length of 3725.9 is cut to 3725 and gives 1 hour, 2 minutes and 5 seconds. Hours are not
// wrapped at 24.
Hms SplitSeconds(double length) {
  const long s = static_cast<long>(length);
  return {s / 3600, (s % 3600) / 60, s % 60};
}

// An opened peripheral root of the catalogue file the registry names; null when it
// cannot be made or opened.
IAVDBStockRoot* OpenStockRoot() {
  // The caller owns the root that comes back and has to hand it to CloseStockRoot.
  IAVDBStockRoot* stock = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAVDBStockRoot, reinterpret_cast<void**>(&stock))) ||
      !stock)
    return nullptr;
  // A root that was made but could not be opened is only released; Close is kept for roots that
  // did open.
  if (FAILED(stock->Open(nullptr, FALSE, FALSE))) {
    stock->Release();
    return nullptr;
  }
  return stock;
}

// Close has to come first, since the pointer may not be used after Release.
void CloseStockRoot(IAVDBStockRoot* stock) {
  stock->Close();
  stock->Release();
}

}  // namespace

// The fields are padded to two digits but not limited to them: 3725.9 gives "01:02:05", and 100
// hours give "100:00:00".
CString HoursMinutesSeconds(double seconds) {
  const Hms t = SplitSeconds(seconds);
  return CString::Formatted("%02ld:%02ld:%02ld", t.hours, t.minutes, t.seconds);
}

CContentsRecord::CContentsRecord(IAVDBRoot* root_, IAVDBStockRoot* stockRoot_,
                                 IAVDBContents* contents_)
    : root(root_), stockRoot(stockRoot_), contents(contents_) {
  // CreateNew also fills the fields, through Load. With `contents` null afterwards, EnsureSelected
  // and CloseContents return 0, so every catalogue method of an unbound record fails without
  // reaching the catalogue.
  if (!CreateNew() && contents) {
    contents->Release();
    contents = nullptr;
  }
}

CContentsRecord::CContentsRecord(IAVDBRoot* root_, IAVDBStockRoot* stockRoot_,
                                 const AVDBRecordOfContents& record, IAVDBStockRoot* locationRoot,
                                 const CContentsRecord* sameMedium)
    : root(root_), stockRoot(stockRoot_), contents(record.contents) {
  // The columns must be copied before the test below, which compares the medium key they bring.
  // The contents pointer was taken without an AddRef and the destructor releases it, so the caller
  // must not release it too.
  CopyColumns(record);
  // Rows of one medium share its place, so a list that passes an earlier record here saves a
  // lookup in the peripheral catalogue for each further row.
  if (sameMedium && sameMedium->mediumKey == mediumKey) {
    unitType = sameMedium->unitType;
    unitSubtype = sameMedium->unitSubtype;
    mediumNumber = sameMedium->mediumNumber;
    maxMedia = sameMedium->maxMedia;
  } else if (!ReadLocation(locationRoot)) {
    // Without a peripheral root the place is unknown; these are the values the header gives a
    // fresh record. A mediumNumber of -1 also keeps SaveWithLocation from registering the medium.
    unitType = -1;
    unitSubtype.Empty();
    mediumNumber = -1;
    maxMedia = -1;
  }
}

CContentsRecord::~CContentsRecord() {
  if (contents) contents->Release();
}

// The contents object stays this record's own, but `order` and `packageID` are overwritten. A
// later EnsureSelected on an unselected object therefore looks for the row at the copied order.
void CContentsRecord::Assign(const CContentsRecord& o) {
  root = o.root;
  stockRoot = o.stockRoot;
  packageID = o.packageID;
  order = o.order;
  contentsID = o.contentsID;
  startSec = o.startSec;
  startFmtUnit = o.startFmtUnit;
  lengthPSec = o.lengthPSec;
  lengthPFmt = o.lengthPFmt;
  name = o.name;
  format = o.format;
  resolution = o.resolution;
  lengthRSec = o.lengthRSec;
  lengthRFmt = o.lengthRFmt;
  mediumKey = o.mediumKey;
  location = o.location;
  creationDateTime = o.creationDateTime;
  modificationDateTime = o.modificationDateTime;
  memo = o.memo;
  locprefix = o.locprefix;
  unitType = o.unitType;
  unitSubtype = o.unitSubtype;
  mediumNumber = o.mediumNumber;
}

// The strings are copied, so the source record may be freed afterwards. The contents pointer, the
// unit's fields and the medium's number are not touched; the constructor and ReadLocation see to
// those.
void CContentsRecord::CopyColumns(const AVDBRecordOfContents& r) {
  packageID = r.packageID;
  order = r.order;
  contentsID = r.contentsID;
  startSec = r.startSec;
  startFmtUnit = r.startFmtUnit;
  lengthPSec = r.lengthPSec;
  lengthPFmt = r.lengthPFmtUnit;
  name = Text(r.name);
  format = Text(r.format);
  resolution = Text(r.resolution);
  lengthRSec = r.lengthRSec;
  lengthRFmt = r.lengthRFmtUnit;
  mediumKey = Text(r.mediumKey);
  location = Text(r.location);
  creationDateTime = r.creationDate;
  modificationDateTime = r.modificationDate;
  memo = Text(r.memo);
  locprefix = r.locprefix;
}

// Needs packageID and order to be set already, as the lookup goes by them. True means only that a
// peripheral root was available: a lookup that fails still gives true, with an empty subtype.
bool CContentsRecord::ReadLocation(IAVDBStockRoot* shared) {
  IAVDBStockRoot* stock = shared ? shared : OpenStockRoot();
  if (!stock) return false;
  SHORT type = -1;
  char* subtype = nullptr;
  LONG number = -1, capacity = -1;
  CCatalogAid aid;
  const HRESULT hr =
      aid.GetLocOfCont(root, stock, packageID, order, &type, &subtype, &number, &capacity);
  // Only a root opened here is closed; a shared one stays open for the caller's next record.
  if (!shared) CloseStockRoot(stock);
  unitType = type;
  mediumNumber = number;
  maxMedia = capacity;
  // Text copies the subtype into a string of the record's own, so the buffer from the lookup can
  // be freed on the next line.
  unitSubtype = SUCCEEDED(hr) ? Text(subtype) : CString();
  if (SUCCEEDED(hr) && subtype) CoTaskMemFree(subtype);
  return true;
}

// ---- The catalogue ----------------------------------------------------------------------

int CContentsRecord::EnsureSelected() {
  // Does nothing when a row is already selected, so callers may use it without knowing the state.
  // On success the row stays selected, and the caller has to end with CloseContents.
  if (!contents) return 0;
  BOOL selected = FALSE;
  if (FAILED(contents->IsSelected(&selected))) {
    ShowMessage(kStrContentStateFailed);
    return 0;
  }
  if (selected) return 1;
  if (FAILED(contents->SelectByOrder(order, AVDB_SELECT_ENUM))) {
    ShowMessage(kStrContentTableOpenFailed);
    return 0;
  }
  return 1;
}

int CContentsRecord::CloseContents() {
  // Returns 1 also when nothing was selected, so it can be called after a step that may already
  // have closed the row.
  if (!contents) return 0;
  BOOL selected = FALSE;
  if (SUCCEEDED(contents->IsSelected(&selected)) && selected && FAILED(contents->Reserved8())) {
    ShowMessage(kStrContentCloseFailed);
    return 0;
  }
  return 1;
}

int CContentsRecord::Load() {
  if (!EnsureSelected()) return 0;
  AVDBRecordOfContents* record = nullptr;
  if (FAILED(contents->GetRecord(&record, -1)) || !record) {
    ShowMessage(kStrContentReadFailed);
    return 0;
  }
  // This must precede ReadLocation, which looks the medium up by the packageID and order copied
  // here.
  CopyColumns(*record);
  // The record that was read carries a reference to a contents object. CopyColumns does not take
  // it over, as this record goes on using its own, so the reference is given back here.
  if (record->contents) record->contents->Release();
  const bool located = ReadLocation(nullptr);
  contents->FreeRecord(&record);
  CloseContents();
  return located ? 1 : 0;
}

int CContentsRecord::CreateNew() {
  if (!contents) return 0;
  // Order -1 together with the create flag asks for a new row instead of an existing one. Load
  // then reads it back, which is how the record learns the order and ids it was given.
  if (FAILED(contents->SelectByOrder(-1, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE))) {
    ShowMessage(kStrContentTableOpenFailed);
    return 0;
  }
  return Load();
}

AVDBRecordOfContents CContentsRecord::RecordToWrite() const {
  // The text members point into this record's own strings, without copies. The result is valid
  // only while the record lives and its strings stay unchanged, so it is built right before
  // SetRecord and not kept.
  AVDBRecordOfContents r{};
  r.packageID = packageID;
  r.order = order;
  r.contentsID = contentsID;
  r.startSec = startSec;
  r.startFmtUnit = startFmtUnit;
  r.lengthPSec = lengthPSec;
  r.lengthPFmtUnit = lengthPFmt;
  r.name = const_cast<char*>(name.c_str());
  r.format = const_cast<char*>(format.c_str());
  r.resolution = const_cast<char*>(resolution.c_str());
  r.lengthRSec = lengthRSec;
  r.lengthRFmtUnit = lengthRFmt;
  r.mediumKey = const_cast<char*>(mediumKey.c_str());
  r.locprefix = locprefix;
  r.location = const_cast<char*>(location.c_str());
  r.memo = const_cast<char*>(memo.c_str());
  // The medium's place is not among the columns a save writes; SaveWithLocation hands it to the
  // peripheral catalogue instead.
  r.unitType = -1;
  r.mediumNumber = -1;
  return r;
}

// The columns a save writes: start, play range, name, format, resolution, length, medium
// key, location prefix, location and memo.
constexpr LONG kWriteMask = 0x27FF8;

int CContentsRecord::Save() {
  if (!EnsureSelected()) return 0;
  const AVDBRecordOfContents r = RecordToWrite();
  if (FAILED(contents->SetRecord(&r, kWriteMask))) {
    // The row is closed before the message, so it is not held open while the message box waits for
    // the user.
    CloseContents();
    ShowMessage(kStrSaveContentFailed, name);
    return 0;
  }
  CloseContents();
  // Reading the row again picks up what the catalogue sets itself, such as the modification date,
  // which is not among the written columns.
  return Load();
}

int CContentsRecord::SaveWithLocation() {
  if (!EnsureSelected()) return 0;
  const AVDBRecordOfContents r = RecordToWrite();
  if (FAILED(contents->SetRecord(&r, kWriteMask))) {
    // The medium's place is recorded only for a content whose own record was written, so
    // the two catalogues never disagree about it.
    CloseContents();
    ShowMessage(kStrSaveContentFailed, name);
    return 0;
  }
  // A content without a unit, such as a file on a network path, has an empty subtype and skips the
  // registration.
  if (!unitSubtype.IsEmpty() && mediumNumber > 0) {
    // A unit needs a capacity of at least one to be registered. When none is known, type 1 counts
    // as holding one medium and any other type as holding 200.
    if (maxMedia < 1) maxMedia = unitType == 1 ? 1 : 200;
    IAVDBStockRoot* stock = OpenStockRoot();
    if (!stock) {
      CloseContents();
      return 0;
    }
    IAVDBStockShortcut* shortcut = nullptr;
    if (SUCCEEDED(stock->CreateStockShortcut(&shortcut)) && shortcut) {
      shortcut->RegisterMedium(unitType, unitSubtype, unitSubtype, maxMedia, mediumNumber,
                               mediumKey);
      shortcut->Release();
    }
    CloseStockRoot(stock);
  }
  CloseContents();
  return Load();
}

int CContentsRecord::Remove() {
  if (!EnsureSelected()) return 0;
  // The question names the content, and any answer but Yes leaves the catalogue unchanged. The
  // fields are left as they are after a removal; taking the row off the list is the caller's part.
  if (AskMessage(kStrRemoveContentQuestion, name) != IDYES) {
    CloseContents();
    return 0;
  }
  CWaitCursor wait;
  const HRESULT hr = contents->Remove();
  CloseContents();
  if (FAILED(hr)) {
    ShowMessage(kStrRemoveContentFailed, name);
    return 0;
  }
  return 1;
}

int CContentsRecord::MoveTo(int index) {
  if (!EnsureSelected()) return 0;
  // List rows count from 0 and catalogue positions from 1, so a move to row 2 asks for position 3.
  // The `order` field keeps its old value until RefreshOrder or Load reads it again.
  const HRESULT hr = contents->MoveToPackage(packageID, static_cast<SHORT>(index + 1));
  CloseContents();
  if (FAILED(hr)) {
    ShowMessage(kStrMoveContentFailed, name, index + 1);
    return 0;
  }
  return 1;
}

int CContentsRecord::RefreshOrder() {
  if (!EnsureSelected()) return 0;
  AVDBRecordOfContents* record = nullptr;
  // Only the order column is asked for, so edits not yet saved in the other fields survive.
  if (FAILED(contents->GetRecord(&record, AVDB_CONT_ORDER)) || !record) {
    CloseContents();
    ShowMessage(kStrContentReadFailed);
    return 0;
  }
  order = record->order;
  contents->FreeRecord(&record);
  CloseContents();
  return 1;
}

int CContentsRecord::SetFromFile(const CString& key, const CString& base, const CString& path,
                                 const CString& fileFormat) {
  locprefix = 1;
  unitType = 1;
  unitSubtype = base;
  mediumNumber = 1;
  mediumKey = key;
  // Base "D:" gives "D:\a.mp3" for both "\a.mp3" and "a.mp3". A network path comes with an empty
  // base and its own leading backslashes, so it passes unchanged.
  const CString full = !path.empty() && path[0] == '\\' ? base + path : base + "\\" + path;
  CClipProbe probe(full);
  double seconds = 0;
  // A file whose length cannot be read, or reads as zero, leaves the length the record already
  // had.
  if (probe.GetLength(&seconds) && seconds > 0) lengthRSec = seconds;
  CString title;
  if (!probe.GetTitle(title) || title.IsEmpty()) {
    // Without a title in the file, the name is what follows the last backslash, extension
    // included.
    const int slash = full.ReverseFind('\\');
    title = slash >= 0 ? full.Mid(slash + 1) : full;
  }
  // A title from the file is held to the length a typed name may have.
  name = platform::text::cut_cp932(title, kMaxContentNameBytes);
  format = fileFormat;
  CString fileResolution;
  // A resolution that is already set wins over the one in the file.
  if (resolution.IsEmpty() && probe.GetResolution(fileResolution)) resolution = fileResolution;
  location = path;
  return SaveWithLocation();
}

// ---- Fields and tests ----------------------------------------------------------------------

int CContentsRecord::SetName(const CString& text) {
  // A typed name that is too long is refused and the old name kept, where SetFromFile cuts a
  // file's title. The limit counts bytes, so 64 two-byte characters fill it.
  if (platform::text::cp932_length(text) > kMaxContentNameBytes) {
    ShowMessage(kStrNameTooLong);
    return 0;
  }
  name = text;
  return 1;
}

int CContentsRecord::GetName(CString& out) const {
  if (!contents) return 0;
  out = name;
  return 1;
}

int CContentsRecord::IsChangerContent() const {
  return unitSubtype == "CD1" || unitSubtype == "CD2" || unitSubtype == "CD3";
}

int CContentsRecord::CheckHasLocation() const {
  // A record without a contents object counts as empty as well, whatever its location says.
  if (contents && !location.IsEmpty() && location != kSomewhere) return 0;
  ShowMessage(kStrContentEmpty, name);
  return 1;
}

// ---- Renderings ----------------------------------------------------------------------------

CString CContentsRecord::MemoOnOneLine() const {
  CString out;
  size_t start = 0;
  for (;;) {
    const size_t lf = memo.find('\n', start);
    if (lf == std::string::npos) break;
    size_t end = lf;
    // Only a carriage return right before the line feed is dropped, so "a\r\nb\n" becomes "a b "
    // with a blank at the end. One standing alone stays in the text.
    if (end > start && memo[end - 1] == '\r') --end;
    out += memo.substr(start, end - start);
    out += ' ';
    start = lf + 1;
  }
  out += memo.substr(start);
  return out;
}

int CContentsRecord::ShowInList(CListCtrl* list, int row) const {
  if (!list || !list->m_hWnd || row < 0) return 0;
  // An order below 1 is shown as "0". A negative length means that the content plays to its end,
  // and the list says so in words instead of a time.
  SetItemText(list, row, 0, order >= 1 ? CString::Formatted("%d", order) : CString("0"), -1);
  SetItemText(list, row, 1, name, -1);
  SetItemText(list, row, 2, format, -1);
  SetItemText(list, row, 3, lengthRSec < 0 ? LoadText(kStrToEnd) : HoursMinutesSeconds(lengthRSec),
              -1);
  SetItemText(list, row, 4, MemoOnOneLine(), -1);
  return 1;
}

int CContentsRecord::ReplaceListRow(CListCtrl* list, int row) const {
  if (!ShowInList(list, row)) return 0;
  // Relies on the replaced content standing one row below by now. If ShowInList refuses, nothing
  // is deleted.
  list->DeleteItem(row + 1);
  return 1;
}

void CContentsRecord::AppendLabelLines(CString& numbers, CString& names, CString& durations) const {
  if (order > 0) numbers += CString::Formatted("%d\n", order);
  if (!name.IsEmpty()) names += name + "\n";
  // A content without a length has an empty duration line (as the search window prints it).
  if (lengthRSec >= 0) {
    // 125 seconds print as 02'05" and 3725 seconds as 01:02'05"; the hours appear only when there
    // are some.
    const Hms t = SplitSeconds(lengthRSec);
    if (t.hours == 0)
      durations += CString::Formatted("%02ld'%02ld\"", t.minutes, t.seconds);
    else
      durations += CString::Formatted("%02ld:%02ld'%02ld\"", t.hours, t.minutes, t.seconds);
  }
  durations += "\n";
}

void CContentsRecord::AppendClipboardLine(CString& text) const {
  // The id comes first and the line ends in "\r\n" because ReadContentsTableRows depends on both:
  // it reads the number at the start of a line and skips text without that ending.
  text += CString::Formatted("%ld\t%s\t%s\t%f\t%s\r\n", contentsID, name.c_str(), format.c_str(),
                             lengthRSec, location.c_str());
}

int CContentsRecord::Play(const CString& barPath) const {
  if (barPath.IsEmpty()) return 0;
  // The quotes keep a path with blanks together as one program name.
  const CString line = CString::Formatted("\"%s\" /Package:%ld /Order:%d /Mode:1", barPath.c_str(),
                                          packageID, order);
  // WinExec reports errors as values up to 31. A 1 from here means that the program started, not
  // that the content plays.
  return WinExec(line, 5) > 31 ? 1 : 0;
}

namespace {

CString DateText(const COleDateTime& date) {
  // Zero is midnight of 30 December 1899 in OLE dates and is taken as no date at all.
  if (date.GetStatus() == COleDateTime::valid && static_cast<DATE>(date) == 0.0)
    return LoadText(kStrIllegalInformation);
  return FormatString(LoadText(kStrDateFormat), date.GetYear(), date.GetMonth(), date.GetDay(),
                      date.GetHour(), date.GetMinute(), date.GetSecond());
}

}  // namespace

ContentDialogFields CContentsRecord::DialogFields() const {
  ContentDialogFields f;
  f.name = name;
  f.length = lengthRSec < 0 ? LoadText(kStrIllegalInformation) : HoursMinutesSeconds(lengthRSec);
  f.created = DateText(creationDateTime);
  f.modified = DateText(modificationDateTime);
  f.memo = memo;
  f.format = format;
  f.location = location;
  f.unitSubtype = unitSubtype;
  // Numbers below 1 mean that no place is known, and the field stays blank.
  f.mediumNumber = mediumNumber >= 1 ? CString::Formatted("%ld", mediumNumber) : CString();
  return f;
}

}  // namespace shelfview
