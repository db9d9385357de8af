// CContentsRecord: the library's working copy of one content of the shown package, one row
// of the contents list. Beside the catalogue's columns it carries where the content's
// medium lies (the unit's type and subtype, the medium's number in it and the unit's
// capacity), from the peripheral catalogue. It reads and writes itself through the
// content's catalogue object, and renders itself for the list, the information dialog,
// labels, the clipboard text and the bar's command line.
#pragma once

#include "catalog/avdb.h"
#include "platform/classlib/listctrl.h"
#include "platform/com/datetime.h"
#include "platform/cstring.h"
#include "platform/types.h"

struct IAVDBStockRoot;

namespace shelfview {

// A name may hold at most this many bytes (of the multibyte form).
inline constexpr size_t kMaxContentNameBytes = 128;
// The location that counts as none.
inline constexpr char kSomewhere[] = "(somewhere)";

// The texts the Content Information dialog shows of a record.
struct ContentDialogFields {
  CString name, length, created, modified, memo, format, location, unitSubtype, mediumNumber;
};

class CContentsRecord {
 public:
  CContentsRecord() = default;
  // A new content appended to the package of `contents` (a fresh object the record owns
  // from now on). When that fails the record lets the object go and stays unbound.
  CContentsRecord(IAVDBRoot* root, IAVDBStockRoot* stockRoot, IAVDBContents* contents);
  // A record read with every field: the record takes its contents object and reads where
  // the content's medium is (through `locationRoot` when given, else a peripheral root of
  // its own). With `sameMedium`, a record of the same medium key, its place is taken over:
  // the place is the medium's, whichever content of it asks.
  CContentsRecord(IAVDBRoot* root, IAVDBStockRoot* stockRoot, const AVDBRecordOfContents& record,
                  IAVDBStockRoot* locationRoot = nullptr,
                  const CContentsRecord* sameMedium = nullptr);
  ~CContentsRecord();
  CContentsRecord(const CContentsRecord&) = delete;
  CContentsRecord& operator=(const CContentsRecord&) = delete;
  // Every field but the contents object and the capacity (the copy keeps its own object).
  void Assign(const CContentsRecord& other);

  // ---- The catalogue (nonzero on success; failures are shown) ----
  int EnsureSelected();
  int CloseContents();
  int Load();
  int CreateNew();
  int Save();
  int SaveWithLocation();
  int Remove();
  int MoveTo(int index);
  int RefreshOrder();
  // A media file on a drive ("D:" and the rest of its path) or a network path (no base):
  // the record takes its place, name, length and resolution, and is saved with its location.
  int SetFromFile(const CString& mediumKey, const CString& base, const CString& path,
                  const CString& format);

  // ---- Fields ----
  int SetName(const CString& name);
  int SetFormat(const CString& v) { return (format = v, 1); }
  int SetResolution(const CString& v) { return (resolution = v, 1); }
  int SetLengthRSec(double v) { return (lengthRSec = v, 1); }
  int SetMemo(const CString& v) { return (memo = v, 1); }
  int SetLocation(const CString& v) { return (location = v, 1); }
  int SetMediumKey(const CString& v) { return (mediumKey = v, 1); }
  int SetUnitType(short v) { return (unitType = v, 1); }
  int SetUnitSubtype(const CString& v) { return (unitSubtype = v, 1); }
  int SetMediumNumber(long v) { return (mediumNumber = v, 1); }
  int SetMaxMedia(long v) { return (maxMedia = v, 1); }
  int GetName(CString& out) const;
  const CString& GetLocation() const { return location; }
  const CString& GetUnitSubtype() const { return unitSubtype; }
  long GetMediumNumber() const { return mediumNumber; }
  const CString& GetMediumKey() const { return mediumKey; }
  IAVDBContents* GetContentsObject() const { return contents; }

  // ---- Tests ----
  int IsChangerContent() const;
  // 0 when the content has a place to be played from; otherwise the message that it is
  // empty, naming it, and 1.
  int CheckHasLocation() const;

  // ---- Renderings ----
  int ShowInList(CListCtrl* list, int row) const;
  int ReplaceListRow(CListCtrl* list, int row) const;
  void AppendLabelLines(CString& numbers, CString& names, CString& durations) const;
  void AppendClipboardLine(CString& text) const;
  int Play(const CString& barPath) const;
  ContentDialogFields DialogFields() const;
  // The memo with each line end made one blank.
  CString MemoOnOneLine() const;

  // The fields, in the catalogue's order.
  IAVDBRoot* root = nullptr;
  IAVDBStockRoot* stockRoot = nullptr;
  IAVDBContents* contents = nullptr;
  long packageID = 0;
  short order = 0;
  long contentsID = 0;
  double startSec = 0;
  long startFmtUnit = 0;
  double lengthPSec = 0;
  long lengthPFmt = 0;
  CString name;
  CString format;
  CString resolution;
  double lengthRSec = 0;
  long lengthRFmt = 0;
  CString mediumKey;
  CString location;
  COleDateTime creationDateTime;
  COleDateTime modificationDateTime;
  CString memo;
  short locprefix = 0;
  short unitType = -1;
  CString unitSubtype;
  long mediumNumber = -1;
  long maxMedia = -1;

 private:
  void CopyColumns(const AVDBRecordOfContents& record);
  // Reads where the medium is; false when no peripheral root could be had.
  bool ReadLocation(IAVDBStockRoot* shared);
  AVDBRecordOfContents RecordToWrite() const;
};

// "%02d:%02d:%02d" of a length's whole seconds (cut toward zero).
CString HoursMinutesSeconds(double seconds);

}  // namespace shelfview
