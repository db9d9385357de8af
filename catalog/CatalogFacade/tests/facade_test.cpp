// The content catalogue through the object runtime, as its clients use it: the
// installation step (the real program) makes the database file and registers the
// server; each test creates "AVDBRoot", opens it on "DatabaseFile" and works through
// the interfaces. Rows the interfaces of this part cannot make yet (contents) are
// written into the same file directly.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <catalog/avdb.h>
#include <common/RegistryKey.h>
#include <outside/DiscStamp.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/dao/dao.h>
#include <platform/dao/recordset.h>
#include <platform/image.h>
#include <platform/kernel/process.h>
#include <platform/paths.h>
#include <platform/resources.h>
#include <testkit/home.h>

#include "facade.h"
#include "harness.h"
#include "imaging.h"

namespace {

using facadetest::kNoCurrentRecord;
using facadetest::Out;
using facadetest::RunProgram;
using platform::com::ComPtr;

// Each test gets a freshly installed catalogue and two ways into it: root_, the object under test,
// and db_, a DAO database opened on the same file to plant rows and inspect results without the
// interfaces. Helpers that return a value use EXPECT, since ASSERT needs a void function; after a
// failed step they still return and the test goes on.
class Facade : public ::testing::Test {
 protected:
  // The order matters: the install program registers the classes and makes the database, so it
  // must finish before CoCreateInstance, which in turn needs CoInitialize. A failed ASSERT here
  // leaves SetUp; the test body is then skipped, but TearDown still runs.
  void SetUp() override {
    ASSERT_EQ(RunProgram("zentaro-install"), 0u);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                               reinterpret_cast<void**>(root_.out())),
              S_OK);
    ASSERT_EQ(root_->Open(nullptr, FALSE, FALSE), S_OK);
    CDatabaseSettings settings;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", path_));
    // The path stays in a member because Raw opens the same file again through SQLite.
    db_.Open(path_);
  }
  // root_ has to be released before CoUninitialize. Left to the fixture's destructor, the member
  // would release its object after COM was shut down. Pointers that are locals of a test body are
  // gone by now.
  void TearDown() override {
    db_.Close();
    root_.reset();
    CoUninitialize();
  }

  // Makes a package object and a row for it. Without a name it selects id 0 with the create flag,
  // which leaves the choice of a default name to the catalogue. The row outlives the returned
  // pointer, so a call whose result is dropped still adds a package.
  ComPtr<IAVDBPackage> NewPackage(const char* name = nullptr) {
    ComPtr<IAVDBPackage> p;
    EXPECT_EQ(root_->CreatePackage(Out(p)), S_OK);
    if (p) {
      EXPECT_EQ(
          name ? p->SelectByName(name, AVDB_SELECT_CREATE) : p->SelectById(0, AVDB_SELECT_CREATE),
          S_OK);
    }
    return p;
  }
  // The id starts at -1, so a call that fails without writing it does not pass for the id of a
  // row.
  LONG Id(IAVDBPackage* p) {
    LONG id = -1;
    EXPECT_EQ(p->GetPackageId(&id), S_OK);
    return id;
  }
  // Reads the name by its own mask bit and copies it into a string before FreeRecord gives the
  // block back. The name is used without a null test, so it must be set; NameOf below does handle
  // a NULL name. A failing read, as after a delete, gives "(none)".
  std::string Name(IAVDBPackage* p) {
    AVDBRecordOfPackage* r = nullptr;
    if (p->GetRecord(&r, AVDB_PKG_NAME) != S_OK) return "(none)";
    std::string out = r->name;
    p->FreeRecord(&r);
    return out;
  }
  // Positions of a package playing new contents of these names.
  void Fill(IAVDBPackage* p, const std::vector<std::string>& names, double seconds = 60.0) {
    const LONG id = Id(p);
    // Numbering starts at 1 on each call, so Fill is meant for a package that has no positions
    // yet; a second call would give out the same numbers again.
    SHORT order = 1;
    for (const std::string& n : names) {
      // The names go into the SQL text as they are, so they must not contain a single quote. The
      // second length is seconds times 75: the default 60.0 is stored with 4500.
      db_.Execute(CString::Formatted(
          "INSERT INTO [contents] ([name], [length (sec)], [length (fmt-unit)]) VALUES "
          "('%s', %f, %ld)",
          n.c_str(), seconds, static_cast<long>(seconds * 75)));
      // The content inserted just before has the highest id, and max([contents ID]) picks it up.
      // This holds because nothing else inserts contents between the two statements.
      db_.Execute(CString::Formatted(
          "INSERT INTO [order] ([package ID], [order], [contents ID]) SELECT %ld, %hd, "
          "max([contents ID]) FROM [contents]",
          static_cast<long>(id), order++));
    }
  }
  // The names of the package's contents, through QueryContents.
  std::string Contents(IAVDBPackage* p) {
    // The count starts at -1, so after a failed query the loop below does not run and the result
    // is an empty text.
    AVDBRecordOfContents* records = nullptr;
    LONG count = -1;
    EXPECT_EQ(
        p->QueryContents(nullptr, "[order]", &records, AVDB_CONT_ORDER | AVDB_CONT_NAME, &count),
        S_OK);
    std::string out;
    for (LONG i = 0; i < count; ++i) {
      // Sorted by position, the records must be numbered 1, 2, 3 and so on. Each use of this
      // helper therefore also checks that a removal, move or insertion left neither a gap nor a
      // doubled position.
      EXPECT_EQ(records[i].order, i + 1);
      out += records[i].name ? records[i].name : "?";
    }
    p->FreeContents(&records, count);
    return out;
  }
  // A statement straight to the file (a trigger that refuses a step, to fail an
  // operation halfway).
  void Raw(const char* sql) {
    // Uses a connection of its own, which is closed again before the test continues, so it holds
    // no lock while the catalogue works. The stored path is a Windows path and has to be turned
    // into a native one for SQLite. A failed ASSERT leaves this helper, not the calling test.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(platform::path::to_native(path_.c_str())->c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  // Gives the first column of the first row as a number. It serves for count(*) and also for
  // fetching an id or a maximum, so the statement must yield at least one row.
  long Count(const char* sql) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenSnapshot, sql, dbReadOnly);
    return static_cast<long>(rs.GetValue(0).as_integer());
  }
  // Every row of the tables a package change touches, as one text.
  std::string Everything() {
    // The tables are read without a sort order; comparing two such texts relies on untouched
    // tables giving their rows in the same order. History, user, format, contthumb and the artist
    // tables are not in the list, so tests that care about those add a count of their own.
    std::string out;
    for (const char* t : {"package", "order", "contents", "pkgurl", "pkgthumb", "playcount",
                          "reforder", "pkgkind"}) {
      CDaoRecordset rs(&db_);
      rs.Open(dbOpenSnapshot, CString::Formatted("SELECT * FROM [%s]", t), dbReadOnly);
      out += std::string(t) + ":";
      for (; !rs.IsEOF(); rs.MoveNext()) {
        // Each value is closed by a comma and each row by a semicolon, so a row of three values 1,
        // 2 and 3 reads "1,2,3,;". A value that moves to another column thus changes the text as
        // well.
        for (short i = 0; i < rs.GetFieldCount(); ++i) out += rs.GetValue(i).as_text() + ",";
        out += ";";
      }
    }
    return out;
  }

  ComPtr<IAVDBRoot> root_;
  CString path_;
  CDaoDatabase db_;
};

// Checks the installed database's own record, the error code for a missing file, and that each
// class of the server can be created from its id alone.
TEST_F(Facade, RootOpensTheInstalledDatabaseAndEveryClassIsRegistered) {
  AVDBRecordOfDbname* info = nullptr;
  ASSERT_EQ(root_->GetDbInfo(&info, 3), S_OK);
  EXPECT_EQ(info->version, 1);
  EXPECT_STREQ(info->name, "Zentaro Catalog");
  root_->FreeDbInfo(&info);
  // With mask 0 the call still hands out a block, just without the name, so the block must be
  // freed as before.
  ASSERT_EQ(root_->GetDbInfo(&info, 0), S_OK);
  EXPECT_EQ(info->name, nullptr);
  root_->FreeDbInfo(&info);
  EXPECT_NE(root_->GetDatabase(), nullptr);

  // A missing file gives the engine's code, not E_FAIL.
  ComPtr<IAVDBRoot> other;
  ASSERT_EQ(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                             reinterpret_cast<void**>(other.out())),
            S_OK);
  const HRESULT missing = other->Open("C:\\nowhere\\none.mdb", FALSE, FALSE);
  EXPECT_NE(missing, E_FAIL);
  // The upper 16 bits carry the failure flag and the facility, the lower 16 the engine's own
  // number. For instance 0x800A0BD3 masked this way gives 0x800A0000, so the test accepts
  // whichever engine error the open reports.
  EXPECT_EQ(static_cast<unsigned>(missing) & 0xFFFF0000u, 0x800A0000u);
  // A failed open must leave the root without a database, not with a half-opened one.
  EXPECT_EQ(other->GetDatabase(), nullptr);

  for (const CLSID& clsid : {CLSID_AVDBRoot,          CLSID_AVDBPackage,      CLSID_AVDBPkgURL,
                             CLSID_AVDBContents,      CLSID_AVDBArtist,       CLSID_AVDBArtkind,
                             CLSID_AVDBArtname,       CLSID_AVDBHistory,      CLSID_AVDBContthumb,
                             CLSID_AVDBPkgthumb,      CLSID_AVDBShortcut,     CLSID_AVDBEnumPackage,
                             CLSID_AVDBEnumPackage2,  CLSID_AVDBEnumContents, CLSID_AVDBEnumArtist,
                             CLSID_AVDBEnumArtkind,   CLSID_AVDBEnumArtname,  CLSID_AVDBEnumHistory,
                             CLSID_AVDBEnumContthumb, CLSID_AVDBEnumPkgthumb}) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(object.out())),
              S_OK);
  }
  // The package-by-SQL enumerator answers only its own interface id ("11D1").
  ComPtr<IUnknown> wrong;
  // The class id is passed where an interface id belongs. Creation has to fail with E_NOINTERFACE
  // even though the loop above could create the same class through IUnknown.
  EXPECT_EQ(CoCreateInstance(CLSID_AVDBEnumPackage2, nullptr, CLSCTX_INPROC_SERVER,
                             CLSID_AVDBEnumPackage2, reinterpret_cast<void**>(wrong.out())),
            E_NOINTERFACE);
}

// Follows the default names through a gap: 1 and 2 are taken, 1 is deleted, the next package gets
// 1 again, and the one after it gets 3 because 2 is still in use.
TEST_F(Facade, NewPackagesGetTheLowestFreeDefaultName) {
  auto first = NewPackage();
  auto second = NewPackage();
  EXPECT_EQ(Name(first.get()), "New Playlist 1");
  EXPECT_EQ(Name(second.get()), "New Playlist 2");
  AVDBRecordOfPackage* r = nullptr;
  ASSERT_EQ(second->GetRecord(&r, AVDB_PKG_KIND | AVDB_PKG_LENGTHSEC | AVDB_PKG_CODE), S_OK);
  EXPECT_STREQ(r->kind, "My Select");
  // A NULL number comes back as -1 and a NULL text as a null pointer. A new package has no
  // positions, so its length is still NULL.
  EXPECT_EQ(r->lengthSec, -1.0);
  EXPECT_EQ(r->code, nullptr);
  second->FreeRecord(&r);
  // The gap left by a deleted package is used again.
  ASSERT_EQ(first->Delete(), S_OK);
  // The object outlives its row. Reading it afterwards reports that there is no current record and
  // does not fall back to another package.
  EXPECT_EQ(first->GetRecord(&r, AVDB_PKG_NAME), kNoCurrentRecord);
  EXPECT_EQ(Name(NewPackage().get()), "New Playlist 1");
  EXPECT_EQ(Name(NewPackage().get()), "New Playlist 3");
  // A selection is made once.
  EXPECT_EQ(second->SelectById(1, 0), E_FAIL);
  // A name that exists cannot be made again, but can be selected.
  ComPtr<IAVDBPackage> same;
  ASSERT_EQ(root_->CreatePackage(Out(same)), S_OK);
  // The refused creation must leave the object unselected, since the next line selects with the
  // same object and has to succeed.
  EXPECT_EQ(same->SelectByName("New Playlist 2", AVDB_SELECT_CREATE), E_FAIL);
  EXPECT_EQ(same->SelectByName("New Playlist 2", 0), S_OK);
  EXPECT_EQ(Id(same.get()), Id(second.get()));
}

// The default name is built from the language's resources at the moment of creation and stored in
// the row. Switching back to English before the check puts the process-wide setting right for
// later tests and shows that the stored name does not follow the language.
TEST_F(Facade, JapaneseDefaultNames) {
  platform::res::set_language(LANGID_JAPANESE);
  auto p = NewPackage();
  platform::res::set_language(LANGID_ENGLISH_US);
  EXPECT_EQ(Name(p.get()), "新規パッケージ 1");
}

// Texts must pass through the SQL unchanged as data, and each kind of empty or missing value must
// come back in its agreed form.
TEST_F(Facade, RecordsRoundTripQuotesAndJapaneseWithTheirNullRules) {
  const char* awkward = "It's \"quoted\" 'twice' -- ; 日本語のアルバム";
  auto p = NewPackage(awkward);
  EXPECT_EQ(Name(p.get()), awkward);
  // Finding the package by the awkward name shows that the lookup treats the quotes and dashes as
  // part of the name, just as the insertion did.
  ComPtr<IAVDBPackage> byName;
  ASSERT_EQ(root_->CreatePackage(Out(byName)), S_OK);
  ASSERT_EQ(byName->SelectByName(awkward, 0), S_OK);
  EXPECT_EQ(Id(byName.get()), Id(p.get()));

  AVDBRecordOfPackage in{};
  in.name = const_cast<char*>("Ｏ'Brien の歌");
  in.code = const_cast<char*>("C-1'");
  in.memo = const_cast<char*>("");
  in.refurl = const_cast<char*>("http://example.org/a'b");
  in.kind = const_cast<char*>("CD Audio");
  EXPECT_EQ(p->SetRecord(&in, AVDB_PKG_PACKAGEID), E_INVALIDARG);
  // One field that may not be written refuses the whole call, even with a writable one beside it
  // in the mask.
  EXPECT_EQ(p->SetRecord(&in, AVDB_PKG_LENGTHSEC | AVDB_PKG_NAME), E_INVALIDARG);
  ASSERT_EQ(p->SetRecord(&in, AVDB_PKG_NAME | AVDB_PKG_CODE | AVDB_PKG_MEMO | AVDB_PKG_REFURL |
                                  AVDB_PKG_KIND),
            S_OK);
  AVDBRecordOfPackage* r = nullptr;
  // 0x3FFF asks for all fourteen fields at once, so each rule below for a NULL column is seen in a
  // single record.
  ASSERT_EQ(p->GetRecord(&r, 0x3FFF), S_OK);
  EXPECT_STREQ(r->name, "Ｏ'Brien の歌");
  EXPECT_STREQ(r->code, "C-1'");
  EXPECT_EQ(r->memo, nullptr);  // an empty memo is stored as NULL
  EXPECT_STREQ(r->refurl, "http://example.org/a'b");
  EXPECT_STREQ(r->kind, "CD Audio");
  EXPECT_EQ(r->reftitle, nullptr);
  EXPECT_EQ(r->creator, nullptr);
  EXPECT_EQ(r->package, nullptr);  // a single record never carries an object
  EXPECT_EQ(r->unitType, -1);
  EXPECT_EQ(r->mediumNumber, -1);
  EXPECT_EQ(r->creationDate.GetStatus(), COleDateTime::null);
  // The write above stamped the modification time, while no creation date has been set, so one
  // date is valid and the other null.
  EXPECT_EQ(r->modificationDate.GetStatus(), COleDateTime::valid);
  p->FreeRecord(&r);
  ASSERT_EQ(p->GetRecord(&r, 0), S_OK);  // mask 0: only the block
  EXPECT_EQ(r->name, nullptr);
  p->FreeRecord(&r);
}

// Covers the ownership of a query's result: the record array belongs to FreePackages, whereas the
// objects inside belong to the caller and each keep the root alive.
TEST_F(Facade, QueryPackagesHandsOutRecordsAndObjectsThatKeepTheRootAlive) {
  for (const char* n : {"B side", "A side", "C side"}) NewPackage(n);
  AVDBRecordOfPackage* records = nullptr;
  LONG count = -1;
  // The filter uses the DAO wildcard, where * stands for any run of characters. The sort puts "A
  // side" first although "B side" was made first.
  ASSERT_EQ(root_->QueryPackages("[name] LIKE '* side'", "[name]", &records,
                                 AVDB_PKG_PACKAGEID | AVDB_PKG_NAME | AVDB_PKG_OBJECT, &count),
            S_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(records[0].name, "A side");
  EXPECT_STREQ(records[2].name, "C side");
  std::vector<ComPtr<IAVDBPackage>> objects;
  // Each pointer takes over the reference that came with its record. FreePackages below gives back
  // the array and the texts but not these objects, which are still used after it.
  for (LONG i = 0; i < count; ++i) objects.emplace_back(records[i].package);
  EXPECT_EQ(root_->FreePackages(&records, count), S_OK);
  root_.reset();  // the objects hold the root
  EXPECT_EQ(Name(objects[1].get()), "B side");
  ComPtr<IAVDBRoot> held(objects[1]->GetRoot());
  // GetRoot lends its pointer without a reference, while ComPtr will release what it was given.
  // The extra AddRef balances that release.
  held->AddRef();
  ASSERT_EQ(held->QueryPackages("[name] = 'none'", nullptr, &records, 0x3FFF, &count), S_OK);
  // An empty result is a success with a null array and count 0, so nothing has to be freed.
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(count, 0);
}

// Builds a list by appending and inserting copies of an album's contents, then checks totals, NULL
// rules, duplication and what a delete takes along.
TEST_F(Facade, ContentsAreAddedReadCopiedAndDeletedWithThePackage) {
  auto album = NewPackage("Album");
  Fill(album.get(), {"A", "B", "C"});
  // Kept now because the id can no longer be read from the object once the album is deleted; it
  // serves below as the id of a source that no longer exists.
  const LONG albumId = Id(album.get());
  auto list = NewPackage("List");
  // 0 and n + 1 append, n + 2 is refused.
  EXPECT_EQ(list->AddContentsFrom(Id(album.get()), 2, 0, nullptr), S_OK);
  // The list holds B, so 2 is n + 1 and appends C. The next call inserts A at 1, giving A, B, C.
  // With n = 3, position 5 is n + 2 and refused, and the named copy to position 4 appends a second
  // C.
  EXPECT_EQ(list->AddContentsFrom(Id(album.get()), 3, 2, nullptr), S_OK);
  EXPECT_EQ(list->AddContentsFrom(Id(album.get()), 1, 1, nullptr), S_OK);
  EXPECT_EQ(list->AddContentsFrom(Id(album.get()), 1, 5, nullptr), E_FAIL);
  EXPECT_EQ(list->AddContentsFromNamedPackage("Album", 3, 4, nullptr), S_OK);
  EXPECT_EQ(Contents(list.get()), "ABCC");
  AVDBRecordOfPackage* r = nullptr;
  ASSERT_EQ(list->GetRecord(&r, AVDB_PKG_LENGTHSEC | AVDB_PKG_LENGTHFMTUNIT), S_OK);
  // Four contents of 60 seconds give 240, and four times 4500 gives 18000. The package's stored
  // length has to follow each insertion.
  EXPECT_DOUBLE_EQ(r->lengthSec, 240.0);
  EXPECT_EQ(r->lengthFmtUnit, 18000);
  list->FreeRecord(&r);

  // The contents records and their NULL rules.
  AVDBRecordOfContents* rows = nullptr;
  LONG count = 0;
  ASSERT_EQ(list->QueryContents("[name] = 'B'", nullptr, &rows, 0x3BFFFF, &count), S_OK);
  ASSERT_EQ(count, 1);
  // The filter narrows the rows but does not renumber them: B keeps its position 2 in the package
  // although it is the sole record.
  EXPECT_EQ(rows[0].order, 2);
  EXPECT_EQ(rows[0].startSec, -1.0);
  EXPECT_EQ(rows[0].lengthPFmtUnit, -1);
  EXPECT_DOUBLE_EQ(rows[0].lengthRSec, 60.0);
  EXPECT_EQ(rows[0].format, nullptr);
  EXPECT_STREQ(rows[0].location, "");
  EXPECT_EQ(rows[0].creationDate.m_dt, 0.0);
  EXPECT_EQ(list->FreeContents(&rows, count), S_OK);

  // A copy: new package, new content rows, the same names.
  ComPtr<IAVDBPackage> copy;
  ASSERT_EQ(list->Duplicate(Out(copy)), S_OK);
  EXPECT_EQ(Contents(copy.get()), "ABCC");
  EXPECT_EQ(Name(copy.get()), "New Playlist 1");
  // The album's 3 rows, 4 copies made for the list and 4 more for the duplicate: contents are
  // copied, never shared, by these calls.
  EXPECT_EQ(Count("SELECT count(*) FROM [contents]"), 3 + 4 + 4);

  // Deleting the album removes its own contents; the copies elsewhere stay.
  ASSERT_EQ(album->Delete(), S_OK);
  // Of the 11 rows, the album's 3 go and 8 remain.
  EXPECT_EQ(Count("SELECT count(*) FROM [contents]"), 8);
  EXPECT_EQ(Contents(list.get()), "ABCC");
  EXPECT_EQ(list->AddContentsFrom(albumId, 1, 0, nullptr), E_FAIL);  // no such source
  ASSERT_EQ(list->Delete(), S_OK);
  ASSERT_EQ(copy->Delete(), S_OK);
  // Counts cannot be negative, so a sum of zero means that each of the three tables is empty.
  EXPECT_EQ(Count("SELECT count(*) FROM [contents]") + Count("SELECT count(*) FROM [order]") +
                Count("SELECT count(*) FROM [reforder]"),
            0);
}

// Refuses one late step of a delete, a copy and an insertion in turn, and compares the tables
// before and after. A change that was not wrapped in a transaction would leave its earlier steps
// behind.
TEST_F(Facade, AFailureHalfwayLeavesTheDatabaseAsItWas) {
  auto p = NewPackage("Guarded");
  Fill(p.get(), {"A", "B", "C"});
  ComPtr<IAVDBPkgURL> url;
  ASSERT_EQ(p->CreatePkgURL(Out(url)), S_OK);
  ASSERT_EQ(url->SelectByOrder(0, AVDB_SELECT_CREATE), S_OK);
  const std::string before = Everything();

  // The last step of a delete is refused: positions, contents and links all stay.
  Raw("CREATE TRIGGER stuck BEFORE DELETE ON [package] BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(p->Delete(), S_OK);
  EXPECT_EQ(Everything(), before);
  Raw("DROP TRIGGER stuck");

  // A copy of a package with a gap in its positions fails and leaves nothing behind.
  db_.Execute(
      CString::Formatted("UPDATE [order] SET [order] = 4 WHERE [package ID] = %ld AND [order] = 3",
                         static_cast<long>(Id(p.get()))));
  const std::string gapped = Everything();
  LONG id = 0;
  EXPECT_EQ(p->CopyRows(&id), kNoCurrentRecord);
  // The id is set to -1 on failure, so a caller cannot take the 0 it started with for a result.
  EXPECT_EQ(id, -1);
  ComPtr<IAVDBPackage> copy;
  EXPECT_EQ(p->Duplicate(Out(copy)), kNoCurrentRecord);
  EXPECT_FALSE(copy);
  EXPECT_EQ(Everything(), gapped);

  // An insertion whose last step is refused.
  db_.Execute(
      CString::Formatted("UPDATE [order] SET [order] = 3 WHERE [package ID] = %ld AND [order] = 4",
                         static_cast<long>(Id(p.get()))));
  const std::string whole = Everything();
  // The condition limits the refusal to updates of the package named "Other". Creating that
  // package in the next step passes, while the insertion fails when it writes the package's row
  // after adding the position.
  Raw("CREATE TRIGGER stuck BEFORE UPDATE ON [package] WHEN NEW.[name] = 'Other' BEGIN SELECT "
      "RAISE(ABORT, 'no'); "
      "END");
  auto other = NewPackage("Other");
  // Taken after "Other" was made, so the comparison covers just the refused insertion.
  const std::string withOther = Everything();
  EXPECT_NE(other->AddContentsFrom(Id(p.get()), 1, 0, nullptr), S_OK);
  EXPECT_EQ(Everything(), withOther);
  Raw("DROP TRIGGER stuck");
  (void)whole;

  // The object of the new position is handed out selecting it.
  ComPtr<IAVDBContents> added;
  ASSERT_EQ(other->AddContentsFrom(Id(p.get()), 2, 0, Out(added)), S_OK);
  ASSERT_TRUE(added);
  SHORT order = 0;
  EXPECT_EQ(added->GetOrder(&order), S_OK);
  // "Other" is still empty because the failed attempt was undone, so the appended position is
  // number 1.
  EXPECT_EQ(order, 1);
  EXPECT_EQ(Contents(other.get()), "B");
}

// Objects reach the database through their root at the time of use. A link that kept the database
// pointer from its selection would go on using the one that the second Open replaced.
TEST_F(Facade, ALinkObjectFollowsItsRootWhenTheRootIsOpenedAgain) {
  auto p = NewPackage("Links");
  ComPtr<IAVDBPkgURL> u;
  ASSERT_EQ(p->CreatePkgURL(Out(u)), S_OK);
  ASSERT_EQ(u->SelectByOrder(0, AVDB_SELECT_CREATE), S_OK);
  // Opening the root again replaces its database; the link reads through the new one.
  ASSERT_EQ(root_->Open(nullptr, FALSE, FALSE), S_OK);
  AVDBRecordOfPkgURL w{0, 0, const_cast<char*>("Home"), const_cast<char*>("http://x/")};
  // Mask 0xC stands for the title and the URL; the leading zeros of the record are the package id
  // and the position, which are not written.
  ASSERT_EQ(u->SetRecord(&w, 0xC), S_OK);
  AVDBRecordOfPkgURL* r = nullptr;
  ASSERT_EQ(u->GetRecord(&r, 0xF), S_OK);
  EXPECT_EQ(r->order, 1);
  EXPECT_STREQ(r->title, "Home");
  u->FreeRecord(&r);
}

// Links are kept by position: appending takes the next number and deleting closes the gap. A link
// object names a position and not a row, unlike a contents object.
TEST_F(Facade, URLsAreAppendedDeletedAndRenumbered) {
  auto p = NewPackage("Links");
  std::vector<ComPtr<IAVDBPkgURL>> urls;
  for (int i = 1; i <= 4; ++i) {
    ComPtr<IAVDBPkgURL> u;
    ASSERT_EQ(p->CreatePkgURL(Out(u)), S_OK);
    ASSERT_EQ(u->SelectByOrder(0, AVDB_SELECT_CREATE), S_OK);
    AVDBRecordOfPkgURL* r = nullptr;
    ASSERT_EQ(u->GetRecord(&r, 0xF), S_OK);
    EXPECT_EQ(r->order, i);
    EXPECT_STREQ(r->url, "");  // appended without a URL
    u->FreeRecord(&r);
    const std::string title = "Title " + std::to_string(i) + " 'q'";
    // The record merely borrows the title's characters, so the string has to live until SetRecord
    // has returned.
    AVDBRecordOfPkgURL w{0, 0, const_cast<char*>(title.c_str()), const_cast<char*>("http://x/")};
    ASSERT_EQ(u->SetRecord(&w, 0xC), S_OK);
    urls.push_back(u);
  }
  EXPECT_EQ(urls[0]->SelectByOrder(2, 0), E_FAIL);  // selected once
  ASSERT_EQ(urls[1]->Delete(), S_OK);               // position 2
  // The former 3 and 4 moved up.
  for (int i = 1; i <= 3; ++i) {
    ComPtr<IAVDBPkgURL> u;
    ASSERT_EQ(p->CreatePkgURL(Out(u)), S_OK);
    ASSERT_EQ(u->SelectByOrder(i, AVDB_SELECT_CREATE), S_OK);  // an existing position: no append
    AVDBRecordOfPkgURL* r = nullptr;
    ASSERT_EQ(u->GetRecord(&r, 0xF), S_OK);
    // After position 2 is deleted, position 1 still holds "Title 1", position 2 holds "Title 3"
    // and position 3 holds "Title 4", hence i + 1 for all but the first.
    EXPECT_EQ(r->title, "Title " + std::to_string(i == 1 ? 1 : i + 1) + " 'q'");
    u->FreeRecord(&r);
  }
  AVDBRecordOfPkgURL* r = nullptr;
  // This object was selected as position 4 and does not follow its link to position 3, so it finds
  // nothing although its former row still exists.
  EXPECT_EQ(urls[3]->GetRecord(&r, 0xF), kNoCurrentRecord);  // position 4 is gone
  EXPECT_EQ(Count("SELECT count(*) FROM [pkgurl]"), 3);
  // They go with their package.
  ASSERT_EQ(p->Delete(), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [pkgurl]"), 0);
}

// Walks five packages in descending order: a batch of three, one skipped, and a last batch that
// comes up short.
TEST_F(Facade, EnumeratorsFetchInBatchesSkipAndReset) {
  for (const char* n : {"E1", "E2", "E3", "E4", "E5"}) NewPackage(n);
  ComPtr<IAVDBEnumPackage> e;
  // In the DAO pattern # matches one digit, so E1 to E5 qualify. The sort is descending, which
  // makes E5 the first.
  ASSERT_EQ(root_->CreateEnumPackage("[name] LIKE 'E#'", "[name] DESC", Out(e)), S_OK);
  IAVDBPackage* items[3] = {};
  LONG fetched = -1;
  ASSERT_EQ(e->Next(3, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 3);
  std::string names;
  // The comma keeps the order: the name is read before the reference is given back. Objects from
  // Next belong to the caller.
  for (auto* item : items) names += Name(item), item->Release();
  EXPECT_EQ(names, "E5E4E3");
  ASSERT_EQ(e->Skip(1), S_OK);
  ASSERT_EQ(e->Next(3, items, &fetched), S_OK);
  // E2 was skipped, so E1 is the last row. The call succeeds with a count of 1, which means a
  // caller must look at the count and not at the result to see the end.
  ASSERT_EQ(fetched, 1);
  EXPECT_EQ(Name(items[0]), "E1");
  // Slots beyond the fetched rows are set to null, so the pointers left from the first batch,
  // already released, cannot be used by mistake.
  EXPECT_EQ(items[1], nullptr);
  items[0]->Release();
  ASSERT_EQ(e->Next(3, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 0);
  EXPECT_EQ(items[0], nullptr);
  EXPECT_EQ(e->Skip(1), kNoCurrentRecord);
  EXPECT_EQ(e->Clone(), E_NOTIMPL);
  // Reset reads the rows again, with those added meanwhile.
  NewPackage("E6");
  ASSERT_EQ(e->Reset(), S_OK);
  ASSERT_EQ(e->Next(1, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 1);
  // E6 was added after the enumerator was opened and sorts first, so finding it shows that Reset
  // ran the query again and did not simply return to the first row.
  EXPECT_EQ(Name(items[0]), "E6");
  items[0]->Release();

  // Packages by conditions on their contents, each once.
  auto album = NewPackage("Album");
  Fill(album.get(), {"Song", "Song", "Other"});
  ComPtr<IAVDBEnumPackage2> e2;
  ASSERT_EQ(root_->CreateEnumPackage2("contents.name = 'Song'", nullptr, Out(e2)), S_OK);
  ASSERT_EQ(e2->Next(3, items, &fetched), S_OK);
  // Two of the album's contents match the condition, but the package comes back once.
  ASSERT_EQ(fetched, 1);
  EXPECT_EQ(Name(items[0]), "Album");
  items[0]->Release();
  // An enumerator of an empty result ends at once.
  ComPtr<IAVDBEnumPackage> none;
  ASSERT_EQ(root_->CreateEnumPackage("[name] = 'nothing'", nullptr, Out(none)), S_OK);
  ASSERT_EQ(none->Next(2, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 0);
}

// The package is made through an object of the root, inside the root's own transaction, and so
// goes with the rollback. Afterwards no transaction is open and a commit has to fail.
TEST_F(Facade, TransactionsOfTheRootCoverItsObjects) {
  ASSERT_EQ(root_->BeginTrans(), S_OK);
  auto p = NewPackage("Undone");
  ASSERT_EQ(root_->Rollback(), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [package]"), 0);
  EXPECT_NE(root_->CommitTrans(), S_OK);  // nothing to commit
}

}  // namespace

// ---------------------------------------------------------------- contents objects

class ContentsObject : public Facade {
 protected:
  // Creates a contents object and selects a position. Selecting does not check that the position
  // exists, so this also works for a missing one; order 0 together with the create flag appends a
  // new content.
  ComPtr<IAVDBContents> At(IAVDBPackage* p, SHORT order, LONG flags = 0) {
    ComPtr<IAVDBContents> c;
    EXPECT_EQ(p->CreateContents(Out(c)), S_OK);
    if (c) {
      EXPECT_EQ(c->SelectByOrder(order, flags), S_OK);
    }
    return c;
  }
  // On failure the result is the error code as eight hexadecimal digits, such as "800A0BD3", so a
  // failed comparison shows the reason. A NULL name reads "(null)", which keeps it apart from an
  // empty one.
  std::string NameOf(IAVDBContents* c) {
    AVDBRecordOfContents* r = nullptr;
    const HRESULT hr = c->GetRecord(&r, AVDB_CONT_NAME);
    if (hr != S_OK) return CString::Formatted("%08X", static_cast<unsigned>(hr)).c_str();
    std::string out = r->name ? r->name : "(null)";
    c->FreeRecord(&r);
    return out;
  }
  std::string Kind(IAVDBPackage* p) {
    AVDBRecordOfPackage* r = nullptr;
    if (p->GetRecord(&r, AVDB_PKG_KIND) != S_OK) return "(none)";
    std::string out = r->kind;
    p->FreeRecord(&r);
    return out;
  }
};

// A contents object is selected by position but from then on follows its content: when positions
// shift, it reports the new number and still reads the same row.
TEST_F(ContentsObject, SelectionNamesTheEntryAndASecondSelectIsRefused) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B", "C"});
  auto b = At(p.get(), 2);
  EXPECT_EQ(NameOf(b.get()), "B");
  EXPECT_EQ(b->SelectByOrder(3, 0), E_FAIL);
  EXPECT_EQ(NameOf(b.get()), "B");
  BOOL selected = FALSE;
  EXPECT_EQ(b->IsSelected(&selected), S_OK);
  EXPECT_TRUE(selected);
  EXPECT_EQ(b->GetPackage(), p.get());

  // A position without a content: selecting works, reading does not.
  auto none = At(p.get(), 9);
  SHORT order = -1;
  LONG id = -1;
  // The failed calls also write 0 over the -1 set above, so the outputs are defined even without a
  // record.
  EXPECT_EQ(none->GetOrder(&order), kNoCurrentRecord);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(none->GetContentsId(&id), kNoCurrentRecord);
  EXPECT_EQ(id, 0);
  AVDBRecordOfContents* r = reinterpret_cast<AVDBRecordOfContents*>(1);
  EXPECT_EQ(none->GetRecord(&r, AVDB_CONT_NAME), kNoCurrentRecord);
  AVDBRecordOfContents rec{};
  EXPECT_EQ(none->SetRecord(&rec, AVDB_CONT_MEMO), kNoCurrentRecord);

  // Removing A renumbers; the object still names B, now at position 1.
  auto a = At(p.get(), 1);
  ASSERT_EQ(a->Remove(), S_OK);
  EXPECT_EQ(Contents(p.get()), "BC");
  EXPECT_EQ(b->GetOrder(&order), S_OK);
  // Removing A moves B from 2 to 1, and the object made for position 2 reports 1.
  EXPECT_EQ(order, 1);
  EXPECT_EQ(NameOf(b.get()), "B");
  EXPECT_EQ(Kind(p.get()), "My Select");
  // No other position used A, so its content row went with the position.
  EXPECT_EQ(Count("SELECT count(*) FROM [contents] WHERE [name] = 'A'"), 0);
}

// Appending makes a content with default values at the next position; the second half checks the
// upper limit of the numbering.
TEST_F(ContentsObject, AppendingMakesANewContentAtTheEnd) {
  auto p = NewPackage("Empty");
  auto first = At(p.get(), 0, AVDB_SELECT_CREATE);
  auto second = At(p.get(), 0, AVDB_SELECT_CREATE);
  EXPECT_EQ(NameOf(first.get()), "New Content 1");
  EXPECT_EQ(NameOf(second.get()), "New Content 2");
  EXPECT_EQ(Contents(p.get()), "New Content 1New Content 2");
  AVDBRecordOfContents* r = nullptr;
  ASSERT_EQ(second->GetRecord(&r, AVDB_CONT_ORDER | AVDB_CONT_FORMAT | AVDB_CONT_RESOLUTION |
                                      AVDB_CONT_LENGTHRSEC | AVDB_CONT_STARTSEC | AVDB_CONT_OBJECT),
            S_OK);
  EXPECT_EQ(r->order, 2);
  // Both new contents get the placeholder format. The count below shows that they share one format
  // row, so it was looked up before being added.
  EXPECT_STREQ(r->format, "(Unknown)");
  EXPECT_EQ(r->resolution, nullptr);
  EXPECT_EQ(r->lengthRSec, 0.0);
  EXPECT_EQ(r->startSec, -1.0);
  EXPECT_EQ(r->contents, nullptr);  // a record of the object never carries an object
  second->FreeRecord(&r);
  EXPECT_EQ(Count("SELECT count(*) FROM [format] WHERE [format] = '(Unknown)'"), 1);

  // A full package refuses and changes nothing.
  db_.Execute(CString::Formatted(
      "UPDATE [order] SET [order] = 32767 WHERE [package ID] = %ld AND [order] = 2",
      static_cast<long>(Id(p.get()))));
  const std::string before = Everything();
  ComPtr<IAVDBContents> c;
  ASSERT_EQ(p->CreateContents(Out(c)), S_OK);
  EXPECT_EQ(c->SelectByOrder(0, AVDB_SELECT_CREATE), E_FAIL);
  EXPECT_EQ(Everything(), before);
}

TEST_F(ContentsObject, RecordsAreWrittenWithTheirNullRules) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B"}, 200.0);
  auto a = At(p.get(), 1);
  AVDBRecordOfContents in{};
  // Each of these fields is combined with the writable name, so a call that skipped the forbidden
  // field and wrote the rest would be noticed.
  for (LONG refused :
       {AVDB_CONT_PACKAGEID, AVDB_CONT_ORDER, AVDB_CONT_CONTENTSID, AVDB_CONT_CREATIONDATE,
        AVDB_CONT_MODIFICATIONDATE, AVDB_CONT_OBJECT, AVDB_CONT_LOCATIONINFO})
    EXPECT_EQ(a->SetRecord(&in, refused | AVDB_CONT_NAME), E_INVALIDARG);
  in.startSec = 30.0;
  in.startFmtUnit = -5;
  in.name = const_cast<char*>("It's \"A\" 曲");
  in.format = const_cast<char*>("WAVE");
  in.resolution = const_cast<char*>("44100,16,2");
  in.lengthRSec = -3.0;
  in.memo = const_cast<char*>("");
  in.location = const_cast<char*>("D:\\Track01.cda");
  ASSERT_EQ(a->SetRecord(&in, AVDB_CONT_STARTSEC | AVDB_CONT_STARTFMTUNIT | AVDB_CONT_NAME |
                                  AVDB_CONT_FORMAT | AVDB_CONT_RESOLUTION | AVDB_CONT_LENGTHRSEC |
                                  AVDB_CONT_MEMO | AVDB_CONT_LOCATION),
            S_OK);
  AVDBRecordOfContents* r = nullptr;
  ASSERT_EQ(a->GetRecord(&r, 0x3BFFFF), S_OK);
  EXPECT_EQ(r->startSec, 30.0);
  EXPECT_EQ(r->startFmtUnit, -1);  // negative: NULL
  EXPECT_STREQ(r->name, "It's \"A\" 曲");
  EXPECT_STREQ(r->format, "WAVE");
  EXPECT_STREQ(r->resolution, "44100,16,2");
  EXPECT_EQ(r->lengthRSec, -3.0);  // kept as given
  EXPECT_EQ(r->memo, nullptr);
  EXPECT_STREQ(r->location, "D:\\Track01.cda");
  EXPECT_GT(r->modificationDate.m_dt, 0.0);
  a->FreeRecord(&r);
  // The same format again is found, not added; the package's length follows.
  auto b = At(p.get(), 2);
  // The same record is written to the second content. Its format and resolution already have a row
  // from the first write, so that row is used again and the count stays at 1.
  ASSERT_EQ(b->SetRecord(&in, AVDB_CONT_FORMAT | AVDB_CONT_RESOLUTION), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [format] WHERE [format] = 'WAVE'"), 1);
  AVDBRecordOfPackage* pr = nullptr;
  ASSERT_EQ(p->GetRecord(&pr, AVDB_PKG_LENGTHSEC), S_OK);
  // B plays its full 200 seconds. A starts at 30 with a length of -3, which counts as nothing and
  // not as a negative amount, so the total is 200.
  EXPECT_DOUBLE_EQ(pr->lengthSec, 200.0);  // a 30 s start into -3 s plays nothing
  p->FreeRecord(&pr);

  // A read-only selection refuses writes with the engine's read-only code.
  ComPtr<IAVDBContents> ro;
  ASSERT_EQ(p->CreateContents(Out(ro)), S_OK);
  ASSERT_EQ(ro->SelectByOrder(1, AVDB_SELECT_READONLY), S_OK);
  // A read-only selection is an agreement about the object, not the row: the other object wrote
  // the same content just before, and reading through this one still works.
  EXPECT_EQ(ro->SetRecord(&in, AVDB_CONT_NAME), static_cast<HRESULT>(0x800A0BD3u));
  EXPECT_EQ(NameOf(ro.get()), "It's \"A\" 曲");
}

// A write stamps the modification time only when a stored value changes (a NULL text
// written as empty stays NULL and is no change); a changed length of a position also
// stamps its package.
TEST_F(ContentsObject, AWriteStampsTheModificationTimeOnlyWhenAStoredValueChanges) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A"}, 100.0);
  auto a = At(p.get(), 1);
  AVDBRecordOfContents c{};
  c.name = const_cast<char*>("A");
  c.format = const_cast<char*>("WAVE");
  c.resolution = const_cast<char*>("44100,16,2");
  // Gives the content its name and format before the clock is set back, so that the later write of
  // the same name finds nothing to change.
  ASSERT_EQ(a->SetRecord(&c, AVDB_CONT_NAME | AVDB_CONT_FORMAT | AVDB_CONT_RESOLUTION), S_OK);
  const double old = 36526.0;  // 1 Jan 2000
  // Sets both tables to the date that `old` stands for, so any later stamp is larger. The column
  // of the contents table is spelled "data&time" and that of the package table "date&time"; the
  // statements must keep this difference.
  auto backdate = [&] {
    db_.Execute("UPDATE [package] SET [modification date&time] = #1/1/2000#");
    db_.Execute("UPDATE [contents] SET [modification data&time] = #1/1/2000#");
  };
  auto packageStamp = [&] {
    AVDBRecordOfPackage* r = nullptr;
    EXPECT_EQ(p->GetRecord(&r, AVDB_PKG_MODIFICATIONDATE), S_OK);
    // Without a record the value is -1, which is below `old`, so a failed read cannot satisfy the
    // greater-than checks.
    const double t = r ? r->modificationDate.m_dt : -1;
    p->FreeRecord(&r);
    return t;
  };
  auto contentsStamp = [&] {
    AVDBRecordOfContents* r = nullptr;
    EXPECT_EQ(a->GetRecord(&r, AVDB_CONT_MODIFICATIONDATE), S_OK);
    const double t = r ? r->modificationDate.m_dt : -1;
    a->FreeRecord(&r);
    return t;
  };

  backdate();
  AVDBRecordOfPackage same{};
  same.name = const_cast<char*>("Album");
  same.memo = const_cast<char*>("");
  ASSERT_EQ(p->SetRecord(&same, AVDB_PKG_NAME | AVDB_PKG_MEMO), S_OK);
  c.memo = const_cast<char*>("");
  c.startSec = -1.0;
  // The name equals the stored one, the empty memo is NULL in the table already, and a start of -1
  // means NULL, which is also what is stored. None of the three is a change, so neither stamp
  // moves.
  ASSERT_EQ(a->SetRecord(&c, AVDB_CONT_NAME | AVDB_CONT_MEMO | AVDB_CONT_STARTSEC), S_OK);
  EXPECT_EQ(packageStamp(), old);
  EXPECT_EQ(contentsStamp(), old);

  c.name = const_cast<char*>("B");
  ASSERT_EQ(a->SetRecord(&c, AVDB_CONT_NAME), S_OK);
  EXPECT_GT(contentsStamp(), old);
  EXPECT_EQ(packageStamp(), old);  // no length changed

  backdate();
  // A start at 10 seconds shortens what is played of a 100 second content. The package's length
  // therefore changes with it, and both rows are stamped.
  c.startSec = 10.0;
  ASSERT_EQ(a->SetRecord(&c, AVDB_CONT_STARTSEC), S_OK);
  EXPECT_GT(contentsStamp(), old);
  EXPECT_GT(packageStamp(), old);

  backdate();
  same.name = const_cast<char*>("Album 2");
  ASSERT_EQ(p->SetRecord(&same, AVDB_PKG_NAME), S_OK);
  EXPECT_GT(packageStamp(), old);
}

// A content whose format is NULL gets its format row at most once. If each write added one, three
// writes would leave three more rows than before.
TEST_F(ContentsObject, AContentWithoutAFormatKeepsOneFormatRowOverRepeatedWrites) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A"}, 100.0);
  db_.Execute("UPDATE [contents] SET [format ID] = NULL");
  auto a = At(p.get(), 1);
  const long before = Count("SELECT count(*) FROM [format]");
  AVDBRecordOfContents c{};
  c.name = const_cast<char*>("A");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(a->SetRecord(&c, AVDB_CONT_NAME), S_OK);
  EXPECT_LE(Count("SELECT count(*) FROM [format]"), before + 1);
}

// The target number refers to the positions before the move, and the content is placed in front of
// whatever stands there.
TEST_F(ContentsObject, MovesPutTheContentBeforeTheTargetAndTheObjectFollows) {
  struct Case {
    SHORT from, to;
    const char* after;
  };
  // Moving 2 to 5 puts B before E, giving ACDBEF. Moving 5 to 2 puts E before B, giving AEBCDF.
  // Position 9 lies past the end, so B goes last, and 3 to 3 leaves all in place.
  for (const Case& c :
       {Case{2, 5, "ACDBEF"}, Case{5, 2, "AEBCDF"}, Case{2, 9, "ACDEFB"}, Case{3, 3, "ABCDEF"}}) {
    auto p = NewPackage();
    Fill(p.get(), {"A", "B", "C", "D", "E", "F"});
    const std::string kind = Kind(p.get());
    auto moved = At(p.get(), c.from);
    ASSERT_EQ(moved->MoveToPackage(Id(p.get()), c.to), S_OK);
    EXPECT_EQ(Contents(p.get()), c.after) << c.from << "->" << c.to;
    // The letter comes from the starting position, for example 2 gives 'B'. The object must read
    // that content at its new place and not the one that has moved into the old position.
    EXPECT_EQ(NameOf(moved.get()), std::string(1, static_cast<char>('A' + c.from - 1)));
    if (c.from == c.to) {
      EXPECT_EQ(Kind(p.get()), kind);  // nothing changes, not even the kind
    }
  }

  // To another package, also an empty one: the object's package becomes the target.
  auto from = NewPackage("From");
  Fill(from.get(), {"X", "Y"});
  auto empty = NewPackage("Empty");
  auto y = At(from.get(), 2);
  ASSERT_EQ(y->MoveToNamedPackage("Empty", 1), S_OK);
  EXPECT_EQ(Contents(from.get()), "X");
  EXPECT_EQ(Contents(empty.get()), "Y");
  // The object changes its package along with the content, so its later reads go to the target
  // package.
  EXPECT_EQ(Id(y->GetPackage()), Id(empty.get()));
  EXPECT_EQ(NameOf(y.get()), "Y");
  EXPECT_EQ(y->MoveToNamedPackage("Nowhere", 1), E_FAIL);
  EXPECT_EQ(y->CopyToNamedPackage("Nowhere", 1), E_FAIL);
}

// A copy gets a content row of its own, whereas one content row can also stand at several
// positions; removal has to tell the two apart.
TEST_F(ContentsObject, CopiesAndBelongingPackages) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B"});
  auto a = At(p.get(), 1);
  ASSERT_EQ(a->CopyToPackage(Id(p.get()), 3), S_OK);
  EXPECT_EQ(Contents(p.get()), "ABA");
  auto copy = At(p.get(), 3);
  LONG original = 0, copied = 0;
  EXPECT_EQ(a->GetContentsId(&original), S_OK);
  EXPECT_EQ(copy->GetContentsId(&copied), S_OK);
  EXPECT_NE(original, copied);

  // One content at positions of packages 7, 3 and 3 (by id order: 3, 3, 7).
  auto other = NewPackage("Other");
  // Plants the same content at position 1 of the other package and at position 4 of the album. The
  // album now reads A, B, the copy of A, and A once more.
  db_.Execute(CString::Formatted(
      "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (%ld, 1, %ld), "
      "(%ld, 4, %ld)",
      static_cast<long>(Id(other.get())), static_cast<long>(original),
      static_cast<long>(Id(p.get())), static_cast<long>(original)));
  LONG* ids = nullptr;
  LONG count = 0;
  ASSERT_EQ(a->GetBelongingPackages(&ids, &count), S_OK);
  ASSERT_EQ(count, 3);
  // One id is listed per position, not per package, in ascending order. The album was made first
  // and has the lower id, so it comes first and twice.
  EXPECT_EQ(ids[0], Id(p.get()));
  EXPECT_EQ(ids[1], Id(p.get()));
  EXPECT_EQ(ids[2], Id(other.get()));
  EXPECT_EQ(a->FreeBelongingPackages(&ids), S_OK);

  // Removing a shared position keeps the content.
  ASSERT_EQ(a->Remove(), S_OK);
  EXPECT_EQ(Count(CString::Formatted("SELECT count(*) FROM [contents] WHERE [contents ID] = %ld",
                                     static_cast<long>(original))),
            1);
  EXPECT_EQ(Contents(p.get()), "BAA");
}

// Each of the three changes ends by writing the package's length. Refusing that write tests the
// undoing of everything before it: the position rows, the renumbering and any copied content.
TEST_F(ContentsObject, AFailureInTheMiddleOfAChangeLeavesTheDatabaseAsItWas) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B", "C"});
  auto q = NewPackage("Q");
  Fill(q.get(), {"Z"});
  auto b = At(p.get(), 2);
  auto z = At(q.get(), 1);
  const std::string before = Everything();
  // The package's new length, written after the positions changed, is refused.
  Raw("CREATE TRIGGER stuck BEFORE UPDATE ON [package] BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(b->Remove(), S_OK);
  EXPECT_EQ(Everything(), before);
  EXPECT_NE(b->MoveToPackage(Id(q.get()), 1), S_OK);
  EXPECT_EQ(Everything(), before);
  // The object's package must switch to the target only when the move succeeds; otherwise the
  // object would look for its content in the wrong package.
  EXPECT_EQ(Id(b->GetPackage()), Id(p.get()));
  EXPECT_NE(b->CopyToPackage(Id(p.get()), 1), S_OK);
  EXPECT_EQ(Everything(), before);
  Raw("DROP TRIGGER stuck");
  // Appending whose reference row is refused adds no content.
  Raw("CREATE TRIGGER stuck BEFORE INSERT ON [reforder] BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ComPtr<IAVDBContents> c;
  ASSERT_EQ(q->CreateContents(Out(c)), S_OK);
  EXPECT_NE(c->SelectByOrder(0, AVDB_SELECT_CREATE), S_OK);
  EXPECT_EQ(Everything(), before);
  // Starts as TRUE so that the FALSE below has to come from the call. A failed append must leave
  // the object free to be selected again.
  BOOL selected = TRUE;
  EXPECT_EQ(c->IsSelected(&selected), S_OK);
  EXPECT_FALSE(selected);
  Raw("DROP TRIGGER stuck");
  (void)z;
}

// The filter and the sort given by the caller are combined with the restriction to one package.
// Objects from Next come already selected, so selecting again is refused.
TEST_F(ContentsObject, EnumeratorHandsOutObjectsOfThePackagesPositions) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B", "C"});
  ComPtr<IAVDBEnumContents> e;
  ASSERT_EQ(p->CreateEnumContents("[name] <> 'B'", "[order] DESC", Out(e)), S_OK);
  IAVDBContents* items[4] = {};
  LONG fetched = -1;
  ASSERT_EQ(e->Next(4, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 2);
  EXPECT_EQ(NameOf(items[0]), "C");
  EXPECT_EQ(NameOf(items[1]), "A");
  EXPECT_EQ(items[0]->SelectByOrder(1, 0), E_FAIL);
  for (LONG i = 0; i < fetched; ++i) items[i]->Release();
  EXPECT_EQ(e->Next(1, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 0);
  EXPECT_EQ(e->Skip(1), kNoCurrentRecord);
  // Reset sees a content appended meanwhile.
  auto added = At(p.get(), 0, AVDB_SELECT_CREATE);
  ASSERT_EQ(e->Reset(), S_OK);
  ASSERT_EQ(e->Skip(1), S_OK);
  ASSERT_EQ(e->Next(4, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 2);
  // The appended content has position 4 and is first in descending order. Skipping one row passes
  // it, and C and A follow.
  EXPECT_EQ(NameOf(items[0]), "C");
  for (LONG i = 0; i < fetched; ++i) items[i]->Release();
  EXPECT_EQ(e->Clone(), E_NOTIMPL);

  // Records of QueryContents carry objects on request (released by the caller).
  AVDBRecordOfContents* rows = nullptr;
  LONG count = 0;
  ASSERT_EQ(p->QueryContents(nullptr, "[order]", &rows, AVDB_CONT_OBJECT, &count), S_OK);
  ASSERT_EQ(count, 4);
  // With the object bit alone, each record carries an object ready for use. FreeContents does not
  // give these back, so the loop below releases them first, while the array is still valid.
  ASSERT_NE(rows[3].contents, nullptr);
  EXPECT_EQ(NameOf(rows[3].contents), "New Content 1");
  for (LONG i = 0; i < count; ++i) rows[i].contents->Release();
  p->FreeContents(&rows, count);
}

// ---------------------------------------------------------------- artists

TEST_F(ContentsObject, ArtistLinksAreAddedOnceWithKindsAndNamesFoundOrMade) {
  // An artist link joins a content to a kind and a name. Kinds and names are looked up and made
  // when missing, while the link itself must be unique for its content.
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B"});
  auto a = At(p.get(), 1);
  ComPtr<IAVDBArtist> link;
  ASSERT_EQ(a->CreateArtist(Out(link)), S_OK);
  ASSERT_EQ(link->SelectByNames("Principal Artist", "O'Brien", AVDB_SELECT_CREATE), S_OK);
  EXPECT_EQ(link->SelectByNames("Principal Artist", "O'Brien", 0), E_FAIL);  // selected already

  // The same link again is a duplicate and adds nothing.
  const std::string before = Everything() + std::to_string(Count("SELECT count(*) FROM [artist]")) +
                             std::to_string(Count("SELECT count(*) FROM [artkind]"));
  ComPtr<IAVDBArtist> again;
  ASSERT_EQ(a->CreateArtist(Out(again)), S_OK);
  EXPECT_EQ(again->SelectByNames("Principal Artist", "O'Brien", AVDB_SELECT_CREATE),
            static_cast<HRESULT>(0x800A0BCEu));
  EXPECT_EQ(Everything() + std::to_string(Count("SELECT count(*) FROM [artist]")) +
                std::to_string(Count("SELECT count(*) FROM [artkind]")),
            before);
  // A new kind with the same name: one new kind, the name reused, one new link.
  ComPtr<IAVDBArtist> composer;
  ASSERT_EQ(a->CreateArtist(Out(composer)), S_OK);
  // "Composer" is new and "O'Brien" is not: the kinds grow to 2, the names stay at 1, and the
  // content now has 2 links.
  ASSERT_EQ(composer->SelectByNames("Composer", "O'Brien", AVDB_SELECT_CREATE), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [artkind]"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM [artname]"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM [artist]"), 2);
  // Default kinds and names whatever ids are given.
  ComPtr<IAVDBArtist> fresh;
  ASSERT_EQ(a->CreateArtist(Out(fresh)), S_OK);
  // When adding by ids, the ids given are not used. Both a kind and a name with default texts are
  // made, even if rows with id 1 exist.
  ASSERT_EQ(fresh->SelectByIds(1, 1, AVDB_SELECT_CREATE), S_OK);
  AVDBRecordOfArtist* r = nullptr;
  ASSERT_EQ(fresh->GetRecord(&r, 0x1F), S_OK);
  EXPECT_STREQ(r->kind, "New Artist Category 1");
  EXPECT_STREQ(r->name, "New Artist Name 1");
  EXPECT_STREQ(r->reftitle, "");  // NULL column: an empty text
  fresh->FreeRecord(&r);

  // Found again by ids and by texts (quotes unchanged); records by mask.
  ComPtr<IAVDBArtist> found;
  ASSERT_EQ(a->CreateArtist(Out(found)), S_OK);
  ASSERT_EQ(found->SelectByNames("Principal Artist", "O'Brien", 0), S_OK);
  AVDBRecordOfArtist in{};
  EXPECT_EQ(found->SetRecord(&in, 0x1), E_INVALIDARG);
  in.name = const_cast<char*>("Ōtake");
  in.reftitle = const_cast<char*>("Home page");
  // The new name is set for this link alone; "Ōtake" gets a name row, and the mask 0x4 | 0x8
  // leaves the kind as it is.
  ASSERT_EQ(found->SetRecord(&in, 0x4 | 0x8), S_OK);
  ASSERT_EQ(found->GetRecord(&r, 0x4 | 0x8), S_OK);
  EXPECT_EQ(r->kind, nullptr);
  EXPECT_STREQ(r->name, "Ōtake");
  EXPECT_STREQ(r->reftitle, "Home page");
  found->FreeRecord(&r);
  ComPtr<IAVDBArtist> none;
  ASSERT_EQ(a->CreateArtist(Out(none)), S_OK);
  // Unlike the selection of a content's position, selecting a link without the create flag fails
  // at once when there is no such link.
  EXPECT_EQ(none->SelectByIds(999, 999, 0), E_FAIL);

  // Delete takes the link only.
  ASSERT_EQ(found->Delete(), S_OK);
  BOOL deleted = FALSE;
  EXPECT_EQ(found->IsDeleted(&deleted), S_OK);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(found->GetRecord(&r, 0x2), kNoCurrentRecord);
  EXPECT_EQ(Count("SELECT count(*) FROM [artname] WHERE [name] = 'Ōtake'"), 1);

  // Copies of a content carry their links; removing the content takes them.
  ASSERT_EQ(a->CopyToPackage(Id(p.get()), 0), S_OK);
  // After the delete the content has two links, the composer and the one with default texts.
  // Copying the content copies both, which makes 4, and removing the original takes its two away
  // again.
  EXPECT_EQ(Count("SELECT count(*) FROM [artist]"), 4);
  ASSERT_EQ(a->Remove(), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [artist]"), 2);
}

// Kinds and names are shared rows that exist without any link. IsReferenced tells whether a link
// still uses one, which a caller needs to know before deleting it.
TEST_F(ContentsObject, KindsAndNamesAnswerWhetherALinkUsesThem) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A"});
  auto a = At(p.get(), 1);
  ComPtr<IAVDBArtist> link;
  ASSERT_EQ(a->CreateArtist(Out(link)), S_OK);
  ASSERT_EQ(link->SelectByNames("Guitar", "Ann", AVDB_SELECT_CREATE), S_OK);

  ComPtr<IAVDBArtkind> kind;
  ASSERT_EQ(root_->CreateArtkind(Out(kind)), S_OK);
  ASSERT_EQ(kind->SelectByName("Guitar", 0), S_OK);
  AVDBRecordOfArtkind* kr = nullptr;
  ASSERT_EQ(kind->GetRecord(&kr, 0x3), S_OK);
  // The id is copied out before FreeRecord takes the block away.
  const LONG kindID = kr->artistKindID;
  EXPECT_STREQ(kr->kind, "Guitar");
  kind->FreeRecord(&kr);

  // Asked right after selecting by id, before any read: the row's own id is tested,
  // so a kind in use is never reported unused.
  ComPtr<IAVDBArtkind> byId;
  ASSERT_EQ(root_->CreateArtkind(Out(byId)), S_OK);
  ASSERT_EQ(byId->SelectById(kindID, 0), S_OK);
  BOOL used = FALSE;
  EXPECT_EQ(byId->IsReferenced(&used), S_OK);
  EXPECT_TRUE(used);

  // Adding by a text that exists is refused; NULL gives a default text.
  ComPtr<IAVDBArtname> name;
  ASSERT_EQ(root_->CreateArtname(Out(name)), S_OK);
  // Adding an existing name through this object is an error, whereas SelectByNames of a link
  // quietly uses the row that is there.
  EXPECT_EQ(name->SelectByName("Ann", AVDB_SELECT_CREATE), E_FAIL);
  ComPtr<IAVDBArtname> unnamed;
  ASSERT_EQ(root_->CreateArtname(Out(unnamed)), S_OK);
  ASSERT_EQ(unnamed->SelectByName(nullptr, AVDB_SELECT_CREATE), S_OK);
  AVDBRecordOfArtname* nr = nullptr;
  ASSERT_EQ(unnamed->GetRecord(&nr, 0xF), S_OK);
  EXPECT_STREQ(nr->name, "New Artist Name 1");
  EXPECT_STREQ(nr->reftitle, "");
  unnamed->FreeRecord(&nr);
  // Starts as TRUE, so the FALSE expected below must have been written by the call.
  used = TRUE;
  EXPECT_EQ(unnamed->IsReferenced(&used), S_OK);
  EXPECT_FALSE(used);
  AVDBRecordOfArtname in{};
  EXPECT_EQ(unnamed->SetRecord(&in, 0x1), E_INVALIDARG);
  in.name = const_cast<char*>("It's | me");
  in.refurl = const_cast<char*>("http://example.invalid/");
  ASSERT_EQ(unnamed->SetRecord(&in, 0x2 | 0x8), S_OK);
  ComPtr<IAVDBArtname> quoted;
  ASSERT_EQ(root_->CreateArtname(Out(quoted)), S_OK);
  ASSERT_EQ(quoted->SelectByName("It's | me", 0), S_OK);
  ASSERT_EQ(quoted->GetRecord(&nr, 0x8), S_OK);
  EXPECT_STREQ(nr->refurl, "http://example.invalid/");
  quoted->FreeRecord(&nr);
  ASSERT_EQ(quoted->Delete(), S_OK);
  EXPECT_EQ(quoted->GetRecord(&nr, 0x2), kNoCurrentRecord);
  EXPECT_EQ(quoted->SelectById(1, 0), E_FAIL);  // selected already

  // A failure inside an addition leaves no kind or name behind.
  Raw("CREATE TRIGGER stuck BEFORE INSERT ON [artist] BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The counts are taken after the trigger is in place. Adding the link first makes the kind
  // "Drums" and the name "Bob"; when the link row is refused, both have to vanish with it.
  const long kinds = Count("SELECT count(*) FROM [artkind]"),
             names = Count("SELECT count(*) FROM [artname]");
  ComPtr<IAVDBArtist> refused;
  ASSERT_EQ(a->CreateArtist(Out(refused)), S_OK);
  EXPECT_NE(refused->SelectByNames("Drums", "Bob", AVDB_SELECT_CREATE), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [artkind]"), kinds);
  EXPECT_EQ(Count("SELECT count(*) FROM [artname]"), names);
  Raw("DROP TRIGGER stuck");
}

// ---------------------------------------------------------------- history

TEST_F(ContentsObject, HistoryIsAddedThroughAContentAndOnlyReadThroughAPackage) {
  // A play belongs to a package and a position. An object made by a content can add and change
  // plays of that position, while one made by a package can just read, but sees all positions.
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B", "C"});
  auto c = At(p.get(), 3);
  EXPECT_EQ(Count("SELECT count(*) FROM [user] WHERE [name] = '(Unknown)'"), 0);
  ComPtr<IAVDBHistory> h;
  ASSERT_EQ(c->CreateHistory(Out(h)), S_OK);
  ASSERT_EQ(h->Select(0, AVDB_SELECT_CREATE), S_OK);
  EXPECT_EQ(h->Select(0, 0), E_FAIL);  // selected already
  // The placeholder user does not exist after installation, as the check above shows. The first
  // play adds it.
  EXPECT_EQ(Count("SELECT count(*) FROM [user] WHERE [name] = '(Unknown)'"), 1);
  AVDBRecordOfHistory* r = nullptr;
  ASSERT_EQ(h->GetRecord(&r, 0xFF), S_OK);
  EXPECT_EQ(r->packageID, Id(p.get()));
  EXPECT_EQ(r->order, 3);
  EXPECT_STREQ(r->userName, "(Unknown)");
  EXPECT_EQ(r->startSec, -1.0);
  EXPECT_EQ(r->lengthFmtUnit, -1);
  h->FreeRecord(&r);

  AVDBRecordOfHistory in{};
  EXPECT_EQ(h->SetRecord(&in, 0x1), E_INVALIDARG);
  EXPECT_EQ(h->SetRecord(&in, 0x2), E_INVALIDARG);
  in.userName = const_cast<char*>("Ann's");
  in.playDate = COleDateTime(45000.5);
  in.startSec = -2.0;
  in.startFmtUnit = 150;
  in.lengthSec = 30.0;
  in.lengthFmtUnit = -1;
  // 0xFC is all eight fields but the lowest two, the package id and the position. Those tie the
  // play to its place and were refused above.
  ASSERT_EQ(h->SetRecord(&in, 0xFC), S_OK);
  ASSERT_EQ(h->GetRecord(&r, 0xFC), S_OK);
  EXPECT_STREQ(r->userName, "Ann's");
  EXPECT_DOUBLE_EQ(r->playDate.m_dt, 45000.5);
  EXPECT_EQ(r->startSec, -1.0);  // negative: NULL
  EXPECT_EQ(r->startFmtUnit, 150);
  EXPECT_EQ(r->lengthSec, 30.0);
  EXPECT_EQ(r->lengthFmtUnit, -1);
  h->FreeRecord(&r);
  // A NULL user name is the user without a name, read as an empty text.
  in.userName = nullptr;
  ASSERT_EQ(h->SetRecord(&in, 0x4), S_OK);
  ASSERT_EQ(h->GetRecord(&r, 0x4), S_OK);
  EXPECT_STREQ(r->userName, "");
  h->FreeRecord(&r);

  // An id that a play already has is refused when adding.
  LONG existing = static_cast<LONG>(Count("SELECT max([history ID]) FROM [history]"));
  ComPtr<IAVDBHistory> dup;
  ASSERT_EQ(c->CreateHistory(Out(dup)), S_OK);
  EXPECT_EQ(dup->Select(existing, AVDB_SELECT_CREATE), E_FAIL);
  EXPECT_EQ(Count("SELECT count(*) FROM [history]"), 1);

  // Through the package: read-only.
  ComPtr<IAVDBHistory> ro;
  ASSERT_EQ(p->CreateHistory(Out(ro)), S_OK);
  EXPECT_EQ(ro->Select(0, AVDB_SELECT_CREATE), E_INVALIDARG);
  ComPtr<IAVDBHistory> ro2;
  ASSERT_EQ(p->CreateHistory(Out(ro2)), S_OK);
  ASSERT_EQ(ro2->Select(existing, 0), S_OK);
  ASSERT_EQ(ro2->GetRecord(&r, 0x2), S_OK);
  EXPECT_EQ(r->order, 3);
  ro2->FreeRecord(&r);
  // The refusal comes from how the object was made, through the package, although it was selected
  // without the read-only flag.
  EXPECT_EQ(ro2->SetRecord(&in, 0x10), static_cast<HRESULT>(0x800A0BD3u));
  EXPECT_EQ(ro2->Delete(), static_cast<HRESULT>(0x800A0BD3u));

  // Another position's object does not reach this play.
  auto a = At(p.get(), 1);
  ComPtr<IAVDBHistory> other;
  ASSERT_EQ(a->CreateHistory(Out(other)), S_OK);
  // The selection succeeds because it does not look at the row. The read then searches for this
  // play at position 1, while it was recorded at position 3, and finds none.
  ASSERT_EQ(other->Select(existing, 0), S_OK);
  EXPECT_EQ(other->GetRecord(&r, 0x2), kNoCurrentRecord);

  // Enumerators: of the package (read-only objects) and of the content's position.
  ComPtr<IAVDBHistory> second;
  ASSERT_EQ(a->CreateHistory(Out(second)), S_OK);
  ASSERT_EQ(second->Select(0, AVDB_SELECT_CREATE), S_OK);
  ComPtr<IAVDBEnumHistory> all;
  // Over the whole package, sorted by position, the newer play at position 1 comes before the
  // older one at position 3.
  ASSERT_EQ(p->CreateEnumHistory(nullptr, "[order]", Out(all)), S_OK);
  IAVDBHistory* items[4] = {};
  LONG fetched = 0;
  ASSERT_EQ(all->Next(4, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 2);
  ASSERT_EQ(items[0]->GetRecord(&r, 0x2), S_OK);
  EXPECT_EQ(r->order, 1);
  items[0]->FreeRecord(&r);
  EXPECT_EQ(items[0]->Delete(), static_cast<HRESULT>(0x800A0BD3u));
  for (LONG i = 0; i < fetched; ++i) items[i]->Release();
  ComPtr<IAVDBEnumHistory> mine;
  ASSERT_EQ(c->CreateEnumHistory(nullptr, nullptr, Out(mine)), S_OK);
  ASSERT_EQ(mine->Next(4, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 1);
  // The enumerator made by a content hands out objects that may write, so this delete works where
  // the one through the package was refused. The play at position 1 is left.
  ASSERT_EQ(items[0]->Delete(), S_OK);
  BOOL deleted = FALSE;
  EXPECT_EQ(items[0]->IsDeleted(&deleted), S_OK);
  EXPECT_TRUE(deleted);
  items[0]->Release();
  EXPECT_EQ(Count("SELECT count(*) FROM [history]"), 1);
}

// The enumerator of a content lists the links of that content alone, while the two made by the
// root cover the kinds and names of the whole catalogue.
TEST_F(ContentsObject, ArtistEnumeratorsHandOutSelectedObjects) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A", "B"});
  auto a = At(p.get(), 1);
  auto b = At(p.get(), 2);
  for (const char* name : {"Ann", "Bob"}) {
    ComPtr<IAVDBArtist> link;
    ASSERT_EQ(a->CreateArtist(Out(link)), S_OK);
    ASSERT_EQ(link->SelectByNames("Vocal", name, AVDB_SELECT_CREATE), S_OK);
  }
  ComPtr<IAVDBArtist> other;
  ASSERT_EQ(b->CreateArtist(Out(other)), S_OK);
  ASSERT_EQ(other->SelectByNames("Drums", "Cy", AVDB_SELECT_CREATE), S_OK);

  ComPtr<IAVDBEnumArtist> links;
  ASSERT_EQ(a->CreateEnumArtist(nullptr, "[artist ID] DESC", Out(links)), S_OK);
  IAVDBArtist* items[4] = {};
  LONG fetched = 0;
  ASSERT_EQ(links->Next(4, items, &fetched), S_OK);
  // The third link belongs to B and is not listed. In descending order of id, Bob, who was added
  // after Ann, comes first.
  ASSERT_EQ(fetched, 2);
  AVDBRecordOfArtist* r = nullptr;
  ASSERT_EQ(items[0]->GetRecord(&r, 0x4), S_OK);
  EXPECT_STREQ(r->name, "Bob");
  items[0]->FreeRecord(&r);
  for (LONG i = 0; i < fetched; ++i) items[i]->Release();

  ComPtr<IAVDBEnumArtkind> kinds;
  ASSERT_EQ(root_->CreateEnumArtkind("[kind] <> 'Vocal'", nullptr, Out(kinds)), S_OK);
  IAVDBArtkind* k[4] = {};
  ASSERT_EQ(kinds->Next(4, k, &fetched), S_OK);
  ASSERT_EQ(fetched, 1);
  AVDBRecordOfArtkind* kr = nullptr;
  ASSERT_EQ(k[0]->GetRecord(&kr, 0x2), S_OK);
  EXPECT_STREQ(kr->kind, "Drums");
  k[0]->FreeRecord(&kr);
  k[0]->Release();
  EXPECT_EQ(kinds->Skip(1), kNoCurrentRecord);

  ComPtr<IAVDBEnumArtname> names;
  ASSERT_EQ(root_->CreateEnumArtname(nullptr, "[name]", Out(names)), S_OK);
  IAVDBArtname* n[4] = {};
  ASSERT_EQ(names->Next(4, n, &fetched), S_OK);
  // Ann, Bob and Cy: names are listed whichever content uses them.
  EXPECT_EQ(fetched, 3);
  for (LONG i = 0; i < fetched; ++i) n[i]->Release();
  EXPECT_EQ(names->Clone(), E_NOTIMPL);
}

// ---------------------------------------------------------------- the shortcut object

class ShortcutObject : public ContentsObject {
 protected:
  ComPtr<IAVDBShortcut> Shortcut() {
    ComPtr<IAVDBShortcut> s;
    EXPECT_EQ(root_->CreateShortcut(Out(s)), S_OK);
    return s;
  }
  // A kind not in the table yet, given to the package.
  void SetKind(IAVDBPackage* p, const char* kind) {
    // Adds the kind and then looks its id up by the text. The kind must not exist yet, or the
    // inner SELECT would match more than one row.
    db_.Execute(CString::Formatted("INSERT INTO [pkgkind] ([kind]) VALUES ('%s')", kind));
    db_.Execute(CString::Formatted(
        "UPDATE [package] SET [package kind ID] = (SELECT [package kind ID] FROM "
        "[pkgkind] WHERE [kind] = '%s') WHERE [package ID] = %ld",
        kind, static_cast<long>(Id(p))));
  }
  // A play of a position by a user (NULL: the user without a name) at a date.
  void Play(IAVDBPackage* p, SHORT order, const char* user, double date) {
    // Adds the play through a contents object, since one made by the package could not write it,
    // and then replaces the default user and date. A failed ASSERT returns from this helper alone.
    auto c = At(p, order);
    ComPtr<IAVDBHistory> h;
    ASSERT_EQ(c->CreateHistory(Out(h)), S_OK);
    ASSERT_EQ(h->Select(0, AVDB_SELECT_CREATE), S_OK);
    AVDBRecordOfHistory in{};
    in.userName = const_cast<char*>(user);
    in.playDate = COleDateTime(date);
    in.startSec = 0.0;
    in.startFmtUnit = 0;
    in.lengthSec = 30.0;
    in.lengthFmtUnit = 2250;
    ASSERT_EQ(h->SetRecord(&in, 0xFC), S_OK);
  }
  // The name goes into the statement unchanged, so a quote in it must be doubled by the caller, as
  // in "Ann''s". A user of that name has to exist.
  LONG UserId(const char* name) {
    return Count(
        CString::Formatted("SELECT [user ID] FROM [user] WHERE [name] = '%s'", name).c_str());
  }
  // Medium keys are stored with the quote doubled by the caller of this helper.
  void SetKey(const char* contentName, const char* quotedKey) {
    // The key is a complete SQL literal including its outer quotes, which also allows NULL to be
    // passed. It is set on each content of that name, whatever package holds it.
    db_.Execute(CString::Formatted("UPDATE [contents] SET [medium key] = %s WHERE [name] = '%s'",
                                   quotedKey, contentName));
  }
};

// Maps keys to packages and back. The rule behind the cases: a "My Select" package holds contents
// collected by the user, so a key found in it does not identify a disc.
TEST_F(ShortcutObject, MediumKeysFindTheirDiscPackageButNeverAMySelectOne) {
  auto disc = NewPackage("Disc");
  Fill(disc.get(), {"T1", "T2", "T3"});
  SetKind(disc.get(), "CD Audio");
  SetKey("T1", "'KEY''1'");
  SetKey("T2", "'KEY''1'");
  auto mine = NewPackage("Mine");
  Fill(mine.get(), {"M1"});
  SetKey("M1", "'MINE'");
  auto empty = NewPackage("Empty");
  auto s = Shortcut();
  ASSERT_TRUE(s);

  // A key with a quote is looked up as that text; hostile texts find nothing.
  const struct {
    const char* key;
    LONG expected;
  } finds[] = {
      {"KEY'1", Id(disc.get())}, {"MINE", -1},  // held only by a "My Select" package
      {"nothing", -1},           {"' OR ''='", -1}, {"x' OR 1=1 OR [medium key] = '", -1}, {"", -1},
  };
  for (const auto& f : finds) {
    // Starts at a value that is neither a real id nor -1, so a call that leaves the output alone
    // would be noticed. Finding nothing is a success with -1.
    LONG id = 12345;
    EXPECT_EQ(s->FindPackageByMediumKey(f.key, &id), S_OK) << f.key;
    EXPECT_EQ(id, f.expected) << f.key;
  }

  // Every position's key in play order, a NULL key as "".
  char** keys = reinterpret_cast<char**>(1);
  LONG count = -1;
  ASSERT_EQ(s->GetContentsMediumKeys(Id(disc.get()), &keys, &count), S_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(keys[0], "KEY'1");
  EXPECT_STREQ(keys[1], "KEY'1");
  EXPECT_STREQ(keys[2], "");
  EXPECT_EQ(s->FreeMediumKeys(&keys, count), S_OK);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(s->FreeMediumKeys(&keys, 3), S_OK);  // a null array is accepted
  keys = reinterpret_cast<char**>(1);
  EXPECT_EQ(s->GetContentsMediumKeys(Id(empty.get()), &keys, &count), S_OK);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(count, 0);

  // Single keys: of a position (none for a NULL key or a missing position) and of a package.
  const struct {
    LONG package;
    SHORT order;
    const char* expected;
  } singles[] = {
      {Id(disc.get()), 2, "KEY'1"}, {Id(disc.get()), 3, nullptr}, {Id(disc.get()), 9, nullptr},
      {Id(mine.get()), 1, "MINE"},  {9999, 1, nullptr},
  };
  for (const auto& c : singles) {
    char* key = reinterpret_cast<char*>(1);
    EXPECT_EQ(s->GetContentsMediumKey(c.package, c.order, &key), S_OK);
    if (c.expected) {
      ASSERT_NE(key, nullptr);
      EXPECT_STREQ(key, c.expected);
    } else {
      EXPECT_EQ(key, nullptr) << c.package << "/" << c.order;
    }
    // The key is the caller's to free. CoTaskMemFree accepts a null pointer, so the cases without
    // a key need no branch.
    CoTaskMemFree(key);
  }
  const struct {
    LONG package;
    const char* expected;
  } packageKeys[] = {
      {Id(disc.get()), "KEY'1"}, {Id(mine.get()), nullptr}, {Id(empty.get()), nullptr}};
  for (const auto& c : packageKeys) {
    char* key = reinterpret_cast<char*>(1);
    EXPECT_EQ(s->GetPackageMediumKey(c.package, &key), S_OK);
    if (c.expected) {
      ASSERT_NE(key, nullptr);
      EXPECT_STREQ(key, c.expected);
    } else {
      EXPECT_EQ(key, nullptr);
    }
    CoTaskMemFree(key);
  }
  EXPECT_EQ(s->Reserved17(0, 0), E_NOTIMPL);

  // Through a media-key object: its key, or E_FAIL (the ID untouched) when it has none.
  CDiscStamp stamp;
  LONG id = 777;
  // No key has been set on the object yet. This is an error, unlike a key that is not found, and
  // the caller's id keeps its value.
  EXPECT_EQ(s->FindPackageByDrive(&stamp, &id), E_FAIL);
  EXPECT_EQ(id, 777);
  unsigned char text[] = "KEY'1";
  stamp.SetMediaKey(text);
  EXPECT_EQ(s->FindPackageByDrive(&stamp, &id), S_OK);
  EXPECT_EQ(id, Id(disc.get()));
}

// ---------------------------------------------------------------- thumbnail rows

class Thumbnails : public ContentsObject {
 protected:
  // Runs after the base SetUp, because the installation must have been done before the setting is
  // written. The folder is one level inside the temporary directory, so tests can put files just
  // outside it.
  void SetUp() override {
    ContentsObject::SetUp();
    folder_ = testkit::make_temp_dir("thumbs") / "Thumb";
    std::filesystem::create_directories(folder_);
    CDatabaseSettings settings;
    ASSERT_TRUE(settings.WriteString("ThumbFolder", folder_.string()));
  }
  // The two letters do not make a readable bitmap; the tests using it ask whether the file exists
  // and never decode it.
  std::string MakeFile(const std::filesystem::path& file) {
    std::ofstream(file) << "BM";
    return file.string();
  }
  long Rows(const char* table) {
    return Count(CString::Formatted("SELECT count(*) FROM [%s]", table).c_str());
  }
  std::filesystem::path folder_;
};

// A thumbnail row is found by its owner, its format id and its derived flag. Changing the format
// therefore changes what the object would have to look for.
TEST_F(Thumbnails, ARowIsAddedSelectedChangedAndRead) {
  auto p = NewPackage("Album");
  Fill(p.get(), {"A"});
  auto c = At(p.get(), 1);
  LONG contentsID = -1;
  ASSERT_EQ(c->GetContentsId(&contentsID), S_OK);

  ComPtr<IAVDBContthumb> t;
  ASSERT_EQ(c->CreateContthumb(Out(t)), S_OK);
  BOOL selected = TRUE;
  ASSERT_EQ(t->IsSelected(&selected), S_OK);
  EXPECT_FALSE(selected);
  // When adding, the format id 77 and the derived flag are not taken over: the record below shows
  // the placeholder format, derived false and a placeholder file name.
  ASSERT_EQ(t->Select(77, TRUE, AVDB_SELECT_CREATE), S_OK);
  EXPECT_EQ(t->Select(0, FALSE, 0), E_FAIL);
  ASSERT_EQ(t->IsSelected(&selected), S_OK);
  EXPECT_TRUE(selected);

  AVDBRecordOfContthumb* r = nullptr;
  ASSERT_EQ(t->GetRecord(&r, 0x7F), S_OK);
  EXPECT_STREQ(r->format, "(Unknown)");
  EXPECT_EQ(r->resolution, nullptr);
  EXPECT_STREQ(r->filename, "(Somewhere)");
  EXPECT_FALSE(r->derived);
  EXPECT_EQ(r->contentsID, contentsID);
  const LONG unknown = r->formatID;
  EXPECT_EQ(Count(CString::Formatted(
                      "SELECT count(*) FROM [format] WHERE [format ID] = %ld AND [format] = "
                      "'(Unknown)'",
                      static_cast<long>(unknown))
                      .c_str()),
            1);
  t->FreeRecord(&r);
  EXPECT_EQ(r, nullptr);
  // Only the owner and format asked: no texts.
  ASSERT_EQ(t->GetRecord(&r, 0x30), S_OK);
  EXPECT_EQ(r->format, nullptr);
  EXPECT_EQ(r->filename, nullptr);
  EXPECT_EQ(r->contentsID, contentsID);
  EXPECT_EQ(r->formatID, unknown);
  t->FreeRecord(&r);

  AVDBRecordOfContthumb change{};
  change.filename = const_cast<char*>("C:\\it's.bmp");
  // Each refused field is paired with the file name, and the read after the loop shows that the
  // name was not written on the side.
  for (LONG refused : {0x8, 0x10, 0x20, 0x40})
    EXPECT_EQ(t->SetRecord(&change, refused | 0x4), E_INVALIDARG);
  ASSERT_EQ(t->GetRecord(&r, 0x4), S_OK);
  EXPECT_STREQ(r->filename, "(Somewhere)");
  t->FreeRecord(&r);
  ASSERT_EQ(t->SetRecord(&change, 0x4), S_OK);
  ASSERT_EQ(t->GetRecord(&r, 0x4), S_OK);
  EXPECT_STREQ(r->filename, "C:\\it's.bmp");
  t->FreeRecord(&r);

  // A new format moves the row to another format row: the object loses it.
  change.format = const_cast<char*>("BMP");
  change.resolution = const_cast<char*>("120x90");
  ASSERT_EQ(t->SetRecord(&change, 0x3), S_OK);
  EXPECT_EQ(Count("SELECT count(*) FROM [contthumb] INNER JOIN [format] ON [format].[format ID] = "
                  "[contthumb].[format ID] WHERE [format].[format] = 'BMP' AND "
                  "[format].[resolution] = '120x90'"),
            1);
  // The object still searches for the old format id, but its row now carries the id of the new BMP
  // format. It does not follow the change, and the record pointer is set to null.
  EXPECT_EQ(t->GetRecord(&r, 0x7F), kNoCurrentRecord);
  EXPECT_EQ(r, nullptr);

  // Derived rows are found with any non-zero flag.
  db_.Execute(CString::Formatted(
      "INSERT INTO [contthumb] ([contents ID], [format ID], [derived], [filename], "
      "[replicated]) VALUES (%ld, %ld, True, 'x.bmp', False)",
      static_cast<long>(contentsID), static_cast<long>(unknown)));
  // BOOL is an integer, so 2 also means true. The flag has to be reduced to true or false before
  // it is compared with the stored value.
  for (BOOL derived : {TRUE, 2}) {
    ComPtr<IAVDBContthumb> d;
    ASSERT_EQ(c->CreateContthumb(Out(d)), S_OK);
    ASSERT_EQ(d->Select(unknown, derived, 0), S_OK);
    ASSERT_EQ(d->GetRecord(&r, 0x8 | 0x4), S_OK);
    EXPECT_TRUE(r->derived);
    EXPECT_STREQ(r->filename, "x.bmp");
    d->FreeRecord(&r);
  }
}

// A row's file is deleted if the row is marked as the catalogue's own copy and the path really
// lies in the thumbnail folder. In the other cases the row goes, the file stays, and the call
// still succeeds.
TEST_F(Thumbnails, DeleteRemovesOnlyTheCataloguesOwnCopyInsideTheThumbnailFolder) {
  auto p = NewPackage("Album");
  const LONG id = Id(p.get());
  const std::string own = MakeFile(folder_ / "PA1-120x90,8.bmp");
  const std::string users = MakeFile(folder_ / "mine.bmp");
  const std::filesystem::path outside = folder_.parent_path() / "precious.bmp";
  MakeFile(outside);
  // The path begins with the thumbnail folder but leads out of it through "..". Comparing the
  // beginning of the text would accept it, so the path has to be resolved first.
  const std::string escaping = (folder_ / ".." / "precious.bmp").string();
  struct Case {
    LONG format;
    std::string file;
    bool replicated;
    std::filesystem::path watched;
    bool fileStays;
  } cases[] = {
      {1, own, true, own, false},
      {2, users, false, users, true},
      {3, escaping, true, outside, true},
      {4, outside.string(), true, outside, true},
  };
  for (const Case& k : cases)
    db_.Execute(CString::Formatted(
        "INSERT INTO [pkgthumb] ([package ID], [format ID], [derived], [filename], "
        "[replicated]) VALUES (%ld, %ld, False, '%s', %s)",
        static_cast<long>(id), static_cast<long>(k.format), k.file.c_str(),
        k.replicated ? "True" : "False"));
  for (const Case& k : cases) {
    ComPtr<IAVDBPkgthumb> t;
    ASSERT_EQ(p->CreatePkgthumb(Out(t)), S_OK);
    ASSERT_EQ(t->Select(k.format, FALSE, 0), S_OK);
    ASSERT_EQ(t->Delete(), S_OK) << k.file;
    EXPECT_EQ(std::filesystem::exists(k.watched), k.fileStays) << k.file;
    BOOL deleted = FALSE;
    ASSERT_EQ(t->IsDeleted(&deleted), S_OK);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Count(CString::Formatted("SELECT count(*) FROM [pkgthumb] WHERE [format ID] = %ld",
                                       static_cast<long>(k.format))
                        .c_str()),
              0);
  }
  // A row gone already.
  ComPtr<IAVDBPkgthumb> gone;
  ASSERT_EQ(p->CreatePkgthumb(Out(gone)), S_OK);
  // Selecting a row that is gone works, since the row is not read at this point; the delete is
  // what reports it.
  ASSERT_EQ(gone->Select(1, FALSE, 0), S_OK);
  EXPECT_EQ(gone->Delete(), kNoCurrentRecord);
}

TEST_F(Thumbnails, EnumeratorsHandOutObjectsSelectingTheOwnersRows) {
  auto p = NewPackage("Album");
  auto q = NewPackage("Other");
  Fill(p.get(), {"A", "B"});
  auto a = At(p.get(), 1);
  auto b = At(p.get(), 2);
  // A gets two rows and B one, so an enumerator that forgot the owner would hand out three.
  for (IAVDBContents* c : {a.get(), a.get(), b.get()}) {
    ComPtr<IAVDBContthumb> t;
    ASSERT_EQ(c->CreateContthumb(Out(t)), S_OK);
    ASSERT_EQ(t->Select(0, FALSE, AVDB_SELECT_CREATE), S_OK);
  }
  for (IAVDBPackage* owner : {p.get(), q.get()}) {
    ComPtr<IAVDBPkgthumb> t;
    ASSERT_EQ(owner->CreatePkgthumb(Out(t)), S_OK);
    ASSERT_EQ(t->Select(0, FALSE, AVDB_SELECT_CREATE), S_OK);
    AVDBRecordOfPkgthumb change{};
    change.filename = const_cast<char*>(owner == p.get() ? "p.bmp" : "q.bmp");
    ASSERT_EQ(t->SetRecord(&change, 0x4), S_OK);
  }

  ComPtr<IAVDBEnumContthumb> e;
  ASSERT_EQ(a->CreateEnumContthumb(nullptr, nullptr, Out(e)), S_OK);
  IAVDBContthumb* items[4] = {};
  LONG fetched = 0;
  ASSERT_EQ(e->Next(4, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2);
  for (LONG i = 0; i < fetched; ++i) {
    BOOL selected = FALSE;
    EXPECT_EQ(items[i]->IsSelected(&selected), S_OK);
    EXPECT_TRUE(selected);
    EXPECT_EQ(items[i]->Select(0, FALSE, 0), E_FAIL);
    items[i]->Release();
  }
  ASSERT_EQ(e->Next(4, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 0);
  EXPECT_EQ(e->Skip(1), kNoCurrentRecord);
  ASSERT_EQ(e->Reset(), S_OK);
  ASSERT_EQ(e->Skip(1), S_OK);
  ASSERT_EQ(e->Next(4, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 1);
  items[0]->Release();
  EXPECT_EQ(e->Clone(), E_NOTIMPL);

  ComPtr<IAVDBEnumPkgthumb> pe;
  // The filter is joined with the restriction to the package, and both packages have a row, so the
  // record's package id confirms which one was found.
  ASSERT_EQ(q->CreateEnumPkgthumb("[filename] = 'q.bmp'", nullptr, Out(pe)), S_OK);
  IAVDBPkgthumb* pt[2] = {};
  ASSERT_EQ(pe->Next(2, pt, &fetched), S_OK);
  ASSERT_EQ(fetched, 1);
  AVDBRecordOfPkgthumb* r = nullptr;
  ASSERT_EQ(pt[0]->GetRecord(&r, 0x24), S_OK);
  EXPECT_STREQ(r->filename, "q.bmp");
  EXPECT_EQ(r->packageID, Id(q.get()));
  pt[0]->FreeRecord(&r);
  pt[0]->Release();
}

// Looks for the most recent play under optional conditions: package id 0 means any package, user 0
// any user, user -1 the user without a name, and a null key any key.
TEST_F(ShortcutObject, TheLatestPlayIsFoundByPackageUserAndMediumKeyOutsideMySelect) {
  auto disc = NewPackage("Disc");
  Fill(disc.get(), {"A", "B", "C"});
  SetKind(disc.get(), "CD Audio");
  SetKey("A", "'K''A'");
  SetKey("B", "'KB'");
  auto mine = NewPackage("Mine");
  Fill(mine.get(), {"M"});
  Play(disc.get(), 1, "Ann's", 45000.0);
  Play(disc.get(), 2, nullptr, 45001.0);
  Play(disc.get(), 1, "Bob", 45002.0);
  // As the newest play of all, this one would win each search without a package condition if "My
  // Select" packages were not left out.
  Play(mine.get(), 1, "Ann's", 45005.0);  // newest, but a "My Select" package
  auto s = Shortcut();

  // The quote is doubled because UserId puts the text into SQL; the calls further down take the
  // name as it is.
  const LONG ann = UserId("Ann''s"), bob = UserId("Bob");
  const struct {
    const char* what;
    LONG package, user;
    const char* key;
    double expectedDate;  // 0: no play
    const char* expectedKey;
  } cases[] = {
      {"user -1 is the user without a name", 0, -1, nullptr, 45001.0, "KB"},
      {"user 0 is any user", 0, 0, nullptr, 45002.0, "K'A"},
      {"by user", Id(disc.get()), ann, nullptr, 45000.0, "K'A"},
      {"by key", 0, bob, "K'A", 45002.0, "K'A"},
      {"nameless user never played that key", 0, -1, "K'A", 0, nullptr},
      {"a hostile key matches nothing", 0, 0, "' OR ''='", 0, nullptr},
      {"My Select package", Id(mine.get()), 0, nullptr, 0, nullptr},
      {"unknown package", 9999, 0, nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    // Starts as an invalid pointer, so "no play" requires the call to write null. That case is a
    // success and has nothing to free.
    AVDBHistoryInfo* h = reinterpret_cast<AVDBHistoryInfo*>(1);
    ASSERT_EQ(s->QueryHistory(c.package, c.user, c.key, &h), S_OK) << c.what;
    if (c.expectedDate == 0) {
      EXPECT_EQ(h, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(h, nullptr) << c.what;
    EXPECT_DOUBLE_EQ(h->playDate.m_dt, c.expectedDate) << c.what;
    EXPECT_STREQ(h->mediumKey, c.expectedKey) << c.what;
    EXPECT_STREQ(h->kind, "CD Audio");
    EXPECT_EQ(h->packageID, Id(disc.get()));
    EXPECT_EQ(h->lengthSec, 30.0);
    EXPECT_EQ(h->lengthFmtUnit, 2250);
    EXPECT_EQ(s->FreeHistory(&h), S_OK);
    EXPECT_EQ(h, nullptr);
  }

  // By names: the user's ID reaches the query; unknown names fail.
  AVDBHistoryInfo* h = nullptr;
  ASSERT_EQ(s->QueryHistoryByName("Disc", "Ann's", nullptr, &h), S_OK);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->userID, ann);
  EXPECT_EQ(h->order, 1);
  EXPECT_DOUBLE_EQ(h->playDate.m_dt, 45000.0);
  s->FreeHistory(&h);
  ASSERT_EQ(s->QueryHistoryByName(nullptr, "Bob", "K'A", &h), S_OK);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->userID, bob);
  s->FreeHistory(&h);
  // An unknown package or user name is an error, in contrast to an unknown package id in the table
  // above, which merely finds no play.
  EXPECT_EQ(s->QueryHistoryByName("Nobody's", nullptr, nullptr, &h), E_FAIL);
  EXPECT_EQ(s->QueryHistoryByName("Disc", "Nobody", nullptr, &h), E_FAIL);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(s->FreeHistory(&h), S_OK);  // a null record is accepted
}

// The list is the same whether the package is given by id or by name; the quote in the name tests
// the lookup.
TEST_F(ShortcutObject, ThePlayOrderListsEveryPositionWithItsContent) {
  auto disc = NewPackage("Disc's");
  Fill(disc.get(), {"A", "B", "C"});
  auto s = Shortcut();
  for (bool byName : {false, true}) {
    AVDBOrderInfo* list = nullptr;
    LONG count = -1;
    ASSERT_EQ(byName ? s->GetOrderListByName("Disc's", &count, &list)
                     : s->GetOrderList(Id(disc.get()), &count, &list),
              S_OK);
    ASSERT_EQ(count, 3);
    for (LONG i = 0; i < count; ++i) {
      EXPECT_EQ(list[i].packageID, Id(disc.get()));
      EXPECT_EQ(list[i].order, i + 1);
      EXPECT_GT(list[i].contentsID, 0);
      EXPECT_EQ(std::string(list[i].name), std::string(1, static_cast<char>('A' + i)));
      EXPECT_EQ(list[i].format, nullptr);  // no format row
      EXPECT_EQ(list[i].startSec, -1.0);
    }
    EXPECT_EQ(s->FreeOrderList(count, &list), S_OK);
    EXPECT_EQ(list, nullptr);
  }
  AVDBOrderInfo* list = reinterpret_cast<AVDBOrderInfo*>(1);
  LONG count = -1;
  EXPECT_EQ(s->GetOrderList(9999, &count, &list), S_OK);
  EXPECT_EQ(list, nullptr);
  // An unknown id is an empty list and a success, while the unknown name below cannot be turned
  // into an id and fails.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s->GetOrderListByName("Nobody", &count, &list), E_FAIL);
}

// A positive number asks for the most played packages, a negative one for the least played, and 0
// for none. Rows that tie with the last wanted one are included, so the result can be longer than
// asked.
TEST_F(ShortcutObject, FavouritesRankPackagesByPlaysWithTiesToTheLastWantedRow) {
  db_.Execute("INSERT INTO [user] ([name]) VALUES ('Ann''s')");
  db_.Execute("INSERT INTO [user] ([name]) VALUES ('Bob')");
  const LONG ann = UserId("Ann''s"), bob = UserId("Bob");
  // Totals 9, 7, 5, 5, 2; package P9 is split over two positions.
  const struct {
    const char* name;
    // P9 has plays at two positions, 4 and 5, which must be added up to 9 before the ranking.
    std::vector<int> counts;
  } packages[] = {{"P9", {4, 5}}, {"P7", {7}}, {"P5a", {5}}, {"P5b", {5}}, {"P2", {2}}};
  for (const auto& p : packages) {
    auto package = NewPackage(p.name);
    SHORT order = 1;
    for (int c : p.counts)
      db_.Execute(CString::Formatted(
          "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES "
          "(%d, %hd, %ld, %ld)",
          c, order++, static_cast<long>(Id(package.get())), static_cast<long>(ann)));
  }
  auto bobs = NewPackage("Bob's");
  db_.Execute(CString::Formatted(
      "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES "
      "(3, 1, %ld, %ld)",
      static_cast<long>(Id(bobs.get())), static_cast<long>(bob)));
  auto s = Shortcut();

  // Writes each row as name=total/user followed by a space, for example "P9=9/Ann's ". It also
  // checks that the list is freed and set to null, even when it is empty.
  auto names = [&](const char* user, LONG top) {
    AVDBFavoritePkgInfo* list = reinterpret_cast<AVDBFavoritePkgInfo*>(1);
    LONG count = -1;
    EXPECT_EQ(s->QueryFavoritePackages(user, top, &list, &count), S_OK);
    std::string out;
    for (LONG i = 0; i < count; ++i) {
      out +=
          CString::Formatted("%s=%ld", list[i].packageName, static_cast<long>(list[i].totalCount))
              .c_str();
      if (list[i].userName) out += std::string("/") + list[i].userName;
      EXPECT_EQ(list[i].filename, nullptr);
      EXPECT_STREQ(list[i].kind, "My Select");
      out += " ";
    }
    EXPECT_EQ(s->FreeFavoritePackages(&list, count), S_OK);
    EXPECT_EQ(list, nullptr);
    return out;
  };
  // The third total is 5, which P5a and P5b share, so four rows come back. Their order among each
  // other is not fixed, and both are accepted.
  const std::string top3 = names("Ann's", 3);
  EXPECT_TRUE(top3 == "P9=9/Ann's P7=7/Ann's P5a=5/Ann's P5b=5/Ann's " ||
              top3 == "P9=9/Ann's P7=7/Ann's P5b=5/Ann's P5a=5/Ann's ")
      << top3;
  // The lowest total is 2 and the second lowest wanted row has 5, again shared, which makes three
  // rows.
  const std::string least2 = names("Ann's", -2);  // the two least played, with the tie
  EXPECT_TRUE(least2 == "P2=2/Ann's P5a=5/Ann's P5b=5/Ann's " ||
              least2 == "P2=2/Ann's P5b=5/Ann's P5a=5/Ann's ")
      << least2;
  EXPECT_EQ(names("Ann's", -1), "P2=2/Ann's ");
  EXPECT_EQ(names("Ann's", 0), "");
  EXPECT_EQ(names(nullptr, 2), "P9=9/Ann's P7=7/Ann's ");
  EXPECT_EQ(names(nullptr, -1), "P2=2/Ann's ");
  // Without a user the plays of both users take part. The lowest totals are then Ann's 2 and Bob's
  // 3, so his package comes second.
  EXPECT_EQ(names(nullptr, -2), "P2=2/Ann's Bob's=3/Bob ");
  EXPECT_EQ(names("Bob", 5), "Bob's=3/Bob ");
  EXPECT_EQ(names("x') OR ('1'='1", 5), "");  // a hostile name is only a name
  EXPECT_EQ(names("Nobody", 5), "");
}

class MakingThumbnails : public Thumbnails {
 protected:
  void SetUp() override {
    Thumbnails::SetUp();
    // Maps drive T: to the temporary directory, so the catalogue can work with Windows paths such
    // as "T:\Thumb" while the test looks at the real folder. The folder setting of the base class
    // is replaced to match.
    ASSERT_TRUE(platform::path::set_drive('T', folder_.parent_path()));
    CDatabaseSettings settings;
    ASSERT_TRUE(settings.WriteString("ThumbFolder", "T:\\Thumb"));
    ASSERT_TRUE(settings.WriteString("ThumbType0", "120x120,8"));
    // This size cannot be parsed and must be passed over. The tests below find one reduced
    // picture, made from the valid entry, and no failure.
    ASSERT_TRUE(settings.WriteString("ThumbType3", "abc"));
    platform::gdi::Surface s;
    s.width = 640;
    s.height = 480;
    s.pixels.assign(640 * 480, 0xFF336699u);
    image_ = folder_.parent_path() / "photo.bmp";
    ASSERT_EQ(platform::gdi::write_bmp(image_.string(), s, 24), 0);
  }
  std::string Files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are joined
    // and compared.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += n + ";";
    return out;
  }
  // Reads in binary mode so that bitmap bytes are not altered. A file that cannot be opened gives
  // an empty text.
  std::string Bytes(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path image_;
};

// Makes the pictures twice, first with a copy of the master and then without, and checks files and
// rows after each.
TEST_F(MakingThumbnails, AMasterCopyAndOneReducedBitmapPerSizeWithTheirRows) {
  auto p = NewPackage("Album");
  const long id = Id(p.get());
  ASSERT_EQ(p->MakeThumbnail("T:\\photo.bmp", TRUE), S_OK);
  const std::string master = CString::Formatted("PM%ld-640x480,24.bmp", id).c_str();
  // The name of a reduced picture carries the size that was asked for, 120x120, not the one that
  // results.
  const std::string derived = CString::Formatted("PD%ld-120x120,8.bmp", id).c_str();
  EXPECT_EQ(Files(), derived + ";" + master + ";");
  platform::gdi::ImageInfo info;
  ASSERT_EQ(platform::gdi::read_image_info((folder_ / derived).string(), &info), 0);
  // The picture is fitted into the square with its proportions kept: 120 / 640 is 0.1875, and 480
  // times 0.1875 is 90.
  EXPECT_EQ(info.width, 120);
  EXPECT_EQ(info.height, 90);
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(
      Count(CString::Formatted(
                "SELECT count(*) FROM [pkgthumb] INNER JOIN [format] ON [format].[format ID] = "
                "[pkgthumb].[format ID] WHERE [package ID] = %ld AND [derived] = True AND "
                "[replicated] = True AND [resolution] = '120x120,8,0' AND [filename] = "
                "'T:\\Thumb\\%s'",
                id, derived.c_str())
                .c_str()),
      1);

  // Again without a copy: the master row points at the user's file, the old copy goes.
  ASSERT_EQ(p->MakeThumbnail("T:\\photo.bmp", FALSE), S_OK);
  // The reduced picture has the same name as before, so the new one took the place of the old. The
  // copied master has gone because its row now names the user's own file.
  EXPECT_EQ(Files(), derived + ";");
  EXPECT_EQ(
      Count(CString::Formatted(
                "SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld AND [derived] = False "
                "AND [replicated] = False AND [filename] = 'T:\\photo.bmp'",
                id)
                .c_str()),
      1);
  // Still one master and one reduced row: the new rows replaced the old ones and were not added to
  // them.
  EXPECT_EQ(Rows("pkgthumb"), 2);
  EXPECT_TRUE(std::filesystem::exists(image_));
}

// Fails once before anything is written and once in the middle of the rows, and expects the old
// pictures unchanged down to their bytes.
TEST_F(MakingThumbnails, AFailureLeavesRowsAndFilesAsTheyWere) {
  auto p = NewPackage("Album");
  ASSERT_EQ(p->MakeThumbnail("T:\\photo.bmp", TRUE), S_OK);
  const std::string files = Files();
  std::vector<std::string> bytes;
  for (const auto& e : std::filesystem::directory_iterator(folder_))
    bytes.push_back(Bytes(e.path()));
  const long rows = Rows("pkgthumb");

  // An unreadable image, and a database refusing the reduced rows halfway.
  std::ofstream(folder_.parent_path() / "liar.bmp") << "BMnot really";
  EXPECT_EQ(p->MakeThumbnail("T:\\liar.bmp", TRUE), E_FAIL);
  // The condition lets the master row through and refuses the reduced one, so the failure comes
  // when a part of the work is already done.
  Raw("CREATE TRIGGER refuse BEFORE INSERT ON pkgthumb WHEN NEW.derived <> 0 BEGIN SELECT "
      "RAISE(ABORT, 'no'); END");
  EXPECT_TRUE(FAILED(p->MakeThumbnail("T:\\photo.bmp", TRUE)));
  EXPECT_EQ(Files(), files);
  std::vector<std::string> after;
  for (const auto& e : std::filesystem::directory_iterator(folder_))
    after.push_back(Bytes(e.path()));
  EXPECT_EQ(after, bytes);
  EXPECT_EQ(Rows("pkgthumb"), rows);
}

// The host works on files directly, without a package. It belongs to the root, so the pointer is
// not released here.
TEST_F(MakingThumbnails, TheRootsImagingHostReadsImagesAndMakesScaledBitmaps) {
  auto* host = static_cast<catalogfacade::CImagingHost*>(root_->GetImagingHost());
  ASSERT_NE(host, nullptr);
  catalogfacade::CImageInfo info;
  ASSERT_EQ(host->ReadImageInfo("T:\\photo.bmp", &info), 0);
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.bits, 24);
  EXPECT_EQ(info.format, 6);
  EXPECT_EQ(info.formatName, "BMP");
  // The record is optional: with null the call just tells whether the image can be read.
  EXPECT_EQ(host->ReadImageInfo("T:\\photo.bmp", nullptr), 0);

  std::ofstream(folder_.parent_path() / "liar.bmp") << "BMnot really";
  // Must keep its initial values over both failing calls, since the loop checks it each time.
  catalogfacade::CImageInfo untouched;
  for (const char* bad : {"T:\\liar.bmp", "T:\\missing.bmp"}) {
    EXPECT_NE(host->ReadImageInfo(bad, &untouched), 0) << bad;
    EXPECT_EQ(untouched.width, 0);
    EXPECT_TRUE(untouched.formatName.empty());
    EXPECT_NE(host->MakeThumb(bad, "T:\\out.bmp", 10, 10, 24, 6), 0) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "out.bmp"));
  // The host makes exactly the size it is given, here 60 by 120 from a 640 by 480 image. Keeping
  // the proportions, as the package's pictures do, is up to the caller.
  ASSERT_EQ(host->MakeThumb("T:\\photo.bmp", "T:\\out.bmp", 60, 120, 24, 6), 0);
  ASSERT_EQ(host->ReadImageInfo("T:\\out.bmp", &info), 0);
  EXPECT_EQ(info.width, 60);
  EXPECT_EQ(info.height, 120);
}

// AddHistory either drops a play silently, refuses it with an error, or stores a history row and
// raises the play count together.
TEST_F(ShortcutObject, APlayIsCountedAndRecordedOnceLongEnoughForTheThreshold) {
  ASSERT_TRUE(CDatabaseSettings(TRUE).WriteDword("HistThreshold", 30));
  auto disc = NewPackage("Disc");
  Fill(disc.get(), {"A", "B"});
  SetKind(disc.get(), "CD Audio");
  db_.Execute("INSERT INTO [user] ([name]) VALUES ('Ann')");
  const LONG nameless = Count("SELECT [user ID] FROM [user] WHERE [name] IS NULL"),
             ann = UserId("Ann");
  auto s = Shortcut();
  // Returns the record along with the result, because AddHistory also writes into it: the user
  // actually used and the values it corrected.
  auto play = [&](SHORT order, LONG user, double start, double length, LONG lengthUnits = 0) {
    AVDBHistoryInfo in{};
    in.packageID = Id(disc.get());
    in.order = order;
    in.userID = user;
    in.startSec = start;
    in.startFmtUnit = -5;
    in.lengthSec = length;
    in.lengthFmtUnit = lengthUnits;
    const HRESULT hr = s->AddHistory(&in);
    return std::make_pair(hr, in);
  };
  auto plays = [&] { return Count("SELECT count(*) FROM [history]"); };

  // Dropped silently: below the threshold, a negative start, no length.
  for (auto [start, length] : {std::pair{0.0, 29.5}, {-1.0, 60.0}, {0.0, 0.0}, {0.0, -1.0}}) {
    EXPECT_EQ(play(1, ann, start, length).first, S_OK);
    EXPECT_EQ(plays(), 0) << start << " " << length;
  }
  // Refused without a trace: a missing position or user.
  const std::string before = Everything();
  EXPECT_EQ(play(3, ann, 0.0, 60.0).first, E_FAIL);
  EXPECT_EQ(play(1, 9999, 0.0, 60.0).first, E_FAIL);
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(plays(), 0);

  // Exactly the threshold is recorded; user -1 becomes the nameless user in the record.
  auto [hr, in] = play(2, -1, 0.0, 30.0);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(in.userID, nameless);
  EXPECT_EQ(in.startFmtUnit, -1);
  EXPECT_EQ(in.lengthFmtUnit, -1);
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM [history] WHERE [play date&time] IS NULL AND [start "
                  "(fmt-unit)] IS NULL "
                  "AND [length (fmt-unit)] IS NULL AND [length (sec)] = 30"),
            1);
  ASSERT_EQ(play(2, -1, 5.0, 60.0, 4500).first, S_OK);
  // The second play of the same position by the same user raises the existing count to 2; the next
  // line shows that it added no row of its own.
  EXPECT_EQ(Count("SELECT [count] FROM [playcount]"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM [playcount]"), 1);
  AVDBHistoryInfo* latest = nullptr;
  ASSERT_EQ(s->QueryHistory(Id(disc.get()), -1, nullptr, &latest), S_OK);
  ASSERT_NE(latest, nullptr);
  EXPECT_EQ(latest->order, 2);
  EXPECT_EQ(latest->userID, nameless);
  s->FreeHistory(&latest);

  // A failing history row leaves the play count as it was.
  Raw("CREATE TRIGGER refuse BEFORE INSERT ON [history] BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::string beforeFailure = Everything();
  // Ann has no count for position 1 yet, so a count stored before the refused history row would
  // appear as a new row in the comparison.
  EXPECT_NE(play(1, ann, 0.0, 60.0).first, S_OK);
  EXPECT_EQ(Everything(), beforeFailure);
}

// Two special cases: an image taller than wide, and a source picture that is itself one of the
// pictures about to be replaced.
TEST_F(MakingThumbnails, RemakingFromTheOwnMasterCopyKeepsItAndTallImagesFitTheirHeight) {
  auto p = NewPackage("Album");
  const long id = Id(p.get());
  platform::gdi::Surface tall;
  tall.width = 300;
  tall.height = 600;
  tall.pixels.assign(300 * 600, 0xFF102030u);
  ASSERT_EQ(platform::gdi::write_bmp((folder_.parent_path() / "tall.bmp").string(), tall, 24), 0);
  ASSERT_EQ(p->MakeThumbnail("T:\\tall.bmp", TRUE), S_OK);
  const std::string master = CString::Formatted("PM%ld-300x600,24.bmp", id).c_str();
  const std::string derived = CString::Formatted("PD%ld-120x120,8.bmp", id).c_str();
  platform::gdi::ImageInfo info;
  ASSERT_EQ(platform::gdi::read_image_info((folder_ / derived).string(), &info), 0);
  // The height is the limiting side here: 120 / 600 is 0.2, and 300 times 0.2 gives a width of 60.
  EXPECT_EQ(info.width, 60);
  EXPECT_EQ(info.height, 120);

  // From the package's own master copy, without asking for a copy: the copy survives
  // and stays the catalogue's own.
  const std::string own = "T:\\Thumb\\" + master;
  // Remaking normally deletes the package's old copy once the new rows are stored. Here that copy
  // is the source, so deleting it would leave the new master row without a file.
  ASSERT_EQ(p->MakeThumbnail(own.c_str(), FALSE), S_OK);
  EXPECT_EQ(Files(), derived + ";" + master + ";");
  // The row stays marked as replicated although no copy was asked for; otherwise the file would no
  // longer be removed with its package.
  EXPECT_EQ(
      Count(CString::Formatted(
                "SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld AND [derived] = False "
                "AND [replicated] = True AND [filename] = '%s'",
                id, own.c_str())
                .c_str()),
      1);
  ASSERT_EQ(platform::gdi::read_image_info((folder_ / master).string(), &info), 0);
  EXPECT_EQ(info.width, 300);
}

// Deleting a package applies the same rule to files as deleting a single thumbnail row: own copies
// in the thumbnail folder go, anything else stays.
TEST_F(MakingThumbnails, DeletingAPackageDeletesItsOwnPicturesOnly) {
  auto p = NewPackage("Album");
  ASSERT_EQ(p->MakeThumbnail("T:\\photo.bmp", FALSE), S_OK);
  const std::string outside = MakeFile(folder_.parent_path() / "keep.bmp");
  // The row claims that the file is an own copy, but it lies outside the thumbnail folder, and the
  // place decides.
  db_.Execute(CString::Formatted(
      "INSERT INTO [pkgthumb] ([package ID], [format ID], [derived], [filename], "
      "[replicated]) VALUES (%ld, 99, False, 'T:\\keep.bmp', True)",
      static_cast<long>(Id(p.get()))));
  ASSERT_FALSE(Files().empty());
  ASSERT_EQ(p->Delete(), S_OK);
  EXPECT_EQ(Files(), "");
  EXPECT_TRUE(std::filesystem::exists(image_));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_EQ(Rows("pkgthumb"), 0);
}

// ---------------------------------------------------------------- copied pictures

class CopiedPictures : public MakingThumbnails {
 protected:
  LONG ContentId(IAVDBPackage* p, SHORT order) {
    LONG id = -1;
    EXPECT_EQ(At(p, order)->GetContentsId(&id), S_OK);
    return id;
  }
  // A content thumbnail row; a picture of the catalogue's own gets a file holding `bytes`.
  void ContentPicture(LONG contentsID, const std::string& file, bool replicated,
                      const std::string& bytes = "") {
    // The format id 7 is a fixed number that the tests use again to select the row. The file name
    // goes into the SQL as it is and must not contain a quote.
    db_.Execute(CString::Formatted(
        "INSERT INTO [contthumb] ([contents ID], [format ID], [derived], [filename], "
        "[replicated]) VALUES (%ld, 7, False, '%s', %s)",
        static_cast<long>(contentsID), file.c_str(), replicated ? "True" : "False"));
    if (replicated) std::ofstream(*platform::path::to_native(file)) << bytes;
  }
  // The picture files a package's rows and its contents' rows name, sorted.
  std::vector<std::string> Pictures(LONG packageID) {
    std::vector<std::string> out;
    CDaoRecordset rs(&db_);
    // UNION ALL keeps repeated names, so a file named by two rows appears twice, and a comparison
    // also checks the number of rows.
    rs.Open(
        dbOpenSnapshot,
        CString::Formatted(
            "SELECT [filename] FROM [pkgthumb] WHERE [package ID] = %ld UNION ALL SELECT "
            "[filename] FROM [contthumb] WHERE [contents ID] IN (SELECT [contents ID] FROM [order] "
            "WHERE [package ID] = %ld)",
            static_cast<long>(packageID), static_cast<long>(packageID)),
        dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.GetValue(0).as_text());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Files of the thumbnail folder that no row names, and rows of the catalogue's own
  // pictures there whose file is missing; empty when rows and files agree.
  std::string Dangling() {
    // Collects the names from both tables first, whether or not the rows are own copies, and only
    // then looks through the folder. Any row is enough to account for a file.
    std::vector<std::string> named;
    std::string out;
    for (const char* t : {"contthumb", "pkgthumb"}) {
      CDaoRecordset rs(&db_);
      rs.Open(dbOpenSnapshot, CString::Formatted("SELECT [filename], [replicated] FROM [%s]", t),
              dbReadOnly);
      for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string file = rs.GetValue(0).as_text();
        named.push_back(file);
        // The rfind from position 0 tests whether the name begins with the thumbnail folder.
        // Pictures elsewhere belong to the user and are not checked for existence.
        if (rs.GetValue(1).as_integer() != 0 && file.rfind("T:\\Thumb\\", 0) == 0 &&
            !std::filesystem::exists(*platform::path::to_native(file)))
          out += "missing " + file + ";";
      }
    }
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      const std::string file = "T:\\Thumb\\" + e.path().filename().string();
      if (std::find(named.begin(), named.end(), file) == named.end())
        out += "unnamed " + file + ";";
    }
    return out;
  }
  std::string Read(const std::string& file) { return Bytes(*platform::path::to_native(file)); }
};

// A copied package and its contents get pictures of their own: deleting either package,
// in either order, leaves every picture of the other, and no file without its row.
TEST_F(CopiedPictures, EitherPackageMayGoFirstAndTheOtherKeepsItsPictures) {
  // The original and the copy must be independent in both directions, so the whole sequence runs
  // once for each order of deletion.
  for (bool copyFirst : {true, false}) {
    SCOPED_TRACE(copyFirst ? "the copy deleted first" : "the original deleted first");
    auto original = NewPackage(copyFirst ? "Album" : "Second album");
    ASSERT_EQ(original->MakeThumbnail("T:\\photo.bmp", TRUE), S_OK);
    Fill(original.get(), {"A", "B"});
    const LONG a = ContentId(original.get(), 1);
    // The number in the name is the content's id. The copy's picture gets the same name with the
    // id of the copied content, which keeps the two files apart.
    const std::string picture =
        CString::Formatted("T:\\Thumb\\CX%ld-120x120,8.bmp", static_cast<long>(a)).c_str();
    ContentPicture(a, picture, true, "picture of A");
    // A picture the row only points to is shared by name.
    ContentPicture(ContentId(original.get(), 2), "T:\\photo.bmp", false);

    ComPtr<IAVDBPackage> copy;
    ASSERT_EQ(original->Duplicate(Out(copy)), S_OK);
    const long p = Id(original.get()), q = Id(copy.get());
    const LONG copiedA = ContentId(copy.get(), 1);
    auto own = [](const char* pattern, long id) {
      return std::string(CString::Formatted(pattern, id).c_str());
    };
    const std::vector<std::string> originals = Pictures(p), copies = Pictures(q);
    // Four pictures: the user's file that the second content points to, the copied content picture
    // under its new id, and the reduced and master pictures under the copy's package id.
    std::vector<std::string> expected = {
        "T:\\photo.bmp", own("T:\\Thumb\\CX%ld-120x120,8.bmp", copiedA),
        own("T:\\Thumb\\PD%ld-120x120,8.bmp", q), own("T:\\Thumb\\PM%ld-640x480,24.bmp", q)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copies, expected);
    EXPECT_EQ(Read(own("T:\\Thumb\\CX%ld-120x120,8.bmp", copiedA)), "picture of A");
    // Compared as a plain condition, so a difference does not print the bytes of two bitmaps.
    EXPECT_TRUE(Read(own("T:\\Thumb\\PM%ld-640x480,24.bmp", q)) ==
                Read(own("T:\\Thumb\\PM%ld-640x480,24.bmp", p)));
    EXPECT_EQ(Dangling(), "");

    IAVDBPackage* first = copyFirst ? copy.get() : original.get();
    // The list of the surviving package was taken before the delete; each file in it must still
    // exist afterwards.
    const std::vector<std::string>& kept = copyFirst ? originals : copies;
    ASSERT_EQ(first->Delete(), S_OK);
    for (const std::string& file : kept)
      EXPECT_TRUE(std::filesystem::exists(*platform::path::to_native(file))) << file;
    EXPECT_EQ(Dangling(), "");
    ASSERT_EQ((copyFirst ? original : copy)->Delete(), S_OK);
    // With both packages gone, no own picture may remain. The user's photo, named by rows of both,
    // is still there.
    EXPECT_EQ(Files(), "");
    EXPECT_EQ(Rows("contthumb") + Rows("pkgthumb"), 0);
    EXPECT_TRUE(std::filesystem::exists(image_));
  }
}

// A content copied to another package owns its picture; a copy that is rolled back, also
// by an outer transaction after its own committed, leaves no file behind; and a file that
// two rows name (as copies made before pictures were copied did) stays until the last
// row goes.
TEST_F(CopiedPictures, ContentCopiesOwnTheirPicturesOnlyOnceCommitted) {
  auto album = NewPackage("Album");
  auto mix = NewPackage("Mix");
  Fill(album.get(), {"A"});
  const LONG a = ContentId(album.get(), 1);
  const std::string picture =
      CString::Formatted("T:\\Thumb\\CX%ld-120x120,8.bmp", static_cast<long>(a)).c_str();
  ContentPicture(a, picture, true, "picture of A");
  const std::string before = Files();

  ASSERT_EQ(root_->BeginTrans(), S_OK);
  ASSERT_EQ(At(album.get(), 1)->CopyToPackage(Id(mix.get()), 0), S_OK);
  // The copied file is already on disk while the outer transaction is open. Its removal therefore
  // has to wait for the outcome of that transaction, not for that of the copy's own inner step.
  EXPECT_NE(Files(), before);
  ASSERT_EQ(root_->Rollback(), S_OK);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Dangling(), "");

  ASSERT_EQ(At(album.get(), 1)->CopyToPackage(Id(mix.get()), 0), S_OK);
  auto copied = At(mix.get(), 1);
  ComPtr<IAVDBContthumb> t;
  ASSERT_EQ(copied->CreateContthumb(Out(t)), S_OK);
  ASSERT_EQ(t->Select(7, FALSE, 0), S_OK);
  ASSERT_EQ(t->Delete(), S_OK);
  EXPECT_EQ(Read(picture), "picture of A");
  // Deleting the thumbnail row of the copy removes the copy's file alone, which brings the folder
  // back to the state before the copy.
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Dangling(), "");

  // Two rows naming one file of the catalogue's own.
  ContentPicture(ContentId(mix.get(), 1), picture, true, "picture of A");
  ASSERT_EQ(copied->CreateContthumb(Out(t)), S_OK);
  ASSERT_EQ(t->Select(7, FALSE, 0), S_OK);
  ASSERT_EQ(t->Delete(), S_OK);
  // The album's row still names the file, so it must survive this delete. Removing the album's
  // content takes the last row away, and the file goes with it.
  EXPECT_EQ(Read(picture), "picture of A");
  ASSERT_EQ(At(album.get(), 1)->Remove(), S_OK);
  EXPECT_EQ(Files(), "");
  EXPECT_EQ(Rows("contthumb"), 0);
}

// Works on text alone and needs no database, hence no fixture. A name made by the catalogue is a
// letter pair, the owner's id, the size and the bit depth; the id is exchanged and the rest kept.
// An empty result means that no name can be derived.
TEST(CopyFileName, TheOwnersIdReplacesTheOldOneInTheThumbnailFolder) {
  struct Case {
    const char* folder;
    const char* old;
    LONG owner;
    char letter;
    const char* made;
  } cases[] = {
      {"T:\\Thumb", "T:\\Thumb\\CX12-120x120,8.bmp", 40, 'C', "T:\\Thumb\\CX40-120x120,8.bmp"},
      {"T:\\Thumb", "T:\\Thumb\\PM12-640x480,24.bmp", 13, 'P', "T:\\Thumb\\PM13-640x480,24.bmp"},
      // The last letter counts; the name moves into the folder.
      {"T:\\Thumb", "C:\\Pictures\\CD5-60x60,24.bmp", 7, 'C', "T:\\Thumb\\CD7-60x60,24.bmp"},
      // Not made by the pattern: no name.
      {"T:\\Thumb", "T:\\Thumb\\mine.bmp", 7, 'C', ""},
      {"T:\\Thumb", "T:\\Thumb\\CX12-120x120.bmp", 7, 'C', ""},
      {"T:\\Thumb", "T:\\Thumb\\PM12-640x480,24.bmp", 7, 'C', ""},
      // A name that would lead into a subfolder.
      {"T:\\Thumb", "T:\\Thumb\\C\\12-1x1,8.bmp", 7, 'C', ""},
      {"", "T:\\Thumb\\CX12-120x120,8.bmp", 7, 'C', ""},
  };
  // In the third case the letter C also occurs as the drive, but the last one, in "CD5", marks the
  // id: 5 becomes 7 and the file moves to the folder given. A name lacking the bit depth, or the
  // letter asked for, yields nothing.
  for (const Case& k : cases)
    EXPECT_EQ(
        std::string(catalogfacade::MakeCopyFileName(k.folder, k.old, k.owner, k.letter).c_str()),
        k.made)
        << k.old;
}

// The same operation reached through the shortcut object, with the package given by id. Any
// failure code is accepted; what counts is that the tables, the thumbnail rows of packages among
// them, read the same afterwards.
TEST_F(ShortcutObject, AThumbnailFromAnUnreadableImageChangesNothing) {
  auto p = NewPackage("Pictured");
  auto s = Shortcut();
  const std::string before = Everything();
  EXPECT_TRUE(FAILED(s->MakeThumbnail(Id(p.get()), "C:\\nowhere\\none.jpg", FALSE)));
  EXPECT_EQ(Everything(), before);
}
