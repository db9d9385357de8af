// The server's class table and entry points, its string table and shared helpers.
#include "module.h"

#include <catalog/modulestring.h>
#include <platform/com/server.h>
#include <platform/guard.h>
#include <platform/resources.h>

#include "objects.h"

namespace devicecatalog {

namespace {

// Serves both the host and the module's own objects from one class table, which the exported entry
// points and CreateObject share. The string table keeps SQL and column names, which the criteria
// builders load and join with quoted values into filters for ReopenRow and the shortcut's
// searches. The other helpers close or cancel DAO record sets without throwing, and unwrap the raw
// pointers that roots and units hand out in VARIANTs. Those pointers are borrowed: the caller
// neither releases nor deletes them.
constexpr const char* kModule = "DeviceCatalog";

// Texts of the module: SQL, column and registry names, the same in every language.
const platform::res::StringTable kStrings(
    kModule, LANGID_ENGLISH_US,
    {
        {IDS_DATABASE_VALUE, "DatabaseFile2"},
        {IDS_INSERT_UNIT, "INSERT INTO unit (type, subtype) VALUES (%hd, '%s');"},
        {IDS_INSERT_PHYSLOC,
         "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (%hd, '%s', %ld, "
         "'%s');"},
        {IDS_UNIT_WITH_MEDIA,
         "SELECT DISTINCTROW unit.type, unit.subtype, unit.name, unit.[max media] FROM unit INNER "
         "JOIN physloc ON "
         "(unit.subtype = physloc.subtype) AND (unit.type = physloc.type)"},
        {IDS_COL_TYPE, "[type]"},
        {IDS_COL_SUBTYPE, "[subtype]"},
        {IDS_COL_MEDIUM_NUMBER, "[medium #]"},
        {IDS_COL_MEDIUM_KEY, "[medium key]"},
    });

// CreateObject searches this same table, so a class without a row here cannot be made by its
// sibling objects either.
const platform::com::ClassEntry kClasses[] = {
    {CLSID_AVDBStockRoot, "AVDBStockRoot", "AVDBStockRoot",
     &platform::com::make_factory<StockRoot>},
    {CLSID_AVDBStockUnit, "AVDBStockUnit", "AVDBStockUnit",
     &platform::com::make_factory<StockUnit>},
    {CLSID_AVDBEnumStockUnit, "AVDBEnumStockUnit", "AVDBEnumStockUnit",
     &platform::com::make_factory<EnumStockUnit>},
    {CLSID_AVDBStockPhysloc, "AVDBStockPhysloc", "AVDBStockPhysloc",
     &platform::com::make_factory<StockPhysloc>},
    {CLSID_AVDBEnumStockPhysloc, "AVDBEnumStockPhysloc", "AVDBEnumStockPhysloc",
     &platform::com::make_factory<EnumStockPhysloc>},
    {CLSID_AVDBEnumStockUnit2, "AVDBEnumStockUnit2", "AVDBEnumStockUnit2",
     &platform::com::make_factory<EnumStockUnit2>},
    {CLSID_AVDBEnumStockPhysloc2, "AVDBEnumStockPhysloc2", "AVDBEnumStockPhysloc2",
     &platform::com::make_factory<EnumStockPhysloc2>},
    {CLSID_AVDBStockShortcut, "AVDBStockShortcut", "AVDBStockShortcut",
     &platform::com::make_factory<StockShortcut>},
};

}  // namespace

bool LoadModuleString(UINT id, CString& out) { return catalog::LoadModuleString(kModule, id, out); }

void CloseQuietly(CDaoRecordset* rs) {
  if (!rs) return;
  // Destructors come through here by way of DropSet, and an exception leaving a destructor would
  // end the process.
  platform::quietly("closing a record set", [&] {
    if (rs->IsOpen()) rs->Close();
  });
}

void CancelQuietly(CDaoRecordset* rs) {
  if (!rs) return;
  platform::quietly("cancelling an edit", [&] {
    // When Edit() itself failed no edit is pending, so the mode is checked before cancelling.
    if (rs->IsOpen() && rs->GetEditMode() != dbEditNone) rs->CancelUpdate();
  });
}

HRESULT ReopenRow(CDaoRecordset& rs, const CString& filter, bool readOnly) {
  // Filter and sort are read by Open, so moving to another row means closing the set and opening
  // it again.
  CloseQuietly(&rs);
  rs.m_strFilter = filter;
  rs.m_strSort.Empty();
  // With nullptr as the SQL, Open falls back on the set's GetDefaultSQL, the table name, and adds
  // the filter.
  rs.Open(dbOpenDynaset, nullptr, readOnly ? kReadOnlyOptions : kReadWriteOptions);
  // A freshly opened set stands on its first row, so BOF here means that nothing matched.
  if (rs.IsBOF()) {
    rs.Close();
    // Left closed, the set makes later edits through EditCurrentRow return E_FAIL instead of
    // touching a row that is not there.
    return kNoCurrentRecord;
  }
  return S_OK;
}

CDaoDatabase* DatabaseOf(IAVDBStockRoot* root) {
  if (!root) return nullptr;
  VARIANT v;
  VariantInit(&v);
  // The exact type tag is required because byref is a bare void*; the cast below relies on it.
  // VariantClear is not needed, as a by-reference VARIANT owns nothing.
  if (FAILED(root->GetDatabase(&v)) || v.vt != (VT_UI1 | VT_BYREF)) return nullptr;
  return static_cast<CDaoDatabase*>(v.byref);
}

IAVDBStockRoot* RootOf(IAVDBStockUnit* unit) {
  if (!unit) return nullptr;
  VARIANT v;
  VariantInit(&v);
  if (FAILED(unit->GetRoot(&v)) || v.vt != (VT_UI1 | VT_BYREF)) return nullptr;
  return static_cast<IAVDBStockRoot*>(v.byref);
}

// The objects of this module make each other through the module's own class factories:
// the runtime a server library links is its own, so the class store lookup of
// CoCreateInstance belongs to the host, and the factories are what it would reach.
HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out) {
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr =
      platform::com::server_get_class_object(kClasses, clsid, IID_IClassFactory, factory.out());
  if (FAILED(hr)) return hr;
  // The object is made without an outer unknown, and the factory reference is dropped on return.
  return factory->CreateInstance(nullptr, iid, out);
}

bool UnitCriteria(SHORT type, const char* subtype, CString& out) {
  CString col_type, col_subtype;
  if (!LoadModuleString(IDS_COL_TYPE, col_type) || !LoadModuleString(IDS_COL_SUBTYPE, col_subtype))
    return false;
  // Type 3 and subtype "tape" give ([type] = 3) AND ([subtype] = 'tape').
  out.Format("(%s = %hd) AND (%s = '%s')", col_type.c_str(), type, col_subtype.c_str(),
             jet_quoted(subtype).c_str());
  return true;
}

bool PositionCriteria(SHORT type, const char* subtype, LONG mediumNumber, CString& out) {
  CString col_type, col_subtype, col_number;
  if (!LoadModuleString(IDS_COL_TYPE, col_type) ||
      !LoadModuleString(IDS_COL_SUBTYPE, col_subtype) ||
      !LoadModuleString(IDS_COL_MEDIUM_NUMBER, col_number))
    return false;
  // The number stands unquoted because the column is numeric; the cast makes the argument fit %ld.
  out.Format("(%s = %hd) AND (%s = '%s') AND (%s = %ld)", col_type.c_str(), type,
             col_subtype.c_str(), jet_quoted(subtype).c_str(), col_number.c_str(),
             static_cast<long>(mediumNumber));
  return true;
}

}  // namespace devicecatalog

// The table has internal linkage, so the entry points must be expanded in this source file.
ZENTARO_COM_SERVER_EXPORTS(devicecatalog::kClasses)
