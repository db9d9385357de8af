// The catalogue on 10,000 packages and 100,000 contents: reading a package of 100
// contents, moving a content within a package of 500, deleting a package of 500; the last
// two beside raw SQL doing the same rows' work in the same run ("ratio").
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include <catalog/avdb.h>
#include <common/RegistryKey.h>
#include <install/install.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/paths.h>
#include <testkit/bench.h>
#include <testkit/home.h>

#include "facade.h"

namespace {

using platform::com::ComPtr;

// Times three catalogue operations against one shared database file that plain SQL fills
// beforehand. TheCatalogue builds it on first use: its constructor installs, fills the file
// through Raw and only then opens the COM root, so the root sees finished data. The benchmarks
// pick their packages by name through Select. The move and delete cases open a second SQLite
// connection on the same file for their reference and leave the timing of both sides to
// testkit::Paired. SQL that fails in Raw ends the process, since timings on a half-filled file
// would mean nothing.
void Raw(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    fprintf(stderr, "%s\n", error);
    std::abort();
  }
  sqlite3_close(db);
}

// A package with `n` positions, each playing its own new content.
std::string PackageSql(const char* name, int n) {
  // The new rows are found by their ids, not by name: the package is the highest package ID, the
  // contents are the last n. With n = 500 and a highest contents ID of 100600, position 1 gets
  // 100600 - 500 + 1 = 100101 and position 500 gets 100600. This holds because one transaction
  // inserts them in a row. The name goes into the SQL as it stands, so it must hold no apostrophe.
  return "BEGIN; INSERT INTO package (name, \"package kind ID\") VALUES ('" + std::string(name) +
         "', 1);"
         "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
         std::to_string(n) +
         ") "
         "INSERT INTO contents (name, \"length (sec)\", \"length (fmt-unit)\", \"medium key\") "
         "SELECT '" +
         name +
         " track ' || k, 180.0, 13500, 'KEY' || k FROM i;"
         "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " +
         std::to_string(n) +
         ") "
         "INSERT INTO \"order\" (\"package ID\", \"order\", \"contents ID\") "
         "SELECT (SELECT max(\"package ID\") FROM package), k, (SELECT max(\"contents ID\") FROM "
         "contents) - " +
         std::to_string(n) + " + k FROM i; COMMIT;";
}

// The catalogue, made once for the whole run.
struct Catalogue {
  // The order matters: install() must have made the database before its path is read, and Raw has
  // closed its connection again before the root opens the file.
  Catalogue() {
    install::install();
    CDatabaseSettings settings;
    settings.ReadString("DatabaseFile", windows);
    native = platform::path::to_native(windows.c_str())->string();
    // Ten contents a package, by integer division: k = 10 gives package 1, position 10, and k = 11
    // gives package 2, position 1.
    Raw(native,
        "BEGIN; INSERT INTO pkgkind (kind) VALUES ('My Select');"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 10000) "
        "INSERT INTO package (name, \"package kind ID\") SELECT 'Album ' || k, 1 FROM i;"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 100000) "
        "INSERT INTO contents (name, \"length (sec)\", \"length (fmt-unit)\", \"medium key\") "
        "SELECT 'Track ' || k, 200.0, 15000, 'KEY' || (k / 10) FROM i;"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 100000) "
        "INSERT INTO \"order\" (\"package ID\", \"order\", \"contents ID\") SELECT (k - 1) / 10 + "
        "1, (k - 1) % 10 + 1, k "
        "FROM i; COMMIT;");
    Raw(native, PackageSql("Hundred", 100));
    Raw(native, PackageSql("Five hundred", 500));
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                     reinterpret_cast<void**>(root.out()));
    root->Open(nullptr, FALSE, FALSE);
  }
  ComPtr<IAVDBPackage> Select(const char* name) {
    ComPtr<IAVDBPackage> p;
    root->CreatePackage(reinterpret_cast<IAVDBPackage**>(p.out()));
    p->SelectByName(name, 0);
    return p;
  }

  // Declared first, so it is constructed before the constructor body installs anything.
  testkit::TempHome home;
  CString windows;
  std::string native;
  ComPtr<IAVDBRoot> root;
};

Catalogue& TheCatalogue() {
  // The library may call a benchmark function several times while it settles the iteration count;
  // the static keeps the filling to one run. The object is not deleted, so no teardown runs at
  // exit.
  static auto* c = new Catalogue();
  return *c;
}

void BM_ReadPackageOf100(benchmark::State& state) {
  Catalogue& c = TheCatalogue();
  for (auto _ : state) {
    // Selecting inside the loop makes creating and releasing the package object part of the
    // measured time.
    auto p = c.Select("Hundred");
    AVDBRecordOfPackage* package = nullptr;
    p->GetRecord(&package, 0x33FF);
    AVDBRecordOfContents* records = nullptr;
    LONG count = 0;
    if (p->QueryContents(nullptr, "[order]", &records, 0x33FFFF, &count) != S_OK || count != 100)
      state.SkipWithError("QueryContents");
    benchmark::DoNotOptimize(records);
    // The records go back through the object that handed them out, while it is still alive.
    p->FreeContents(&records, count);
    p->FreeRecord(&package);
  }
}
BENCHMARK(BM_ReadPackageOf100)->Unit(benchmark::kMillisecond);

// Held against one raw UPDATE of the package's 500 positions (the same relations firing),
// in turn with it.
void BM_MoveWithinPackageOf500(benchmark::State& state) {
  Catalogue& c = TheCatalogue();
  CDaoDatabase* db = c.root->GetDatabase();
  LONG id = -1;
  c.Select("Five hundred")->GetPackageId(&id);
  sqlite3* raw = nullptr;
  sqlite3_open(c.native.c_str(), &raw);
  // Changing the sign keeps the positions distinct at each step: 3 becomes -3, which no positive
  // position can equal. The second run restores the order.
  const std::string flip =
      "BEGIN; UPDATE \"order\" SET \"order\" = -\"order\" WHERE \"package ID\" = " +
      std::to_string(id) + "; COMMIT;";
  testkit::Paired paired;
  bool forth = true;
  for (auto _ : state) {
    // Every position changes sign and back.
    paired.reference([&] {
      sqlite3_exec(raw, flip.c_str(), nullptr, nullptr, nullptr);
      sqlite3_exec(raw, flip.c_str(), nullptr, nullptr, nullptr);
    });
    // To the end and back: every position changes.
    state.SetIterationTime(paired.measure([&] {
      try {
        c.root->BeginTrans();
        // Target 501 is one past the last position, so content 1 goes to the end; the next
        // iteration takes position 500 back to 1. Two iterations restore the order.
        if (forth)
          catalogfacade::MoveContent(db, id, 1, id, 501);
        else
          catalogfacade::MoveContent(db, id, 500, id, 1);
        c.root->CommitTrans();
      } catch (...) {
        state.SkipWithError("MoveContent");
        c.root->Rollback();
      }
    }));
    forth = !forth;
  }
  // The reference ran twice.
  paired.report(state);
  state.counters["reference_ms"] = paired.reference_ms() / 2;
  // The reference time covers two flips, so halving it doubles the ratio: 6 ms against a 4 ms pair
  // is 1.5, and 3 against one flip.
  state.counters["ratio"] = paired.ratio() * 2;
  sqlite3_close(raw);
}
BENCHMARK(BM_MoveWithinPackageOf500)->UseManualTime()->Unit(benchmark::kMillisecond);

// Held against the same rows deleted by raw SQL statements: the package's contents, its
// positions and the package itself.
void BM_DeletePackageOf500(benchmark::State& state) {
  Catalogue& c = TheCatalogue();
  sqlite3* raw = nullptr;
  sqlite3_open(c.native.c_str(), &raw);
  testkit::Paired paired;
  int n = 0;
  for (auto _ : state) {
    const std::string name = "Doomed " + std::to_string(n++);
    // Twin packages of equal size, one for each side, are made outside the timed parts.
    Raw(c.native, PackageSql(name.c_str(), 500));
    Raw(c.native, PackageSql((name + " raw").c_str(), 500));
    auto p = c.Select(name.c_str());
    LONG id = -1;
    c.Select((name + " raw").c_str())->GetPackageId(&id);
    const std::string ids = std::to_string(id);
    // The contents go first, because the subquery finds them through the positions that the next
    // statement deletes.
    const std::string sql =
        "BEGIN; DELETE FROM contents WHERE \"contents ID\" IN (SELECT "
        "\"contents ID\" FROM \"order\" WHERE \"package ID\" = " +
        ids + "); DELETE FROM \"order\" WHERE \"package ID\" = " + ids +
        "; DELETE FROM package WHERE \"package ID\" = " + ids + "; COMMIT;";
    paired.reference([&] { sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr); });
    state.SetIterationTime(paired.measure([&] {
      if (p->Delete() != S_OK) state.SkipWithError("Delete");
    }));
  }
  paired.report(state);
  sqlite3_close(raw);
}
BENCHMARK(BM_DeletePackageOf500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
