// Shared pieces of the content catalogue server: its string table, the record sets over
// the content database, the row operations on packages, positions and contents, and
// the helpers every object uses.
#pragma once

#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include <catalog/avdb.h>
#include <catalog/rowmap.h>
#include <catalog/schema.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/com/server.h>
#include <platform/com/taskmem.h>
#include <platform/cstring.h>
#include <platform/dao/dao.h>
#include <platform/dao/jetsql.h>
#include <platform/dao/recordset.h>
#include <platform/guard.h>

namespace catalogfacade {

using platform::com::ComObject;
using platform::com::ComPtr;

// The module's string table.
enum : UINT {
  IDS_NAME = 21,
  IDS_PACKAGE_ID = 22,
  IDS_PACKAGE_KIND_ID = 23,
  IDS_LENGTH_SEC = 24,
  IDS_LENGTH_FMT = 25,
  IDS_KIND = 29,
  IDS_ORDER = 30,
  IDS_CONTENTS_ID = 31,
  IDS_FORMAT_ID = 34,
  IDS_FORMAT = 35,
  IDS_RESOLUTION = 36,
  IDS_MEDIUM_KEY = 38,
  IDS_ARTIST_NAME_ID = 41,
  IDS_HISTORY_ID = 42,
  IDS_USER_ID = 43,
  IDS_PLAY_DATE = 44,
  IDS_REFERENCE_ORDER = 48,
  IDS_DEFAULT_PACKAGE = 55,
  IDS_DEFAULT_CONTENT = 56,
  IDS_MY_SELECT = 59,
  IDS_DATABASE_VALUE = 60,
  IDS_ARTIST_ID = 61,
  IDS_THUMB_FOLDER = 64,
  IDS_BELONG_SQL = 75,
  IDS_CD_AUDIO = 77,
  IDS_VIDEO_CD = 78,
  IDS_PRINCIPAL_ARTIST = 79,
  IDS_DEFAULT_THUMB = 80,
  IDS_FILENAME = 82,
  IDS_PACKAGE2_SQL = 83,
  IDS_THUMB_FILE = 86,
  IDS_FAVORITE_SQL = 87,
  IDS_DVD_VIDEO = 88,
  IDS_DVD_AUDIO = 89,
  IDS_URL_ORDER = 90,
};
// False when the table has no such string.
bool LoadModuleString(UINT id, CString& out);
// The string, or throws E_FAIL (caught by Guard).
CString Str(UINT id);

// Status codes besides the engine's own.
constexpr HRESULT kNoCurrentRecord = dao_scode(dao_error::kNoCurrentRecord);

// Record-set options.
constexpr int kUpdate = dbSeeChanges | dbConsistent;                 // 544
constexpr int kReadOnly = dbSeeChanges | dbConsistent | dbReadOnly;  // 548
constexpr int kReadOnlyPlain = dbSeeChanges | dbReadOnly;            // 516

// NULL or the empty text.
inline bool Empty(const char* text) { return !text || !*text; }

// A failure is carried out of nested row operations to the method's Guard as a
// platform::HResultError.
using platform::check_hresult;
using platform::throw_hresult;

// Runs `body` so that nothing leaves a method: an engine exception gives its status code,
// an HResultError its code, a memory exception E_OUTOFMEMORY, anything else E_FAIL.
template <typename F>
HRESULT Guard(F&& body) {
  return platform::hresult_guard([&]() -> HRESULT {
    try {
      return body();
    } catch (const CDaoException& e) {
      return e.m_scode;
    }
  });
}

// A text ready to stand between single quotes in Jet SQL.
using platform::dao::jet_quoted;

// A task-allocated copy of a text for a record handed out; throws E_OUTOFMEMORY (as an
// HResultError) when memory runs out.
inline char* TaskCopy(const CString& text) {
  char* out = platform::com::task_strdup(text.c_str());
  if (!out) throw_hresult(E_OUTOFMEMORY);
  return out;
}
// The same of a column of the current row; NULL for a NULL column.
inline char* TaskCopyNullable(CDaoRecordset& rs, CString& column) {
  return rs.IsFieldNull(&column) ? nullptr : TaskCopy(column);
}

// Closes a record set if it is open, dropping a pending edit; never throws.
void CloseQuietly(CDaoRecordset* rs);

// Closes a record set quietly on every way out of a scope (one closed already stays so),
// so that a failure halfway leaves no pending edit and no set open.
struct CloseOnExit {
  CDaoRecordset& rs;
  ~CloseOnExit() { CloseQuietly(&rs); }
};
// Closes a row object's record set quietly and lets it go.
template <typename Set>
void DropSet(std::unique_ptr<Set>& rs) {
  if (rs) CloseQuietly(rs.get());
  rs.reset();
}
// Gives a row object a new record set over `db` in place of its old one (closed
// quietly); E_OUTOFMEMORY when memory runs out.
template <typename Set>
HRESULT RenewSet(std::unique_ptr<Set>& rs, CDaoDatabase* db) {
  if (rs) CloseQuietly(rs.get());
  auto fresh = std::unique_ptr<Set>(new (std::nothrow) Set(db));
  if (!fresh) return E_OUTOFMEMORY;
  rs = std::move(fresh);
  return S_OK;
}
// Holds `object` (a reference added) in place of `held` (its reference released).
template <typename I>
void Hold(I*& held, I* object) {
  object->AddRef();
  if (held) held->Release();
  held = object;
}

// The record-set options of a selection made with `flags`.
inline int SelectionOptions(LONG flags) {
  return (flags & AVDB_SELECT_READONLY) ? kReadOnly : kUpdate;
}
// Reopens a row object's record set on its selection: closed quietly, moved to `db` (when
// given), then opened as a dynaset of `source` (the set's own by default) over `filter`
// in `sort` order. Throws kNoCurrentRecord, the set closed again, when no row matches.
void ReopenSelection(CDaoRecordset& rs, CDaoDatabase* db, const CString& filter,
                     const CString& sort, int options, const char* source = nullptr);

// Writes columns of the row being edited, noting whether any stored value changes.
class RowWriter {
 public:
  explicit RowWriter(CDaoRecordset& rs) : rs_(rs) {}

  // A value stored as given; true when it differs from the stored one (or that is NULL).
  template <typename T>
  bool Value(T& column, T value) {
    const bool differs = rs_.IsFieldNull(&column) || column != value;
    if (differs) changed = true;
    column = value;
    return differs;
  }
  // A text (NULL: the empty text).
  bool Text(CString& column, const char* value) {
    return Value(column, CString(value ? value : ""));
  }
  // A text where NULL or an empty text stores NULL.
  bool Nullable(CString& column, const char* value) {
    return Empty(value) ? SetNull(column) : Text(column, value);
  }
  // A number where a negative value stores NULL.
  template <typename T>
  bool OrNull(T& column, T value) {
    return value < 0 ? SetNull(column) : Value(column, value);
  }

  bool changed = false;

 private:
  template <typename T>
  bool SetNull(T& column) {
    const bool differs = !rs_.IsFieldNull(&column);
    if (differs) changed = true;
    rs_.SetFieldNull(&column);
    return differs;
  }

  CDaoRecordset& rs_;
};

// The current local date and time.
COleDateTime Now();

// A transaction of the root's workspace that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(IAVDBRoot* root);
  ~Transaction();
  void Commit();

 private:
  IAVDBRoot* root_;
  bool open_ = false;
};

// ---------------------------------------------------------------- record sets

namespace schema = catalog::schema;

// A record set over one table or stored query of the content database: `fields` output
// columns of `source`, opened as a dynaset unless the caller asks otherwise.
class CatalogSet : public CDaoRecordset {
 public:
  CString GetDefaultSQL() override { return source_; }

 protected:
  CatalogSet(CDaoDatabase* db, int fields, const char* source)
      : CDaoRecordset(db), source_(source) {
    m_nFields = fields;
    m_nDefaultType = dbOpenDynaset;
  }

 private:
  const char* source_;
};

// A record set of `source` whose members are bound to the columns FIELDS lists
// (catalog/rowmap.h).
#define AVDB_RECORDSET(Class, source, FIELDS)                                 \
  class Class : public CatalogSet {                                           \
   public:                                                                    \
    explicit Class(CDaoDatabase* db) : CatalogSet(db, kFieldCount, source) {} \
    CATALOG_ROWS(FIELDS)                                                      \
  };

// [Package query]: a package with its kind's text.
// clang-format off
#define FIELDS(X)                                          \
  X(m_name, schema::package::name)                         \
  X(m_code, schema::package::code)                         \
  X(m_creationDate, schema::package::creationDate)         \
  X(m_creator, schema::package::creator)                   \
  X(m_kind, schema::pkgkind::kind)                         \
  X(m_lengthFmt, schema::package::lengthFmt)               \
  X(m_lengthSec, schema::package::lengthSec)               \
  X(m_memo, schema::package::memo)                         \
  X(m_modificationDate, schema::package::modificationDate) \
  X(m_packageID, schema::package::packageID)               \
  X(m_packageKindID, schema::package::packageKindID)       \
  X(m_reftitle, schema::package::reftitle)                 \
  X(m_refurl, schema::package::refurl)
// clang-format on
AVDB_RECORDSET(CDaoPackage, schema::queries::kPackage.name, FIELDS)
#undef FIELDS

// [package].
// clang-format off
#define FIELDS(X)                                          \
  X(m_code, schema::package::code)                         \
  X(m_creationDate, schema::package::creationDate)         \
  X(m_creator, schema::package::creator)                   \
  X(m_lengthFmt, schema::package::lengthFmt)               \
  X(m_lengthSec, schema::package::lengthSec)               \
  X(               m_memo, schema::package::memo)          \
  X(m_modificationDate, schema::package::modificationDate) \
  X(m_name, schema::package::name)                         \
  X(m_packageID, schema::package::packageID)               \
  X(m_packageKindID, schema::package::packageKindID)       \
  X(m_reftitle, schema::package::reftitle)                 \
  X(m_refurl, schema::package::refurl)
// clang-format on
AVDB_RECORDSET(CDaoPackageTable, schema::package::kTable.name, FIELDS)
#undef FIELDS

// [pkgkind].
// clang-format off
#define FIELDS(X)                                    \
  X(m_kind, schema::pkgkind::kind)                   \
  X(m_packageKindID, schema::pkgkind::packageKindID)
// clang-format on
AVDB_RECORDSET(CDaoPkgkindTable, schema::pkgkind::kTable.name, FIELDS)
#undef FIELDS

// [order].
// clang-format off
#define FIELDS(X)                            \
  X(m_contentsID, schema::order::contentsID) \
  X(m_lengthFmt, schema::order::lengthFmt)   \
  X(m_lengthSec, schema::order::lengthSec)   \
  X(m_order, schema::order::order)           \
  X(m_packageID, schema::order::packageID)   \
  X(m_startFmt, schema::order::startFmt)     \
  X(m_startSec, schema::order::startSec)
// clang-format on
AVDB_RECORDSET(CDaoOrderTable, schema::order::kTable.name, FIELDS)
#undef FIELDS

// [Contents query]: a position with its content, the content's format and the
// position's reference number.
// clang-format off
#define FIELDS(X)                                           \
  X(m_memo, schema::contents::memo)                         \
  X(m_contentsID, schema::contents::contentsID)             \
  X(m_lengthRFmt, schema::queries::lengthRFmt)              \
  X(           m_lengthRSec, schema::queries::lengthRSec)   \
  X(m_creationDate, schema::contents::creationDate)         \
  X(m_formatID, schema::contents::formatID)                 \
  X(m_format, schema::format::format)                       \
  X(m_locprefix, schema::contents::locprefix)               \
  X(m_location, schema::contents::location)                 \
  X(m_mediumKey, schema::contents::mediumKey)               \
  X(m_modificationDate, schema::contents::modificationDate) \
  X(m_name, schema::contents::name)                         \
  X(m_lengthPFmt, schema::queries::lengthPFmt)              \
  X(m_lengthPSec, schema::queries::lengthPSec)              \
  X(m_order, schema::order::order)                          \
  X(m_packageID, schema::order::packageID)                  \
  X(m_resolution, schema::format::resolution)               \
  X(m_startFmt, schema::order::startFmt)                    \
  X(m_startSec, schema::order::startSec)                    \
  X(m_reftitle, schema::contents::reftitle)                 \
  X(m_refurl, schema::contents::refurl)
// clang-format on
AVDB_RECORDSET(CDaoContents, schema::queries::kContents.name, FIELDS)
#undef FIELDS

// [contents].
// clang-format off
#define FIELDS(X)                                           \
  X(m_contentsID, schema::contents::contentsID)             \
  X(m_creationDate, schema::contents::creationDate)         \
  X(m_formatID, schema::contents::formatID)                 \
  X(m_lengthFmt, schema::contents::lengthFmt)               \
  X(m_lengthSec, schema::contents::lengthSec)               \
  X(m_locprefix, schema::contents::locprefix)               \
  X(m_location, schema::contents::location)                 \
  X(m_mediumKey, schema::contents::mediumKey)               \
  X(m_memo, schema::contents::memo)                         \
  X(m_modificationDate, schema::contents::modificationDate) \
  X(m_name, schema::contents::name)                         \
  X(m_reftitle, schema::contents::reftitle)                 \
  X(m_refurl, schema::contents::refurl)
// clang-format on
AVDB_RECORDSET(CDaoContentsTable, schema::contents::kTable.name, FIELDS)
#undef FIELDS

// [pkgurl].
// clang-format off
#define FIELDS(X)                           \
  X(m_packageID, schema::pkgurl::packageID) \
  X(m_order, schema::pkgurl::order)         \
  X(m_title, schema::pkgurl::title)         \
  X(m_url, schema::pkgurl::url)
// clang-format on
AVDB_RECORDSET(CDaoPkgURL, schema::pkgurl::kTable.name, FIELDS)
#undef FIELDS

// [dbname].
#define FIELDS(X) X(m_name, schema::dbname::name) X(m_version, schema::dbname::version)
AVDB_RECORDSET(CDaoDbnameTable, schema::dbname::kTable.name, FIELDS)
#undef FIELDS

// [Package2 query] (opened with the package search statement).
#define FIELDS(X) X(m_packageID, schema::package::packageID) X(m_name, schema::package::name)
AVDB_RECORDSET(CDaoPackage2, schema::queries::kPackage2.name, FIELDS)
#undef FIELDS

// [reforder].
// clang-format off
#define FIELDS(X)                                       \
  X(m_order, schema::reforder::order)                   \
  X(m_packageID, schema::reforder::packageID)           \
  X(m_referenceOrder, schema::reforder::referenceOrder)
// clang-format on
AVDB_RECORDSET(CDaoReforderTable, schema::reforder::kTable.name, FIELDS)
#undef FIELDS

// [format].
// clang-format off
#define FIELDS(X)                             \
  X(m_format, schema::format::format)         \
  X(m_formatID, schema::format::formatID)     \
  X(m_resolution, schema::format::resolution)
// clang-format on
AVDB_RECORDSET(CDaoFormatTable, schema::format::kTable.name, FIELDS)
#undef FIELDS

// ---------------------------------------------------------------- row operations
// Each works on the root's database and leaves transactions to its caller; a failure
// is thrown (an HResultError or the engine's exception) and leaves the rows already written.

// Sum of what the package's positions play; -1.0 / -1 when it has none.
void SumLengths(CDaoDatabase* db, LONG packageID, double& seconds, LONG& units);
// Writes the sums (NULL for none) and stamps the modification time.
void RecomputePackageLength(CDaoDatabase* db, LONG packageID);
// Renumbers the package's positions to 1..n.
void Renumber(CDaoDatabase* db, LONG packageID);
// Highest position + 1 (1 for none); E_FAIL when the range is full.
SHORT GetNextPosition(CDaoDatabase* db, LONG packageID);
// The content at a position; E_FAIL when there is none.
LONG FindContentAt(CDaoDatabase* db, LONG packageID, SHORT position);
// Moves a position to another place (of the same or another package).
void MoveContent(CDaoDatabase* db, LONG fromPackage, SHORT fromPosition, LONG toPackage,
                 SHORT toPosition);
// Copies the content at a position (a new content row with its dependent rows) to
// position `toPosition` of a package.
void CopyContentTo(CDaoDatabase* db, LONG fromPackage, SHORT fromPosition, LONG toPackage,
                   SHORT toPosition);
// Removes a position, and its content when no other position uses it.
void RemovePosition(CDaoDatabase* db, LONG packageID, SHORT position);
// Deletes the bare package row.
void DeletePackageRow(CDaoDatabase* db, LONG packageID);
// The id of a package kind, added when missing (mode 1).
LONG FindOrAddPkgkind(CDaoDatabase* db, const char* kind, int mode);
// The id of the package of that name; mode 1 adds a "My Select" package when missing.
LONG FindOrAddPackage(CDaoDatabase* db, const char* name, int mode);
// "New Playlist n" with the lowest n no package uses.
CString MakeDefaultPackageName(CDaoDatabase* db);
// Copies the package row under a new default name; its new id.
LONG DuplicatePackage(CDaoDatabase* db, LONG packageID);
void SetPackageKind(CDaoDatabase* db, LONG packageID, const char* kind);
// Copies the thumbnail rows of a content or package to another one. A row whose picture
// is the catalogue's own copy gets a copy of the file under the name MakeCopyFileName
// gives (a picture that cannot be copied is left out; a name that cannot be made leaves
// the row without a file); any other row keeps naming the same file.
void CopyContentThumbnails(CDaoDatabase* db, LONG fromContent, LONG toContent);
void CopyPackageThumbnails(CDaoDatabase* db, LONG fromPackage, LONG toPackage);
// The file name of an owner's copy of a picture named by the pattern "%c%c%ld-%dx%d,%d.bmp"
// (read from the last `letter` of `oldName` on): the same two letters and size with the
// new owner's ID, inside `folder`. Empty when the old name does not follow the pattern.
CString MakeCopyFileName(const CString& folder, const CString& oldName, LONG owner, char letter);
// The catalogue's own picture files follow the transactions of the rows that name them:
// a file made for a row (PictureMade) is deleted again when the transaction level that
// made it rolls back; a file whose row was deleted (PictureDropped) is deleted once the
// outermost transaction commits (at once outside a transaction). Only a file directly
// inside the thumbnail folder that no thumbnail row names any more is ever deleted. The
// root calls PicturesCommitted and PicturesRolledBack after each commit and rollback.
void PictureMade(CDaoDatabase* db, const std::string& file);
void PictureDropped(CDaoDatabase* db, const std::string& file);
void PicturesCommitted(CDaoDatabase* db);
void PicturesRolledBack(CDaoDatabase* db);
// True when `filename` names a file directly inside the thumbnail folder: only such a
// file is the catalogue's own copy that may be deleted.
bool InThumbFolder(const CString& filename);
// Deletes the rows of a thumbnail table ("contthumb" or "pkgthumb") that `where` selects;
// the catalogue's own pictures among them go as PictureDropped says.
void DeleteThumbnailRows(CDaoDatabase* db, const char* table, const CString& where);
// Stores a value (NULL included) into a field of the row being added or edited.
void SetValue(CDaoRecordset& rs, int index, const platform::dao::Value& value);
// Copies the package's URL list to another package.
void CopyURLs(CDaoDatabase* db, LONG fromPackage, LONG toPackage);
// URL list: next free position, delete one (closing the gap) or all.
LONG GetNextURLPosition(CDaoDatabase* db, LONG packageID);
void DeleteURLAt(CDaoDatabase* db, LONG packageID, LONG position);
void DeleteAllURLs(CDaoDatabase* db, LONG packageID);
// "<pattern n>" with the lowest n no row of `table` (bracketed) carries in `column` ("" when
// none).
CString MakeDefaultName(CDaoDatabase* db, UINT patternID, const char* table, const char* column);
// The `count` names MakeDefaultName would give one after another, each taken in turn,
// from one reading of the table (none when they run out).
std::vector<CString> MakeDefaultNames(CDaoDatabase* db, UINT patternID, const char* table,
                                      const char* column, size_t count);
// Stamps the package's modification time.
void TouchPackage(CDaoDatabase* db, LONG packageID);
// The reference number of a package's position, added when missing.
LONG FindOrAddReference(CDaoDatabase* db, LONG packageID, SHORT position);
// The id of the format row of that format and resolution (NULL: none), added when missing.
LONG FindOrAddFormat(CDaoDatabase* db, const char* format, const char* resolution);
// Appends a new "New Content n" of format "(Unknown)" to the package; its position.
SHORT AppendContent(CDaoDatabase* db, LONG packageID);
// Appends `count` such contents at once, as many AppendContent calls would: their ids in
// position order, the first position in `first`.
std::vector<LONG> AppendContents(CDaoDatabase* db, LONG packageID, size_t count, SHORT& first);
// Gives each position of the package from `first` on that has no reference number one,
// in position order (what selecting each in turn would do).
void AddReferences(CDaoDatabase* db, LONG packageID, SHORT first);
// The packages whose positions hold the content, one entry per position, by package ID.
std::vector<LONG> GetPackagesOfContent(CDaoDatabase* db, LONG contentsID);

// ---------------------------------------------------------------- records

// Fills a record from the current row (see avdb.h for the NULL rules); on failure
// nothing stays allocated in the record.
HRESULT CopyPackageRecord(AVDBRecordOfPackage* record, LONG mask, CDaoPackage& rs, IAVDBRoot* root);
HRESULT CopyContentsRecord(AVDBRecordOfContents* record, LONG mask, CDaoContents& rs,
                           IAVDBPackage* package);
void FreePackageTexts(AVDBRecordOfPackage* record);
void FreeContentsTexts(AVDBRecordOfContents* record);

// The server library's own class table, handed over when it is loaded: objects of its
// classes are then made from it directly instead of through the class store.
void SetOwnClasses(std::span<const platform::com::ClassEntry> classes);
// A new object of a catalogue class: from the own class table when there is one, else
// through the object runtime.
HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out);
template <typename I>
HRESULT Create(REFCLSID clsid, ComPtr<I>& out) {
  return CreateObject(clsid, I::kIID, reinterpret_cast<void**>(out.out()));
}

// A new object attached or opened by `attach`; released again when that fails.
template <typename I, typename Attach>
HRESULT MakeAttached(REFCLSID clsid, I** out, Attach&& attach) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<I> object;
  HRESULT hr = Create(clsid, object);
  if (FAILED(hr)) return hr;
  hr = attach(object.get());
  if (FAILED(hr)) return hr;
  *out = object.detach();
  return S_OK;
}

// Hands out a row as a task-allocated record for an out-parameter: the record starts as
// `blank` and `fill(r)` copies the asked fields into it (its status). Then `selection`
// (if any) is closed, also when memory for the record runs out. On a failure
// `discard(r)` lets the record go and *record is NULL.
template <typename R, typename Fill, typename Discard>
HRESULT HandOutRecord(R** record, CDaoRecordset* selection, const R& blank, Fill&& fill,
                      Discard&& discard) {
  auto* r = static_cast<R*>(CoTaskMemAlloc(sizeof(R)));
  if (!r) {
    *record = nullptr;
    if (selection) selection->Close();
    return E_OUTOFMEMORY;
  }
  new (r) R(blank);
  const HRESULT hr = fill(*r);
  if (selection) selection->Close();
  if (FAILED(hr)) {
    discard(r);
    *record = nullptr;
    return hr;
  }
  *record = r;
  return S_OK;
}

// Hands out every row of a query as a task-allocated array of records: `open()` gives
// the record set opened as a snapshot (a failure is thrown), and each record starts
// empty and is filled by `copy(r, rs)` (its status; a failed copy leaves nothing
// allocated in its record). On a failure the records filled so far go through
// `drop(r)`, the array is freed and nothing is handed out; no rows: NULL and 0.
template <typename R, typename Open, typename Copy, typename Drop>
HRESULT QueryRecords(R** out, LONG* count, Open&& open, Copy&& copy, Drop&& drop) {
  if (!out || !count) return E_POINTER;
  *out = nullptr;
  *count = 0;
  R* block = nullptr;
  LONG filled = 0;
  const HRESULT hr = Guard([&] {
    auto rs = open();
    if (rs->IsBOF()) return S_OK;
    rs->MoveLast();
    const LONG n = rs->GetRecordCount();
    rs->MoveFirst();
    block = static_cast<R*>(CoTaskMemAlloc(sizeof(R) * static_cast<size_t>(n)));
    if (!block) return E_OUTOFMEMORY;
    for (; filled < n && !rs->IsEOF(); rs->MoveNext()) {
      new (&block[filled]) R{};
      const HRESULT copied = copy(&block[filled], *rs);
      if (FAILED(copied)) return copied;
      ++filled;
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    if (block) {
      for (LONG i = 0; i < filled; ++i) drop(&block[i]);
      CoTaskMemFree(block);
    }
    return hr;
  }
  *out = block;
  *count = block ? filled : 0;
  return S_OK;
}

// Lets a record handed out go: `texts(r)` frees what it holds, then the record itself.
// Nothing for NULL.
template <typename R, typename Texts>
HRESULT FreeHandedOut(R** record, Texts&& texts) {
  if (record && *record) {
    texts(*record);
    CoTaskMemFree(*record);
  }
  return S_OK;
}

// A yes/no answer for an out-parameter.
inline HRESULT Answer(BOOL* out, bool value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}
// Whether the row an open selection stands on was deleted meanwhile (FALSE when the
// selection is closed).
HRESULT SelectionDeleted(CDaoRecordset* rs, BOOL* deleted);

// ---------------------------------------------------------------- enumerator steps

// `own` narrowed by a caller's filter (none: `own` as it is).
inline CString WithFilter(const CString& own, const char* filter) {
  return (filter && *filter) ? CString::Formatted("(%s) AND (%s)", own.c_str(), filter) : own;
}

// Opens an enumerator's rows into `rs`: a new `Set` over `db`, read-only, as a dynaset of
// `source` (the set's own by default) over `filter` in `sort` order (NULL: none).
template <typename Set, typename Held>
void OpenRows(std::unique_ptr<Held>& rs, CDaoDatabase* db, const CString& filter, const char* sort,
              const char* source = nullptr) {
  auto fresh = std::make_unique<Set>(db);
  fresh->m_strFilter = filter;
  fresh->m_strSort = sort ? sort : "";
  fresh->Open(dbOpenDynaset, source, kReadOnly);
  rs = std::move(fresh);
}

// The steps every enumerator takes over its open record set `rs` (E_FAIL when it has none).

// Hands out up to `count` objects, one a row from the current row on: `make(object)`
// makes the row's object (a failure is thrown). With `skipDeleted`, rows deleted
// meanwhile are passed over. A failed batch hands nothing out: the objects made so far
// go through `drop` (which releases them) and the failure is returned.
template <typename Item, typename Make, typename Drop>
HRESULT NextObjects(CDaoRecordset* rs, ULONG count, Item** items, LONG* fetched, bool skipDeleted,
                    Make&& make, Drop&& drop) {
  if (!items || !fetched) return E_POINTER;
  *fetched = 0;
  if (!rs) return E_FAIL;
  ULONG n = 0;
  const HRESULT hr = Guard([&] {
    for (ULONG k = 0; k < count;) {
      items[k] = nullptr;
      if (rs->IsBOF() || rs->IsEOF()) break;
      if (skipDeleted && rs->IsDeleted()) {
        rs->MoveNext();
        continue;
      }
      ComPtr<Item> object;
      make(object);
      items[k++] = object.detach();
      ++n;
      rs->MoveNext();
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    for (ULONG k = 0; k < n; ++k) {
      drop(items[k]);
      items[k] = nullptr;
    }
    return hr;
  }
  *fetched = static_cast<LONG>(n);
  return S_OK;
}
template <typename Item, typename Make>
HRESULT NextObjects(CDaoRecordset* rs, ULONG count, Item** items, LONG* fetched, bool skipDeleted,
                    Make&& make) {
  return NextObjects(rs, count, items, fetched, skipDeleted, std::forward<Make>(make),
                     [](Item* item) { item->Release(); });
}

// Moves `rows` rows on; kNoCurrentRecord when the set stands before the first or after
// the last row.
HRESULT SkipRows(CDaoRecordset* rs, LONG rows);
// Runs the query again and stands on its first row.
HRESULT ResetRows(CDaoRecordset* rs);

}  // namespace catalogfacade
