// The search window over 100,000 contents (1,000 packages of 100 positions, as the table
// server's benchmark lays them out): a contents name search and "Best 40", each from the
// search to the filled list and content cache, held against the same queries on the same
// file through plain SQLite in the same run (the list's query, then what fills the
// remaining columns and the cache).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/SeekPaneDlg.h"
#include "catalog/avdb.h"
#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "search/SeekPane.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

// The SQL below writes 1000 packages and 100 positions as literals, so this count must stay 1000
// times 100. It also fixes the row counts that the benchmarks check.
constexpr int kContents = 100000;

// Any SQL error ends the process: timings over a partly filled catalogue would mean nothing.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error);
    std::abort();
  }
}

// Steps every row of a query (or `limit` rows) and reads its columns; the rows read.
int Rows(sqlite3* db, const std::string& sql, int limit = -1, std::vector<long>* ids = nullptr,
         int id_column = 0) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::abort();
  }
  int n = 0;
  // The limit is tested before the step, so a query that has given its last wanted row is not
  // stepped again. A negative limit reads to the end.
  while ((limit < 0 || n < limit) && sqlite3_step(st) == SQLITE_ROW) {
    // Each column is fetched as text, so the reference pays for producing the values and not only
    // for finding the rows.
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    if (ids) ids->push_back(sqlite3_column_int(st, id_column));
    ++n;
  }
  sqlite3_finalize(st);
  return n;
}

// The contents ID is the fourth column, index 3, which the name search passes as `id_column`. The
// joins start from "order", so a content at two positions gives two rows and one at no position
// gives none. The text ends in a space so that a WHERE can be appended directly.
const char* const kContentsSet =
    "SELECT \"order\".\"package ID\", package.name, \"order\".\"order\", \"order\".\"contents "
    "ID\", "
    "contents.name, format.format, contents.\"length (sec)\", contents.memo, contents.locprefix, "
    "contents.location, contents.\"medium key\", contents.reftitle, contents.refurl "
    "FROM ((\"order\" LEFT JOIN contents ON contents.\"contents ID\" = \"order\".\"contents ID\") "
    "INNER JOIN package ON package.\"package ID\" = \"order\".\"package ID\") "
    "LEFT JOIN format ON format.\"format ID\" = contents.\"format ID\" ";

// Builds the catalogue both sides are timed on. The order matters: the install comes first, then
// the path is read from the settings, the rows are written through plain SQLite, and only then do
// the catalogue root and the window open the filled file.
struct Catalogue {
  Catalogue() {
    install::install();
    CString windows;
    CDatabaseSettings().ReadString("DatabaseFile", windows);
    path = platform::path::to_native(windows.c_str())->string();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string n = std::to_string(kContents);
    // All rows go in as one transaction. Content k lands in package (k - 1) / 100 + 1 at position
    // (k - 1) % 100 + 1, so 4242 is position 42 of package 43. Its play count is 4242 * 7919 %
    // 1000 = 398. As 7919 shares no factor with 1000, each count from 0 to 999 occurs exactly 100
    // times.
    Exec(db,
         "BEGIN; INSERT INTO [user] (name) VALUES ('Aki'); INSERT INTO format (format) VALUES "
         "('WAVE'); INSERT INTO pkgkind (kind) VALUES ('CD Audio');"
         "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 1000) "
         "INSERT INTO package (name, [package kind ID]) SELECT 'Album ' || k, 1 FROM i;"
         "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
             n +
             ") INSERT INTO contents (name, [format ID], [length (sec)], location) SELECT "
             "'Track ' || k, 1, 200.0, 'C:\\Music\\t' || k || '.wav' FROM i;"
             "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
             n +
             ") INSERT INTO \"order\" (\"package ID\", \"order\", \"contents ID\") SELECT "
             "(k - 1) / 100 + 1, (k - 1) % 100 + 1, k FROM i;"
             "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
             n +
             ") INSERT INTO playcount (\"count\", \"package ID\", \"order\", \"user ID\") "
             "SELECT (k * 7919) % 1000, (k - 1) / 100 + 1, (k - 1) % 100 + 1, 1 FROM i; COMMIT;");
    sqlite3_close(db);
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                     reinterpret_cast<void**>(&root));
    root->Open(nullptr, FALSE, FALSE);
    // The window is given the root here, so the root must already be open. Start mode 0 opens no
    // source.
    SeekPaneFunc(root, 0, nullptr, 0);
    window = seekpane::G().searchWnd;
    // Read-only, so the reference queries cannot change the file that the window is measured on.
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  }
  testkit::TempHome home;
  std::string path;
  IAVDBRoot* root = nullptr;
  seekpane::CSeekPaneDlg* window = nullptr;
  sqlite3* raw = nullptr;
};

// Built on the first call and shared by both benchmarks. Each calls it before its timing loop, so
// the setup is in no measurement.
Catalogue& Shared() {
  static Catalogue c;
  return c;
}

// The cache of the rows found: one query over their ids.
void RawCache(sqlite3* db, const std::vector<long>& ids) {
  std::string in;
  for (long id : ids) in += (in.empty() ? "" : ",") + std::to_string(id);
  Rows(db, std::string(kContentsSet) + "WHERE \"contents\".\"contents ID\" IN (" + in + ")");
}

void BM_ContentsNameSearch(benchmark::State& state) {
  Catalogue& c = Shared();
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      std::vector<long> ids;
      // the contents query, its rows in the list's order, each row's id kept
      Rows(c.raw,
           std::string(kContentsSet) +
               "WHERE contents.name LIKE '%Track 4242%' ORDER BY contents.name, "
               "contents.\"length (sec)\"",
           -1, &ids, 3);
      RawCache(c.raw, ids);
    });
    // Only the window's time becomes the iteration time. The benchmark is registered with
    // UseManualTime, so the reference run just before it does not count there.
    state.SetIterationTime(paired.measure([&] { c.window->SearchContents("Track 4242", 0, ""); }));
    // Eleven names contain "Track 4242": number 4242 itself and 42420 to 42429. The next numbers
    // that begin with 4242 have six digits and lie beyond the 100,000 contents.
    if (c.window->m_listContents.GetItemCount() != 11) state.SkipWithError("wrong rows");
  }
  paired.report(state);
}
BENCHMARK(BM_ContentsNameSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Best40(benchmark::State& state) {
  Catalogue& c = Shared();
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      std::vector<long> ids;
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(
          c.raw,
          "SELECT \"order\".\"contents ID\", contents.name, playcount.count, "
          "playcount.\"order\", playcount.\"package ID\", package.name "
          "FROM ((playcount LEFT JOIN \"order\" ON (\"order\".\"package ID\" = "
          "playcount.\"package ID\") AND (\"order\".\"order\" = playcount.\"order\")) "
          "LEFT JOIN contents ON contents.\"contents ID\" = \"order\".\"contents ID\") "
          "LEFT JOIN package ON package.\"package ID\" = playcount.\"package ID\" "
          "ORDER BY playcount.count DESC, package.name, \"order\".\"order\"",
          -1, &st, nullptr);
      std::vector<std::pair<long, long>> positions;
      // The query has no LIMIT; the loop stops stepping at 40 rows instead. A hundred rows share
      // the top count of 999, so all forty are ties, ordered by package name as text: "Album 104"
      // comes before "Album 14".
      while (positions.size() < 40 && sqlite3_step(st) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int(st, 0));
        // Column 4 is the package ID and column 3 the position, stored in the order in which the
        // loop below unpacks them.
        positions.emplace_back(sqlite3_column_int(st, 4), sqlite3_column_int(st, 3));
      }
      sqlite3_finalize(st);
      // each row's format, length and memo
      for (auto [package, order] : positions)
        Rows(c.raw, std::string(kContentsSet) +
                        "WHERE \"order\".\"package ID\" = " + std::to_string(package) +
                        " AND \"order\".\"order\" = " + std::to_string(order));
      RawCache(c.raw, ids);
    });
    state.SetIterationTime(paired.measure([&] {
      // Emptied first, so the 40 rows counted afterwards cannot be left over from the iteration
      // before.
      c.window->m_listContents.DeleteAllItems();
      c.window->ShowPlayCounts(1);
    }));
    if (c.window->m_listContents.GetItemCount() != 40) state.SkipWithError("wrong rows");
  }
  paired.report(state);
}
BENCHMARK(BM_Best40)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
