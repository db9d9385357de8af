// Probing 1,000 media files of mixed kinds from the page cache.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "identify/ClipProbe.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace m = testkit::media;

namespace {

std::vector<CString> MakeFiles(const std::filesystem::path& dir) {
  m::Bytes ps = m::mpeg_pack_header(true, 25000);
  m::Bytes seq = m::mpeg_sequence_header(720, 480, 2, 4, 0x3FFFF);
  ps.insert(ps.end(), seq.begin(), seq.end());
  m::pad_to(ps, 300000);
  m::Bytes es = m::mpeg_sequence_header(352, 240, 1, 4, 2875);
  m::pad_to(es, 200000);
  struct Kind { const char* ext; m::Bytes bytes; };
  const std::vector<Kind> kinds = {
      {"wav", m::wave(1, 2, 44100, 16, 200000)},
      {"mp3", m::mpeg_audio_frames(3, 9, 0, 400)},
      {"mpg", ps},
      {"m1v", es},
      {"avi", m::avi(40000, 250, 320, 240, {{false, 24}, {true, 16}})},
      {"aiff", m::aiff(441000, 16, 44100.0, 2, 100000)},
      {"au", m::au(16000, 3, 8000, 1, 16000)},
      {"mid", m::midi({{3, "Song"}}, 500000, 9600)},
      {"mov", m::quicktime(600, 3000, 640, 480, true, 150000)},
      {"cda", m::cda(1, 3, 25, 40)},
  };
  std::vector<CString> paths;
  for (int i = 0; i < 1000; ++i) {
    const Kind& k = kinds[static_cast<size_t>(i) % kinds.size()];
    auto p = dir / ("file" + std::to_string(i) + "." + k.ext);
    m::write_file(p, k.bytes);
    paths.emplace_back(p.string());
  }
  return paths;
}

void BM_Probe1000MixedFiles(benchmark::State& state) {
  testkit::TempHome home;
  auto dir = testkit::make_temp_dir("clipbench");
  std::vector<CString> paths = MakeFiles(dir);
  // Warm the page cache.
  for (const CString& p : paths) CClipProbe probe(p);
  int64_t probed = 0;
  for (auto _ : state) {
    for (const CString& p : paths) {
      CClipProbe probe(p);
      CString res;
      benchmark::DoNotOptimize(probe.GetResolution(res));
    }
    probed += static_cast<int64_t>(paths.size());
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(probed), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Probe1000MixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
