// Cost of the settings key's reads and writes on the real registry file. Each read is
// held in turn, in the same run, against the same look-up written directly on SQLite
// ("ratio"; testkit::Paired); the writes have no reference.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/RegistryKey.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

// A home of its own with a settings key of a realistic size (30 values).
struct Home {
  testkit::TempHome home;
  Home() {
    CSectionSettings orvex("Orvex");
    for (int i = 0; i < 30; ++i)
      orvex.WriteString(CString::Formatted("setting_%02d", i), "C:\\Zentaro\\value");
  }
};

Home& TheHome() {
  static Home h;
  return h;
}

// The reference: what a read of a setting does, on a connection of its own with its
// statements prepared once. In one read transaction per hive: walk the key's path from
// the hive, enumerate the key's values and take the one of the same name; the current
// user's hive first, then the machine's.
class RawSettings {
 public:
  RawSettings() {
    const std::string file = platform::registry::default_file().string();
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      std::abort();
    begin_ = prepare("BEGIN");
    commit_ = prepare("COMMIT");
    child_ = prepare("SELECT id FROM keys WHERE parent=? AND lname=?");
    values_ = prepare("SELECT name, type, data FROM vals WHERE key=? ORDER BY id");
  }
  ~RawSettings() {
    for (sqlite3_stmt* s : {begin_, commit_, child_, values_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  bool read(std::string_view name, std::string& data) {
    return read_hive(2, name, data) || read_hive(3, name, data);  // current user, machine
  }

 private:
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
  }

  bool read_hive(sqlite3_int64 hive, std::string_view name, std::string& data) {
    sqlite3_step(begin_);
    sqlite3_reset(begin_);
    bool found = false;
    sqlite3_int64 id = hive;
    for (const char* part : {"software", "kova corporation", "zentaro", "orvex"}) {
      sqlite3_bind_int64(child_, 1, id);
      sqlite3_bind_text(child_, 2, part, -1, SQLITE_STATIC);
      const bool there = sqlite3_step(child_) == SQLITE_ROW;
      if (there) id = sqlite3_column_int64(child_, 0);
      sqlite3_reset(child_);
      if (!there) {
        id = 0;
        break;
      }
    }
    if (id) {
      sqlite3_bind_int64(values_, 1, id);
      while (!found && sqlite3_step(values_) == SQLITE_ROW) {
        const auto* n = static_cast<const char*>(sqlite3_column_blob(values_, 0));
        if (std::string_view(n, static_cast<size_t>(sqlite3_column_bytes(values_, 0))) != name)
          continue;
        data.assign(static_cast<const char*>(sqlite3_column_blob(values_, 2)),
                    static_cast<size_t>(sqlite3_column_bytes(values_, 2)));
        found = true;
      }
      sqlite3_reset(values_);
    }
    sqlite3_step(commit_);
    sqlite3_reset(commit_);
    return found;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *child_ = nullptr, *values_ = nullptr;
};

// A read of a value that is there (`present`) or not, in turn with the raw read of it.
void BM_ReadString(benchmark::State& state) {
  TheHome();
  const bool present = state.range(0) != 0;
  const char* name = present ? "setting_15" : "not there";
  CSectionSettings orvex("Orvex");
  CString value;
  RawSettings raw;
  std::string data;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      if (raw.read(name, data) != present) std::abort();
    });
    state.SetIterationTime(paired.measure([&] {
      if ((orvex.ReadString(name, value) != FALSE) != present) std::abort();
    }));
  }
  paired.report(state);
}
BENCHMARK(BM_ReadString)->ArgName("present")->Arg(1)->Arg(0)->UseManualTime();

void BM_WriteString(benchmark::State& state) {
  TheHome();
  CSectionSettings orvex("Orvex");
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(orvex.WriteString("setting_07", CString::Formatted("%d", ++i)));
}
BENCHMARK(BM_WriteString);

void BM_WriteStringFlushMode(benchmark::State& state) {
  TheHome();
  CSectionSettings orvex("Orvex", TRUE);
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(orvex.WriteString("setting_08", CString::Formatted("%d", ++i)));
}
BENCHMARK(BM_WriteStringFlushMode);

}  // namespace
