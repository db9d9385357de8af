// The thumbnail record objects and their enumerators.
#include "thumbs.h"

#include <common/RegistryKey.h>
#include <platform/paths.h>

#include <filesystem>
#include <system_error>

namespace catalogfacade {

namespace fs = std::filesystem;

namespace {

const char* Word(bool value) { return value ? "True" : "False"; }

// "(owner = n) AND ([format ID] = f) AND ([derived] = True|False)".
CString RowFilter(UINT ownerColumn, LONG owner, LONG formatID, bool derived) {
  return CString::Formatted("(%s = %ld) AND (%s = %ld) AND (%s = %s)", Str(ownerColumn).c_str(),
                            static_cast<long>(owner), Str(IDS_FORMAT_ID).c_str(), static_cast<long>(formatID),
                            "[derived]", Word(derived));
}

}  // namespace

bool InThumbFolder(const CString& filename) {
  CString value, folder;
  if (!LoadModuleString(IDS_THUMB_FOLDER, value)) return false;
  if (!CDatabaseSettings().ReadString(value, folder) || folder.empty() || filename.empty()) return false;
  const auto dir = platform::path::to_native(folder.c_str());
  const auto file = platform::path::to_native(filename.c_str());
  if (!dir || !file) return false;
  std::error_code ec;
  const fs::path d = fs::weakly_canonical(*dir, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(*file, ec);
  if (ec) return false;
  return f.parent_path() == d && fs::is_regular_file(fs::symlink_status(f, ec));
}

// ---------------------------------------------------------------- record object

template <typename K>
Thumb<K>::~Thumb() {
  if (rs_) CloseQuietly(rs_.get());
  rs_.reset();
  if (parent_) parent_->Release();
}

template <typename K>
HRESULT Thumb<K>::Attach(Parent* parent) {
  IAVDBRoot* root = K::Root(parent);
  if (!root) return E_INVALIDARG;
  if (rs_) CloseQuietly(rs_.get());
  auto rs = std::unique_ptr<CDaoRecordset>(new (std::nothrow) CDaoRecordset(root->GetDatabase()));
  if (!rs) return E_OUTOFMEMORY;
  rs_ = std::move(rs);
  parent->AddRef();
  if (parent_) parent_->Release();
  parent_ = parent;
  return S_OK;
}

template <typename K>
HRESULT Thumb<K>::Select(LONG formatID, BOOL derived, LONG flags) {
  if (!filter_.empty() || !parent_) return E_FAIL;
  return Guard([&] {
    LONG owner = -1;
    Check(K::Owner(parent_, &owner));
    if (flags & AVDB_SELECT_CREATE) {
      CDaoDatabase* db = Db();
      if (!db) return E_FAIL;
      // The format and the row go in together.
      Transaction t(K::Root(parent_));
      const LONG format = FindOrAddFormat(db, "(Unknown)", nullptr);
      db->Execute(CString::Formatted("INSERT INTO %s (%s, [format ID], [filename], [derived]) VALUES (%ld, %ld, "
                                     "'(Somewhere)', False)",
                                     K::kTable, Str(K::kOwnerColumn).c_str(), static_cast<long>(owner),
                                     static_cast<long>(format)),
                  dbFailOnError);
      t.Commit();
      formatID = format;
      derived = FALSE;
    }
    filter_ = RowFilter(K::kOwnerColumn, owner, formatID, derived != FALSE);
    flags_ = flags;
    return S_OK;
  });
}

template <typename K>
ThumbRow Thumb<K>::ReadSelection() {
  if (!rs_ || !Db()) throw Failure{E_FAIL};
  CloseQuietly(rs_.get());
  rs_->m_pDatabase = Db();
  rs_->m_strFilter = filter_;
  rs_->m_strSort.clear();
  rs_->Open(dbOpenDynaset, K::kQuery, (flags_ & AVDB_SELECT_READONLY) ? kReadOnly : kUpdate);
  if (rs_->IsBOF()) {
    rs_->Close();
    throw Failure{kNoCurrentRecord};
  }
  CDaoRecordset& rs = *rs_;
  auto value = [&](const char* name) { return rs.GetValue(rs.FieldIndex(name)); };
  ThumbRow row;
  row.owner = static_cast<LONG>(value(Str(K::kOwnerColumn).c_str()).as_integer());
  row.formatID = static_cast<LONG>(value("[format ID]").as_integer());
  row.derived = value("[derived]").as_integer() != 0;
  row.replicated = value("[replicated]").as_integer() != 0;
  auto text = [&](const char* name, bool& isNull, CString& out) {
    const auto v = value(name);
    isNull = v.is_null();
    out = v.as_text();
  };
  text("[format]", row.formatNull, row.format);
  text("[resolution]", row.resolutionNull, row.resolution);
  text("[filename]", row.filenameNull, row.filename);
  rs.Close();
  return row;
}

template <typename K>
HRESULT Thumb<K>::Delete() {
  return Guard([&] {
    const ThumbRow selected = ReadSelection();
    CDaoDatabase* db = Db();
    CDaoRecordset table(db);
    table.m_strFilter = RowFilter(K::kOwnerColumn, selected.owner, selected.formatID, selected.derived);
    table.Open(dbOpenDynaset, K::kTable, kUpdate);
    if (!table.IsBOF()) {
      const bool replicated = table.GetValue(table.FieldIndex("[replicated]")).as_integer() != 0;
      const CString file = table.GetValue(table.FieldIndex("[filename]")).as_text();
      // Only the catalogue's own copy goes with its row; a picture the row merely
      // points to, or a name leading out of the thumbnail folder, is left alone.
      if (replicated && InThumbFolder(file)) {
        std::error_code ec;
        fs::remove(*platform::path::to_native(file.c_str()), ec);
      }
      table.Delete();
    }
    table.Close();
    deleted_ = true;
    return S_OK;
  });
}

template <typename K>
HRESULT Thumb<K>::SetRecord(const Record* record, LONG mask) {
  if (mask & (0x8 | 0x10 | 0x20 | 0x40)) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    const ThumbRow row = ReadSelection();
    if (flags_ & AVDB_SELECT_READONLY) return dao_scode(dao_error::kReadOnly);
    CDaoDatabase* db = Db();
    const CString format = (mask & 0x1) ? CString(record->format ? record->format : "") : row.format;
    const char* resolution = (mask & 0x2) ? record->resolution : (row.resolutionNull ? nullptr : row.resolution.c_str());
    // A new format row and the changed thumbnail row go in together.
    Transaction t(K::Root(parent_));
    const LONG formatID = FindOrAddFormat(db, format.c_str(), resolution);
    CString sets = CString::Formatted("[format ID] = %ld", static_cast<long>(formatID));
    if (mask & 0x4)
      sets += CString::Formatted(", [filename] = '%s'", Quoted(record->filename ? record->filename : "").c_str());
    db->Execute(CString::Formatted("UPDATE %s SET %s WHERE %s", K::kTable, sets.c_str(),
                                   RowFilter(K::kOwnerColumn, row.owner, row.formatID, row.derived).c_str()),
                dbFailOnError);
    t.Commit();
    return S_OK;
  });
}

template <typename K>
HRESULT Thumb<K>::GetRecord(Record** record, LONG mask) {
  if (!record) return E_POINTER;
  *record = nullptr;
  return Guard([&] {
    const ThumbRow row = ReadSelection();
    auto* r = static_cast<Record*>(CoTaskMemAlloc(sizeof(Record)));
    if (!r) return E_OUTOFMEMORY;
    new (r) Record{};
    bool ok = true;
    auto copy = [&](bool isNull, const CString& text, char*& out) {
      if (isNull) return;
      out = platform::com::task_strdup(text);
      ok = ok && out != nullptr;
    };
    if (mask & 0x1) copy(row.formatNull, row.format, r->format);
    if (mask & 0x2) copy(row.resolutionNull, row.resolution, r->resolution);
    if (mask & 0x4) copy(false, row.filename, r->filename);
    if (mask & 0x8) r->derived = row.derived;
    if (mask & 0x20) K::OwnerField(*r) = row.owner;
    if (mask & 0x10) r->formatID = row.formatID;
    if (mask & 0x40) r->replicated = row.replicated;
    if (!ok) {
      FreeRecord(&r);
      return E_OUTOFMEMORY;
    }
    *record = r;
    return S_OK;
  });
}

template <typename K>
HRESULT Thumb<K>::FreeRecord(Record** record) {
  if (record && *record) {
    for (char* text : {(*record)->format, (*record)->resolution, (*record)->filename})
      if (text) CoTaskMemFree(text);
    CoTaskMemFree(*record);
    *record = nullptr;
  }
  return S_OK;
}

template <typename K>
HRESULT Thumb<K>::IsSelected(BOOL* selected) {
  if (!selected) return E_POINTER;
  *selected = !filter_.empty();
  return S_OK;
}

template <typename K>
HRESULT Thumb<K>::IsDeleted(BOOL* deleted) {
  if (!deleted) return E_POINTER;
  *deleted = deleted_;
  return S_OK;
}

// ---------------------------------------------------------------- enumerators

template <typename K, typename E>
EnumThumbs<K, E>::~EnumThumbs() {
  if (rs_) CloseQuietly(rs_.get());
  rs_.reset();
  if (parent_) parent_->Release();
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Open(Parent* parent, const char* filter, const char* sort) {
  IAVDBRoot* root = K::Root(parent);
  if (!root || !root->GetDatabase()) return E_INVALIDARG;
  if (rs_) CloseQuietly(rs_.get());
  rs_.reset();
  const HRESULT hr = Guard([&] {
    LONG owner = -1;
    Check(K::Owner(parent, &owner));
    const CString built = CString::Formatted("%s = %ld", Str(K::kOwnerColumn).c_str(), static_cast<long>(owner));
    auto rs = std::make_unique<CDaoRecordset>(root->GetDatabase());
    rs->m_strFilter = (filter && *filter) ? CString::Formatted("(%s) AND (%s)", built.c_str(), filter) : built;
    rs->m_strSort = sort ? sort : "";
    rs->Open(dbOpenDynaset, K::kTable, kReadOnly);
    rs_ = std::move(rs);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  parent->AddRef();
  if (parent_) parent_->Release();
  parent_ = parent;
  return S_OK;
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Next(ULONG count, typename K::I** items, LONG* fetched) {
  if (!items || !fetched) return E_POINTER;
  *fetched = 0;
  if (!rs_) return E_FAIL;
  ULONG n = 0;
  const HRESULT hr = Guard([&] {
    for (ULONG k = 0; k < count;) {
      items[k] = nullptr;
      if (rs_->IsBOF() || rs_->IsEOF()) break;
      const LONG format = static_cast<LONG>(rs_->GetValue(rs_->FieldIndex("[format ID]")).as_integer());
      const BOOL derived = rs_->GetValue(rs_->FieldIndex("[derived]")).as_integer() != 0;
      ComPtr<typename K::I> object;
      Check(Create(K::kClsid, object));
      Check(object->Attach(parent_));
      Check(object->Select(format, derived, AVDB_SELECT_ENUM));
      items[k++] = object.detach();
      ++n;
      rs_->MoveNext();
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    for (ULONG k = 0; k < n; ++k) {
      items[k]->Release();
      items[k] = nullptr;
    }
    return hr;
  }
  *fetched = static_cast<LONG>(n);
  return S_OK;
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Skip(LONG rows) {
  if (!rs_) return E_FAIL;
  return Guard([&] {
    if (rs_->IsBOF() || rs_->IsEOF()) return kNoCurrentRecord;
    rs_->Move(rows);
    return S_OK;
  });
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Reset() {
  if (!rs_) return E_FAIL;
  return Guard([&] {
    rs_->Requery();
    if (!(rs_->IsBOF() && rs_->IsEOF())) rs_->MoveFirst();
    return S_OK;
  });
}

template class Thumb<ContthumbKind>;
template class Thumb<PkgthumbKind>;
template class EnumThumbs<ContthumbKind, IAVDBEnumContthumb>;
template class EnumThumbs<PkgthumbKind, IAVDBEnumPkgthumb>;

}  // namespace catalogfacade
