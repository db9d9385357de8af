// The catalogue table server (server library CatalogCore): every table and named query
// of the content database as a record set object, and the database object the record
// sets share their connection through.
//
// A client creates "AVDBDatabase", calls Create(NULL) and Open (NULL = the file of the
// setting "DatabaseFile"), creates the record sets it needs, attaches each with
// SetDatabase, opens it with a filter (WHERE text without the keyword) and a sort (ORDER
// BY text without the keyword; table classes take neither), walks it, reads the current
// row with GetRecord and gives each record back with FreeRecord of the same object, and
// releases everything. The connection is closed when the database object and every
// record set attached to it are released.
//
// Common rules of every method:
//  - the result is S_OK, the database engine's status code (0x800A0000 + the engine's
//    error number: 0x800A0BB9 invalid argument, also a filter or sort on a table class;
//    0x800A0BCD no current record; 0x800A0C46 a filter or sort that holds a second
//    statement), E_OUTOFMEMORY or E_POINTER (a required pointer argument is NULL);
//  - before SetDatabase (record sets) or Create (database object) a method has nothing to
//    work on and answers 0x800A0D5C (the engine's "object invalid or no longer set");
//  - an out-parameter that the table of IAVDBRecordSet marks "preset" holds its preset
//    value (FALSE, -1, -1.0, NULL, VT_EMPTY) when the call fails;
//  - texts are zero-terminated; a text handed out (char**) is a task-allocated copy the
//    caller frees with CoTaskMemFree; a VARIANT handed out is the caller's to clear.
//
// Methods are declared in slot order; clients call by slot, so the order is binding.
#pragma once

#include <catalog/avdb.h>
#include <platform/com/datetime.h>
#include <platform/com/unknown.h>
#include <platform/com/variant.h>
#include <platform/types.h>

class CDaoDatabase;
class CDaoWorkspace;
struct IAVDBDatabase;

// ---------------------------------------------------------------- class identifiers
// ProgID of each class: its name without "CLSID_".
inline constexpr CLSID CLSID_AVDBDatabase =
    platform::com::guid("{3F00C778-6F74-11D0-B369-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtistSet =
    platform::com::guid("{A767D0C6-75E0-11D0-B36F-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtistTable =
    platform::com::guid("{B5546C5E-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtkindTable =
    platform::com::guid("{B5546C64-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBArtnameTable =
    platform::com::guid("{B5546C6A-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBConditionTable =
    platform::com::guid("{B5546C82-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBContentsSet =
    platform::com::guid("{344E7F66-740F-11D0-B36D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBContentsTable =
    platform::com::guid("{B5546C4C-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBContthumbSet =
    platform::com::guid("{BDD64D68-807F-11D0-B38C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBContthumbTable =
    platform::com::guid("{BDD64D5C-807F-11D0-B38C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBFormatTable =
    platform::com::guid("{B5546C58-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBHistorySet =
    platform::com::guid("{298AB186-767D-11D0-B370-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBHistoryTable =
    platform::com::guid("{B5546C76-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBOrderSet =
    platform::com::guid("{41C12546-84BC-11D0-B38F-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBOrderTable =
    platform::com::guid("{B5546C46-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPackageSet =
    platform::com::guid("{3F00C776-6F74-11D0-B369-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPackageTable =
    platform::com::guid("{64076736-7695-11D0-B371-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPkgkindTable =
    platform::com::guid("{15108626-76A5-11D0-B372-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPkgthumbSet =
    platform::com::guid("{BDD64D62-807F-11D0-B38C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPkgthumbTable =
    platform::com::guid("{BDD64D56-807F-11D0-B38C-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPlaycountSet =
    platform::com::guid("{41C1254C-84BC-11D0-B38F-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBPlaycountTable =
    platform::com::guid("{41C12552-84BC-11D0-B38F-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBSamplingSet =
    platform::com::guid("{A767D0CC-75E0-11D0-B36F-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBSamplingTable =
    platform::com::guid("{B5546C70-7734-11D0-B373-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBUserTable =
    platform::com::guid("{B5546C7C-7734-11D0-B373-00C04FD69F0C}");

// GetEditMode results.
constexpr SHORT AVDB_EDIT_NONE = 1;
constexpr SHORT AVDB_EDIT_EDITING = 2;
constexpr SHORT AVDB_EDIT_ADDING = 3;
// Find kinds.
constexpr LONG AVDB_FIND_NEXT = 1;
constexpr LONG AVDB_FIND_PREV = 2;
constexpr LONG AVDB_FIND_FIRST = 3;
constexpr LONG AVDB_FIND_LAST = 4;
// GetDbInfo mask bits.
constexpr LONG AVDB_DBINFO_VERSION = 0x1;
constexpr LONG AVDB_DBINFO_NAME = 0x2;

// ---------------------------------------------------------------- records
// Each record and each of its texts is a block from the task allocator; a record is
// given back through FreeRecord of an object of the class that made it. A column NULL
// under a rule gives -1 (whole numbers), -1.0 (seconds) or a NULL text; "(rule)" marks
// those fields. A field without a rule whose column is NULL carries the database
// layer's stand-in for NULL: INT32_MIN (LONG), INT16_MIN (SHORT), -9.123e19 (double),
// 2 (BOOL), "" (text), a date with the null status.

// AVDBRecordOfDbname (GetDbInfo) is the content catalogue's record, from avdb.h.

struct AVDBRecordOfArtistSet {
  LONG artistID;
  LONG contentsID;
  LONG artistKindID;
  char* kind;
  LONG artistNameID;
  char* name;
  char* reftitle;  // (rule)
  char* refurl;    // (rule)
};
struct AVDBRecordOfArtistTable {
  LONG contentsID;
  LONG artistKindID;
  LONG artistNameID;
};
struct AVDBRecordOfArtkindTable {
  LONG artistKindID;
  char* kind;
};
struct AVDBRecordOfArtnameTable {
  LONG artistNameID;
  char* name;
  char* reftitle;  // (rule)
  char* refurl;    // (rule)
};
struct AVDBRecordOfConditionTable {
  LONG contentsID;
  LONG kind;
  LONG condition;
};
struct AVDBRecordOfContentsSet {
  LONG packageID;
  char* packageName;
  SHORT order;
  LONG contentsID;     // (rule)
  char* contentsName;  // (rule)
  char* format;
  double lengthSec;  // (rule)
  char* memo;        // (rule)
  SHORT locprefix;   // not filled: 0
  char* location;
  char* mediumKey;    // not filled: NULL
  SHORT unitType;     // -1: where the medium is, filled by the catalogue aid
  char* unitSubtype;  // NULL; given back by FreeRecord when filled
  LONG mediumNumber;  // -1
  char* reftitle;     // (rule)
  char* refurl;       // (rule)
};
struct AVDBRecordOfContentsTable {
  LONG contentsID;
  char* name;
  SHORT locprefix;
  char* location;
  char* mediumKey;
  LONG formatID;
  double lengthSec;
  LONG lengthFmtUnit;
  COleDateTime creationDateTime;
  COleDateTime modificationDateTime;
  char* memo;      // (rule)
  char* reftitle;  // (rule)
  char* refurl;    // (rule)
};
struct AVDBRecordOfContthumbSet {
  LONG contentsID;
  char* format;
  char* resolution;  // (rule)
  char* filename;
  BOOL derived;
  BOOL replicated;
};
struct AVDBRecordOfContthumbTable {
  LONG contentsID;
  LONG formatID;
  char* filename;
  BOOL derived;
  BOOL replicated;
};
struct AVDBRecordOfFormatTable {
  LONG formatID;
  char* format;
  char* resolution;  // (rule)
};
struct AVDBRecordOfHistorySet {
  LONG historyID;
  LONG packageID;
  char* packageName;
  SHORT order;
  LONG contentsID;
  char* contentsName;
  char* userName;  // (rule)
  COleDateTime playDateTime;
  double startSec;   // (rule)
  double lengthSec;  // (rule)
};
struct AVDBRecordOfHistoryTable {
  LONG historyID;
  LONG packageID;
  SHORT order;
  LONG userID;
  COleDateTime playDateTime;
  double startSec;     // (rule)
  LONG startFmtUnit;   // (rule)
  double lengthSec;    // (rule)
  LONG lengthFmtUnit;  // (rule)
};
struct AVDBRecordOfOrderSet {
  LONG packageID;
  SHORT order;
  LONG contentsID;  // (rule)
  char* name;
  char* format;
  double startSec;   // (rule)
  double lengthSec;  // (rule)
};
struct AVDBRecordOfOrderTable {
  LONG packageID;
  SHORT order;
  LONG contentsID;     // (rule)
  double startSec;     // (rule)
  LONG startFmtUnit;   // (rule)
  double lengthSec;    // (rule)
  LONG lengthFmtUnit;  // (rule)
};
struct AVDBRecordOfPackageSet {
  LONG packageID;
  char* name;
  char* kind;
  double lengthSec;  // (rule)
  char* memo;        // (rule)
  COleDateTime modificationDateTime;
  char* reftitle;  // (rule)
  char* refurl;    // (rule)
};
struct AVDBRecordOfPackageTable {
  LONG packageID;
  char* name;
  LONG packageKindID;
  double lengthSec;    // (rule)
  LONG lengthFmtUnit;  // (rule)
  char* code;          // (rule)
  char* creator;       // (rule)
  COleDateTime creationDateTime;
  COleDateTime modificationDateTime;
  char* memo;
  SHORT unitType;     // -1: where the package's medium is, filled by the catalogue aid
  char* unitSubtype;  // NULL; given back by FreeRecord when filled
  LONG mediumNumber;  // -1
  char* reftitle;     // (rule)
  char* refurl;       // (rule)
};
struct AVDBRecordOfPkgkindTable {
  LONG packageKindID;
  char* kind;
};
struct AVDBRecordOfPkgthumbSet {
  LONG packageID;
  char* format;
  char* resolution;  // (rule)
  char* filename;
  BOOL derived;
  BOOL replicated;
};
struct AVDBRecordOfPkgthumbTable {
  LONG packageID;
  LONG formatID;
  char* filename;
  BOOL derived;
  BOOL replicated;
};
struct AVDBRecordOfPlaycountSet {
  LONG packageID;
  char* packageName;
  SHORT order;
  LONG contentsID;
  char* contentsName;
  char* userName;  // (rule)
  LONG playCount;
};
struct AVDBRecordOfPlaycountTable {
  LONG packageID;
  SHORT order;
  LONG userID;
  LONG playCount;
};
struct AVDBRecordOfSamplingSet {
  LONG contentsID;
  char* filename;
  char* format;
  char* resolution;  // (rule)
  double startSec;   // (rule)
  double lengthSec;  // (rule)
};
struct AVDBRecordOfSamplingTable {
  LONG contentsID;
  char* filename;
  LONG formatID;
  double startSec;     // (rule)
  LONG startFmtUnit;   // (rule)
  double lengthSec;    // (rule)
  LONG lengthFmtUnit;  // (rule)
};
struct AVDBRecordOfUserTable {
  LONG userID;
  char* name;  // (rule)
};

// ---------------------------------------------------------------- interfaces

// The record set of one table (classes ending in "Table": no filter, no sort, Seek on a
// named index) or one named query (classes ending in "Set": filter and sort name the
// query's tables, e.g. "history.[play date&time] DESC"; Find).
struct IAVDBRecordSet : IUnknown {
  static constexpr IID kIID = platform::com::guid("{3F00C775-6F74-11D0-B369-00C04FD69F0C}");
  // 3: attaches to an open database object (one reference held) and makes a new, closed
  // record set on its connection. E_POINTER for NULL; 0x800A0D5C when the database
  // object has no connection.
  virtual HRESULT SetDatabase(IAVDBDatabase* database) = 0;
  virtual HRESULT Close() = 0;                                        // 4
  virtual HRESULT Open(const char* filter, const char* sort) = 0;     // 5
  virtual HRESULT CanAppend(BOOL* out) = 0;                           // 6
  virtual HRESULT CanBookmark(BOOL* out) = 0;                         // 7 preset
  virtual HRESULT CanRestart(BOOL* out) = 0;                          // 8 preset
  virtual HRESULT CanScroll(BOOL* out) = 0;                           // 9
  virtual HRESULT CanTransact(BOOL* out) = 0;                         // 10 preset
  virtual HRESULT CanUpdate(BOOL* out) = 0;                           // 11 preset
  virtual HRESULT GetCurrentIndex(char** out) = 0;                    // 12 preset
  virtual HRESULT GetEditMode(SHORT* out) = 0;                        // 13 preset (AVDB_EDIT_*)
  virtual HRESULT GetLastModifiedBookmark(VARIANT* out) = 0;          // 14 preset
  virtual HRESULT GetName(char** out) = 0;                            // 15 preset
  virtual HRESULT GetParamValue(const char* name, VARIANT* out) = 0;  // 16 preset
  virtual HRESULT GetParamValue(LONG index, VARIANT* out) = 0;        // 17 preset
  virtual HRESULT GetRecordCount(LONG* out) = 0;                      // 18 preset
  virtual HRESULT GetSQL(char** out) = 0;                             // 19 preset
  virtual HRESULT GetType(SHORT* out) = 0;                      // 20 preset (1 table, 2 dynaset)
  virtual HRESULT IsBOF(BOOL* out) = 0;                         // 21 preset
  virtual HRESULT IsDeleted(BOOL* out) = 0;                     // 22
  virtual HRESULT IsEOF(BOOL* out) = 0;                         // 23 preset
  virtual HRESULT IsFieldDirty(void* field, BOOL* out) = 0;     // 24 preset (NULL field: all)
  virtual HRESULT IsFieldNull(void* field, BOOL* out) = 0;      // 25 preset
  virtual HRESULT IsFieldNullable(void* field, BOOL* out) = 0;  // 26 preset
  virtual HRESULT IsOpen(BOOL* out) = 0;                        // 27
  virtual HRESULT SetCurrentIndex(const char* index) = 0;       // 28
  virtual HRESULT SetParamValue(const char* name, const VARIANT* value) = 0;  // 29
  virtual HRESULT SetParamValue(LONG index, const VARIANT* value) = 0;        // 30
  virtual HRESULT SetParamValueNull(const char* name) = 0;                    // 31
  virtual HRESULT SetParamValueNull(LONG index) = 0;                          // 32
  virtual HRESULT AddNew() = 0;                                               // 33
  virtual HRESULT CancelUpdate() = 0;                                         // 34
  virtual HRESULT Delete() = 0;                                               // 35
  virtual HRESULT Edit() = 0;                                                 // 36
  virtual HRESULT Update() = 0;                                               // 37
  virtual HRESULT Find(LONG kind, const char* filter, BOOL* found) = 0;  // 38 preset (AVDB_FIND_*)
  virtual HRESULT FindFirst(const char* filter, BOOL* found) = 0;        // 39 preset
  virtual HRESULT FindLast(const char* filter, BOOL* found) = 0;         // 40 preset
  virtual HRESULT FindNext(const char* filter, BOOL* found) = 0;         // 41 preset
  virtual HRESULT FindPrev(const char* filter, BOOL* found) = 0;         // 42 preset
  virtual HRESULT GetAbsolutePosition(LONG* out) = 0;                    // 43 preset
  virtual HRESULT GetBookmark(VARIANT* out) = 0;                         // 44 preset
  virtual HRESULT GetPercentPosition(float* out) = 0;                    // 45 preset
  virtual HRESULT Move(LONG rows) = 0;                                   // 46
  virtual HRESULT MoveFirst() = 0;                                       // 47
  virtual HRESULT MoveLast() = 0;                                        // 48
  virtual HRESULT MoveNext() = 0;                                        // 49
  virtual HRESULT MovePrev() = 0;                                        // 50
  virtual HRESULT Seek(const char* comparison, VARIANT* keys, USHORT count,
                       BOOL* found) = 0;  // 51 preset
  virtual HRESULT Seek(const char* comparison, VARIANT* key1, VARIANT* key2, VARIANT* key3,
                       BOOL* found) = 0;                   // 52 preset
  virtual HRESULT SetAbsolutePosition(LONG position) = 0;  // 53
  // 54: the method owns the VARIANT and clears it, on success and on failure.
  virtual HRESULT SetBookmark(VARIANT bookmark) = 0;
  virtual HRESULT SetPercentPosition(float percent) = 0;                      // 55
  virtual HRESULT GetFieldCount(SHORT* out) = 0;                              // 56 preset
  virtual HRESULT GetFieldValue(LONG index, VARIANT* out) = 0;                // 57 preset
  virtual HRESULT GetFieldValue(const char* name, VARIANT* out) = 0;          // 58 preset
  virtual HRESULT GetLockingMode(BOOL* pessimistic) = 0;                      // 59 preset
  virtual HRESULT Requery() = 0;                                              // 60
  virtual HRESULT SetFieldDirty(void* field, BOOL dirty) = 0;                 // 61
  virtual HRESULT SetFieldNull(void* field, BOOL null) = 0;                   // 62
  virtual HRESULT SetFieldValue(LONG index, const char* value) = 0;           // 63
  virtual HRESULT SetFieldValue(const char* name, const char* value) = 0;     // 64
  virtual HRESULT SetFieldValue(LONG index, const VARIANT* value) = 0;        // 65
  virtual HRESULT SetFieldValue(const char* name, const VARIANT* value) = 0;  // 66
  virtual HRESULT SetFieldValueNull(const char* name) = 0;                    // 67
  virtual HRESULT SetFieldValueNull(LONG index) = 0;                          // 68
  virtual HRESULT SetLockingMode(BOOL pessimistic) = 0;                       // 69
  // 70: the current row as a record of the class (AVDBRecordOf<class>**). 0x800A0BCD
  // and NULL when there is no current row (before the first row, past the last, a
  // deleted row).
  virtual HRESULT GetRecord(void** out) = 0;
  // 71: gives back a record of GetRecord: frees its texts, then the record. `record` is
  // the address of the caller's pointer, which is left unchanged (E_POINTER when NULL;
  // S_OK and nothing done when it points at NULL).
  virtual HRESULT FreeRecord(void** record) = 0;

 protected:
  ~IAVDBRecordSet() = default;
};

// One connection to the content database, shared by the record sets attached to it.
struct IAVDBDatabase : IUnknown {
  static constexpr IID kIID = platform::com::guid("{3F00C777-6F74-11D0-B369-00C04FD69F0C}");
  // 3: the connection itself (no reference; NULL before Create). For the record sets.
  virtual CDaoDatabase* GetDaoDatabase() = 0;
  // 4: a new, unopened connection on the workspace (NULL: the default workspace). Only
  // while no record set is attached.
  virtual HRESULT Create(CDaoWorkspace* workspace) = 0;
  virtual HRESULT CanTransact(BOOL* out) = 0;         // 5
  virtual HRESULT CanUpdate(BOOL* out) = 0;           // 6
  virtual HRESULT GetName(char** out) = 0;            // 7
  virtual HRESULT GetRecordsAffected(LONG* out) = 0;  // 8
  virtual HRESULT GetVersion(char** out) = 0;         // 9
  virtual HRESULT IsOpen(BOOL* out) = 0;              // 10
  virtual HRESULT Close() = 0;                        // 11
  // 12: opens `path`, or with NULL the file of the setting "DatabaseFile" (current user,
  // then local machine).
  virtual HRESULT Open(const char* path, BOOL exclusive, BOOL readOnly) = 0;
  virtual HRESULT GetDbInfo(AVDBRecordOfDbname** out, LONG mask) = 0;  // 13
  virtual HRESULT FreeDbInfo(AVDBRecordOfDbname** info) = 0;           // 14

 protected:
  ~IAVDBDatabase() = default;
};

inline constexpr IID IID_IAVDBRecordSet = IAVDBRecordSet::kIID;
inline constexpr IID IID_IAVDBDatabase = IAVDBDatabase::kIID;
