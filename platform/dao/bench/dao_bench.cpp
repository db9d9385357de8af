// The DAO layer on a catalogue of 100,000 contents (10,000 packages of 10 positions), each
// case held in turn, in the same run, against the same work written directly on SQLite
// ("ratio"; testkit::Paired).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dao/recordset.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

namespace {

// Must stay a multiple of 10: the fixture makes kContents / 10 packages and puts contents row i
// into package i / 10 + 1. The cases also take their search keys modulo this number, so each key
// falls on a row that exists.
constexpr int kContents = 100000;

// The function-local static builds the file on the first call, and later calls return the same
// path. All cases therefore share one file, and a case that writes must undo its work. The schema
// and the stored query go through the DAO layer, the bulk rows through plain SQLite.
const fs::path& fixture() {
  static fs::path file = [] {
    fs::path dir = testkit::make_temp_dir("dao-bench");
    fs::path f = dir / "catalog.mdb";
    CDaoDatabase db;
    db.Create(f.c_str());
    db.Execute("CREATE TABLE pkgkind ([package kind ID] COUNTER, kind TEXT(255))");
    db.Execute(
        "CREATE TABLE package ([package ID] COUNTER, [package kind ID] LONG, name TEXT(255))");
    db.Execute(
        "CREATE TABLE contents ([contents ID] COUNTER, name TEXT(255), [format ID] LONG, "
        "[medium key] TEXT(255))");
    db.Execute(
        "CREATE TABLE [order] ([package ID] LONG, [order] SHORT, [contents ID] LONG, [start (sec)] "
        "DOUBLE)");
    // Each (package, position) pair may occur once, which the row loop below keeps by deriving
    // both numbers from i.
    db.Execute("CREATE UNIQUE INDEX [package ID] ON [order] ([package ID], [order])");
    db.Execute("CREATE INDEX [contents ID] ON [order] ([contents ID])");
    db.Execute("INSERT INTO pkgkind (kind) VALUES ('Audio CD')");
    CDaoQueryDef q(&db);
    // BM_OpenFilteredJoin opens this query by name and reads by position: package ID is 0, order
    // 1, start 2, and the contents columns follow from 3, so name is 4. Changing the select list
    // or the contents table shifts those positions.
    q.Create("Contents query",
             "SELECT order.[package ID], order.order, order.[start (sec)], contents.* FROM "
             "contents INNER JOIN "
             "[order] ON contents.[contents ID] = order.[contents ID] ORDER BY order.[package ID], "
             "order.order;");
    q.Append();
    // Closed first, so the raw connection is the only one this function has open while it writes.
    db.Close();
    // Bulk rows straight into the file.
    sqlite3* raw = nullptr;
    sqlite3_open(f.c_str(), &raw);
    // One transaction around all 210,000 inserts; without it each insert would be committed on its
    // own.
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO package ([package kind ID], name) VALUES (1, ?1)", -1, &p,
                       nullptr);
    for (int i = 1; i <= kContents / 10; ++i) {
      std::string n = "Album " + std::to_string(i);
      // SQLITE_TRANSIENT makes SQLite take its own copy, as n is gone at the end of each pass.
      sqlite3_bind_text(p, 1, n.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(p);
      sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_stmt* c = nullptr;
    sqlite3_stmt* o = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO contents (name, [format ID], [medium key]) VALUES (?1, 1, ?2)",
                       -1, &c, nullptr);
    sqlite3_prepare_v2(raw, "INSERT INTO [order] VALUES (?1, ?2, ?3, 0)", -1, &o, nullptr);
    for (int i = 0; i < kContents; ++i) {
      // For i = 12345 the row is "Song 12345" with key "KEY1234", placed in package 1235 at
      // position 6.
      std::string n = "Song " + std::to_string(i), k = "KEY" + std::to_string(i / 10);
      sqlite3_bind_text(c, 1, n.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(c, 2, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(c);
      sqlite3_reset(c);
      sqlite3_bind_int(o, 1, i / 10 + 1);
      sqlite3_bind_int(o, 2, i % 10 + 1);
      // Read after the contents insert and before the insert into [order] runs, since that one
      // changes the last rowid in its turn.
      sqlite3_bind_int64(o, 3, sqlite3_last_insert_rowid(raw));
      sqlite3_step(o);
      sqlite3_reset(o);
    }
    sqlite3_finalize(c);
    sqlite3_finalize(o);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return f;
  }();
  return file;
}

class ContentsSet : public CDaoRecordset {
 public:
  using CDaoRecordset::CDaoRecordset;
  // The source used when Open is given no SQL, as in BM_Scan, BM_FindText and BM_AddNew10k.
  CString GetDefaultSQL() override { return "[contents]"; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override {
    DFX_Long(pFX, "[contents ID]", id);
    DFX_Text(pFX, "[name]", name);
    DFX_Text(pFX, "[medium key]", key);
  }
  LONG id = 0;
  CString name, key;
};

// Without SQLITE_OPEN_CREATE a missing file is not created empty; fixture() builds it beforehand.
// The caller closes the connection, after finalizing its statements.
sqlite3* open_raw() {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(fixture().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  return raw;
}

// Runs `measured` and `reference` in turn each iteration, reporting the pair.
template <typename M, typename R>
void run_paired(benchmark::State& state, M measured, R reference) {
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference(reference);
    // Only the measured side's result becomes the iteration time. Each registration therefore
    // needs UseManualTime, or the clock would cover the reference too.
    state.SetIterationTime(paired.measure(measured));
  }
  paired.report(state);
}

// 1. Scan of a dynaset (and of a snapshot): every row, every bound field.
void BM_Scan(benchmark::State& state) {
  const int type = state.range(0) ? dbOpenSnapshot : dbOpenDynaset;
  CDaoDatabase db;
  db.Open(fixture().c_str());
  sqlite3* raw = open_raw();
  run_paired(
      state,
      [&] {
        // Opened inside the timed body, as the reference also prepares its statement on each run.
        ContentsSet rs(&db);
        rs.Open(type);
        long n = 0;
        while (!rs.IsEOF()) {
          n += rs.id + static_cast<long>(rs.name.size() + rs.key.size());
          rs.MoveNext();
        }
        benchmark::DoNotOptimize(n);
      },
      [&] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT [contents ID], name, [medium key] FROM contents", -1, &s,
                           nullptr);
        long n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
          // Copied into strings to match the members the record set fills. The constructor needs a
          // non-null pointer, which holds because the fixture gives each row a name and a key.
          std::string name(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
          std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
          n += sqlite3_column_int(s, 0) + static_cast<long>(name.size() + key.size());
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(n);
      });
  sqlite3_close(raw);
}
BENCHMARK(BM_Scan)
    ->ArgName("snapshot")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 2. Find by text on an open dynaset; the reference takes the first row in the set's order
// (rowid) that matches.
void BM_FindText(benchmark::State& state) {
  CDaoDatabase db;
  db.Open(fixture().c_str());
  ContentsSet rs(&db);
  rs.Open(dbOpenDynaset);
  sqlite3* raw = open_raw();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(raw,
                     "SELECT rowid, [contents ID], name, [medium key] FROM contents WHERE name = "
                     "?1 ORDER BY rowid LIMIT 1",
                     -1, &s, nullptr);
  // Each side advances its own counter, so both walk the same sequence of keys.
  int i = 0, j = 0;
  run_paired(
      state,
      [&] {
        char crit[64];
        // 7919 shares no factor with 100,000, so the keys jump about the table and visit each row
        // once before repeating: 0, 7919, 15838, and at i = 13 it is 102947 % 100000 = 2947. The
        // lower-case "song" against the stored "Song" means that a match needs a comparison that
        // ignores case.
        std::snprintf(crit, sizeof crit, "[name] = 'song %d'", (i++ * 7919) % kContents);
        benchmark::DoNotOptimize(rs.FindFirst(crit));
      },
      [&] {
        std::string n = "song " + std::to_string((j++ * 7919) % kContents);
        sqlite3_bind_text(s, 1, n.c_str(), -1, SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(sqlite3_step(s));
        // A statement that has returned a row must be reset before it can be bound again.
        sqlite3_reset(s);
      });
  sqlite3_finalize(s);
  sqlite3_close(raw);
}
BENCHMARK(BM_FindText)->UseManualTime()->Unit(benchmark::kMillisecond);

// 3. AddNew/Update of 10,000 rows in one transaction (rolled back, so every iteration
// starts from the same file).
void BM_AddNew10k(benchmark::State& state) {
  CDaoWorkspace ws;
  // Opened in ws and not the default workspace, so that the transaction below covers it.
  CDaoDatabase db(&ws);
  db.Open(fixture().c_str());
  sqlite3* raw = open_raw();
  run_paired(
      state,
      [&] {
        ContentsSet rs(&db);
        // Counters start at 1, so this matches no row: the set opens empty and the time goes to
        // the appends.
        rs.m_strFilter = "[contents ID] = 0";
        rs.Open(dbOpenDynaset);
        ws.BeginTrans();
        for (int i = 0; i < 10000; ++i) {
          rs.AddNew();
          rs.name = "New " + std::to_string(i);
          rs.key = "NEWKEY";
          rs.Update();
        }
        // Also gives up the write lock, which the reference needs on its separate connection.
        ws.Rollback();
      },
      [&] {
        // Outside a transaction, a savepoint opens one.
        sqlite3_exec(raw, "SAVEPOINT b", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO contents (name, [medium key]) VALUES (?1, ?2)", -1, &s,
                           nullptr);
        for (int i = 0; i < 10000; ++i) {
          std::string n = "New " + std::to_string(i);
          sqlite3_bind_text(s, 1, n.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(s, 2, "NEWKEY", -1, SQLITE_STATIC);
          sqlite3_step(s);
          sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(raw, "ROLLBACK TO b", nullptr, nullptr, nullptr);
        // ROLLBACK TO undoes the rows but leaves the savepoint open; releasing it ends the
        // transaction and frees the lock for the next BeginTrans.
        sqlite3_exec(raw, "RELEASE b", nullptr, nullptr, nullptr);
      });
  sqlite3_close(raw);
}
BENCHMARK(BM_AddNew10k)->UseManualTime()->Unit(benchmark::kMillisecond);

// 4. Open of a filtered join query, reading its rows.
void BM_OpenFilteredJoin(benchmark::State& state) {
  CDaoDatabase db;
  db.Open(fixture().c_str());
  sqlite3* raw = open_raw();
  int i = 0, j = 0;
  run_paired(
      state,
      [&] {
        CDaoRecordset rs(&db);
        rs.m_strFilter =
            "(order.[package ID] = " + std::to_string((i++ * 37) % (kContents / 10) + 1) + ")";
        rs.Open(dbOpenDynaset, "[Contents query]", dbSeeChanges);
        long n = 0;
        while (!rs.IsEOF()) {
          // Column 4 is the contents name, the same column whose bytes the reference adds up.
          n += static_cast<long>(rs.GetValue(4).as_text().size());
          rs.MoveNext();
        }
        benchmark::DoNotOptimize(n);
      },
      [&] {
        // Prepared anew on each run, to stand against the record set's full open.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT o.[package ID], o.[order], o.[start (sec)], c.* FROM contents c "
                           "INNER JOIN [order] o ON c.[contents ID] = o.[contents ID] WHERE "
                           "o.[package ID] = ?1 ORDER BY o.[package ID], o.[order]",
                           -1, &s, nullptr);
        sqlite3_bind_int(s, 1, (j++ * 37) % (kContents / 10) + 1);
        long n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) n += sqlite3_column_bytes(s, 4);
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(n);
      });
  sqlite3_close(raw);
}
BENCHMARK(BM_OpenFilteredJoin)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
