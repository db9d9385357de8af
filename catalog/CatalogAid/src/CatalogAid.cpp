// The catalogue utility class: locations of packages and contents, the packages of a
// unit, and the favourites list.
#include "catalog/CatalogAid.h"

#include <string>

#include "catalog/avdb.h"
#include "catalog/avdbcore.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "platform/com/taskmem.h"
#include "platform/com/variant.h"
#include "platform/dao/dao.h"
#include "platform/dao/jetsql.h"
#include "platform/dao/recordset.h"

namespace {

// Every text placed between apostrophes in a filter has its apostrophes doubled.
using platform::com::task_strdup;
using platform::dao::jet_quoted;

// Column value as UTF-8 text. A database NULL and an empty variant both come back as "", so a
// caller cannot tell them from a stored empty text.
std::string text_of(CDaoRecordset& rs, int index) {
  COleVariant v = rs.GetFieldValue(index);
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return {};
  return platform::com::variant_to_utf8(v);
}

// Reads an integer column whatever its stored width: 32-bit, 16-bit or byte. A NULL or a variant
// of another type, a double for instance, counts as 0, so a missing play count sorts and compares
// as zero plays.
LONG long_of(CDaoRecordset& rs, int index) {
  COleVariant v = rs.GetFieldValue(index);
  switch (v.vt) {
    case VT_I4: return v.lVal;
    case VT_I2: return v.iVal;
    case VT_UI1: return v.bVal;
    default: return 0;
  }
}

// Gives up the four task-allocated texts but not the entry itself, which may sit in a list or in
// an array. The pointers are nulled, so a second call on the same entry does nothing.
void free_texts(AVDBFavoriteContInfo& e) {
  CoTaskMemFree(e.packageName);
  CoTaskMemFree(e.contentsName);
  CoTaskMemFree(e.userName);
  CoTaskMemFree(e.mediumKey);
  e.packageName = e.contentsName = e.userName = e.mediumKey = nullptr;
}

}  // namespace

CCatalogAid::~CCatalogAid() { RemoveMediumList(); }

// Where a medium lies: the medium key comes from the content catalogue's shortcut
// object, its unit and slot from the peripheral catalogue. No key (a "My Select"
// package, a missing position) or a key no unit holds leaves the outputs unknown
// (-1, NULL, -1) and is still S_OK.
namespace {

void set_unknown(SHORT* unitType, char** unitSubtype, LONG* mediumNumber) {
  if (unitType) *unitType = -1;
  if (unitSubtype) *unitSubtype = nullptr;
  if (mediumNumber) *mediumNumber = -1;
}

// The medium key the shortcut object gives (NULL when there is none), task-allocated.
template <typename KeyOf>
HRESULT medium_key(IAVDBRoot* root, KeyOf keyOf, char** key) {
  *key = nullptr;
  // Whatever fails here, *key is already NULL, and callers test the HRESULT and the key
  // separately: success with a NULL key means "no medium", not an error.
  if (!root) return E_POINTER;
  IAVDBShortcut* shortcut = nullptr;
  HRESULT hr = root->CreateShortcut(&shortcut);
  if (FAILED(hr)) return hr;
  hr = keyOf(shortcut, key);
  shortcut->Release();
  return hr;
}

}  // namespace

// Two look-ups in a row: package ID to medium key through the content root, then medium key to
// unit and slot through the peripheral root. The subtype handed out belongs to the caller, who
// frees it with CoTaskMemFree.
HRESULT CCatalogAid::GetLocOfPkg(IAVDBRoot* root, IAVDBStockRoot* stockRoot, LONG packageID,
                                 SHORT* unitType, char** unitSubtype, LONG* mediumNumber) {
  // Set before the pointer check, so the outputs that were passed hold defined values even when
  // another one is missing.
  set_unknown(unitType, unitSubtype, mediumNumber);
  if (!unitType || !unitSubtype || !mediumNumber) return E_POINTER;
  char* key = nullptr;
  HRESULT hr = medium_key(
      root, [&](IAVDBShortcut* s, char** out) { return s->GetPackageMediumKey(packageID, out); },
      &key);
  // The peripheral root is checked only after this line, so a package without a key succeeds with
  // an unknown location even when stockRoot is NULL.
  if (FAILED(hr) || !key) return FAILED(hr) ? hr : S_OK;
  if (!stockRoot)
    hr = E_POINTER;
  else
    hr = GetLocForMediumKey(key, stockRoot, unitType, unitSubtype, mediumNumber);
  CoTaskMemFree(key);
  // Other success codes are folded into S_OK, so callers can compare with it directly.
  return FAILED(hr) ? hr : S_OK;
}

// Same path as GetLocOfPkg, but the key is that of the content at position `order` in the package.
// The two can differ: a playlist has no key of its own while its contents each lie on some medium.
HRESULT CCatalogAid::GetLocOfCont(IAVDBRoot* root, IAVDBStockRoot* stockRoot, LONG packageID,
                                  SHORT order, SHORT* unitType, char** unitSubtype,
                                  LONG* mediumNumber) {
  set_unknown(unitType, unitSubtype, mediumNumber);
  if (!unitType || !unitSubtype || !mediumNumber) return E_POINTER;
  char* key = nullptr;
  HRESULT hr = medium_key(
      root,
      [&](IAVDBShortcut* s, char** out) { return s->GetContentsMediumKey(packageID, order, out); },
      &key);
  if (FAILED(hr) || !key) return FAILED(hr) ? hr : S_OK;
  if (!stockRoot)
    hr = E_POINTER;
  else
    hr = GetLocForMediumKey(key, stockRoot, unitType, unitSubtype, mediumNumber);
  CoTaskMemFree(key);
  return FAILED(hr) ? hr : S_OK;
}

// Adds the capacity of the unit found by the shorter overload. Here an unknown location is not a
// success: it reaches Open as type -1 with a NULL subtype, and the failure of that call becomes
// the result.
HRESULT CCatalogAid::GetLocOfCont(IAVDBRoot* root, IAVDBStockRoot* stockRoot, LONG packageID,
                                  SHORT order, SHORT* unitType, char** unitSubtype,
                                  LONG* mediumNumber, LONG* maxMedia) {
  if (maxMedia) *maxMedia = -1;
  HRESULT hr = GetLocOfCont(root, stockRoot, packageID, order, unitType, unitSubtype, mediumNumber);
  if (FAILED(hr)) return hr;
  IAVDBStockUnit* unit = nullptr;
  hr = stockRoot->CreateStockUnit(&unit);
  if (SUCCEEDED(hr)) hr = unit->Open(*unitType, *unitSubtype, AVDB_OPEN_READONLY);
  if (SUCCEEDED(hr)) hr = unit->GetMaxMedia(maxMedia);
  if (SUCCEEDED(hr)) hr = unit->Close();
  // The steps above run only while hr is good, so a failure may leave the unit open or closed, or
  // missing altogether; IsOpen decides whether Close is still due. The subtype is freed here
  // because a caller that sees a failure has no text to free.
  if (FAILED(hr)) {
    BOOL open = FALSE;
    if (unit && SUCCEEDED(unit->IsOpen(&open)) && open) unit->Close();
    CoTaskMemFree(*unitSubtype);
    *unitSubtype = nullptr;
  }
  if (unit) unit->Release();
  return hr;
}

// Works in two stages joined by media_: GetMediumKeyList fills it with the slots and keys of the
// unit, then GetPkgInfoList turns each key into a package.
HRESULT CCatalogAid::GetPkgOfUnit(IAVDBRoot* root, IAVDBStockRoot* stockRoot, SHORT unitType,
                                  const char* unitSubtype, AVDBPkgOfUnitInfo** out, ULONG* count) {
  if (!out || !count) return E_POINTER;
  *out = nullptr;
  *count = 0;
  // GetMediumKeyList appends, so the media of an earlier call must go first or they would be
  // listed under this unit too.
  RemoveMediumList();
  if (!stockRoot) return E_POINTER;
  HRESULT hr = GetMediumKeyList(stockRoot, unitType, unitSubtype);
  if (FAILED(hr)) return hr;
  return GetPkgInfoList(root, out, count);
}

// One entry per medium of the list that a package other than "My Select" holds, in the
// list's order; the array has room for every medium, so it may be longer than *count.
HRESULT CCatalogAid::GetPkgInfoList(IAVDBRoot* root, AVDBPkgOfUnitInfo** out, ULONG* count) {
  *out = nullptr;
  *count = 0;
  // A unit without media yields a NULL array, while media that no package holds yield an allocated
  // array with a count of 0. The caller has to free the array in the second case as well.
  if (media_.empty()) return S_OK;
  if (!root) return E_POINTER;
  auto* array =
      static_cast<AVDBPkgOfUnitInfo*>(CoTaskMemAlloc(sizeof(AVDBPkgOfUnitInfo) * media_.size()));
  if (!array) return E_OUTOFMEMORY;
  for (size_t i = 0; i < media_.size(); ++i) array[i] = AVDBPkgOfUnitInfo{0, 0, nullptr};
  ULONG filled = 0;
  HRESULT hr = S_OK;
  for (const Medium& m : media_) {
    // For the key K'2 the filter reads ([kind] <> 'My Select') AND ([medium key] = 'K''2').
    const std::string where = "([kind] <> '" + jet_quoted("My Select") +
                              "') AND ([medium key] = '" + jet_quoted(m.mediumKey.c_str()) + "')";
    IAVDBEnumPackage2* packages = nullptr;
    hr = root->CreateEnumPackage2(where.c_str(), nullptr, &packages);
    if (FAILED(hr)) break;
    IAVDBPackage* package = nullptr;
    LONG fetched = 0;
    // Only the first package found for a medium is taken, which keeps the result within the one
    // entry per medium that was allocated.
    hr = packages->Next(1, &package, &fetched);
    packages->Release();
    if (FAILED(hr)) break;
    // A medium without a package is skipped and `filled` stays put, so the entries in use remain
    // contiguous from index 0.
    if (fetched != 1 || !package) continue;
    AVDBRecordOfPackage* record = nullptr;
    hr = package->GetRecord(&record, AVDB_PKG_PACKAGEID | AVDB_PKG_NAME);
    if (SUCCEEDED(hr)) {
      AVDBPkgOfUnitInfo& e = array[filled];
      e.mediumNumber = m.mediumNumber;
      e.packageID = record->packageID;
      // The name is copied because the record goes back to the package below. An entry is counted
      // only once its name exists, so the clean-up after a failure frees exactly the names made so
      // far.
      e.packageName = task_strdup(record->name ? record->name : "");
      if (e.packageName)
        ++filled;
      else
        hr = E_OUTOFMEMORY;
      package->FreeRecord(&record);
    }
    package->Release();
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    FreePkgOfUnit(&array, filled);
    return hr;
  }
  *out = array;
  *count = filled;
  return S_OK;
}

// `count` must be the one handed out with the array: it tells how many names to free. A NULL array
// is accepted, and the caller's pointer is nulled afterwards.
void CCatalogAid::FreePkgOfUnit(AVDBPkgOfUnitInfo** array, ULONG count) {
  if (!array || !*array) return;
  for (ULONG i = 0; i < count; ++i) CoTaskMemFree((*array)[i].packageName);
  CoTaskMemFree(*array);
  *array = nullptr;
}

namespace {

// The current record of the caller's record set, with its location filled in by
// `locate(record)`; a failed location gives the record back and hands out nothing.
template <typename R, typename Locate>
HRESULT LocatedRecord(IAVDBRecordSet* recordSet, R** out, Locate&& locate) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!recordSet) return E_POINTER;
  R* record = nullptr;
  HRESULT hr = recordSet->GetRecord(reinterpret_cast<void**>(&record));
  if (FAILED(hr)) return hr;
  if (!record) return E_FAIL;
  // The location fields are reset before locate runs, so it starts from the unknown location
  // rather than from whatever the record set left there.
  record->unitType = -1;
  record->unitSubtype = nullptr;
  record->mediumNumber = -1;
  hr = locate(*record);
  if (FAILED(hr)) {
    // The record came from this record set, so it is returned there and not freed directly.
    recordSet->FreeRecord(reinterpret_cast<void**>(&record));
    return hr;
  }
  *out = record;
  return S_OK;
}

}  // namespace

HRESULT CCatalogAid::GetRecordValue(IAVDBRoot* root, IAVDBStockRoot* stockRoot,
                                    IAVDBRecordSet* recordSet, AVDBRecordOfPackageTable** out) {
  return LocatedRecord(recordSet, out, [&](AVDBRecordOfPackageTable& r) {
    return GetLocOfPkg(root, stockRoot, r.packageID, &r.unitType, &r.unitSubtype, &r.mediumNumber);
  });
}

HRESULT CCatalogAid::GetRecordValue(IAVDBRoot* root, IAVDBStockRoot* stockRoot,
                                    IAVDBRecordSet* recordSet, AVDBRecordOfContentsSet** out) {
  return LocatedRecord(recordSet, out, [&](AVDBRecordOfContentsSet& r) {
    return GetLocOfCont(root, stockRoot, r.packageID, r.order, &r.unitType, &r.unitSubtype,
                        &r.mediumNumber);
  });
}

HRESULT CCatalogAid::GetLocForMediumKey(const char* mediumKey, IAVDBStockRoot* stockRoot,
                                        SHORT* unitType, char** unitSubtype, LONG* mediumNumber) {
  *unitType = -1;
  *unitSubtype = nullptr;
  *mediumNumber = -1;
  const std::string filter = "[medium key] = '" + jet_quoted(mediumKey) + "'";
  IAVDBEnumStockPhysloc2* places = nullptr;
  // A key may be registered in several units; the sort makes the choice stable. With K1 in slot 7
  // of a type 2 unit and in slot 1 of a type 1 unit, the type 1 unit wins. No match leaves the
  // unknown values set above.
  HRESULT hr = stockRoot->EnumStockPhysloc2(filter.c_str(), "[type],[subtype],[medium #]", &places);
  if (FAILED(hr)) return hr;
  IAVDBStockPhysloc* place = nullptr;
  ULONG fetched = 0;
  hr = places->Next(1, &place, &fetched);
  places->Release();
  if (FAILED(hr)) return hr;
  if (fetched == 1 && place) {
    hr = place->GetFields(unitType, unitSubtype, mediumNumber, nullptr,
                          AVDB_PHYSLOC_TYPE | AVDB_PHYSLOC_SUBTYPE | AVDB_PHYSLOC_MEDIUMNUMBER);
    place->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CCatalogAid::GetMediumKeyList(IAVDBStockRoot* stockRoot, SHORT unitType,
                                      const char* unitSubtype) {
  const std::string filter = "([type] = " + std::to_string(unitType) + ") AND ([subtype] = '" +
                             jet_quoted(unitSubtype) + "')";
  IAVDBEnumStockPhysloc2* places = nullptr;
  HRESULT hr = stockRoot->EnumStockPhysloc2(filter.c_str(), "[medium #]", &places);
  if (FAILED(hr)) return hr;
  // Fetches five at a time until a fetch returns nothing; with seven media the fetches give 5, 2
  // and 0.
  for (;;) {
    IAVDBStockPhysloc* batch[5] = {};
    ULONG fetched = 0;
    hr = places->Next(5, batch, &fetched);
    if (FAILED(hr) || fetched == 0) break;
    for (ULONG i = 0; i < fetched; ++i) {
      // After a failed read the rest of the batch is no longer read, but each object is still
      // closed and released, since the fetch handed over all of them.
      if (SUCCEEDED(hr)) {
        LONG number = 0;
        char* key = nullptr;
        hr = batch[i]->GetFields(nullptr, nullptr, &number, &key,
                                 AVDB_PHYSLOC_MEDIUMNUMBER | AVDB_PHYSLOC_MEDIUMKEY);
        if (SUCCEEDED(hr)) media_.push_back({number, CString(key)});
        CoTaskMemFree(key);
      }
      batch[i]->Close();
      batch[i]->Release();
    }
    if (FAILED(hr)) break;
  }
  places->Release();
  return FAILED(hr) ? hr : S_OK;
}

void CCatalogAid::RemoveMediumList() { media_.clear(); }

// The entries hold plain pointers, so clearing the list alone would leak their texts.
void CCatalogAid::RemoveInfoList(std::list<AVDBFavoriteContInfo>& list) {
  for (auto& e : list) free_texts(e);
  list.clear();
}

void CCatalogAid::PrintMediumList() {}

// The sign of `count` picks the end of the ranking: positive takes the most played contents, zero
// or negative the least played, with the sign then dropped. Rows tied with the last one are added,
// so the result can be longer than asked. The first argument is not used.
HRESULT CCatalogAid::GetFavoriteCont(const char*, SHORT unitType, const char* unitSubtype,
                                     LONG count, AVDBFavoriteContInfo** out, ULONG* n) {
  *out = nullptr;
  *n = 0;
  std::string sql =
      "SELECT DISTINCTROW package.[package ID], package.name, [order].[order], contents.[contents "
      "ID], "
      "contents.name, user.name, playcount.count, contents.[medium key] FROM user INNER JOIN "
      "(package "
      "INNER JOIN ((contents INNER JOIN [order] ON contents.[contents ID] = [order].[contents ID]) "
      "INNER JOIN playcount ON ([order].[order] = playcount.[order]) AND ([order].[package ID] = "
      "playcount.[package ID])) ON package.[package ID] = playcount.[package ID]) ON user.[user "
      "ID] = "
      "playcount.[user ID] ORDER BY playcount.count ";
  if (count > 0) {
    sql += " DESC;";
  } else {
    sql += ";";
    count = -count;
  }
  CDatabaseSettings settings;
  CString contentPath, stockPath;
  if (!settings.ReadString("DatabaseFile", contentPath) ||
      !settings.ReadString("DatabaseFile2", stockPath))
    return E_FAIL;

  std::list<AVDBFavoriteContInfo> taken;
  HRESULT result = S_OK;
  // The engine is held for this call only: the holders of the rest of the process keep it.
  AfxDaoInit();
  // The databases and record sets are locals of this block, so they are gone before AfxDaoTerm, on
  // the exception path too.
  try {
    CDaoDatabase content, stock;
    content.Open(contentPath, FALSE, TRUE, "");
    stock.Open(stockPath, FALSE, TRUE, "");
    CDaoRecordset rows(&content), places(&stock);
    rows.Open(dbOpenDynaset, sql.c_str(), dbReadOnly | dbSeeChanges);
    places.Open(dbOpenDynaset, "SELECT * FROM physloc", dbReadOnly | dbSeeChanges);
    // Without both a positive type and a subtype the ranking covers all contents, wherever they
    // lie.
    const bool byUnit = unitType > 0 && unitSubtype;
    LONG i = 1, threshold = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
      // The column numbers follow the SELECT list above, from 0 for the package ID to 7 for the
      // medium key; a change there must be made here too.
      const std::string key = text_of(rows, 7);
      if (byUnit) {
        const std::string find = "([type] = " + std::to_string(unitType) + ") AND ([subtype] = '" +
                                 jet_quoted(unitSubtype) + "') AND ([medium key] = '" +
                                 jet_quoted(key.c_str()) + "')";
        // Both flags are true only for an empty table, where there is nothing to search and no
        // content can belong to the unit.
        if (places.IsEOF() && places.IsBOF()) continue;
        if (!places.FindFirst(find.c_str())) continue;
      }
      const LONG plays = long_of(rows, 6);
      // `i` numbers the rows kept, so rows of other units do not use up the count. With plays 9,
      // 8, 5, 5, 5, 2 and count 3, the third row sets the threshold to 5, rows four and five match
      // it, and the 2 ends the loop.
      if (i == count) threshold = plays;
      if (i > count && plays != threshold) break;
      AVDBFavoriteContInfo e{};
      e.packageID = long_of(rows, 0);
      e.order = SHORT(long_of(rows, 2));
      e.contentsID = long_of(rows, 3);
      e.playCount = plays;
      const std::string user = text_of(rows, 5);
      e.packageName = task_strdup(text_of(rows, 1));
      e.contentsName = task_strdup(text_of(rows, 4));
      e.userName = user.empty() ? nullptr : task_strdup(user);
      e.mediumKey = task_strdup(key);
      if (!e.packageName || !e.contentsName || !e.mediumKey || (!user.empty() && !e.userName))
        result = E_OUTOFMEMORY;
      // Added even when a copy failed, so that RemoveInfoList finds and frees the texts that were
      // made.
      taken.push_back(e);
      ++i;
    }
    rows.Close();
    places.Close();
    content.Close();
    stock.Close();
  } catch (const CDaoException& e) {
    // An exception without a code must still count as a failure, hence E_FAIL in place of 0.
    result = e.m_scode ? e.m_scode : E_FAIL;
  }
  AfxDaoTerm();
  if (FAILED(result)) {
    RemoveInfoList(taken);
    return result;
  }
  if (taken.empty()) return S_OK;
  auto* array = static_cast<AVDBFavoriteContInfo*>(
      CoTaskMemAlloc(sizeof(AVDBFavoriteContInfo) * taken.size()));
  if (!array) {
    RemoveInfoList(taken);
    return E_OUTOFMEMORY;
  }
  ULONG k = 0;
  // The text pointers move to the array with this plain copy. The list is then dropped without
  // RemoveInfoList, which would free texts the caller now owns.
  for (const auto& e : taken) array[k++] = e;
  *out = array;
  *n = k;
  return S_OK;
}

HRESULT CCatalogAid::FreeFavoriteCont(AVDBFavoriteContInfo** array, ULONG count) {
  if (!array || !*array) return S_OK;
  for (ULONG i = 0; i < count; ++i) free_texts((*array)[i]);
  CoTaskMemFree(*array);
  *array = nullptr;
  return S_OK;
}
