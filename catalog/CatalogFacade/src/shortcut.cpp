// The shortcut object's look-ups: packages by medium key and the medium keys of
// packages and positions.
#include "shortcut.h"
#include "thumbs.h"

#include <common/RegistryKey.h>
#include <outside/DiscStamp.h>

namespace catalogfacade {

namespace {

// [SCPackage query]: one row per package and medium key of its contents, with the
// package's kind.
// clang-format off
#define FIELDS(X)                             \
  X(m_kind, schema::pkgkind::kind)            \
  X(m_mediumKey, schema::contents::mediumKey) \
  X(m_packageID, schema::order::packageID)
// clang-format on
AVDB_RECORDSET(CDaoSCPackage, schema::queries::kSCPackage.name, FIELDS)
#undef FIELDS

// Packages that are not "My Select", narrowed by `condition`.
CString NotMySelect(const CString& condition) {
  // The condition is joined without brackets of its own, so callers must pass it bracketed or an
  // OR inside it would escape the AND. Rows whose kind is NULL fail the comparison and drop out
  // too.
  return CString::Formatted("(%s <> '%s') AND %s", Str(IDS_KIND).c_str(),
                            jet_quoted(Str(IDS_MY_SELECT)).c_str(), condition.c_str());
}

// [SCOrder query]: the positions of packages with their contents' names and formats.
// clang-format off
#define FIELDS(X)                            \
  X(m_contentsID, schema::order::contentsID) \
  X(m_format, schema::format::format)        \
  X(m_lengthSec, schema::order::lengthSec)   \
  X(m_name, schema::contents::name)          \
  X(m_order, schema::order::order)           \
  X(m_packageID, schema::order::packageID)   \
  X(m_startSec, schema::order::startSec)
// clang-format on
AVDB_RECORDSET(CDaoSCOrder, schema::queries::kSCOrder.name, FIELDS)
#undef FIELDS

// [SCHistory query]: plays with the position's content, its medium key and the
// package's kind.
// clang-format off
#define FIELDS(X)                             \
  X(m_historyID, schema::history::historyID)  \
  X(m_packageID, schema::history::packageID)  \
  X(m_order, schema::history::order)          \
  X(m_contentsID, schema::order::contentsID)  \
  X(m_userID, schema::history::userID)        \
  X(m_playDate, schema::history::playDate)    \
  X(m_startSec, schema::history::startSec)    \
  X(m_startFmt, schema::history::startFmt)    \
  X(m_lengthSec, schema::history::lengthSec)  \
  X(m_lengthFmt, schema::history::lengthFmt)  \
  X(m_kind, schema::pkgkind::kind)            \
  X(m_mediumKey, schema::contents::mediumKey)
// clang-format on
AVDB_RECORDSET(CDaoSCHistory, schema::queries::kSCHistory.name, FIELDS)
#undef FIELDS

// [history], for adding plays (its counter is left to the table).
// clang-format off
#define FIELDS(X)                            \
  X(m_lengthFmt, schema::history::lengthFmt) \
  X(m_lengthSec, schema::history::lengthSec) \
  X(m_order, schema::history::order)         \
  X(m_packageID, schema::history::packageID) \
  X(m_playDate, schema::history::playDate)   \
  X(m_startFmt, schema::history::startFmt)   \
  X(m_startSec, schema::history::startSec)   \
  X(m_userID, schema::history::userID)
// clang-format on
AVDB_RECORDSET(CDaoHistoryTable, schema::history::kTable.name, FIELDS)
#undef FIELDS

constexpr UINT kHistThresholdSetting = 81;  // "HistThreshold"

// Reads the first column of the first row without testing for the end. That suits count(*), which
// yields a row even when nothing matches; other statements should not be passed.
int64_t CountOf(CDaoDatabase* db, const CString& sql) {
  CDaoRecordset rs(db);
  rs.Open(dbOpenSnapshot, sql, dbReadOnly);
  const int64_t n = rs.GetValue(0).as_integer();
  rs.Close();
  return n;
}

// The ID of the user of that name (NULL: the user without a name); -1 when none.
LONG FindUser(CDaoDatabase* db, const char* name) {
  // NULL is not equal to anything in SQL, so the user without a name needs IS NULL rather than a
  // comparison. If several users match, the lowest ID wins through the sort.
  const CString filter = name ? CString::Formatted("[name] = '%s'", jet_quoted(name).c_str())
                              : CString("[name] IS NULL");
  CDaoRecordset rs(db);
  rs.Open(dbOpenSnapshot, "SELECT [user ID] FROM [user] WHERE " + filter + " ORDER BY [user ID]",
          dbReadOnly);
  const LONG id = rs.IsEOF() ? -1 : static_cast<LONG>(rs.GetValue(0).as_integer());
  rs.Close();
  return id;
}

// A copy of a text column, null when the column is NULL.

void FreeText(char*& text) {
  // The pointer is reset after freeing, so freeing the same field twice does no harm.
  if (text) CoTaskMemFree(text);
  text = nullptr;
}

}  // namespace

// Gives back the reference to the root that the object holds since Attach, if there was one.
Shortcut::~Shortcut() {
  if (root_) root_->Release();
}

// Must succeed before the other calls are of use, as they need the database behind the root. A
// null root is refused and leaves the present one in place.
HRESULT Shortcut::Attach(IAVDBRoot* root) {
  if (!root) return E_INVALIDARG;
  Hold(root_, root);
  return S_OK;
}

HRESULT Shortcut::GetOrderListByName(const char* name, LONG* count, AVDBOrderInfo** list) {
  if (!count || !list) return E_POINTER;
  *count = 0;
  *list = nullptr;
  // Mode 0 only looks the package up, so an unknown name makes the call fail instead of creating a
  // package. A null name is treated as an empty one.
  LONG packageID = 0;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    packageID = FindOrAddPackage(Db(), name ? name : "", 0);
    return S_OK;
  });
  return FAILED(hr) ? hr : GetOrderList(packageID, count, list);
}

// The rows counted so far stay handed out when a copy fails, for FreeOrderList.
HRESULT Shortcut::GetOrderList(LONG packageID, LONG* count, AVDBOrderInfo** list) {
  if (!count || !list) return E_POINTER;
  *count = 0;
  *list = nullptr;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoSCOrder rs(Db());
    rs.m_strFilter =
        CString::Formatted("%s = %ld", Str(IDS_PACKAGE_ID).c_str(), static_cast<long>(packageID));
    // The list comes in position order, and callers can rely on that.
    rs.m_strSort = Str(IDS_ORDER);
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    std::vector<AVDBOrderInfo> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      AVDBOrderInfo r{};
      r.packageID = rs.m_packageID;
      r.order = rs.m_order;
      // NULL columns are handed out as marks: -1 for the content, -1.0 for start and length, a
      // null pointer for the texts.
      r.contentsID = rs.IsFieldNull(&rs.m_contentsID) ? -1 : rs.m_contentsID;
      r.startSec = rs.IsFieldNull(&rs.m_startSec) ? -1.0 : rs.m_startSec;
      r.lengthSec = rs.IsFieldNull(&rs.m_lengthSec) ? -1.0 : rs.m_lengthSec;
      r.name = rs.IsFieldNull(&rs.m_name) ? nullptr : platform::com::task_strdup(rs.m_name.c_str());
      r.format =
          rs.IsFieldNull(&rs.m_format) ? nullptr : platform::com::task_strdup(rs.m_format.c_str());
      // A null pointer is fine when the column is NULL. For a column with text it means that the
      // copy ran out of memory.
      const bool ok =
          (r.name || rs.IsFieldNull(&rs.m_name)) && (r.format || rs.IsFieldNull(&rs.m_format));
      if (!ok) {
        FreeText(r.name);
        FreeText(r.format);
        // Leaving early keeps the set short of its end, which is how the failure is recognised
        // after the loop.
        break;
      }
      rows.push_back(r);
    }
    // Has to be read before Close, while the set still knows where it stands.
    const bool complete = rs.IsEOF();
    rs.Close();
    if (rows.empty()) return complete ? S_OK : E_OUTOFMEMORY;
    // The list is one block, while each name and format is a block of its own. That is why
    // FreeOrderList needs the count.
    auto* array = static_cast<AVDBOrderInfo*>(CoTaskMemAlloc(sizeof(AVDBOrderInfo) * rows.size()));
    if (!array) {
      for (AVDBOrderInfo& r : rows) {
        FreeText(r.name);
        FreeText(r.format);
      }
      return E_OUTOFMEMORY;
    }
    // Copies the pointers, not the texts. From here on the texts belong to the caller's list, and
    // the vector does not free them.
    std::copy(rows.begin(), rows.end(), array);
    *list = array;
    *count = static_cast<LONG>(rows.size());
    // The list can be filled although the result is E_OUTOFMEMORY, so callers must release it in
    // that case too.
    return complete ? S_OK : E_OUTOFMEMORY;
  });
}

// Takes the count that GetOrderList returned. A null list is accepted, and the pointer is cleared,
// so a second call does nothing.
HRESULT Shortcut::FreeOrderList(LONG count, AVDBOrderInfo** list) {
  if (!list || !*list) return S_OK;
  for (LONG i = 0; i < count; ++i) {
    FreeText((*list)[i].name);
    FreeText((*list)[i].format);
  }
  CoTaskMemFree(*list);
  *list = nullptr;
  return S_OK;
}

// Records one play: the play count of the position and user and a history row, in one
// transaction. Plays too short for the "HistThreshold" setting, with a negative start or
// without a length are dropped with S_OK.
HRESULT Shortcut::AddHistory(AVDBHistoryInfo* play) {
  // The record is also written to: unit values without meaning become -1, and a user ID of -1 is
  // replaced by the ID found.
  if (!play) return E_POINTER;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoDatabase* db = Db();
    DWORD threshold = 0;
    // An unreadable setting counts as 0, which means no minimum length.
    if (!CDatabaseSettings().ReadDword(Str(kHistThresholdSetting), threshold)) threshold = 0;
    // The limit itself is still recorded: with a setting of 30, a play of 29.5 seconds is dropped
    // and one of 30 is kept.
    if (play->startSec < 0.0 || play->lengthSec <= 0.0 ||
        static_cast<double>(threshold) > play->lengthSec)
      return S_OK;
    // Everything out of range is brought to -1, the one value that is stored as NULL further down.
    // A start of 0 is valid, a length of 0 is not.
    if (play->startFmtUnit < 0) play->startFmtUnit = -1;
    if (play->lengthFmtUnit < 1) play->lengthFmtUnit = -1;
    const long packageID = play->packageID;
    // The position must exist, so that no play is counted for a place that is not in the package.
    if (CountOf(db, CString::Formatted(
                        "SELECT count(*) FROM [order] WHERE [package ID] = %ld AND [order] = %hd",
                        packageID, play->order)) == 0)
      return E_FAIL;
    // -1 asks for the user without a name; when there is none the play is refused. Other IDs are
    // checked against the table.
    if (play->userID == -1) {
      const LONG user = FindUser(db, nullptr);
      if (user <= 0) return E_FAIL;
      play->userID = user;
    } else if (CountOf(db, CString::Formatted("SELECT count(*) FROM [user] WHERE [user ID] = %ld",
                                              static_cast<long>(play->userID))) == 0) {
      return E_FAIL;
    }
    const long userID = play->userID;

    // Opened only after all checks have passed. If one of the writes below throws, the destructor
    // rolls back the play count together with the history row.
    Transaction t(root_);
    // The same condition serves the test and the update, so both look at the same rows.
    const CString position = CString::Formatted(
        "[package ID] = %ld AND [order] = %hd AND [user ID] = %ld", packageID, play->order, userID);
    // The first play of a position by a user inserts a row with count 1; later plays raise that
    // row's count.
    if (CountOf(db, "SELECT count(*) FROM [playcount] WHERE " + position) > 0)
      db->Execute("UPDATE [playcount] SET [count] = [count] + 1 WHERE " + position, dbFailOnError);
    else
      db->Execute(CString::Formatted(
                      "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES "
                      "(1, %hd, %ld, %ld)",
                      play->order, packageID, userID),
                  dbFailOnError);
    {
      CDaoHistoryTable rs(db);
      // A filter on package -1 matches nothing, so the table is opened just to add a row.
      rs.m_strFilter = CString::Formatted("%s = %ld", Str(IDS_PACKAGE_ID).c_str(), -1L);
      rs.Open(dbOpenDynaset, nullptr, kUpdate);
      const CloseOnExit closing{rs};
      rs.AddNew();
      rs.m_order = play->order;
      rs.m_packageID = play->packageID;
      rs.m_userID = play->userID;
      rs.m_playDate = play->playDate;
      // A date value of exactly 0, which a default COleDateTime holds, means that no date was
      // given, so the column becomes NULL. This has to follow the assignment above, which would
      // otherwise overwrite it.
      if (play->playDate.GetStatus() == COleDateTime::valid && play->playDate.m_dt == 0.0)
        rs.SetFieldNull(&rs.m_playDate);
      rs.m_startSec = play->startSec;
      rs.m_startFmt = play->startFmtUnit;
      rs.m_lengthSec = play->lengthSec;
      rs.m_lengthFmt = play->lengthFmtUnit;
      if (play->startFmtUnit == -1) rs.SetFieldNull(&rs.m_startFmt);
      if (play->lengthFmtUnit == -1) rs.SetFieldNull(&rs.m_lengthFmt);
      rs.Update();
      rs.Close();
    }
    // The history set is closed by now, so nothing is pending when the transaction ends.
    t.Commit();
    return S_OK;
  });
}

HRESULT Shortcut::QueryHistoryByName(const char* packageName, const char* userName,
                                     const char* mediumKey, AVDBHistoryInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // These defaults are passed on when a name is null: 0 means any package and -1 the user without
  // a name. A name that is given but unknown makes the call fail.
  LONG packageID = 0, userID = -1;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    if (packageName) packageID = FindOrAddPackage(Db(), packageName, 0);
    if (userName) {
      userID = FindUser(Db(), userName);
      if (userID < 0) return E_FAIL;
    }
    return S_OK;
  });
  return FAILED(hr) ? hr : QueryHistory(packageID, userID, mediumKey, out);
}

HRESULT Shortcut::QueryHistory(LONG packageID, LONG userID, const char* mediumKey,
                               AVDBHistoryInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Kept outside the lambda, so a record left half filled by an exception can still be freed at
  // the end.
  AVDBHistoryInfo* r = nullptr;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    CString filter = CString::Formatted("%s <> '%s'", Str(IDS_KIND).c_str(),
                                        jet_quoted(Str(IDS_MY_SELECT)).c_str());
    auto narrow = [&](const CString& condition) {
      // Each condition wraps the filter built so far in brackets, giving ((A) AND (B)) AND (C), so
      // conditions cannot mix whatever they contain.
      filter = "(" + filter + ") AND (" + condition + ")";
    };
    if (packageID > 0)
      narrow(CString::Formatted("%s = %ld", Str(IDS_PACKAGE_ID).c_str(),
                                static_cast<long>(packageID)));
    // -1: the user without a name, when there is one.
    if (userID == -1) userID = FindUser(Db(), nullptr);
    if (userID > 0)
      narrow(CString::Formatted("%s = %ld", Str(IDS_USER_ID).c_str(), static_cast<long>(userID)));
    // A null key leaves the medium out of the search, while an empty key is compared like any
    // other.
    if (mediumKey)
      narrow(CString::Formatted("%s = '%s'", Str(IDS_MEDIUM_KEY).c_str(),
                                jet_quoted(mediumKey).c_str()));
    CDaoSCHistory rs(Db());
    rs.m_strFilter = filter;
    // Newest first; only the first row is read, so the result is the latest matching play.
    rs.m_strSort = Str(IDS_PLAY_DATE) + " DESC";
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    // No matching play is a success with a null record, so callers must test the pointer as well
    // as the result.
    if (rs.IsEOF()) return S_OK;
    r = static_cast<AVDBHistoryInfo*>(CoTaskMemAlloc(sizeof(AVDBHistoryInfo)));
    if (!r) return E_OUTOFMEMORY;
    *r = AVDBHistoryInfo{};
    r->historyID = rs.m_historyID;
    r->packageID = rs.m_packageID;
    r->order = rs.m_order;
    r->contentsID = rs.m_contentsID;
    r->userID = rs.m_userID;
    r->playDate = rs.IsFieldNull(&rs.m_playDate) ? COleDateTime() : rs.m_playDate;
    r->startSec = rs.IsFieldNull(&rs.m_startSec) ? -1.0 : rs.m_startSec;
    r->startFmtUnit = rs.IsFieldNull(&rs.m_startFmt) ? -1 : rs.m_startFmt;
    r->lengthSec = rs.IsFieldNull(&rs.m_lengthSec) ? -1.0 : rs.m_lengthSec;
    r->lengthFmtUnit = rs.IsFieldNull(&rs.m_lengthFmt) ? -1 : rs.m_lengthFmt;
    r->kind = TaskCopyNullable(rs, rs.m_kind);
    r->mediumKey = TaskCopyNullable(rs, rs.m_mediumKey);
    rs.Close();
    *out = r;
    // Ownership has passed to the caller; clearing r keeps the clean-up below from freeing the
    // record.
    r = nullptr;
    return S_OK;
  });
  if (r) FreeHistory(&r);
  return hr;
}

// Frees the two texts before the record that points to them. Null is accepted, and the caller's
// pointer is cleared.
HRESULT Shortcut::FreeHistory(AVDBHistoryInfo** record) {
  if (!record || !*record) return S_OK;
  FreeText((*record)->kind);
  FreeText((*record)->mediumKey);
  CoTaskMemFree(*record);
  *record = nullptr;
  return S_OK;
}

namespace {

void FreeFavoriteTexts(AVDBFavoritePkgInfo& f) {
  // The fields must be null or allocated, which is why the records are zeroed when they are made.
  for (char** t : {&f.kind, &f.packageName, &f.filename, &f.userName}) FreeText(*t);
}

}  // namespace

// Packages ranked by their summed play count: `top` > 0 the most played first, else the
// least played first (-top of them); rows tied with the last wanted one come too.
HRESULT Shortcut::QueryFavoritePackages(const char* userName, LONG top, AVDBFavoritePkgInfo** out,
                                        LONG* count) {
  // The records are gathered in a vector first and handed over as one block at the end. The vector
  // lies outside the lambda, so the texts can be freed on every failure.
  if (!out || !count) return E_POINTER;
  *out = nullptr;
  *count = 0;
  std::vector<AVDBFavoritePkgInfo> rows;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    const CString statement = Str(IDS_FAVORITE_SQL);
    CString resolution;
    if (!CDatabaseSettings().ReadString("FavoritePkgReso", resolution)) resolution = "120x120,8,0";
    // The user name and the setting are written as quoted literals.
    const CString having =
        userName
            ? CString::Formatted(
                  " HAVING ((user.name='%s') AND (format.resolution Is Null Or "
                  "format.resolution='%s')) ",
                  jet_quoted(userName).c_str(), jet_quoted(resolution).c_str())
            : CString::Formatted(" HAVING (format.resolution Is Null Or format.resolution='%s') ",
                                 jet_quoted(resolution).c_str());
    // The statement is cut at its "%s" and joined again rather than used as a format, so a percent
    // sign in the user name or the setting stays plain text. A statement without the mark is
    // refused.
    const int at = statement.Find("%s");
    if (at < 0) return E_FAIL;
    const CString sql =
        statement.Left(at) + having + statement.Mid(at + 2) + (top > 0 ? " DESC;" : ";");
    // Widened before the sign is changed, because the smallest LONG has no positive counterpart in
    // 32 bits.
    const int64_t wanted = top > 0 ? top : -static_cast<int64_t>(top);

    CDaoRecordset rs(Db());
    rs.Open(dbOpenDynaset, sql, dbReadOnly);
    double noted = 0.0;  // the total of the last wanted row (0 when none is wanted)
    for (int64_t n = 1; !rs.IsEOF(); rs.MoveNext(), ++n) {
      const double total = rs.GetValue(5).as_real();
      // Remembers the total of the last wanted row so that ties can follow. With top 2 and totals
      // 9, 7, 7, 5, the third row equals the noted 7 and is taken, and the fourth ends the loop.
      if (n == wanted) noted = total;
      if (n > wanted && total != noted) break;
      AVDBFavoritePkgInfo f{};
      // The empty record goes into the vector first and is filled in place, so texts copied before
      // an exception are still found by the clean-up.
      rows.push_back(f);
      AVDBFavoritePkgInfo& r = rows.back();
      r.packageID = static_cast<LONG>(rs.GetValue(0).as_integer());
      // Goes through an unsigned 32-bit value, so totals above the LONG range come out negative:
      // 3000000000 becomes -1294967296. Totals that do not fit in 32 bits, and the largest value
      // itself, become -1.
      r.totalCount = total >= 4294967295.0 ? -1 : static_cast<LONG>(static_cast<uint32_t>(total));
      r.kind = TaskCopy(rs.GetValue(1).as_text());
      r.packageName = TaskCopy(rs.GetValue(2).as_text());
      // NULL or empty: a null pointer.
      const std::string file = rs.GetValue(3).as_text(), user = rs.GetValue(4).as_text();
      if (!file.empty()) r.filename = TaskCopy(file);
      if (!user.empty()) r.userName = TaskCopy(user);
    }
    rs.Close();
    if (rows.empty()) return S_OK;
    auto* array = static_cast<AVDBFavoritePkgInfo*>(
        CoTaskMemAlloc(sizeof(AVDBFavoritePkgInfo) * rows.size()));
    if (!array) return E_OUTOFMEMORY;
    std::copy(rows.begin(), rows.end(), array);
    *out = array;
    *count = static_cast<LONG>(rows.size());
    // The texts now belong to the caller's array. Emptying the vector stops the loop below from
    // freeing them.
    rows.clear();
    return S_OK;
  });
  for (AVDBFavoritePkgInfo& r : rows) FreeFavoriteTexts(r);
  return hr;
}

// Needs the count from QueryFavoritePackages, since the texts of each record are separate blocks.
HRESULT Shortcut::FreeFavoritePackages(AVDBFavoritePkgInfo** array, LONG count) {
  if (!array || !*array) return S_OK;
  for (LONG i = 0; i < count; ++i) FreeFavoriteTexts((*array)[i]);
  CoTaskMemFree(*array);
  *array = nullptr;
  return S_OK;
}

// A key that no package has gives S_OK with the ID -1. If several packages share the key, the
// first row is taken, and no sort decides which that is.
HRESULT Shortcut::FindPackageByMediumKey(const char* mediumKey, LONG* packageID) {
  if (!packageID) return E_POINTER;
  *packageID = -1;
  if (!mediumKey) return E_INVALIDARG;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoSCPackage rs(Db());
    // The key is caller text: quoted, so no key can end the literal.
    rs.m_strFilter = NotMySelect(CString::Formatted("(%s = '%s')", Str(IDS_MEDIUM_KEY).c_str(),
                                                    jet_quoted(mediumKey).c_str()));
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    if (!rs.IsBOF() && !rs.IsEOF()) *packageID = rs.m_packageID;
    rs.Close();
    return S_OK;
  });
}

HRESULT Shortcut::FindPackageByDrive(CDiscStamp* stamp, LONG* packageID) {
  if (!stamp || !packageID) return E_POINTER;
  CString key;
  // No key (no disc, another disc, an unreadable drive): the package ID stays as it was.
  if (stamp->GetMediaKeyStr(key) != 1) return E_FAIL;
  return FindPackageByMediumKey(key.c_str(), packageID);
}

HRESULT Shortcut::MakeThumbnail(LONG packageID, const char* imageFile, BOOL replicate) {
  if (!root_) return E_FAIL;
  // Only the root is checked here; the remaining arguments go to MakePackageThumbnail as they are.
  return MakePackageThumbnail(root_, packageID, imageFile, replicate);
}

HRESULT Shortcut::GetContentsMediumKeys(LONG packageID, char*** keys, LONG* count) {
  if (!keys || !count) return E_POINTER;
  *keys = nullptr;
  *count = 0;
  // Holds the copies until they are handed over, so those made before a failure are freed at the
  // end.
  std::vector<char*> copies;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    std::vector<CString> texts;
    {
      CDaoContents rs(Db());
      rs.m_strFilter =
          CString::Formatted("%s = %ld", Str(IDS_PACKAGE_ID).c_str(), static_cast<long>(packageID));
      rs.m_strSort = Str(IDS_ORDER);
      rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
      // A NULL key becomes an empty text, so there is one entry for each row and entry i belongs
      // to the i-th row in position order. GetContentsMediumKey differs: it returns a null pointer
      // for NULL.
      for (; !rs.IsEOF(); rs.MoveNext())
        texts.push_back(rs.IsFieldNull(&rs.m_mediumKey) ? CString() : rs.m_mediumKey);
      rs.Close();
    }
    // A package without positions is a success with a null list and a count of 0.
    if (texts.empty()) return S_OK;
    for (const CString& t : texts) copies.push_back(TaskCopy(t));
    auto* array = static_cast<char**>(CoTaskMemAlloc(sizeof(char*) * copies.size()));
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < copies.size(); ++i) array[i] = copies[i];
    *keys = array;
    *count = static_cast<LONG>(copies.size());
    // The array owns the texts from here on, so the loop below must find nothing left to free.
    copies.clear();
    return S_OK;
  });
  for (char* c : copies) CoTaskMemFree(c);
  return hr;
}

// A position that does not exist and one whose key is NULL look the same to the caller: S_OK with
// a null pointer.
HRESULT Shortcut::GetContentsMediumKey(LONG packageID, SHORT order, char** key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoContents rs(Db());
    rs.m_strFilter =
        CString::Formatted("(%s = %ld) AND (%s = %hd)", Str(IDS_PACKAGE_ID).c_str(),
                           static_cast<long>(packageID), Str(IDS_ORDER).c_str(), order);
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    // A NULL key stays a null pointer.
    if (!rs.IsEOF() && !rs.IsFieldNull(&rs.m_mediumKey)) *key = TaskCopy(rs.m_mediumKey);
    rs.Close();
    return S_OK;
  });
}

// Takes the key of the first row found, although a package can have a row for each of its medium
// keys. A package of the excluded kind matches no row and gives a null pointer with S_OK.
HRESULT Shortcut::GetPackageMediumKey(LONG packageID, char** key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoSCPackage rs(Db());
    rs.m_strFilter = NotMySelect(CString::Formatted("(%s = %ld)", Str(IDS_PACKAGE_ID).c_str(),
                                                    static_cast<long>(packageID)));
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    if (!rs.IsEOF() && !rs.IsFieldNull(&rs.m_mediumKey)) *key = TaskCopy(rs.m_mediumKey);
    rs.Close();
    return S_OK;
  });
}

// Releases what GetContentsMediumKeys returned, with its count. The single keys from the two calls
// above are plain blocks and do not belong here.
HRESULT Shortcut::FreeMediumKeys(char*** keys, LONG count) {
  if (!keys || !*keys) return S_OK;
  for (LONG i = 0; i < count; ++i)
    if ((*keys)[i]) CoTaskMemFree((*keys)[i]);
  CoTaskMemFree(*keys);
  *keys = nullptr;
  return S_OK;
}

}  // namespace catalogfacade
