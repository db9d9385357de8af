// "Most played" over 100,000 contents: the search window's walk through the table
// server (open the play-count query sorted by count, read every record), held in turn, in
// the same run, against the same query run on the file with plain SQLite ("ratio";
// testkit::Paired).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <catalog/avdbcore.h>
#include <common/RegistryKey.h>
#include <install/install.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/paths.h>
#include <testkit/bench.h>
#include <testkit/home.h>

namespace {

using platform::com::ComPtr;

// Runs a batch of statements on a connection of its own, closed again on success. A failing
// statement prints SQLite's message and aborts, so nothing is ever timed against a half-filled
// file.
void Raw(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error);
    std::abort();
  }
  sqlite3_close(db);
}

// The fill below writes 1,000 packages and 100 positions a package as literals in its SQL, so this
// number must stay their product. With 200,000, position rows would point at packages 1,001 to
// 2,000, which have no row.
constexpr int kContents = 100000;

// 1,000 packages of 100 positions, one content each, every position played by one of
// two users a different number of times.
struct Catalogue {
  // The member home is constructed before this body runs, so it is in place when install() is
  // called. The path is read after that and turned from its Windows form into the one SQLite
  // opens.
  Catalogue() {
    install::install();
    CString windows;
    CDatabaseSettings().ReadString("DatabaseFile", windows);
    native = platform::path::to_native(windows.c_str())->string();
    const std::string n = std::to_string(kContents);
    // One transaction covers the whole fill. No IDs are given for users, packages or contents, so
    // the links rely on numbering from 1 in insertion order. For k = 101: package 100 / 100 + 1 =
    // 2, position 100 % 100 + 1 = 1, user 101 % 2 + 1 = 2, count 799819 % 1000 = 819. As 7919
    // shares no factor with 1000, each count from 0 to 999 occurs 100 times, in scattered order.
    Raw(native,
        "BEGIN; INSERT INTO [user] (name) VALUES ('Aki'); INSERT INTO [user] (name) VALUES ('Ren');"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 1000) "
        "INSERT INTO package (name) SELECT 'Album ' || k FROM i;"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
            n +
            ") "
            "INSERT INTO contents (name, \"length (sec)\") SELECT 'Track ' || k, 200.0 FROM i;"
            "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
            n +
            ") "
            "INSERT INTO \"order\" (\"package ID\", \"order\", \"contents ID\") SELECT (k - 1) / "
            "100 + 1, (k - 1) % 100 + 1, k "
            "FROM i;"
            "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
            n +
            ") "
            "INSERT INTO playcount (\"count\", \"package ID\", \"order\", \"user ID\") "
            "SELECT (k * 7919) % 1000, (k - 1) / 100 + 1, (k - 1) % 100 + 1, k % 2 + 1 FROM i; "
            "COMMIT;");
    CoInitialize(nullptr);
  }
  testkit::TempHome home;
  std::string native;
};

// Built on the first call and kept until the process ends, so the fill happens once however often
// the benchmark function is entered.
Catalogue& Shared() {
  static Catalogue c;
  return c;
}

// The walk through the table server: the query opened, every record read.
void MostPlayedThroughServer() {
  ComPtr<IAVDBDatabase> db;
  CoCreateInstance(CLSID_AVDBDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBDatabase, db.out());
  // Create must come before Open, which answers kNotAttached while there is no connection object.
  // The null path makes Open take the registered content database, here shared and read-only.
  db->Create(nullptr);
  db->Open(nullptr, FALSE, TRUE);
  ComPtr<IAVDBRecordSet> rs;
  CoCreateInstance(CLSID_AVDBPlaycountSet, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBRecordSet,
                   rs.out());
  rs->SetDatabase(db.get());
  if (rs->Open(nullptr, "playcount.[count] DESC") != S_OK) std::abort();
  long rows = 0, total = 0;
  // A failing IsEOF also ends the loop, and the row count check after it then catches the short
  // walk.
  for (BOOL eof = FALSE; rs->IsEOF(&eof) == S_OK && !eof; rs->MoveNext()) {
    AVDBRecordOfPlaycountSet* r = nullptr;
    if (rs->GetRecord(reinterpret_cast<void**>(&r)) != S_OK) std::abort();
    total += r->playCount + static_cast<long>(r->contentsName[0]);
    rs->FreeRecord(reinterpret_cast<void**>(&r));
    ++rows;
  }
  if (rows != kContents) std::abort();
  benchmark::DoNotOptimize(total);
  // The set is closed and released before the connection it reads through.
  rs->Close();
  rs.reset();
  db->Close();
}

// The same rows with plain SQLite: the query's joins, sorted, every column read.
void MostPlayedRawSqlite(const std::string& path) {
  // The connection is opened anew on each call, as in the server walk, so both sides of the ratio
  // pay for opening.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(
      db,
      "SELECT o.\"contents ID\", c.name, p.\"count\", p.\"order\", p.\"package ID\", k.name, "
      "u.name "
      "FROM playcount p LEFT JOIN \"order\" o ON o.\"package ID\" = p.\"package ID\" AND "
      "o.\"order\" = p.\"order\" LEFT JOIN contents c ON c.\"contents ID\" = o.\"contents ID\" "
      "LEFT JOIN package k ON k.\"package ID\" = p.\"package ID\" "
      "LEFT JOIN \"user\" u ON u.\"user ID\" = p.\"user ID\" ORDER BY p.\"count\" DESC",
      -1, &st, nullptr);
  long rows = 0, total = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    // SQLite's text pointer is good only until the next step, hence the copy. Content and package
    // names are read without a null check because the fill gives each play-count row both.
    std::string contents = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    std::string package = reinterpret_cast<const char*>(sqlite3_column_text(st, 5));
    const unsigned char* user = sqlite3_column_text(st, 6);
    std::string user_name = user ? reinterpret_cast<const char*>(user) : "";
    total += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 2) + sqlite3_column_int(st, 3) +
             sqlite3_column_int(st, 4) +
             static_cast<long>(contents[0] + package.size() + user_name.size());
    ++rows;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (rows != kContents) std::abort();
  benchmark::DoNotOptimize(total);
}

// Shared() is called ahead of the loop, so the fill is not timed. Each iteration runs the
// reference and then the walk, and only the walk's time is handed to the state.
void BM_MostPlayedThroughServer(benchmark::State& state) {
  const std::string& path = Shared().native;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { MostPlayedRawSqlite(path); });
    state.SetIterationTime(paired.measure([] { MostPlayedThroughServer(); }));
  }
  state.SetItemsProcessed(state.iterations() * kContents);
  paired.report(state);
}
// Manual time is needed because the loop body also contains the SQLite reference run, which the
// library's own clock would count.
BENCHMARK(BM_MostPlayedThroughServer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
