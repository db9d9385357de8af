// The history object and the history enumerator.
#include "history.h"

namespace catalogfacade {

namespace {

// The id of the user of that name ("[name] IS NULL" for none), added when missing.
LONG FindOrAddUser(CDaoDatabase* db, const char* name) {
  // Matches a name to its row and returns that row's id, inserting a row only when nothing
  // matches. A null name needs IS NULL because in SQL a comparison with NULL by = never holds.
  CDaoRecordset rs(db);
  const CString filter = name ? CString::Formatted("[name] = '%s'", jet_quoted(name).c_str())
                              : CString("[name] IS NULL");
  // The ascending order makes the lowest id win when several rows carry the same name, so repeated
  // calls settle on the same user.
  rs.Open(dbOpenSnapshot, "SELECT [user ID] FROM [user] WHERE " + filter + " ORDER BY [user ID]",
          dbReadOnly);
  if (!rs.IsEOF()) return static_cast<LONG>(rs.GetValue(0).as_integer());
  // Closed here because the same object is opened again below to read the new id.
  rs.Close();
  if (name)
    db->Execute(
        CString::Formatted("INSERT INTO [user] ([name]) VALUES ('%s')", jet_quoted(name).c_str()),
        dbFailOnError);
  else
    db->Execute("INSERT INTO [user] ([name]) VALUES (NULL)", dbFailOnError);
  // The insert does not report the id it produced, so the highest one is taken as the new row's.
  // This relies on new ids being larger than the existing ones.
  rs.Open(dbOpenSnapshot, "SELECT max([user ID]) FROM [user]", dbReadOnly);
  return static_cast<LONG>(rs.GetValue(0).as_integer());
}

}  // namespace

// The record set goes before the parents, since the database it works on is reached through them.
History::~History() {
  DropSet(rs_);
  if (package_) package_->Release();
  if (contents_) contents_->Release();
}

// Binds the object to a package or to one content's position; a given package wins and contents is
// then ignored. The record set is renewed before a parent is held, so a failure leaves the parents
// as they were.
HRESULT History::Attach(IAVDBPackage* package, IAVDBContents* contents) {
  IAVDBPackage* through = package ? package : contents ? contents->GetPackage() : nullptr;
  if (!through || !through->GetRoot()) return E_INVALIDARG;
  if (HRESULT hr = RenewSet(rs_, through->GetRoot()->GetDatabase()); FAILED(hr)) return hr;
  if (package)
    Hold(package_, package);
  else
    Hold(contents_, contents);
  return S_OK;
}

// Fixes which play the object stands for by building filter_, which the later calls open through
// SelectedId. It works once per object: a non-empty filter_ gives E_FAIL. Outside the create case
// the row is not looked up here, so an id that matches nothing shows up only when the record is
// used.
HRESULT History::Select(LONG historyID, LONG flags) {
  if (!filter_.empty() || (!package_ && !contents_)) return E_FAIL;
  return Guard([&] {
    const CString idColumn = Str(IDS_HISTORY_ID), packageColumn = Str(IDS_PACKAGE_ID),
                  orderColumn = Str(IDS_ORDER);
    if (flags & AVDB_SELECT_CREATE) {
      // Plays are added for a content's position only.
      if (package_) return E_INVALIDARG;
      CDaoDatabase* db = Db();
      LONG packageID = -1;
      SHORT order = 0;
      check_hresult(contents_->GetPackage()->GetPackageId(&packageID));
      check_hresult(contents_->GetOrder(&order));
      // The user and the play go in together.
      Transaction t(Package()->GetRoot());
      // A DAO failure while finding or adding the user is answered with a plain E_FAIL and does
      // not reach Guard.
      LONG user = -1;
      try {
        user = FindOrAddUser(db, "(Unknown)");
      } catch (const CDaoException&) {
        return E_FAIL;
      }
      {
        // An id already in the table refuses the creation. Otherwise historyID is not used any
        // further: the insert leaves the id column out and the database numbers the row. Asking
        // for -1 when the new row gets 41 therefore selects 41.
        CDaoRecordset rs(db);
        rs.Open(dbOpenSnapshot,
                CString::Formatted("SELECT count(*) FROM [history] WHERE %s = %ld",
                                   idColumn.c_str(), static_cast<long>(historyID)),
                dbReadOnly);
        if (rs.GetValue(0).as_integer() > 0) return E_FAIL;
      }
      db->Execute(
          CString::Formatted(
              "INSERT INTO [history] ([package ID], [order], [user ID]) VALUES (%ld, %hd, %ld)",
              static_cast<long>(packageID), order, static_cast<long>(user)),
          dbFailOnError);
      CDaoRecordset rs(db);
      rs.Open(dbOpenSnapshot, "SELECT max([history ID]) FROM [history]", dbReadOnly);
      const LONG added = static_cast<LONG>(rs.GetValue(0).as_integer());
      rs.Close();
      // The new id is read before the commit, so a failure in that query leaves without
      // committing. filter_ is set only after Commit has returned, so a creation that fails
      // earlier leaves the object unselected and Select may be called again.
      t.Commit();
      filter_.Format("%s = %ld", idColumn.c_str(), static_cast<long>(added));
    } else if (package_) {
      LONG packageID = -1;
      check_hresult(package_->GetPackageId(&packageID));
      // Both conditions must hold, so a play of another package is not found: play 7 asked for
      // through package 4 needs a row with id 7 and package 4. The read-only flag added below is
      // what Delete and SetRecord test.
      filter_.Format("(%s = %ld) AND (%s = %ld)", idColumn.c_str(), static_cast<long>(historyID),
                     packageColumn.c_str(), static_cast<long>(packageID));
      flags |= AVDB_SELECT_READONLY;
    } else {
      LONG packageID = -1;
      SHORT order = 0;
      check_hresult(contents_->GetPackage()->GetPackageId(&packageID));
      check_hresult(contents_->GetOrder(&order));
      // Package and position are written into the text as numbers, so the selection does not
      // follow the contents object if its position changes later.
      filter_.Format("(%s = %ld) AND (%s = %ld) AND (%s = %hd)", idColumn.c_str(),
                     static_cast<long>(historyID), packageColumn.c_str(),
                     static_cast<long>(packageID), orderColumn.c_str(), order);
    }
    flags_ = flags;
    return S_OK;
  });
}

// Reopens the selection on every call, so the fields are fresh from the database. The row is still
// open on return: GetRecord reads from it, while Delete and SetRecord close it before they go on.
LONG History::SelectedId() {
  if (!rs_ || !Db()) throw_hresult(E_FAIL);
  ReopenSelection(*rs_, Db(), filter_, CString(), kReadOnly);
  return rs_->m_historyID;
}

HRESULT History::Delete() {
  return Guard([&] {
    // Opening the selection first makes sure that the row can be reached under the full filter;
    // the statement below then needs the id alone.
    const LONG id = SelectedId();
    rs_->Close();
    // Through a package the history is only read.
    if (flags_ & AVDB_SELECT_READONLY) return dao_scode(dao_error::kReadOnly);
    Db()->Execute(
        CString::Formatted("DELETE FROM [history] WHERE [history ID] = %ld", static_cast<long>(id)),
        dbFailOnError);
    // Reached only when the statement did not throw. filter_ stays set, so IsSelected still
    // answers true for a deleted play.
    deleted_ = true;
    return S_OK;
  });
}

// Turns the masked fields into one UPDATE. Bits 0x1 and 0x2, package and position in GetRecord,
// are refused even when combined with others, so a play cannot be moved to another content.
HRESULT History::SetRecord(const AVDBRecordOfHistory* record, LONG mask) {
  if (mask & (0x1 | 0x2)) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    CDaoDatabase* db = Db();
    const LONG id = SelectedId();
    rs_->Close();
    if (flags_ & AVDB_SELECT_READONLY) return dao_scode(dao_error::kReadOnly);
    // Collects the assignments, separated by commas. It stays empty when no bit yields one, and
    // then no UPDATE runs and the call still succeeds.
    std::string sets;
    auto add = [&](const CString& part) {
      sets += (sets.empty() ? "" : ", ") + std::string(part.c_str());
    };
    if (mask & 0x4) {
      LONG user = -1;
      try {
        // May add a row to the user table; a null userName leads to the user whose name is NULL.
        user = FindOrAddUser(db, record->userName);
      } catch (const CDaoException&) {
        user = -1;  // the user stays as it was
      }
      if (user >= 0) add(CString::Formatted("[user ID] = %ld", static_cast<long>(user)));
    }
    if (mask & 0x8) {
      // A date whose status is not valid clears the column. The 17 digits let a double come back
      // unchanged.
      if (record->playDate.GetStatus() == COleDateTime::valid)
        add(CString::Formatted("[play date&time] = %.17g", record->playDate.m_dt));
      else
        add("[play date&time] = NULL");
    }
    // Negative values stand for "none" and are stored as NULL, while 0 is a real value. So -1
    // gives "[start (sec)] = NULL" and 12.5 gives "[start (sec)] = 12.5"; GetRecord turns NULL
    // back into -1.
    auto real = [&](const char* column, double value) {
      add(value < 0 ? CString::Formatted("%s = NULL", column)
                    : CString::Formatted("%s = %.17g", column, value));
    };
    auto whole = [&](const char* column, LONG value) {
      add(value < 0 ? CString::Formatted("%s = NULL", column)
                    : CString::Formatted("%s = %ld", column, static_cast<long>(value)));
    };
    if (mask & 0x10) real("[start (sec)]", record->startSec);
    if (mask & 0x20) whole("[start (fmt-unit)]", record->startFmtUnit);
    if (mask & 0x40) real("[length (sec)]", record->lengthSec);
    if (mask & 0x80) whole("[length (fmt-unit)]", record->lengthFmtUnit);
    if (!sets.empty())
      db->Execute(CString::Formatted("UPDATE [history] SET %s WHERE [history ID] = %ld",
                                     sets.c_str(), static_cast<long>(id)),
                  dbFailOnError);
    return S_OK;
  });
}

HRESULT History::GetRecord(AVDBRecordOfHistory** record, LONG mask) {
  if (!record) return E_POINTER;
  return Guard([&] {
    // Called for its effect of opening the row; the id it returns is not needed.
    SelectedId();
    CDaoHistory& rs = *rs_;
    // The callback fills a blank record, so fields outside the mask keep their initial values. The
    // last argument frees a record through FreeRecord, name included.
    return HandOutRecord(
        record, &rs, AVDBRecordOfHistory{},
        [&](AVDBRecordOfHistory& r) {
          bool ok = true;
          if (mask & 0x1) r.packageID = rs.m_packageID;
          if (mask & 0x2) r.order = rs.m_order;
          // A NULL name is handed out as an empty string, so a null pointer here can only mean
          // that the copy could not be allocated.
          if (mask & 0x4)
            ok = (r.userName = platform::com::task_strdup(
                      rs.IsFieldNull(&rs.m_name) ? CString() : rs.m_name)) != nullptr;
          if (mask & 0x8) r.playDate = rs.m_playDate;
          if (mask & 0x10) r.startSec = rs.IsFieldNull(&rs.m_startSec) ? -1.0 : rs.m_startSec;
          if (mask & 0x20) r.startFmtUnit = rs.IsFieldNull(&rs.m_startFmt) ? -1 : rs.m_startFmt;
          if (mask & 0x40) r.lengthSec = rs.IsFieldNull(&rs.m_lengthSec) ? -1.0 : rs.m_lengthSec;
          if (mask & 0x80) r.lengthFmtUnit = rs.IsFieldNull(&rs.m_lengthFmt) ? -1 : rs.m_lengthFmt;
          return ok ? S_OK : E_OUTOFMEMORY;
        },
        [&](AVDBRecordOfHistory* r) { FreeRecord(&r); });
  });
}

HRESULT History::FreeRecord(AVDBRecordOfHistory** record) {
  // Releases the name, which may be null when mask bit 0x4 was not asked for; the record itself is
  // left to FreeHandedOut.
  return FreeHandedOut(record, [](AVDBRecordOfHistory* r) {
    if (r->userName) CoTaskMemFree(r->userName);
  });
}

HRESULT History::IsSelected(BOOL* selected) { return Answer(selected, !filter_.empty()); }

HRESULT History::IsDeleted(BOOL* deleted) { return Answer(deleted, deleted_); }

// ---------------------------------------------------------------- enumerator

EnumHistory::~EnumHistory() {
  DropSet(rs_);
  if (package_) package_->Release();
  if (contents_) contents_->Release();
}

// Opens the rows of a package or of one position within it, narrowed by the caller's filter. The
// parent is held only after the rows have opened.
HRESULT EnumHistory::Open(IAVDBPackage* package, IAVDBContents* contents, const char* filter,
                          const char* sort) {
  IAVDBPackage* through = package ? package : contents ? contents->GetPackage() : nullptr;
  if (!through || !through->GetRoot() || !through->GetRoot()->GetDatabase()) return E_INVALIDARG;
  // The previous rows go first, so after a failed Open the enumerator does not go on with the old
  // ones.
  DropSet(rs_);
  const HRESULT hr = Guard([&] {
    const CString packageColumn = Str(IDS_PACKAGE_ID), orderColumn = Str(IDS_ORDER);
    LONG packageID = -1;
    check_hresult(through->GetPackageId(&packageID));
    CString built;
    if (package) {
      built.Format("%s = %ld", packageColumn.c_str(), static_cast<long>(packageID));
    } else {
      SHORT order = 0;
      check_hresult(contents->GetOrder(&order));
      // Position 2 of package 5 gives "(package column = 5) AND (order column = 2)", with the
      // column names taken from the string resources.
      built.Format("(%s = %ld) AND (%s = %hd)", packageColumn.c_str(), static_cast<long>(packageID),
                   orderColumn.c_str(), order);
    }
    OpenRows<CDaoRecordset>(rs_, through->GetRoot()->GetDatabase(), WithFilter(built, filter), sort,
                            "[history]");
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  if (package)
    Hold(package_, package);
  else
    Hold(contents_, contents);
  return S_OK;
}

// Gives each row its own History object, which selects the play by id and later reopens it by
// itself, independent of this enumerator's position.
HRESULT EnumHistory::Next(ULONG count, IAVDBHistory** items, LONG* fetched) {
  return NextObjects(rs_.get(), count, items, fetched, false, [&](ComPtr<IAVDBHistory>& object) {
    const LONG id = static_cast<LONG>(rs_->GetValue(rs_->FieldIndex("[history ID]")).as_integer());
    check_hresult(Create(CLSID_AVDBHistory, object));
    // The parent passed on decides the rights: plays listed through a package are read-only, those
    // listed through a position can be changed or deleted.
    check_hresult(object->Attach(package_, package_ ? nullptr : contents_));
    check_hresult(object->Select(id, package_ ? AVDB_SELECT_READONLY : AVDB_SELECT_ENUM));
  });
}

HRESULT EnumHistory::Skip(LONG rows) { return SkipRows(rs_.get(), rows); }

HRESULT EnumHistory::Reset() { return ResetRows(rs_.get()); }

}  // namespace catalogfacade
