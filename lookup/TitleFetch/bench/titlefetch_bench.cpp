// Disc ids and query texts for many tables of contents, and a look-up in a cache of
// 10,000 discs, each held in turn, in the same run, against a reference that does the
// least the same work needs ("ratio"; testkit::Paired).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lookup/TitleFetch.h"
#include "lookup/cddb.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
namespace cddb = lookup::cddb;

namespace {

// 10,000 plausible tables: 5 to 20 tracks of 2 to 7 minutes.
const std::vector<cddb::DriveToc>& Tables() {
  static const std::vector<cddb::DriveToc> tables = [] {
    std::mt19937 rng(35);
    std::vector<cddb::DriveToc> out(10'000);
    for (cddb::DriveToc& t : out) {
      const int n = 5 + static_cast<int>(rng() % 16);
      uint32_t at = 150;
      for (int i = 0; i < n; ++i) {
        t.starts.push_back({static_cast<int>(at / 4500), static_cast<int>(at / 75 % 60),
                            static_cast<int>(at % 75)});
        at += 9000 + rng() % 22500;
      }
      t.last_length = {2 + static_cast<int>(rng() % 5), static_cast<int>(rng() % 60),
                       static_cast<int>(rng() % 75)};
    }
    return out;
  }();
  return tables;
}

// The reference: the same numbers summed in place and printed with snprintf, as the
// text would be made in the most direct way.
void SnprintfQueryTexts(const std::vector<cddb::DriveToc>& tables) {
  char text[1024];
  for (const cddb::DriveToc& t : tables) {
    unsigned digits = 0;
    for (const cddb::Msf& s : t.starts)
      for (unsigned v = static_cast<unsigned>(s.minute * 60 + s.second); v; v /= 10)
        digits += v % 10;
    const uint32_t leadout = t.starts.back().frames() + t.last_length.frames() + 1;
    const int seconds =
        static_cast<int>(leadout / 75) - (t.starts[0].minute * 60 + t.starts[0].second);
    const unsigned n = static_cast<unsigned>(t.starts.size());
    int len = std::snprintf(text, sizeof text, "%08X+%u+",
                            ((digits % 255) << 24) | (seconds << 8) | n, n);
    for (const cddb::Msf& s : t.starts)
      len += std::snprintf(text + len, sizeof text - len, "%u+", s.frames());
    std::snprintf(text + len, sizeof text - len, "%d", seconds);
    benchmark::DoNotOptimize(text);
  }
}

void BM_DiscIdAndQueryText(benchmark::State& state) {
  const auto& tables = Tables();
  std::string text;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { SnprintfQueryTexts(tables); });
    state.SetIterationTime(paired.measure([&] {
      for (const cddb::DriveToc& t : tables) {
        const cddb::Disc d = cddb::disc_of(t);
        text.clear();
        cddb::append_query_text(text, d);
        benchmark::DoNotOptimize(text.data());
      }
    }));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tables.size()));
  paired.report(state);
}
BENCHMARK(BM_DiscIdAndQueryText)->UseManualTime();

// A cache folder with 10,000 entries under a home of its own.
struct Cache {
  testkit::TempHome home;
  fs::path folder;
  std::vector<uint32_t> ids;
  Cache() {
    fs::path c = platform::home_dir() / "c";
    folder = c / "cddb";
    fs::create_directories(folder);
    platform::path::set_drive('C', c);
    std::mt19937 rng(8);
    for (int i = 0; i < 10'000; ++i) {
      const uint32_t id = rng();
      ids.push_back(id);
      char name[32];
      std::snprintf(name, sizeof name, "%08x-%s.xmcd", id, i % 2 ? "rock" : "misc");
      std::ofstream(folder / name)
          << "# xmcd\r\nDISCID=" << std::hex << id
          << "\r\nDTITLE=Artist / Title\r\nTTITLE0=One\r\nTTITLE1=Two\r\n"
             "TTITLE2=Three\r\nEXTD=\r\nEXTT0=\r\nEXTT1=\r\nEXTT2=\r\nPLAYORDER=\r\n.\r\n";
    }
    // A cache that has been sitting there, as between two lookups.
    const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ::utimensat(AT_FDCWD, folder.c_str(), old, 0);
  }
};

Cache& TheCache() {
  static Cache c;
  return c;
}

// A disc found in the cache; the reference: reading the file whose whole name is already
// known.
void BM_CacheLookupAmong10000(benchmark::State& state) {
  Cache& cache = TheCache();
  CTitleFetch client;
  client.SetLocalCddbDir("C:\\cddb");
  testkit::Paired paired;
  size_t i = 0;
  char buf[4096];
  for (auto _ : state) {
    const size_t k = i++ % cache.ids.size();
    paired.reference([&] {
      char name[32];
      std::snprintf(name, sizeof name, "%08x-%s.xmcd", cache.ids[k], k % 2 ? "rock" : "misc");
      const int fd = ::open((cache.folder / name).c_str(), O_RDONLY);
      benchmark::DoNotOptimize(::read(fd, buf, sizeof buf));
      ::close(fd);
    });
    HRESULT r = 0;
    state.SetIterationTime(paired.measure([&] { r = client.QueryLocalOnly(DWORD{cache.ids[k]}); }));
    if (r != CTitleFetch::kAnswerFromCache) state.SkipWithError("not found");
  }
  paired.report(state);
}
BENCHMARK(BM_CacheLookupAmong10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A miss: the disc is not in the cache; the reference: only listing the folder's names, as
// any search for a name in an unknown letter case and category must.
void BM_CacheMissAmong10000(benchmark::State& state) {
  Cache& cache = TheCache();
  CTitleFetch client;
  client.SetLocalCddbDir("C:\\cddb");
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      DIR* dir = ::opendir(cache.folder.c_str());
      int n = 0;
      while (::readdir(dir)) ++n;
      ::closedir(dir);
      benchmark::DoNotOptimize(n);
    });
    state.SetIterationTime(paired.measure(
        [&] { benchmark::DoNotOptimize(client.QueryLocalOnly(DWORD{0x00ABCDEF})); }));
  }
  paired.report(state);
}
BENCHMARK(BM_CacheMissAmong10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
