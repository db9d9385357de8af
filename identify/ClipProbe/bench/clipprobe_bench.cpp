// Probing 1,000 media files from the page cache, held against the header parsers alone over
// the same files (no graph, no sequencer) in the same run: once over a set of ten kinds in
// equal numbers, once over a mix as a home media folder holds it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "identify/ClipProbe.h"
#include "identify/clip_parsers.h"
#include "testkit/bench.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace m = testkit::media;
namespace fs = std::filesystem;

namespace {

// Reads a file made by the encoder.
m::Bytes Encoded(const fs::path& dir, const char* name, std::vector<std::string> args) {
  fs::path p = dir / name;
  args.push_back(p.string());
  if (!m::encode(args)) return {};
  std::ifstream f(p, std::ios::binary);
  return m::Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Kind {
  const char* ext;
  m::Bytes bytes;
  int share = 1;  // files of this kind in every hundred
};

// 1,000 files of the kinds in their shares, the kinds interleaved as a folder sorted by
// name would mix them.
std::vector<CString> WriteFiles(const fs::path& dir, const std::vector<Kind>& kinds) {
  std::vector<const Kind*> hundred;
  for (const Kind& k : kinds)
    for (int i = 0; i < k.share; ++i) hundred.push_back(&k);
  std::vector<CString> paths;
  for (int i = 0; i < 1000; ++i) {
    const Kind& k = *hundred[static_cast<size_t>(i * 37) % hundred.size()];
    auto p = dir / ("file" + std::to_string(i) + "." + k.ext);
    m::write_file(p, k.bytes);
    paths.emplace_back(p.string());
  }
  return paths;
}

const std::string kTone = "sine=frequency=440:duration=30:sample_rate=44100";

// Ten kinds, 100 of each: MPEG files as the encoder makes them (a Video CD stream, a DVD
// program stream, Layer III audio), the rest built from their headers.
std::vector<CString> EvenSet(const fs::path& dir) {
  m::Bytes vcd = Encoded(
      dir, "src_vcd.mpg",
      {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=30000/1001:duration=10", "-f", "lavfi", "-i",
       kTone, "-t", "10", "-c:v", "mpeg1video", "-b:v", "1150k", "-c:a", "mp2", "-f", "mpeg"});
  m::Bytes dvd = Encoded(dir, "src_dvd.mpg",
                         {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=5",
                          "-c:v", "mpeg2video", "-aspect", "4:3", "-f", "vob"});
  m::Bytes mp3 =
      Encoded(dir, "src.mp3", {"-f", "lavfi", "-i", kTone, "-c:a", "libmp3lame", "-b:a", "128k"});
  return WriteFiles(dir, {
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
                         });
}

// A home media folder: mostly MP3 (constant rate with the encoder's Info header, variable
// rate with a Xing or VBRI header, a few without any header, a few with a cover picture in
// their tag), then WAVE, MIDI, MPEG-1 (Video CD) and MPEG-2 (DVD recorder) program streams,
// AVI and QuickTime films, and files of other kinds (pictures, play lists, notes).
std::vector<CString> RealisticSet(const fs::path& dir) {
  const std::string ntsc = "testsrc=size=352x240:rate=30000/1001:duration=8";
  m::Bytes vcd =
      Encoded(dir, "src_vcd.mpg", {"-f",   "lavfi", "-i",   ntsc,   "-f",         "lavfi", "-i",
                                   kTone,  "-t",    "8",    "-c:v", "mpeg1video", "-b:v",  "1150k",
                                   "-c:a", "mp2",   "-b:a", "224k", "-f",         "mpeg"});
  m::Bytes dvd =
      Encoded(dir, "src_dvd.mpg",
              {"-f",      "lavfi",      "-i",   "testsrc=size=720x480:rate=30000/1001:duration=5",
               "-f",      "lavfi",      "-i",   kTone,
               "-t",      "5",          "-ac",  "2",
               "-c:v",    "mpeg2video", "-b:v", "5M",
               "-bf",     "2",          "-g",   "15",
               "-aspect", "16:9",       "-c:a", "ac3",
               "-f",      "vob"});
  m::Bytes cbr =
      Encoded(dir, "src_cbr.mp3",
              {"-f", "lavfi", "-i", kTone, "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"});
  m::Bytes vbr =
      Encoded(dir, "src_vbr.mp3",
              {"-f", "lavfi", "-i", kTone, "-ac", "2", "-c:a", "libmp3lame", "-q:a", "2"});
  m::Bytes plain = Encoded(dir, "src_plain.mp3",
                           {"-f", "lavfi", "-i", kTone, "-ac", "2", "-c:a", "libmp3lame", "-b:a",
                            "192k", "-write_xing", "0", "-id3v2_version", "0"});
  Encoded(dir, "cover.jpg",
          {"-f", "lavfi", "-i", "testsrc=size=300x300:rate=1:duration=1", "-frames:v", "1"});
  m::Bytes cover = Encoded(dir, "src_cover.mp3",
                           {"-f",
                            "lavfi",
                            "-i",
                            kTone,
                            "-i",
                            (dir / "cover.jpg").string(),
                            "-map",
                            "0",
                            "-map",
                            "1",
                            "-ac",
                            "2",
                            "-c:a",
                            "libmp3lame",
                            "-b:a",
                            "128k",
                            "-c:v",
                            "copy",
                            "-id3v2_version",
                            "3"});
  m::Bytes mov =
      Encoded(dir, "src.mov",
              {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=5", "-f", "lavfi", "-i",
               kTone, "-t", "5", "-c:v", "mpeg4", "-c:a", "aac", "-f", "mov"});
  std::vector<int> vbri_rates;
  for (int i = 0; i < 1200; ++i) vbri_rates.push_back(i % 3 ? 9 : 11);
  m::Bytes picture(40000, 0x11);
  m::Bytes text(2000, 'x');
  return WriteFiles(dir, {
                             {"mp3", cbr, 37},
                             {"mp3", vbr, 15},
                             {"mp3", m::mpeg_audio_vbri(vbri_rates), 2},
                             {"mp3", plain, 5},
                             {"mp3", cover, 3},
                             {"wav", m::wave(1, 2, 44100, 16, 400000), 8},
                             {"mid", m::midi({{3, "Song"}}, 500000, 9600), 6},
                             {"mpg", vcd, 6},
                             {"mpg", dvd, 4},
                             {"avi", m::avi(40000, 250, 320, 240, {{false, 24}, {true, 16}}), 6},
                             {"mov", mov, 3},
                             {"jpg", picture, 3},
                             {"m3u", text, 1},
                             {"txt", text, 1},
                         });
}

// The header parsers alone over a file: what the probe costs apart from the media layer's
// measuring of MPEG, MIDI and QuickTime lengths.
int ParseHeaders(const CString& p) {
  namespace c = identify::clip;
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
    case KIND_UNKNOWN: return 0;
    default: return c::parse_mpeg(src, r);
  }
}

// The probe of 1,000 files held against the header parsers alone over the same files, in
// turn in the same run: "ratio" is the probe's time over the parsers' (the probe's speed is
// 1/ratio of theirs), "cpu_ratio" the same in CPU time.
void ProbeFiles(benchmark::State& state, std::vector<CString> (*make)(const fs::path&)) {
  testkit::TempHome home;
  auto dir = testkit::make_temp_dir("clipbench");
  std::vector<CString> paths = make(dir);
  // Warm the page cache.
  for (const CString& p : paths) CClipProbe probe(p);
  testkit::Paired paired, cpu;
  int64_t probed = 0;
  for (auto _ : state) {
    double parsers_cpu = 0, probe_cpu = 0;
    paired.reference([&] {
      parsers_cpu = testkit::Paired::thread_cpu_seconds([&] {
        for (const CString& p : paths) benchmark::DoNotOptimize(ParseHeaders(p));
      });
    });
    state.SetIterationTime(paired.measure([&] {
      probe_cpu = testkit::Paired::thread_cpu_seconds([&] {
        for (const CString& p : paths) {
          CClipProbe probe(p);
          CString res;
          benchmark::DoNotOptimize(probe.GetResolution(res));
        }
      });
    }));
    cpu.add(probe_cpu, parsers_cpu);
    probed += static_cast<int64_t>(paths.size());
  }
  paired.report(state);
  // the same pairs in CPU time of this thread: what a machine shared with other work does
  // not move
  state.counters["cpu_ratio"] = cpu.ratio();
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(probed), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

void BM_Probe1000MixedFiles(benchmark::State& state) { ProbeFiles(state, EvenSet); }
void BM_ProbeRealisticMix(benchmark::State& state) { ProbeFiles(state, RealisticSet); }

BENCHMARK(BM_Probe1000MixedFiles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ProbeRealisticMix)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
