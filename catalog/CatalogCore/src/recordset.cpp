// IAVDBRecordSet, once for every class: each method is one call of the record set
// under the engine's exception guard, with the out-parameter preset beforehand.
#include <climits>

#include <platform/com/taskmem.h>

#include "objects.h"

namespace catalogcore {

// The record set was made on the connection of the database object, so it must be gone before the
// reference that may be the last one is released.
RecordSetObject::~RecordSetObject() {
  rs_.reset();  // closes it when open
  if (database_) database_->Release();
}

// Every call that reaches the engine goes through here. The body returns an HRESULT of its own, so
// bodies around void calls end in S_OK, and an engine exception comes back as a code instead of
// crossing the COM boundary.
template <typename F>
HRESULT RecordSetObject::Run(F&& body) {
  // This concerns a missing record set only. One that exists but is closed passes, and the engine
  // then decides what the call gives.
  if (!rs_) return kNotAttached;
  return dao_guard([&] { return body(*rs_); });
}

// T is deduced from both `out` and `preset`, so a SHORT result needs SHORT{-1}; a plain -1 would
// be an int and the deduction would fail.
template <typename T, typename F>
HRESULT RecordSetObject::Get(T* out, T preset, F&& get) {
  if (!out) return E_POINTER;
  *out = preset;
  // The assignment happens only once get() has returned. If it throws, or there is no record set,
  // the preset stays: IsEOF before SetDatabase leaves FALSE and returns kNotAttached, so the
  // result code must be looked at first.
  return Run([&](CDaoBoundSet& rs) {
    *out = get(rs);
    return S_OK;
  });
}

// The text is a copy from the task allocator that the client frees; *out stays NULL when the call
// fails before a copy is made.
template <typename F>
HRESULT RecordSetObject::GetText(char** out, F&& get) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return Run([&](CDaoBoundSet& rs) { return platform::com::task_strdup_out(get(rs), out); });
}

// The value is made whole before it reaches the caller's VARIANT, so a failure leaves
// the VARIANT empty rather than half-filled.
template <typename F>
HRESULT RecordSetObject::GetVariant(VARIANT* out, F&& get) {
  if (!out) return E_POINTER;
  // Only the type is set, with no VariantClear, because an out-parameter may arrive uninitialised.
  // It must precede VariantCopy, which clears its destination and would otherwise try to free
  // garbage. A client that reuses a VARIANT clears it itself beforehand.
  out->vt = VT_EMPTY;
  return Run([&](CDaoBoundSet& rs) {
    COleVariant value = get(rs);
    return VariantCopy(out, &value);
  });
}

// Attaches the object to a database, dropping any earlier record set. Only the record set object
// is made here; Open is a separate call.
HRESULT RecordSetObject::SetDatabase(IAVDBDatabase* database) {
  if (!database) return E_POINTER;
  // The new reference is taken before the old one is released, so passing the database that is
  // already attached cannot destroy it in between.
  database->AddRef();
  // The old record set goes while its own database is still held, the same order as in the
  // destructor.
  rs_.reset();
  if (database_) database_->Release();
  database_ = database;
  // Null until the database object has been given a connection, in which case nothing is made and
  // kNotAttached is returned below.
  CDaoDatabase* connection = database->GetDaoDatabase();
  if (connection) rs_.reset(desc_.make(connection));
  // A failed call leaves the object detached, not attached to the earlier database: that one was
  // released above. Keeping database_ and rs_ either both set or both empty lets the other methods
  // test rs_ alone.
  if (!rs_) {
    database_->Release();
    database_ = nullptr;
    return connection ? E_OUTOFMEMORY : kNotAttached;
  }
  return S_OK;
}

// Closes the record set but keeps it and the database reference, so Open can follow without
// another SetDatabase.
HRESULT RecordSetObject::Close() {
  return Run([](CDaoBoundSet& rs) {
    rs.Close();
    return S_OK;
  });
}

HRESULT RecordSetObject::Open(const char* filter, const char* sort) {
  // Tested ahead of the argument check, so an unattached object answers kNotAttached even when a
  // filter is given for a table; Run alone would come too late for that.
  if (!rs_) return kNotAttached;
  // A table-type record set can be neither filtered nor sorted; an empty text counts
  // as given.
  if (desc_.open_type == dbOpenTable && (filter || sort))
    return dao_scode(dao_error::kInvalidArgument);
  return Run([&](CDaoBoundSet& rs) {
    // Both texts are set on each Open, so a filter from an earlier Open does not carry over when
    // NULL is passed now.
    rs.m_strFilter = filter ? filter : "";
    rs.m_strSort = sort ? sort : "";
    // The null SQL argument leaves the source of the rows to the bound class, and the open type
    // comes from the class descriptor.
    rs.Open(desc_.open_type, nullptr, dbSeeChanges);
    return S_OK;
  });
}

HRESULT RecordSetObject::CanAppend(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.CanAppend(); });
}
HRESULT RecordSetObject::CanBookmark(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.CanBookmark(); });
}
HRESULT RecordSetObject::CanRestart(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.CanRestart(); });
}
HRESULT RecordSetObject::CanScroll(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.CanScroll(); });
}
HRESULT RecordSetObject::CanTransact(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.CanTransact(); });
}
HRESULT RecordSetObject::CanUpdate(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.CanUpdate(); });
}
HRESULT RecordSetObject::GetCurrentIndex(char** out) {
  return GetText(out, [](CDaoBoundSet& rs) { return rs.GetCurrentIndex(); });
}

// Translates the engine's constants into those of the interface. A mode outside the three leaves
// -1 in *out with S_OK, so success alone does not mean a known mode.
HRESULT RecordSetObject::GetEditMode(SHORT* out) {
  if (!out) return E_POINTER;
  *out = -1;
  return Run([&](CDaoBoundSet& rs) {
    switch (rs.GetEditMode()) {
      case dbEditNone: *out = AVDB_EDIT_NONE; break;
      case dbEditInProgress: *out = AVDB_EDIT_EDITING; break;
      case dbEditAdd: *out = AVDB_EDIT_ADDING; break;
      default: break;
    }
    return S_OK;
  });
}

HRESULT RecordSetObject::GetLastModifiedBookmark(VARIANT* out) {
  return GetVariant(out, [](CDaoBoundSet& rs) { return rs.GetLastModifiedBookmark(); });
}
HRESULT RecordSetObject::GetName(char** out) {
  return GetText(out, [](CDaoBoundSet& rs) { return rs.GetName(); });
}
HRESULT RecordSetObject::GetParamValue(const char* name, VARIANT* out) {
  // Returns before GetVariant has touched *out, so with a NULL name the caller's VARIANT is
  // unchanged rather than empty.
  if (!name) return E_POINTER;
  return GetVariant(out, [&](CDaoBoundSet& rs) { return rs.GetParamValue(name); });
}
HRESULT RecordSetObject::GetParamValue(LONG index, VARIANT* out) {
  return GetVariant(out,
                    [&](CDaoBoundSet& rs) { return rs.GetParamValue(static_cast<int>(index)); });
}
// In DAO the count of a dynaset covers only the rows visited so far; MoveLast is needed first when
// the full number is wanted.
HRESULT RecordSetObject::GetRecordCount(LONG* out) {
  return Get(out, LONG{-1},
             [](CDaoBoundSet& rs) { return static_cast<LONG>(rs.GetRecordCount()); });
}
HRESULT RecordSetObject::GetSQL(char** out) {
  return GetText(out, [](CDaoBoundSet& rs) { return rs.GetSQL(); });
}

HRESULT RecordSetObject::GetType(SHORT* out) {
  if (!out) return E_POINTER;
  *out = -1;
  return Run([&](CDaoBoundSet& rs) {
    const short type = rs.GetType();
    // Any other type is reported as -1 with S_OK. The two accepted values are passed on without
    // translation.
    if (type == dbOpenTable || type == dbOpenDynaset) *out = type;
    return S_OK;
  });
}

HRESULT RecordSetObject::IsBOF(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.IsBOF(); });
}
HRESULT RecordSetObject::IsDeleted(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.IsDeleted(); });
}
HRESULT RecordSetObject::IsEOF(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.IsEOF(); });
}
// `field` goes to the engine as it came, NULL included. It is matched against bound members, so
// the address of a field inside a record from GetRecord does not fit: that record is a separate
// copy.
HRESULT RecordSetObject::IsFieldDirty(void* field, BOOL* out) {
  return Get(out, FALSE, [&](CDaoBoundSet& rs) { return rs.IsFieldDirty(field); });
}
HRESULT RecordSetObject::IsFieldNull(void* field, BOOL* out) {
  return Get(out, FALSE, [&](CDaoBoundSet& rs) { return rs.IsFieldNull(field); });
}
HRESULT RecordSetObject::IsFieldNullable(void* field, BOOL* out) {
  return Get(out, FALSE, [&](CDaoBoundSet& rs) { return rs.IsFieldNullable(field); });
}
// FALSE comes with S_OK for a closed record set but with kNotAttached when none exists.
HRESULT RecordSetObject::IsOpen(BOOL* out) {
  return Get(out, FALSE, [](CDaoBoundSet& rs) { return rs.IsOpen(); });
}

HRESULT RecordSetObject::SetCurrentIndex(const char* index) {
  if (!index) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetCurrentIndex(index);
    return S_OK;
  });
}
HRESULT RecordSetObject::SetParamValue(const char* name, const VARIANT* value) {
  if (!name || !value) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    // The client's VARIANT is copied into a COleVariant, whose destructor frees the copy even if
    // the engine throws.
    rs.SetParamValue(name, COleVariant(*value));
    return S_OK;
  });
}
HRESULT RecordSetObject::SetParamValue(LONG index, const VARIANT* value) {
  if (!value) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetParamValue(static_cast<int>(index), COleVariant(*value));
    return S_OK;
  });
}
HRESULT RecordSetObject::SetParamValueNull(const char* name) {
  if (!name) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetParamValueNull(name);
    return S_OK;
  });
}
HRESULT RecordSetObject::SetParamValueNull(LONG index) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetParamValueNull(static_cast<int>(index));
    return S_OK;
  });
}

// AddNew and Edit only open an edit buffer in DAO; the values set afterwards reach the database
// with Update and are dropped by CancelUpdate.
HRESULT RecordSetObject::AddNew() {
  return Run([](CDaoBoundSet& rs) {
    rs.AddNew();
    return S_OK;
  });
}
HRESULT RecordSetObject::CancelUpdate() {
  return Run([](CDaoBoundSet& rs) {
    rs.CancelUpdate();
    return S_OK;
  });
}
HRESULT RecordSetObject::Delete() {
  return Run([](CDaoBoundSet& rs) {
    rs.Delete();
    return S_OK;
  });
}
HRESULT RecordSetObject::Edit() {
  return Run([](CDaoBoundSet& rs) {
    rs.Edit();
    return S_OK;
  });
}
HRESULT RecordSetObject::Update() {
  return Run([](CDaoBoundSet& rs) {
    rs.Update();
    return S_OK;
  });
}

// The four kinds of the interface are mapped to the engine's constants. Any other value is passed
// on unchanged, so it is the engine that accepts or refuses it.
HRESULT RecordSetObject::Find(LONG kind, const char* filter, BOOL* found) {
  if (!filter) return E_POINTER;
  long type = kind;
  switch (kind) {
    case AVDB_FIND_NEXT: type = AFX_DAO_NEXT; break;
    case AVDB_FIND_PREV: type = AFX_DAO_PREV; break;
    case AVDB_FIND_FIRST: type = AFX_DAO_FIRST; break;
    case AVDB_FIND_LAST: type = AFX_DAO_LAST; break;
    default: break;
  }
  return Get(found, FALSE, [&](CDaoBoundSet& rs) { return rs.Find(type, filter); });
}
HRESULT RecordSetObject::FindFirst(const char* filter, BOOL* found) {
  // Checked before Get presets the result, so *found is not written when the filter is NULL.
  if (!filter) return E_POINTER;
  return Get(found, FALSE, [&](CDaoBoundSet& rs) { return rs.FindFirst(filter); });
}
HRESULT RecordSetObject::FindLast(const char* filter, BOOL* found) {
  if (!filter) return E_POINTER;
  return Get(found, FALSE, [&](CDaoBoundSet& rs) { return rs.FindLast(filter); });
}
HRESULT RecordSetObject::FindNext(const char* filter, BOOL* found) {
  if (!filter) return E_POINTER;
  return Get(found, FALSE, [&](CDaoBoundSet& rs) { return rs.FindNext(filter); });
}
HRESULT RecordSetObject::FindPrev(const char* filter, BOOL* found) {
  if (!filter) return E_POINTER;
  return Get(found, FALSE, [&](CDaoBoundSet& rs) { return rs.FindPrev(filter); });
}

HRESULT RecordSetObject::GetAbsolutePosition(LONG* out) {
  // The cast makes the result match the LONG of the interface; -1 remains when the position cannot
  // be read.
  return Get(out, LONG{-1},
             [](CDaoBoundSet& rs) { return static_cast<LONG>(rs.GetAbsolutePosition()); });
}
HRESULT RecordSetObject::GetBookmark(VARIANT* out) {
  return GetVariant(out, [](CDaoBoundSet& rs) { return rs.GetBookmark(); });
}
HRESULT RecordSetObject::GetPercentPosition(float* out) {
  return Get(out, -1.0f, [](CDaoBoundSet& rs) { return rs.GetPercentPosition(); });
}

HRESULT RecordSetObject::Move(LONG rows) {
  return Run([&](CDaoBoundSet& rs) {
    rs.Move(rows);
    return S_OK;
  });
}
HRESULT RecordSetObject::MoveFirst() {
  return Run([](CDaoBoundSet& rs) {
    rs.MoveFirst();
    return S_OK;
  });
}
HRESULT RecordSetObject::MoveLast() {
  return Run([](CDaoBoundSet& rs) {
    rs.MoveLast();
    return S_OK;
  });
}
HRESULT RecordSetObject::MoveNext() {
  return Run([](CDaoBoundSet& rs) {
    rs.MoveNext();
    return S_OK;
  });
}
HRESULT RecordSetObject::MovePrev() {
  return Run([](CDaoBoundSet& rs) {
    rs.MovePrev();
    return S_OK;
  });
}

HRESULT RecordSetObject::Seek(const char* comparison, VARIANT* keys, USHORT count, BOOL* found) {
  // An empty key list is allowed: with count 0, `keys` may be NULL and the vector below is simply
  // empty.
  if (!comparison || (!keys && count > 0)) return E_POINTER;
  return Get(found, FALSE, [&](CDaoBoundSet& rs) {
    // The engine takes an array of COleVariant, so the keys are copied into one. The copies live
    // until Seek has returned and are freed with the vector on every path.
    std::vector<COleVariant> copies(keys, keys + count);
    return rs.Seek(comparison, copies.data(), count);
  });
}
// The form for one to three keys, of which only the first is required.
HRESULT RecordSetObject::Seek(const char* comparison, VARIANT* key1, VARIANT* key2, VARIANT* key3,
                              BOOL* found) {
  if (!comparison || !key1) return E_POINTER;
  return Get(found, FALSE, [&](CDaoBoundSet& rs) {
    COleVariant k1(*key1), k2, k3;
    if (key2) k2 = COleVariant(*key2);
    if (key3) k3 = COleVariant(*key3);
    // An absent key is passed as a null pointer, not as an empty variant, so the engine can tell a
    // key that was not given from one that is empty. With only key1 the call is Seek(comparison,
    // &k1, nullptr, nullptr).
    return rs.Seek(comparison, &k1, key2 ? &k2 : nullptr, key3 ? &k3 : nullptr);
  });
}

HRESULT RecordSetObject::SetAbsolutePosition(LONG position) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetAbsolutePosition(position);
    return S_OK;
  });
}

HRESULT RecordSetObject::SetBookmark(VARIANT bookmark) {
  // The method owns the VARIANT it was handed: cleared whatever happens.
  COleVariant copy(bookmark);
  // Follows the copy, which holds data of its own, and precedes Run, so the argument is also
  // cleared when no record set is attached.
  VariantClear(&bookmark);
  return Run([&](CDaoBoundSet& rs) {
    rs.SetBookmark(copy);
    return S_OK;
  });
}

HRESULT RecordSetObject::SetPercentPosition(float percent) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetPercentPosition(percent);
    return S_OK;
  });
}
HRESULT RecordSetObject::GetFieldCount(SHORT* out) {
  return Get(out, SHORT{-1}, [](CDaoBoundSet& rs) { return rs.GetFieldCount(); });
}
HRESULT RecordSetObject::GetFieldValue(LONG index, VARIANT* out) {
  return GetVariant(out,
                    [&](CDaoBoundSet& rs) { return rs.GetFieldValue(static_cast<int>(index)); });
}
HRESULT RecordSetObject::GetFieldValue(const char* name, VARIANT* out) {
  if (!name) return E_POINTER;
  return GetVariant(out, [&](CDaoBoundSet& rs) { return rs.GetFieldValue(name); });
}
HRESULT RecordSetObject::GetLockingMode(BOOL* pessimistic) {
  return Get(pessimistic, FALSE, [](CDaoBoundSet& rs) { return rs.GetLockingMode(); });
}
HRESULT RecordSetObject::Requery() {
  return Run([](CDaoBoundSet& rs) {
    rs.Requery();
    return S_OK;
  });
}
HRESULT RecordSetObject::SetFieldDirty(void* field, BOOL dirty) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldDirty(field, dirty);
    return S_OK;
  });
}
// Works on a bound member by address, like SetFieldDirty, while SetFieldValueNull below picks the
// field by name or index.
HRESULT RecordSetObject::SetFieldNull(void* field, BOOL null) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldNull(field, null);
    return S_OK;
  });
}
// A NULL text is refused instead of being taken as a NULL field; SetFieldValueNull is the call for
// that.
HRESULT RecordSetObject::SetFieldValue(LONG index, const char* value) {
  if (!value) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldValue(static_cast<int>(index), value);
    return S_OK;
  });
}
HRESULT RecordSetObject::SetFieldValue(const char* name, const char* value) {
  if (!name || !value) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldValue(name, value);
    return S_OK;
  });
}
HRESULT RecordSetObject::SetFieldValue(LONG index, const VARIANT* value) {
  if (!value) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    // The index is narrowed to the engine's int and not range-checked here.
    rs.SetFieldValue(static_cast<int>(index), COleVariant(*value));
    return S_OK;
  });
}
HRESULT RecordSetObject::SetFieldValue(const char* name, const VARIANT* value) {
  if (!name || !value) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldValue(name, COleVariant(*value));
    return S_OK;
  });
}
HRESULT RecordSetObject::SetFieldValueNull(const char* name) {
  if (!name) return E_POINTER;
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldValueNull(name);
    return S_OK;
  });
}
HRESULT RecordSetObject::SetFieldValueNull(LONG index) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetFieldValueNull(static_cast<int>(index));
    return S_OK;
  });
}
HRESULT RecordSetObject::SetLockingMode(BOOL pessimistic) {
  return Run([&](CDaoBoundSet& rs) {
    rs.SetLockingMode(pessimistic);
    return S_OK;
  });
}

HRESULT RecordSetObject::GetRecord(void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // MakeRecord catches the engine's exceptions only around its NULL tests; one thrown by its
  // checks for a current row is turned into a code by the guard in Run.
  return Run([&](CDaoBoundSet& rs) { return MakeRecord(rs, *desc_.record, out); });
}

// Needs no record set, only the class layout, so a record can still be freed after Close or after
// a failed SetDatabase. The record must come from an object of the same class, since the layout
// decides which offsets hold texts.
HRESULT RecordSetObject::FreeRecord(void** record) {
  if (!record) return E_POINTER;
  FreeRecordBlock(*desc_.record, *record);
  return S_OK;
}

}  // namespace catalogcore
