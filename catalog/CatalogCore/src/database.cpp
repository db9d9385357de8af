// The database object: one connection to the content database, shared by the record
// sets attached to it.
#include <common/RegistryKey.h>
#include <platform/com/taskmem.h>
#include <platform/guard.h>

#include "objects.h"

namespace catalogcore {

namespace {
// One value of the connection for an out-parameter, read under the engine's guard.
template <typename T, typename F>
HRESULT ReadValue(CDaoDatabase* db, T* out, F&& get) {
  if (!out) return E_POINTER;
  if (!db) return kNotAttached;
  return dao_guard([&] {
    *out = get(*db);
    return S_OK;
  });
}

// One text of the connection as a task-allocated copy, read under the engine's guard.
template <typename F>
HRESULT ReadText(CDaoDatabase* db, char** out, F&& get) {
  if (!out) return E_POINTER;
  if (!db) return kNotAttached;
  return dao_guard([&] {
    const CString text = get(*db);
    return platform::com::task_strdup_out(text, out);
  });
}
}  // namespace

// The object holds the engine for its life: the engine ends only when no user of it in
// the process is left, so releasing this object never closes another's connection.
DatabaseObject::DatabaseObject(IUnknown* outer) : ComObject(outer) { AfxDaoInit(); }

namespace {
void CloseQuietly(CDaoDatabase& db) {
  platform::quietly("closing the database", [&] {
    if (db.IsOpen()) db.Close();
  });
}
}  // namespace

DatabaseObject::~DatabaseObject() {
  if (database_) CloseQuietly(*database_);
  database_.reset();
  retired_.clear();
  AfxDaoTerm();
}

HRESULT DatabaseObject::Create(CDaoWorkspace* workspace) {
  return dao_guard([&] {
    auto fresh = std::make_unique<CDaoDatabase>(workspace);
    if (database_) {
      CloseQuietly(*database_);
      retired_.push_back(std::move(database_));
    }
    database_ = std::move(fresh);
    return S_OK;
  });
}

HRESULT DatabaseObject::CanTransact(BOOL* out) {
  return ReadValue(database_.get(), out, [](CDaoDatabase& db) { return db.CanTransact(); });
}

HRESULT DatabaseObject::CanUpdate(BOOL* out) {
  return ReadValue(database_.get(), out, [](CDaoDatabase& db) { return db.CanUpdate(); });
}

HRESULT DatabaseObject::GetName(char** out) {
  return ReadText(database_.get(), out, [](CDaoDatabase& db) { return db.GetName(); });
}

HRESULT DatabaseObject::GetRecordsAffected(LONG* out) {
  return ReadValue(database_.get(), out,
                   [](CDaoDatabase& db) { return static_cast<LONG>(db.GetRecordsAffected()); });
}

HRESULT DatabaseObject::GetVersion(char** out) {
  return ReadText(database_.get(), out, [](CDaoDatabase& db) { return db.GetVersion(); });
}

HRESULT DatabaseObject::IsOpen(BOOL* out) {
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  *out = database_->IsOpen();
  return S_OK;
}

HRESULT DatabaseObject::Close() {
  if (!database_) return kNotAttached;
  return dao_guard([&] {
    if (database_->IsOpen()) database_->Close();
    return S_OK;
  });
}

HRESULT DatabaseObject::Open(const char* path, BOOL exclusive, BOOL readOnly) {
  if (!database_) return kNotAttached;
  if (path) {
    name_ = path;
  } else {
    // The registered content database; when the setting is missing the name of the
    // last Open is tried again (none at first, which the engine refuses).
    CString file;
    if (CDatabaseSettings().ReadString("DatabaseFile", file)) name_ = file;
  }
  return dao_guard([&] {
    database_->Open(name_, exclusive, readOnly, "");
    name_ = database_->GetName();
    // Read every table definition once: a file whose definitions cannot be read fails
    // here rather than at the first record set.
    const short tables = database_->GetTableDefCount();
    for (int i = 0; i < tables; ++i) {
      CDaoTableDefInfo info;
      database_->GetTableDefInfo(i, info, AFX_DAO_PRIMARY_INFO);
    }
    return S_OK;
  });
}

HRESULT DatabaseObject::GetDbInfo(AVDBRecordOfDbname** out, LONG mask) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!database_) return kNotAttached;
  auto* record = static_cast<AVDBRecordOfDbname*>(CoTaskMemAlloc(sizeof(AVDBRecordOfDbname)));
  if (!record) return E_OUTOFMEMORY;
  record->version = 0;
  record->name = nullptr;
  const HRESULT hr = dao_guard([&] {
    CDaoDbnameTable rs(database_.get());
    rs.Open(dbOpenDynaset, nullptr, dbReadOnly);
    HRESULT result = S_OK;
    if (rs.IsEOF()) {
      result = dao_scode(dao_error::kNoCurrentRecord);  // the file carries no identification
    } else {
      if (mask & AVDB_DBINFO_VERSION) record->version = rs.member(1).l;
      if (mask & AVDB_DBINFO_NAME)
        result = platform::com::task_strdup_out(rs.member(0).t, &record->name);
    }
    rs.Close();
    return result;
  });
  if (FAILED(hr)) {
    CoTaskMemFree(record->name);
    CoTaskMemFree(record);
    return hr;
  }
  *out = record;
  return S_OK;
}

HRESULT DatabaseObject::FreeDbInfo(AVDBRecordOfDbname** info) {
  if (!info) return E_POINTER;
  if (*info) {
    CoTaskMemFree((*info)->name);
    (*info)->name = nullptr;
    CoTaskMemFree(*info);
  }
  return S_OK;
}

}  // namespace catalogcore
