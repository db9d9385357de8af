// The enumerators: one record set each; Next hands out a new, positioned object per row.
#include <vector>

#include "objects.h"

namespace devicecatalog {

namespace {

bool OffRows(CDaoRecordset& rs) { return rs.IsBOF() || rs.IsEOF(); }

// Closes and releases objects handed out by a call that then failed.
template <typename Item>
void Unwind(std::vector<Item*>& made) {
  for (Item* item : made) {
    item->Close();
    item->Release();
  }
  made.clear();
}

// A unit object of this module on the unit's row under `root`.
HRESULT OpenUnit(IAVDBStockRoot* root, SHORT type, const char* subtype, LONG flags,
                 ComPtr<IAVDBStockUnit>& unit) {
  HRESULT hr = Create(CLSID_AVDBStockUnit, unit);
  if (SUCCEEDED(hr)) hr = unit->SetRoot(root);
  if (SUCCEEDED(hr)) hr = unit->Open(type, subtype, flags);
  return hr;
}

// The unit object of an enumerator's current row, handed out.
HRESULT HandOutUnit(IAVDBStockRoot* root, SHORT type, const char* subtype, IAVDBStockUnit** out) {
  ComPtr<IAVDBStockUnit> unit;
  HRESULT hr = OpenUnit(root, type, subtype, 1, unit);
  if (FAILED(hr)) return hr;
  *out = unit.detach();
  return S_OK;
}

// A location object of this module on a position of `unit`.
HRESULT OpenLocation(IAVDBStockUnit* unit, LONG mediumNumber, ComPtr<IAVDBStockPhysloc>& physloc) {
  HRESULT hr = Create(CLSID_AVDBStockPhysloc, physloc);
  if (SUCCEEDED(hr)) hr = physloc->SetUnit(unit);
  if (SUCCEEDED(hr)) hr = physloc->Open(mediumNumber, 1);
  return hr;
}

}  // namespace

template <typename Interface, typename Parent, typename Set, typename Item>
HRESULT EnumBase<Interface, Parent, Set, Item>::OpenSet(Set& rs, const char* filter,
                                                        const char* sort) {
  return dao_guard([&] {
    rs.m_strFilter = filter ? filter : "";
    rs.m_strSort = sort ? sort : "";
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyOptions);
    return S_OK;
  });
}

template <typename Interface, typename Parent, typename Set, typename Item>
HRESULT EnumBase<Interface, Parent, Set, Item>::Open(Parent* parent, const char* filter,
                                                     const char* sort) {
  if (!parent) return E_POINTER;
  IAVDBStockRoot* root = RootFor(parent);
  if (!root) return E_FAIL;
  DropSet(rs_);
  CDaoDatabase* db = DatabaseOf(root);
  if (!db) return E_FAIL;
  std::unique_ptr<Set> rs;
  HRESULT hr = dao_guard([&] {
    rs = std::make_unique<Set>(db);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The parent is kept first: opening may look at it (the unit's own rows).
  parent->AddRef();
  ComPtr<Parent> old = std::move(parent_);
  parent_ = ComPtr<Parent>(parent);
  hr = OpenSet(*rs, filter, sort);
  if (FAILED(hr)) {
    CloseQuietly(rs.get());
    parent_ = std::move(old);
    return hr;
  }
  rs_ = std::move(rs);
  return S_OK;
}

template <typename Interface, typename Parent, typename Set, typename Item>
HRESULT EnumBase<Interface, Parent, Set, Item>::Next(ULONG count, Item** objects, ULONG* fetched) {
  if (!fetched) return E_POINTER;
  *fetched = 0;
  if (!rs_ || !rs_->IsOpen()) return E_FAIL;
  if (count > 0 && !objects) return E_POINTER;
  std::vector<Item*> made;
  HRESULT hr = dao_guard([&]() -> HRESULT {
    for (ULONG i = 0; i < count; ++i) {
      objects[i] = nullptr;
      if (OffRows(*rs_)) break;
      Item* item = nullptr;
      HRESULT made_hr = MakeItem(&item);
      if (FAILED(made_hr)) return made_hr;
      made.push_back(item);
      objects[i] = item;
      rs_->MoveNext();
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    Unwind(made);
    for (ULONG i = 0; i < count; ++i) objects[i] = nullptr;
    return hr;
  }
  *fetched = static_cast<ULONG>(made.size());
  return S_OK;
}

template <typename Interface, typename Parent, typename Set, typename Item>
HRESULT EnumBase<Interface, Parent, Set, Item>::Skip(LONG n) {
  if (!rs_ || !rs_->IsOpen()) return E_FAIL;
  return dao_guard([&]() -> HRESULT {
    if (OffRows(*rs_)) return kNoCurrentRecord;
    rs_->Move(n);
    return S_OK;
  });
}

template <typename Interface, typename Parent, typename Set, typename Item>
HRESULT EnumBase<Interface, Parent, Set, Item>::Reset() {
  if (!rs_ || !rs_->IsOpen()) return E_FAIL;
  return dao_guard([&] {
    rs_->Requery();
    if (!(rs_->IsBOF() && rs_->IsEOF())) rs_->MoveFirst();
    return S_OK;
  });
}

// ---------------------------------------------------------------- units

HRESULT EnumStockUnit::MakeItem(IAVDBStockUnit** out) {
  return HandOutUnit(parent_.get(), rs_->m_type, rs_->m_subtype, out);
}

HRESULT EnumStockUnit2::OpenSet(CDaoPhyslocUnit& rs, const char* filter, const char* sort) {
  CString sql;
  if (!LoadModuleString(IDS_UNIT_WITH_MEDIA, sql)) return E_FAIL;
  if (filter && *filter) sql += CString(" WHERE (") + filter + ")";
  if (sort && *sort) sql += CString(" ORDER BY ") + sort;
  sql += ";";
  return dao_guard([&] {
    rs.m_strFilter.Empty();
    rs.m_strSort.Empty();
    rs.Open(dbOpenDynaset, sql, kReadOnlyOptions);
    return S_OK;
  });
}

HRESULT EnumStockUnit2::MakeItem(IAVDBStockUnit** out) {
  return HandOutUnit(parent_.get(), rs_->m_type, rs_->m_subtype, out);
}

// ---------------------------------------------------------------- locations

// Only the unit's own rows: a location object stands on a row of its unit, so a row of
// another unit would give an object on the wrong row (or none). The caller's filter
// narrows the unit's rows further.
HRESULT EnumStockPhysloc::OpenSet(CDaoPhyslocTable& rs, const char* filter, const char* sort) {
  SHORT type = 0;
  HRESULT hr = parent_->GetType(&type);
  if (FAILED(hr)) return hr;
  char* subtype = nullptr;
  hr = parent_->GetSubtype(&subtype);
  if (FAILED(hr)) return hr;
  CString own;
  const bool loaded = UnitCriteria(type, subtype, own);
  CoTaskMemFree(subtype);
  if (!loaded) return E_FAIL;
  CString combined = "(" + own + ")";
  if (filter && *filter) combined += CString(" AND (") + filter + ")";
  return EnumBase::OpenSet(rs, combined, sort);
}

HRESULT EnumStockPhysloc::MakeItem(IAVDBStockPhysloc** out) {
  ComPtr<IAVDBStockPhysloc> physloc;
  HRESULT hr = OpenLocation(parent_.get(), rs_->m_mediumNumber, physloc);
  if (FAILED(hr)) return hr;
  *out = physloc.detach();
  return S_OK;
}

HRESULT EnumStockPhysloc2::MakeItem(IAVDBStockPhysloc** out) {
  ComPtr<IAVDBStockUnit> unit;
  HRESULT hr = OpenUnit(parent_.get(), rs_->m_type, rs_->m_subtype, AVDB_OPEN_READONLY, unit);
  if (FAILED(hr)) return hr;
  ComPtr<IAVDBStockPhysloc> physloc;
  hr = OpenLocation(unit.get(), rs_->m_mediumNumber, physloc);
  unit->Close();  // the location holds the only reference to its unit from here on
  if (FAILED(hr)) return hr;
  *out = physloc.detach();
  return S_OK;
}

template class EnumBase<IAVDBEnumStockUnit, IAVDBStockRoot, CDaoUnitTable, IAVDBStockUnit>;
template class EnumBase<IAVDBEnumStockUnit2, IAVDBStockRoot, CDaoPhyslocUnit, IAVDBStockUnit>;
template class EnumBase<IAVDBEnumStockPhysloc, IAVDBStockUnit, CDaoPhyslocTable, IAVDBStockPhysloc>;
template class EnumBase<IAVDBEnumStockPhysloc2, IAVDBStockRoot, CDaoPhyslocTable,
                        IAVDBStockPhysloc>;

}  // namespace devicecatalog
