// The shortcut object's package detail: a package with its positions, their contents'
// artists and thumbnails, the package's thumbnails and where each medium is, as one
// block of task-allocated memory.
#include <new>
#include <vector>

#include "artists.h"
#include "location.h"
#include "shortcut.h"

namespace catalogfacade {

namespace {

// Resets the pointer as well, so freeing the same owner twice does no harm.
void FreeText(char*& text) {
  if (text) CoTaskMemFree(text);
  text = nullptr;
}

// An array of `n` value-initialised elements from the task allocator (null for 0).
template <typename T>
T* NewArray(size_t n) {
  if (n == 0) return nullptr;
  auto* array = static_cast<T*>(CoTaskMemAlloc(sizeof(T) * n));
  // Throws instead of returning null, so that null can only mean an array of no elements.
  if (!array) throw_hresult(E_OUTOFMEMORY);
  // The raw memory must be initialised before use: the free functions below rely on null pointers
  // and zero counts in elements that were never filled.
  for (size_t i = 0; i < n; ++i) new (&array[i]) T{};
  return array;
}

// Works on a list whose texts were only partly copied, since the missing ones are null. The list
// and count are reset together, so that the count never speaks of a freed array.
void FreeThumbs(AVDBThumbInfo*& list, LONG& count) {
  for (LONG i = 0; list && i < count; ++i)
    for (char** t : {&list[i].format, &list[i].resolution, &list[i].filename}) FreeText(*t);
  if (list) CoTaskMemFree(list);
  list = nullptr;
  count = 0;
}

void FreeArtists(AVDBArtistInfo*& list, LONG& count) {
  for (LONG i = 0; list && i < count; ++i)
    for (char** t : {&list[i].kind, &list[i].name, &list[i].reftitle, &list[i].refurl})
      FreeText(*t);
  if (list) CoTaskMemFree(list);
  list = nullptr;
  count = 0;
}

// Frees what the element owns but not the element itself, which lies inside an array or a vector.
void FreeElement(AVDBContDetailInfo& e) {
  for (char** t : {&e.name, &e.format, &e.resolution, &e.mediumKey, &e.location, &e.memo,
                   &e.unitSubtype, &e.reftitle, &e.refurl})
    FreeText(*t);
  FreeArtists(e.artistList, e.artistCount);
  FreeThumbs(e.thumbList, e.thumbCount);
}

// Builds a filter from a column name held as a string resource: a value of 7 gives that name
// followed by "= 7".
CString Eq(UINT column, LONG value) {
  return CString::Formatted("%s = %ld", Str(column).c_str(), static_cast<long>(value));
}

// The thumbnails of a package or a content from their query; the list is stored in the
// owner as soon as it exists, so that freeing the owner frees what was copied.
void ReadThumbs(CDaoDatabase* db, const char* query, UINT ownerColumn, LONG owner,
                AVDBThumbInfo*& list, LONG& count) {
  // Rows are gathered here first because the array needs their number before it can be allocated.
  // The null flags let a null column come out as a null pointer, distinct from an empty text.
  struct Row {
    bool formatNull, resolutionNull;
    CString format, resolution, filename;
    bool derived, replicated;
  };
  std::vector<Row> rows;
  {
    CDaoRecordset rs(db);
    rs.m_strFilter = Eq(ownerColumn, owner);
    rs.Open(dbOpenDynaset, query, kReadOnlyPlain);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      if (rs.IsDeleted()) continue;
      // Columns are found by name, because the same code reads both the package query and the
      // content query.
      auto value = [&](const char* name) { return rs.GetValue(rs.FieldIndex(name)); };
      const auto format = value("[format]"), resolution = value("[resolution]");
      rows.push_back({format.is_null(), resolution.is_null(), format.as_text(),
                      resolution.as_text(), value("[filename]").as_text(),
                      value("[derived]").as_integer() != 0,
                      value("[replicated]").as_integer() != 0});
    }
    rs.Close();
  }
  // If copying a text fails further down, the exception leaves the list and its count in the
  // owner. The texts copied so far are then freed with it, and the rest are still null.
  list = NewArray<AVDBThumbInfo>(rows.size());
  count = static_cast<LONG>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    AVDBThumbInfo& t = list[i];
    t.derived = rows[i].derived ? TRUE : FALSE;
    t.replicated = rows[i].replicated ? TRUE : FALSE;
    if (!rows[i].formatNull) t.format = TaskCopy(rows[i].format);
    if (!rows[i].resolutionNull) t.resolution = TaskCopy(rows[i].resolution);
    t.filename = TaskCopy(rows[i].filename);
  }
}

// Works in the same two steps as ReadThumbs: gather and close, then allocate and copy. Kind and
// name are copied even when empty, while a null reference title or address stays a null pointer.
void ReadArtists(CDaoDatabase* db, LONG contentsID, AVDBArtistInfo*& list, LONG& count) {
  struct Row {
    CString kind, name, reftitle, refurl;
    bool reftitleNull, refurlNull;
  };
  std::vector<Row> rows;
  {
    CDaoArtist rs(db);
    rs.m_strFilter = Eq(IDS_CONTENTS_ID, contentsID);
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      if (rs.IsDeleted()) continue;
      rows.push_back({rs.m_kind, rs.m_name, rs.m_reftitle, rs.m_refurl,
                      rs.IsFieldNull(&rs.m_reftitle) != FALSE,
                      rs.IsFieldNull(&rs.m_refurl) != FALSE});
    }
    rs.Close();
  }
  list = NewArray<AVDBArtistInfo>(rows.size());
  count = static_cast<LONG>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    AVDBArtistInfo& a = list[i];
    a.kind = TaskCopy(rows[i].kind);
    a.name = TaskCopy(rows[i].name);
    if (!rows[i].reftitleNull) a.reftitle = TaskCopy(rows[i].reftitle);
    if (!rows[i].refurlNull) a.refurl = TaskCopy(rows[i].refurl);
  }
}

// The positions of the package in play order, their own fields only.
void ReadPositions(CDaoDatabase* db, LONG packageID, AVDBPkgDetailInfo& detail) {
  // These elements own their texts through plain pointers, which the vector does not free. Until
  // they are handed to the detail, each way out by an exception has to free them by hand.
  std::vector<AVDBContDetailInfo> rows;
  try {
    CDaoContents rs(db);
    rs.m_strFilter = Eq(IDS_PACKAGE_ID, packageID);
    rs.m_strSort = Str(IDS_ORDER);
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    // A null number becomes -1, so a caller can tell a missing length from a real 0.
    auto whole = [&](LONG& column) { return rs.IsFieldNull(&column) ? -1 : column; };
    auto seconds = [&](double& column) { return rs.IsFieldNull(&column) ? -1.0 : column; };
    // A null date becomes 0.0, which as an OLE date is midnight on 30 December 1899.
    auto date = [&](COleDateTime& column) {
      return rs.IsFieldNull(&column) ? COleDateTime(0.0) : column;
    };
    for (; !rs.IsEOF(); rs.MoveNext()) {
      if (rs.IsDeleted()) continue;
      // The empty element goes into the vector before its texts are copied. If a copy fails, the
      // catch block finds the half-filled element there and frees it too. The reference is used
      // only until the next push_back, which may move the elements.
      rows.push_back(AVDBContDetailInfo{});
      AVDBContDetailInfo& e = rows.back();
      // Stands for an unknown place until LocateContent fills it in; the same goes for the medium
      // number.
      e.unitType = -1;
      e.mediumNumber = -1;
      e.order = rs.m_order;
      e.contentsID = whole(rs.m_contentsID);
      e.startSec = seconds(rs.m_startSec);
      e.startFmtUnit = whole(rs.m_startFmt);
      e.lengthPSec = seconds(rs.m_lengthPSec);
      e.lengthPFmtUnit = whole(rs.m_lengthPFmt);
      e.lengthRSec = seconds(rs.m_lengthRSec);
      e.lengthRFmtUnit = whole(rs.m_lengthRFmt);
      // The location prefix is the row's, so that readers of the location get a value.
      e.locprefix = rs.IsFieldNull(&rs.m_locprefix) ? 0 : rs.m_locprefix;
      e.creationDate = date(rs.m_creationDate);
      e.modificationDate = date(rs.m_modificationDate);
      e.name = TaskCopyNullable(rs, rs.m_name);
      e.format = TaskCopyNullable(rs, rs.m_format);
      e.resolution = TaskCopyNullable(rs, rs.m_resolution);
      e.mediumKey = TaskCopyNullable(rs, rs.m_mediumKey);
      e.location = TaskCopyNullable(rs, rs.m_location);
      e.memo = TaskCopyNullable(rs, rs.m_memo);
      e.reftitle = TaskCopyNullable(rs, rs.m_reftitle);
      e.refurl = TaskCopyNullable(rs, rs.m_refurl);
    }
    rs.Close();
  } catch (...) {
    for (AVDBContDetailInfo& e : rows) FreeElement(e);
    throw;
  }
  // If the array cannot be allocated, the texts still belong to rows and are freed here.
  try {
    detail.contentsList = NewArray<AVDBContDetailInfo>(rows.size());
  } catch (...) {
    for (AVDBContDetailInfo& e : rows) FreeElement(e);
    throw;
  }
  // Copies the structures with their pointers, so the texts now belong to the detail and rows must
  // not free them. Nothing between here and the count can throw, so there is never a moment with
  // two owners to clean up.
  for (size_t i = 0; i < rows.size(); ++i) detail.contentsList[i] = rows[i];
  detail.contentsCount = static_cast<LONG>(rows.size());
}

// Expects a non-null block and frees it too. It also copes with a block that was only partly
// built, because fields not yet reached are null or 0.
void FreeDetail(AVDBPkgDetailInfo* d) {
  for (char** t : {&d->name, &d->kind, &d->code, &d->creator, &d->memo, &d->reftitle, &d->refurl})
    FreeText(*t);
  for (LONG i = 0; d->contentsList && i < d->contentsCount; ++i) FreeElement(d->contentsList[i]);
  if (d->contentsList) CoTaskMemFree(d->contentsList);
  d->contentsList = nullptr;
  d->contentsCount = 0;
  FreeThumbs(d->thumbList, d->thumbCount);
  CoTaskMemFree(d);
}

}  // namespace

// Asking for a name that does not exist adds a package of that name, and its detail is then
// returned. A null name counts as empty text.
HRESULT Shortcut::GetPackageDetailByName(const char* name, AVDBPkgDetailInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  LONG packageID = 0;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    packageID = FindOrAddPackage(Db(), name ? name : "", 0);
    return S_OK;
  });
  return FAILED(hr) ? hr : GetPackageDetail(packageID, out);
}

// Everything built is freed again when any step fails: nothing is handed out then.
HRESULT Shortcut::GetPackageDetail(LONG packageID, AVDBPkgDetailInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Declared outside the guarded steps so that the failure path below can still reach it.
  AVDBPkgDetailInfo* block = nullptr;
  const HRESULT hr = Guard([&] {
    CDaoDatabase* db = Db();
    if (!db) return E_FAIL;
    {
      CDaoPackage rs(db);
      rs.m_strFilter = Eq(IDS_PACKAGE_ID, packageID);
      rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
      // An unknown ID ends here before anything has been allocated, so block is still null in the
      // failure path.
      if (rs.IsEOF()) {
        rs.Close();
        return kNoCurrentRecord;
      }
      block = NewArray<AVDBPkgDetailInfo>(1);
      AVDBPkgDetailInfo& d = *block;
      d.packageID = rs.m_packageID;
      d.lengthFmtUnit = rs.IsFieldNull(&rs.m_lengthFmt) ? -1 : rs.m_lengthFmt;
      d.lengthSec = rs.IsFieldNull(&rs.m_lengthSec) ? -1.0 : rs.m_lengthSec;
      d.creationDate = rs.m_creationDate;
      d.modificationDate = rs.m_modificationDate;
      // Name and kind are copied in any case; the texts below go through TaskCopyNullable, which
      // also gets the record set to test the column.
      d.name = TaskCopy(rs.m_name);
      d.kind = TaskCopy(rs.m_kind);
      d.code = TaskCopyNullable(rs, rs.m_code);
      d.creator = TaskCopyNullable(rs, rs.m_creator);
      d.memo = TaskCopyNullable(rs, rs.m_memo);
      d.reftitle = TaskCopyNullable(rs, rs.m_reftitle);
      d.refurl = TaskCopyNullable(rs, rs.m_refurl);
      rs.Close();
    }
    // The lists are written straight into the block, so each one is covered by FreeDetail as soon
    // as it exists.
    ReadThumbs(db, schema::queries::kPkgthumb.name, IDS_PACKAGE_ID, packageID, block->thumbList,
               block->thumbCount);
    ReadPositions(db, packageID, *block);
    // The peripheral catalogue is opened once for the whole list, only when there are
    // positions to place.
    StockLease stock;
    for (LONG i = 0; i < block->contentsCount; ++i) {
      AVDBContDetailInfo& e = block->contentsList[i];
      ReadThumbs(db, schema::queries::kContthumb.name, IDS_CONTENTS_ID, e.contentsID, e.thumbList,
                 e.thumbCount);
      ReadArtists(db, e.contentsID, e.artistList, e.artistCount);
      check_hresult(stock.Acquire(nullptr));
      // Replaces the -1 values set by ReadPositions. A failure for a single position fails the
      // whole call, and the caller gets no partial detail.
      check_hresult(LocateContent(root_, stock.get(), packageID, e.order, &e.unitType,
                                  &e.unitSubtype, &e.mediumNumber));
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    if (block) FreeDetail(block);
    return hr;
  }
  *out = block;
  return S_OK;
}

// Resets the caller's pointer, so a second call with it does nothing. A null argument or an empty
// pointer counts as success.
HRESULT Shortcut::FreePackageDetail(AVDBPkgDetailInfo** detail) {
  if (!detail || !*detail) return S_OK;
  FreeDetail(*detail);
  *detail = nullptr;
  return S_OK;
}

}  // namespace catalogfacade
