/*
 * Runs CCatalogAid against databases created by the installer and filled with INSERT statements,
 * and compares what it returns with the rows put in. One fixture serves the favourites ranking and
 * needs only the database files; the other also opens the two catalogue roots through COM for
 * locations, package lists and table records. Both read the file paths from the settings, so the
 * install has to come first. Output variables are often loaded with wrong values before a call,
 * which shows whether the method really resets them.
 */
#include "catalog/CatalogAid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/avdb.h"
#include "catalog/avdbcore.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/dao/dao.h"

namespace {

// An installed home whose content database holds one package of `plays.size()`
// contents, content i played plays[i] times by "alice"; contents of odd positions lie
// on medium "K1" (in drive D:), the others on "K2" (nowhere).
class FavouritesTest : public ::testing::Test {
 protected:
  // Content ID and position are both i, so a play count can be traced straight back to its
  // content. Each playcount row names user 2, the ID given to alice; the inner joins of the query
  // would drop rows without a matching user, package or content.
  void SetUp() override {
    ASSERT_TRUE(install::install());
    CDatabaseSettings settings;
    CString content, stock;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", content));
    ASSERT_TRUE(settings.ReadString("DatabaseFile2", stock));
    AfxDaoInit();
    {
      CDaoDatabase db;
      db.Open(stock);
      db.Execute(
          "INSERT INTO unit (type, subtype, name, [max media]) VALUES (1, 'D:', 'Drive D:', 1)");
      db.Execute(
          "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (1, 'D:', 1, "
          "'K1')");
      db.Close();
    }
    CDaoDatabase db;
    db.Open(content);
    db.Execute("INSERT INTO user ([user ID], name) VALUES (2, 'alice')");
    db.Execute("INSERT INTO package ([package ID], name) VALUES (1, 'Album')");
    // The counts hold a tie in the middle (three 5s) and one at the low end (two 0s), so both
    // ranking directions meet one. They are inserted in falling order, which means the negative
    // counts are what prove the sort.
    const int plays[] = {9, 8, 5, 5, 5, 2, 0, 0};
    for (int i = 1; i <= 8; ++i) {
      const std::string key = i % 2 ? "K1" : "K2";
      db.Execute(("INSERT INTO contents ([contents ID], name, [medium key]) VALUES (" +
                  std::to_string(i) + ", 'Song " + std::to_string(i) + "', '" + key + "')")
                     .c_str());
      db.Execute(("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (1, " +
                  std::to_string(i) + ", " + std::to_string(i) + ")")
                     .c_str());
      db.Execute(("INSERT INTO playcount ([package ID], [order], [user ID], count) VALUES (1, " +
                  std::to_string(i) + ", 2, " + std::to_string(plays[i - 1]) + ")")
                     .c_str());
    }
    // `db` lives until SetUp returns, past AfxDaoTerm, so it is closed explicitly before the
    // engine goes.
    db.Close();
    AfxDaoTerm();
  }

  // Returns only the play counts, in the order delivered, and checks the names on the way. The
  // defaults leave out the unit filter. The list is freed here, which also checks that the pointer
  // is nulled.
  std::vector<LONG> favourites(LONG count, SHORT unitType = 0, const char* subtype = nullptr) {
    CCatalogAid aid;
    AVDBFavoriteContInfo* list = nullptr;
    ULONG n = 0;
    EXPECT_EQ(aid.GetFavoriteCont(nullptr, unitType, subtype, count, &list, &n), S_OK);
    std::vector<LONG> counts;
    for (ULONG i = 0; i < n; ++i) {
      counts.push_back(list[i].playCount);
      EXPECT_STREQ(list[i].userName, "alice");
      EXPECT_STREQ(list[i].packageName, "Album");
    }
    EXPECT_EQ(aid.FreeFavoriteCont(&list, n), S_OK);
    EXPECT_EQ(list, nullptr);
    return counts;
  }
};

}  // namespace

TEST_F(FavouritesTest, TakesTheFirstRowsAndEveryRowTiedWithTheLast) {
  // The third row sets the threshold to 5, so the two other 5s follow and the 2 stops the loop.
  EXPECT_EQ(favourites(3), (std::vector<LONG>{9, 8, 5, 5, 5}));
  EXPECT_EQ(favourites(1), (std::vector<LONG>{9}));
  // Ascending order: 0, 0, 2 fill the three places, and the next count, 5, differs from the
  // threshold 2.
  EXPECT_EQ(favourites(-3), (std::vector<LONG>{0, 0, 2}));
  EXPECT_EQ(favourites(-1), (std::vector<LONG>{0, 0}));
  // No row has number 0, so the threshold keeps its initial 0: in ascending order the two unplayed
  // contents pass and the 2 ends the loop.
  EXPECT_EQ(favourites(0), (std::vector<LONG>{0, 0}));
  // The count is never reached, so no threshold applies and all eight rows come back.
  EXPECT_EQ(favourites(100).size(), 8u);
}

TEST_F(FavouritesTest, AUnitKeepsOnlyTheContentsOfItsMedia) {
  // Odd positions (on K1 in D:) played 9, 5, 5, 0.
  EXPECT_EQ(favourites(2, 1, "D:"), (std::vector<LONG>{9, 5, 5}));
  // No medium is registered in E:, so the search in physloc fails for each row and the result is
  // empty, yet still a success.
  EXPECT_EQ(favourites(2, 1, "E:"), (std::vector<LONG>{}));
  // With its apostrophes doubled this is just an odd subtype that no unit has. Undoubled, it would
  // end the literal and change the condition.
  EXPECT_EQ(favourites(2, 1, "D:' OR ''='"), (std::vector<LONG>{}));
  // Type 0 switches the unit filter off even though a subtype is given, so the 8 from K2 appears.
  EXPECT_EQ(favourites(2, 0, "D:"), (std::vector<LONG>{9, 8}));
}

TEST(CatalogAid, FreeingNothingAndMissingDatabasesAreHandled) {
  CCatalogAid aid;
  AVDBFavoriteContInfo* list = nullptr;
  // The count of 3 does not match the NULL list and must be ignored.
  EXPECT_EQ(aid.FreeFavoriteCont(&list, 3), S_OK);
  AVDBPkgOfUnitInfo* pkgs = nullptr;
  aid.FreePkgOfUnit(&pkgs, 0);
  ULONG n = 7;
  // Any non-NULL address will do here: the pointer is never followed and only has to be replaced
  // by NULL. The call ends at the settings, before a database is opened.
  list = reinterpret_cast<AVDBFavoriteContInfo*>(&n);
  EXPECT_EQ(aid.GetFavoriteCont(nullptr, 0, nullptr, 3, &list, &n), E_FAIL);  // nothing installed
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(n, 0u);
}

namespace {

// Locations through the real catalogue servers. The peripheral database has drive D:
// (one medium, "K1" in slot 1) and changer "C1" that also lists "K1" (slot 7). The
// content database has package 1 (a disc, both positions on "K1"), package 2 (a disc on
// "K'2", which no unit holds), package 3 ("My Select", its position on "K1") and
// package 4 (a position without a key).
class LocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(install::install());
    CDatabaseSettings settings;
    CString content, stock;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", content));
    ASSERT_TRUE(settings.ReadString("DatabaseFile2", stock));
    stockPath_ = stock;
    AfxDaoInit();
    {
      CDaoDatabase db;
      db.Open(stock);
      db.Execute(
          "INSERT INTO unit (type, subtype, name, [max media]) VALUES (1, 'D:', 'Drive D:', 1)");
      db.Execute(
          "INSERT INTO unit (type, subtype, name, [max media]) VALUES (2, 'C1', 'Changer', 100)");
      // The changer's row goes in ahead of the drive's, so a look-up of K1 that took rows in
      // insertion order would answer C1 slot 7 and not D: slot 1.
      db.Execute(
          "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'C1', 7, "
          "'K1')");
      db.Execute(
          "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (1, 'D:', 1, "
          "'K1')");
      db.Close();
    }
    {
      CDaoDatabase db;
      db.Open(content);
      db.Execute("INSERT INTO pkgkind (kind) VALUES ('Disc')");
      db.Execute("INSERT INTO pkgkind (kind) VALUES ('My Select')");
      // The keys are SQL literals pasted into the statement as they stand: 'K''2' stores K'2, and
      // NULL without quotes stores a missing key. A nullptr marks a position that does not exist.
      const struct {
        int package;
        const char* kind;
        const char* keys[2];
      } packages[] = {{1, "Disc", {"'K1'", "'K1'"}},
                      {2, "Disc", {"'K''2'", nullptr}},
                      {3, "My Select", {"'K1'", nullptr}},
                      {4, "Disc", {"NULL", nullptr}}};
      int contentID = 0;
      for (const auto& p : packages) {
        db.Execute(CString::Formatted(
            "INSERT INTO package ([package ID], name, [package kind ID]) VALUES (%d, "
            "'P%d', (SELECT [package kind ID] FROM pkgkind WHERE kind = '%s'))",
            p.package, p.package, p.kind));
        // The bound is tested before the key, so keys[2] is never read when a package fills both
        // positions.
        for (int order = 1; order <= 2 && p.keys[order - 1]; ++order) {
          ++contentID;
          db.Execute(CString::Formatted(
              "INSERT INTO contents ([contents ID], name, [medium key]) VALUES (%d, "
              "'C%d', %s)",
              contentID, contentID, p.keys[order - 1]));
          db.Execute(CString::Formatted(
              "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (%d, "
              "%d, %d)",
              p.package, order, contentID));
        }
      }
      db.Close();
    }
    AfxDaoTerm();
    // The roots are opened only after both files are filled and closed.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                               reinterpret_cast<void**>(root_.out())),
              S_OK);
    ASSERT_EQ(root_->Open(nullptr, FALSE, TRUE), S_OK);
    CLSID clsid{};
    ASSERT_EQ(platform::com::clsid_from_progid("AVDBStockRoot", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBStockRoot,
                               reinterpret_cast<void**>(stock_.out())),
              S_OK);
    ASSERT_EQ(stock_->Open(nullptr, FALSE, TRUE), S_OK);
  }
  void TearDown() override {
    // The roots are members and would otherwise be released when the fixture is destroyed, after
    // CoUninitialize.
    root_.reset();
    stock_.reset();
    CoUninitialize();
  }

  // Puts a medium key into a position of a unit of the peripheral file, making the unit
  // with its first position (the arguments are SQL literals).
  void Place(const char* type, const char* subtype, int slot, const char* key) {
    // Starts the engine for itself, because SetUp has already given its own hold back. The unit
    // row is made only with slot 1, so a test uses slot 1 once for each new unit.
    AfxDaoInit();
    CDaoDatabase db;
    db.Open(stockPath_);
    if (slot == 1)
      db.Execute(CString::Formatted(
          "INSERT INTO unit (type, subtype, name, [max media]) VALUES (%s, %s, 'Unit', 10)", type,
          subtype));
    db.Execute(CString::Formatted(
        "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (%s, %s, %d, "
        "%s)",
        type, subtype, slot, key));
    db.Close();
    AfxDaoTerm();
  }

  CString stockPath_;
  platform::com::ComPtr<IAVDBRoot> root_;
  platform::com::ComPtr<IAVDBStockRoot> stock_;
};

// An expected location; a NULL subtype stands for the unknown one and makes the tests check for a
// NULL pointer rather than compare texts.
struct Where {
  SHORT type;
  const char* subtype;
  LONG medium;
};

}  // namespace

// Package 3 shows the difference between the two look-ups: as a playlist it has no location (order
// 0), while its content at position 1 is found through K1. Position 9 and package 9999 do not
// exist and count as unknown, not as errors.
TEST_F(LocationTest, AContentOrPackageIsWhereItsMediumKeyIsRegistered) {
  const Where d{1, "D:", 1}, unknown{-1, nullptr, -1};
  const struct {
    LONG package;
    SHORT order;  // 0: the package itself
    Where where;
  } cases[] = {
      {1, 1, d},       {1, 2, d}, {1, 9, unknown}, {2, 1, unknown}, {3, 1, d},
      {4, 1, unknown}, {1, 0, d}, {2, 0, unknown}, {3, 0, unknown}, {9999, 0, unknown},
  };
  CCatalogAid aid;
  for (const auto& c : cases) {
    // None of these starting values is a valid result, so an output left untouched fails the
    // comparison. The subtype must also be replaced because it is freed at the end of each round.
    SHORT type = 99;
    char* subtype = reinterpret_cast<char*>(1);
    LONG medium = 99;
    const HRESULT hr =
        c.order ? aid.GetLocOfCont(root_.get(), stock_.get(), c.package, c.order, &type, &subtype,
                                   &medium)
                : aid.GetLocOfPkg(root_.get(), stock_.get(), c.package, &type, &subtype, &medium);
    EXPECT_EQ(hr, S_OK) << c.package << "/" << c.order;
    EXPECT_EQ(type, c.where.type) << c.package << "/" << c.order;
    if (c.where.subtype) {
      EXPECT_STREQ(subtype, c.where.subtype) << c.package << "/" << c.order;
    } else {
      EXPECT_EQ(subtype, nullptr) << c.package << "/" << c.order;
    }
    EXPECT_EQ(medium, c.where.medium) << c.package << "/" << c.order;
    CoTaskMemFree(subtype);
  }
}

// The capacity of 1 is the [max media] of drive D:, read from its unit row. Content 1 of package 2
// has a key, but no unit holds it, so there is no unit to ask.
TEST_F(LocationTest, TheUnitsCapacityComesWithAKnownLocationOnly) {
  CCatalogAid aid;
  SHORT type = 0;
  char* subtype = nullptr;
  LONG medium = 0, maxMedia = 0;
  ASSERT_EQ(aid.GetLocOfCont(root_.get(), stock_.get(), 1, 1, &type, &subtype, &medium, &maxMedia),
            S_OK);
  EXPECT_STREQ(subtype, "D:");
  EXPECT_EQ(maxMedia, 1);
  CoTaskMemFree(subtype);
  // An unregistered medium has no unit: the call fails and hands out nothing.
  subtype = reinterpret_cast<char*>(1);
  EXPECT_TRUE(FAILED(
      aid.GetLocOfCont(root_.get(), stock_.get(), 2, 1, &type, &subtype, &medium, &maxMedia)));
  EXPECT_EQ(subtype, nullptr);
  EXPECT_EQ(maxMedia, -1);
}

TEST_F(LocationTest, AUnitListsThePackagesOfItsMediaButNoPlaylists) {
  // Changer "C'2": slot 1 holds "K'2" (package 2), slot 2 "K1" (package 1, and the
  // playlist 3 that is skipped), slot 3 a key no package has, slot 4 a key that would
  // match every package if it left its literal.
  Place("3", "'C''2'", 1, "'K''2'");
  Place("3", "'C''2'", 2, "'K1'");
  Place("3", "'C''2'", 3, "'K9'");
  // The stored key is x' OR ''=' and, put between apostrophes without doubling, would make the
  // condition true for every row.
  Place("3", "'C''2'", 4, "'x'' OR ''''='''");
  CCatalogAid aid;
  AVDBPkgOfUnitInfo* list = nullptr;
  ULONG count = 99;
  ASSERT_EQ(aid.GetPkgOfUnit(root_.get(), stock_.get(), 3, "C'2", &list, &count), S_OK);
  // Four media were read but only two have a package, so the count is lower than the number of
  // slots. The entries follow the slot numbers, not the package IDs.
  ASSERT_EQ(count, 2u);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].mediumNumber, 1);
  EXPECT_EQ(list[0].packageID, 2);
  EXPECT_STREQ(list[0].packageName, "P2");
  EXPECT_EQ(list[1].mediumNumber, 2);
  EXPECT_EQ(list[1].packageID, 1);
  EXPECT_STREQ(list[1].packageName, "P1");
  aid.FreePkgOfUnit(&list, count);
  EXPECT_EQ(list, nullptr);

  // Media whose keys no package holds: an array with nothing counted in it.
  Place("4", "'E:'", 1, "'K9'");
  count = 99;
  ASSERT_EQ(aid.GetPkgOfUnit(root_.get(), stock_.get(), 4, "E:", &list, &count), S_OK);
  // One medium was read, so the array was allocated before its key turned out to have no package;
  // it still has to be freed.
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(count, 0u);
  aid.FreePkgOfUnit(&list, count);
  EXPECT_EQ(list, nullptr);

  // A unit without media, and a subtype that tries to widen the filter.
  for (const char* subtype : {"Z:", "x' OR ''='"}) {
    // Without media no array is allocated, so the pointer must come back as NULL and there is
    // nothing to free.
    list = reinterpret_cast<AVDBPkgOfUnitInfo*>(&count);
    count = 99;
    EXPECT_EQ(aid.GetPkgOfUnit(root_.get(), stock_.get(), 3, subtype, &list, &count), S_OK)
        << subtype;
    EXPECT_EQ(list, nullptr) << subtype;
    EXPECT_EQ(count, 0u) << subtype;
  }
}

namespace {

// A record set of the table server over the content file, on its first row.
platform::com::ComPtr<IAVDBRecordSet> OpenSet(IAVDBDatabase* db, const char* progid,
                                              const char* filter) {
  // The checks here do not stop the test, so an object that cannot be created comes back as an
  // empty pointer and callers assert on it. The database has to be set before Open, which runs the
  // query on it.
  CLSID clsid{};
  EXPECT_EQ(platform::com::clsid_from_progid(progid, &clsid), S_OK) << progid;
  platform::com::ComPtr<IAVDBRecordSet> rs;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBRecordSet, rs.out()),
            S_OK);
  if (!rs) return rs;
  EXPECT_EQ(rs->SetDatabase(db), S_OK);
  EXPECT_EQ(rs->Open(filter, nullptr), S_OK) << (filter ? filter : "");
  return rs;
}

}  // namespace

TEST_F(LocationTest, RecordsOfTheTableServerComeWithTheirLocation) {
  platform::com::ComPtr<IAVDBDatabase> db;
  ASSERT_EQ(CoCreateInstance(CLSID_AVDBDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBDatabase,
                             db.out()),
            S_OK);
  ASSERT_EQ(db->Create(nullptr), S_OK);
  ASSERT_EQ(db->Open(nullptr, FALSE, TRUE), S_OK);
  CCatalogAid aid;

  // Table classes take no filter: every package row, each with its location.
  const Where d{1, "D:", 1}, unknown{-1, nullptr, -1};
  // Indexed by package ID less one. Package 3 is unknown although its content lies on K1, because
  // the row is located through the package's own key.
  const Where expected[] = {d, unknown, unknown, unknown};  // packages 1 to 4
  auto packages = OpenSet(db.get(), "AVDBPackageTable", nullptr);
  ASSERT_TRUE(packages);
  int seen = 0;
  // The location is looked up anew for each row, and the record goes back to the set that made it
  // before the set moves on.
  for (BOOL eof = FALSE; packages->IsEOF(&eof) == S_OK && !eof; packages->MoveNext()) {
    AVDBRecordOfPackageTable* r = nullptr;
    ASSERT_EQ(aid.GetRecordValue(root_.get(), stock_.get(), packages.get(), &r), S_OK);
    // These two stop the test on an ID outside 1 to 4, which would index past the table of
    // expected values.
    ASSERT_GE(r->packageID, 1);
    ASSERT_LE(r->packageID, 4);
    const Where& w = expected[r->packageID - 1];
    EXPECT_EQ(r->unitType, w.type) << r->packageID;
    if (w.subtype) {
      EXPECT_STREQ(r->unitSubtype, w.subtype) << r->packageID;
    } else {
      EXPECT_EQ(r->unitSubtype, nullptr) << r->packageID;
    }
    EXPECT_EQ(r->mediumNumber, w.medium) << r->packageID;
    EXPECT_EQ(packages->FreeRecord(reinterpret_cast<void**>(&r)), S_OK);
    ++seen;
  }
  EXPECT_EQ(seen, 4);

  auto contents =
      OpenSet(db.get(), "AVDBContentsSet", "order.[package ID] = 1 AND order.[order] = 2");
  ASSERT_TRUE(contents);
  AVDBRecordOfContentsSet* r = nullptr;
  ASSERT_EQ(aid.GetRecordValue(root_.get(), stock_.get(), contents.get(), &r), S_OK);
  EXPECT_EQ(r->packageID, 1);
  EXPECT_EQ(r->order, 2);
  EXPECT_EQ(r->unitType, 1);
  EXPECT_STREQ(r->unitSubtype, "D:");
  EXPECT_EQ(r->mediumNumber, 1);
  EXPECT_EQ(contents->FreeRecord(reinterpret_cast<void**>(&r)), S_OK);

  // A failed look-up (here: no peripheral root) gives the record back.
  r = reinterpret_cast<AVDBRecordOfContentsSet*>(&aid);
  // The content has the key K1, so the look-up gets as far as needing the peripheral root and
  // fails there with E_POINTER.
  EXPECT_EQ(aid.GetRecordValue(root_.get(), nullptr, contents.get(), &r), E_POINTER);
  EXPECT_EQ(r, nullptr);
  // Past the last row there is no record.
  ASSERT_EQ(contents->MoveNext(), S_OK);
  r = reinterpret_cast<AVDBRecordOfContentsSet*>(&aid);
  // The error of the record set's own GetRecord comes through unchanged; no location is looked up.
  EXPECT_EQ(aid.GetRecordValue(root_.get(), stock_.get(), contents.get(), &r),
            static_cast<HRESULT>(0x800A0BCDu));
  EXPECT_EQ(r, nullptr);
}
