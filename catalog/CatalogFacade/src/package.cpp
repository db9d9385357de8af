// The package object and the package URL object.
#include "location.h"
#include "objects.h"
#include "thumbs.h"

#include <common/RegistryKey.h>

namespace catalogfacade {

// ---------------------------------------------------------------- package

Package::~Package() {
  // The record set was made on the root's database, so it is dropped before the reference that
  // root_ holds on that root is given up.
  DropSet(rs_);
  if (root_) root_->Release();
}

HRESULT Package::Attach(IAVDBRoot* root) {
  if (!root) return E_INVALIDARG;
  // The new root is taken over only after a record set could be made for its database. When that
  // fails, root_ still holds what it held before the call.
  if (HRESULT hr = RenewSet(rs_, root->GetDatabase()); FAILED(hr)) return hr;
  Hold(root_, root);
  return S_OK;
}

// Leaves rs_ open on the rows that filter_ picks, and the caller closes it. It throws when there
// is no record set or no database, so the public methods reach it inside Guard, which turns the
// throw into an HRESULT.
void Package::OpenSelection() {
  if (!rs_ || !Db()) throw_hresult(E_FAIL);
  ReopenSelection(*rs_, Db(), filter_, sort_, SelectionOptions(flags_));
}

// The number is read from the row and not from filter_, because a selection by name holds no
// number there. The set is closed again before returning, so callers can change the same tables
// without an open row in the way.
LONG Package::SelectedId() {
  OpenSelection();
  const LONG id = rs_->m_packageID;
  rs_->Close();
  return id;
}

HRESULT Package::GetPackageId(LONG* id) {
  if (!id) return E_POINTER;
  *id = 0;
  // SelectedId reports failure by throwing, and Guard makes that the return code. The caller's
  // number then stays at the 0 set above.
  return Guard([&] {
    *id = SelectedId();
    return S_OK;
  });
}

// A new "My Select" package with this name (or the next free default name).
LONG Package::CreatePackageRow(const char* name) {
  CDaoDatabase* db = Db();
  if (!db) throw_hresult(E_FAIL);
  CString chosen;
  if (!Empty(name)) {
    // With 0 as its last argument FindOrAddPackage looks the name up without adding it, and a
    // missing name comes back as an exception. The throw is therefore the good case here: it
    // clears the flag, while a normal return means the name is taken and ends in E_FAIL.
    bool exists = true;
    try {
      FindOrAddPackage(db, name, 0);
    } catch (const platform::HResultError&) {
      exists = false;
    }
    if (exists) throw_hresult(E_FAIL);
    chosen = name;
  } else {
    chosen = MakeDefaultPackageName(db);
    if (chosen.empty()) throw_hresult(E_FAIL);
  }
  // The transaction covers just the new row. The thumbnail comes after the commit, so trouble with
  // the picture cannot undo the package.
  Transaction t(root_);
  const LONG id = FindOrAddPackage(db, chosen, 1);
  t.Commit();
  GiveDefaultThumbnail(id);
  return id;
}

// The picture "DefaultThumb" of the thumbnail folder, when both settings are there, as
// the new package's thumbnail (the file itself stays the master picture). A package
// without it is still a good package: any failure is ignored.
void Package::GiveDefaultThumbnail(LONG packageID) {
  CString folderName, thumbName, folder, thumb;
  if (!LoadModuleString(IDS_THUMB_FOLDER, folderName) ||
      !LoadModuleString(IDS_DEFAULT_THUMB, thumbName))
    return;
  CDatabaseSettings settings;
  if (!settings.ReadString(folderName, folder) || !settings.ReadString(thumbName, thumb)) return;
  ComPtr<IAVDBShortcut> shortcut;
  if (FAILED(root_->CreateShortcut(reinterpret_cast<IAVDBShortcut**>(shortcut.out())))) return;
  shortcut->MakeThumbnail(packageID, (folder + "\\" + thumb).c_str(), FALSE);
}

HRESULT Package::SelectById(LONG packageID, LONG flags) {
  // A non-empty filter_ is the mark of a selection, and an object can be selected once: a second
  // call fails and leaves the first selection alone.
  if (!filter_.empty()) return E_FAIL;
  return Guard([&] {
    const CString column = Str(IDS_PACKAGE_ID);
    // With the create flag the number passed in is ignored and replaced by that of the new row.
    // This runs before filter_ is written, so a failed creation leaves the object unselected.
    if (flags & AVDB_SELECT_CREATE) packageID = CreatePackageRow(nullptr);
    // Nothing is looked up here. For 7 the filter becomes the ID column "= 7", and whether such a
    // row exists shows when OpenSelection runs.
    filter_.Format("%s = %ld", column.c_str(), static_cast<long>(packageID));
    sort_.clear();
    flags_ = flags;
    return S_OK;
  });
}

HRESULT Package::SelectByName(const char* name, LONG flags) {
  if (!filter_.empty()) return E_FAIL;
  return Guard([&] {
    const CString idColumn = Str(IDS_PACKAGE_ID), nameColumn = Str(IDS_NAME);
    if (flags & AVDB_SELECT_CREATE) {
      // A new package is selected by its number even though a name was given, since an empty name
      // gets a default that is known only inside CreatePackageRow. That call is an argument, so
      // when it throws filter_ has not been touched.
      filter_.Format("%s = %ld", idColumn.c_str(),
                     static_cast<long>(CreatePackageRow(Empty(name) ? nullptr : name)));
    } else {
      filter_.Format("%s = '%s'", nameColumn.c_str(), jet_quoted(name).c_str());
    }
    sort_.clear();
    flags_ = flags;
    return S_OK;
  });
}

HRESULT Package::Delete() {
  return Guard([&] {
    CDaoDatabase* db = Db();
    // Taken before the transaction starts. SelectedId also closes the record set, so the package's
    // row is not held open while it is deleted below.
    const LONG id = SelectedId();
    // Everything goes in one transaction: a failure leaves the package with its
    // positions, links and pictures.
    Transaction t(root_);
    // Contents no other package uses go with their positions (and the positions'
    // counts, reference numbers and plays) and their thumbnails; then the positions of
    // shared contents.
    auto unshared = [&](const char* table) {
      // Matches contents that have a position in this package and none in another. If package 3 is
      // deleted and content 5 is in packages 3 and 8 while content 6 is in 3 alone, the NOT EXISTS
      // part rules out 5 and keeps 6. The table name ties the inner query to the row being tested,
      // so it must be the table of the statement it is used in.
      return CString::Formatted(
          "[contents ID] IN (SELECT [contents ID] FROM [order] WHERE [package ID] = %ld) AND NOT "
          "EXISTS (SELECT 1 "
          "FROM [order] AS o WHERE o.[contents ID] = %s.[contents ID] AND o.[package ID] <> %ld)",
          static_cast<long>(id), table, static_cast<long>(id));
    };
    // The condition reads the [order] rows, and deleting contents takes their positions along. The
    // thumbnails must go first, while those positions can still be found.
    DeleteThumbnailRows(db, "contthumb", unshared("[contthumb]"));
    db->Execute(
        CString::Formatted("DELETE FROM [contents] WHERE %s", unshared("[contents]").c_str()),
        dbFailOnError);
    // What is left here are positions of contents shared with other packages. Run earlier, this
    // would empty the subquery of the two statements above and the unshared contents would stay
    // behind.
    db->Execute(
        CString::Formatted("DELETE FROM [order] WHERE [package ID] = %ld", static_cast<long>(id)),
        dbFailOnError);
    DeleteAllURLs(db, id);
    // The package's own picture copies go once the deletion is committed.
    DeleteThumbnailRows(db, "pkgthumb",
                        CString::Formatted("[package ID] = %ld", static_cast<long>(id)));
    // The package row goes last, after the positions, links and pictures that carry its number.
    DeletePackageRow(db, id);
    t.Commit();
    return S_OK;
  });
}

HRESULT Package::CopyRows(LONG* newPackageID) {
  if (!newPackageID) return E_POINTER;
  *newPackageID = -1;
  return Guard([&] {
    CDaoDatabase* db = Db();
    const LONG id = SelectedId();
    Transaction t(root_);
    const LONG copy = DuplicatePackage(db, id);
    CopyPackageThumbnails(db, id, copy);
    CopyURLs(db, id, copy);
    // The value is one past the last position: with three contents it is 4 and the loop copies 1,
    // 2 and 3. An empty package gives 1 and the loop does not run. Going upward makes each target
    // the next free position of the copy.
    const SHORT next = GetNextPosition(db, id);
    for (SHORT i = 1; i < next; ++i) CopyContentTo(db, id, i, copy, i);
    t.Commit();
    *newPackageID = copy;
    return S_OK;
  });
}

HRESULT Package::Duplicate(IAVDBPackage** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!root_) return E_FAIL;
  // One transaction over the copy and the new object: a failure leaves no copy behind.
  return Guard([&] {
    // CopyRows opens and commits a transaction of its own inside this one. Its commit is not final
    // until the one below, so a failure in creating or selecting the object still undoes the
    // copied rows.
    Transaction t(root_);
    LONG id = -1;
    // CopyRows returns its failure as a code. check_hresult turns it back into a throw, which
    // leaves the block without reaching the commit.
    check_hresult(CopyRows(&id));
    ComPtr<IAVDBPackage> object;
    check_hresult(root_->CreatePackage(reinterpret_cast<IAVDBPackage**>(object.out())));
    check_hresult(object->SelectById(id, AVDB_SELECT_ENUM));
    t.Commit();
    *copy = object.detach();
    return S_OK;
  });
}

HRESULT Package::SetRecord(const AVDBRecordOfPackage* record, LONG mask) {
  // A mask that asks for any read-only field is refused as a whole, before anything is read or
  // written.
  if (mask & AVDB_PKG_READONLY_FIELDS) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    LONG kindID = -1;
    // The kind is resolved before the package's row is opened for editing, because the 1 lets
    // FindOrAddPkgkind add a missing kind. A null kind is looked up as an empty text.
    if (mask & AVDB_PKG_KIND) kindID = FindOrAddPkgkind(Db(), record->kind ? record->kind : "", 1);
    OpenSelection();
    CDaoPackage& rs = *rs_;
    rs.Edit();
    RowWriter w(rs);
    if (mask & AVDB_PKG_NAME) w.Text(rs.m_name, record->name);
    if (mask & AVDB_PKG_KIND) {
      // The kind number is assigned to the row directly and not through the writer, so the change
      // has to be flagged by hand. Without this a new kind alone would not move the modification
      // date.
      if (rs.m_packageKindID != kindID) w.changed = true;
      rs.m_packageKindID = kindID;
    }
    if (mask & AVDB_PKG_CODE) w.Text(rs.m_code, record->code);
    if (mask & AVDB_PKG_CREATOR) w.Text(rs.m_creator, record->creator);
    // A null or empty text stores NULL.
    if (mask & AVDB_PKG_MEMO) w.Nullable(rs.m_memo, record->memo);
    if (mask & AVDB_PKG_REFTITLE) w.Nullable(rs.m_reftitle, record->reftitle);
    if (mask & AVDB_PKG_REFURL) w.Nullable(rs.m_refurl, record->refurl);
    // The date moves only when a value differs from the stored one. Writing the same kind again,
    // for example, leaves it as it was.
    if (w.changed) rs.m_modificationDate = Now();
    rs.Update();
    rs.Close();
    return S_OK;
  });
}

HRESULT Package::GetRecord(AVDBRecordOfPackage** record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenSelection();
    // On a failure the copier has left nothing allocated in the record.
    return HandOutRecord(
        record, rs_.get(), AVDBRecordOfPackage{},
        [&](AVDBRecordOfPackage& r) {
          // The object bit is taken out, so the record's package pointer stays null: the caller
          // already holds the object for this package.
          return CopyPackageRecord(&r, mask & ~AVDB_PKG_OBJECT, *rs_, root_);
        },
        [](AVDBRecordOfPackage* r) { CoTaskMemFree(r); });
  });
}

// The record, and with the location bit where the package's medium is (the record's
// package ID names the package, so the bit comes with 0x1). A failed look-up gives the
// record back and hands out nothing.
HRESULT Package::GetLocation(AVDBRecordOfPackage** record, LONG mask, IAVDBStockRoot* stock) {
  return RecordWithLocation(
      record, (mask & AVDB_PKG_LOCATION) != 0, stock,
      [&](AVDBRecordOfPackage** r) { return GetRecord(r, mask); },
      [&](AVDBRecordOfPackage& r, IAVDBStockRoot* s) {
        // CopyPackageRecord has preset these three fields to -1 and null, and the look-up writes
        // over them.
        return LocatePackage(root_, s, r.packageID, &r.unitType, &r.unitSubtype, &r.mediumNumber);
      },
      [&](AVDBRecordOfPackage** r) { FreeRecord(r); });
}

// Frees the texts and the record. No package reference has to be released, because GetRecord
// leaves that pointer null.
HRESULT Package::FreeRecord(AVDBRecordOfPackage** record) {
  return FreeHandedOut(record, FreePackageTexts);
}

// Says whether a selection was made, not whether its row exists.
HRESULT Package::IsSelected(BOOL* selected) { return Answer(selected, !filter_.empty()); }

HRESULT Package::IsDeleted(BOOL* deleted) { return SelectionDeleted(rs_.get(), deleted); }

HRESULT Package::CreateContents(IAVDBContents** out) {
  // The new object is tied to this package but selects no content yet; the caller does that with
  // one of its select methods.
  return MakeAttached(CLSID_AVDBContents, out, [&](IAVDBContents* c) { return c->Attach(this); });
}
HRESULT Package::CreatePkgURL(IAVDBPkgURL** out) {
  return MakeAttached(CLSID_AVDBPkgURL, out, [&](IAVDBPkgURL* u) { return u->Attach(this); });
}
HRESULT Package::CreateEnumContents(const char* filter, const char* sort, IAVDBEnumContents** out) {
  return MakeAttached(CLSID_AVDBEnumContents, out,
                      [&](IAVDBEnumContents* e) { return e->Open(this, filter, sort); });
}
HRESULT Package::CreateHistory(IAVDBHistory** out) {
  return MakeAttached(CLSID_AVDBHistory, out,
                      [&](IAVDBHistory* h) { return h->Attach(this, nullptr); });
}
HRESULT Package::CreateEnumHistory(const char* filter, const char* sort, IAVDBEnumHistory** out) {
  return MakeAttached(CLSID_AVDBEnumHistory, out,
                      [&](IAVDBEnumHistory* e) { return e->Open(this, nullptr, filter, sort); });
}
HRESULT Package::CreatePkgthumb(IAVDBPkgthumb** out) {
  return MakeAttached(CLSID_AVDBPkgthumb, out, [&](IAVDBPkgthumb* t) { return t->Attach(this); });
}
HRESULT Package::CreateEnumPkgthumb(const char* filter, const char* sort, IAVDBEnumPkgthumb** out) {
  return MakeAttached(CLSID_AVDBEnumPkgthumb, out,
                      [&](IAVDBEnumPkgthumb* e) { return e->Open(this, filter, sort); });
}
HRESULT Package::MakeThumbnail(const char* imageFile, BOOL replicate) {
  // The number is read from the selected row first, so without a readable selection the error is
  // returned and no picture is made.
  LONG id = -1;
  const HRESULT hr = GetPackageId(&id);
  if (FAILED(hr)) return hr;
  return MakePackageThumbnail(root_, id, imageFile, replicate);
}

HRESULT Package::AddContentsFrom(LONG sourcePackageID, SHORT sourceOrder, SHORT position,
                                 IAVDBContents** out) {
  if (out) *out = nullptr;
  return Guard([&] {
    CDaoDatabase* db = Db();
    const CString mySelect = Str(IDS_MY_SELECT);
    const LONG id = SelectedId();
    const SHORT n = GetNextPosition(db, id);
    // Position 0 means append. With three contents n is 4, so 0 becomes 4 and the accepted range
    // is 1 to 4, where 4 is the place behind the last content; -1 and 5 fail.
    if (position == 0) position = n;
    if (position < 1 || position > n) return E_FAIL;
    // No result is kept: the call stands here so that a source position it cannot find ends the
    // method before the transaction begins.
    FindContentAt(db, sourcePackageID, sourceOrder);
    Transaction t(root_);
    CopyContentTo(db, sourcePackageID, sourceOrder, id, position);
    // A package that takes in a content from elsewhere gets the "My Select" kind, whatever kind it
    // had.
    SetPackageKind(db, id, mySelect);
    ComPtr<IAVDBContents> object;
    // The object is built before the commit, so if it cannot select the new position the inserted
    // row is undone as well. A caller that passes no pointer skips this step.
    if (out) {
      check_hresult(CreateContents(reinterpret_cast<IAVDBContents**>(object.out())));
      check_hresult(object->SelectByOrder(position, 0));
    }
    t.Commit();
    if (out) *out = object.detach();
    return S_OK;
  });
}

HRESULT Package::AddContentsFromNamedPackage(const char* sourcePackageName, SHORT sourceOrder,
                                             SHORT position, IAVDBContents** out) {
  if (out) *out = nullptr;
  LONG source = -1;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    // The 0 means look up and do not add, so an unknown name fails here and creates no empty
    // package.
    source = FindOrAddPackage(Db(), sourcePackageName, 0);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return AddContentsFrom(source, sourceOrder, position, out);
}

HRESULT Package::AddContentsById(LONG contentsID, SHORT position, IAVDBContents** out) {
  if (out) *out = nullptr;
  return Guard([&] {
    CDaoDatabase* db = Db();
    if (!db) return E_FAIL;
    LONG sourcePackage = -1;
    SHORT sourceOrder = 0;
    {
      CDaoRecordset rs(db);
      rs.m_strFilter = CString::Formatted("%s = %ld", Str(IDS_CONTENTS_ID).c_str(),
                                          static_cast<long>(contentsID));
      // A content is copied by way of a position that uses it, and the sort decides which one. If
      // it is at position 2 of package 4 and position 5 of package 3, the copy starts from package
      // 3, position 5.
      rs.m_strSort = Str(IDS_PACKAGE_ID) + ", " + Str(IDS_ORDER);
      rs.Open(dbOpenDynaset, Str(IDS_BELONG_SQL), kReadOnly);
      // An empty set means that no position uses this content, so there is nothing to copy from.
      if (rs.IsBOF()) return E_FAIL;
      sourcePackage = static_cast<LONG>(rs.GetValue(rs.FieldIndex("[package ID]")).as_integer());
      sourceOrder = static_cast<SHORT>(rs.GetValue(rs.FieldIndex("[order]")).as_integer());
      rs.Close();
    }
    const LONG id = SelectedId();
    const SHORT n = GetNextPosition(db, id);
    if (position == 0) position = n;
    if (position < 1 || position > n) return E_FAIL;
    Transaction t(root_);
    CopyContentTo(db, sourcePackage, sourceOrder, id, position);
    SetPackageKind(db, id, Str(IDS_MY_SELECT));
    // The new position plays the whole content.
    db->Execute(
        CString::Formatted(
            "UPDATE [order] SET [start (sec)] = NULL, [start (fmt-unit)] = NULL, "
            "[length (sec)] = NULL, [length (fmt-unit)] = NULL WHERE [package ID] = %ld AND "
            "[order] = %hd",
            static_cast<long>(id), position),
        dbFailOnError);
    // The position's own length has just been cleared, so the package's length is worked out after
    // that update and not before it.
    RecomputePackageLength(db, id);
    ComPtr<IAVDBContents> object;
    if (out) {
      check_hresult(CreateContents(reinterpret_cast<IAVDBContents**>(object.out())));
      check_hresult(object->SelectByOrder(position, 0));
    }
    t.Commit();
    if (out) *out = object.detach();
    return S_OK;
  });
}

HRESULT Package::QueryContents(const char* filter, const char* sort, AVDBRecordOfContents** out,
                               LONG mask, LONG* count) {
  return QueryRecords(
      out, count,
      [&] {
        const CString column = Str(IDS_PACKAGE_ID);
        // SelectedId opens and closes the package's own set; the contents are then read through a
        // separate one.
        const LONG id = SelectedId();
        auto rs = std::make_unique<CDaoContents>(Db());
        // The caller's filter is combined with the package condition, which keeps the result to
        // contents of this package.
        rs->m_strFilter = WithFilter(
            CString::Formatted("%s = %ld", column.c_str(), static_cast<long>(id)), filter);
        rs->m_strSort = sort ? sort : "";
        rs->Open(dbOpenSnapshot, nullptr, kReadOnly);
        return rs;
      },
      [&](AVDBRecordOfContents* r, CDaoContents& rs) {
        return CopyContentsRecord(r, mask, rs, this);
      },
      [](AVDBRecordOfContents* r) {
        // Cleans up records already filled when the query cannot be finished. With the object bit
        // set they also hold a reference, which has to be released here.
        FreeContentsTexts(r);
        if (r->contents) r->contents->Release();
      });
}

HRESULT Package::FreeContents(AVDBRecordOfContents** array, LONG count) {
  // Nothing to free counts as success. The count must be the one QueryContents gave, since it
  // decides how many records have their texts freed before the array goes.
  if (!array || !*array) return S_OK;
  for (LONG i = 0; i < count; ++i) FreeContentsTexts(&(*array)[i]);
  CoTaskMemFree(*array);
  return S_OK;
}

// ---------------------------------------------------------------- package URL

PkgURL::~PkgURL() {
  DropSet(rs_);
  if (package_) package_->Release();
}

HRESULT PkgURL::Attach(IAVDBPackage* package) {
  // The package must itself be attached, because its root supplies the database for the record
  // set.
  if (!package || !package->GetRoot()) return E_INVALIDARG;
  if (HRESULT hr = RenewSet(rs_, package->GetRoot()->GetDatabase()); FAILED(hr)) return hr;
  Hold(package_, package);
  return S_OK;
}

void PkgURL::OpenSelection() {
  if (!rs_ || !Db()) throw_hresult(E_FAIL);
  // The set follows its root's current database (opening the root again replaces it).
  ReopenSelection(*rs_, Db(), filter_, sort_, SelectionOptions(flags_));
}

HRESULT PkgURL::SelectByOrder(LONG order, LONG flags) {
  // As with a package, a second selection is refused.
  if (!filter_.empty() || !package_) return E_FAIL;
  return Guard([&] {
    const CString idColumn = Str(IDS_PACKAGE_ID), orderColumn = Str(IDS_URL_ORDER);
    LONG id = -1;
    check_hresult(package_->GetPackageId(&id));
    Transaction outer(package_->GetRoot());
    // A new entry is made only for order 0 together with the create flag. Any other order is taken
    // as given, and the flag then adds no row.
    if ((flags & AVDB_SELECT_CREATE) && order == 0) {
      const LONG position = GetNextURLPosition(Db(), id);
      Transaction inner(package_->GetRoot());
      CloseQuietly(rs_.get());
      rs_->m_pDatabase = Db();
      // The set is opened with a package number of -1, which no entry is expected to have, because
      // it is needed for adding a row and not for reading any.
      rs_->m_strFilter = CString::Formatted("%s = -1", idColumn.c_str());
      rs_->m_strSort.clear();
      rs_->Open(dbOpenDynaset, nullptr, 0x220);
      // Closes the set if one of the following steps throws, so rs_ is not left open on the filter
      // used for adding.
      const CloseOnExit closing{*rs_};
      rs_->AddNew();
      rs_->m_packageID = id;
      rs_->m_order = position;
      rs_->SetFieldNull(&rs_->m_url);
      rs_->Update();
      rs_->Close();
      inner.Commit();
      // From here the new entry is selected like an existing one. For package 7 and a returned
      // position of 3, the filter below asks for 7 and 3.
      order = position;
    }
    CString filter;
    filter.Format("%s = %ld AND %s = %ld", idColumn.c_str(), static_cast<long>(id),
                  orderColumn.c_str(), static_cast<long>(order));
    outer.Commit();
    // The selection is stored after the commit, so a failure up to that point leaves the object
    // unselected and open to another try.
    filter_ = filter;
    sort_.clear();
    flags_ = flags;
    return S_OK;
  });
}

HRESULT PkgURL::IsSelected(BOOL* selected) { return Answer(selected, !filter_.empty()); }

HRESULT PkgURL::IsDeleted(BOOL* deleted) { return SelectionDeleted(rs_.get(), deleted); }

HRESULT PkgURL::SetRecord(const AVDBRecordOfPkgURL* record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenSelection();
    rs_->Edit();
    if (mask & 0x1) rs_->m_packageID = record->packageID;
    if (mask & 0x2) rs_->m_order = record->order;
    // A null text is stored as an empty string here, unlike a package's memo, where it becomes
    // NULL.
    if (mask & 0x4) rs_->m_title = record->title ? record->title : "";
    if (mask & 0x8) rs_->m_url = record->url ? record->url : "";
    rs_->Update();
    rs_->Close();
    return S_OK;
  });
}

HRESULT PkgURL::GetRecord(AVDBRecordOfPkgURL** record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenSelection();
    // The start values are what the caller sees for fields outside the mask: -1 for the numbers
    // and null for the texts.
    return HandOutRecord(
        record, rs_.get(), AVDBRecordOfPkgURL{-1, -1, nullptr, nullptr},
        [&](AVDBRecordOfPkgURL& r) {
          bool ok = true;
          if (mask & 0x1) r.packageID = rs_->m_packageID;
          if (mask & 0x2) r.order = rs_->m_order;
          if (mask & 0x4) ok = (r.title = platform::com::task_strdup(rs_->m_title)) != nullptr;
          // The address is copied only if the title was. This copier does not tidy up after
          // itself, so the clean-up passed below frees the texts along with the record.
          if ((mask & 0x8) && ok) ok = (r.url = platform::com::task_strdup(rs_->m_url)) != nullptr;
          return ok ? S_OK : E_OUTOFMEMORY;
        },
        [&](AVDBRecordOfPkgURL* r) { FreeRecord(&r); });
  });
}

HRESULT PkgURL::FreeRecord(AVDBRecordOfPkgURL** record) {
  return FreeHandedOut(record, [](AVDBRecordOfPkgURL* r) {
    if (r->title) CoTaskMemFree(r->title);
    if (r->url) CoTaskMemFree(r->url);
  });
}

HRESULT PkgURL::Delete() {
  return Guard([&] {
    OpenSelection();
    // Both numbers are copied out because the set is closed before DeleteURLAt changes the
    // entries.
    const LONG id = rs_->m_packageID, order = rs_->m_order;
    rs_->Close();
    // The later entries move up in the same transaction as the deletion.
    Transaction t(package_->GetRoot());
    DeleteURLAt(Db(), id, order);
    t.Commit();
    return S_OK;
  });
}

}  // namespace catalogfacade
