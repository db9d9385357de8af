// Probing 1,000 media files of mixed kinds from the page cache.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "identify/ClipProbe.h"
#include "identify/clip_parsers.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace m = testkit::media;

namespace {

// Reads a file made by the encoder.
m::Bytes Encoded(const std::filesystem::path& dir, const char* name, std::vector<std::string> args) {
  std::filesystem::path p = dir / name;
  args.push_back(p.string());
  if (!m::encode(args)) return {};
  std::ifstream f(p, std::ios::binary);
  return m::Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// 1,000 files, 100 of each kind: MPEG files as the encoder makes them (a Video CD
// stream, a DVD program stream, Layer III audio), the rest built from their headers.
std::vector<CString> MakeFiles(const std::filesystem::path& dir) {
  const std::string tone = "sine=frequency=440:duration=30:sample_rate=44100";
  m::Bytes vcd = Encoded(dir, "src_vcd.mpg", {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=30000/1001:duration=10",
                                              "-f", "lavfi", "-i", tone, "-t", "10", "-c:v", "mpeg1video", "-b:v",
                                              "1150k", "-c:a", "mp2", "-f", "mpeg"});
  m::Bytes dvd = Encoded(dir, "src_dvd.mpg", {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=5",
                                              "-c:v", "mpeg2video", "-aspect", "4:3", "-f", "vob"});
  m::Bytes mp3 = Encoded(dir, "src.mp3", {"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-b:a", "128k"});
  struct Kind { const char* ext; m::Bytes bytes; };
  const std::vector<Kind> kinds = {
      {"wav", m::wave(1, 2, 44100, 16, 200000)},
      {"mp3", mp3},
      {"mpg", vcd},
      {"mpeg", dvd},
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

namespace {

// The header parsers alone over the same 1,000 files (no graph, no sequencer): what the
// probe costs apart from the media layer's measuring of MPEG and MIDI lengths.
void BM_ParseHeaders1000MixedFiles(benchmark::State& state) {
  testkit::TempHome home;
  auto dir = testkit::make_temp_dir("clipbench");
  std::vector<CString> paths = MakeFiles(dir);
  namespace c = identify::clip;
  auto parse = [](const CString& p) {
    c::FileSource src(p);
    c::ProbeResult r;
    switch (CClipProbe::GetKindOfFile(p)) {
      case KIND_AIFF: return c::parse_aiff(src, r);
      case KIND_AU: return c::parse_au(src, r);
      case KIND_AVI: return c::parse_avi(src, r);
      case KIND_CDDA: return c::parse_cdda(src, r);
      case KIND_MIDI: return c::parse_midi_title(src, r);
      case KIND_QT: return c::parse_qt_atoms(src, r);
      case KIND_WAVE: return c::parse_wave(src, r);
      default: return c::parse_mpeg(src, r);
    }
  };
  for (const CString& p : paths) parse(p);
  int64_t probed = 0;
  for (auto _ : state) {
    for (const CString& p : paths) benchmark::DoNotOptimize(parse(p));
    probed += static_cast<int64_t>(paths.size());
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(probed), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ParseHeaders1000MixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
