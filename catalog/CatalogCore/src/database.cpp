// The database object: one connection to the content database, shared by the record
// sets attached to it.
#include <common/RegistryKey.h>
#include <platform/com/taskmem.h>

#include "objects.h"

namespace catalogcore {

namespace {
HRESULT CopyText(const CString& text, char** out) {
  *out = platform::com::task_strdup(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}
}  // namespace

// The object holds the engine for its life: the engine ends only when no user of it in
// the process is left, so releasing this object never closes another's connection.
DatabaseObject::DatabaseObject(IUnknown* outer) : ComObject(outer) { AfxDaoInit(); }

namespace {
void CloseQuietly(CDaoDatabase& db) {
  try {
    if (db.IsOpen()) db.Close();
  } catch (...) {
  }
}
}  // namespace

DatabaseObject::~DatabaseObject() {
  if (database_) CloseQuietly(*database_);
  database_.reset();
  retired_.clear();
  AfxDaoTerm();
}

HRESULT DatabaseObject::Create(CDaoWorkspace* workspace) {
  return Guard([&] {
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
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  return Guard([&] {
    *out = database_->CanTransact();
    return S_OK;
  });
}

HRESULT DatabaseObject::CanUpdate(BOOL* out) {
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  return Guard([&] {
    *out = database_->CanUpdate();
    return S_OK;
  });
}

HRESULT DatabaseObject::GetName(char** out) {
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  return Guard([&] {
    const CString name = database_->GetName();
    return CopyText(name, out);
  });
}

HRESULT DatabaseObject::GetRecordsAffected(LONG* out) {
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  return Guard([&] {
    *out = static_cast<LONG>(database_->GetRecordsAffected());
    return S_OK;
  });
}

HRESULT DatabaseObject::GetVersion(char** out) {
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  return Guard([&] {
    const CString version = database_->GetVersion();
    return CopyText(version, out);
  });
}

HRESULT DatabaseObject::IsOpen(BOOL* out) {
  if (!out) return E_POINTER;
  if (!database_) return kNotAttached;
  *out = database_->IsOpen();
  return S_OK;
}

HRESULT DatabaseObject::Close() {
  if (!database_) return kNotAttached;
  return Guard([&] {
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
  return Guard([&] {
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
  const HRESULT hr = Guard([&] {
    CDaoDbnameTable rs(database_.get());
    rs.Open(dbOpenDynaset, nullptr, dbReadOnly);
    HRESULT result = S_OK;
    if (rs.IsEOF()) {
      result = dao_scode(dao_error::kNoCurrentRecord);  // the file carries no identification
    } else {
      if (mask & AVDB_DBINFO_VERSION) record->version = rs.member(1).l;
      if (mask & AVDB_DBINFO_NAME) result = CopyText(rs.member(0).t, &record->name);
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
