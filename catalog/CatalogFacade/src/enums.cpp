// The package enumerators.
#include "objects.h"

namespace catalogfacade {

template <typename I, bool BySql>
EnumPackages<I, BySql>::~EnumPackages() {
  // The record set goes first because it runs over the database obtained from the root.
  DropSet(rs_);
  if (root_) root_->Release();
}

template <typename I, bool BySql>
HRESULT EnumPackages<I, BySql>::Open(IAVDBRoot* root, const char* filter, const char* sort) {
  if (!root || !root->GetDatabase()) return E_INVALIDARG;
  // The old rows go before the new query runs, so after a failed open rs_ is empty and Next
  // returns E_FAIL, while root_ still holds the previous root.
  DropSet(rs_);
  const HRESULT hr = Guard([&] {
    if constexpr (BySql) {
      // The packages whose rows of the joined tables meet the conditions, once each.
      CString sql = Str(IDS_PACKAGE2_SQL);
      if (filter && *filter) sql += CString(" WHERE (") + filter + ")";
      if (sort && *sort) sql += CString(" ORDER BY ") + sort;
      sql += ";";
      auto rs = std::make_unique<CDaoPackage2>(root->GetDatabase());
      rs->Open(dbOpenDynaset, sql, 0x224);
      // Stored only once opened; a throw above destroys the new set and leaves rs_ null.
      rs_ = std::move(rs);
    } else {
      OpenRows<CDaoPackage>(rs_, root->GetDatabase(), filter ? filter : "", sort);
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  Hold(root_, root);
  return S_OK;
}

template <typename I, bool BySql>
HRESULT EnumPackages<I, BySql>::Next(ULONG count, IAVDBPackage** items, LONG* fetched) {
  // Running out of rows is still S_OK: asked for 5 with 3 left, it sets *fetched to 3.
  return NextObjects(
      rs_.get(), count, items, fetched, true,
      [&](ComPtr<IAVDBPackage>& object) {
        // The cast relies on Open having stored the set type that BySql selects.
        const LONG id = BySql ? static_cast<CDaoPackage2*>(rs_.get())->m_packageID
                              : static_cast<CDaoPackage*>(rs_.get())->m_packageID;
        check_hresult(Create(CLSID_AVDBPackage, object));
        check_hresult(object->Attach(root_));
        check_hresult(object->SelectById(id, AVDB_SELECT_ENUM));
      },
      [](IAVDBPackage* item) {
        // Runs only for packages already made when a later row fails.
        item->Reserved8();
        item->Release();
      });
}

template <typename I, bool BySql>
HRESULT EnumPackages<I, BySql>::Skip(LONG rows) {
  return SkipRows(rs_.get(), rows);
}

template <typename I, bool BySql>
HRESULT EnumPackages<I, BySql>::Reset() {
  return ResetRows(rs_.get());
}

// The member definitions live here, so other argument pairs would not link elsewhere.
template class EnumPackages<IAVDBEnumPackage, false>;
template class EnumPackages<IAVDBEnumPackage2, true>;

}  // namespace catalogfacade
