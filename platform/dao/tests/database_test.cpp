#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "fixture.h"
#include "platform/dao/counters.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

namespace {

using daotest::dao_error_of;

// Reads one number with plain SQLite, beside the layer under test.
long long scalar(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  long long v = -999;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

class DatabaseTest : public daotest::CatalogueTest {};

}  // namespace

TEST_F(DatabaseTest, ExecutesThePeripheralInsertsAndCountsRows) {
  CDaoDatabase db;
  db.Open(file_.c_str());
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(db.CanUpdate());
  EXPECT_TRUE(db.CanTransact());
  char sql[256];
  std::snprintf(sql, sizeof sql, "INSERT INTO unit (type, subtype) VALUES (%hd, '%s');", short{3},
                "It''s D:");
  db.Execute(sql, dbFailOnError | dbConsistent);
  EXPECT_EQ(db.GetRecordsAffected(), 1);
  std::snprintf(sql, sizeof sql,
                "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (%hd, '%s', "
                "%ld, '%s');",
                short{3}, "It''s D:", 4L, "KEY'9");
  EXPECT_EQ(dao_error_of([&] { db.Execute(sql, 160); }),
            3075);  // an undoubled quote is a syntax error
  std::snprintf(sql, sizeof sql,
                "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (%hd, '%s', "
                "%ld, '%s');",
                short{3}, "It''s D:", 4L, "KEY''9");
  db.Execute(sql, 160);
  db.Execute("UPDATE physloc SET [medium key] = '0' WHERE type = 2", dbFailOnError);
  EXPECT_EQ(db.GetRecordsAffected(), 2);
  db.Close();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM unit WHERE subtype = 'It''s D:' AND type = 3"), 1);
  EXPECT_EQ(scalar(file_, "SELECT [medium #] FROM physloc WHERE [medium key] = 'KEY''9'"), 4);
  // Text columns stay text even when the text looks like a number.
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM physloc WHERE typeof([medium key]) = 'text'"), 4);
}

TEST_F(DatabaseTest, BadInputGivesTheDocumentedCodeAndRunsNothing) {
  CDaoDatabase db;
  db.Open(file_.c_str());
  struct Case {
    const char* sql;
    long error;
  } cases[] = {
      {"INSERT INTO unit (type VALUES (1)", 3075},
      {"SELEKT * FROM unit", 3075},
      {"DELETE FROM unit; DROP TABLE physloc", 3142},
      {"DELETE FROM unit WHERE 1=1;; ", 3142},
      {"DELETE FROM unit WHERE nosuchcolumn = 1", 3061},
      {"DELETE FROM nosuchtable", 3078},
      {"SELECT * FROM unit", 3065},
      {"ATTACH DATABASE '/tmp/x.db' AS x", 3129},
      {"PRAGMA writable_schema = 1", 3129},
      {"BEGIN", 3129},
      {"INSERT INTO package ([package ID], name) VALUES (1, 'dup')", 3022},
      {"INSERT INTO package (name) VALUES ('BLUE ALBUM')", 3022},  // unique without regard to case
  };
  for (const Case& c : cases) EXPECT_EQ(dao_error_of([&] { db.Execute(c.sql); }), c.error) << c.sql;
  EXPECT_EQ(dao_error_of([&] { db.Execute(nullptr); }), 3001);
  db.Close();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM unit"), 3);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM physloc"), 3);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM package"), 3);
}

TEST_F(DatabaseTest, OpenReportsMissingForeignLockedAndReadOnlyFiles) {
  CDaoDatabase db;
  EXPECT_EQ(dao_error_of([&] { db.Open((dir_ / "missing.mdb").c_str()); }), 3024);
  {
    std::ofstream junk(dir_ / "junk.mdb");
    junk << std::string(4096, 'x');
  }
  EXPECT_EQ(dao_error_of([&] { db.Open((dir_ / "junk.mdb").c_str()); }), 3343);
  EXPECT_EQ(dao_error_of([&] { db.Execute("DELETE FROM unit"); }), 3420);

  CDaoDatabase ro;
  ro.Open(file_.c_str(), FALSE, TRUE);
  EXPECT_FALSE(ro.CanUpdate());
  EXPECT_EQ(dao_error_of([&] { ro.Execute("DELETE FROM unit"); }), 3027);
  ro.Close();

  CDaoDatabase exclusive;
  exclusive.Open(file_.c_str(), TRUE, FALSE);
  CDaoDatabase other;
  EXPECT_EQ(dao_error_of([&] { other.Open(file_.c_str()); }), 3045);
  exclusive.Close();
  other.Open(file_.c_str());
  EXPECT_TRUE(other.IsOpen());
}

TEST_F(DatabaseTest, CloseQuietlyEndsAnOpenOrAClosedDatabaseAndNothing) {
  auto db = std::make_unique<CDaoDatabase>();
  db->Open(file_.c_str(), TRUE, FALSE);  // exclusive: a second open shows it still holds the file
  dao_close_quietly(db);
  EXPECT_EQ(db, nullptr);
  CDaoDatabase again;
  EXPECT_NO_THROW(again.Open(file_.c_str(), TRUE, FALSE));
  again.Close();
  db = std::make_unique<CDaoDatabase>();  // never opened
  dao_close_quietly(db);
  EXPECT_EQ(db, nullptr);
  dao_close_quietly(db);  // nothing
}

TEST_F(DatabaseTest, TransactionsNestAndAnInnerRollbackKeepsOuterWork) {
  CDaoWorkspace ws;
  CDaoDatabase db(&ws);
  db.Open(file_.c_str());
  EXPECT_EQ(dao_error_of([&] { ws.CommitTrans(); }), 3034);
  EXPECT_EQ(dao_error_of([&] { ws.Rollback(); }), 3034);
  ws.BeginTrans();
  db.Execute("INSERT INTO user (name) VALUES ('outer')");
  ws.BeginTrans();
  db.Execute("INSERT INTO user (name) VALUES ('inner')");
  EXPECT_EQ(ws.GetTransactionDepth(), 2);
  ws.Rollback();
  ws.BeginTrans();
  db.Execute("INSERT INTO user (name) VALUES ('inner kept')");
  ws.CommitTrans();
  // Nothing is visible to another connection before the outer commit.
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user"), 2);
  ws.CommitTrans();
  EXPECT_EQ(ws.GetTransactionDepth(), 0);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user WHERE name = 'outer'"), 1);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user WHERE name = 'inner'"), 0);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user WHERE name = 'inner kept'"), 1);
}

TEST_F(DatabaseTest, OneTransactionSpansTwoDatabases) {
  const fs::path second = dir_ / "second.mdb";
  daotest::build_catalogue(second);
  CDaoWorkspace ws;
  CDaoDatabase a(&ws), b(&ws);
  a.Open(file_.c_str());
  ws.BeginTrans();
  a.Execute("DELETE FROM physloc");
  b.Open(second.c_str());  // joins the open transaction
  b.Execute("DELETE FROM unit");
  ws.Rollback();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM physloc"), 3);
  EXPECT_EQ(scalar(second, "SELECT count(*) FROM unit"), 3);

  ws.BeginTrans();
  a.Execute("DELETE FROM physloc WHERE type = 2");
  b.Execute("DELETE FROM unit WHERE type = 2");
  ws.CommitTrans();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM physloc"), 1);
  EXPECT_EQ(scalar(second, "SELECT count(*) FROM unit"), 1);
}

// Two databases of one workspace on the same file are in one transaction: each sees the
// other's work, a transaction never waits for the lock its sibling holds, and closing one
// leaves the transaction to the other.
TEST_F(DatabaseTest, DatabasesOfOneWorkspaceOnOneFileShareItsTransaction) {
  CDaoWorkspace ws;
  CDaoDatabase a(&ws), b(&ws), reader(&ws);
  a.Open(file_.c_str());
  b.Open(file_.c_str());
  reader.Open(file_.c_str(), FALSE, TRUE);
  b.SetLockWait(100);
  ws.BeginTrans();
  a.Execute("INSERT INTO user (name) VALUES ('from a')");
  b.Execute("INSERT INTO user (name) VALUES ('from b')");
  {
    CDaoRecordset users(&b);
    users.Open(dbOpenSnapshot, "[user]");
    users.MoveLast();
    EXPECT_EQ(users.GetRecordCount(), 4);
  }
  {
    CDaoRecordset users(&reader);  // read-only: a connection of its own, outside the work
    users.Open(dbOpenSnapshot, "[user]");
    users.MoveLast();
    EXPECT_EQ(users.GetRecordCount(), 2);
  }
  a.Close();
  ws.Rollback();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user"), 2);
  ws.BeginTrans();
  b.Execute("INSERT INTO user (name) VALUES ('kept')");
  ws.CommitTrans();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user"), 3);
}

// The counts a test holds an operation's cost with: each statement run counts once,
// the work of the triggers it fires included; a transaction adds its begin and its end.
TEST_F(DatabaseTest, StatementCountsFollowWhatRuns) {
  CDaoWorkspace ws;
  CDaoDatabase db(&ws);
  db.Open(file_.c_str());
  auto runs = [start = platform::dao::statement_counts().run] {
    return platform::dao::statement_counts().run - start;
  };
  db.Execute("INSERT INTO user (name) VALUES ('one')");
  EXPECT_EQ(runs(), 1u);
  db.Execute("DELETE FROM contents WHERE [contents ID] = 1");  // cascades to order, playcount
  EXPECT_EQ(runs(), 2u);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM playcount"), 2);
  ws.BeginTrans();
  db.Execute("INSERT INTO user (name) VALUES ('two')");
  ws.CommitTrans();
  EXPECT_EQ(runs(), 5u);
}

// What a program runs again and again is compiled once per connection: the same
// statement, a record set opened again on the same source, filter and sort, and the
// transactions around them. A change of the schema does not stop them from running.
TEST_F(DatabaseTest, StatementsRunAgainAreCompiledOnce) {
  CDaoWorkspace ws;
  CDaoDatabase db(&ws);
  db.Open(file_.c_str());
  auto work = [&] {
    ws.BeginTrans();
    db.Execute("INSERT INTO user (name) VALUES ('again')");
    ws.CommitTrans();
    CDaoRecordset rs(&db);
    rs.m_strFilter = "[type] = 2";
    rs.m_strSort = "[name] DESC";
    rs.Open(dbOpenDynaset, "[unit]");
    rs.MoveLast();
    return rs.GetRecordCount();
  };
  EXPECT_EQ(work(), 2);
  const uint64_t compiled = platform::dao::statement_counts().prepared;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(work(), 2);
  EXPECT_EQ(platform::dao::statement_counts().prepared, compiled);
  db.Execute("CREATE TABLE extra (x LONG)");
  EXPECT_EQ(work(), 2);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user WHERE name = 'again'"), 5);
}

TEST_F(DatabaseTest, ARolledBackTransactionLeavesTheFileByteForByte) {
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (BOOL exclusive : {FALSE, TRUE}) {
    {
      CDaoDatabase db;  // the first opening may set the journal mode in the header
      db.Open(file_.c_str(), exclusive);
      db.Close();
    }
    const std::string before = bytes(file_);
    {
      CDaoWorkspace ws;
      CDaoDatabase db(&ws);
      db.Open(file_.c_str(), exclusive);
      ws.BeginTrans();
      db.Execute("INSERT INTO unit (type, subtype, name, [max media]) VALUES (1, 'E:', 'x', 1)");
      db.Execute("DELETE FROM physloc");
      ws.Rollback();
      db.Close();
    }
    EXPECT_TRUE(bytes(file_) == before) << "exclusive " << exclusive;
  }
}

TEST_F(DatabaseTest, RelationsCascadeAsTriggers) {
  CDaoDatabase db;
  db.Open(file_.c_str());
  // Position (1,2) moves to (1,5): its play counts and reference follow.
  db.Execute("UPDATE [order] SET [order] = 5 WHERE [package ID] = 1 AND [order] = 2");
  EXPECT_EQ(scalar(file_, "SELECT count FROM playcount WHERE [package ID] = 1 AND [order] = 5"), 3);
  EXPECT_EQ(scalar(file_,
                   "SELECT [reference order] FROM reforder WHERE [package ID] = 1 AND [order] = 5"),
            10);
  // Deleting a content deletes its positions, and with them their play counts.
  db.Execute("DELETE FROM contents WHERE [contents ID] = 1");
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM [order] WHERE [contents ID] = 1"), 0);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM playcount"), 2);
  // A foreign row without a primary row is allowed (nothing is enforced).
  db.Execute("INSERT INTO reforder VALUES (9, 9, 1)");
}

TEST_F(DatabaseTest, EngineEndsOnlyWhenNobodyHoldsIt) {
  const int before = AfxDaoEngineUsers();
  AfxDaoInit();
  CDaoDatabase db;
  db.Open(file_.c_str());
  EXPECT_EQ(AfxDaoEngineUsers(), before + 2);
  AfxDaoTerm();
  AfxDaoTerm();  // a module that ends the engine twice does not close others' work
  db.Execute("INSERT INTO user (name) VALUES ('still here')");
  EXPECT_EQ(AfxDaoEngineUsers(), before + 1);
  db.Close();
  EXPECT_EQ(AfxDaoEngineUsers(), before);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user"), 3);
}

TEST_F(DatabaseTest, DefinitionsListTablesAndQueries) {
  CDaoDatabase db;
  db.Open(file_.c_str());
  EXPECT_EQ(db.GetTableDefCount(), 14);
  CDaoTableDefInfo ti;
  db.GetTableDefInfo("UNIT", ti, AFX_DAO_ALL_INFO);
  EXPECT_EQ(ti.m_strName, "unit");
  EXPECT_EQ(ti.m_lRecordCount, 3);
  EXPECT_EQ(db.GetQueryDefCount(), 3);
  CDaoQueryDefInfo qi;
  db.GetQueryDefInfo(0, qi);
  EXPECT_EQ(qi.m_strName, "Artist query");

  CDaoTableDef td(&db);
  td.Create("extra");
  td.CreateField(CDaoFieldInfo{"id", dbLong, 4, FALSE, TRUE});
  td.CreateField("label", dbText, 64);
  td.CreateField("when", dbDate, 8);
  td.Append();
  td.CreateIndex(CDaoIndexInfo{"by label", {{"label", FALSE}}, FALSE, TRUE});
  CDaoFieldInfo fi;
  td.GetFieldInfo(0, fi);
  EXPECT_TRUE(fi.m_bAutoIncrement);
  td.GetFieldInfo(2, fi);
  EXPECT_EQ(fi.m_nType, dbDate);
  ASSERT_EQ(td.GetIndexCount(), 1);
  CDaoIndexInfo ii;
  td.GetIndexInfo(0, ii);
  EXPECT_EQ(ii.m_strName, "by label");
  EXPECT_TRUE(ii.m_bUnique);
  // Index names belong to their table: "package ID" exists on two tables.
  CDaoTableDef order(&db);
  order.Open("order");
  order.GetIndexInfo(0, ii);
  EXPECT_EQ(ii.m_strName, "package ID");
  EXPECT_EQ(ii.m_fields.size(), 2u);
}

// A process killed in the middle of a transaction leaves the file consistent, with
// every committed row and none of the uncommitted ones.
TEST_F(DatabaseTest, KilledWriterLeavesCommittedDataIntact) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      CDaoWorkspace ws;
      CDaoDatabase db(&ws);
      db.Open(file_.c_str());
      ws.BeginTrans();
      db.Execute("INSERT INTO user (name) VALUES ('committed')");
      ws.CommitTrans();
      ws.BeginTrans();
      for (int i = 0; i < 2000; ++i)
        db.Execute("INSERT INTO history ([package ID], [order]) VALUES (1, 1)");
      db.Execute("DELETE FROM contents");
      char c = 1;
      (void)!write(ready[1], &c, 1);
      for (;;) pause();
    } catch (...) {
      _exit(3);
    }
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  CDaoDatabase db;
  db.Open(file_.c_str());
  db.Execute("INSERT INTO user (name) VALUES ('after')");
  db.Close();
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM user WHERE name = 'committed'"), 1);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM history"), 0);
  EXPECT_EQ(scalar(file_, "SELECT count(*) FROM contents"), 4);
  EXPECT_EQ(
      scalar(file_, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

TEST(DaoGuard, TurnsWhatABodyThrowsIntoItsStatusCode) {
  EXPECT_EQ(dao_guard([] { return S_FALSE; }), S_FALSE);
  EXPECT_EQ(dao_guard([]() -> HRESULT { dao_throw(dao_error::kDuplicateKey, "duplicate"); }),
            dao_scode(dao_error::kDuplicateKey));
  EXPECT_EQ(dao_guard([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(dao_guard([]() -> HRESULT { throw 1; }), E_FAIL);
}
