// CPackageRecord: the library's working copy of one package (an album, a disc or a
// playlist): its columns, its list of web links and its cover pictures. It reads and writes
// itself through the package's catalogue object, makes, deletes and duplicates packages,
// adds contents from a contents table, sets and removes the cover, and renders itself for
// the window's header, the Package Information dialog and the bar's command line.
//
// A record is unbound (no package object), bound (it owns the object of its package), or a
// copy made by Assign for an editing dialog (it borrows the object of the record it was
// copied from, and its cover operations act on that one).
#pragma once

#include <memory>
#include <vector>

#include "catalog/avdb.h"
#include "platform/com/datetime.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

namespace shelfview {

// A web link's title and address each hold at most this many bytes when stored.
inline constexpr size_t kMaxUrlBytes = 200;

struct CPackageUrl {
  CString title;
  CString url;
};

// One thumbnail row of a package: its own catalogue object, or (in a copy) the object of
// the item it was copied from.
class CPkgthumbItem {
 public:
  CPkgthumbItem() = default;
  explicit CPkgthumbItem(IAVDBPkgthumb* owned);
  ~CPkgthumbItem();
  CPkgthumbItem(const CPkgthumbItem&) = delete;
  CPkgthumbItem& operator=(const CPkgthumbItem&) = delete;

  IAVDBPkgthumb* owned = nullptr;
  IAVDBPkgthumb* borrowed = nullptr;
  CString format, resolution, fileName;
  long derived = 0;
};

class CPkgthumbCollection {
 public:
  CPkgthumbCollection() = default;
  // Loads the package's thumbnails at once.
  explicit CPkgthumbCollection(IAVDBPackage* package);
  ~CPkgthumbCollection() = default;
  CPkgthumbCollection(const CPkgthumbCollection&) = delete;
  CPkgthumbCollection& operator=(const CPkgthumbCollection&) = delete;

  int Load();
  // The cover: the picture file of the first thumbnail the catalogue made from a picture
  // (not derived), else of the first one; 0 without thumbnails.
  int GetJacketFile(CString& path) const;
  // Deletes, in the catalogue, the thumbnails this copy refers to.
  int DeleteAll();
  void CopyFrom(const CPkgthumbCollection& other);
  int GetCount() const { return static_cast<int>(items_.size()); }
  const CPkgthumbItem& GetAt(int i) const { return *items_[static_cast<size_t>(i)]; }

 private:
  IAVDBPackage* package_ = nullptr;  // not owned
  std::vector<std::unique_ptr<CPkgthumbItem>> items_;
};

// The texts the Package Information dialog shows of a record.
struct PackageDialogFields {
  CString name, kind, code, creator, memo, length, created, modified;
};

class CPackageRecord {
 public:
  CPackageRecord() = default;
  // Keeps `package` (the record owns it from now on) and makes a new package with the
  // catalogue's default name (`isNew`) or reads the selected one. When that fails the
  // record lets the object go and stays unbound.
  CPackageRecord(IAVDBPackage* package, bool isNew);
  ~CPackageRecord();
  CPackageRecord(const CPackageRecord&) = delete;
  CPackageRecord& operator=(const CPackageRecord&) = delete;
  // The columns and the thumbnails of `other`; its object is borrowed, not copied, and
  // the URL list is not copied.
  void Assign(const CPackageRecord& other);

  // ---- The catalogue (nonzero on success; failures are shown) ----
  int EnsureSelected();
  int ClosePackage();
  int EnsureBorrowedSelected();
  int CloseBorrowed();
  int Load();
  int LoadFields();
  int CreateNew();
  // Writes kind, code, creator, memo, reference title and address, then reads again.
  void SaveFields();
  // The same and the name. 0 when the catalogue refused: NameTaken() then tells whether a
  // package of that name exists.
  int SaveAll();
  bool NameTaken() const { return nameTaken_; }
  int Delete();
  int Duplicate(IAVDBPackage** copy);
  // Adds, in order, the content of each row's id at the end of the package; stops at a
  // row whose id is below 1 or whose content cannot be added (with its message). `added`
  // counts the contents added before that.
  int AddContentsFromText(const CString& text, int* added = nullptr);
  int SetJacketImage(const CString& path, BOOL flags);
  int LoadUrls();
  // Makes the catalogue's links those of the list, in one transaction: all or nothing.
  int SaveUrls();
  int DeleteCatalogUrls();

  // ---- Fields ----
  int SetName(const CString& v) { return (name = v, 1); }
  int SetKind(const CString& v) { return (kind = v, 1); }
  int SetCode(const CString& v) { return (code = v, 1); }
  int SetCreator(const CString& v) { return (creator = v, 1); }
  int SetMemo(const CString& v) { return (memo = v, 1); }
  int GetName(CString& out) const;
  long GetPackageId() const { return packageID; }
  void GetNameAndCreator(CString& outName, CString& outCreator) const;
  int GetJacketFile(CString& path) const;
  int IsDiscPackage() const;
  bool IsBound() const { return package != nullptr; }
  IAVDBPackage* GetPackageObject() const { return package; }
  const CPkgthumbCollection* Thumbnails() const { return thumbnails.get(); }

  // ---- The links ----
  int GetUrlCount(int& count) const;
  int ShowUrls(HWND) const { return 1; }
  int SetUrlCount(int n);
  int GetUrl(int index, CPackageUrl& entry) const;
  int SetUrl(int index, const CPackageUrl& entry);
  int AddUrl(const CPackageUrl& entry);

  // ---- Renderings ----
  int ShowInDialog(HWND nameWnd, HWND creatorWnd, HWND kindWnd, HWND lengthWnd, HWND memoWnd) const;
  PackageDialogFields DialogFields() const;
  int Play(const CString& barPath) const;

  // The fields, in the catalogue's order.
  IAVDBPackage* package = nullptr;
  IAVDBPackage* borrowedPackage = nullptr;
  long packageID = 0;
  CString name;
  CString kind;
  long lengthFmtUnit = 0;
  double lengthSec = 0;
  CString code;
  CString creator;
  COleDateTime creationDateTime;
  COleDateTime modificationDateTime;
  CString memo;
  std::unique_ptr<CPkgthumbCollection> thumbnails;
  CString refurl;
  CString reftitle;
  std::vector<CPackageUrl> urls;

 private:
  void CopyFields(const AVDBRecordOfPackage& record, bool references);
  AVDBRecordOfPackage RecordToWrite() const;
  // Counts the catalogue's URL rows of the package; false when counting fails.
  bool CountCatalogUrls(int& count) const;
  // Whether another package of the catalogue has this record's name.
  bool NameInUseElsewhere() const;
  bool nameTaken_ = false;
};

// Whether a kind is one of the disc kinds ("CD", "CD Audio", "VIDEO CD").
bool IsDiscKind(const CString& kind);

}  // namespace shelfview
