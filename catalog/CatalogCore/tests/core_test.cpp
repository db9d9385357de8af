// The table server through the object runtime, as the search window uses it: the
// installation step (the real program) makes the content database and registers the
// server; each test fills the file and works through the interfaces only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <catalog/avdb.h>  // both catalogue headers in one client
#include <catalog/avdbcore.h>
#include <common/RegistryKey.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/dao/dao.h>
#include <platform/kernel/process.h>
#include <platform/paths.h>
#include <testkit/home.h>

namespace {

using platform::com::ComPtr;

// All three codes carry 0x800A in the upper half and a DAO error number in the lower one: 0x0BB9
// is 3001, 0x0BCD is 3021 and 0x0D5C is 3420.
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x800A0BB9u);
constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
constexpr HRESULT kNotAttached = static_cast<HRESULT>(0x800A0D5Cu);

// Works in two modes. Without `keep` it waits and returns the exit code of the program. With
// `keep` it returns 0 as soon as the process has started, so that 0 says nothing about success,
// and the caller must wait and check the exit code itself.
DWORD RunProgram(const char* name, std::vector<std::string> args,
                 std::shared_ptr<platform::kernel::Process>* keep = nullptr) {
  platform::kernel::LaunchRequest request;
  request.program = (testkit::bin_dir() / name).string();
  // The argument list starts with the program's own name, as argv[0]; the caller's arguments
  // follow from index 1.
  request.args = {name};
  request.args.insert(request.args.end(), args.begin(), args.end());
  auto process = platform::kernel::start_process(request);
  if (!process) return 0xFFFFFFFF;
  if (keep) {
    *keep = std::move(process);
    return 0;
  }
  // A timeout gives the same 0xFFFFFFFF as a failed start, so a caller comparing with 0 treats
  // both as failure but cannot tell them apart.
  if (!process->wait(20000)) return 0xFFFFFFFF;
  return process->exit_code();
}

// GetRecord and FreeRecord take a void**, so the cast drops the record type. Nothing checks that R
// fits the class behind the record set: the caller must pair, for example, "AVDBUserTable" with
// AVDBRecordOfUserTable.
template <typename R>
void** Out(R** record) {
  return reinterpret_cast<void**>(record);
}

// Makes a null pointer visible as "(null)" in the expected rows, apart from an empty text, and
// keeps std::string from being built from null, which is undefined.
std::string Text(const char* t) { return t ? t : "(null)"; }

// Each test gets a fresh run of the installation program and its own COM initialization. The
// helpers build on each other: Fill writes rows directly, Connect opens the database object,
// OpenSet attaches a record set to it, and Walk reads the rows.
class Core : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("zentaro-install", {}), 0u);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // Reads the path from the settings at each call instead of fixing it here, so the tests write to
  // the file the settings name. A missing setting is reported by EXPECT, because ASSERT cannot be
  // used in a function that returns a value.
  static std::string DatabasePath() {
    CString path;
    EXPECT_TRUE(CDatabaseSettings().ReadString("DatabaseFile", path));
    return path;
  }
  // Statements run straight on the file (as another part of the suite writes it).
  static void Fill(std::initializer_list<const char*> statements) {
    // This connection is separate from the server's and is closed before Fill returns. Opened
    // neither exclusive nor read-only, it runs the statements one by one in list order.
    CDaoDatabase db;
    db.Open(DatabasePath().c_str(), FALSE, FALSE, "");
    for (const char* s : statements) db.Execute(s);
    db.Close();
  }
  // A small catalogue: two packages, three contents, two users, plays.
  static void FillCatalogue() {
    // The gaps in these rows are needed by the expectations: package 20 has no length, code or
    // creator, its position 1 has no contents, content 2 has no length, and play 2 names user 99,
    // who has no row. The play dates are not in ID order, so sorting by date gives 2, 3, 1 from
    // newest to oldest. Changing a value here changes the expected rows in several tests.
    Fill({
        "INSERT INTO pkgkind ([package kind ID], kind) VALUES (1, 'CD')",
        "INSERT INTO package ([package ID], name, [package kind ID], [length (sec)], memo, code, "
        "creator) "
        "VALUES (10, 'First', 1, 300.5, NULL, 'C-1', 'Maker')",
        "INSERT INTO package ([package ID], name, [package kind ID]) VALUES (20, 'O''Brien', 1)",
        "INSERT INTO format ([format ID], format, resolution) VALUES (1, 'CDDA', NULL)",
        "INSERT INTO contents ([contents ID], name, [format ID], [length (sec)], location, memo) "
        "VALUES (1, 'Song one', 1, 61.25, 'D:', 'note')",
        "INSERT INTO contents ([contents ID], name, [format ID], [length (sec)]) VALUES (2, 'Song "
        "two', 1, NULL)",
        "INSERT INTO [order] ([package ID], [order], [contents ID], [start (sec)]) VALUES (10, 1, "
        "1, 0)",
        "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (10, 2, 2)",
        "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (20, 1, NULL)",
        "UPDATE [user] SET [user ID] = 2 WHERE name IS NULL",  // the installed unnamed user
        "INSERT INTO [user] ([user ID], name) VALUES (1, 'Aki')",
        "INSERT INTO history ([history ID], [package ID], [order], [user ID], [play date&time], "
        "[start (sec)], "
        "[length (sec)]) VALUES (1, 10, 1, 1, 45000.25, 1.5, 60)",
        "INSERT INTO history ([history ID], [package ID], [order], [user ID], [play date&time]) "
        "VALUES (2, 10, 2, 99, 45001.5)",
        "INSERT INTO history ([history ID], [package ID], [order], [user ID], [play date&time]) "
        "VALUES (3, 10, 1, 1, 45000.75)",
        "INSERT INTO playcount ([count], [order], [package ID], [user ID]) VALUES (7, 1, 10, 1)",
    });
  }

  // The search window's connection: Create(NULL), Open(NULL, FALSE, TRUE).
  static ComPtr<IAVDBDatabase> Connect(BOOL readOnly = TRUE) {
    ComPtr<IAVDBDatabase> db;
    EXPECT_EQ(CoCreateInstance(CLSID_AVDBDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBDatabase,
                               db.out()),
              S_OK);
    // Create has to come before Open: on an object without it, Open returns kNotAttached. The null
    // path given to Open selects the installed database, the one DatabasePath() names.
    EXPECT_EQ(db->Create(nullptr), S_OK);
    EXPECT_EQ(db->Open(nullptr, FALSE, readOnly), S_OK);
    return db;
  }
  // Goes through the ProgID, so it also depends on the registration made by the installer. The set
  // it returns is not attached yet: SetDatabase and then Open must follow before rows can be read.
  static ComPtr<IAVDBRecordSet> NewSet(const char* progid) {
    CLSID clsid{};
    EXPECT_EQ(platform::com::clsid_from_progid(progid, &clsid), S_OK) << progid;
    ComPtr<IAVDBRecordSet> rs;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBRecordSet, rs.out()),
              S_OK)
        << progid;
    return rs;
  }
  // Attaches first and opens second, since Open on an unattached set fails. The set comes back
  // standing on its first matching row, so callers can use GetRecord or Walk without MoveFirst.
  static ComPtr<IAVDBRecordSet> OpenSet(IAVDBDatabase* db, const char* progid,
                                        const char* filter = nullptr, const char* sort = nullptr) {
    auto rs = NewSet(progid);
    EXPECT_EQ(rs->SetDatabase(db), S_OK);
    EXPECT_EQ(rs->Open(filter, sort), S_OK) << progid;
    return rs;
  }

  // The search window's row loop: every record of the set, described by `describe`.
  template <typename R, typename F>
  static std::vector<std::string> Walk(IAVDBRecordSet* rs, F describe) {
    // Starts at the current row and does not rewind, so a set that was moved before gives just the
    // rest of its rows. An empty set yields an empty vector, because IsEOF ends the loop before
    // GetRecord is tried.
    std::vector<std::string> rows;
    for (;;) {
      BOOL eof = TRUE;
      // The HRESULT is checked before the flag: a failing IsEOF may leave FALSE in it, as it does
      // on an unattached set, and the flag alone would keep the loop going.
      if (rs->IsEOF(&eof) != S_OK || eof) break;
      BOOL deleted = FALSE;
      EXPECT_EQ(rs->IsDeleted(&deleted), S_OK);
      // A deleted row is skipped without reading it, but MoveNext below still runs for it;
      // otherwise the loop would stay on that row.
      if (!deleted) {
        R* record = nullptr;
        EXPECT_EQ(rs->GetRecord(Out(&record)), S_OK);
        // The record is freed right after this line, so `describe` must return copies of the
        // texts, not pointers into the record.
        if (record) rows.push_back(describe(*record));
        // Also reached when GetRecord handed out nothing, which is fine because FreeRecord accepts
        // a null record and returns S_OK.
        EXPECT_EQ(rs->FreeRecord(Out(&record)), S_OK);
      }
      // Leaving on a failed move keeps the loop from reading the same row forever.
      if (rs->MoveNext() != S_OK) break;
    }
    return rows;
  }
};

TEST_F(Core, SearchWindowWalksTheHistoryNewestFirst) {
  FillCatalogue();
  auto db = Connect();
  // The sort text is the column list alone, without ORDER BY, and names the column through the
  // table used in the query.
  auto rs = OpenSet(db.get(), "AVDBHistorySet", nullptr, "history.[play date&time] DESC");
  auto rows = Walk<AVDBRecordOfHistorySet>(rs.get(), [](const AVDBRecordOfHistorySet& r) {
    return std::to_string(r.historyID) + "|" + std::to_string(r.packageID) + "|" +
           Text(r.packageName) + "|" + std::to_string(r.order) + "|" +
           std::to_string(r.contentsID) + "|" + Text(r.contentsName) + "|" + Text(r.userName) +
           "|" + std::to_string(double(r.playDateTime)) + "|" + std::to_string(r.startSec) + "|" +
           std::to_string(r.lengthSec);
  });
  // Play 2 stays in the result although user 99 does not exist: the missing user gives a null name
  // and does not drop the row. Play 3 has a user but no start or length, so those become -1 while
  // play 1 keeps 1.5 and 60.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      // no such user and no start or length: the NULL rules
                      "2|10|First|2|2|Song two|(null)|45001.500000|-1.000000|-1.000000",
                      "3|10|First|1|1|Song one|Aki|45000.750000|-1.000000|-1.000000",
                      "1|10|First|1|1|Song one|Aki|45000.250000|1.500000|60.000000",
                  }));
  // Past the last row there is no record to hand out.
  void* stale = reinterpret_cast<void*>(1);
  // `stale` begins as a non-null value, so finding null afterwards shows that GetRecord clears its
  // out-argument even when it fails.
  EXPECT_EQ(rs->GetRecord(&stale), kNoCurrentRecord);
  EXPECT_EQ(stale, nullptr);
  EXPECT_EQ(rs->Close(), S_OK);
  EXPECT_EQ(db->Close(), S_OK);
}

TEST_F(Core, PackageTableSeeksOnThePackageIdIndex) {
  FillCatalogue();
  auto db = Connect();
  auto rs = OpenSet(db.get(), "AVDBPackageTable");
  // Seek searches the current index, so the index has to be chosen first; the key below is then
  // compared with the package ID.
  ASSERT_EQ(rs->SetCurrentIndex("package ID"), S_OK);
  COleVariant key(LONG{20});
  BOOL found = FALSE;
  // The index has one column, so one key is passed and the other two stay null.
  ASSERT_EQ(rs->Seek("=", &key, nullptr, nullptr, &found), S_OK);
  ASSERT_TRUE(found);
  AVDBRecordOfPackageTable* r = nullptr;
  ASSERT_EQ(rs->GetRecord(Out(&r)), S_OK);
  EXPECT_EQ(r->packageID, 20);
  EXPECT_EQ(Text(r->name), "O'Brien");
  // Package 20 was inserted without a length. Numbers that are NULL in the file come back as -1,
  // texts such as code and creator as null pointers.
  EXPECT_EQ(r->lengthSec, -1.0);
  EXPECT_EQ(r->lengthFmtUnit, -1);
  EXPECT_EQ(r->code, nullptr);
  EXPECT_EQ(r->creator, nullptr);
  EXPECT_STREQ(r->memo, "");  // no rule on the table's memo: the bound empty text
  EXPECT_EQ(r->unitType, -1);
  EXPECT_EQ(r->unitSubtype, nullptr);
  EXPECT_EQ(r->mediumNumber, -1);
  // The catalogue aid fills the location; FreeRecord gives its text back too.
  r->unitSubtype = platform::com::task_strdup("ACX-100");
  // The text put into unitSubtype above was not made by GetRecord, yet it goes with the record:
  // the test must not free it itself. It was made with task_strdup for that reason; a string
  // literal could not be given back.
  EXPECT_EQ(rs->FreeRecord(Out(&r)), S_OK);

  COleVariant missing(LONG{77});
  // A key that is not there is a normal outcome: the call returns S_OK and reports the miss
  // through `found`, so callers have to look at both.
  EXPECT_EQ(rs->Seek("=", &missing, nullptr, nullptr, &found), S_OK);
  EXPECT_FALSE(found);
  char* index = nullptr;
  EXPECT_EQ(rs->GetCurrentIndex(&index), S_OK);
  EXPECT_STREQ(index, "package ID");
  // The index name is a copy that belongs to the caller and is released with the COM task
  // allocator.
  CoTaskMemFree(index);
}

TEST_F(Core, TableClassesTakeNeitherFilterNorSort) {
  FillCatalogue();
  auto db = Connect();
  auto rs = NewSet("AVDBPackageTable");
  ASSERT_EQ(rs->SetDatabase(db.get()), S_OK);
  // Each of these three calls passes one non-null argument and is refused with kInvalidArgument. A
  // table class opens when both are null, as shown further down.
  EXPECT_EQ(rs->Open("", nullptr), kInvalidArgument);
  EXPECT_EQ(rs->Open(nullptr, ""), kInvalidArgument);
  EXPECT_EQ(rs->Open("[package ID] = 10", nullptr), kInvalidArgument);
  BOOL open = TRUE;
  // The refused calls leave the set closed but still attached, so the same object can be opened
  // afterwards without another SetDatabase.
  EXPECT_EQ(rs->IsOpen(&open), S_OK);
  EXPECT_FALSE(open);
  EXPECT_EQ(rs->Open(nullptr, nullptr), S_OK);
  SHORT type = 0;
  EXPECT_EQ(rs->GetType(&type), S_OK);
  // GetType tells the two kinds apart: 1 for the table class here, 2 for the query class below.
  EXPECT_EQ(type, 1);
  // A named query takes both.
  auto set = OpenSet(db.get(), "AVDBPackageSet", "package.[package ID] > 0", "package.[name] DESC");
  EXPECT_EQ(set->GetType(&type), S_OK);
  EXPECT_EQ(type, 2);
}

// Every class opens on the installed file (its bindings fit the tables and named queries)
// and hands out a record for its first row.
TEST_F(Core, EveryClassOpensAndReadsItsFirstRow) {
  FillCatalogue();
  // Adds rows to the tables FillCatalogue leaves empty. Without them the classes reading those
  // tables would be at the end at once, and the loop's check for a first row would fail.
  Fill({"INSERT INTO artkind ([artist kind ID], kind) VALUES (1, 'Vocal')",
        "INSERT INTO artname ([artist name ID], name) VALUES (1, 'Mika')",
        "INSERT INTO artist ([artist ID], [artist kind ID], [artist name ID], [contents ID]) "
        "VALUES (1, 1, 1, 1)",
        "INSERT INTO condition ([contents ID], kind, condition) VALUES (1, 2, 3)",
        "INSERT INTO contthumb ([contents ID], [format ID], filename, derived, replicated) VALUES "
        "(1, 1, 'a.bmp', "
        "True, False)",
        "INSERT INTO pkgthumb ([package ID], [format ID], filename, derived, replicated) VALUES "
        "(10, 1, 'p.bmp', "
        "False, True)",
        "INSERT INTO sampling ([contents ID], [format ID], filename) VALUES (1, 1, 's.wav')"});
  auto db = Connect();
  // A class added to this list needs at least one row in its table or query result, from
  // FillCatalogue or from the statements above.
  const char* classes[] = {
      "AVDBArtistSet",      "AVDBArtistTable", "AVDBArtkindTable",  "AVDBArtnameTable",
      "AVDBConditionTable", "AVDBContentsSet", "AVDBContentsTable", "AVDBContthumbSet",
      "AVDBContthumbTable", "AVDBFormatTable", "AVDBHistorySet",    "AVDBHistoryTable",
      "AVDBOrderSet",       "AVDBOrderTable",  "AVDBPackageSet",    "AVDBPackageTable",
      "AVDBPkgkindTable",   "AVDBPkgthumbSet", "AVDBPkgthumbTable", "AVDBPlaycountSet",
      "AVDBPlaycountTable", "AVDBSamplingSet", "AVDBSamplingTable", "AVDBUserTable"};
  for (const char* progid : classes) {
    // Adds the class name to failure messages, which would otherwise point to the same lines for
    // all 24 classes.
    SCOPED_TRACE(progid);
    auto rs = OpenSet(db.get(), progid);
    BOOL eof = TRUE;
    ASSERT_EQ(rs->IsEOF(&eof), S_OK);
    ASSERT_FALSE(eof);
    // No field is read, so an untyped pointer is enough and the loop needs no record type for each
    // class.
    void* record = nullptr;
    EXPECT_EQ(rs->GetRecord(&record), S_OK);
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(rs->FreeRecord(&record), S_OK);
    void* other = nullptr;
    // Record sets and databases are separate objects: one cannot be reached from the other through
    // QueryInterface.
    EXPECT_EQ(rs->QueryInterface(IID_IAVDBDatabase, &other), E_NOINTERFACE);
  }
}

TEST_F(Core, RecordsFollowTheirNullRules) {
  FillCatalogue();
  auto db = Connect();
  {  // A position without a content.
    // Position 1 of package 20 was inserted with a NULL contents ID. The query still returns it,
    // with the package fields filled and the content fields at their null values.
    auto rs =
        OpenSet(db.get(), "AVDBContentsSet", "(order.[package ID] = 20) AND (order.[order] = 1)");
    AVDBRecordOfContentsSet* r = nullptr;
    ASSERT_EQ(rs->GetRecord(Out(&r)), S_OK);
    EXPECT_EQ(r->packageID, 20);
    EXPECT_EQ(Text(r->packageName), "O'Brien");
    EXPECT_EQ(r->contentsID, -1);
    EXPECT_EQ(r->contentsName, nullptr);
    EXPECT_EQ(r->lengthSec, -1.0);
    EXPECT_EQ(r->memo, nullptr);
    EXPECT_EQ(r->unitType, -1);
    EXPECT_EQ(r->unitSubtype, nullptr);
    EXPECT_EQ(r->mediumNumber, -1);
    EXPECT_EQ(r->mediumKey, nullptr);
    EXPECT_EQ(rs->FreeRecord(Out(&r)), S_OK);
  }
  {  // A content with its columns.
    auto rs =
        OpenSet(db.get(), "AVDBContentsSet", "(order.[package ID] = 10) AND (order.[order] = 1)");
    AVDBRecordOfContentsSet* r = nullptr;
    ASSERT_EQ(rs->GetRecord(Out(&r)), S_OK);
    EXPECT_EQ(r->contentsID, 1);
    EXPECT_EQ(Text(r->contentsName), "Song one");
    EXPECT_EQ(Text(r->format), "CDDA");
    EXPECT_EQ(r->lengthSec, 61.25);
    EXPECT_EQ(Text(r->memo), "note");
    EXPECT_EQ(Text(r->location), "D:");
    EXPECT_EQ(r->reftitle, nullptr);
    // Two records of one row are independent.
    AVDBRecordOfContentsSet* again = nullptr;
    ASSERT_EQ(rs->GetRecord(Out(&again)), S_OK);
    // On char pointers EXPECT_NE compares addresses, not characters. Both texts read "Song one",
    // but each record has its own copy, so each is freed on its own.
    EXPECT_NE(again->contentsName, r->contentsName);
    EXPECT_EQ(rs->FreeRecord(Out(&r)), S_OK);
    EXPECT_EQ(rs->FreeRecord(Out(&again)), S_OK);
  }
  {  // Order table: NULL contents, start and length.
    auto rs = OpenSet(db.get(), "AVDBOrderTable");
    auto rows = Walk<AVDBRecordOfOrderTable>(rs.get(), [](const AVDBRecordOfOrderTable& r) {
      return std::to_string(r.packageID) + "/" + std::to_string(r.order) + ":" +
             std::to_string(r.contentsID) + "," + std::to_string(r.startSec) + "," +
             std::to_string(r.startFmtUnit) + "," + std::to_string(r.lengthSec) + "," +
             std::to_string(r.lengthFmtUnit);
    });
    // In the first row the start is a stored 0 and shows as 0.000000, whereas a NULL start shows
    // as -1. Code reading these records can therefore test for -1 without losing positions that
    // start at zero.
    EXPECT_EQ(rows, (std::vector<std::string>{"10/1:1,0.000000,-1,-1.000000,-1",
                                              "10/2:2,-1.000000,-1,-1.000000,-1",
                                              "20/1:-1,-1.000000,-1,-1.000000,-1"}));
  }
  {  // The package query has a rule for memo; the table has none.
    auto rs = OpenSet(db.get(), "AVDBPackageSet", "package.[package ID] = 10");
    AVDBRecordOfPackageSet* r = nullptr;
    ASSERT_EQ(rs->GetRecord(Out(&r)), S_OK);
    EXPECT_EQ(Text(r->kind), "CD");
    EXPECT_EQ(r->lengthSec, 300.5);
    // The memo of package 10 is NULL in the file. This query class gives a null pointer for it,
    // while AVDBPackageTable gives an empty text for the same column, so callers must handle both.
    EXPECT_EQ(r->memo, nullptr);
    EXPECT_EQ(rs->FreeRecord(Out(&r)), S_OK);
  }
  {  // A user without a name.
    auto rs = OpenSet(db.get(), "AVDBUserTable");
    auto rows = Walk<AVDBRecordOfUserTable>(rs.get(), [](const AVDBRecordOfUserTable& r) {
      return std::to_string(r.userID) + ":" + Text(r.name);
    });
    // Nothing sorts this set. Aki comes first although the unnamed user was in the table before,
    // so the expectation relies on the order in which the table class returns its rows.
    EXPECT_EQ(rows, (std::vector<std::string>{"1:Aki", "2:(null)"}));
  }
}

TEST_F(Core, EditModeFollowsAddNewEditUpdateAndCancel) {
  FillCatalogue();
  // AddNew and Edit need a writable connection; with the default argument of Connect they would be
  // refused.
  auto db = Connect(FALSE);
  auto rs = OpenSet(db.get(), "AVDBUserTable");
  SHORT mode = 0;
  EXPECT_EQ(rs->GetEditMode(&mode), S_OK);
  EXPECT_EQ(mode, AVDB_EDIT_NONE);
  ASSERT_EQ(rs->AddNew(), S_OK);
  EXPECT_EQ(rs->GetEditMode(&mode), S_OK);
  EXPECT_EQ(mode, AVDB_EDIT_ADDING);
  ASSERT_EQ(rs->SetFieldValue("[name]", "Ren"), S_OK);
  ASSERT_EQ(rs->Update(), S_OK);
  EXPECT_EQ(rs->GetEditMode(&mode), S_OK);
  EXPECT_EQ(mode, AVDB_EDIT_NONE);
  // Edit works on the current record, so the set is first placed on a known row after the
  // insertion.
  ASSERT_EQ(rs->MoveFirst(), S_OK);
  ASSERT_EQ(rs->Edit(), S_OK);
  EXPECT_EQ(rs->GetEditMode(&mode), S_OK);
  EXPECT_EQ(mode, AVDB_EDIT_EDITING);
  ASSERT_EQ(rs->SetFieldValue("[name]", "changed"), S_OK);
  // Drops the pending field value and leaves edit mode without writing. The list of names read
  // further down confirms it, since "changed" is not in it.
  ASSERT_EQ(rs->CancelUpdate(), S_OK);
  EXPECT_EQ(rs->GetEditMode(&mode), S_OK);
  EXPECT_EQ(mode, AVDB_EDIT_NONE);
  // A second update without Edit is the engine's error, and the mode stays.
  EXPECT_NE(rs->Update(), S_OK);

  // Releases the set used for editing, so the rows below are read through a newly opened one.
  rs.reset();
  auto check = OpenSet(db.get(), "AVDBUserTable");
  auto rows = Walk<AVDBRecordOfUserTable>(
      check.get(), [](const AVDBRecordOfUserTable& r) { return Text(r.name); });
  EXPECT_EQ(rows, (std::vector<std::string>{"Aki", "(null)", "Ren"}));

  // On a read-only connection the engine refuses.
  auto ro = Connect(TRUE);
  // Opening works on the read-only connection; the refusal comes as soon as AddNew or Edit is
  // called, not later at Update.
  auto rorows = OpenSet(ro.get(), "AVDBUserTable");
  EXPECT_EQ(rorows->AddNew(), static_cast<HRESULT>(0x800A0BD3u));  // 3027: read-only
  EXPECT_EQ(rorows->Edit(), static_cast<HRESULT>(0x800A0BD3u));
}

TEST_F(Core, FindKindsBookmarksAndPresets) {
  FillCatalogue();
  auto db = Connect();
  // Sorting by history ID fixes the row order as 1, 2, 3, which the steps below depend on: last is
  // 3, the one before it 2, and first 1.
  auto rs = OpenSet(db.get(), "AVDBHistorySet", nullptr, "history.[history ID]");
  BOOL found = FALSE;
  LONG id = 0;
  auto current = [&] {
    AVDBRecordOfHistorySet* r = nullptr;
    EXPECT_EQ(rs->GetRecord(Out(&r)), S_OK);
    // -99 is an ID no row has, so a missing record cannot pass for one of the expected rows.
    id = r ? r->historyID : -99;
    rs->FreeRecord(Out(&r));
    return id;
  };
  ASSERT_EQ(rs->Find(AVDB_FIND_LAST, "history.[package ID] = 10", &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(current(), 3);
  ASSERT_EQ(rs->Find(AVDB_FIND_PREV, "history.[package ID] = 10", &found), S_OK);
  EXPECT_EQ(current(), 2);
  VARIANT mark;
  VariantInit(&mark);
  // Taken on row 2 and used after two more searches have run. The variant is not cleared in this
  // test, because SetBookmark takes it over.
  ASSERT_EQ(rs->GetBookmark(&mark), S_OK);
  ASSERT_EQ(rs->Find(AVDB_FIND_FIRST, "history.[package ID] = 10", &found), S_OK);
  EXPECT_EQ(current(), 1);
  // A search without a match still returns S_OK and sets `found` to FALSE. The position after it
  // is not relied on; the bookmark sets it again.
  ASSERT_EQ(rs->Find(AVDB_FIND_NEXT, "history.[package ID] = 99", &found), S_OK);
  EXPECT_FALSE(found);
  // SetBookmark owns the VARIANT it is handed.
  ASSERT_EQ(rs->SetBookmark(mark), S_OK);
  EXPECT_EQ(current(), 2);

  // Failures leave the presets.
  LONG count = 5;
  auto closed = NewSet("AVDBHistorySet");
  ASSERT_EQ(closed->SetDatabase(db.get()), S_OK);
  // This set is attached but was never opened. The call fails and still writes its out-argument:
  // the 5 given by the caller becomes -1.
  EXPECT_NE(closed->GetRecordCount(&count), S_OK);
  EXPECT_EQ(count, -1);
  VARIANT v;
  v.vt = VT_I4;
  EXPECT_NE(rs->GetFieldValue("[no such column]", &v), S_OK);
  // The type was set to VT_I4 before the call, so VT_EMPTY shows that GetFieldValue reset the
  // variant before it failed.
  EXPECT_EQ(v.vt, VT_EMPTY);
  found = TRUE;
  EXPECT_NE(rs->FindFirst("[no such column] = 1", &found), S_OK);
  EXPECT_FALSE(found);
}

TEST_F(Core, CallsOutOfOrderAndNullArgumentsGiveTheirCodes) {
  FillCatalogue();
  auto rs = NewSet("AVDBContentsSet");
  BOOL flag = TRUE;
  EXPECT_EQ(rs->IsEOF(&flag), kNotAttached);
  // The flag goes to FALSE on failure, which taken alone would read as "more rows". Callers must
  // check the return code before trusting it.
  EXPECT_FALSE(flag);
  EXPECT_EQ(rs->Open(nullptr, nullptr), kNotAttached);
  EXPECT_EQ(rs->MoveNext(), kNotAttached);
  void* record = reinterpret_cast<void*>(1);
  EXPECT_EQ(rs->GetRecord(&record), kNotAttached);
  EXPECT_EQ(record, nullptr);
  // A null argument is an error, but a valid pointer to a null record is accepted on the next
  // line. This lets cleanup code free without first checking whether a record was handed out.
  EXPECT_EQ(rs->FreeRecord(nullptr), E_POINTER);
  EXPECT_EQ(rs->FreeRecord(&record), S_OK);  // a NULL record: nothing to give back
  EXPECT_EQ(rs->SetDatabase(nullptr), E_POINTER);
  EXPECT_EQ(rs->IsEOF(nullptr), E_POINTER);

  ComPtr<IAVDBDatabase> db;
  ASSERT_EQ(CoCreateInstance(CLSID_AVDBDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBDatabase,
                             db.out()),
            S_OK);
  EXPECT_EQ(db->GetDaoDatabase(), nullptr);
  EXPECT_EQ(db->Open(nullptr, FALSE, TRUE), kNotAttached);
  // SetDatabase needs a database object on which Create has run; having the object alone is not
  // enough. Open is not required at this point.
  EXPECT_EQ(rs->SetDatabase(db.get()), kNotAttached);  // nothing to build a record set on
  EXPECT_EQ(db->Create(nullptr), S_OK);
  BOOL open = TRUE;
  EXPECT_EQ(db->IsOpen(&open), S_OK);
  EXPECT_FALSE(open);
  // A failed Open does not use up the object: it reports closed, accepts Close, and opens the
  // installed file below without another Create.
  EXPECT_EQ(db->Open("C:\\no\\such.mdb", FALSE, TRUE), static_cast<HRESULT>(0x800A0BD0u));  // 3024
  EXPECT_EQ(db->IsOpen(&open), S_OK);
  EXPECT_FALSE(open);
  EXPECT_EQ(db->Close(), S_OK);
  EXPECT_EQ(db->Open(nullptr, FALSE, TRUE), S_OK);
  char* name = nullptr;
  EXPECT_EQ(db->GetName(&name), S_OK);
  EXPECT_EQ(Text(name), DatabasePath());
  CoTaskMemFree(name);

  AVDBRecordOfDbname* info = nullptr;
  // With no flags set the call still allocates a structure, with the name left null, so FreeDbInfo
  // is needed here too.
  ASSERT_EQ(db->GetDbInfo(&info, 0), S_OK);
  EXPECT_EQ(info->name, nullptr);
  EXPECT_EQ(db->FreeDbInfo(&info), S_OK);
  // The flags choose which fields are filled and are combined with a bitwise or.
  ASSERT_EQ(db->GetDbInfo(&info, AVDB_DBINFO_VERSION | AVDB_DBINFO_NAME), S_OK);
  EXPECT_EQ(info->version, 1);
  EXPECT_STREQ(info->name, "Zentaro Catalog");
  EXPECT_EQ(db->FreeDbInfo(&info), S_OK);
}

// Filter texts come from users: a quote ends nothing it should not, and a second
// statement is refused before anything runs.
TEST_F(Core, UserTextInFiltersChangesNoStatement) {
  FillCatalogue();
  // Writable on purpose: on a read-only connection the statements below could fail for that reason
  // alone, and the test would prove nothing about the filter.
  auto db = Connect(FALSE);
  auto quoted = OpenSet(db.get(), "AVDBPackageSet", "package.[name] = 'O''Brien'");
  auto rows = Walk<AVDBRecordOfPackageSet>(
      quoted.get(), [](const AVDBRecordOfPackageSet& r) { return Text(r.name); });
  EXPECT_EQ(rows, (std::vector<std::string>{"O'Brien"}));

  // The first text ends its literal after O and leaves stray characters. The second completes a
  // condition and appends a statement. The third also closes a parenthesis, in case the filter is
  // placed inside one.
  const char* hostile[] = {
      "package.[name] = 'O'Brien'",
      "package.[name] = 'x'; DELETE FROM package",
      "package.[name] = 'x'); DROP TABLE package; --",
  };
  for (const char* filter : hostile) {
    SCOPED_TRACE(filter);
    auto rs = NewSet("AVDBPackageSet");
    ASSERT_EQ(rs->SetDatabase(db.get()), S_OK);
    const HRESULT hr = rs->Open(filter, nullptr);
    EXPECT_TRUE(FAILED(hr));
    // Checks the upper half of the code alone: the failure must be an engine error, while its
    // number may differ from one text to the next.
    EXPECT_EQ(hr & 0xFFFF0000u, 0x800A0000u);
    BOOL found = TRUE;
    auto open = OpenSet(db.get(), "AVDBPackageSet");
    // The same text is also given to a search on an open set, since filters enter through
    // FindFirst as well as through Open.
    EXPECT_NE(open->FindFirst(filter, &found), S_OK);
    EXPECT_FALSE(found);
  }
  // Both packages from FillCatalogue must still be there after all the refused texts.
  auto all = OpenSet(db.get(), "AVDBPackageTable");
  EXPECT_EQ(Walk<AVDBRecordOfPackageTable>(
                all.get(), [](const AVDBRecordOfPackageTable& r) { return Text(r.name); })
                .size(),
            2u);
}

// The connection lives while any record set attached to it does, and a database object
// ends only its own connection.
TEST_F(Core, LastReleaseClosesTheConnection) {
  FillCatalogue();
  // The baseline is read before any connection is made, so the last check can demand exactly this
  // value again.
  const int before = AfxDaoEngineUsers();
  auto db = Connect();
  auto other = Connect();
  auto rs = NewSet("AVDBUserTable");
  ASSERT_EQ(rs->SetDatabase(db.get()), S_OK);
  ASSERT_EQ(rs->SetDatabase(db.get()), S_OK);  // the same object twice holds one reference
  // Gives up the test's own reference. The record set holds another one, so the connection stays
  // and Open on the next line succeeds.
  db.reset();
  EXPECT_EQ(rs->Open(nullptr, nullptr), S_OK);
  EXPECT_EQ(Walk<AVDBRecordOfUserTable>(rs.get(),
                                        [](const AVDBRecordOfUserTable& r) { return Text(r.name); })
                .size(),
            2u);
  rs.reset();
  EXPECT_LT(AfxDaoEngineUsers(), before + 4);
  // The other connection still works.
  auto still = OpenSet(other.get(), "AVDBUserTable");
  BOOL eof = TRUE;
  EXPECT_EQ(still->IsEOF(&eof), S_OK);
  EXPECT_FALSE(eof);
  // This set keeps the second connection alive just as the first set did, so both it and `other`
  // must be released before the count can return to the baseline.
  still.reset();
  other.reset();
  EXPECT_EQ(AfxDaoEngineUsers(), before);
}

// Create again while a record set is attached: the old connection is closed, and the
// record set built on it reports that instead of reaching freed memory.
TEST_F(Core, CreateAgainLeavesAttachedRecordSetsClosed) {
  FillCatalogue();
  auto db = Connect();
  auto rs = OpenSet(db.get(), "AVDBUserTable");
  // Create on an open object replaces its connection, and the record set is not moved to the new
  // one: even Open fails on it until SetDatabase is called again.
  ASSERT_EQ(db->Create(nullptr), S_OK);
  EXPECT_TRUE(FAILED(rs->MoveNext()));
  void* record = nullptr;
  EXPECT_TRUE(FAILED(rs->GetRecord(&record)));
  EXPECT_EQ(record, nullptr);
  EXPECT_TRUE(FAILED(rs->Open(nullptr, nullptr)));
  // The new connection serves record sets attached afterwards.
  ASSERT_EQ(db->Open(nullptr, FALSE, TRUE), S_OK);
  // The object is the same as before but its connection is new, so attaching again must not be
  // skipped because the pointer is unchanged.
  ASSERT_EQ(rs->SetDatabase(db.get()), S_OK);
  ASSERT_EQ(rs->Open(nullptr, nullptr), S_OK);
  EXPECT_EQ(Walk<AVDBRecordOfUserTable>(rs.get(),
                                        [](const AVDBRecordOfUserTable& r) { return Text(r.name); })
                .size(),
            2u);
}

// The server stays loaded while any of its objects lives, also one never attached.
TEST_F(Core, ServerCannotUnloadWhileAnObjectLives) {
  // Creating the object is enough to load the server; no database is attached at any point in this
  // test.
  auto rs = NewSet("AVDBPackageTable");
  const std::string path = platform::com::inproc_server_path(CLSID_AVDBPackageTable);
  EXPECT_EQ(platform::com::inproc_server_path(CLSID_AVDBDatabase), path);
  // RTLD_NOLOAD finds the library only if it is already loaded, so this is the copy the object
  // runtime uses. The handle also counts as a reference, which keeps the code mapped for the
  // second can_unload call after the object is gone.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << path;
  auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(can_unload, nullptr);
  EXPECT_EQ(can_unload(), S_FALSE);
  rs.reset();
  // This needs every object of the server to be gone, so one leaked by an earlier test in the same
  // process would make it fail here.
  EXPECT_EQ(can_unload(), S_OK);
  dlclose(library);
}

// A second SetDatabase gives up the first record set and database: rows then come from
// the second file.
TEST_F(Core, SecondSetDatabaseReadsTheOtherFile) {
  FillCatalogue();
  const std::string other = DatabasePath() + ".other.mdb";
  // The copy is made after FillCatalogue has closed its connection, so both files start with the
  // same rows. The stored paths are converted to host paths for the file system calls.
  std::filesystem::copy_file(*platform::path::to_native(DatabasePath()),
                             *platform::path::to_native(other));
  {
    CDaoDatabase db;
    // Fill cannot be used here because it writes to the configured file. Changing one name in the
    // copy makes it possible to tell which file a row came from.
    db.Open(other.c_str(), FALSE, FALSE, "");
    db.Execute("UPDATE [user] SET name = 'Other' WHERE [user ID] = 1");
    db.Close();
  }
  auto first = Connect();
  ComPtr<IAVDBDatabase> second;
  ASSERT_EQ(CoCreateInstance(CLSID_AVDBDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBDatabase,
                             second.out()),
            S_OK);
  ASSERT_EQ(second->Create(nullptr), S_OK);
  ASSERT_EQ(second->Open(other.c_str(), FALSE, TRUE), S_OK);
  auto rs = OpenSet(first.get(), "AVDBUserTable");
  ASSERT_EQ(rs->SetDatabase(second.get()), S_OK);
  BOOL open = TRUE;
  EXPECT_EQ(rs->IsOpen(&open), S_OK);
  EXPECT_FALSE(open);  // a new, closed record set
  ASSERT_EQ(rs->Open(nullptr, nullptr), S_OK);
  auto rows = Walk<AVDBRecordOfUserTable>(
      rs.get(), [](const AVDBRecordOfUserTable& r) { return Text(r.name); });
  EXPECT_EQ(rows, (std::vector<std::string>{"Other", "(null)"}));
}

// The content catalogue in another process adds packages, each with its two positions
// in one transaction, while this one reads them through the server: every package read
// has both positions, and at the end every package is there.
TEST_F(Core, ReaderSeesOnlyCommittedWholePackages) {
  // The shared content is created before the writer starts, and the reader later expects each
  // written position to carry its name. The package 'source' does not match the filter 'written*',
  // so it is not counted.
  Fill({"INSERT INTO package ([package ID], name) VALUES (1, 'source')",
        "INSERT INTO contents ([contents ID], name) VALUES (1, 'shared')",
        "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (1, 1, 1)"});
  constexpr size_t kCount = 60;
  std::shared_ptr<platform::kernel::Process> writer;
  // Returns once the writer has started, not when it has finished; its exit code is checked after
  // the loop.
  ASSERT_EQ(RunProgram("catalogcore-writer", {std::to_string(kCount)}, &writer), 0u);
  auto read = [&] {
    // Connects anew on each round, so no round depends on what an earlier connection had read.
    auto db = Connect();
    auto rs = OpenSet(db.get(), "AVDBContentsSet", "package.[name] LIKE 'written*'");
    std::map<LONG, int> positions;
    Walk<AVDBRecordOfContentsSet>(rs.get(), [&](const AVDBRecordOfContentsSet& r) {
      // Counts rows by package. Two rows with the same package ID raise one entry to 2, so the 60
      // finished packages are 120 rows but 60 entries.
      ++positions[r.packageID];
      EXPECT_EQ(Text(r.contentsName), "shared");
      return std::string();
    });
    // A count of 1 would mean that a package was read between the writing of its two positions.
    for (const auto& [id, n] : positions) EXPECT_EQ(n, 2) << "package " << id;
    return positions.size();
  };
  size_t seen = 0;
  // wait(0) asks whether the writer has ended without blocking, so the reads overlap with its
  // transactions.
  while (!writer->wait(0)) {
    const size_t now = read();
    // Packages are only added, so a later read must not find fewer than an earlier one.
    EXPECT_GE(now, seen);
    seen = now;
  }
  EXPECT_EQ(writer->exit_code(), 0u);
  // Reads once more after the writer has ended, because the last round in the loop may have run
  // before its final commit.
  EXPECT_EQ(read(), kCount);
}

}  // namespace
