// The row operations on packages, positions, contents and URL lists.
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <platform/text.h>
#include "facade.h"
#include "renumber.h"

namespace catalogfacade {

// ---------------------------------------------------------------- helpers

void CloseQuietly(CDaoRecordset* rs) {
  // A null pointer is accepted. A pending AddNew or Edit is cancelled before the close, so a
  // half-filled row is dropped rather than stored.
  if (!rs) return;
  platform::quietly("closing a record set", [&] {
    if (rs->IsOpen()) {
      if (rs->GetEditMode() != dbEditNone) rs->CancelUpdate();
      rs->Close();
    }
  });
}

// Closes the set, points it at a new filter and sort, and opens it again. On a normal return there
// is a current row, because an empty selection is closed and reported as kNoCurrentRecord. A null
// db keeps the database the set already has.
void ReopenSelection(CDaoRecordset& rs, CDaoDatabase* db, const CString& filter,
                     const CString& sort, int options, const char* source) {
  CloseQuietly(&rs);
  if (db) rs.m_pDatabase = db;
  // Filter and sort are read by Open, so they have to be in place before it runs.
  rs.m_strFilter = filter;
  rs.m_strSort = sort;
  rs.Open(dbOpenDynaset, source, options);
  if (rs.IsBOF()) {
    rs.Close();
    throw_hresult(kNoCurrentRecord);
  }
}

COleDateTime Now() { return COleDateTime::GetCurrentTime(); }

// Writes one value into the row being added or edited, so AddNew or Edit must come first. Integers
// go in as LONG, and kinds other than null, integer and real are written as text.
void SetValue(CDaoRecordset& rs, int index, const platform::dao::Value& value) {
  switch (value.kind) {
    case platform::dao::Value::Kind::kNull: rs.SetFieldValueNull(index); break;
    case platform::dao::Value::Kind::kInteger:
      rs.SetFieldValue(index, COleVariant(static_cast<LONG>(value.i)));
      break;
    case platform::dao::Value::Kind::kReal: rs.SetFieldValue(index, COleVariant(value.d)); break;
    default: rs.SetFieldValue(index, value.s.c_str());
  }
}

// A null or closed record set counts as not deleted and still gives S_OK. The result is cleared
// before the check, so a failure inside Guard leaves it FALSE.
HRESULT SelectionDeleted(CDaoRecordset* rs, BOOL* deleted) {
  if (!deleted) return E_POINTER;
  *deleted = FALSE;
  return Guard([&] {
    *deleted = rs && rs->IsOpen() && rs->IsDeleted();
    return S_OK;
  });
}

HRESULT SkipRows(CDaoRecordset* rs, LONG rows) {
  if (!rs) return E_FAIL;
  return Guard([&] {
    // Only the starting place is checked. A move that runs past either end still returns S_OK, so
    // callers have to test for the end themselves.
    if (rs->IsBOF() || rs->IsEOF()) return kNoCurrentRecord;
    rs->Move(rows);
    return S_OK;
  });
}

HRESULT ResetRows(CDaoRecordset* rs) {
  if (!rs) return E_FAIL;
  return Guard([&] {
    rs->Requery();
    // An empty set stands at both ends at once, and MoveFirst would fail there; resetting it is
    // still a success.
    if (!(rs->IsBOF() && rs->IsEOF())) rs->MoveFirst();
    return S_OK;
  });
}

// Throws when the string is not there. Most of these strings are column names pasted into SQL,
// where an empty one would yield a broken filter.
CString Str(UINT id) {
  CString s;
  if (!LoadModuleString(id, s)) throw_hresult(E_FAIL);
  return s;
}

// Ties a database transaction to a scope. The root is borrowed, not referenced, so it must outlive
// this object. If BeginTrans fails the constructor throws, no destructor runs, and so nothing is
// rolled back.
Transaction::Transaction(IAVDBRoot* root) : root_(root) {
  check_hresult(root_->BeginTrans());
  open_ = true;
}

Transaction::~Transaction() {
  // Reached with open_ still set when the scope is left by an exception or a return before Commit.
  if (open_) root_->Rollback();
}

void Transaction::Commit() {
  // Cleared before the call, so a commit that throws is not followed by a Rollback from the
  // destructor.
  open_ = false;
  check_hresult(root_->CommitTrans());
}

namespace {

// Shared opening step for the functions below. An empty result is no error here; callers test
// IsBOF or IsEOF and choose their own. Without sql the set reads its own default source.
void Open(CDaoRecordset& rs, const CString& filter, const CString& sort, int options,
          int type = dbOpenDynaset, const char* sql = nullptr) {
  // A set that is still open is refused, so a function that uses one set twice has to close it in
  // between, as CopyContentTo does.
  if (rs.IsOpen()) throw_hresult(E_FAIL);
  rs.m_strFilter = filter;
  rs.m_strSort = sort;
  rs.Open(type, sql, options);
}

// Takes lVal without looking at the variant's type, so the column must be a LONG counter. Callers
// use it between AddNew and Update, while the new row is the one being edited.
LONG CounterOf(CDaoRecordset& rs, const char* column) {
  COleVariant v = rs.GetFieldValue(column);
  return v.lVal;
}

// Builds a filter such as "column = 12". With the value -1 it serves as a filter that matches no
// row, which opens a table for adding without fetching what it holds.
CString Eq(UINT column, LONG value) {
  return CString::Formatted("%s = %ld", Str(column).c_str(), static_cast<long>(value));
}

// Selects one position of one package. The position is a SHORT to fit the %hd in the format, and
// negative positions work as well.
CString AtPosition(LONG packageID, SHORT position) {
  return CString::Formatted("(%s = %ld) AND (%s = %hd)", Str(IDS_PACKAGE_ID).c_str(),
                            static_cast<long>(packageID), Str(IDS_ORDER).c_str(), position);
}

}  // namespace

// ---------------------------------------------------------------- packages

LONG FindOrAddPkgkind(CDaoDatabase* db, const char* kind, int mode) {
  CDaoPkgkindTable rs(db);
  const CloseOnExit c{rs};
  // The whole table is opened and searched with FindFirst, so the same set can take the new row
  // when the kind is not found.
  Open(rs, "", "", kUpdate);
  const CString criteria =
      CString::Formatted("%s = '%s'", Str(IDS_KIND).c_str(), jet_quoted(kind).c_str());
  if (!rs.IsBOF() && rs.FindFirst(criteria)) return rs.m_packageKindID;
  // Only mode 1 may add a row; with another mode a missing kind is an error. FindOrAddPackage
  // follows the same rule.
  if (mode != 1) throw_hresult(E_FAIL);
  rs.AddNew();
  rs.m_kind = kind ? kind : "";
  // Read before Update, since afterwards the set is not positioned on the new row.
  const LONG id = CounterOf(rs, "[package kind ID]");
  rs.Update();
  return id;
}

LONG FindOrAddPackage(CDaoDatabase* db, const char* name, int mode) {
  // The kind first, so that the package table is opened once.
  {
    CDaoPackageTable rs(db);
    const CloseOnExit c{rs};
    // The name is quoted through jet_quoted, so an apostrophe in it does not end the literal. This
    // first look-up is read-only and its set is closed before anything is added.
    Open(rs, CString::Formatted("%s = '%s'", Str(IDS_NAME).c_str(), jet_quoted(name).c_str()), "",
         kReadOnly);
    if (!rs.IsBOF()) return rs.m_packageID;
  }
  if (mode != 1) throw_hresult(E_FAIL);
  // A package created by name alone gets the kind in IDS_MY_SELECT, and that kind is itself added
  // when it is not there yet.
  const LONG kind = FindOrAddPkgkind(db, Str(IDS_MY_SELECT), 1);
  CDaoPackageTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, -1), "", kUpdate);
  rs.AddNew();
  rs.m_name = name ? name : "";
  rs.m_packageKindID = kind;
  const LONG id = CounterOf(rs, "[package ID]");
  rs.Update();
  return id;
}

CString MakeDefaultPackageName(CDaoDatabase* db) {
  return MakeDefaultName(db, IDS_DEFAULT_PACKAGE, schema::package::kTable.name,
                         schema::package::name.name);
}

// Returns count unused names of the pattern's form, lowest numbers first, or an empty list when it
// cannot. It only reads, so the names stay free only until someone else stores one, and a caller
// needing several must ask for them in one call.
std::vector<CString> MakeDefaultNames(CDaoDatabase* db, UINT patternID, const char* table,
                                      const char* column, size_t count) {
  CString pattern;
  if (!LoadModuleString(patternID, pattern)) return {};
  // Names of the pattern's form, read once: the lowest numbers no row uses.
  const std::string p = pattern;
  // The pattern must hold "%ld". It is cut there into the text before and after the number, and a
  // stored name has to match both parts to count as used.
  const size_t at = p.find("%ld");
  if (at == std::string::npos) return {};
  const std::string prefix = p.substr(0, at), suffix = p.substr(at + 3);
  std::vector<unsigned long> used;
  try {
    CDaoRecordset rs(db);
    const CloseOnExit c{rs};
    const std::string like = jet_quoted(prefix.c_str());
    // The range on the column only narrows the rows to those starting about like the prefix; the
    // loop does the exact test. The table and column names are pasted in as they are, so they must
    // come from the schema constants.
    Open(rs, "", "", kReadOnly, dbOpenSnapshot,
         ("SELECT " + std::string(column) + " FROM " + std::string(table) + " WHERE " + column +
          " >= '" + like + "' AND " + column + " < '" + like + "~~~~'")
             .c_str());
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const std::string n = rs.GetValue(0).as_text();
      // A name no longer than prefix and suffix together has no room for a digit. Testing the
      // length first also keeps the substr calls below within the string.
      if (n.size() <= prefix.size() + suffix.size() ||
          !platform::text::equal_nocase(n.substr(0, prefix.size()), prefix))
        continue;
      const std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
      // A number with a leading zero is not one the pattern would print, so "07" does not occupy
      // 7.
      if (!platform::text::equal_nocase(n.substr(n.size() - suffix.size()), suffix) ||
          digits.empty() || digits[0] == '0' || digits.size() > 10 ||
          !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
        continue;
      used.push_back(std::stoul(digits));
    }
  } catch (const CDaoException&) {
    return {};
  }
  // Sorted, so one pass can walk the used numbers beside the candidate n. With 1, 2 and 4 used and
  // three names wanted, the result is 3, 5 and 6. A number used twice is simply stepped over.
  std::sort(used.begin(), used.end());
  std::vector<CString> names;
  unsigned long n = 1;
  auto u = used.begin();
  while (names.size() < count) {
    while (u != used.end() && *u < n) ++u;
    if (u != used.end() && *u == n) {
      ++n;
      continue;
    }
    if (n >= 4294967295UL) return {};
    CString name;
    name.Format(pattern.c_str(), static_cast<long>(n++));
    names.push_back(std::move(name));
  }
  return names;
}

// An empty string means that no name could be made; DuplicatePackage treats that as an error.
CString MakeDefaultName(CDaoDatabase* db, UINT patternID, const char* table, const char* column) {
  auto names = MakeDefaultNames(db, patternID, table, column, 1);
  return names.empty() ? CString() : names.front();
}

// Adds a copy of the package row under a fresh default name and returns its ID. Positions and URLs
// are not copied here; CopyURLs does the latter.
LONG DuplicatePackage(CDaoDatabase* db, LONG packageID) {
  const CString name = MakeDefaultPackageName(db);
  if (name.empty()) throw_hresult(E_FAIL);
  CDaoPackageTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), "", kUpdate);
  if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
  // What the source holds, NULLs included.
  struct Field {
    const char* column;
    platform::dao::Value value;
  };
  // The values are collected before AddNew, because from then on the set's fields belong to the
  // new row.
  std::vector<Field> copy;
  for (const char* column :
       {"[package kind ID]", "[length (sec)]", "[length (fmt-unit)]", "[code]", "[creator]",
        "[creation date&time]", "[memo]", "[reftitle]", "[refurl]"})
    copy.push_back({column, rs.GetValue(rs.FieldIndex(column))});
  rs.AddNew();
  // NULL values are left out, so those columns keep what AddNew gave them. The creation date is
  // the source's, while the modification date is set to now.
  for (const Field& f : copy)
    if (!f.value.is_null()) SetValue(rs, rs.FieldIndex(f.column), f.value);
  rs.m_name = name;
  rs.m_modificationDate = Now();
  const LONG id = CounterOf(rs, "[package ID]");
  rs.Update();
  return id;
}

// Runs change between Edit and Update on the one row of the package. The callback should only set
// members and must not move or close the set. If it throws, Update is not reached and the row
// stays as it was.
static void EditPackage(CDaoDatabase* db, LONG packageID,
                        const std::function<void(CDaoPackageTable&)>& change) {
  CDaoPackageTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), "", kUpdate);
  if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
  rs.Edit();
  change(rs);
  rs.Update();
}

void SetPackageKind(CDaoDatabase* db, LONG packageID, const char* kind) {
  // The kind is looked up or added before the package is opened. When the package turns out not to
  // exist, EditPackage throws after the kind may already have been added.
  const LONG id = FindOrAddPkgkind(db, kind, 1);
  EditPackage(db, packageID, [&](CDaoPackageTable& rs) { rs.m_packageKindID = id; });
}

void DeletePackageRow(CDaoDatabase* db, LONG packageID) {
  CDaoPackageTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), "", dbSeeChanges | dbConsistent);
  // A missing package is E_FAIL here, whereas EditPackage and DuplicatePackage report
  // kNoCurrentRecord.
  if (rs.IsBOF()) throw_hresult(E_FAIL);
  rs.Delete();
}

// ---------------------------------------------------------------- positions

void SumLengths(CDaoDatabase* db, LONG packageID, double& seconds, LONG& units) {
  // Both results start at -1, which stays when the package has no positions.
  // RecomputePackageLength turns that into NULL, so an empty package differs from one with a total
  // of 0.
  seconds = -1.0;
  units = -1;
  CDaoRecordset rs(db);
  const CloseOnExit c{rs};
  const CString sql = CString::Formatted(
      "SELECT o.[contents ID], o.[length (sec)], o.[length (fmt-unit)], o.[start (sec)], o.[start "
      "(fmt-unit)], "
      "c.[contents ID] AS found, c.[length (sec)] AS csec, c.[length (fmt-unit)] AS cunits "
      "FROM [order] AS o LEFT JOIN [contents] AS c ON c.[contents ID] = o.[contents ID] "
      "WHERE o.[package ID] = %ld",
      static_cast<long>(packageID));
  Open(rs, "", "", kReadOnly, dbOpenSnapshot, sql);
  if (rs.IsEOF()) return;
  double totalSec = 0.0;
  int64_t totalUnits = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    double contentSec = 0.0;
    int64_t contentUnits = 0;
    if (!rs.GetValue(0).is_null()) {
      // Column 5 is the content's own ID from the LEFT JOIN. It is NULL only when the position
      // names a content that has no row. A position with no content at all skips this block and
      // counts with a content length of 0.
      if (rs.GetValue(5).is_null())
        throw_hresult(kNoCurrentRecord);  // a position names a missing content
      contentSec = rs.GetValue(6).as_real();
      contentUnits = rs.GetValue(7).as_integer();
    }
    // A start behind the content's end plays nothing rather than a negative length.
    const auto lengthSec = rs.GetValue(1), lengthUnits = rs.GetValue(2), startSec = rs.GetValue(3),
               startUnits = rs.GetValue(4);
    // A length on the position wins over the content's. Without one, the rest of the content from
    // the start on counts: 200 seconds with a start of 30 gives 170, and with a start of 250 gives
    // 0.
    totalSec += !lengthSec.is_null()
                    ? lengthSec.as_real()
                    : std::max(0.0, contentSec - (startSec.is_null() ? 0.0 : startSec.as_real()));
    totalUnits += !lengthUnits.is_null()
                      ? lengthUnits.as_integer()
                      : std::max<int64_t>(
                            0, contentUnits - (startUnits.is_null() ? 0 : startUnits.as_integer()));
  }
  seconds = totalSec;
  // The units are summed in 64 bits and cut to the largest LONG, so a very long package cannot
  // wrap round to a negative total.
  units = static_cast<LONG>(std::min<int64_t>(totalUnits, INT32_MAX));
}

// To be called after positions change, once Renumber has run. It stores the sums and also sets the
// modification date, so no separate TouchPackage is needed.
void RecomputePackageLength(CDaoDatabase* db, LONG packageID) {
  double seconds = -1.0;
  LONG units = -1;
  SumLengths(db, packageID, seconds, units);
  EditPackage(db, packageID, [&](CDaoPackageTable& rs) {
    if (seconds < 0)
      rs.SetFieldNull(&rs.m_lengthSec);
    else
      rs.m_lengthSec = seconds;
    if (units < 0)
      rs.SetFieldNull(&rs.m_lengthFmt);
    else
      rs.m_lengthFmt = units;
    rs.m_modificationDate = Now();
  });
}

// Brings the positions of a package into order after a row was added, moved or removed. New and
// moved rows arrive with a negated target position, which keeps them apart from the row that holds
// that number now. RenumberMoves decides the moves and this function writes them.
void Renumber(CDaoDatabase* db, LONG packageID) {
  CDaoOrderTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), Str(IDS_ORDER), kUpdate);
  if (rs.IsBOF()) return;
  std::vector<SHORT> positions;
  // Bookmarks are kept because writing m_order changes what the set is sorted by, so walking it
  // while editing would be unreliable.
  std::map<SHORT, COleVariant> rows;  // each row by the position it holds now
  for (; !rs.IsEOF(); rs.MoveNext()) {
    if (rs.IsDeleted()) continue;
    positions.push_back(rs.m_order);
    rows.emplace(rs.m_order, rs.GetBookmark());
  }
  for (const auto& [from, to] : RenumberMoves(positions)) {
    // The look-up uses the positions as first read. A move must therefore name the position a row
    // had at the start, not one an earlier move gave it.
    auto row = rows.find(from);
    if (row == rows.end()) throw_hresult(kNoCurrentRecord);  // never skipped silently
    rs.SetBookmark(row->second);
    rs.Edit();
    rs.m_order = to;
    rs.Update();
  }
}

SHORT GetNextPosition(CDaoDatabase* db, LONG packageID) {
  CDaoOrderTable rs(db);
  const CloseOnExit c{rs};
  // Sorted downwards, so the first row holds the highest position.
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), Str(IDS_ORDER) + " DESC", kReadOnly);
  if (rs.IsBOF()) return 1;
  if (rs.m_order > 32766) throw_hresult(E_FAIL);
  // A highest position of 7 gives 8. If only negative positions exist, the maximum with 0 makes
  // the result 1.
  return static_cast<SHORT>(std::max<SHORT>(rs.m_order, 0) + 1);
}

LONG FindContentAt(CDaoDatabase* db, LONG packageID, SHORT position) {
  CDaoOrderTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, AtPosition(packageID, position), "", kReadOnly);
  if (rs.IsBOF()) throw_hresult(E_FAIL);
  // -1 stands for a position without content; a position that does not exist throws instead.
  return rs.IsFieldNull(&rs.m_contentsID) ? -1 : rs.m_contentsID;
}

// Moves the row at position o of package s to position p of package d. The content itself is not
// touched, only the row that places it.
void MoveContent(CDaoDatabase* db, LONG s, SHORT o, LONG d, SHORT p) {
  SHORT target = p;
  if (d == s) {
    if (o == p) return;
    // Within one package, taking the row out lowers the rows behind it by one. Moving 2 to 5
    // therefore aims at 4, in front of the row that was at 5. Moving towards the front needs no
    // correction.
    if (o < p) target = static_cast<SHORT>(p - 1);
  }
  {
    CDaoOrderTable rs(db);
    const CloseOnExit c{rs};
    // An empty target package takes the row as its first position.
    Open(rs, AtPosition(s, o), "", kUpdate);
    if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
    rs.Edit();
    rs.m_packageID = d;
    // Parked under the negated target until Renumber runs. The target is at least 1, since a
    // negated 0 would carry no sign.
    rs.m_order = static_cast<SHORT>(-std::max<SHORT>(target, 1));
    rs.Update();
  }
  // The source closes its gap first. A different target package then gets its own renumbering and
  // length; for a move within one package a single pass does both.
  Renumber(db, s);
  RecomputePackageLength(db, s);
  if (d != s) {
    Renumber(db, d);
    RecomputePackageLength(db, d);
  }
}

namespace {

// Copies the rows of `table` that belong to content `from` to content `to`.
void CopyContentRows(CDaoDatabase* db, const char* table, const char* columns, LONG from, LONG to) {
  // Only the owner changes; the listed columns are copied as they are. Table and column names go
  // into the statement unquoted, so pass constants only. With dbFailOnError a failing row raises
  // an error instead of being passed over.
  db->Execute(
      CString::Formatted(
          "INSERT INTO [%s] ([contents ID], %s) SELECT %ld, %s FROM [%s] WHERE [contents ID] = %ld",
          table, columns, static_cast<long>(to), columns, table, static_cast<long>(from)),
      dbFailOnError);
}

LONG DuplicateContent(CDaoDatabase* db, LONG contentsID) {
  LONG id = -1;
  {
    CDaoContentsTable rs(db);
    const CloseOnExit c{rs};
    Open(rs, Eq(IDS_CONTENTS_ID, contentsID), "", kUpdate);
    if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
    std::vector<std::pair<int, platform::dao::Value>> copy;
    // Fields are copied by index, 1 to 12. Index 0 is left out and the new ID is read from the
    // counter below. A change in the number or order of the table's columns must be followed here.
    for (int i = 1; i < 13; ++i) copy.emplace_back(i, rs.GetValue(i));
    rs.AddNew();
    for (auto& [index, value] : copy)
      if (!value.is_null()) SetValue(rs, index, value);
    // The new ID is needed by the child rows, which are inserted only after the block has stored
    // and closed the content row.
    id = CounterOf(rs, "[contents ID]");
    rs.Update();
  }
  // Artist credits, conditions, excerpts and thumbnails go with the copy.
  CopyContentRows(db, "artist", "[artist kind ID], [artist name ID]", contentsID, id);
  CopyContentRows(db, "condition", "[condition], [kind]", contentsID, id);
  CopyContentRows(db, "sampling",
                  "[format ID], [length (fmt-unit)], [length (sec)], [filename], [start "
                  "(fmt-unit)], [start (sec)]",
                  contentsID, id);
  CopyContentThumbnails(db, contentsID, id);
  return id;
}

// Last step of an insertion. It expects a row in [order] under -position already, adds the
// matching [reforder] row unless there is one, and then settles positions and length.
void CompleteInsert(CDaoDatabase* db, LONG packageID, SHORT position) {
  db->Execute(CString::Formatted(
                  "INSERT INTO [reforder] ([package ID], [order]) SELECT %ld, %hd WHERE NOT EXISTS "
                  "(SELECT 1 FROM [reforder] WHERE [package ID] = %ld AND [order] = %hd)",
                  static_cast<long>(packageID), static_cast<SHORT>(-position),
                  static_cast<long>(packageID), static_cast<SHORT>(-position)),
              dbFailOnError);
  Renumber(db, packageID);
  RecomputePackageLength(db, packageID);
}

}  // namespace

// Copies a position together with its content, so the new position refers to a content of its own
// and later edits of one do not show in the other. A position without content is copied without
// one.
void CopyContentTo(CDaoDatabase* db, LONG s, SHORT o, LONG d, SHORT p) {
  CDaoOrderTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, AtPosition(s, o), "", kUpdate);
  if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
  const bool noContent = rs.IsFieldNull(&rs.m_contentsID);
  std::vector<platform::dao::Value> kept;
  for (const char* column :
       {"[start (sec)]", "[start (fmt-unit)]", "[length (sec)]", "[length (fmt-unit)]"})
    kept.push_back(rs.GetValue(rs.FieldIndex(column)));
  const LONG contentsID = rs.m_contentsID;
  // Closed so that the same set can be opened again below, and so that it is not held open while
  // the content is duplicated.
  rs.Close();
  const LONG copy = noContent ? -1 : DuplicateContent(db, contentsID);
  Open(rs, Eq(IDS_PACKAGE_ID, -1), "", kUpdate);
  rs.AddNew();
  if (!noContent) rs.m_contentsID = copy;
  rs.m_packageID = d;
  // Negated like in MoveContent: the number p may still be taken until CompleteInsert renumbers.
  rs.m_order = static_cast<SHORT>(-p);
  const char* columns[] = {"[start (sec)]", "[start (fmt-unit)]", "[length (sec)]",
                           "[length (fmt-unit)]"};
  // kept and columns run in the same order, so index i names the same column in both. Values that
  // were NULL are not written.
  for (size_t i = 0; i < kept.size(); ++i)
    if (!kept[i].is_null()) SetValue(rs, rs.FieldIndex(columns[i]), kept[i]);
  rs.Update();
  rs.Close();
  // The play counts of the source position, for the new one.
  db->Execute(
      CString::Formatted(
          "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) SELECT [count], "
          "%hd, %ld, [user ID] FROM [playcount] WHERE [package ID] = %ld AND [order] = %hd "
          "ORDER BY [playcount ID]",
          static_cast<SHORT>(-p), static_cast<long>(d), static_cast<long>(s), o),
      dbFailOnError);
  // Must come after the play counts are copied. When s and d are the same package, renumbering can
  // change the position o that the copy reads from.
  CompleteInsert(db, d, p);
}

// Removes one position and, when no other position uses its content, the content too. Afterwards
// the gap is closed and the length is summed again.
void RemovePosition(CDaoDatabase* db, LONG packageID, SHORT position) {
  LONG contentsID = -1;
  bool hasContent = false;
  {
    CDaoOrderTable rs(db);
    const CloseOnExit c{rs};
    Open(rs, AtPosition(packageID, position), "", dbSeeChanges | dbConsistent);
    if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
    hasContent = !rs.IsFieldNull(&rs.m_contentsID);
    // The ID is meaningful only while hasContent is true; nothing below uses it otherwise.
    contentsID = rs.m_contentsID;
  }
  // Starts as true so that a position without content skips the content's deletion.
  bool elsewhere = true;
  if (hasContent) {
    CDaoOrderTable rs(db);
    const CloseOnExit c{rs};
    // Only this one position is excluded, so a second use in the same package counts too. With a
    // content at positions 2 and 5, removing 2 finds the row at 5 and keeps the content.
    Open(rs,
         CString::Formatted("(NOT ((%s = %ld) AND (%s = %hd))) AND (%s = %ld)",
                            Str(IDS_PACKAGE_ID).c_str(), static_cast<long>(packageID),
                            Str(IDS_ORDER).c_str(), position, Str(IDS_CONTENTS_ID).c_str(),
                            static_cast<long>(contentsID)),
         "", kReadOnly);
    elsewhere = !rs.IsBOF();
  }
  // The position goes in both cases: with its content through the file's relation,
  // or alone. The content's thumbnails go with it.
  if (!elsewhere) {
    DeleteThumbnailRows(db, "contthumb", Eq(IDS_CONTENTS_ID, contentsID));
    CDaoContentsTable rs(db);
    const CloseOnExit c{rs};
    Open(rs, Eq(IDS_CONTENTS_ID, contentsID), "", kUpdate);
    if (rs.IsBOF()) throw_hresult(kNoCurrentRecord);
    rs.Delete();
  }
  {
    CDaoOrderTable rs(db);
    const CloseOnExit c{rs};
    Open(rs, AtPosition(packageID, position), "", kUpdate);
    // An empty result is accepted, because the row may already have gone along with its content.
    if (!rs.IsBOF()) rs.Delete();
  }
  Renumber(db, packageID);
  RecomputePackageLength(db, packageID);
}

// ---------------------------------------------------------------- URLs

void CopyURLs(CDaoDatabase* db, LONG from, LONG to) {
  // The entries keep their numbers, so the target should not hold entries with the same ones. Rows
  // whose order is not above 0 are left behind.
  db->Execute(
      CString::Formatted(
          "INSERT INTO [pkgurl] ([package ID], [order], [title], [url]) SELECT %ld, [order], "
          "[title], [url] FROM [pkgurl] WHERE [package ID] = %ld AND [order] > 0 ORDER BY [order]",
          static_cast<long>(to), static_cast<long>(from)),
      dbFailOnError);
}

LONG GetNextURLPosition(CDaoDatabase* db, LONG packageID) {
  CDaoPkgURL rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), Str(IDS_URL_ORDER) + " DESC", kReadOnly);
  if (rs.IsBOF()) return 1;
  // URL positions are held to the same upper limit as content positions, although the result is a
  // LONG.
  if (rs.m_order > 32766) throw_hresult(E_FAIL);
  return rs.m_order + 1;
}

void DeleteURLAt(CDaoDatabase* db, LONG packageID, LONG position) {
  CDaoPkgURL rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), Str(IDS_URL_ORDER) + " DESC", kUpdate);
  if (rs.IsBOF()) throw_hresult(E_FAIL);
  // A position no entry holds deletes nothing.
  if (!rs.FindFirst(Eq(IDS_URL_ORDER, position))) throw_hresult(kNoCurrentRecord);
  // FindFirst moved to the wanted entry, so the walk goes back to the highest one. With entries 1
  // to 4 and position 2, 4 becomes 3, 3 becomes 2, the old 2 is deleted and 1 is not reached.
  rs.MoveFirst();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    if (rs.m_order > position) {
      rs.Edit();
      rs.m_order = rs.m_order - 1;
      rs.Update();
    } else {
      // The descending sort and the check above make the first row that is not higher the wanted
      // one. Stopping here keeps the lower entries.
      rs.Delete();
      return;
    }
  }
}

void DeleteAllURLs(CDaoDatabase* db, LONG packageID) {
  CDaoPkgURL rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_PACKAGE_ID, packageID), Str(IDS_URL_ORDER) + " DESC", kUpdate);
  // A package without URLs is no error; the loop just does not run.
  for (; !rs.IsEOF(); rs.MoveNext()) rs.Delete();
}

}  // namespace catalogfacade

namespace catalogfacade {

// ---------------------------------------------------------------- contents

void TouchPackage(CDaoDatabase* db, LONG packageID) {
  // Changes only the date. It throws kNoCurrentRecord, through EditPackage, for a package that
  // does not exist.
  EditPackage(db, packageID, [](CDaoPackageTable& rs) { rs.m_modificationDate = Now(); });
}

// Returns the counter of the [reforder] row for a position, adding the row when it is missing.
// Unlike the package and kind look-ups there is no mode to forbid adding.
LONG FindOrAddReference(CDaoDatabase* db, LONG packageID, SHORT position) {
  CDaoReforderTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, AtPosition(packageID, position), "", kUpdate);
  if (!rs.IsBOF()) return rs.m_referenceOrder;
  rs.AddNew();
  rs.m_order = position;
  rs.m_packageID = packageID;
  const LONG id = CounterOf(rs, "[reference order]");
  rs.Update();
  return id;
}

LONG FindOrAddFormat(CDaoDatabase* db, const char* format, const char* resolution) {
  const CString formatColumn = Str(IDS_FORMAT), resolutionColumn = Str(IDS_RESOLUTION);
  // An empty text is stored as NULL by a new row, so it is looked up as either; otherwise
  // every write of a content without a format would add one more format row.
  auto equals = [](const CString& column, const char* text) {
    if (!text || !*text)
      return CString::Formatted("((%s = '') OR (%s IS NULL))", column.c_str(), column.c_str());
    return CString::Formatted("(%s = '%s')", column.c_str(), jet_quoted(text).c_str());
  };
  // A null resolution matches only NULL, while an empty one matches both an empty text and NULL.
  // The format has no such distinction: null and empty are looked up alike.
  const CString filter =
      equals(formatColumn, format) + " AND " +
      (resolution ? equals(resolutionColumn, resolution)
                  : CString::Formatted("(%s IS NULL)", resolutionColumn.c_str()));
  CDaoFormatTable rs(db);
  const CloseOnExit c{rs};
  Open(rs, filter, "", kUpdate);
  if (!rs.IsBOF()) return rs.m_formatID;
  rs.AddNew();
  rs.m_format = format ? format : "";
  if (resolution)
    rs.m_resolution = resolution;
  else
    rs.SetFieldNull(&rs.m_resolution);
  const LONG id = CounterOf(rs, "[format ID]");
  rs.Update();
  return id;
}

SHORT AppendContent(CDaoDatabase* db, LONG packageID) {
  SHORT position = 0;
  AppendContents(db, packageID, 1, position);
  return position;
}

// Adds count new contents at the end of a package and returns their IDs in position order. first
// receives the position of the first one and is left alone when count is 0. No transaction is
// opened here, so a caller that wants all or nothing must hold one.
std::vector<LONG> AppendContents(CDaoDatabase* db, LONG packageID, size_t count, SHORT& first) {
  std::vector<LONG> ids;
  if (count == 0) return ids;
  first = GetNextPosition(db, packageID);
  // Each would find the next position; the last must still be a position.
  if (first + static_cast<long>(count) - 1 > 32767) throw_hresult(E_FAIL);
  // All names are fetched at once, before any content is stored. Fewer names than asked for stops
  // the call while no content has been added yet.
  const std::vector<CString> names = MakeDefaultNames(
      db, IDS_DEFAULT_CONTENT, schema::contents::kTable.name, schema::contents::name.name, count);
  if (names.size() != count) throw_hresult(E_FAIL);
  const LONG format = FindOrAddFormat(db, "(Unknown)", nullptr);
  const COleDateTime now = Now();
  CDaoContentsTable contents(db);
  const CloseOnExit closeContents{contents};
  Open(contents, Eq(IDS_CONTENTS_ID, -1), "", kUpdate);
  CDaoOrderTable order(db);
  const CloseOnExit closeOrder{order};
  Open(order, Eq(IDS_PACKAGE_ID, -1), "", kUpdate);
  ids.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    contents.AddNew();
    contents.m_name = names[i];
    contents.m_formatID = format;
    contents.m_lengthSec = 0.0;
    contents.m_lengthFmt = 0;
    contents.m_creationDate = now;
    contents.m_modificationDate = now;
    contents.SetFieldNull(&contents.m_location);
    contents.SetFieldNull(&contents.m_mediumKey);
    contents.SetFieldNull(&contents.m_memo);
    contents.SetFieldNull(&contents.m_reftitle);
    contents.SetFieldNull(&contents.m_refurl);
    contents.SetFieldNull(&contents.m_locprefix);
    const LONG contentsID = CounterOf(contents, schema::contents::contentsID.name);
    // The content is stored before the order row that refers to it.
    contents.Update();
    order.AddNew();
    order.m_packageID = packageID;
    order.m_order = static_cast<SHORT>(first + static_cast<long>(i));
    order.m_contentsID = contentsID;
    // NULL start and length mean that the position plays the whole content, so SumLengths falls
    // back to the content's own length.
    order.SetFieldNull(&order.m_startSec);
    order.SetFieldNull(&order.m_startFmt);
    order.SetFieldNull(&order.m_lengthSec);
    order.SetFieldNull(&order.m_lengthFmt);
    order.Update();
    ids.push_back(contentsID);
  }
  // The new contents have length 0 and add nothing to the package's sum, so only the modification
  // date is set.
  TouchPackage(db, packageID);
  return ids;
}

// Adds the missing [reforder] rows for the positions from first on, for instance those
// AppendContents has just made. Existing rows are skipped, so a second call adds nothing.
void AddReferences(CDaoDatabase* db, LONG packageID, SHORT first) {
  db->Execute(
      CString::Formatted(
          "INSERT INTO [reforder] ([package ID], [order]) SELECT [package ID], [order] FROM "
          "[order] AS o WHERE o.[package ID] = %ld AND o.[order] >= %hd AND NOT EXISTS (SELECT 1 "
          "FROM [reforder] AS r WHERE r.[package ID] = o.[package ID] AND r.[order] = o.[order]) "
          "ORDER BY o.[order]",
          static_cast<long>(packageID), first),
      dbFailOnError);
}

std::vector<LONG> GetPackagesOfContent(CDaoDatabase* db, LONG contentsID) {
  std::vector<LONG> ids;
  CDaoRecordset rs(db);
  const CloseOnExit c{rs};
  Open(rs, Eq(IDS_CONTENTS_ID, contentsID), Str(IDS_PACKAGE_ID), kReadOnly, dbOpenSnapshot,
       Str(IDS_BELONG_SQL));
  // One ID for each row of the statement, in ascending order; repeated IDs are not removed here.
  for (; !rs.IsEOF(); rs.MoveNext())
    ids.push_back(static_cast<LONG>(rs.GetValue(rs.FieldIndex("[package ID]")).as_integer()));
  return ids;
}

}  // namespace catalogfacade
