// A 30-second 720x480 MPEG-2 program stream played through the graph (file source,
// decoders, renderers without a clock) as fast as it decodes, held against the encoder
// program decoding the same file to 32-bit pixels and writing nothing, run in turn with it
// in the same run: "ratio" is the graph's CPU time over the encoder program's (a process of
// its own, so its start is counted too). BM_Graph/0 has no owner window (the graph's own
// window stays hidden), BM_Graph/1 shows every picture in a 720x480 owner window.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../src/filters/media_filters.h"
#include "platform/com/object.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/text.h"
#include "platform/ui/windows.h"
#include "testkit/bench.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace fs = std::filesystem;
using platform::com::ComPtr;

namespace {

constexpr int kFrames = 750;  // thirty seconds at 25 pictures a second

const fs::path& clip() {
  static const fs::path path = [] {
    const fs::path p = testkit::make_temp_dir() / "dvd.mpg";
    if (!testkit::media::encode(
            {"-f",   "lavfi",      "-i",      "testsrc2=size=720x480:rate=25:duration=30",
             "-f",   "lavfi",      "-i",      "sine=sample_rate=48000:duration=30",
             "-c:v", "mpeg2video", "-b:v",    "6M",
             "-g",   "15",         "-bf",     "2",
             "-c:a", "mp2",        "-b:a",    "224k",
             "-f",   "vob",        p.string()}))
      std::abort();
    return p;
  }();
  return path;
}

template <class I>
ComPtr<I> ask(IUnknown* o, REFIID iid) {
  I* p = nullptr;
  if (o) o->QueryInterface(iid, reinterpret_cast<void**>(&p));
  return ComPtr<I>(p);
}

LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND player_window() {
  static const HWND window = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "DecodeBenchPlayer";
    RegisterClass(&wc);
    return CreateWindowEx(0, "DecodeBenchPlayer", "player", WS_POPUP | WS_VISIBLE, 0, 0, 720, 480,
                          nullptr, nullptr, nullptr);
  }();
  return window;
}

double process_cpu_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of the encoder program decoding the clip to 32-bit pixels; -1 on failure.
double encoder_program_cpu() {
  std::vector<std::string> args = {"ffmpeg",   "-hide_banner", "-loglevel",     "error",
                                   "-nostdin", "-i",           clip().string(), "-pix_fmt",
                                   "bgr0",     "-f",           "null",          "-"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return testkit::Paired::child_cpu_seconds(pid);
}

// Plays the clip to its end; the pictures the video renderer took, or -1.
long play(bool window) {
  const std::u16string name = platform::text::utf8_to_utf16(clip().string());
  IGraphBuilder* made = nullptr;
  platform::media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&made));
  ComPtr<IGraphBuilder> graph(made);
  if (graph->RenderFile(name.c_str(), nullptr) != S_OK) return -1;
  ask<IMediaFilter>(graph.get(), IID_IMediaFilter)->SetSyncSource(nullptr);
  if (window) {
    auto vw = ask<IVideoWindow>(graph.get(), IID_IVideoWindow);
    if (!vw || vw->put_Owner(reinterpret_cast<OAHWND>(player_window())) != S_OK ||
        vw->put_WindowStyle(static_cast<LONG>(WS_CHILD)) != S_OK ||
        vw->SetWindowPosition(0, 0, 720, 480) != S_OK)
      return -1;
  }
  auto control = ask<IMediaControl>(graph.get(), IID_IMediaControl);
  auto events = ask<IMediaEvent>(graph.get(), IID_IMediaEvent);
  control->Run();
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  if (events->GetEvent(&code, &p1, &p2, 300'000) != S_OK || code != EC_COMPLETE) return -1;
  control->Stop();
  uint64_t pictures = 0;
  ComPtr<IEnumFilters> filters;
  graph->EnumFilters(reinterpret_cast<IEnumFilters**>(filters.out()));
  IBaseFilter* f = nullptr;
  while (filters->Next(1, &f, nullptr) == S_OK) {
    CLSID c{};
    f->GetClassID(&c);
    if (c == platform::media::detail::CLSID_VideoRenderer)
      if (auto r = ask<platform::media::detail::IRenderedSamples>(
              f, platform::media::detail::IRenderedSamples::kIID))
        r->GetRendered(&pictures, nullptr);
    f->Release();
  }
  return static_cast<long>(pictures);
}

void BM_Graph(benchmark::State& state) {
  const bool window = state.range(0) != 0;
  testkit::Paired paired;
  for (auto _ : state) {
    const double reference = encoder_program_cpu();
    const double before = process_cpu_seconds();
    const long pictures = play(window);
    const double cpu = process_cpu_seconds() - before;
    if (reference < 0) {
      state.SkipWithError("the encoder program failed");
      return;
    }
    if (pictures != kFrames) {  // every picture decoded and taken, none skipped
      state.SkipWithError(("pictures rendered: " + std::to_string(pictures)).c_str());
      return;
    }
    paired.add(cpu, reference);
    state.SetIterationTime(cpu);
  }
  paired.report(state);
}
BENCHMARK(BM_Graph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
