// Shared pieces of the peripheral catalogue server: its string table, the record sets
// over the two tables, and the helpers every object uses (engine errors as HRESULTs,
// task-allocated copies, quoting of text values, making sibling objects).
#pragma once

#include <memory>
#include <new>
#include <string>

#include <catalog/avdbstock.h>
#include <catalog/rowmap.h>
#include <platform/com/object.h>
#include <platform/com/taskmem.h>
#include <platform/cstring.h>
#include <platform/dao/dao.h>
#include <platform/dao/jetsql.h>
#include <platform/dao/recordset.h>

namespace devicecatalog {

using platform::com::ComObject;
using platform::com::ComPtr;

// The module's string table.
enum : UINT {
  IDS_DATABASE_VALUE = 101,  // registry value of the database path
  IDS_INSERT_UNIT = 102,
  IDS_INSERT_PHYSLOC = 103,
  IDS_UNIT_WITH_MEDIA = 104,
  IDS_COL_TYPE = 107,
  IDS_COL_SUBTYPE = 108,
  IDS_COL_MEDIUM_NUMBER = 111,
  IDS_COL_MEDIUM_KEY = 112,
};
// False when the table has no such string.
bool LoadModuleString(UINT id, CString& out);

// Status codes of the engine the objects also give themselves.
constexpr HRESULT kNoCurrentRecord = dao_scode(dao_error::kNoCurrentRecord);

// Record-set options.
constexpr int kExecuteOptions = dbFailOnError | dbConsistent;               // 160
constexpr int kReadWriteOptions = dbSeeChanges | dbConsistent;              // 544
constexpr int kReadOnlyOptions = dbSeeChanges | dbConsistent | dbReadOnly;  // 548
constexpr int kLookupOptions = dbSeeChanges | dbReadOnly;                   // 516

// A text value ready to stand between single quotes in Jet SQL.
using platform::dao::jet_quoted;
// A task-allocated copy for an out-parameter.
using platform::com::task_strdup_out;

// Closes a record set if it is open, dropping a pending edit; never throws.
void CloseQuietly(CDaoRecordset* rs);
// Closes a record set quietly and lets it go.
template <typename Set>
void DropSet(std::unique_ptr<Set>& rs) {
  CloseQuietly(rs.get());
  rs.reset();
}
// Cancels a pending edit or new row; never throws.
void CancelQuietly(CDaoRecordset* rs);

// Reopens a row object's record set as a dynaset over `filter`; kNoCurrentRecord (and the
// set closed) when no row matches. Throws the engine's exceptions (call inside dao_guard).
HRESULT ReopenRow(CDaoRecordset& rs, const CString& filter, bool readOnly);

// One edit of the current row; on failure the edit is cancelled, so the object goes on
// showing (and later saving) the row as stored.
template <typename Set, typename F>
HRESULT EditCurrentRow(Set* rs, F&& assign) {
  if (!rs || !rs->IsOpen()) return E_FAIL;
  const HRESULT hr = dao_guard([&] {
    rs->Edit();
    assign(*rs);
    rs->Update();
    return S_OK;
  });
  if (FAILED(hr)) CancelQuietly(rs);
  return hr;
}

// The database of a root (through IAVDBStockRoot::GetDatabase); nullptr when the root
// has none open.
CDaoDatabase* DatabaseOf(IAVDBStockRoot* root);
// The root of a unit (through IAVDBStockUnit::GetRoot); no reference added.
IAVDBStockRoot* RootOf(IAVDBStockUnit* unit);

// A new object of this module through its class factory.
HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out);
template <typename I>
HRESULT Create(REFCLSID clsid, ComPtr<I>& out) {
  return CreateObject(clsid, I::kIID, out.out());
}
// Creates an object and attaches it with `attach`; the object goes out only on success.
template <typename I, typename Attach>
HRESULT MakeAttached(REFCLSID clsid, I** out, Attach&& attach) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<I> object;
  HRESULT hr = Create(clsid, object);
  if (FAILED(hr)) return hr;
  hr = attach(object.get());
  if (FAILED(hr)) return hr;  // the new object goes with `object`
  *out = object.detach();
  return S_OK;
}

// A record set of the peripheral database, opened as a dynaset, whose members are bound
// to the columns FIELDS lists (catalog/rowmap.h); the first two are the key every row
// has, (type, subtype).
#define STOCK_RECORDSET(Class, source, FIELDS)                         \
  class Class : public CDaoRecordset {                                 \
   public:                                                             \
    explicit Class(CDaoDatabase* database) : CDaoRecordset(database) { \
      m_nFields = kFieldCount;                                         \
      m_nDefaultType = dbOpenDynaset;                                  \
    }                                                                  \
    CString GetDefaultSQL() override { return source; }                \
    CATALOG_ROWS(FIELDS)                                               \
  };

// Table [unit].
#define FIELDS(X)                              \
  X(m_type, catalog::schema::unit::type)       \
  X(m_subtype, catalog::schema::unit::subtype) \
  X(m_name, catalog::schema::unit::name) X(m_maxMedia, catalog::schema::unit::maxMedia)
STOCK_RECORDSET(CDaoUnitTable, catalog::schema::unit::kTable.name, FIELDS)
#undef FIELDS

// Table [physloc].
#define FIELDS(X)                                           \
  X(m_type, catalog::schema::physloc::type)                 \
  X(m_subtype, catalog::schema::physloc::subtype)           \
  X(m_mediumNumber, catalog::schema::physloc::mediumNumber) \
  X(m_mediumKey, catalog::schema::physloc::mediumKey)
STOCK_RECORDSET(CDaoPhyslocTable, catalog::schema::physloc::kTable.name, FIELDS)
#undef FIELDS

// The units that hold media (opened only with the unit-with-media statement).
#define FIELDS(X)                              \
  X(m_type, catalog::schema::unit::type)       \
  X(m_subtype, catalog::schema::unit::subtype) \
  X(m_maxMedia, catalog::schema::unit::maxMedia) X(m_name, catalog::schema::unit::name)
STOCK_RECORDSET(CDaoPhyslocUnit, "[physlocunit]", FIELDS)
#undef FIELDS

#undef STOCK_RECORDSET

// Filter of one unit: "([type] = t) AND ([subtype] = 's')"; false when a column name
// cannot be loaded.
bool UnitCriteria(SHORT type, const char* subtype, CString& out);
// Filter of one position of a unit.
bool PositionCriteria(SHORT type, const char* subtype, LONG mediumNumber, CString& out);

}  // namespace devicecatalog
