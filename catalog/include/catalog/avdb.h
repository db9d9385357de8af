// The content catalogue (server library CatalogFacade): packages (a disc, a playlist),
// the contents each package plays at its positions 1..n, and the objects around them.
//
// Only "AVDBRoot" is created by clients; every other object comes from the root, a
// package or an enumerator, and holds a reference on the object it was made from, so
// the root and its database live until the last object made from it is released.
//
// Common rules of every method:
//  - the result is an HRESULT: S_OK, the database engine's status code (0x800A0BCD when
//    a row looked for does not exist, 0x800A0BCE for a duplicate key), E_FAIL,
//    E_OUTOFMEMORY, E_INVALIDARG or E_NOTIMPL; out values are preset to "unknown"
//    (NULL, -1, FALSE) first;
//  - texts are zero-terminated and owned by the caller; records and texts handed out
//    come from the task allocator and are given back through the producing object's
//    free method (objects inside records are released by the caller);
//  - row objects select once (a second select gives E_FAIL); selection flag 0x4 adds
//    a row first, 0x2 makes the selection read-only; each operation reads the selected
//    row again;
//  - filter and sort texts are Jet SQL without WHERE / ORDER BY, NULL or "" for none.
//
// Methods are declared in slot order; their order is binding.
#pragma once

#include <platform/com/datetime.h>
#include <platform/com/unknown.h>
#include <platform/types.h>

class CDaoDatabase;

struct IAVDBRoot;
struct IAVDBPackage;
struct IAVDBPkgURL;
struct IAVDBContents;
struct IAVDBArtist;
struct IAVDBArtkind;
struct IAVDBArtname;
struct IAVDBHistory;
struct IAVDBContthumb;
struct IAVDBPkgthumb;
struct IAVDBShortcut;
struct IAVDBEnumPackage;
struct IAVDBEnumPackage2;
struct IAVDBEnumContents;
struct IAVDBEnumArtist;
struct IAVDBEnumArtkind;
struct IAVDBEnumArtname;
struct IAVDBEnumHistory;
struct IAVDBEnumContthumb;
struct IAVDBEnumPkgthumb;
struct IAVDBStockRoot;

// Class identifiers; each ProgID is the class name ("AVDBRoot", "AVDBPackage", ...).
inline constexpr CLSID CLSID_AVDBRoot =
    platform::com::guid("{2E36774B-8A0E-11D0-B396-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPackage =
    platform::com::guid("{46EB6B76-8AC0-11D0-B397-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPkgURL =
    platform::com::guid("{89C50A60-C4AE-11D2-B94C-00E02922597C}");
inline constexpr CLSID CLSID_AVDBContents =
    platform::com::guid("{F294CB84-8DE7-11D0-B39C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtist =
    platform::com::guid("{3E5B338A-8EB0-11D0-B39D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtkind =
    platform::com::guid("{3E5B3382-8EB0-11D0-B39D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtname =
    platform::com::guid("{3E5B3386-8EB0-11D0-B39D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBHistory =
    platform::com::guid("{371789C2-8F90-11D0-B39E-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBContthumb =
    platform::com::guid("{F91E4052-94F6-11D0-B3AA-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPkgthumb =
    platform::com::guid("{3BF7EF32-9482-11D0-B3A7-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBShortcut =
    platform::com::guid("{CC9DE282-98E1-11D0-B3B2-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumPackage =
    platform::com::guid("{F294CB81-8DE7-11D0-B39C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumPackage2 =
    platform::com::guid("{3459A5F0-0E22-11D0-B454-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumContents =
    platform::com::guid("{F294CB86-8DE7-11D0-B39C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumArtist =
    platform::com::guid("{3E5B338C-8EB0-11D0-B39D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumArtkind =
    platform::com::guid("{3E5B3384-8EB0-11D0-B39D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumArtname =
    platform::com::guid("{3E5B3388-8EB0-11D0-B39D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumHistory =
    platform::com::guid("{371789C4-8F90-11D0-B39E-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumContthumb =
    platform::com::guid("{F91E4054-94F6-11D0-B3AA-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumPkgthumb =
    platform::com::guid("{3BF7EF34-9482-11D0-B3A7-00C04FD69F0C}");

// Selection flags of the row objects.
constexpr LONG AVDB_SELECT_ENUM = 0x1;      // given by enumerators and record copiers
constexpr LONG AVDB_SELECT_READONLY = 0x2;  // later openings are read-only
constexpr LONG AVDB_SELECT_CREATE = 0x4;    // add the row first

// AVDBRecordOfPackage field masks (the two length bits run opposite to the fields).
constexpr LONG AVDB_PKG_PACKAGEID = 0x1;
constexpr LONG AVDB_PKG_NAME = 0x2;
constexpr LONG AVDB_PKG_KIND = 0x4;
constexpr LONG AVDB_PKG_LENGTHSEC = 0x8;
constexpr LONG AVDB_PKG_LENGTHFMTUNIT = 0x10;
constexpr LONG AVDB_PKG_CODE = 0x20;
constexpr LONG AVDB_PKG_CREATOR = 0x40;
constexpr LONG AVDB_PKG_CREATIONDATE = 0x80;
constexpr LONG AVDB_PKG_MODIFICATIONDATE = 0x100;
constexpr LONG AVDB_PKG_MEMO = 0x200;
constexpr LONG AVDB_PKG_OBJECT = 0x400;
constexpr LONG AVDB_PKG_LOCATION = 0x800;
constexpr LONG AVDB_PKG_REFTITLE = 0x1000;
constexpr LONG AVDB_PKG_REFURL = 0x2000;
// Fields IAVDBPackage::SetRecord refuses (E_INVALIDARG).
constexpr LONG AVDB_PKG_READONLY_FIELDS = 0xD99;

// One package. NULL columns: lengths -1 / -1.0, code, creator, memo, reftitle, refurl a
// null pointer; name and kind an empty text; dates as the database holds them (a NULL
// date has the null status).
struct AVDBRecordOfPackage {
  LONG packageID;
  char* name;
  char* kind;
  LONG lengthFmtUnit;
  double lengthSec;
  char* code;
  char* creator;
  COleDateTime creationDate;
  COleDateTime modificationDate;
  char* memo;
  IAVDBPackage* package;  // mask 0x400: an object selecting this package
  SHORT unitType;         // mask 0x800: where the package's medium is, -1 unknown
  char* unitSubtype;
  LONG mediumNumber;
  char* reftitle;
  char* refurl;
};

// AVDBRecordOfContents field masks.
constexpr LONG AVDB_CONT_PACKAGEID = 0x1;
constexpr LONG AVDB_CONT_ORDER = 0x2;
constexpr LONG AVDB_CONT_CONTENTSID = 0x4;
constexpr LONG AVDB_CONT_STARTSEC = 0x8;
constexpr LONG AVDB_CONT_STARTFMTUNIT = 0x10;
constexpr LONG AVDB_CONT_LENGTHPSEC = 0x20;
constexpr LONG AVDB_CONT_LENGTHPFMTUNIT = 0x40;
constexpr LONG AVDB_CONT_NAME = 0x80;
constexpr LONG AVDB_CONT_FORMAT = 0x100;
constexpr LONG AVDB_CONT_RESOLUTION = 0x200;
constexpr LONG AVDB_CONT_LENGTHRSEC = 0x400;
constexpr LONG AVDB_CONT_LENGTHRFMTUNIT = 0x800;
constexpr LONG AVDB_CONT_MEDIUMKEY = 0x1000;
constexpr LONG AVDB_CONT_LOCPREFIX = 0x2000;
constexpr LONG AVDB_CONT_LOCATION = 0x4000;
constexpr LONG AVDB_CONT_CREATIONDATE = 0x8000;
constexpr LONG AVDB_CONT_MODIFICATIONDATE = 0x10000;
constexpr LONG AVDB_CONT_MEMO = 0x20000;
constexpr LONG AVDB_CONT_OBJECT = 0x40000;
constexpr LONG AVDB_CONT_LOCATIONINFO = 0x80000;
constexpr LONG AVDB_CONT_REFTITLE = 0x100000;
constexpr LONG AVDB_CONT_REFURL = 0x200000;

// One content at one position of a package. The P lengths are the position's own
// (-1 when it plays the whole content), the R lengths the content's. NULL columns:
// whole numbers -1, seconds -1.0, texts a null pointer (location: an empty text), dates
// all zero.
struct AVDBRecordOfContents {
  LONG packageID;
  SHORT order;
  LONG contentsID;
  double startSec;
  LONG startFmtUnit;
  double lengthPSec;
  LONG lengthPFmtUnit;
  char* name;
  char* format;
  char* resolution;
  double lengthRSec;
  LONG lengthRFmtUnit;
  char* mediumKey;
  SHORT locprefix;
  char* location;
  COleDateTime creationDate;
  COleDateTime modificationDate;
  char* memo;
  IAVDBContents* contents;  // mask 0x40000: an object selecting this position
  SHORT unitType;           // mask 0x80000: where the content's medium is
  char* unitSubtype;
  LONG mediumNumber;
  char* reftitle;
  char* refurl;
};

// The database's identification: version (mask 0x1), name (mask 0x2).
struct AVDBRecordOfDbname {
  LONG version;
  char* name;
};

// One entry of a package's URL list: packageID 0x1, order 0x2, title 0x4, url 0x8
// (a NULL title or url is handed out as an empty text).
struct AVDBRecordOfPkgURL {
  LONG packageID;
  LONG order;
  char* title;
  char* url;
};

// The root: the content database, its transactions and the top-level objects.
struct IAVDBRoot : IUnknown {
  static constexpr IID kIID = platform::com::guid("{2E36774A-8A0E-11D0-B396-00C04FD69F0C}");
  // The open database (no reference; NULL before Open). For the catalogue's own objects.
  virtual CDaoDatabase* GetDatabase() = 0;
  // The imaging host of the thumbnail code (NULL until the thumbnail code has one).
  virtual void* GetImagingHost() = 0;
  // Opens `path`, or with NULL the file of setting "DatabaseFile" (E_FAIL when unset).
  virtual HRESULT Open(const char* path, BOOL exclusive, BOOL readOnly) = 0;
  virtual HRESULT GetDbInfo(AVDBRecordOfDbname** out, LONG mask) = 0;
  virtual HRESULT FreeDbInfo(AVDBRecordOfDbname** record) = 0;
  // One transaction over every object of this root; transactions nest.
  virtual HRESULT BeginTrans() = 0;
  virtual HRESULT CommitTrans() = 0;
  virtual HRESULT Rollback() = 0;
  virtual HRESULT CreatePackage(IAVDBPackage** out) = 0;
  virtual HRESULT CreateEnumPackage(const char* filter, const char* sort,
                                    IAVDBEnumPackage** out) = 0;
  // Packages by free conditions over package, pkgkind, format, contents and order.
  virtual HRESULT CreateEnumPackage2(const char* where, const char* orderBy,
                                     IAVDBEnumPackage2** out) = 0;
  virtual HRESULT CreateArtkind(IAVDBArtkind** out) = 0;
  virtual HRESULT CreateEnumArtkind(const char* filter, const char* sort,
                                    IAVDBEnumArtkind** out) = 0;
  virtual HRESULT CreateArtname(IAVDBArtname** out) = 0;
  virtual HRESULT CreateEnumArtname(const char* filter, const char* sort,
                                    IAVDBEnumArtname** out) = 0;
  virtual HRESULT CreateShortcut(IAVDBShortcut** out) = 0;
  // Every package of the filter as one array of records (NULL and 0 when none).
  virtual HRESULT QueryPackages(const char* filter, const char* sort, AVDBRecordOfPackage** out,
                                LONG mask, LONG* count) = 0;
  virtual HRESULT FreePackages(AVDBRecordOfPackage** array, LONG count) = 0;
};

// One package.
struct IAVDBPackage : IUnknown {
  static constexpr IID kIID = platform::com::guid("{46EB6B75-8AC0-11D0-B397-00C04FD69F0C}");
  virtual HRESULT Attach(IAVDBRoot* root) = 0;
  virtual IAVDBRoot* GetRoot() = 0;  // no reference
  virtual HRESULT GetPackageId(LONG* id) = 0;
  // With flag 0x4 a new package of kind "My Select" is made with this name (E_FAIL when
  // the name exists); without it the package of that name is selected.
  virtual HRESULT SelectByName(const char* name, LONG flags) = 0;
  // With flag 0x4 a new package with the next free default name is made and selected.
  virtual HRESULT SelectById(LONG packageID, LONG flags) = 0;
  virtual HRESULT Reserved8() = 0;
  // Deletes the package with its positions, the contents no other package uses, its
  // URLs and thumbnail rows, all in one transaction.
  virtual HRESULT Delete() = 0;
  virtual HRESULT Duplicate(IAVDBPackage** copy) = 0;
  virtual HRESULT CopyRows(LONG* newPackageID) = 0;
  virtual HRESULT SetRecord(const AVDBRecordOfPackage* record, LONG mask) = 0;
  // GetRecord, and with mask 0x800 (given with 0x1) where the package's medium is, found
  // through `stock` or, when NULL, the peripheral catalogue opened read-only for the call.
  virtual HRESULT GetLocation(AVDBRecordOfPackage** record, LONG mask, IAVDBStockRoot* stock) = 0;
  virtual HRESULT GetRecord(AVDBRecordOfPackage** record, LONG mask) = 0;
  virtual HRESULT FreeRecord(AVDBRecordOfPackage** record) = 0;
  virtual HRESULT IsSelected(BOOL* selected) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
  virtual HRESULT CreateContents(IAVDBContents** out) = 0;
  virtual HRESULT CreatePkgURL(IAVDBPkgURL** out) = 0;
  virtual HRESULT CreateEnumContents(const char* filter, const char* sort,
                                     IAVDBEnumContents** out) = 0;
  virtual HRESULT CreateHistory(IAVDBHistory** out) = 0;
  virtual HRESULT CreateEnumHistory(const char* filter, const char* sort,
                                    IAVDBEnumHistory** out) = 0;
  virtual HRESULT CreatePkgthumb(IAVDBPkgthumb** out) = 0;
  virtual HRESULT CreateEnumPkgthumb(const char* filter, const char* sort,
                                     IAVDBEnumPkgthumb** out) = 0;
  virtual HRESULT MakeThumbnail(const char* imageFile, BOOL replicate) = 0;
  virtual HRESULT AddContentsFromNamedPackage(const char* sourcePackageName, SHORT sourceOrder,
                                              SHORT position, IAVDBContents** out) = 0;
  // Inserts a copy of the content at (source package, order) at `position` (0 or n + 1:
  // append); the package becomes a "My Select" package.
  virtual HRESULT AddContentsFrom(LONG sourcePackageID, SHORT sourceOrder, SHORT position,
                                  IAVDBContents** out) = 0;
  virtual HRESULT AddContentsById(LONG contentsID, SHORT position, IAVDBContents** out) = 0;
  // The package's contents (filter and sort narrow and order them) as one array.
  virtual HRESULT QueryContents(const char* filter, const char* sort, AVDBRecordOfContents** out,
                                LONG mask, LONG* count) = 0;
  virtual HRESULT FreeContents(AVDBRecordOfContents** array, LONG count) = 0;
};

// One entry of a package's URL list.
struct IAVDBPkgURL : IUnknown {
  static constexpr IID kIID = platform::com::guid("{A9A4F7A0-C4AE-11D2-B94C-00E02922597C}");
  virtual HRESULT Attach(IAVDBPackage* package) = 0;
  // With flag 0x4 and order 0 a new entry is appended and selected.
  virtual HRESULT SelectByOrder(LONG order, LONG flags) = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT IsSelected(BOOL* selected) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
  virtual HRESULT SetRecord(const AVDBRecordOfPkgURL* record, LONG mask) = 0;
  virtual HRESULT GetRecord(AVDBRecordOfPkgURL** record, LONG mask) = 0;
  virtual HRESULT FreeRecord(AVDBRecordOfPkgURL** record) = 0;
  // Deletes the entry; the later entries move up one position.
  virtual HRESULT Delete() = 0;
};

// Enumerators: Next hands out up to `count` new objects selecting the next rows (S_OK
// with fewer, 0 at the end); Skip moves (0x800A0BCD at either end); Reset starts again
// and sees rows added meanwhile; Clone is E_NOTIMPL.
#define AVDB_ENUMERATOR(Name, iid, Parent, Item)                                    \
  struct Name : IUnknown {                                                          \
    static constexpr IID kIID = platform::com::guid(iid);                           \
    virtual HRESULT Open(Parent* parent, const char* filter, const char* sort) = 0; \
    virtual HRESULT Next(ULONG count, Item** items, LONG* fetched) = 0;             \
    virtual HRESULT Skip(LONG rows) = 0;                                            \
    virtual HRESULT Reset() = 0;                                                    \
    virtual HRESULT Clone() = 0;                                                    \
  }

AVDB_ENUMERATOR(IAVDBEnumPackage, "{F294CB80-8DE7-11D0-B39C-00C04FD69F0C}", IAVDBRoot,
                IAVDBPackage);
// Open(root, where, orderBy): the packages of a SELECT DISTINCT over the joined tables.
AVDB_ENUMERATOR(IAVDBEnumPackage2, "{35714940-0E22-11D1-B454-00C04FD69F0C}", IAVDBRoot,
                IAVDBPackage);
AVDB_ENUMERATOR(IAVDBEnumContents, "{F294CB85-8DE7-11D0-B39C-00C04FD69F0C}", IAVDBPackage,
                IAVDBContents);
AVDB_ENUMERATOR(IAVDBEnumArtist, "{3E5B338B-8EB0-11D0-B39D-00C04FD69F0C}", IAVDBContents,
                IAVDBArtist);
AVDB_ENUMERATOR(IAVDBEnumArtkind, "{3E5B3383-8EB0-11D0-B39D-00C04FD69F0C}", IAVDBRoot,
                IAVDBArtkind);
AVDB_ENUMERATOR(IAVDBEnumArtname, "{3E5B3387-8EB0-11D0-B39D-00C04FD69F0C}", IAVDBRoot,
                IAVDBArtname);
AVDB_ENUMERATOR(IAVDBEnumContthumb, "{F91E4053-94F6-11D0-B3AA-00C04FD69F0C}", IAVDBContents,
                IAVDBContthumb);
AVDB_ENUMERATOR(IAVDBEnumPkgthumb, "{3BF7EF33-9482-11D0-B3A7-00C04FD69F0C}", IAVDBPackage,
                IAVDBPkgthumb);

#undef AVDB_ENUMERATOR

// Open(package or NULL, contents or NULL, filter, sort).
struct IAVDBEnumHistory : IUnknown {
  static constexpr IID kIID = platform::com::guid("{371789C3-8F90-11D0-B39E-00C04FD69F0C}");
  virtual HRESULT Open(IAVDBPackage* package, IAVDBContents* contents, const char* filter,
                       const char* sort) = 0;
  virtual HRESULT Next(ULONG count, IAVDBHistory** items, LONG* fetched) = 0;
  virtual HRESULT Skip(LONG rows) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone() = 0;
};

// One content at one position of a package. The selection names the package's entry
// (not its number): after a renumbering or a move the object names the same content.
struct IAVDBContents : IUnknown {
  static constexpr IID kIID = platform::com::guid("{F294CB83-8DE7-11D0-B39C-00C04FD69F0C}");
  virtual HRESULT Attach(IAVDBPackage* package) = 0;
  virtual IAVDBPackage* GetPackage() = 0;  // no reference
  virtual HRESULT GetContentsId(LONG* id) = 0;
  virtual HRESULT GetOrder(SHORT* order) = 0;
  // With flag 0x4 a new content "New Content n" is appended to the package and selected.
  virtual HRESULT SelectByOrder(SHORT order, LONG flags) = 0;
  virtual HRESULT Reserved8() = 0;
  // Takes the position out of its package (the content too when no other position uses
  // it); the package becomes a "My Select" package with positions 1..n.
  virtual HRESULT Remove() = 0;
  virtual HRESULT MoveToNamedPackage(const char* packageName, SHORT position) = 0;
  // Moves the position before the content at `position` of that package (an empty
  // package takes it as position 1); the object follows it.
  virtual HRESULT MoveToPackage(LONG packageID, SHORT position) = 0;
  virtual HRESULT CopyToNamedPackage(const char* packageName, SHORT position) = 0;
  // Puts a copy of the content (a new content row) at `position` of that package.
  virtual HRESULT CopyToPackage(LONG packageID, SHORT position) = 0;
  // Masks 0x1, 0x2, 0x4, 0x8000, 0x10000, 0x40000 and 0x80000 are refused (E_INVALIDARG).
  virtual HRESULT SetRecord(const AVDBRecordOfContents* record, LONG mask) = 0;
  // GetRecord, and with mask 0x80000 (given with 0x1 and 0x2) where the content's medium
  // is, as IAVDBPackage::GetLocation.
  virtual HRESULT GetRecordWithLocation(AVDBRecordOfContents** record, LONG mask,
                                        IAVDBStockRoot* stock) = 0;
  virtual HRESULT GetRecord(AVDBRecordOfContents** record, LONG mask) = 0;
  virtual HRESULT FreeRecord(AVDBRecordOfContents** record) = 0;
  virtual HRESULT IsSelected(BOOL* selected) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
  virtual HRESULT CreateArtist(IAVDBArtist** out) = 0;
  virtual HRESULT CreateEnumArtist(const char* filter, const char* sort, IAVDBEnumArtist** out) = 0;
  virtual HRESULT CreateHistory(IAVDBHistory** out) = 0;
  virtual HRESULT CreateEnumHistory(const char* filter, const char* sort,
                                    IAVDBEnumHistory** out) = 0;
  virtual HRESULT CreateContthumb(IAVDBContthumb** out) = 0;
  virtual HRESULT CreateEnumContthumb(const char* filter, const char* sort,
                                      IAVDBEnumContthumb** out) = 0;
  // The packages holding this content, one entry per position, by package ID.
  virtual HRESULT GetBelongingPackages(LONG** packageIDs, LONG* count) = 0;
  virtual HRESULT FreeBelongingPackages(LONG** packageIDs) = 0;
};

// The objects below artists, history, thumbnails and the shortcut. Their classes are
// registered; their methods come with later parts of the catalogue.
// Who made a content: a link (one [artist] row) ties the content to a kind (a role) and a
// name. Texts from GetRecord are NULL when not asked, else a copy (empty for NULL).
struct AVDBRecordOfArtist {
  LONG contentsID;  // 0x1
  char* kind;       // 0x2
  char* name;       // 0x4
  char* reftitle;   // 0x8
  char* refurl;     // 0x10
};
struct AVDBRecordOfArtkind {
  LONG artistKindID;  // 0x1
  char* kind;         // 0x2
};
struct AVDBRecordOfArtname {
  LONG artistNameID;  // 0x1
  char* name;         // 0x2
  char* reftitle;     // 0x4
  char* refurl;       // 0x8
};

// One artist link of a content.
struct IAVDBArtist : IUnknown {
  static constexpr IID kIID = platform::com::guid("{3E5B3389-8EB0-11D0-B39D-00C04FD69F0C}");
  virtual HRESULT Attach(IAVDBContents* contents) = 0;
  // With flag 0x4 a link with a new default kind and name is added (the ids are not used).
  virtual HRESULT SelectByIds(LONG artistKindID, LONG artistNameID, LONG flags) = 0;
  // With flag 0x4 the link is added (kind and name found or added; NULL: a default
  // text); 0x800A0BCE when the content has that link already.
  virtual HRESULT SelectByNames(const char* kind, const char* name, LONG flags) = 0;
  virtual HRESULT Reserved6() = 0;
  // Deletes the link; its kind and name stay.
  virtual HRESULT Delete() = 0;
  // Mask 0x1 is refused (E_INVALIDARG).
  virtual HRESULT SetRecord(const AVDBRecordOfArtist* record, LONG mask) = 0;
  virtual HRESULT GetRecord(AVDBRecordOfArtist** record, LONG mask) = 0;
  virtual HRESULT FreeRecord(AVDBRecordOfArtist** record) = 0;
  virtual HRESULT IsSelected(BOOL* selected) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
};

// An artist kind ([artkind]) and an artist name ([artname]). SelectById and SelectByName
// with flag 0x4 add a row (a default text for NULL or empty; E_FAIL when the text exists).
#define AVDB_ARTIST_TABLE(Name, iid, Record)                        \
  struct Name : IUnknown {                                          \
    static constexpr IID kIID = platform::com::guid(iid);           \
    virtual HRESULT Attach(IAVDBRoot* root) = 0;                    \
    virtual HRESULT SelectByName(const char* text, LONG flags) = 0; \
    virtual HRESULT SelectById(LONG id, LONG flags) = 0;            \
    virtual HRESULT Reserved6() = 0;                                \
    virtual HRESULT Delete() = 0;                                   \
    virtual HRESULT SetRecord(const Record* record, LONG mask) = 0; \
    virtual HRESULT GetRecord(Record** record, LONG mask) = 0;      \
    virtual HRESULT FreeRecord(Record** record) = 0;                \
    virtual HRESULT IsSelected(BOOL* selected) = 0;                 \
    virtual HRESULT IsDeleted(BOOL* deleted) = 0;                   \
    /* TRUE when a link uses the selected row. */                   \
    virtual HRESULT IsReferenced(BOOL* referenced) = 0;             \
  }
AVDB_ARTIST_TABLE(IAVDBArtkind, "{3E5B3381-8EB0-11D0-B39D-00C04FD69F0C}", AVDBRecordOfArtkind);
AVDB_ARTIST_TABLE(IAVDBArtname, "{3E5B3385-8EB0-11D0-B39D-00C04FD69F0C}", AVDBRecordOfArtname);
#undef AVDB_ARTIST_TABLE
// One play of a position. NULL columns: user name an empty text, starts and lengths
// -1.0 / -1, the date as read. The record carries no history id.
struct AVDBRecordOfHistory {
  LONG packageID;         // 0x1
  SHORT order;            // 0x2
  char* userName;         // 0x4
  COleDateTime playDate;  // 0x8
  double startSec;        // 0x10
  LONG startFmtUnit;      // 0x20
  double lengthSec;       // 0x40
  LONG lengthFmtUnit;     // 0x80
};

// One row of the play history. Attached to a package it only reads; attached to a
// content it adds (Select with flag 0x4, user "(Unknown)", no date yet), edits and deletes.
struct IAVDBHistory : IUnknown {
  static constexpr IID kIID = platform::com::guid("{371789C1-8F90-11D0-B39E-00C04FD69F0C}");
  virtual HRESULT Attach(IAVDBPackage* package, IAVDBContents* contents) = 0;
  virtual HRESULT Select(LONG historyID, LONG flags) = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Delete() = 0;
  // Masks 0x1 and 0x2 are refused (E_INVALIDARG); a negative start or length writes NULL.
  virtual HRESULT SetRecord(const AVDBRecordOfHistory* record, LONG mask) = 0;
  virtual HRESULT GetRecord(AVDBRecordOfHistory** record, LONG mask) = 0;
  virtual HRESULT FreeRecord(AVDBRecordOfHistory** record) = 0;
  virtual HRESULT IsSelected(BOOL* selected) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
};
// One thumbnail row of a content or a package. Texts are NULL when not asked; a NULL
// file name is handed out as an empty text. The owner (0x20) and format (0x10) bits run
// opposite to the fields.
#define AVDB_THUMB_RECORD(Name, owner) \
  struct Name {                        \
    char* format;     /* 0x1 */        \
    char* resolution; /* 0x2 */        \
    char* filename;   /* 0x4 */        \
    BOOL derived;     /* 0x8 */        \
    LONG owner;       /* 0x20 */       \
    LONG formatID;    /* 0x10 */       \
    BOOL replicated;  /* 0x40 */       \
  }
AVDB_THUMB_RECORD(AVDBRecordOfContthumb, contentsID);
AVDB_THUMB_RECORD(AVDBRecordOfPkgthumb, packageID);
#undef AVDB_THUMB_RECORD

// One thumbnail row, named by owner, format and derived flag. Select with flag 0x4 adds
// a row of format "(Unknown)" and file "(Somewhere)" first. Delete removes the row, and
// the picture file with it when the file is the catalogue's own copy in the thumbnail
// folder. SetRecord refuses the masks 0x8, 0x10, 0x20 and 0x40 (E_INVALIDARG); a new
// format or resolution moves the row to another format, and the object no longer finds it.
#define AVDB_THUMB(Name, iid, Parent, Record)                            \
  struct Name : IUnknown {                                               \
    static constexpr IID kIID = platform::com::guid(iid);                \
    virtual HRESULT Attach(Parent* parent) = 0;                          \
    virtual HRESULT Select(LONG formatID, BOOL derived, LONG flags) = 0; \
    virtual HRESULT Reserved5() = 0;                                     \
    virtual HRESULT Delete() = 0;                                        \
    virtual HRESULT SetRecord(const Record* record, LONG mask) = 0;      \
    virtual HRESULT GetRecord(Record** record, LONG mask) = 0;           \
    virtual HRESULT FreeRecord(Record** record) = 0;                     \
    virtual HRESULT IsSelected(BOOL* selected) = 0;                      \
    virtual HRESULT IsDeleted(BOOL* deleted) = 0;                        \
  }
AVDB_THUMB(IAVDBContthumb, "{F91E4051-94F6-11D0-B3AA-00C04FD69F0C}", IAVDBContents,
           AVDBRecordOfContthumb);
AVDB_THUMB(IAVDBPkgthumb, "{3BF7EF31-9482-11D0-B3A7-00C04FD69F0C}", IAVDBPackage,
           AVDBRecordOfPkgthumb);
#undef AVDB_THUMB
// The shortcut: one call each for catalogue work spanning several tables. Made by
// IAVDBRoot::CreateShortcut; keeps nothing between calls. Medium keys are looked up
// only in packages whose kind is not "My Select".

// One thumbnail of a package or a content. format and resolution null when NULL,
// filename an empty text at worst.
struct AVDBThumbInfo {
  char* format;
  char* resolution;
  char* filename;
  BOOL derived;
  BOOL replicated;
};
// One artist credit of a content: kind and name an empty text at worst, reftitle and
// refurl null when NULL.
struct AVDBArtistInfo {
  char* kind;
  char* name;
  char* reftitle;
  char* refurl;
};
// One position of a package with its content, the content's artists and thumbnails and
// where its medium is. NULL columns: whole numbers -1, seconds -1.0, texts null,
// locprefix 0, dates all zero. A list is null when its count is 0.
struct AVDBContDetailInfo {
  SHORT order;
  LONG contentsID;
  double startSec;
  LONG startFmtUnit;
  double lengthPSec;
  LONG lengthPFmtUnit;
  char* name;
  char* format;
  char* resolution;
  double lengthRSec;
  LONG lengthRFmtUnit;
  char* mediumKey;
  SHORT locprefix;
  char* location;
  COleDateTime creationDate;
  COleDateTime modificationDate;
  char* memo;
  LONG artistCount;
  AVDBArtistInfo* artistList;
  LONG thumbCount;
  AVDBThumbInfo* thumbList;
  SHORT unitType;  // where the medium is: -1, null, -1 when unknown
  char* unitSubtype;
  LONG mediumNumber;
  char* reftitle;
  char* refurl;
};
// One package with its positions in play order and its thumbnails, as one block given
// back through IAVDBShortcut::FreePackageDetail. NULL columns as in AVDBRecordOfPackage.
struct AVDBPkgDetailInfo {
  LONG packageID;
  char* name;
  char* kind;
  LONG lengthFmtUnit;
  double lengthSec;
  char* code;
  char* creator;
  COleDateTime creationDate;
  COleDateTime modificationDate;
  char* memo;
  LONG contentsCount;
  AVDBContDetailInfo* contentsList;
  LONG thumbCount;
  AVDBThumbInfo* thumbList;
  char* reftitle;
  char* refurl;
};
// One position of a package in play order. NULL: contents ID -1, texts null, seconds -1.0.
struct AVDBOrderInfo {
  LONG packageID;
  SHORT order;
  LONG contentsID;
  char* name;
  double startSec;
  double lengthSec;
  char* format;
};
// One play. Read: kind and medium key null, date zero, starts and lengths -1.0 / -1 when
// NULL.
struct AVDBHistoryInfo {
  LONG historyID;
  LONG packageID;
  SHORT order;
  LONG contentsID;
  LONG userID;
  char* kind;
  char* mediumKey;
  COleDateTime playDate;
  double startSec;
  LONG startFmtUnit;
  double lengthSec;
  LONG lengthFmtUnit;
};
// One package with its summed play count (per user when no user is named). filename
// and userName null when NULL or empty; totalCount -1 from 4294967295 plays up.
struct AVDBFavoritePkgInfo {
  LONG packageID;
  char* kind;
  char* packageName;
  char* filename;
  char* userName;
  LONG totalCount;
};
class CDiscStamp;
class CDiscSense;
class CPackageModel;
class CAlbumData;
struct IAVDBShortcut : IUnknown {
  static constexpr IID kIID = platform::com::guid("{CC9DE281-98E1-11D0-B3B2-00C04FD69F0C}");
  virtual HRESULT Attach(IAVDBRoot* root) = 0;
  // E_FAIL when no package has that name.
  virtual HRESULT GetPackageDetailByName(const char* name, AVDBPkgDetailInfo** out) = 0;
  // The package with its lists; 0x800A0BCD (and null) when there is no such package. The
  // locations come from the peripheral catalogue (opened read-only for the call).
  virtual HRESULT GetPackageDetail(LONG packageID, AVDBPkgDetailInfo** out) = 0;
  // Frees every text and list and the block, and nulls the pointer; null accepted.
  virtual HRESULT FreePackageDetail(AVDBPkgDetailInfo** detail) = 0;
  virtual HRESULT GetOrderListByName(const char* name, LONG* count, AVDBOrderInfo** list) = 0;
  virtual HRESULT GetOrderList(LONG packageID, LONG* count, AVDBOrderInfo** list) = 0;
  virtual HRESULT FreeOrderList(LONG count, AVDBOrderInfo** list) = 0;
  virtual HRESULT AddHistory(AVDBHistoryInfo* play) = 0;
  virtual HRESULT QueryHistoryByName(const char* packageName, const char* userName,
                                     const char* mediumKey, AVDBHistoryInfo** out) = 0;
  virtual HRESULT QueryHistory(LONG packageID, LONG userID, const char* mediumKey,
                               AVDBHistoryInfo** out) = 0;
  virtual HRESULT FreeHistory(AVDBHistoryInfo** record) = 0;
  virtual HRESULT FindPackageByDrive(CDiscStamp* stamp, LONG* packageID) = 0;
  // The package holding a content of that medium key; -1 (and S_OK) when none does.
  virtual HRESULT FindPackageByMediumKey(const char* mediumKey, LONG* packageID) = 0;
  virtual HRESULT MakeThumbnail(LONG packageID, const char* imageFile, BOOL replicate) = 0;
  virtual HRESULT Reserved17(LONG, LONG) = 0;
  virtual HRESULT RegisterDisc(CDiscSense* disc, LONG* packageID) = 0;
  virtual HRESULT RegisterPackage(CPackageModel* model, LONG* packageID) = 0;
  // The medium key of every position in play order (a NULL key: ""); freed by FreeMediumKeys.
  virtual HRESULT GetContentsMediumKeys(LONG packageID, char*** keys, LONG* count) = 0;
  // One key (NULL when there is none), freed by the caller with CoTaskMemFree.
  virtual HRESULT GetContentsMediumKey(LONG packageID, SHORT order, char** key) = 0;
  virtual HRESULT GetPackageMediumKey(LONG packageID, char** key) = 0;
  virtual HRESULT FreeMediumKeys(char*** keys, LONG count) = 0;
  virtual HRESULT QueryFavoritePackages(const char* userName, LONG top, AVDBFavoritePkgInfo** out,
                                        LONG* count) = 0;
  virtual HRESULT FreeFavoritePackages(AVDBFavoritePkgInfo** array, LONG count) = 0;
  virtual HRESULT RegisterDiscWithAlbum(CAlbumData* album, CDiscSense* disc, LONG* packageID) = 0;
};
