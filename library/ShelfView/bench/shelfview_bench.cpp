// Opening a package of 2,000 contents in the playlist window's list: the package and its
// content records read through the catalogue's objects, each content's location worked
// out with the peripheral catalogue, and the list filled. Held against one plain SQLite
// query of the same rows with their locations on the same file, in the same run.
// Moving one content of that package from the top to the end as the window does it (the
// catalogue's move, the records read again, the list filled again), held against the
// catalogue objects' own move of one content. (That reference leaves out what the window
// must do besides: read the 2,000 records again and fill the list again, the bulk of its
// time.) Dropping a list of 128 contents of another package on the window as it takes
// them (each content copied into the shown package through the catalogue, then the
// package shown again), held against the catalogue objects' own 128 copies.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/fixture.h"
#include "PlayListDoc.h"
#include "platform/classlib/listctrl.h"
#include "platform/ui.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

constexpr int kContents = 2000;

struct Setup {
  Setup() : cat(std::make_unique<shelfview_test::Catalogue>()) {
    package = cat->BigPackage("Big", kContents);
    for (int k = 0; k < 7; ++k) cat->Medium(1, "Changer", 200, k + 1, "KEY" + std::to_string(k));
    doc.SetRoot(cat->Root());
    if (!doc.OpenStockRoot(nullptr)) std::abort();
    parent = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr);
    list.Create(LVS_REPORT | WS_VISIBLE, CRect(0, 0, 580, 380), CWnd::FromHandle(parent), 1000);
    sqlite3_open_v2(cat->path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  }
  testkit::TempHome home;
  std::unique_ptr<shelfview_test::Catalogue> cat;
  long package = 0;
  shelfview::CPlayListDoc doc;
  HWND parent = nullptr;
  CListCtrl list;
  sqlite3* raw = nullptr;
};

Setup& Shared() {
  static Setup s;
  return s;
}

// The package's rows in play order with what the list and the locations need.
int RawRows(sqlite3* db, long package) {
  const std::string sql =
      "SELECT o.[order], c.[contents ID], c.name, f.format, c.[length (sec)], c.memo, "
      "c.locprefix, c.location, c.[medium key] FROM [order] o JOIN contents c ON c.[contents "
      "ID] = o.[contents ID] LEFT JOIN format f ON f.[format ID] = c.[format ID] WHERE "
      "o.[package ID] = " +
      std::to_string(package) + " ORDER BY o.[order]";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
  int n = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    ++n;
  }
  sqlite3_finalize(st);
  return n;
}

void BM_OpenPackageOf2000Contents(benchmark::State& state) {
  Setup& s = Shared();
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      if (RawRows(s.raw, s.package) != kContents) state.SkipWithError("wrong raw rows");
    });
    state.SetIterationTime(paired.measure([&] { s.doc.ShowPackage(&s.list, s.package, 1); }));
    if (s.list.GetItemCount() != kContents) state.SkipWithError("wrong rows");
    s.doc.ClosePackage();
  }
  paired.report(state);
}
BENCHMARK(BM_OpenPackageOf2000Contents)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The first content moved to the end by the catalogue's objects alone.
void RawMove(IAVDBRoot* root, long package) {
  IAVDBPackage* p = nullptr;
  if (FAILED(root->CreatePackage(&p)) || !p) std::abort();
  IAVDBContents* c = nullptr;
  if (FAILED(p->SelectById(package, 0)) || FAILED(p->CreateContents(&c)) || !c) std::abort();
  if (FAILED(c->SelectByOrder(1, 0)) || FAILED(c->MoveToPackage(package, kContents))) std::abort();
  c->Reserved8();
  c->Release();
  p->Reserved8();
  p->Release();
}

void BM_MoveOneContentIn2000(benchmark::State& state) {
  Setup& s = Shared();
  s.doc.ShowPackage(&s.list, s.package, 1);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { RawMove(s.cat->Root(), s.package); });
    state.SetIterationTime(paired.measure([&] { s.doc.MoveContent(&s.list, 0, kContents); }));
    if (s.list.GetItemCount() != kContents) state.SkipWithError("wrong rows");
  }
  s.doc.ClosePackage();
  paired.report(state);
}
BENCHMARK(BM_MoveOneContentIn2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The first `count` contents of `source` copied into `target` by the catalogue's objects
// alone. A contents object takes one selection in its life, so each copy is made through a
// contents object of its own from the one package object.
void RawCopies(IAVDBRoot* root, long source, long target, int count) {
  IAVDBPackage* p = nullptr;
  if (FAILED(root->CreatePackage(&p)) || !p) std::abort();
  if (FAILED(p->SelectById(source, AVDB_SELECT_READONLY))) std::abort();
  for (int order = 1; order <= count; ++order) {
    IAVDBContents* c = nullptr;
    if (FAILED(p->CreateContents(&c)) || !c ||
        FAILED(c->SelectByOrder(static_cast<SHORT>(order), AVDB_SELECT_READONLY)) ||
        FAILED(c->CopyToPackage(target, 0)))
      std::abort();
    c->Reserved8();
    c->Release();
  }
  p->Reserved8();
  p->Release();
}

constexpr int kDropped = 128;

void BM_Drop128Contents(benchmark::State& state) {
  Setup& s = Shared();
  static const long source = s.cat->BigPackage("Dropped", kDropped);
  testkit::Paired paired;
  int round = 0;
  for (auto _ : state) {
    const std::string n = std::to_string(round++);
    const long raw = s.cat->Package("Raw target " + n, "My Select");
    const long target = s.cat->Package("Drop target " + n, "My Select");
    s.doc.ShowPackage(&s.list, target, 1);
    paired.reference([&] { RawCopies(s.cat->Root(), source, raw, kDropped); });
    state.SetIterationTime(paired.measure([&] {
      for (int order = 1; order <= kDropped; ++order)
        if (!s.doc.CopyContentToPackage(source, order, target)) std::abort();
      s.doc.ShowPackage(&s.list, target, 0);
    }));
    if (s.list.GetItemCount() != kDropped) state.SkipWithError("wrong rows");
    s.doc.ClosePackage();
  }
  paired.report(state);
}
BENCHMARK(BM_Drop128Contents)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
