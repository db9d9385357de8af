// The catalogue on 10,000 packages and 100,000 contents: reading a package of 100
// contents, moving a content within a package of 500, deleting a package of 500.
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
#include <testkit/home.h>

#include "facade.h"

namespace {

using platform::com::ComPtr;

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
  Catalogue() {
    install::install();
    CDatabaseSettings settings;
    settings.ReadString("DatabaseFile", windows);
    native = platform::path::to_native(windows.c_str())->string();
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

  testkit::TempHome home;
  CString windows;
  std::string native;
  ComPtr<IAVDBRoot> root;
};

Catalogue& TheCatalogue() {
  static auto* c = new Catalogue();
  return *c;
}

void BM_ReadPackageOf100(benchmark::State& state) {
  Catalogue& c = TheCatalogue();
  for (auto _ : state) {
    auto p = c.Select("Hundred");
    AVDBRecordOfPackage* package = nullptr;
    p->GetRecord(&package, 0x33FF);
    AVDBRecordOfContents* records = nullptr;
    LONG count = 0;
    if (p->QueryContents(nullptr, "[order]", &records, 0x33FFFF, &count) != S_OK || count != 100)
      state.SkipWithError("QueryContents");
    benchmark::DoNotOptimize(records);
    p->FreeContents(&records, count);
    p->FreeRecord(&package);
  }
}
BENCHMARK(BM_ReadPackageOf100)->Unit(benchmark::kMillisecond);

void BM_MoveWithinPackageOf500(benchmark::State& state) {
  Catalogue& c = TheCatalogue();
  CDaoDatabase* db = c.root->GetDatabase();
  LONG id = -1;
  c.Select("Five hundred")->GetPackageId(&id);
  bool forth = true;
  for (auto _ : state) {
    // To the end and back: every position changes.
    try {
      c.root->BeginTrans();
      if (forth)
        catalogfacade::MoveContent(db, id, 1, id, 501);
      else
        catalogfacade::MoveContent(db, id, 500, id, 1);
      c.root->CommitTrans();
    } catch (...) {
      state.SkipWithError("MoveContent");
      c.root->Rollback();
    }
    forth = !forth;
  }
}
BENCHMARK(BM_MoveWithinPackageOf500)->Unit(benchmark::kMillisecond);

void BM_DeletePackageOf500(benchmark::State& state) {
  Catalogue& c = TheCatalogue();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "Doomed " + std::to_string(n++);
    Raw(c.native, PackageSql(name.c_str(), 500));
    auto p = c.Select(name.c_str());
    state.ResumeTiming();
    if (p->Delete() != S_OK) state.SkipWithError("Delete");
  }
}
BENCHMARK(BM_DeletePackageOf500)->Unit(benchmark::kMillisecond);

}  // namespace
