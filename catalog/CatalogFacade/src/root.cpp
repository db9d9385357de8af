// The root: the content database, its transactions, the top-level objects and the
// one-call package list.
#include <common/RegistryKey.h>

#include "objects.h"

namespace catalogfacade {

// Each root holds the engine for its life, so the end of one root never takes the
// database from another.
Root::Root(IUnknown* outer) : ComObject(outer) { AfxDaoInit(); }

// The database and the imaging host go before AfxDaoTerm, because DAO objects have to be closed
// while the engine is still initialised.
Root::~Root() {
  dao_close_quietly(database_);
  if (host_) host_->Destroy();
  host_.reset();
  AfxDaoTerm();
}

// Opens the database at `path`, or, when `path` is null, at the file named in the settings under a
// value name taken from the module's strings. The previous database is dropped first, so a failed
// look-up of the file leaves the root with none.
HRESULT Root::Open(const char* path, BOOL exclusive, BOOL readOnly) {
  database_.reset();
  auto database = std::make_unique<CDaoDatabase>();
  CString file;
  if (path) {
    file = path;
  } else {
    CString value;
    if (!LoadModuleString(IDS_DATABASE_VALUE, value)) return E_FAIL;
    CDatabaseSettings settings;
    if (!settings.ReadString(value, file)) return E_FAIL;
  }
  database_ = std::move(database);
  const HRESULT hr = Guard([&] {
    database_->Open(file, exclusive, readOnly, "");
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The host is made once and kept when the root opens another database. It reaches host_ only
  // after Create returned 0, so the destructor never calls Destroy on a host that failed to start.
  if (!host_) {
    auto host = std::make_unique<CImagingHost>();
    if (host->Create() != 0) return E_FAIL;
    host_ = std::move(host);
  }
  return S_OK;
}

// Hands out a record allocated with CoTaskMemAlloc, which the caller gives back through
// FreeDbInfo. Mask bit 0x1 asks for the version and 0x2 for the name; a field not asked for stays
// at -1 or null. An empty table gives kNoCurrentRecord, and on failure `*out` stays null.
HRESULT Root::GetDbInfo(AVDBRecordOfDbname** out, LONG mask) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* record = static_cast<AVDBRecordOfDbname*>(CoTaskMemAlloc(sizeof(AVDBRecordOfDbname)));
  if (!record) return E_OUTOFMEMORY;
  // Both fields are set before anything can fail, since the failure path passes the record to
  // FreeDbInfo, which reads `name`.
  record->name = nullptr;
  record->version = -1;
  const HRESULT hr = Guard([&] {
    CDaoDbnameTable rs(GetDatabase());
    rs.Open(dbOpenDynaset, nullptr, dbReadOnly);
    HRESULT result = S_OK;
    if (rs.IsBOF())
      result = kNoCurrentRecord;
    else {
      if (mask & 0x1) record->version = rs.m_version;
      if ((mask & 0x2) && !(record->name = platform::com::task_strdup(rs.m_name)))
        result = E_OUTOFMEMORY;
    }
    rs.Close();
    return result;
  });
  if (FAILED(hr)) {
    FreeDbInfo(&record);
    return hr;
  }
  *out = record;
  return S_OK;
}

// The name is an allocation of its own, so it has to be freed in addition to the record.
HRESULT Root::FreeDbInfo(AVDBRecordOfDbname** record) {
  return FreeHandedOut(record, [](AVDBRecordOfDbname* r) {
    if (r->name) CoTaskMemFree(r->name);
  });
}

HRESULT Root::BeginTrans() {
  return Guard([&] {
    if (!GetDatabase()) return E_FAIL;
    database_->m_pWorkspace->BeginTrans();
    return S_OK;
  });
}

// The catalogue's picture files follow the transaction's end, also when the engine
// reports a failure (the depth then says how far it got).
HRESULT Root::CommitTrans() {
  if (!GetDatabase()) return E_FAIL;
  const HRESULT hr = Guard([&] {
    database_->m_pWorkspace->CommitTrans();
    return S_OK;
  });
  PicturesCommitted(database_.get());
  return hr;
}

HRESULT Root::Rollback() {
  if (!GetDatabase()) return E_FAIL;
  const HRESULT hr = Guard([&] {
    database_->m_pWorkspace->Rollback();
    return S_OK;
  });
  PicturesRolledBack(database_.get());
  return hr;
}

// The new object is only tied to this root; the caller still has to select or create a row, as
// RegisterNewPackage does with SelectById.
HRESULT Root::CreatePackage(IAVDBPackage** out) {
  return MakeAttached(CLSID_AVDBPackage, out, [&](IAVDBPackage* p) { return p->Attach(this); });
}

// Unlike the single objects, an enumerator gets its filter and sort order here, through Open
// instead of Attach.
HRESULT Root::CreateEnumPackage(const char* filter, const char* sort, IAVDBEnumPackage** out) {
  return MakeAttached(CLSID_AVDBEnumPackage, out,
                      [&](IAVDBEnumPackage* e) { return e->Open(this, filter, sort); });
}

HRESULT Root::CreateEnumPackage2(const char* where, const char* orderBy, IAVDBEnumPackage2** out) {
  return MakeAttached(CLSID_AVDBEnumPackage2, out,
                      [&](IAVDBEnumPackage2* e) { return e->Open(this, where, orderBy); });
}

HRESULT Root::CreateArtkind(IAVDBArtkind** out) {
  return MakeAttached(CLSID_AVDBArtkind, out, [&](IAVDBArtkind* k) { return k->Attach(this); });
}
HRESULT Root::CreateEnumArtkind(const char* filter, const char* sort, IAVDBEnumArtkind** out) {
  return MakeAttached(CLSID_AVDBEnumArtkind, out,
                      [&](IAVDBEnumArtkind* e) { return e->Open(this, filter, sort); });
}
HRESULT Root::CreateArtname(IAVDBArtname** out) {
  return MakeAttached(CLSID_AVDBArtname, out, [&](IAVDBArtname* n) { return n->Attach(this); });
}
HRESULT Root::CreateEnumArtname(const char* filter, const char* sort, IAVDBEnumArtname** out) {
  return MakeAttached(CLSID_AVDBEnumArtname, out,
                      [&](IAVDBEnumArtname* e) { return e->Open(this, filter, sort); });
}
HRESULT Root::CreateShortcut(IAVDBShortcut** out) {
  return MakeAttached(CLSID_AVDBShortcut, out, [&](IAVDBShortcut* s) { return s->Attach(this); });
}

// Reads the matching packages from a snapshot into one array, with `mask` passed on to the copying
// of each row. A null filter or sort becomes an empty text, which in DAO means no restriction or
// no set order. The last lambda undoes one record: its package reference, then its texts.
HRESULT Root::QueryPackages(const char* filter, const char* sort, AVDBRecordOfPackage** out,
                            LONG mask, LONG* count) {
  return QueryRecords(
      out, count,
      [&] {
        // Thrown, not returned, because this lambda's result is the recordset and not an HRESULT.
        if (!GetDatabase()) throw_hresult(E_FAIL);
        auto rs = std::make_unique<CDaoPackage>(GetDatabase());
        rs->m_strFilter = filter ? filter : "";
        rs->m_strSort = sort ? sort : "";
        rs->Open(dbOpenSnapshot, nullptr, kReadOnly);
        return rs;
      },
      [&](AVDBRecordOfPackage* r, CDaoPackage& rs) { return CopyPackageRecord(r, mask, rs, this); },
      [](AVDBRecordOfPackage* r) {
        if (r->package) r->package->Release();
        FreePackageTexts(r);
      });
}

// `count` has to be the number of records in the array, since the texts of each are freed before
// the one block that holds them. A null array is accepted as nothing to free. The caller's pointer
// keeps its value and must not be used afterwards.
HRESULT Root::FreePackages(AVDBRecordOfPackage** array, LONG count) {
  if (!array || !*array) return S_OK;
  for (LONG i = 0; i < count; ++i) FreePackageTexts(&(*array)[i]);
  CoTaskMemFree(*array);
  return S_OK;
}

}  // namespace catalogfacade
