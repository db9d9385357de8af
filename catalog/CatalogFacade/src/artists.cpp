// The artist link, artist kind and artist name objects.
#include "artists.h"

#include <type_traits>

namespace catalogfacade {

namespace {

// Opens `rs` on `filter`; 0x800A0BCD (closed again) when it has no row.
void OpenOn(CDaoRecordset& rs, CDaoDatabase* db, const CString& filter, LONG flags) {
  // An object that is not attached has no database. The error is thrown, not returned, so callers
  // run this inside Guard.
  if (!db) throw_hresult(E_FAIL);
  ReopenSelection(rs, db, filter, CString(), SelectionOptions(flags));
}

bool Copy(char*& field, const CString& column, bool isNull) {
  // A Null column becomes an empty string and not a null pointer, so false means only that the
  // allocation failed.
  field = platform::com::task_strdup(isNull ? CString() : column);
  return field != nullptr;
}

// Clears the pointer as well, so a second call does nothing, and fields that were not filled in
// can be passed too.
void FreeText(char*& text) {
  if (text) CoTaskMemFree(text);
  text = nullptr;
}

}  // namespace

// The id of the kind or name row with that text (NULL or empty: the lowest free default
// text), added when missing.
template <typename Table>
LONG FindOrAddArtRow(CDaoDatabase* db, const char* text) {
  CString chosen = Empty(text)
                       ? MakeDefaultName(db, Table::kDefault, Table::kTable, Table::kTextColumn)
                       : CString(text);
  // An empty text would turn the filter below into a search for rows with an empty name.
  if (chosen.empty()) throw_hresult(E_FAIL);
  Table rs(db);
  rs.m_strFilter.Format("%s = '%s'", Table::kTextColumn, jet_quoted(chosen).c_str());
  // Opened for update because the same recordset adds the row when the search finds none.
  rs.Open(dbOpenDynaset, nullptr, kUpdate);
  const CloseOnExit closing{rs};
  LONG id = 0;
  // Right after opening, BOF means that the filter matched no row.
  if (!rs.IsBOF()) {
    id = rs.m_id;
  } else {
    rs.AddNew();
    rs.m_text = chosen;
    // The id is taken from the new record before Update: afterwards a DAO recordset does not stand
    // on the added row, so reading the id then could give another row's.
    id = static_cast<LONG>(rs.GetFieldValue(Table::kIdColumn).lVal);
    rs.Update();
  }
  rs.Close();
  return id;
}

LONG FindOrAddArtistKind(CDaoDatabase* db, const char* kind) {
  return FindOrAddArtRow<CDaoArtkindTable>(db, kind);
}
LONG FindOrAddArtistName(CDaoDatabase* db, const char* name) {
  return FindOrAddArtRow<CDaoArtnameTable>(db, name);
}

// Adds the link row alone, without looking for an equal one; AddLink makes that check before it
// calls this. With dbFailOnError a refused insert raises an error where it would otherwise pass
// unnoticed.
void InsertArtistLink(CDaoDatabase* db, LONG contentsID, LONG kindID, LONG nameID) {
  db->Execute(
      CString::Formatted(
          "INSERT INTO [artist] ([contents ID], [artist kind ID], [artist name ID]) VALUES "
          "(%ld, %ld, %ld)",
          static_cast<long>(contentsID), static_cast<long>(kindID), static_cast<long>(nameID)),
      dbFailOnError);
}

// ---------------------------------------------------------------- artist link

Artist::~Artist() {
  // The recordset works on the database reached through contents_, so it is dropped before that
  // reference is released.
  DropSet(rs_);
  if (contents_) contents_->Release();
}

// Ties the object to one content, whose package and root must both be there, since the database is
// reached through them. contents_ changes only once the recordset has been renewed, so a failure
// keeps the earlier one. The selection in filter_ is not touched.
HRESULT Artist::Attach(IAVDBContents* contents) {
  if (!contents || !contents->GetPackage() || !contents->GetPackage()->GetRoot())
    return E_INVALIDARG;
  if (HRESULT hr = RenewSet(rs_, contents->GetPackage()->GetRoot()->GetDatabase()); FAILED(hr))
    return hr;
  Hold(contents_, contents);
  return S_OK;
}

IAVDBRoot* Artist::Root() const {
  return contents_ && contents_->GetPackage() ? contents_->GetPackage()->GetRoot() : nullptr;
}

// Adds a link from the content to a kind and a name and returns its id. Kind and name rows are
// reused when their text exists and added when not, in the same transaction as the link, so all of
// them are committed together.
LONG Artist::AddLink(LONG contentsID, const char* kind, const char* name) {
  CDaoDatabase* db = Db();
  // With a null kind or name the check is not needed: FindOrAddArtRow then adds a row under a free
  // default text, and no link can point to that row yet.
  if (kind && name) {
    CDaoArtist rs(db);
    rs.m_strFilter.Format("(%s = %ld) AND (%s = '%s') AND (%s = '%s')",
                          Str(IDS_CONTENTS_ID).c_str(), static_cast<long>(contentsID),
                          Str(IDS_KIND).c_str(), jet_quoted(kind).c_str(), Str(IDS_NAME).c_str(),
                          jet_quoted(name).c_str());
    rs.Open(dbOpenDynaset, nullptr, kReadOnly);
    const bool exists = !rs.IsBOF();
    rs.Close();
    // Reports the duplicate with the database's own duplicate-key code.
    if (exists) throw_hresult(dao_scode(dao_error::kDuplicateKey));
  }
  Transaction t(Root());
  const LONG kindID = FindOrAddArtistKind(db, kind);
  const LONG nameID = FindOrAddArtistName(db, name);
  InsertArtistLink(db, contentsID, kindID, nameID);
  CDaoRecordset last(db);
  // Takes the highest id as that of the row just added. It is read before Commit, while the insert
  // is still part of the open transaction.
  last.Open(dbOpenSnapshot, "SELECT max([artist ID]) FROM [artist]", dbReadOnly);
  const LONG id = static_cast<LONG>(last.GetValue(0).as_integer());
  last.Close();
  t.Commit();
  return id;
}

template <typename Find>
HRESULT Artist::SelectLink(LONG flags, const char* kind, const char* name, Find&& find) {
  // An object is selected once: a filter that is already set makes each later selection fail, as
  // does a missing Attach. The filter and flags set below are what the other methods reopen the
  // row with.
  if (!filter_.empty() || !contents_) return E_FAIL;
  return Guard([&] {
    LONG contentsID = -1;
    check_hresult(contents_->GetContentsId(&contentsID));
    LONG id = -1;
    // Creating uses the texts and does not call find; otherwise find must supply the id of an
    // existing link, and its failure leaves the object unselected.
    if (flags & AVDB_SELECT_CREATE)
      id = AddLink(contentsID, kind, name);
    else if (HRESULT hr = find(contentsID, id); FAILED(hr))
      return hr;
    // The filter names the link's own id, however it was found, so the selection still holds after
    // SetRecord gives the link another kind or name.
    filter_.Format("%s = %ld", Str(IDS_ARTIST_ID).c_str(), static_cast<long>(id));
    flags_ = flags;
    return S_OK;
  });
}

// Looks for the content's link with these two ids. With AVDB_SELECT_CREATE the ids are not used:
// null texts go to AddLink, which gives the new link a kind and a name under default texts.
HRESULT Artist::SelectByIds(LONG artistKindID, LONG artistNameID, LONG flags) {
  return SelectLink(flags, nullptr, nullptr, [&](LONG contentsID, LONG& id) {
    CDaoRecordset rs(Db());
    rs.Open(
        dbOpenSnapshot,
        CString::Formatted(
            "SELECT [artist ID] FROM [artist] WHERE ([contents ID] = %ld) AND ([artist kind ID] = "
            "%ld) AND ([artist name ID] = %ld)",
            static_cast<long>(contentsID), static_cast<long>(artistKindID),
            static_cast<long>(artistNameID)),
        dbReadOnly);
    // No such link: the failure is returned through SelectLink, which then sets no filter.
    if (rs.IsEOF()) return E_FAIL;
    id = static_cast<LONG>(rs.GetValue(0).as_integer());
    return S_OK;
  });
}

// Finds the content's link by the texts of its kind and name, or adds it when AVDB_SELECT_CREATE
// is given. Without that flag a missing kind or name is not added; the search just fails.
HRESULT Artist::SelectByNames(const char* kind, const char* name, LONG flags) {
  return SelectLink(flags, kind, name, [&](LONG contentsID, LONG& id) {
    CDaoArtist rs(Db());
    rs.m_strFilter.Format("(%s = %ld) AND (%s = '%s') AND (%s = '%s')",
                          Str(IDS_CONTENTS_ID).c_str(), static_cast<long>(contentsID),
                          Str(IDS_KIND).c_str(), jet_quoted(kind).c_str(), Str(IDS_NAME).c_str(),
                          jet_quoted(name).c_str());
    rs.Open(dbOpenDynaset, nullptr, kReadOnly);
    if (rs.IsBOF()) {
      rs.Close();
      return E_FAIL;
    }
    // Copied before Close, while the fields still belong to the found row.
    id = rs.m_artistID;
    rs.Close();
    return S_OK;
  });
}

HRESULT Artist::Delete() {
  return Guard([&] {
    // Opening the selection first makes a link that has gone meanwhile an error; the DELETE below
    // would simply match nothing.
    OpenOn(*rs_, Db(), filter_, flags_);
    const LONG id = rs_->m_artistID;
    rs_->Close();
    if (flags_ & AVDB_SELECT_READONLY) return dao_scode(dao_error::kReadOnly);
    // Only the link row is deleted. The kind and name rows stay, as other links may use them.
    Db()->Execute(
        CString::Formatted("DELETE FROM [artist] WHERE [artist ID] = %ld", static_cast<long>(id)),
        dbFailOnError);
    // filter_ is kept, so IsSelected still answers TRUE after a deletion, while later calls that
    // open the selection find no row.
    deleted_ = true;
    return S_OK;
  });
}

HRESULT Artist::SetRecord(const AVDBRecordOfArtist* record, LONG mask) {
  // Bit 0x1 is the contents ID, which GetRecord can read but which cannot be changed here.
  if (mask & 0x1) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    CDaoDatabase* db = Db();
    OpenOn(*rs_, db, filter_, flags_);
    const LONG id = rs_->m_artistID;
    // Starts from the current ids, so a part whose bit is not set in the mask is written back
    // unchanged.
    LONG kindID = rs_->m_artistKindID, nameID = rs_->m_artistNameID;
    rs_->Close();
    if (flags_ & AVDB_SELECT_READONLY) return dao_scode(dao_error::kReadOnly);
    // A kind and a name by text (an empty text stands as it is).
    if (mask & 0x2)
      kindID = FindOrAddArtRow<CDaoArtkindTable>(db, record->kind ? record->kind : "");
    // A new name points the link to another name row and does not rewrite the old one, so other
    // links with the old name keep it.
    if (mask & 0x4)
      nameID = FindOrAddArtRow<CDaoArtnameTable>(db, record->name ? record->name : "");
    // The reference title and URL stand in the name row, not in the link, so a change shows in
    // each link that uses this name. When bit 0x4 is set too, nameID is already the new name, and
    // that row gets them.
    if (mask & (0x8 | 0x10)) {
      CDaoArtnameTable rs(db);
      OpenOn(rs, db,
             CString::Formatted("%s = %ld", Str(IDS_ARTIST_NAME_ID).c_str(),
                                static_cast<long>(nameID)),
             0);
      const CloseOnExit closing{rs};
      rs.Edit();
      if (mask & 0x8) {
        // A null pointer stores Null, while an empty string is stored as text; the URL below
        // follows the same rule.
        if (record->reftitle)
          rs.m_reftitle = record->reftitle;
        else
          rs.SetFieldNull(&rs.m_reftitle);
      }
      if (mask & 0x10) {
        if (record->refurl)
          rs.m_refurl = record->refurl;
        else
          rs.SetFieldNull(&rs.m_refurl);
      }
      rs.Update();
      rs.Close();
    }
    // An UPDATE that matches no row is not an error, so the link is looked up again and its
    // absence reported as E_FAIL.
    CDaoRecordset check(db);
    check.Open(dbOpenSnapshot,
               CString::Formatted("SELECT count(*) FROM [artist] WHERE [artist ID] = %ld",
                                  static_cast<long>(id)),
               dbReadOnly);
    const bool exists = check.GetValue(0).as_integer() > 0;
    check.Close();
    if (!exists) return E_FAIL;
    db->Execute(
        CString::Formatted(
            "UPDATE [artist] SET [artist kind ID] = %ld, [artist name ID] = %ld WHERE [artist "
            "ID] = %ld",
            static_cast<long>(kindID), static_cast<long>(nameID), static_cast<long>(id)),
        dbFailOnError);
    return S_OK;
  });
}

// Reads the selected link afresh and hands the caller a new record with the fields named by the
// mask. The texts are separate allocations, so the record has to go back through FreeRecord.
HRESULT Artist::GetRecord(AVDBRecordOfArtist** record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenOn(*rs_, Db(), filter_, flags_);
    CDaoArtist& rs = *rs_;
    return HandOutRecord(
        record, &rs, AVDBRecordOfArtist{},
        [&](AVDBRecordOfArtist& r) {
          // Copy stands before && so that it still runs after an earlier failure. Fields outside
          // the mask stay null from the empty record, which FreeText skips, so a partly filled
          // record can be released too.
          bool ok = true;
          if (mask & 0x1) r.contentsID = rs.m_contentsID;
          if (mask & 0x2) ok = Copy(r.kind, rs.m_kind, rs.IsFieldNull(&rs.m_kind)) && ok;
          if (mask & 0x4) ok = Copy(r.name, rs.m_name, rs.IsFieldNull(&rs.m_name)) && ok;
          if (mask & 0x8)
            ok = Copy(r.reftitle, rs.m_reftitle, rs.IsFieldNull(&rs.m_reftitle)) && ok;
          if (mask & 0x10) ok = Copy(r.refurl, rs.m_refurl, rs.IsFieldNull(&rs.m_refurl)) && ok;
          return ok ? S_OK : E_OUTOFMEMORY;
        },
        [&](AVDBRecordOfArtist* r) { FreeRecord(&r); });
  });
}

// Releases the four texts that GetRecord may have allocated; those left null by the mask are
// skipped.
HRESULT Artist::FreeRecord(AVDBRecordOfArtist** record) {
  return FreeHandedOut(record, [](AVDBRecordOfArtist* r) {
    FreeText(r->kind);
    FreeText(r->name);
    FreeText(r->reftitle);
    FreeText(r->refurl);
  });
}

HRESULT Artist::IsSelected(BOOL* selected) { return Answer(selected, !filter_.empty()); }

HRESULT Artist::IsDeleted(BOOL* deleted) { return Answer(deleted, deleted_); }

// ---------------------------------------------------------------- kinds and names

template <typename I, typename R, typename Table>
ArtRow<I, R, Table>::~ArtRow() {
  // Same order as in Artist: the recordset goes before the root that gives it its database.
  DropSet(rs_);
  if (root_) root_->Release();
}

// ArtRow serves kinds and names with the same code. Table supplies what differs: the table and
// column names, the default text, and how a record is written, read and freed. As in Artist, an
// object is attached first and then selected once.
template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::Attach(IAVDBRoot* root) {
  if (!root) return E_INVALIDARG;
  if (HRESULT hr = RenewSet(rs_, root->GetDatabase()); FAILED(hr)) return hr;
  Hold(root_, root);
  return S_OK;
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::SelectById(LONG id, LONG flags) {
  if (!filter_.empty() || !Db()) return E_FAIL;
  return Guard([&] {
    // Creating ignores the given id: a row with a default text is added, and its id takes the
    // place of the argument.
    if (flags & AVDB_SELECT_CREATE) {
      Transaction t(root_);
      id = FindOrAddArtRow<Table>(Db(), nullptr);
      t.Commit();
    }
    // The row is not looked up here. An id that does not exist is accepted now and fails in the
    // first method that opens the selection.
    filter_.Format("%s = %ld", Table::kIdColumn, static_cast<long>(id));
    flags_ = flags;
    return S_OK;
  });
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::SelectByName(const char* text, LONG flags) {
  if (!filter_.empty() || !Db()) return E_FAIL;
  return Guard([&] {
    if (flags & AVDB_SELECT_CREATE) {
      // FindOrAddArtRow would quietly reuse an existing row, so a text already taken is refused
      // here first. An empty text needs no check, because it is replaced by a free default text.
      if (!Empty(text)) {
        Table rs(Db());
        rs.m_strFilter.Format("%s = '%s'", Table::kTextColumn, jet_quoted(text).c_str());
        rs.Open(dbOpenDynaset, nullptr, kReadOnly);
        const bool exists = !rs.IsBOF();
        rs.Close();
        if (exists) return E_FAIL;
      }
      Transaction t(root_);
      const LONG id = FindOrAddArtRow<Table>(Db(), text);
      t.Commit();
      // The new row is held by its id, so the selection outlasts a change of its text.
      filter_.Format("%s = %ld", Table::kIdColumn, static_cast<long>(id));
    } else {
      // Without creating, the selection is the text itself: each later call opens whichever row
      // bears it then, and nothing is checked now.
      filter_.Format("%s = '%s'", Table::kTextColumn, jet_quoted(text).c_str());
    }
    flags_ = flags;
    return S_OK;
  });
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::Delete() {
  return Guard([&] {
    OpenOn(*rs_, Db(), filter_, flags_);
    // Deletes the row through the recordset itself, which OpenOn has opened with the options that
    // follow from flags_.
    rs_->Delete();
    rs_->Close();
    deleted_ = true;
    return S_OK;
  });
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::SetRecord(const R* record, LONG mask) {
  // As for a link, bit 0x1 is refused before anything is opened.
  if (mask & 0x1) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenOn(*rs_, Db(), filter_, flags_);
    const CloseOnExit closing{*rs_};
    // Edit has to come before Table::Write changes the fields, and Update stores them; if one of
    // them throws, the guard above closes the recordset.
    rs_->Edit();
    Table::Write(*rs_, *record, mask);
    rs_->Update();
    rs_->Close();
    return S_OK;
  });
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::GetRecord(R** record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    OpenOn(*rs_, Db(), filter_, flags_);
    return HandOutRecord(
        record, rs_.get(), R{},
        [&](R& r) { return Table::Read(*rs_, r, mask, Copy) ? S_OK : E_OUTOFMEMORY; },
        [&](R* r) { FreeRecord(&r); });
  });
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::FreeRecord(R** record) {
  return FreeHandedOut(record, [](R* r) { Table::Free(*r, FreeText); });
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::IsSelected(BOOL* selected) {
  return Answer(selected, !filter_.empty());
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::IsDeleted(BOOL* deleted) {
  return Answer(deleted, deleted_);
}

template <typename I, typename R, typename Table>
HRESULT ArtRow<I, R, Table>::IsReferenced(BOOL* referenced) {
  if (!referenced) return E_POINTER;
  *referenced = FALSE;
  // The answer is FALSE beforehand, so it means "unused" only when the call also succeeds; after
  // an error it says nothing.
  return Guard([&] {
    // The selected row's own id, read now: a kind or name is never reported unused
    // merely because nothing was read from it yet.
    OpenOn(*rs_, Db(), filter_, flags_ | AVDB_SELECT_READONLY);
    // The id comes from the row because filter_ may hold a text, when the object was selected by
    // name.
    const LONG id = rs_->m_id;
    rs_->Close();
    CDaoRecordset rs(Db());
    rs.Open(dbOpenSnapshot,
            CString::Formatted("SELECT count(*) FROM [artist] WHERE %s = %ld", Table::kIdColumn,
                               static_cast<long>(id)),
            dbReadOnly);
    *referenced = rs.GetValue(0).as_integer() > 0;
    return S_OK;
  });
}

// The member functions are defined in this source file, so these lines generate the code that
// other files link against. A further table would need its own line here.
template class ArtRow<IAVDBArtkind, AVDBRecordOfArtkind, CDaoArtkindTable>;
template class ArtRow<IAVDBArtname, AVDBRecordOfArtname, CDaoArtnameTable>;

}  // namespace catalogfacade

namespace catalogfacade {

namespace {

CDaoDatabase* DatabaseOf(IAVDBRoot* root) { return root ? root->GetDatabase() : nullptr; }
// Overloaded for both kinds of parent, so that Open can be written once. A missing package or root
// gives null, which Open turns into E_INVALIDARG.
CDaoDatabase* DatabaseOf(IAVDBContents* contents) {
  return contents && contents->GetPackage() && contents->GetPackage()->GetRoot()
             ? contents->GetPackage()->GetRoot()->GetDatabase()
             : nullptr;
}

}  // namespace

template <typename I, typename Parent, typename Item>
EnumArtRows<I, Parent, Item>::~EnumArtRows() {
  DropSet(rs_);
  if (parent_) parent_->Release();
}

template <typename I, typename Parent, typename Item>
HRESULT EnumArtRows<I, Parent, Item>::Open(Parent* parent, const char* filter, const char* sort) {
  CDaoDatabase* db = DatabaseOf(parent);
  if (!db) return E_INVALIDARG;
  // The old rows go first, so after a failed Open there is nothing left to enumerate, although
  // parent_ still holds the earlier parent.
  DropSet(rs_);
  const HRESULT hr = Guard([&] {
    CString built, table;
    // Links are enumerated for one content: for ID 7 the filter is the contents ID column = 7,
    // with the caller's filter added. Kinds and names hang on the root, so there the caller's
    // filter stands alone and null means the whole table.
    if constexpr (std::is_same_v<Parent, IAVDBContents>) {
      LONG contentsID = -1;
      check_hresult(parent->GetContentsId(&contentsID));
      built.Format("%s = %ld", Str(IDS_CONTENTS_ID).c_str(), static_cast<long>(contentsID));
      built = WithFilter(built, filter);
      table = "[artist]";
    } else {
      built = filter ? filter : "";
      table = std::is_same_v<Item, IAVDBArtkind> ? "[artkind]" : "[artname]";
    }
    OpenRows<CDaoRecordset>(rs_, db, built, sort, table);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The parent is kept because Next attaches each object it creates to it.
  Hold(parent_, parent);
  return S_OK;
}

template <typename I, typename Parent, typename Item>
HRESULT EnumArtRows<I, Parent, Item>::Next(ULONG count, Item** items, LONG* fetched) {
  return NextObjects(rs_.get(), count, items, fetched, false, [&](ComPtr<Item>& object) {
    // Columns are looked up by name, since the recordset is a plain CDaoRecordset without typed
    // members.
    auto value = [&](const char* column) {
      return static_cast<LONG>(rs_->GetValue(rs_->FieldIndex(column)).as_integer());
    };
    // Item decides what is built from a row. Attach must come before the selection, which fails on
    // an object without a parent. SelectByIds reads the link again, so a link deleted since Open
    // ends in an error here.
    if constexpr (std::is_same_v<Item, IAVDBArtist>) {
      check_hresult(Create(CLSID_AVDBArtist, object));
      check_hresult(object->Attach(parent_));
      check_hresult(object->SelectByIds(value("[artist kind ID]"), value("[artist name ID]"),
                                        AVDB_SELECT_ENUM));
    } else if constexpr (std::is_same_v<Item, IAVDBArtkind>) {
      check_hresult(Create(CLSID_AVDBArtkind, object));
      check_hresult(object->Attach(parent_));
      // Unlike the link above, this only sets the filter; the row is not read until the object is
      // used.
      check_hresult(object->SelectById(value("[artist kind ID]"), AVDB_SELECT_ENUM));
    } else {
      check_hresult(Create(CLSID_AVDBArtname, object));
      check_hresult(object->Attach(parent_));
      check_hresult(object->SelectById(value("[artist name ID]"), AVDB_SELECT_ENUM));
    }
  });
}

template <typename I, typename Parent, typename Item>
HRESULT EnumArtRows<I, Parent, Item>::Skip(LONG rows) {
  // Works on the same recordset as Next, so the two share one position.
  return SkipRows(rs_.get(), rows);
}

template <typename I, typename Parent, typename Item>
HRESULT EnumArtRows<I, Parent, Item>::Reset() {
  return ResetRows(rs_.get());
}

// Parent picks the branch in Open and Item the one in Next, so the two must fit: links go with a
// content, kinds and names with the root.
template class EnumArtRows<IAVDBEnumArtist, IAVDBContents, IAVDBArtist>;
template class EnumArtRows<IAVDBEnumArtkind, IAVDBRoot, IAVDBArtkind>;
template class EnumArtRows<IAVDBEnumArtname, IAVDBRoot, IAVDBArtname>;

}  // namespace catalogfacade
