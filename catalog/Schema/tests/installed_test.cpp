// What the catalogue's installed database files do: unique keys, the content database's
// queries and relations, and the rows it must hold.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"

// Runs the installer, finds the peripheral file through the setting "DatabaseFile2", and checks
// its keys by adding rows that must be accepted and rows that must be refused. It needs a file
// whose tables hold no rows yet, because the counts at both ends are absolute.
TEST(Installed, ThePeripheralDatabaseHasUniqueKeys) {
  std::ostringstream log;
  // An ASSERT rather than an EXPECT, since everything below needs the installed file; the log is
  // streamed so that a failure shows what the installer wrote.
  ASSERT_TRUE(install::install(&log)) << log.str();
  CDatabaseSettings settings;
  CString path;
  ASSERT_TRUE(settings.ReadString("DatabaseFile2", path));
  {
    // The inner block destroys this database object before the installer runs again, so the second
    // run does not meet a connection held by the test.
    CDaoDatabase db;
    db.Open(path);
    for (const char* table : {"unit", "physloc"}) {
      CDaoTableDefInfo info;
      // In MFC's DAO classes the record count belongs to the most detailed level, so
      // AFX_DAO_ALL_INFO is needed for m_lRecordCount to be filled.
      db.GetTableDefInfo(table, info, AFX_DAO_ALL_INFO);
      EXPECT_EQ(info.m_lRecordCount, 0) << table;
    }
    // A unit is one (type, subtype), a location one position of a unit.
    db.Execute("INSERT INTO unit (type, subtype) VALUES (1, 'E:');");
    // The subtype 'E:' is repeated on purpose: (2, 'E:') must be accepted beside (1, 'E:'), which
    // shows that the subtype alone is not the key.
    db.Execute("INSERT INTO unit (type, subtype) VALUES (2, 'E:');");
    db.Execute(
        "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'E:', 1, 'K');");
    // The second statement repeats (2, 'E:', 1) but changes the medium key from 'K' to 'L', so the
    // refusal must come from the first three columns.
    for (const char* again : {"INSERT INTO unit (type, subtype) VALUES (1, 'E:');",
                              "INSERT INTO physloc (type, subtype, [medium #], [medium key]) "
                              "VALUES (2, 'E:', 1, 'L');"}) {
      // Caught by hand instead of with EXPECT_THROW because the status code matters too: an insert
      // refused for another reason, such as a misspelt column, must not pass as a duplicate.
      try {
        db.Execute(again);
        ADD_FAILURE() << again;
      } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_scode, dao_scode(dao_error::kDuplicateKey)) << again;
      }
    }
  }
  // A second run keeps the file and what it holds.
  ASSERT_TRUE(install::install());
  // A fresh connection, so the count is read from the file as the second installation left it.
  CDaoDatabase db;
  db.Open(path);
  CDaoTableDefInfo info;
  db.GetTableDefInfo("unit", info, AFX_DAO_ALL_INFO);
  // Two inserts into unit were accepted and the third was refused, so 2 remain; a file made anew
  // by the second run would give 0.
  EXPECT_EQ(info.m_lRecordCount, 2);
}

namespace {

// Opens `source` and reads one column by name; true when the column exists.
bool HasColumn(CDaoDatabase& db, const std::string& source, const char* column) {
  // The open stays outside the try block, so a missing or broken source throws into the test, and
  // false means only that the field lookup failed.
  CDaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, source.c_str(), dbReadOnly);
  try {
    rs.FieldIndex(column);
    return true;
  } catch (const CDaoException&) {
    return false;
  }
}

// Counts by stepping to the end, because a DAO snapshot's own record count covers only the rows
// visited so far. An empty result gives 0.
long Count(CDaoDatabase& db, const char* sql) {
  CDaoRecordset rs(&db);
  rs.Open(dbOpenSnapshot, sql, dbReadOnly);
  long n = 0;
  while (!rs.IsEOF()) ++n, rs.MoveNext();
  return n;
}

}  // namespace

// Checks the structure first, then follows one content through the relations: it is added through
// a query, gets dependent rows, is renumbered and finally deleted. The steps build on each other,
// so their order matters.
TEST(Installed, TheContentDatabaseHasItsQueriesAndRelations) {
  std::ostringstream log;
  ASSERT_TRUE(install::install(&log)) << log.str();
  CDatabaseSettings settings;
  CString path;
  ASSERT_TRUE(settings.ReadString("DatabaseFile", path));
  CDaoDatabase db;
  db.Open(path);
  EXPECT_EQ(db.GetTableDefCount(), 18);
  EXPECT_EQ(db.GetQueryDefCount(), 22);
  EXPECT_EQ(Count(db, "SELECT * FROM [dbname]"), 1);

  // Every named query answers under the column names its readers bind.
  const std::map<std::string, std::vector<const char*>> columns = {
      {"Artist query",
       {"[artist ID]", "[artist kind ID]", "[artist name ID]", "[contents ID]", "[kind]", "[name]",
        "[reftitle]", "[refurl]"}},
      {"Contents query",
       {"[memo]",
        "[contents ID]",
        "[LengthRFmt]",
        "[LengthRSec]",
        "[creation date&time]",
        "[format ID]",
        "[format]",
        "[locprefix]",
        "[location]",
        "[medium key]",
        "[modification data&time]",
        "[name]",
        "[LengthPFmt]",
        "[LengthPSec]",
        "[order]",
        "[package ID]",
        "[resolution]",
        "[start (fmt-unit)]",
        "[start (sec)]",
        "[reftitle]",
        "[refurl]",
        "[reference order]"}},
      {"Contthumb query",
       {"[contents ID]", "[format ID]", "[format]", "[resolution]", "[derived]", "[filename]",
        "[replicated]"}},
      {"Pkgthumb query",
       {"[package ID]", "[format ID]", "[format]", "[resolution]", "[derived]", "[filename]",
        "[replicated]"}},
      {"Package query",
       {"[name]", "[code]", "[creation date&time]", "[creator]", "[kind]", "[length (fmt-unit)]",
        "[length (sec)]", "[memo]", "[modification date&time]", "[package ID]", "[package kind ID]",
        "[reftitle]", "[refurl]"}},
      {"History query",
       {"[history ID]", "[length (fmt-unit)]", "[length (sec)]", "[name]", "[order]",
        "[package ID]", "[play date&time]", "[start (fmt-unit)]", "[start (sec)]", "[user ID]"}},
      {"SCHistory query",
       {"[history ID]", "[package ID]", "[order]", "[contents ID]", "[user ID]", "[play date&time]",
        "[start (sec)]", "[start (fmt-unit)]", "[length (sec)]", "[length (fmt-unit)]", "[kind]",
        "[medium key]"}},
      {"SCOrder query",
       {"[contents ID]", "[format]", "[length (sec)]", "[name]", "[order]", "[package ID]",
        "[start (sec)]"}},
      {"SCPackage query", {"[kind]", "[medium key]", "[package ID]"}},
      {"BelongPkgID query", {"[contents ID]", "[package ID]", "[order]"}},
      {"Package2 query", {"[package ID]", "[name]"}},
      {"FavoritePkg query",
       {"[package ID]", "[kind]", "[package.name]", "[filename]", "[user.name]", "[totalcount]"}},
      {"FavariteCont query",
       {"[contents.name]", "[count]", "[medium key]", "[order]", "[package.name]", "[user.name]",
        "[contents ID]", "[package ID]"}},
      {"ArtistSet query",
       {"[artist ID]", "[contents ID]", "[artist kind ID]", "[kind]", "[artist name ID]", "[name]",
        "[reftitle]", "[refurl]"}},
      {"ContentsSet query",
       {"[package ID]", "[package].[name]", "[order]", "[contents ID]", "[contents].[name]",
        "[format]", "[length (sec)]", "[memo]", "[locprefix]", "[location]", "[medium key]",
        "[reftitle]", "[refurl]"}},
      {"ContthumbSet query",
       {"[contents ID]", "[format]", "[resolution]", "[filename]", "[derived]", "[replicated]"}},
      {"HistorySet query",
       {"[contents ID]", "[contents].[name]", "[history ID]", "[length (sec)]", "[Order]",
        "[package ID]", "[package].[name]", "[play date&time]", "[start (sec)]", "[user].[name]"}},
      {"OrderSet query",
       {"[contents ID]", "[format]", "[length (sec)]", "[name]", "[order]", "[package ID]",
        "[start (sec)]"}},
      {"PackageSet query",
       {"[kind]", "[modification date&time]", "[length (sec)]", "[memo]", "[name]", "[package ID]",
        "[reftitle]", "[refurl]"}},
      {"PkgthumbSet query",
       {"[package ID]", "[format]", "[resolution]", "[filename]", "[derived]", "[replicated]"}},
      {"PlaycountSet query",
       {"[contents ID]", "[contents].[name]", "[count]", "[order]", "[package ID]",
        "[package].[name]", "[user].[name]"}},
      {"SamplingSet query",
       {"[contents ID]", "[format]", "[length (sec)]", "[filename]", "[resolution]",
        "[start (sec)]"}},
  };
  // Matches the query count checked above, so a query added to the catalogue has to be listed here
  // with its columns as well.
  EXPECT_EQ(columns.size(), 22u);
  // The brackets are needed because the query names contain spaces. Each column gets its own
  // recordset, so a failure names the exact query and column.
  for (const auto& [query, names] : columns)
    for (const char* name : names)
      EXPECT_TRUE(HasColumn(db, "[" + query + "]", name)) << query << " " << name;
  // The content column is "data", the package column "date".
  EXPECT_FALSE(HasColumn(db, "[contents]", "[modification date&time]"));

  // A row added through the contents query adds its content and its position.
  {
    // The block ends the recordset before the tables are counted through other recordsets.
    CDaoRecordset rs(&db);
    // The query joins several tables; dbConsistent limits updates to those that keep the joined
    // rows consistent, so the new content and its position must stay linked.
    rs.Open(dbOpenDynaset, "[Contents query]", dbSeeChanges | dbConsistent);
    rs.AddNew();
    rs.SetFieldValue("[name]", "Track 1");
    // Package 7 is just a number for this test, which adds no package row for it; the later
    // statements find the position by it.
    rs.SetFieldValue("[package ID]", COleVariant(static_cast<LONG>(7)));
    rs.SetFieldValue("[order]", COleVariant(static_cast<short>(1)));
    rs.SetFieldValue("[LengthRSec]", COleVariant(200.0));
    rs.Update();
  }
  EXPECT_EQ(Count(db, "SELECT * FROM [contents] WHERE [name] = 'Track 1'"), 1);
  // The test never sets a contents ID, so a non-null value here shows that the engine put the new
  // content's key into the position row.
  EXPECT_EQ(Count(db,
                  "SELECT * FROM [order] WHERE [package ID] = 7 AND [order] = 1 AND [contents ID] "
                  "IS NOT NULL"),
            1);

  // Positions are unique per package.
  EXPECT_THROW(db.Execute("INSERT INTO [order] ([package ID], [order]) VALUES (7, 1)"),
               CDaoException);
  // Counts, reference numbers and plays follow their position and go with it.
  db.Execute(
      "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES (3, 1, 7, 1)");
  db.Execute("INSERT INTO [reforder] ([order], [package ID]) VALUES (1, 7)");
  db.Execute("INSERT INTO [history] ([order], [package ID]) VALUES (1, 7)");
  // Only [order] is updated, yet the three dependent rows must change from (7, 1) to (7, 2)
  // through the relations.
  db.Execute("UPDATE [order] SET [order] = 2 WHERE [package ID] = 7");
  for (const char* t : {"playcount", "reforder", "history"})
    EXPECT_EQ(
        Count(db, (std::string("SELECT * FROM [") + t + "] WHERE [package ID] = 7 AND [order] = 2")
                      .c_str()),
        1)
        << t;
  // Removing the content removes its position, and with it the dependent rows.
  db.Execute("DELETE FROM [contents] WHERE [name] = 'Track 1'");
  // These counts have no WHERE, so the four tables must be completely empty; rows present before
  // the test would make them fail. The delete has to pass through two relations, from contents to
  // order and from order to the other three.
  for (const char* t : {"order", "playcount", "reforder", "history"})
    EXPECT_EQ(Count(db, (std::string("SELECT * FROM [") + t + "]").c_str()), 0) << t;
}

// A play recorded for user -1 is counted for the unnamed user: the installed catalogue
// holds exactly one such row, also after the installation runs again.
TEST(Installed, TheContentDatabaseHoldsTheUnnamedUserOnce) {
  // Installs twice in a row, so an installer that added the user row on every run would leave two
  // and fail the counts below.
  ASSERT_TRUE(install::install());
  ASSERT_TRUE(install::install());
  CString path;
  ASSERT_TRUE(CDatabaseSettings().ReadString("DatabaseFile", path));
  CDaoDatabase db;
  db.Open(path);
  // IS NULL is required, as a comparison with = NULL matches no row in SQL.
  EXPECT_EQ(Count(db, "SELECT * FROM [user] WHERE [name] IS NULL"), 1);
  // With the count above, this proves that the unnamed user is the only user; a row with an empty
  // text as its name would be counted here but not there.
  EXPECT_EQ(Count(db, "SELECT * FROM [user]"), 1);
}
