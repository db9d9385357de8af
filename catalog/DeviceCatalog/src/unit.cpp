// A unit object: one row of [unit].
#include "objects.h"

namespace devicecatalog {

HRESULT StockUnit::SetRoot(IAVDBStockRoot* root) { return Attach(root, root); }

// The row is found by type and subtype together, so type 1 "E:" and type 2 "E:" are different
// units. Without the insert flag a missing row is an error; with it, a pair that already exists is
// refused.
HRESULT StockUnit::Open(SHORT type, const char* subtype, LONG flags) {
  if (!rs_) return E_FAIL;
  return dao_guard([&]() -> HRESULT {
    CString filter;
    if (!UnitCriteria(type, subtype, filter)) return E_FAIL;
    if (flags & AVDB_OPEN_INSERT) {
      CString format;
      if (!LoadModuleString(IDS_INSERT_UNIT, format)) return E_FAIL;
      CString sql;
      // Quoting keeps a subtype such as O'Brien's one SQL text literal; unquoted, its apostrophe
      // would end the literal early.
      sql.Format(format.c_str(), type, jet_quoted(subtype).c_str());
      CDaoDatabase* db = DatabaseOf(parent_.get());
      if (!db) return E_FAIL;
      db->Execute(sql, kExecuteOptions);
    }
    // A new row is read back through the same filter, so this must follow the insert. The
    // read-only flag affects just this step.
    return ReopenRow(*rs_, filter, (flags & AVDB_OPEN_READONLY) != 0);
  });
}

HRESULT StockUnit::GetName(char** name) { return ReadText(&CDaoUnitTable::m_name, name); }

HRESULT StockUnit::SetName(const char* name) { return WriteField(&CDaoUnitTable::m_name, name); }

HRESULT StockUnit::GetMaxMedia(LONG* maxMedia) {
  return ReadValue(&CDaoUnitTable::m_maxMedia, maxMedia);
}

HRESULT StockUnit::SetMaxMedia(LONG maxMedia) {
  return WriteField(&CDaoUnitTable::m_maxMedia, maxMedia);
}

HRESULT StockUnit::GetRoot(VARIANT* root) {
  if (!root) return E_POINTER;
  VariantInit(root);
  root->vt = VT_UI1 | VT_BYREF;
  // The pointer is lent without an added reference. The cast fixes which interface address goes
  // into the untyped field, as callers cast it straight back to IAVDBStockRoot.
  root->byref = static_cast<IAVDBStockRoot*>(parent_.get());
  return S_OK;
}

HRESULT StockUnit::CreateStockPhysloc(IAVDBStockPhysloc** out) {
  return MakeAttached(CLSID_AVDBStockPhysloc, out,
                      [&](IAVDBStockPhysloc* p) { return p->SetUnit(this); });
}

HRESULT StockUnit::EnumStockPhysloc(const char* filter, const char* sort,
                                    IAVDBEnumStockPhysloc** out) {
  return MakeAttached(CLSID_AVDBEnumStockPhysloc, out,
                      [&](IAVDBEnumStockPhysloc* e) { return e->Open(this, filter, sort); });
}

// Outputs whose bit is clear are not touched and may be null. Checks run one by one, so an error
// can come after earlier outputs were filled.
HRESULT StockUnit::GetFields(SHORT* type, char** subtype, char** name, LONG* maxMedia, LONG mask) {
  if (!rs_) return E_FAIL;
  if (mask & AVDB_UNIT_TYPE) {
    if (!type) return E_POINTER;
    *type = rs_->m_type;
  }
  if (mask & AVDB_UNIT_SUBTYPE) {
    if (!subtype) return E_POINTER;
    if (HRESULT hr = task_strdup_out(rs_->m_subtype, subtype); FAILED(hr)) return hr;
  }
  if (mask & AVDB_UNIT_MAXMEDIA) {
    if (!maxMedia) return E_POINTER;
    *maxMedia = rs_->m_maxMedia;
  }
  if (mask & AVDB_UNIT_NAME) {
    if (!name) return E_POINTER;
    if (HRESULT hr = task_strdup_out(rs_->m_name, name); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT StockUnit::SetFields(SHORT type, const char* subtype, const char* name, LONG maxMedia,
                             LONG mask) {
  // All chosen members change within one edit. With the name and max media bits alone, type 0 and
  // a null subtype are ignored and the row keeps its key.
  return EditRow([&](CDaoUnitTable& rs) {
    if (mask & AVDB_UNIT_TYPE) rs.m_type = type;
    if (mask & AVDB_UNIT_SUBTYPE) rs.m_subtype = subtype;
    if (mask & AVDB_UNIT_MAXMEDIA) rs.m_maxMedia = maxMedia;
    if (mask & AVDB_UNIT_NAME) rs.m_name = name;
  });
}

}  // namespace devicecatalog
