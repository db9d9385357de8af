// The root: the database connection of one task, its transactions and the factories.
#include <common/RegistryKey.h>

#include "objects.h"

namespace devicecatalog {

// Each root holds the engine for its life, so the engine's end at a root's release
// never takes the database from another root of the process.
StockRoot::StockRoot(IUnknown* outer) : ComObject(outer) { AfxDaoInit(); }

StockRoot::~StockRoot() {
  dao_close_quietly(database_);
  AfxDaoTerm();
}

HRESULT StockRoot::Open(const char* path, BOOL exclusive, BOOL readOnly) {
  return dao_guard([&]() -> HRESULT {
    if (database_) {
      if (database_->IsOpen()) database_->Close();
      database_.reset();
    }
    auto database = std::make_unique<CDaoDatabase>();  // the default workspace
    CString file;
    if (path) {
      file = path;
    } else {
      CString value_name;
      if (!LoadModuleString(IDS_DATABASE_VALUE, value_name)) return E_FAIL;
      CDatabaseSettings settings;
      if (!settings.ReadString(value_name, file)) return E_FAIL;
    }
    database_ = std::move(database);
    database_->Open(file, exclusive, readOnly, "");
    return S_OK;
  });
}

HRESULT StockRoot::GetDatabase(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  out->vt = VT_UI1 | VT_BYREF;
  out->byref = OpenDatabase();
  return out->byref ? S_OK : E_FAIL;
}

HRESULT StockRoot::CreateStockUnit(IAVDBStockUnit** out) {
  return MakeAttached(CLSID_AVDBStockUnit, out,
                      [&](IAVDBStockUnit* u) { return u->SetRoot(this); });
}

HRESULT StockRoot::EnumStockUnit(const char* filter, const char* sort, IAVDBEnumStockUnit** out) {
  return MakeAttached(CLSID_AVDBEnumStockUnit, out,
                      [&](IAVDBEnumStockUnit* e) { return e->Open(this, filter, sort); });
}

HRESULT StockRoot::EnumStockUnit2(const char* filter, const char* sort, IAVDBEnumStockUnit2** out) {
  return MakeAttached(CLSID_AVDBEnumStockUnit2, out,
                      [&](IAVDBEnumStockUnit2* e) { return e->Open(this, filter, sort); });
}

HRESULT StockRoot::EnumStockPhysloc2(const char* filter, const char* sort,
                                     IAVDBEnumStockPhysloc2** out) {
  return MakeAttached(CLSID_AVDBEnumStockPhysloc2, out,
                      [&](IAVDBEnumStockPhysloc2* e) { return e->Open(this, filter, sort); });
}

HRESULT StockRoot::CreateStockShortcut(IAVDBStockShortcut** out) {
  return MakeAttached(CLSID_AVDBStockShortcut, out,
                      [&](IAVDBStockShortcut* s) { return s->SetRoot(this); });
}

// One step of a transaction in the workspace of the open database; E_FAIL when none is open.
template <typename F>
HRESULT StockRoot::InWorkspace(F&& step) {
  CDaoDatabase* db = OpenDatabase();
  if (!db) return E_FAIL;
  return dao_guard([&] {
    step(*db->m_pWorkspace);
    return S_OK;
  });
}

HRESULT StockRoot::BeginTrans() {
  return InWorkspace([](CDaoWorkspace& ws) { ws.BeginTrans(); });
}

HRESULT StockRoot::CommitTrans() {
  return InWorkspace([](CDaoWorkspace& ws) { ws.CommitTrans(); });
}

HRESULT StockRoot::Rollback() {
  return InWorkspace([](CDaoWorkspace& ws) { ws.Rollback(); });
}

}  // namespace devicecatalog
