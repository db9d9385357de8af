// Cost of the settings key's reads and writes on the real registry file.
#include <benchmark/benchmark.h>

#include "common/RegistryKey.h"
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

void BM_ReadStringPresent(benchmark::State& state) {
  TheHome();
  CSectionSettings orvex("Orvex");
  CString value;
  for (auto _ : state) benchmark::DoNotOptimize(orvex.ReadString("setting_15", value));
}
BENCHMARK(BM_ReadStringPresent);

void BM_ReadStringMissing(benchmark::State& state) {
  TheHome();
  CSectionSettings orvex("Orvex");
  CString value;
  for (auto _ : state) benchmark::DoNotOptimize(orvex.ReadString("not there", value));
}
BENCHMARK(BM_ReadStringMissing);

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
