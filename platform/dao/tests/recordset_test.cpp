/*
 * Exercises record sets against the fixture's catalogue: the SQL texts and filters they accept,
 * moving and finding, editing, transactions, large sets and stored join queries. Most tests open a
 * set, act on it and compare rows written as text with fields joined by a bar, or compare the
 * error code thrown. Changes made through a set are usually confirmed through a second, freshly
 * opened set, so that the stored data is checked and not only what the first set remembers. The
 * small record-set classes bind members to columns and are used where the exchange between the two
 * matters.
 */
#include "platform/dao/recordset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "fixture.h"
#include "platform/dao/counters.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

namespace {

using daotest::dao_error_of;

// NULL is written as the word NULL, which keeps it apart from an empty string in the comparisons.
std::string text(CDaoRecordset& rs, const char* field) {
  COleVariant v = rs.GetFieldValue(field);
  if (v.vt == VT_NULL) return "NULL";
  return platform::com::variant_to_utf8(v);
}

// Every row of an open set, each field as text, joined with '|'.
std::vector<std::string> rows(CDaoRecordset& rs) {
  std::vector<std::string> out;
  // An empty set stands at both ends at once, and MoveFirst on it would throw 3021.
  if (rs.IsBOF() && rs.IsEOF()) return out;
  // Starts from the first row wherever the caller left the set; afterwards the set stands past its
  // last row.
  rs.MoveFirst();
  while (!rs.IsEOF()) {
    std::string row;
    for (int i = 0; i < rs.GetFieldCount(); ++i) {
      COleVariant v = rs.GetFieldValue(i);
      row += (i ? "|" : "") +
             (v.vt == VT_NULL ? std::string("NULL") : platform::com::variant_to_utf8(v));
    }
    out.push_back(row);
    rs.MoveNext();
  }
  return out;
}

using Rows = std::vector<std::string>;

// Opens the fresh catalogue for each test. The base class has to build the file before it can be
// opened here, and the database has to be closed before the base class removes its folder.
class RecordsetTest : public daotest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    db_.Open(file_.c_str());
  }
  void TearDown() override {
    db_.Close();
    CatalogueTest::TearDown();
  }
  // Opens a new read-only set on each call, so the result shows the data as stored at that moment.
  // The source may be an SQL text, a bracketed table or a stored query.
  Rows run(const std::string& sql, const char* filter = "", const char* sort = "") {
    CDaoRecordset rs(&db_);
    rs.m_strFilter = filter;
    rs.m_strSort = sort;
    rs.Open(dbOpenDynaset, sql.c_str(), dbReadOnly);
    return rows(rs);
  }
  CDaoDatabase db_;
};

// The unit table as its record-set class binds it.
class UnitTable : public CDaoRecordset {
 public:
  explicit UnitTable(CDaoDatabase* db) : CDaoRecordset(db) { m_nFields = 4; }
  // Used as the source when Open is given none.
  CString GetDefaultSQL() override { return "[unit]"; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override {
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Short(pFX, "[type]", m_type);
    DFX_Text(pFX, "[subtype]", m_subtype, 255);
    DFX_Text(pFX, "[name]", m_name, 255);
    DFX_Long(pFX, "[max media]", m_max);
  }
  SHORT m_type = 0;
  CString m_subtype, m_name;
  LONG m_max = 0;
};

// Binds two-part names, since the query joins two tables; four of its five columns are bound.
class PackageSet : public CDaoRecordset {
 public:
  explicit PackageSet(CDaoDatabase* db) : CDaoRecordset(db) {}
  CString GetDefaultSQL() override { return "[Package query]"; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override {
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Long(pFX, "[package].[package ID]", m_id);
    DFX_Text(pFX, "[package].[name]", m_name);
    DFX_Text(pFX, "[pkgkind].[kind]", m_kind);
    DFX_Double(pFX, "[package].[length (sec)]", m_length);
  }
  LONG m_id = 0;
  CString m_name, m_kind;
  double m_length = 0;
};

class ThumbTable : public CDaoRecordset {
 public:
  explicit ThumbTable(CDaoDatabase* db) : CDaoRecordset(db) {}
  CString GetDefaultSQL() override { return "[pkgthumb]"; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override {
    DFX_Long(pFX, "[package ID]", m_pkg);
    DFX_Long(pFX, "[format ID]", m_format);
    DFX_Text(pFX, "[filename]", m_file);
    DFX_Bool(pFX, "[derived]", m_derived);
  }
  LONG m_pkg = 0, m_format = 0;
  CString m_file;
  BOOL m_derived = FALSE;
};

class HistoryTable : public CDaoRecordset {
 public:
  explicit HistoryTable(CDaoDatabase* db) : CDaoRecordset(db) {}
  CString GetDefaultSQL() override { return "[history]"; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override {
    DFX_Long(pFX, "[history ID]", m_id);
    DFX_Long(pFX, "[package ID]", m_pkg);
    // The column was created as [order] in lower case, so this binding relies on names being
    // matched without regard to case.
    DFX_Short(pFX, "[Order]", m_order);
    DFX_DateTime(pFX, "[play date&time]", m_played);
  }
  LONG m_id = 0, m_pkg = 0;
  SHORT m_order = 0;
  COleDateTime m_played;
};

}  // namespace

// ---------------------------------------------------------------- the statements

TEST_F(RecordsetTest, PeripheralUnitWithMediaStatement) {
  // CD1 has two media in physloc and would come out of the join twice; DISTINCTROW leaves it once.
  // CD2 has no medium and drops out of the inner join.
  const std::string text104 =
      "SELECT DISTINCTROW unit.type, unit.subtype, unit.name, unit.[max media] FROM unit INNER "
      "JOIN physloc ON "
      "(unit.subtype = physloc.subtype) AND (unit.type = physloc.type)";
  EXPECT_EQ(run(text104 + ";"), (Rows{"1|D:|CD-ROM Drive|1", "2|CD1|Changer|5"}));
  EXPECT_EQ(run(text104 + " WHERE ((unit.type = 2))" + " ORDER BY unit.subtype DESC" + ";"),
            (Rows{"2|CD1|Changer|5"}));
  // Bound by name on the unit-with-media class.
  class PhyslocUnit : public CDaoRecordset {
   public:
    using CDaoRecordset::CDaoRecordset;
    // The members are bound in another order than the columns are selected, [max media] before
    // [name], so a binding by position would put values into the wrong members.
    void DoFieldExchange(CDaoFieldExchange* pFX) override {
      DFX_Short(pFX, "[type]", type);
      DFX_Text(pFX, "[subtype]", subtype);
      DFX_Long(pFX, "[max media]", max);
      DFX_Text(pFX, "[name]", name);
    }
    SHORT type = 0;
    CString subtype, name;
    LONG max = 0;
  } rs(&db_);
  // The stored value is 'CD1'; text comparison ignores case, so 'cd1' finds it.
  rs.Open(dbOpenDynaset, (text104 + " WHERE ((unit.subtype = 'cd1'));").c_str(), 548);
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.type, 2);
  EXPECT_EQ(rs.subtype, "CD1");
  EXPECT_EQ(rs.max, 5);
  EXPECT_EQ(rs.name, "Changer");
  EXPECT_FALSE(rs.CanUpdate());
}

// Here [order] is both the table and one of its columns. Song A, contents 1, stands at position 1
// of package 1 and position 2 of package 2.
TEST_F(RecordsetTest, OrderPositionsStatement) {
  EXPECT_EQ(run("SELECT DISTINCT [package ID], [contents ID], [order] FROM [order]",
                "[contents ID] = 1", "[package ID]"),
            (Rows{"1|1|1", "2|1|2"}));
}

TEST_F(RecordsetTest, PackagesOfContentsStatement) {
  const std::string text83 =
      "SELECT DISTINCT package.name, package.[package ID] FROM pkgkind INNER JOIN (package INNER "
      "JOIN (format RIGHT "
      "JOIN (contents RIGHT JOIN [order] ON contents.[contents ID] = order.[contents ID]) ON "
      "format.[format ID] = "
      "contents.[format ID]) ON package.[package ID] = order.[package ID]) ON pkgkind.[package "
      "kind ID] = "
      "package.[package kind ID]";
  // Of the songs placed in a package, only 'Song B' contains a b in either case, and it is in
  // package 1 alone.
  EXPECT_EQ(run(text83 + " WHERE (contents.name LIKE '*b*')" + ";"), (Rows{"Blue Album|1"}));
  // Song A is in both packages, and the descending sort puts Mix first.
  EXPECT_EQ(
      run(text83 + " WHERE (contents.[contents ID] = 1)" + " ORDER BY package.name DESC" + ";"),
      (Rows{"Mix|2", "Blue Album|1"}));
  // Blue Album has two order rows, which DISTINCT folds into one. Mix is left out although the
  // literal differs in case, and package 3 has no order rows to join.
  EXPECT_EQ(run(text83 + " WHERE (pkgkind.kind <> 'my select')" + ";"), (Rows{"Blue Album|1"}));
}

TEST_F(RecordsetTest, FavouritePackagesStatement) {
  // The HAVING clause tests format.resolution, which is not selected; it is in the GROUP BY list
  // so that the clause can refer to it.
  auto text87 = [](const std::string& having, bool desc) {
    return "SELECT playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, "
           "user.name, "
           "Sum(playcount.count) AS totalcount FROM format RIGHT JOIN (user INNER JOIN (pkgkind "
           "INNER JOIN ((package "
           "LEFT JOIN pkgthumb ON package.[package ID] = pkgthumb.[package ID]) INNER JOIN "
           "playcount ON "
           "package.[package ID] = playcount.[package ID]) ON pkgkind.[package kind ID] = "
           "package.[package kind ID]) "
           "ON user.[user ID] = playcount.[user ID]) ON format.[format ID] = pkgthumb.[format ID] "
           "GROUP BY "
           "playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name, "
           "format.resolution " +
           having + " ORDER BY Sum(playcount.count)" + (desc ? " DESC;" : ";");
  };
  char having[256];
  std::snprintf(
      having, sizeof having,
      " HAVING ((user.name='%s') AND (format.resolution Is Null Or format.resolution='%s')) ",
      "ALICE", "120x120,8,0");
  // The counts of alice for package 1 are added up, 5 + 3 = 8. Her play in Mix is left out because
  // the thumbnail of that package has the 64x64 format.
  EXPECT_EQ(run(text87(having, true)), (Rows{"1|Audio CD|Blue Album|PB1-120.bmp|alice|8"}));
  std::snprintf(having, sizeof having,
                " HAVING (format.resolution Is Null Or format.resolution='%s') ", "64x64,8,0");
  // Only Mix has the 64x64 thumbnail. The totals stay separate for each user, and ascending order
  // puts alice's 1 before bob's 7.
  EXPECT_EQ(run(text87(having, false)),
            (Rows{"2|My Select|Mix|PB2-64.bmp|alice|1", "2|My Select|Mix|PB2-64.bmp|bob|7"}));
}

TEST_F(RecordsetTest, FavouriteContentsStatement) {
  const std::string sql =
      "SELECT DISTINCTROW package.[package ID], package.name, order.order, contents.[contents ID], "
      "contents.name, "
      "user.name, playcount.count, contents.[medium key] FROM user INNER JOIN (package INNER JOIN "
      "((contents INNER "
      "JOIN [order] ON contents.[contents ID] = order.[contents ID]) INNER JOIN playcount ON "
      "(order.order = "
      "playcount.order) AND (order.[package ID] = playcount.[package ID])) ON package.[package ID] "
      "= "
      "playcount.[package ID]) ON user.[user ID] = playcount.[user ID] ORDER BY playcount.count ";
  // The rows follow playcount.count downwards: 7, 5, 3, 1.
  EXPECT_EQ(run(sql + " DESC;"),
            (Rows{"2|Mix|1|3|Song C|bob|7|K2", "1|Blue Album|1|1|Song A|alice|5|K1",
                  "1|Blue Album|2|2|Song B|alice|3|K1", "2|Mix|2|1|Song A|alice|1|K1"}));
  // The dotted single names bind to the same-named columns of each table.
  CDaoRecordset rs(&db_);
  // Without DESC the row with count 1 comes first: Song A at position 2 of Mix, played by alice.
  rs.Open(dbOpenSnapshot, (sql + ";").c_str());
  EXPECT_EQ(text(rs, "[contents.name]"), "Song A");
  EXPECT_EQ(text(rs, "[package].[name]"), "Mix");
  EXPECT_EQ(text(rs, "[user.name]"), "alice");
  // Find on a read-only result names its output columns.
  EXPECT_TRUE(rs.FindFirst("[count] = 7"));
  EXPECT_EQ(text(rs, "[contents.name]"), "Song C");
  // The set stands on the row with 7, which is the last one, so nothing above 6 follows.
  EXPECT_FALSE(rs.FindNext("[count] > 6"));
  EXPECT_TRUE(rs.FindLast("[count] > 2"));
  // The search goes back from the row with 7 and the nearest earlier match is 5, not the first
  // match in the set.
  EXPECT_TRUE(rs.FindPrev("[count] > 2"));
  EXPECT_EQ(text(rs, "[count]"), "5");
  EXPECT_FALSE(rs.CanUpdate());
  EXPECT_EQ(dao_error_of([&] { rs.Delete(); }), 3027);
  CDaoRecordset unbracketed(&db_);
  unbracketed.Open(dbOpenDynaset, "Package query");
  // Only the first row has been visited after Open, so the count is 1 although the query has three
  // rows.
  EXPECT_EQ(unbracketed.GetRecordCount(), 1);
  // The source of a set must give rows; a statement that changes data is refused with 3219.
  EXPECT_EQ(dao_error_of([&] { unbracketed.Open(dbOpenDynaset, "DELETE FROM unit"); }), 3219);
}

TEST_F(RecordsetTest, FilterFormats) {
  char f[256];
  // The filters are put together with printf formats from a bracketed field name and a value; text
  // values bring their own quotes in the format.
  std::snprintf(f, sizeof f, "(%s = %hd) AND (%s = '%s')", "[type]", short{2}, "[subtype]", "cd1");
  EXPECT_EQ(run("[unit]", f), (Rows{"2|CD1|Changer|5"}));
  std::snprintf(f, sizeof f, "(%s = %hd) AND (%s = '%s') AND (%s = %ld)", "[type]", short{2},
                "[subtype]", "CD1", "[medium #]", 3L);
  EXPECT_EQ(run("[physloc]", f), (Rows{"2|CD1|3|K3"}));
  std::snprintf(f, sizeof f, "%s = '%s'", "[medium key]", "k1");
  EXPECT_EQ(run("[physloc]", f), (Rows{"1|D:|1|K1"}));
  EXPECT_EQ(run("[unit]", "", "[type],[subtype],[name]").front(), "1|D:|CD-ROM Drive|1");
  EXPECT_EQ(run("[pkgthumb]", "(pkgthumb.[package ID] = 1) AND (pkgthumb.[derived] = false)"),
            (Rows{"1|2|PB1-120.bmp|0"}));
  // Blue Album and Empty remain; the fixture gives no package a memo.
  EXPECT_EQ(run("[package]", "[memo] IS NULL AND [name] <> 'Mix'", "[package ID] DESC").size(), 2u);
  EXPECT_EQ(run("[artname]", "artname.[name] LIKE '*ri*'"), (Rows{"1|Nerith"}));
  EXPECT_EQ(run("[Package query]", "[pkgkind].[kind] = 'My Select'"),
            (Rows{"2|Mix|200|My Select|2"}));
  // The filter and sort name the base table of the stored query. Package 3 was inserted without a
  // length, which therefore reads as NULL.
  EXPECT_EQ(run("[Package query]", "[package].[package ID] = 3", "[package].[package ID] DESC"),
            (Rows{"3|Empty|NULL|Audio CD|1"}));
  // Sorted by kind first, 'Audio CD' comes before 'My Select', and within it 'Blue Album' comes
  // before 'Empty'.
  EXPECT_EQ(
      run("[Package query]", "", "pkgkind.[kind],package.[name],package.[length (sec)]").front(),
      "1|Blue Album|300|Audio CD|1");
  EXPECT_EQ(run("[Contents query]", "(order.[package ID] = 2) AND (order.[order] = 2)").size(), 1u);
}

// Three codes are told apart: 3142 for text after a semicolon, 3075 for broken syntax and 3061 for
// a name the source does not have. Filter and sort are held to the same rules.
TEST_F(RecordsetTest, BadFiltersAreRefusedAndRunNothing) {
  struct Case {
    const char* filter;
    const char* sort;
    long error;
  } cases[] = {
      {"[type] = 1; DELETE FROM unit", "", 3142},
      {"1=1) OR (1=1", "", 3075},
      {"[nosuch] = 1", "", 3061},
      {"[type] = ", "", 3075},
      {"", "[type]; DROP TABLE unit", 3142},
      {"", "[nosuch]", 3061},
  };
  for (const Case& c : cases) {
    CDaoRecordset rs(&db_);
    rs.m_strFilter = c.filter;
    rs.m_strSort = c.sort;
    EXPECT_EQ(dao_error_of([&] { rs.Open(dbOpenDynaset, "[unit]"); }), c.error)
        << c.filter << c.sort;
    // A failed Open leaves the set closed, not half open.
    EXPECT_FALSE(rs.IsOpen());
  }
  // The three unit rows are still there, so none of the refused texts deleted anything or dropped
  // the table.
  EXPECT_EQ(run("[unit]").size(), 3u);
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, "[unit]");
  // Find criteria go through the same checks as filters, also on a set that is already open.
  EXPECT_EQ(dao_error_of([&] { rs.FindFirst("[type] = 1; DELETE FROM unit"); }), 3142);
  EXPECT_EQ(dao_error_of([&] { rs.FindFirst("[nosuch] = 1"); }), 3061);
  // A field name unknown to the set gives 3265, an unknown source gives 3078.
  EXPECT_EQ(dao_error_of([&] { rs.GetFieldValue("nosuch"); }), 3265);
  EXPECT_EQ(dao_error_of([&] { rs.Open(dbOpenDynaset, "[nosuchtable]"); }), 3078);
}

// ---------------------------------------------------------------- cursor and editing

TEST_F(RecordsetTest, CursorPositionsCountsAndBookmarks) {
  // With no rows the set is at both ends, and moving or reading a field gives 3021, no current
  // record.
  CDaoRecordset empty(&db_);
  empty.m_strFilter = "[type] = 9";
  empty.Open(dbOpenDynaset, "[unit]");
  EXPECT_TRUE(empty.IsBOF());
  EXPECT_TRUE(empty.IsEOF());
  EXPECT_EQ(dao_error_of([&] { empty.MoveNext(); }), 3021);
  EXPECT_EQ(dao_error_of([&] { empty.MoveFirst(); }), 3021);
  EXPECT_EQ(dao_error_of([&] { empty.GetFieldValue("[type]"); }), 3021);

  UnitTable rs(&db_);
  rs.m_strSort = "[subtype]";
  // The source is null, so the set takes its default, the unit table. Sorted by subtype the rows
  // are CD1, CD2 and D:.
  rs.Open(dbOpenDynaset, nullptr, 544);
  EXPECT_EQ(rs.m_subtype, "CD1");
  EXPECT_EQ(rs.GetRecordCount(), 1);  // rows visited so far
  COleVariant mark = rs.GetBookmark();
  EXPECT_EQ(mark.vt, VT_ARRAY | VT_UI1);
  rs.MoveNext();
  EXPECT_EQ(rs.m_subtype, "CD2");
  EXPECT_EQ(rs.GetRecordCount(), 2);
  rs.MoveLast();
  EXPECT_EQ(rs.m_subtype, "D:");
  EXPECT_EQ(rs.GetRecordCount(), 3);
  // Positions count from 0, so the last of three rows is 2; past the end the position is -1.
  EXPECT_EQ(rs.GetAbsolutePosition(), 2);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.GetAbsolutePosition(), -1);
  // One step back from past the end reaches the last row, and two more reach the first.
  rs.MovePrev();
  rs.Move(-2);
  EXPECT_EQ(rs.m_subtype, "CD1");
  rs.MovePrev();
  EXPECT_TRUE(rs.IsBOF());
  rs.SetAbsolutePosition(1);
  EXPECT_EQ(rs.m_subtype, "CD2");
  rs.SetBookmark(mark);
  EXPECT_EQ(rs.m_subtype, "CD1");
  // Half of three rows is 1.5, cut down to position 1. Reading the percentage back gives 1 / 3, or
  // 33.3, so the value read is not the value set.
  rs.SetPercentPosition(50.0f);
  EXPECT_EQ(rs.m_subtype, "CD2");
  EXPECT_NEAR(rs.GetPercentPosition(), 33.3f, 0.1f);
  // Valid positions are 0 to 2; one past the last row is refused and does not move to the end.
  EXPECT_EQ(dao_error_of([&] { rs.SetAbsolutePosition(3); }), 3001);
}

// The database is held by pointer so that it can be destroyed while the sets still exist. Sets
// must notice both a closed and a destroyed database and answer with 3420 instead of using it.
TEST_F(RecordsetTest, ASetOutlivingItsDatabaseReportsItClosed) {
  auto db = std::make_unique<CDaoDatabase>();
  db->Open(file_.c_str());
  CDaoRecordset rs(db.get());
  rs.Open(dbOpenDynaset, "[unit]");
  CDaoRecordset second(db.get());
  second.Open(dbOpenDynaset, "[unit]");
  db->Close();
  db->Open(file_.c_str());  // a set of the earlier open stays closed
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(dao_error_of([&] { second.MoveNext(); }), 3420);
  db.reset();
  EXPECT_EQ(dao_error_of([&] { rs.MoveNext(); }), 3420);
  EXPECT_EQ(dao_error_of([&] { rs.GetFieldValue("[type]"); }), 3420);
  // Closing a set whose database is gone must not throw.
  rs.Close();
}

// Sorted, the rows are 1/1, 1/2, 2/1 and 2/2 with contents 1, 2, 3 and 1. Next and Prev search
// from the current row and leave that row itself out.
TEST_F(RecordsetTest, FindKinds) {
  CDaoRecordset rs(&db_);
  rs.m_strSort = "[package ID], [order]";
  rs.Open(dbOpenDynaset, "[order]");
  auto at = [&] { return text(rs, "[package ID]") + "/" + text(rs, "[order]"); };
  EXPECT_TRUE(rs.Find(AFX_DAO_FIRST, "[contents ID] = 1"));
  EXPECT_EQ(at(), "1/1");
  EXPECT_TRUE(rs.Find(AFX_DAO_NEXT, "[contents ID] = 1"));
  EXPECT_EQ(at(), "2/2");
  EXPECT_FALSE(rs.FindNext("[contents ID] = 1"));
  EXPECT_EQ(at(), "2/2");  // a failed find leaves the position
  EXPECT_TRUE(rs.Find(AFX_DAO_PREV, "[contents ID] = 1"));
  EXPECT_EQ(at(), "1/1");
  EXPECT_TRUE(rs.Find(AFX_DAO_LAST, "[contents ID] < 3"));
  EXPECT_EQ(at(), "2/2");
  // Going back from 2/2, row 2/1 holds contents 3 and is passed over, so 1/2 with contents 2 is
  // the match.
  EXPECT_TRUE(rs.FindPrev("[contents ID] < 3"));
  EXPECT_EQ(at(), "1/2");

  CDaoRecordset names(&db_);
  names.Open(dbOpenDynaset, "[Contents query]");
  EXPECT_TRUE(names.FindFirst("[contents].[name] = 'SONG C'"));
  EXPECT_EQ(text(names, "[name]"), "Song C");
  // Songs A and B match the pattern as well but come earlier in package 1; the first match in
  // package 2 is 'Song C' at position 1.
  EXPECT_TRUE(names.FindFirst("contents.name LIKE 'song ?' AND order.[package ID] = 2"));
  EXPECT_EQ(text(names, "[order].[order]"), "1");

  CDaoRecordset table(&db_);
  table.Open(dbOpenTable, "[order]");
  // A table-type set is searched with Seek on an index; Find is refused with 3251.
  EXPECT_EQ(dao_error_of([&] { table.FindFirst("[order] = 1"); }), 3251);
}

TEST_F(RecordsetTest, TableTypeSeekOnANamedIndex) {
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenTable, "package", 0x200);
  EXPECT_EQ(rs.GetType(), dbOpenTable);
  // A table-type set knows its row count at once, while a dynaset counts the rows visited.
  EXPECT_EQ(rs.GetRecordCount(), 3);
  // The index is named as it was in CREATE INDEX, without the table prefix the SQL translation
  // adds.
  rs.SetCurrentIndex("package ID");
  EXPECT_EQ(rs.GetCurrentIndex(), "package ID");
  COleVariant key(LONG{2});
  ASSERT_TRUE(rs.Seek("=", &key));
  EXPECT_EQ(text(rs, "[name]"), "Mix");
  COleVariant missing(LONG{99});
  EXPECT_FALSE(rs.Seek("=", &missing));
  // Unlike a failed Find, a failed Seek leaves the set without a current row until it is moved
  // again.
  EXPECT_EQ(dao_error_of([&] { rs.GetFieldValue("[name]"); }), 3021);
  COleVariant two(LONG{2});
  // Seek with > lands on the first key above 2, which is package 3; with < it lands on package 1.
  ASSERT_TRUE(rs.Seek(">", &two));
  EXPECT_EQ(text(rs, "[name]"), "Empty");
  ASSERT_TRUE(rs.Seek("<", &two));
  EXPECT_EQ(text(rs, "[name]"), "Blue Album");
  // The name index compares without regard to case; traversal follows the index.
  rs.SetCurrentIndex("name");
  COleVariant mix("MIX");
  ASSERT_TRUE(rs.Seek("=", &mix));
  EXPECT_EQ(text(rs, "[package ID]"), "2");
  rs.MoveFirst();
  EXPECT_EQ(text(rs, "[name]"), "Blue Album");
  rs.MoveNext();
  EXPECT_EQ(text(rs, "[name]"), "Empty");
  // A row added after the set was read is found too.
  db_.Execute("INSERT INTO package (name) VALUES ('Zed')");
  COleVariant zed("zed");
  // The set was not requeried after the insert, so Seek looks in the table and not only among rows
  // already read.
  EXPECT_TRUE(rs.Seek("=", &zed));
  EXPECT_EQ(dao_error_of([&] { rs.SetCurrentIndex("no such index"); }), 3015);
  // The fixture creates no index of this name on package; the counter column answers to it.
  rs.SetCurrentIndex("PrimaryKey");  // the counter
  COleVariant one(LONG{1});
  ASSERT_TRUE(rs.Seek("=", &one));
  EXPECT_EQ(text(rs, "[name]"), "Blue Album");

  CDaoRecordset filtered(&db_);
  filtered.m_strFilter = "";
  filtered.m_strSort = "[name]";
  // A table-type set follows an index and accepts no sort of its own; Open refuses with 3001 and
  // the set stays closed.
  EXPECT_EQ(dao_error_of([&] { filtered.Open(dbOpenTable, "package"); }), 3001);
  EXPECT_FALSE(filtered.IsOpen());
  CDaoRecordset dyn(&db_);
  dyn.Open(dbOpenDynaset, "package");
  EXPECT_EQ(dao_error_of([&] { dyn.SetCurrentIndex("package ID"); }), 3251);
  // Indexes and Seek belong to table-type sets; a dynaset refuses both with 3251.
  EXPECT_EQ(dao_error_of([&] { dyn.Seek("=", &key); }), 3251);
}

TEST_F(RecordsetTest, EditModesAddNewCounterAndUpdate) {
  UnitTable units(&db_);
  units.Open();
  EXPECT_EQ(units.GetEditMode(), dbEditNone);
  // Update needs an Edit or AddNew before it; without one it gives 3020.
  EXPECT_EQ(dao_error_of([&] { units.Update(); }), 3020);
  units.Edit();
  EXPECT_EQ(units.GetEditMode(), dbEditInProgress);
  // Writing the bound member is enough to change the field. The set is then asked about a field by
  // the address of its member, so it must be the member itself and not a copy.
  units.m_name = "First Drive";
  EXPECT_TRUE(units.IsFieldDirty(&units.m_name));
  EXPECT_FALSE(units.IsFieldDirty(&units.m_type));
  units.Update();
  EXPECT_EQ(units.GetEditMode(), dbEditNone);
  units.AddNew();
  EXPECT_EQ(units.GetEditMode(), dbEditAdd);
  // AddNew starts with empty fields and does not carry over the values of the row it left.
  EXPECT_TRUE(units.IsFieldNull(&units.m_type));
  // Cancelling gives the members back the values of the row that was current before AddNew.
  units.CancelUpdate();
  EXPECT_EQ(units.GetEditMode(), dbEditNone);
  EXPECT_EQ(units.m_name, "First Drive");

  CDaoRecordset packages(&db_);
  packages.Open(dbOpenDynaset, "[package]");
  packages.AddNew();
  // The number is handed out by AddNew, so a caller can use it in other tables before the row is
  // stored. The fixture ends at 3, hence 4.
  COleVariant id = packages.GetFieldValue("[package ID]");  // before Update
  EXPECT_EQ(id.vt, VT_I4);
  EXPECT_EQ(id.lVal, 4);
  packages.SetFieldValue("[name]", "New Playlist 1");
  packages.SetFieldValue("[package kind ID]", COleVariant(LONG{2}));
  packages.Update();
  packages.AddNew();
  EXPECT_EQ(packages.GetFieldValue("[package ID]").lVal, 5);
  // Number 5 is lost here, and the next row gets 6, as checked further down.
  packages.CancelUpdate();  // a counter once handed out is not used again
  packages.AddNew();
  packages.SetFieldValue("[name]", "New Playlist 2");
  packages.Update();
  // The unique index on package names ignores case, so this name collides with 'New Playlist 2'
  // and Update gives 3022.
  EXPECT_EQ(dao_error_of([&] {
              packages.AddNew();
              packages.SetFieldValue("[name]", "new playlist 2");
              packages.Update();
            }),
            3022);
  EXPECT_EQ(packages.GetEditMode(), dbEditAdd);  // the failed insert keeps the edit
  packages.CancelUpdate();
  // Rows added through the set join it at the end.
  packages.MoveLast();
  EXPECT_EQ(text(packages, "[package ID]"), "6");
  // This bookmark leads to the row last written through the set, without searching for it.
  packages.SetBookmark(packages.GetLastModifiedBookmark());
  EXPECT_EQ(text(packages, "[name]"), "New Playlist 2");
  CDaoRecordset check(&db_);
  check.m_strFilter = "[package ID] = 4";
  check.Open(dbOpenSnapshot, "[package]");
  EXPECT_EQ(text(check, "[name]"), "New Playlist 1");
  // A snapshot is read-only, so CanUpdate is false and Edit gives 3027.
  EXPECT_FALSE(check.CanUpdate());
  EXPECT_EQ(dao_error_of([&] { check.Edit(); }), 3027);
}

TEST_F(RecordsetTest, BoundFieldsNullDirtyAndTypes) {
  HistoryTable h(&db_);
  h.Open(dbOpenDynaset, nullptr, 0x220);
  EXPECT_TRUE(h.IsBOF() && h.IsEOF());
  h.AddNew();
  // The members not set here keep the null state AddNew gave them; [history ID] is a counter and
  // fills itself.
  h.m_pkg = 2;
  h.m_order = 0;  // zero is a value, not NULL
  h.m_played = COleDateTime(1998, 1, 31, 10, 0, 0);
  h.Update();
  h.Requery();
  ASSERT_FALSE(h.IsEOF());
  EXPECT_EQ(h.m_pkg, 2);
  EXPECT_EQ(h.m_order, 0);
  EXPECT_FALSE(h.IsFieldNull(&h.m_order));
  EXPECT_EQ(h.m_played.GetYear(), 1998);
  EXPECT_EQ(h.m_played.GetHour(), 10);
  EXPECT_EQ(h.GetFieldValue("[play date&time]").vt, VT_DATE);
  EXPECT_EQ(h.GetFieldValue("[order]").vt, VT_I2);
  h.Edit();
  // Null cannot be expressed by a plain member value, so it is set through the member's address.
  // The date member then reports the null status.
  h.SetFieldNull(&h.m_played);
  h.Update();
  EXPECT_TRUE(h.IsFieldNull(&h.m_played));
  EXPECT_EQ(h.m_played.GetStatus(), COleDateTime::null);
  EXPECT_EQ(h.GetFieldValue("[play date&time]").vt, VT_NULL);

  ThumbTable t(&db_);
  t.m_strFilter = "[derived] = False";
  t.Open();
  EXPECT_EQ(t.GetFieldValue("[derived]").vt, VT_BOOL);
  EXPECT_FALSE(t.m_derived);
  t.Edit();
  t.m_derived = TRUE;
  t.Update();
  CDaoRecordset yes(&db_);
  // True is translated to -1, so the flag written through the bound member has to be stored as -1
  // to be found by this filter.
  yes.m_strFilter = "[derived] = True";
  yes.Open(dbOpenDynaset, "[pkgthumb]");
  EXPECT_EQ(rows(yes).size(), 1u);

  PackageSet p(&db_);
  p.m_strFilter = "[package].[package ID] = 3";
  p.Open();
  EXPECT_EQ(p.m_kind, "Audio CD");
  EXPECT_TRUE(p.IsFieldNull(&p.m_length));
  // A bound double cannot hold NULL and takes a reserved value instead. Code reading the member
  // should ask IsFieldNull before using the number.
  EXPECT_EQ(p.m_length, DAO_PSEUDO_NULL_DOUBLE);
  // The query has five columns; the count covers the four that are bound.
  EXPECT_EQ(p.GetFieldCount(), 4);
}

// Sorted by user, the counts are 5, 3 and 1 for alice and then 7 for bob. The test deletes the 3
// through the set and the 1 from another connection, and compares how the set learns of each.
TEST_F(RecordsetTest, DeletedRowsAndKeysetMembership) {
  CDaoRecordset rs(&db_);
  rs.m_strSort = "[user ID]";
  rs.Open(dbOpenDynaset, "[playcount]");
  EXPECT_EQ(text(rs, "[count]"), "5");
  rs.MoveNext();
  rs.Delete();
  EXPECT_TRUE(rs.IsDeleted());
  // The set stays on the deleted row, which can no longer be read; it has to move before using
  // fields again.
  EXPECT_EQ(dao_error_of([&] { rs.GetFieldValue("[count]"); }), 3167);
  rs.MoveNext();  // the deleted row stays behind
  EXPECT_FALSE(rs.IsDeleted());
  rs.MovePrev();
  EXPECT_EQ(text(rs, "[count]"), "5");  // MovePrev skips it too

  // Another connection changes and adds rows: values are read again, membership holds.
  CDaoDatabase other;
  other.Open(file_.c_str());
  other.Execute("UPDATE playcount SET count = 50 WHERE count = 5");
  other.Execute("INSERT INTO playcount VALUES (3, 1, 1, 9)");
  other.Execute("DELETE FROM playcount WHERE count = 1");
  // A move by 0 keeps the position but reads the row again, which brings in the 50 written by the
  // other connection.
  rs.Move(0);
  EXPECT_EQ(text(rs, "[count]"), "50");
  rs.MoveLast();
  // Our own delete is counted off at once; another's only once the set meets the row.
  EXPECT_EQ(rs.GetRecordCount(), 3);
  // The way back from 7 meets the row with 1, found deleted, and the row with 3, deleted here, and
  // stops at 50. Having met the missing row, the set lowers its count from 3 to 2.
  rs.MovePrev();
  EXPECT_EQ(text(rs, "[count]"), "50");
  EXPECT_EQ(rs.GetRecordCount(), 2);
  // Requery builds the membership anew: 50, the added 9 and bob's 7. The 9 belongs to alice, so 7
  // is still last.
  rs.Requery();
  rs.MoveLast();
  EXPECT_EQ(rs.GetRecordCount(), 3);
  EXPECT_EQ(text(rs, "[count]"), "7");
}

// A set of more rows than the layer reads at a time (a thousand), through each way of
// reading it: every row arrives once with its own values in either direction and at any
// jump.
TEST_F(RecordsetTest, LargeSetsReadEachRowOnceWhateverTheWayThrough) {
  constexpr long kRows = 1000;
  db_.Execute("CREATE TABLE parts (id COUNTER, pname TEXT(255))");
  db_.Execute("CREATE TABLE big (k LONG, label TEXT(255), part LONG)");
  // One transaction around the 1003 inserts spares a commit for each of them.
  db_.m_pWorkspace->BeginTrans();
  for (const char* p : {"alpha", "beta", "gamma"})
    db_.Execute((std::string("INSERT INTO parts (pname) VALUES ('") + p + "')").c_str());
  // The part number is i % 3 + 1, so row 1 has part 2, row 2 has part 3 and row 3 has part 1.
  for (long i = 1; i <= kRows; ++i)
    db_.Execute(("INSERT INTO big (k, label, part) VALUES (" + std::to_string(i) + ", 'row " +
                 std::to_string(i) + "', " + std::to_string(i % 3 + 1) + ")")
                    .c_str());
  db_.m_pWorkspace->CommitTrans();
  struct Way {
    const char* name;
    int type;
    const char* source;
    const char* filter;
    const char* sort;
    long rows;
  } ways[] = {
      {"table order", dbOpenDynaset, "[big]", "", "", kRows},
      {"sorted down", dbOpenDynaset, "[big]", "", "[k] DESC", kRows},
      {"every third", dbOpenDynaset, "[big]", "[k] Mod 3 = 0", "", kRows / 3},
      // Each page of the join holds the three part rows again and again.
      {"joined", dbOpenDynaset,
       "SELECT big.k, big.label, parts.pname FROM parts INNER JOIN big ON parts.id = big.part", "",
       "[k]", kRows},
      {"snapshot", dbOpenSnapshot, "[big]", "", "", kRows},
      // Rows of some hundred bytes, one of them longer than the layer's blocks of rows.
      {"without keys", dbOpenSnapshot,
       "SELECT DISTINCT k, label, iif(k = 500, hex(zeroblob(40000)), hex(zeroblob(100))) AS pad "
       "FROM big",
       "", "[k]", kRows},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    CDaoRecordset rs(&db_);
    rs.m_strFilter = w.filter;
    rs.m_strSort = w.sort;
    rs.Open(w.type, w.source);
    auto k_of = [&] { return static_cast<long>(rs.GetFieldValue("k").lVal); };
    // The label repeats the key, so a row put together from the values of two different rows is
    // noticed.
    auto row_is_whole = [&] { return text(rs, "label") == "row " + std::to_string(k_of()); };
    std::vector<long> forward, backward;
    // Open already stands on the first row, so no MoveFirst is needed.
    for (; !rs.IsEOF(); rs.MoveNext()) {
      EXPECT_TRUE(row_is_whole()) << k_of();
      forward.push_back(k_of());
    }
    // Read from the end and then reversed, the list must equal the one read forwards.
    for (rs.MoveLast(); !rs.IsBOF(); rs.MovePrev()) backward.push_back(k_of());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    ASSERT_EQ(static_cast<long>(forward.size()), w.rows);
    // Once sorted, a key read twice stands next to itself. The right length together with no
    // repeats means that no row was missed either.
    std::vector<long> distinct = forward;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_TRUE(std::adjacent_find(distinct.begin(), distinct.end()) == distinct.end());
    // For 1000 rows these are 999, 0, 500, 256 and 255, far jumps followed by a step back between
    // neighbours. The smallest set has 333 rows, so 256 exists in each of them.
    for (long at : {w.rows - 1, 0L, w.rows / 2, 256L, 255L}) {
      rs.SetAbsolutePosition(at);
      EXPECT_EQ(k_of(), forward[static_cast<size_t>(at)]);
      EXPECT_TRUE(row_is_whole());
    }
    // After Requery the set has to stand on its first row again and give the same keys in the same
    // order.
    rs.Requery();
    std::vector<long> again;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      EXPECT_TRUE(row_is_whole()) << k_of();
      again.push_back(k_of());
    }
    EXPECT_EQ(again, forward);
  }

  // Another program changes a row the set has not reached and deletes many it has read;
  // a row added through the set joins it at its end.
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, "[big]");
  // 700 steps from the first row lead to k = 701, so the rows about to be deleted have already
  // been visited.
  for (int i = 0; i < 700; ++i) rs.MoveNext();
  rs.MoveFirst();
  CDaoDatabase other;
  other.Open(file_.c_str());
  other.Execute("UPDATE big SET label = 'changed' WHERE k = 700");
  other.Execute("DELETE FROM big WHERE k BETWEEN 5 AND 600");
  // Position 699 still means k = 700 although 596 earlier rows are gone: deleted rows keep their
  // places in the set until it is requeried.
  rs.SetAbsolutePosition(699);
  EXPECT_EQ(text(rs, "label"), "changed");
  long seen = 0;
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) ++seen;
  // Rows 1 to 4 and 601 to 1000 remain, 404 in all; walking passes over the deleted ones.
  EXPECT_EQ(seen, 4 + 400);
  rs.AddNew();
  rs.SetFieldValue("k", COleVariant(LONG{1001}));
  rs.SetFieldValue("label", "row 1001");
  rs.Update();
  rs.MoveLast();
  EXPECT_EQ(text(rs, "label"), "row 1001");
  rs.MoveFirst();
  // From k = 1 three steps lead to k = 4, the last row before the gap.
  rs.Move(3);
  EXPECT_EQ(text(rs, "k"), "4");
  rs.MoveNext();  // past the deleted rows
  EXPECT_EQ(text(rs, "k"), "601");
}

// A write through a set changes the data every set sees, but the set that wrote knows
// which rows changed: the row written, and those its triggers touched. It reads those
// again and no other; every other set reads what changed.
TEST_F(RecordsetTest, AWriteThroughASetReadsAgainOnlyTheRowsItChanged) {
  constexpr long kRows = 600;
  {
    // The tables are made with SQLite directly because the script holds several statements and a
    // trigger, and the layer refuses text after a semicolon. It uses a connection of its own,
    // closed before the sets are opened.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
    const char* sql =
        "CREATE TABLE parts (id INTEGER PRIMARY KEY, pname TEXT);"
        "CREATE TABLE big (k INTEGER, label TEXT, note TEXT, part INTEGER);"
        "CREATE TABLE tally (n INTEGER);"
        "INSERT INTO parts (pname) VALUES ('alpha'), ('beta'), ('gamma');"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 600) "
        "INSERT INTO big SELECT k, 'row ' || k, NULL, k % 3 + 1 FROM i;"
        // A label written notes itself on the next row and is counted in a table the sets
        // do not read.
        "CREATE TRIGGER noted AFTER UPDATE OF label ON big BEGIN "
        "UPDATE big SET note = 'after ' || new.label WHERE k = new.k + 1;"
        "INSERT INTO tally VALUES (new.k); END;";
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  // Counts the statements the layer runs while f works. The counter is a running total, so only
  // the difference says something about f.
  auto reads = [](auto&& f) {
    const uint64_t before = platform::dao::statement_counts().run;
    f();
    return platform::dao::statement_counts().run - before;
  };
  auto at = [](CDaoRecordset& s, long row, const char* field) {
    s.SetAbsolutePosition(row);
    return text(s, field);
  };
  // Positions count from 0 while k starts at 1, so row 9 is the one with k = 10.
  auto write = [](CDaoRecordset& s, long row, const char* field, const char* value) {
    s.SetAbsolutePosition(row);
    s.Edit();
    s.SetFieldValue(field, value);
    s.Update();
  };
  CDaoRecordset mine(&db_), other(&db_);
  mine.Open(dbOpenDynaset, "[big]");
  other.Open(dbOpenDynaset, "[big]");

  write(mine, 9, "label", "edited");  // k = 10; its trigger notes it on k = 11
  // The 598 rows that neither the write nor its trigger touched must come from what the set
  // already holds, without any statement.
  EXPECT_EQ(reads([&] {
              for (long row = 0; row < kRows; ++row)
                if (row != 9 && row != 10) {
                  ASSERT_EQ(at(mine, row, "label"), "row " + std::to_string(row + 1));
                }
            }),
            0u);
  // At most one statement for each of the two changed rows, the one written and the one the
  // trigger noted.
  EXPECT_LE(reads([&] {
              EXPECT_EQ(at(mine, 9, "label"), "edited");
              EXPECT_EQ(at(mine, 10, "note"), "after edited");
            }),
            2u);
  // The second set did not do the writing, but it has to show the new label and the trigger's note
  // without a Requery.
  EXPECT_EQ(at(other, 9, "label"), "edited");
  EXPECT_EQ(at(other, 10, "note"), "after edited");

  // The other set writes: the first sees it, and keeps what it wrote itself.
  write(other, 19, "label", "from the other");
  EXPECT_EQ(at(mine, 19, "label"), "from the other");
  EXPECT_EQ(at(mine, 20, "note"), "after from the other");
  // The write by the other set must not bring back an older value of the row this set wrote
  // itself.
  EXPECT_EQ(at(mine, 9, "label"), "edited");
  EXPECT_EQ(at(other, 9, "label"), "edited");

  // Through a join: a part renamed shows on every row of that part, and only those are
  // read again.
  CDaoRecordset joined(&db_);
  joined.m_strSort = "[k]";
  joined.Open(dbOpenDynaset,
              "SELECT big.k, big.label, parts.pname FROM parts INNER JOIN big ON parts.id = "
              "big.part");
  // The name lies in parts, not in big: row k = 1 has part 1 % 3 + 1 = 2, so 'beta' is renamed,
  // and with it the 200 rows where k % 3 is 1.
  write(joined, 0, "pname", "renamed");  // k = 1, part 2
  // The other 400 rows belong to parts 1 and 3 and must cost no statement, although the write went
  // to a table they are joined to.
  EXPECT_EQ(reads([&] {
              for (long row = 0; row < kRows; ++row)
                if ((row + 1) % 3 != 1) {
                  ASSERT_NE(at(joined, row, "pname"), "renamed") << row;
                }
            }),
            0u);
  // Each row of part 2 shows the new name, not only the one through which it was written.
  for (long row = 0; row < kRows; ++row)
    ASSERT_EQ(at(joined, row, "pname") == "renamed", (row + 1) % 3 == 1) << row;
  // A write to parts leaves the values of the set on big as they were.
  EXPECT_EQ(at(mine, 0, "label"), "row 1");
}

TEST_F(RecordsetTest, TransactionsCoverRecordSetsAndNestedRollbackUndoesInnerWork) {
  // The transaction is started on the workspace, and the set opened through its database takes
  // part in it without being told.
  CDaoWorkspace* ws = db_.m_pWorkspace;
  CDaoRecordset users(&db_);
  users.Open(dbOpenDynaset, "[user]");
  ws->BeginTrans();
  users.AddNew();
  users.SetFieldValue("[name]", "outer");
  users.Update();
  // A second BeginTrans nests inside the first; the Rollback below undoes only what follows this
  // line.
  ws->BeginTrans();
  users.AddNew();
  users.SetFieldValue("[name]", "inner");
  users.Update();
  users.MoveFirst();
  users.Edit();
  users.SetFieldValue("[name]", "renamed");
  users.Update();
  ws->Rollback();
  users.MoveFirst();
  // The rename was made inside the inner transaction, so the set has to show the old name again
  // and not the one it wrote.
  EXPECT_EQ(text(users, "[name]"), "alice");
  users.MoveLast();
  EXPECT_EQ(text(users, "[name]"), "outer");  // the inner row is gone from the set
  ws->CommitTrans();
  users.Requery();
  users.MoveLast();
  // alice, bob and outer; the commit keeps the row written before the inner transaction.
  EXPECT_EQ(users.GetRecordCount(), 3);
}

// ---------------------------------------------------------------- join queries

TEST_F(RecordsetTest, InsertThroughAJoinQueryCreatesBothBaseRows) {
  CDaoRecordset rs(&db_);
  // Package 3 has no order rows, so the set starts empty.
  rs.m_strFilter = "order.[package ID] = 3";
  rs.Open(dbOpenDynaset, "[Contents query]", 0x220);
  EXPECT_TRUE(rs.IsEOF());
  rs.AddNew();
  // The counter of contents is handed out at AddNew here too; the fixture has four contents rows,
  // so the new one is 5.
  const LONG id = rs.GetFieldValue("[contents].[contents ID]").lVal;
  EXPECT_EQ(id, 5);
  rs.SetFieldValue("[contents].[name]", "Track01.cda");
  rs.SetFieldValue("[medium key]", "K3");
  // The number of the contents row is not set for [order]. It follows from the join condition, as
  // the stored row 3|1|5 shows.
  rs.SetFieldValue("[order].[package ID]", COleVariant(LONG{3}));
  rs.SetFieldValue("[order].[order]", COleVariant(SHORT{1}));
  rs.Update();
  // The new row has joined the set, which was empty until now.
  rs.MoveFirst();
  EXPECT_EQ(text(rs, "[contents].[name]"), "Track01.cda");
  EXPECT_EQ(text(rs, "[reference order]"), "NULL");
  EXPECT_EQ(run("[order]", "[package ID] = 3"), (Rows{"3|1|5|NULL"}));
  // Only the first 16 characters are compared, up to the start of NULL for the format, which was
  // never set.
  EXPECT_EQ(run("[contents]", "[contents ID] = 5").front().substr(0, 16), "5|Track01.cda|NU");

  // An edit reaches each base table; a missing outer-joined row is made.
  rs.Edit();
  rs.SetFieldValue("[name]", "Track 1");
  rs.SetFieldValue("[start (sec)]", COleVariant(12.5));
  // Package 3 has no reforder row yet, so this value needs an insert instead of an update, with
  // package and position taken from the order row it is joined to.
  rs.SetFieldValue("[reference order]", COleVariant(LONG{77}));
  rs.Update();
  EXPECT_EQ(run("[contents]", "[contents ID] = 5").front().substr(0, 9), "5|Track 1");
  EXPECT_EQ(run("[order]", "[package ID] = 3"), (Rows{"3|1|5|12.5"}));
  EXPECT_EQ(run("[reforder]", "[package ID] = 3"), (Rows{"3|1|77"}));
  EXPECT_EQ(text(rs, "[reference order]"), "77");
}

// In each of the three queries only the row on the many side goes, while the rows it refers to
// stay because others may share them: the package but not its kind, the artist link but not the
// name or the song, the position but not the contents.
TEST_F(RecordsetTest, DeleteThroughAJoinQueryRemovesTheManySideOnly) {
  PackageSet p(&db_);
  p.m_strFilter = "[package].[name] = 'Mix'";
  p.Open();
  p.Delete();
  EXPECT_TRUE(run("[package]", "[name] = 'Mix'").empty());
  EXPECT_EQ(run("[pkgkind]").size(), 2u);

  CDaoRecordset a(&db_);
  a.m_strFilter = "[artname].[name] = 'Orla'";
  a.Open(dbOpenDynaset, "[Artist query]");
  a.Delete();
  // Of the two artist rows the one linking Orla to contents 3 is gone; both names and the four
  // contents rows are still there.
  EXPECT_EQ(run("[artist]").size(), 1u);
  EXPECT_EQ(run("[artname]").size(), 2u);
  EXPECT_EQ(run("[contents]").size(), 4u);

  CDaoRecordset c(&db_);
  c.m_strFilter = "(order.[package ID] = 1) AND (order.[order] = 2)";
  c.Open(dbOpenDynaset, "[Contents query]");
  c.Delete();
  EXPECT_TRUE(run("[order]", "[package ID] = 1 AND [order] = 2").empty());
  EXPECT_EQ(run("[contents]").size(), 4u);
  // The only reforder row of package 1 belongs to position 2, so it goes with the order row
  // deleted above.
  EXPECT_TRUE(run("[reforder]", "[package ID] = 1").empty());  // by the relation's cascade
}
