// The contents object and the contents enumerator.
#include <cstring>

#include "location.h"
#include "objects.h"

namespace catalogfacade {

namespace {

// Fields of the contents record that SetRecord never writes.
constexpr LONG kContentsReadOnlyFields =
    AVDB_CONT_PACKAGEID | AVDB_CONT_ORDER | AVDB_CONT_CONTENTSID | AVDB_CONT_CREATIONDATE |
    AVDB_CONT_MODIFICATIONDATE | AVDB_CONT_OBJECT | AVDB_CONT_LOCATIONINFO;

}  // namespace

// The record set goes first because it was built on the database reached through the package, and
// releasing the package may end that database's life.
Contents::~Contents() {
  DropSet(rs_);
  if (package_) package_->Release();
}

// The package is taken over only once the record set has been renewed, so a failure returns with
// package_ unchanged. A package without a root is refused, since the database is reached through
// the root.
HRESULT Contents::Attach(IAVDBPackage* package) {
  if (!package || !package->GetRoot()) return E_INVALIDARG;
  if (HRESULT hr = RenewSet(rs_, package->GetRoot()->GetDatabase()); FAILED(hr)) return hr;
  Hold(package_, package);
  return S_OK;
}

// Runs the stored filter, sort order and flags again, so each caller sees the row as it is now. It
// throws instead of returning a status and must therefore be called inside Guard. The record set
// is left open for the caller to read.
void Contents::OpenSelection() {
  if (!rs_ || !Db()) throw_hresult(E_FAIL);
  ReopenSelection(*rs_, Db(), filter_, sort_, SelectionOptions(flags_));
}

// The object stores a filter and not a position, because the order number can change between
// calls. Remove, the moves and the copies look it up here just before they use it. The set is
// closed before they change any rows.
void Contents::Position(LONG& packageID, SHORT& order) {
  OpenSelection();
  packageID = rs_->m_packageID;
  order = rs_->m_order;
  rs_->Close();
}

// Reads one column of the selected row, named by a member pointer, so the LONG and SHORT getters
// share the same steps. The output is 0 whenever the selection cannot be opened.
template <typename T>
HRESULT Contents::ReadColumn(T* out, T CDaoContents::*column) {
  if (!out) return E_POINTER;
  *out = 0;
  return Guard([&] {
    OpenSelection();
    *out = (*rs_).*column;
    rs_->Close();
    return S_OK;
  });
}

HRESULT Contents::GetContentsId(LONG* id) { return ReadColumn(id, &CDaoContents::m_contentsID); }

HRESULT Contents::GetOrder(SHORT* order) { return ReadColumn(order, &CDaoContents::m_order); }

// An object takes one selection in its life: a second call fails because filter_ is already set.
// With AVDB_SELECT_CREATE the order passed in is ignored and replaced by that of the newly
// appended content.
HRESULT Contents::SelectByOrder(SHORT order, LONG flags) {
  if (!filter_.empty()) return E_FAIL;
  if (!package_ || !Db()) return E_FAIL;
  return Guard([&] {
    const CString column = Str(IDS_REFERENCE_ORDER);
    LONG id = -1;
    check_hresult(package_->GetPackageId(&id));
    // The outer transaction spans both the append and the reference entry. If FindOrAddReference
    // throws after the inner commit, the outer one is left uncommitted.
    Transaction t(Root());
    if (flags & AVDB_SELECT_CREATE) {
      Transaction inner(Root());
      order = AppendContent(Db(), id);
      inner.Commit();
    }
    // The selection names the position's entry, which follows it through renumbering
    // and moves.
    const LONG reference = FindOrAddReference(Db(), id, order);
    t.Commit();
    // The selection is stored only after the commit, so a failed call leaves the object unselected
    // and free to be tried again. A reference of 12 gives a filter of the column's name followed
    // by "= 12". That names a single entry, hence the empty sort order.
    filter_.Format("%s = %ld", column.c_str(), static_cast<long>(reference));
    sort_.clear();
    flags_ = flags;
    return S_OK;
  });
}

// Takes the position out of its package, then marks the package as touched and gives it the
// IDS_MY_SELECT kind, all in one transaction. filter_ is kept, so IsSelected still answers yes
// afterwards.
HRESULT Contents::Remove() {
  return Guard([&] {
    LONG p = -1;
    SHORT o = 0;
    Position(p, o);
    Transaction t(Root());
    RemovePosition(Db(), p, o);
    TouchPackage(Db(), p);
    SetPackageKind(Db(), p, Str(IDS_MY_SELECT));
    t.Commit();
    return S_OK;
  });
}

// A name that is not there yet is added as a new package, and a null name is looked up as empty
// text. This happens before the move or copy starts its own transaction, which therefore does not
// cover the added package.
HRESULT Contents::FindNamedPackage(const char* packageName, LONG& packageID) {
  return Guard([&] {
    if (!Db()) return E_FAIL;
    packageID = FindOrAddPackage(Db(), packageName ? packageName : "", 0);
    return S_OK;
  });
}

HRESULT Contents::MoveToNamedPackage(const char* packageName, SHORT position) {
  LONG target = -1;
  const HRESULT hr = FindNamedPackage(packageName, target);
  if (FAILED(hr)) return hr;
  return MoveToPackage(target, position);
}

// Moves the selected content to a position of the same or another package. Afterwards the object
// keeps its filter, but belongs to the target package if that differs from the source.
HRESULT Contents::MoveToPackage(LONG packageID, SHORT position) {
  return Guard([&] {
    LONG s = -1;
    SHORT o = 0;
    Position(s, o);
    // Moving a content onto its own place, say from package 5 position 3 to package 5 position 3,
    // ends here. The package is then neither touched nor given another kind.
    if (packageID == s && position == o) return S_OK;
    Transaction t(Root());
    MoveContent(Db(), s, o, packageID, position);
    TouchPackage(Db(), s);
    SetPackageKind(Db(), s, Str(IDS_MY_SELECT));
    // Stays empty for a move within one package, which is how the code after the commit knows that
    // package_ must be kept.
    ComPtr<IAVDBPackage> target;
    if (packageID != s) {
      // The object now belongs to the package it was moved into.
      check_hresult(Root()->CreatePackage(reinterpret_cast<IAVDBPackage**>(target.out())));
      check_hresult(target->SelectById(packageID, AVDB_SELECT_ENUM));
      // Only the kind is filled in, and the mask passed to SetRecord names only that field. The
      // record borrows the text of mySelect, which has to live until SetRecord has returned.
      AVDBRecordOfPackage kind{};
      const CString mySelect = Str(IDS_MY_SELECT);
      kind.kind = const_cast<char*>(mySelect.c_str());
      check_hresult(target->SetRecord(&kind, AVDB_PKG_KIND));
    }
    t.Commit();
    // The swap waits for the commit, so a failed move leaves the object with its old package.
    // detach hands over the reference that target holds, so no further AddRef is needed.
    if (target) {
      package_->Release();
      package_ = target.detach();
    }
    return S_OK;
  });
}

// A failed look-up is reported as E_FAIL here, whereas MoveToNamedPackage passes on the status it
// got.
HRESULT Contents::CopyToNamedPackage(const char* packageName, SHORT position) {
  LONG target = -1;
  if (FAILED(FindNamedPackage(packageName, target))) return E_FAIL;
  return CopyToPackage(target, position);
}

// Only the receiving package is touched and given the new kind. The source position stays as it
// is, and the object goes on selecting it.
HRESULT Contents::CopyToPackage(LONG packageID, SHORT position) {
  return Guard([&] {
    LONG s = -1;
    SHORT o = 0;
    Position(s, o);
    Transaction t(Root());
    CopyContentTo(Db(), s, o, packageID, position);
    TouchPackage(Db(), packageID);
    SetPackageKind(Db(), packageID, Str(IDS_MY_SELECT));
    t.Commit();
    return S_OK;
  });
}

// Works in stages: it reads the current row, finds the format row, writes the position's columns,
// then the content's, and last recomputes the package length if a length changed. A mask with any
// read-only bit is refused before anything is read.
HRESULT Contents::SetRecord(const AVDBRecordOfContents* record, LONG mask) {
  if (mask & kContentsReadOnlyFields) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    CDaoDatabase* db = Db();
    OpenSelection();
    const LONG contentsID = rs_->m_contentsID, packageID = rs_->m_packageID;
    const SHORT order = rs_->m_order;
    // The format row of the (new or kept) format and resolution.
    const CString format =
        (mask & AVDB_CONT_FORMAT) ? CString(record->format ? record->format : "") : rs_->m_format;
    // A format row is found by format and resolution together, so when the mask names only one of
    // them the other is taken from the current row. A null resolution is kept apart from an empty
    // one and reaches FindOrAddFormat as a null pointer.
    const bool nullResolution = (mask & AVDB_CONT_RESOLUTION)
                                    ? record->resolution == nullptr
                                    : rs_->IsFieldNull(&rs_->m_resolution);
    const CString resolution = (mask & AVDB_CONT_RESOLUTION)
                                   ? CString(record->resolution ? record->resolution : "")
                                   : rs_->m_resolution;
    rs_->Close();
    // The test stands after the close, so that the set is not left open, and before
    // FindOrAddFormat, which could otherwise add a format row for a read-only selection.
    if (flags_ & AVDB_SELECT_READONLY) throw_hresult(dao_scode(dao_error::kReadOnly));
    const LONG formatID =
        FindOrAddFormat(db, format, nullResolution ? nullptr : resolution.c_str());

    bool changed = false, lengths = false;
    // The position's own columns.
    {
      CDaoOrderTable rs(db);
      rs.m_strFilter.Format("(%s = %ld) AND (%s = %hd)", Str(IDS_PACKAGE_ID).c_str(),
                            static_cast<long>(packageID), Str(IDS_ORDER).c_str(), order);
      rs.Open(dbOpenDynaset, nullptr, kUpdate);
      const CloseOnExit closing{rs};
      // A freshly opened set that stands at its beginning mark has no rows, so the position is
      // gone.
      if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
      rs.Edit();
      // Every column here is a length.
      RowWriter w(rs);
      if (mask & AVDB_CONT_STARTSEC) w.OrNull(rs.m_startSec, record->startSec);
      if (mask & AVDB_CONT_STARTFMTUNIT) w.OrNull(rs.m_startFmt, record->startFmtUnit);
      if (mask & AVDB_CONT_LENGTHPSEC) w.OrNull(rs.m_lengthSec, record->lengthPSec);
      if (mask & AVDB_CONT_LENGTHPFMTUNIT) w.OrNull(rs.m_lengthFmt, record->lengthPFmtUnit);
      if (w.changed) changed = lengths = true;
      rs.Update();
      rs.Close();
    }
    // The content's columns.
    {
      CDaoContentsTable rs(db);
      rs.m_strFilter.Format("%s = %ld", Str(IDS_CONTENTS_ID).c_str(),
                            static_cast<long>(contentsID));
      rs.Open(dbOpenDynaset, nullptr, kUpdate);
      const CloseOnExit closing{rs};
      if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
      rs.Edit();
      RowWriter w(rs);
      // Carries over a change made to the position's columns. If the mask holds only
      // AVDB_CONT_STARTSEC and that value changed, no content column differs, yet the content
      // still gets a new modification date.
      w.changed = changed;
      if (mask & AVDB_CONT_NAME) w.Text(rs.m_name, record->name);
      // Needs no mask test: when neither format nor resolution was named, formatID was worked out
      // from the kept texts.
      w.Value(rs.m_formatID, formatID);
      if ((mask & AVDB_CONT_LENGTHRSEC) && w.Value(rs.m_lengthSec, record->lengthRSec))
        lengths = true;
      if ((mask & AVDB_CONT_LENGTHRFMTUNIT) && w.Value(rs.m_lengthFmt, record->lengthRFmtUnit))
        lengths = true;
      if (mask & AVDB_CONT_MEDIUMKEY) w.Text(rs.m_mediumKey, record->mediumKey);
      if (mask & AVDB_CONT_LOCPREFIX) w.Value(rs.m_locprefix, record->locprefix);
      if (mask & AVDB_CONT_LOCATION) w.Text(rs.m_location, record->location);
      if (mask & AVDB_CONT_MEMO) w.Nullable(rs.m_memo, record->memo);
      if (mask & AVDB_CONT_REFTITLE) w.Nullable(rs.m_reftitle, record->reftitle);
      if (mask & AVDB_CONT_REFURL) w.Nullable(rs.m_refurl, record->refurl);
      if (w.changed) rs.m_modificationDate = Now();
      rs.Update();
      rs.Close();
    }
    // Runs after both tables have been closed, so the new lengths are already stored when the
    // package's total is worked out.
    if (lengths) RecomputePackageLength(db, packageID);
    return S_OK;
  });
}

HRESULT Contents::GetRecord(AVDBRecordOfContents** record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenSelection();
    // On a failure the copier has left nothing allocated in the record.
    return HandOutRecord(
        record, rs_.get(), AVDBRecordOfContents{},
        [&](AVDBRecordOfContents& r) {
          // The object bit is cleared here, so the copier is never asked for that field.
          return CopyContentsRecord(&r, mask & ~AVDB_CONT_OBJECT, *rs_, package_);
        },
        [](AVDBRecordOfContents* r) { CoTaskMemFree(r); });
  });
}

// The record, and with the location bit where the content's medium is (the record's
// package ID and order name the position, so the bit comes with 0x1 and 0x2). A failed
// look-up gives the record back and hands out nothing.
HRESULT Contents::GetRecordWithLocation(AVDBRecordOfContents** record, LONG mask,
                                        IAVDBStockRoot* stock) {
  return RecordWithLocation(
      record, (mask & AVDB_CONT_LOCATIONINFO) != 0, stock,
      [&](AVDBRecordOfContents** r) { return GetRecord(r, mask); },
      [&](AVDBRecordOfContents& r, IAVDBStockRoot* s) {
        return LocateContent(Root(), s, r.packageID, r.order, &r.unitType, &r.unitSubtype,
                             &r.mediumNumber);
      },
      [&](AVDBRecordOfContents** r) { FreeRecord(r); });
}

HRESULT Contents::FreeRecord(AVDBRecordOfContents** record) {
  return FreeHandedOut(record, FreeContentsTexts);
}

// Selected means only that a filter has been stored; the database is not asked.
HRESULT Contents::IsSelected(BOOL* selected) { return Answer(selected, !filter_.empty()); }

HRESULT Contents::IsDeleted(BOOL* deleted) { return SelectionDeleted(rs_.get(), deleted); }

// The objects below a content (thumbnails come with a later part).
HRESULT Contents::CreateArtist(IAVDBArtist** out) {
  return MakeAttached(CLSID_AVDBArtist, out, [&](IAVDBArtist* a) { return a->Attach(this); });
}
HRESULT Contents::CreateEnumArtist(const char* filter, const char* sort, IAVDBEnumArtist** out) {
  return MakeAttached(CLSID_AVDBEnumArtist, out,
                      [&](IAVDBEnumArtist* e) { return e->Open(this, filter, sort); });
}
HRESULT Contents::CreateHistory(IAVDBHistory** out) {
  return MakeAttached(CLSID_AVDBHistory, out,
                      [&](IAVDBHistory* h) { return h->Attach(nullptr, this); });
}
HRESULT Contents::CreateEnumHistory(const char* filter, const char* sort, IAVDBEnumHistory** out) {
  return MakeAttached(CLSID_AVDBEnumHistory, out,
                      [&](IAVDBEnumHistory* e) { return e->Open(nullptr, this, filter, sort); });
}
HRESULT Contents::CreateContthumb(IAVDBContthumb** out) {
  return MakeAttached(CLSID_AVDBContthumb, out, [&](IAVDBContthumb* t) { return t->Attach(this); });
}
HRESULT Contents::CreateEnumContthumb(const char* filter, const char* sort,
                                      IAVDBEnumContthumb** out) {
  return MakeAttached(CLSID_AVDBEnumContthumb, out,
                      [&](IAVDBEnumContthumb* e) { return e->Open(this, filter, sort); });
}

// A content that is in no package gives S_OK with a null list and a count of 0. Otherwise the
// caller owns the block and returns it through FreeBelongingPackages. The outputs are set only
// when the block is complete.
HRESULT Contents::GetBelongingPackages(LONG** packageIDs, LONG* count) {
  if (!packageIDs || !count) return E_POINTER;
  *packageIDs = nullptr;
  *count = 0;
  LONG contentsID = -1;
  const HRESULT hr = GetContentsId(&contentsID);
  if (FAILED(hr)) return hr;
  return Guard([&] {
    const std::vector<LONG> ids = GetPackagesOfContent(Db(), contentsID);
    if (ids.empty()) return S_OK;
    auto* block = static_cast<LONG*>(CoTaskMemAlloc(sizeof(LONG) * ids.size()));
    if (!block) return E_OUTOFMEMORY;
    std::memcpy(block, ids.data(), sizeof(LONG) * ids.size());
    *packageIDs = block;
    *count = static_cast<LONG>(ids.size());
    return S_OK;
  });
}

// Accepts the null list of an empty result, so callers need not test the count first.
HRESULT Contents::FreeBelongingPackages(LONG** packageIDs) {
  if (packageIDs && *packageIDs) CoTaskMemFree(*packageIDs);
  return S_OK;
}

// ---------------------------------------------------------------- enumerator

EnumContents::~EnumContents() {
  DropSet(rs_);
  if (package_) package_->Release();
}

// The caller's filter is combined with the package's own condition. Old rows are dropped first and
// the new package is held last, so a failed call keeps the former package_ but not its rows.
HRESULT EnumContents::Open(IAVDBPackage* package, const char* filter, const char* sort) {
  if (!package || !package->GetRoot() || !package->GetRoot()->GetDatabase()) return E_INVALIDARG;
  DropSet(rs_);
  const HRESULT hr = Guard([&] {
    const CString column = Str(IDS_PACKAGE_ID);
    LONG id = -1;
    check_hresult(package->GetPackageId(&id));
    OpenRows<CDaoContents>(
        rs_, package->GetRoot()->GetDatabase(),
        WithFilter(CString::Formatted("%s = %ld", column.c_str(), static_cast<long>(id)), filter),
        sort);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  Hold(package_, package);
  return S_OK;
}

HRESULT EnumContents::Next(ULONG count, IAVDBContents** items, LONG* fetched) {
  return NextObjects(rs_.get(), count, items, fetched, true, [&](ComPtr<IAVDBContents>& object) {
    // The row is handed on by its order number alone. The new object is attached to the same
    // package and looks the position up itself, so it does not depend on this record set
    // afterwards.
    const SHORT order = rs_->m_order;
    check_hresult(Create(CLSID_AVDBContents, object));
    check_hresult(object->Attach(package_));
    check_hresult(object->SelectByOrder(order, AVDB_SELECT_ENUM));
  });
}

HRESULT EnumContents::Skip(LONG rows) { return SkipRows(rs_.get(), rows); }

HRESULT EnumContents::Reset() { return ResetRows(rs_.get()); }

}  // namespace catalogfacade
