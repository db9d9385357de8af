// The two record copiers and the freeing of records' texts.
#include "facade.h"

namespace catalogfacade {

namespace {

// A task-allocated copy; false (and null) when memory runs out.
bool CopyText(char*& field, const CString& text) {
  // The old pointer is overwritten without being freed, so the field must not own a text when this
  // is called.
  field = platform::com::task_strdup(text);
  return field != nullptr;
}

void FreeText(char*& field) {
  if (field) CoTaskMemFree(field);
  // Clearing the pointer makes a second call on the same record harmless.
  field = nullptr;
}

}  // namespace

// Each text pointer must be null or task-allocated, whatever mask the record was filled with. The
// package reference is left to the caller.
void FreePackageTexts(AVDBRecordOfPackage* r) {
  for (char** t : {&r->name, &r->kind, &r->code, &r->creator, &r->memo, &r->unitSubtype,
                   &r->reftitle, &r->refurl})
    FreeText(*t);
}

void FreeContentsTexts(AVDBRecordOfContents* r) {
  for (char** t : {&r->name, &r->format, &r->resolution, &r->mediumKey, &r->location, &r->memo,
                   &r->unitSubtype, &r->reftitle, &r->refurl})
    FreeText(*t);
}

HRESULT CopyPackageRecord(AVDBRecordOfPackage* r, LONG mask, CDaoPackage& rs, IAVDBRoot* root) {
  // All text pointers are cleared before the mask is looked at, because the failure path frees all
  // of them, including those that were not asked for.
  r->name = r->kind = r->code = r->creator = r->memo = r->unitSubtype = r->reftitle = r->refurl =
      nullptr;
  r->package = nullptr;
  r->unitType = -1;
  r->mediumNumber = -1;
  bool ok = true;
  // A text that is NULL in the row: a null pointer.
  auto nullable = [&](char*& field, CString& column) {
    // The copy stands before "&& ok" so that it runs even after an earlier failure, and the
    // failure is still remembered: if the name fails and the kind succeeds, true && false stays
    // false.
    if (!rs.IsFieldNull(&column)) ok = CopyText(field, column) && ok;
  };
  if (mask & AVDB_PKG_PACKAGEID) r->packageID = rs.m_packageID;
  // Name and kind are copied without a NULL test, so on success they are never null pointers when
  // asked for.
  if (mask & AVDB_PKG_NAME) ok = CopyText(r->name, rs.m_name) && ok;
  if (mask & AVDB_PKG_KIND) ok = CopyText(r->kind, rs.m_kind) && ok;
  if (mask & AVDB_PKG_LENGTHSEC)
    r->lengthSec = rs.IsFieldNull(&rs.m_lengthSec) ? -1.0 : rs.m_lengthSec;
  if (mask & AVDB_PKG_LENGTHFMTUNIT)
    r->lengthFmtUnit = rs.IsFieldNull(&rs.m_lengthFmt) ? -1 : rs.m_lengthFmt;
  if (mask & AVDB_PKG_CODE) nullable(r->code, rs.m_code);
  if (mask & AVDB_PKG_CREATOR) nullable(r->creator, rs.m_creator);
  if (mask & AVDB_PKG_CREATIONDATE) r->creationDate = rs.m_creationDate;
  if (mask & AVDB_PKG_MODIFICATIONDATE) r->modificationDate = rs.m_modificationDate;
  if (mask & AVDB_PKG_MEMO) nullable(r->memo, rs.m_memo);
  // Fixed at this point so that no package object is built once a text copy has failed.
  HRESULT hr = ok ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && (mask & AVDB_PKG_OBJECT)) {
    ComPtr<IAVDBPackage> object;
    hr = Create(CLSID_AVDBPackage, object);
    if (SUCCEEDED(hr)) hr = object->Attach(root);
    if (SUCCEEDED(hr)) hr = object->SelectById(rs.m_packageID, AVDB_SELECT_ENUM);
    // The record takes over the reference only when creating, attaching and selecting have all
    // worked. Otherwise the ComPtr releases the half-prepared object.
    if (SUCCEEDED(hr)) r->package = object.detach();
  }
  if (mask & AVDB_PKG_REFTITLE) nullable(r->reftitle, rs.m_reftitle);
  if (mask & AVDB_PKG_REFURL) nullable(r->refurl, rs.m_refurl);
  // The two reference texts are copied after hr was set, so ok is looked at a second time. Without
  // this a failure there would be returned as success.
  if (SUCCEEDED(hr) && !ok) hr = E_OUTOFMEMORY;
  // On failure nothing allocated stays in the record, so callers need to free just the record's
  // own memory.
  if (FAILED(hr)) {
    FreePackageTexts(r);
    if (r->package) r->package->Release();
    r->package = nullptr;
  }
  return hr;
}

HRESULT CopyContentsRecord(AVDBRecordOfContents* r, LONG mask, CDaoContents& rs,
                           IAVDBPackage* package) {
  r->name = r->format = r->resolution = r->mediumKey = r->location = r->memo = nullptr;
  r->unitSubtype = r->reftitle = r->refurl = nullptr;
  r->contents = nullptr;
  r->unitType = -1;
  r->mediumNumber = -1;
  bool ok = true;
  auto nullable = [&](char*& field, CString& column) {
    if (!rs.IsFieldNull(&column)) ok = CopyText(field, column) && ok;
  };
  // A NULL number is reported as -1, here and in the next helper.
  auto whole = [&](LONG& column) { return rs.IsFieldNull(&column) ? -1 : column; };
  auto seconds = [&](double& column) { return rs.IsFieldNull(&column) ? -1.0 : column; };
  auto date = [&](COleDateTime& column) {
    // A NULL date becomes the zero date, which in this type is 30 December 1899, so the caller
    // gets a defined value.
    if (rs.IsFieldNull(&column)) return COleDateTime(0.0);
    return column;
  };
  if (mask & AVDB_CONT_PACKAGEID) r->packageID = rs.m_packageID;
  if (mask & AVDB_CONT_ORDER) r->order = rs.m_order;
  if (mask & AVDB_CONT_CONTENTSID) r->contentsID = whole(rs.m_contentsID);
  if (mask & AVDB_CONT_STARTSEC) r->startSec = seconds(rs.m_startSec);
  if (mask & AVDB_CONT_STARTFMTUNIT) r->startFmtUnit = whole(rs.m_startFmt);
  if (mask & AVDB_CONT_LENGTHPSEC) r->lengthPSec = seconds(rs.m_lengthPSec);
  if (mask & AVDB_CONT_LENGTHPFMTUNIT) r->lengthPFmtUnit = whole(rs.m_lengthPFmt);
  if (mask & AVDB_CONT_NAME) nullable(r->name, rs.m_name);
  if (mask & AVDB_CONT_FORMAT) nullable(r->format, rs.m_format);
  if (mask & AVDB_CONT_RESOLUTION) nullable(r->resolution, rs.m_resolution);
  if (mask & AVDB_CONT_LENGTHRSEC) r->lengthRSec = seconds(rs.m_lengthRSec);
  if (mask & AVDB_CONT_LENGTHRFMTUNIT) r->lengthRFmtUnit = whole(rs.m_lengthRFmt);
  if (mask & AVDB_CONT_MEDIUMKEY) nullable(r->mediumKey, rs.m_mediumKey);
  if (mask & AVDB_CONT_LOCPREFIX) r->locprefix = rs.m_locprefix;
  // The location is the one text here copied without a NULL test, so it comes back as a string
  // even when it is empty.
  if (mask & AVDB_CONT_LOCATION) ok = CopyText(r->location, rs.m_location) && ok;
  if (mask & AVDB_CONT_CREATIONDATE) r->creationDate = date(rs.m_creationDate);
  if (mask & AVDB_CONT_MODIFICATIONDATE) r->modificationDate = date(rs.m_modificationDate);
  if (mask & AVDB_CONT_MEMO) nullable(r->memo, rs.m_memo);
  HRESULT hr = ok ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && (mask & AVDB_CONT_OBJECT)) {
    // An object selecting this position of the package.
    ComPtr<IAVDBContents> object;
    // A null package is an error only when the object is asked for, since the other fields come
    // from the row alone.
    hr = package ? Create(CLSID_AVDBContents, object) : E_FAIL;
    if (SUCCEEDED(hr)) hr = object->Attach(package);
    if (SUCCEEDED(hr)) hr = object->SelectByOrder(rs.m_order, AVDB_SELECT_ENUM);
    if (SUCCEEDED(hr)) r->contents = object.detach();
  }
  if (mask & AVDB_CONT_REFTITLE) nullable(r->reftitle, rs.m_reftitle);
  if (mask & AVDB_CONT_REFURL) nullable(r->refurl, rs.m_refurl);
  // Catches a failed copy of the two texts just above, which hr does not yet know about.
  if (SUCCEEDED(hr) && !ok) hr = E_OUTOFMEMORY;
  // The texts and the object reference are both given back, so a failed row leaves its caller
  // nothing to release inside the record.
  if (FAILED(hr)) {
    FreeContentsTexts(r);
    if (r->contents) r->contents->Release();
    r->contents = nullptr;
  }
  return hr;
}

}  // namespace catalogfacade
