// A location object: one row of [physloc], a numbered position of its unit.
#include "objects.h"

namespace devicecatalog {

// Binds a location object to a unit, opens it on one numbered position and reads or changes the
// columns of that row. SetUnit has to succeed before Open, because it creates the record set the
// other methods work on; a null unit or one without a root gives E_FAIL. Open takes type and
// subtype from the unit, so a caller names only the position. Getters copy the set's bound
// members, while setters each run one edit through EditRow.
HRESULT StockPhysloc::SetUnit(IAVDBStockUnit* unit) {
  IAVDBStockRoot* root = RootOf(unit);
  if (!root) return E_FAIL;
  return Attach(unit, root);
}

HRESULT StockPhysloc::Open(LONG mediumNumber, LONG flags) {
  if (!rs_ || !parent_) return E_FAIL;
  SHORT type = 0;
  HRESULT hr = parent_->GetType(&type);
  if (FAILED(hr)) return hr;
  char* subtype_copy = nullptr;
  hr = parent_->GetSubtype(&subtype_copy);
  if (FAILED(hr)) return hr;
  // Copied into a string and freed at once, so none of the returns below has to release it.
  const std::string subtype = subtype_copy ? subtype_copy : "";
  CoTaskMemFree(subtype_copy);

  return dao_guard([&]() -> HRESULT {
    CString filter;
    if (!PositionCriteria(type, subtype.c_str(), mediumNumber, filter)) return E_FAIL;
    if (flags & AVDB_OPEN_INSERT) {
      CString format;
      if (!LoadModuleString(IDS_INSERT_PHYSLOC, format)) return E_FAIL;
      CString sql;
      // A new position starts with the key "0". Type 3, subtype "tape" and position 5 end in
      // VALUES (3, 'tape', 5, '0').
      sql.Format(format.c_str(), type, jet_quoted(subtype.c_str()).c_str(),
                 static_cast<long>(mediumNumber), "0");
      CDaoDatabase* db = DatabaseOf(RootOf(parent_.get()));
      if (!db) return E_FAIL;
      // dbFailOnError turns a refused insert into an exception, which dao_guard returns as a
      // failure before the row is reopened.
      db->Execute(sql, kExecuteOptions);
    }
    // An inserted row is read back by the same filter as an existing one; a missing position gives
    // kNoCurrentRecord.
    return ReopenRow(*rs_, filter, (flags & AVDB_OPEN_READONLY) != 0);
  });
}

HRESULT StockPhysloc::GetMediumKey(char** mediumKey) {
  return ReadText(&CDaoPhyslocTable::m_mediumKey, mediumKey);
}

HRESULT StockPhysloc::SetMediumKey(const char* mediumKey) {
  return WriteField(&CDaoPhyslocTable::m_mediumKey, mediumKey);
}

HRESULT StockPhysloc::GetMediumNumber(LONG* mediumNumber) {
  return ReadValue(&CDaoPhyslocTable::m_mediumNumber, mediumNumber);
}

HRESULT StockPhysloc::SetMediumNumber(LONG mediumNumber) {
  // Renumbers the stored row, but the set's filter keeps the old number until the next Open.
  return WriteField(&CDaoPhyslocTable::m_mediumNumber, mediumNumber);
}

HRESULT StockPhysloc::GetFields(SHORT* type, char** subtype, LONG* mediumNumber, char** mediumKey,
                                LONG mask) {
  if (!rs_) return E_FAIL;
  // Only pointers whose bit is set in the mask are checked and written; the others may be null.
  if (mask & AVDB_PHYSLOC_TYPE) {
    if (!type) return E_POINTER;
    *type = rs_->m_type;
  }
  if (mask & AVDB_PHYSLOC_SUBTYPE) {
    if (!subtype) return E_POINTER;
    if (HRESULT hr = task_strdup_out(rs_->m_subtype, subtype); FAILED(hr)) return hr;
  }
  if (mask & AVDB_PHYSLOC_MEDIUMNUMBER) {
    if (!mediumNumber) return E_POINTER;
    *mediumNumber = rs_->m_mediumNumber;
  }
  if (mask & AVDB_PHYSLOC_MEDIUMKEY) {
    if (!mediumKey) return E_POINTER;
    if (HRESULT hr = task_strdup_out(rs_->m_mediumKey, mediumKey); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT StockPhysloc::SetFields(SHORT type, const char* subtype, LONG mediumNumber,
                                const char* mediumKey, LONG mask) {
  // The chosen columns go through one Edit and Update, so they are stored together or, on failure,
  // not at all.
  return EditRow([&](CDaoPhyslocTable& rs) {
    if (mask & AVDB_PHYSLOC_TYPE) rs.m_type = type;
    if (mask & AVDB_PHYSLOC_SUBTYPE) rs.m_subtype = subtype;
    if (mask & AVDB_PHYSLOC_MEDIUMNUMBER) rs.m_mediumNumber = mediumNumber;
    if (mask & AVDB_PHYSLOC_MEDIUMKEY) rs.m_mediumKey = mediumKey;
  });
}

}  // namespace devicecatalog
