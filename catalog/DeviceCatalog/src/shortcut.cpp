// The shortcut: reads the key stored for a position, and records a medium in a position
// in one transaction.
#include "objects.h"

namespace devicecatalog {

namespace {

// FindFirst unless the set is empty.
bool FindFirstRow(CDaoRecordset& rs, const CString& criteria) {
  // BOF and EOF are both true only for a set without rows, where there is nothing to search.
  if (rs.IsBOF() && rs.IsEOF()) return false;
  return rs.FindFirst(criteria) != FALSE;
}

// Runs `body` on a new record set over the whole table, opened with `options`; the set
// is closed afterwards, whatever happened.
template <typename Set, typename F>
HRESULT WithWholeTable(CDaoDatabase* db, int options, F&& body) {
  // Declared outside the guard so that the set can still be closed after Open or the body has
  // thrown.
  std::unique_ptr<Set> rs;
  HRESULT hr = dao_guard([&]() -> HRESULT {
    rs = std::make_unique<Set>(db);
    rs->m_strFilter.Empty();
    rs->m_strSort.Empty();
    rs->Open(dbOpenDynaset, nullptr, options);
    return body(*rs);
  });
  // Closing also drops an edit left pending by a failed body, so the bodies need no cancelling of
  // their own.
  CloseQuietly(rs.get());
  return hr;
}

// Starts an edit of the found row, or a new row when none was found.
void EditOrAdd(CDaoRecordset& rs, bool found) {
  // Edit works on the row FindFirst has just made current. Either way nothing is stored until the
  // caller runs Update.
  if (found)
    rs.Edit();
  else
    rs.AddNew();
}

}  // namespace

HRESULT StockShortcut::SetRoot(IAVDBStockRoot* root) {
  if (!root) return E_POINTER;
  // The new root is held before the assignment lets the old one go, which matters when both are
  // the same object.
  root->AddRef();
  root_ = ComPtr<IAVDBStockRoot>(root);
  return S_OK;
}

HRESULT StockShortcut::GetMediumKey(SHORT type, const char* subtype, LONG mediumNumber,
                                    char** mediumKey) {
  if (!mediumKey) return E_POINTER;
  *mediumKey = nullptr;
  CDaoDatabase* db = DatabaseOf(root_.get());
  if (!db) return E_FAIL;
  CString criteria, col_key;
  if (!PositionCriteria(type, subtype, mediumNumber, criteria) ||
      !LoadModuleString(IDS_COL_MEDIUM_KEY, col_key))
    return E_FAIL;
  return WithWholeTable<CDaoPhyslocTable>(db, kLookupOptions, [&](CDaoPhyslocTable& rs) -> HRESULT {
    if (FindFirstRow(rs, criteria)) return task_strdup_out(rs.m_mediumKey, mediumKey);
    // An unknown position is no error: the call succeeds with a null key, so callers must test the
    // pointer as well as the result.
    return S_OK;
  });
}

// Puts a medium in a position, or empties the position when mediumKey is null. Registering key K
// at position 5 while it is stored at position 3 deletes the row of 3, then edits or adds the row
// of 5.
HRESULT StockShortcut::RegisterMedium(SHORT type, const char* subtype, const char* name,
                                      LONG maxMedia, LONG mediumNumber, const char* mediumKey) {
  if (!root_) return E_FAIL;
  // A transaction that cannot begin or commit fails the call: nothing was stored.
  HRESULT hr = root_->BeginTrans();
  if (FAILED(hr)) return hr;
  CDaoDatabase* db = DatabaseOf(root_.get());
  hr = db ? S_OK : E_FAIL;
  // Emptying a position leaves the unit's row as it is; name and maxMedia are then ignored.
  if (SUCCEEDED(hr) && mediumKey) hr = StoreUnit(db, type, subtype, name, maxMedia);
  if (SUCCEEDED(hr)) hr = StoreLocation(db, type, subtype, mediumNumber, mediumKey);
  if (FAILED(hr)) {
    // The result of the rollback is ignored so that the caller gets the error that caused it.
    root_->Rollback();
    return hr;
  }
  hr = root_->CommitTrans();
  // Ends the transaction after a failed commit, so it does not stay pending in the workspace.
  if (FAILED(hr)) root_->Rollback();
  return hr;
}

HRESULT StockShortcut::StoreUnit(CDaoDatabase* db, SHORT type, const char* subtype,
                                 const char* name, LONG maxMedia) {
  CString criteria;
  if (!UnitCriteria(type, subtype, criteria)) return E_FAIL;
  return WithWholeTable<CDaoUnitTable>(db, kReadWriteOptions, [&](CDaoUnitTable& rs) -> HRESULT {
    // Type and subtype identify the unit, so registering again overwrites its name and maxMedia
    // instead of adding a second row.
    EditOrAdd(rs, FindFirstRow(rs, criteria));
    rs.m_type = type;
    rs.m_subtype = subtype;
    rs.m_name = name;
    rs.m_maxMedia = maxMedia;
    rs.Update();
    return S_OK;
  });
}

HRESULT StockShortcut::StoreLocation(CDaoDatabase* db, SHORT type, const char* subtype,
                                     LONG mediumNumber, const char* mediumKey) {
  CString position, key_criteria, col_key;
  if (!PositionCriteria(type, subtype, mediumNumber, position) ||
      !LoadModuleString(IDS_COL_MEDIUM_KEY, col_key))
    return E_FAIL;
  if (mediumKey) key_criteria.Format("%s = '%s'", col_key.c_str(), jet_quoted(mediumKey).c_str());
  return WithWholeTable<CDaoPhyslocTable>(db, kReadWriteOptions,
                                          [&](CDaoPhyslocTable& rs) -> HRESULT {
                                            // Each pass searches from the start again and deletes
                                            // one match, until no row holds the key.
                                            if (mediumKey) {
                                              // The key then stands nowhere.
                                              while (FindFirstRow(rs, key_criteria)) rs.Delete();
                                            }
                                            // Searched only after the deletions: if this position
                                            // already held the key, its row has just gone and a
                                            // new one must be added.
                                            const bool found = FindFirstRow(rs, position);
                                            if (!mediumKey) {
                                              // Emptying a position that has no row is reported as
                                              // a failure, which makes RegisterMedium roll back.
                                              if (!found) return kNoCurrentRecord;
                                              rs.Delete();
                                              return S_OK;
                                            }
                                            // The key columns are written in both cases, since a
                                            // new row starts without them.
                                            EditOrAdd(rs, found);
                                            rs.m_type = type;
                                            rs.m_subtype = subtype;
                                            rs.m_mediumNumber = mediumNumber;
                                            rs.m_mediumKey = mediumKey;
                                            rs.Update();
                                            return S_OK;
                                          });
}

}  // namespace devicecatalog
