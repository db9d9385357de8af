// Decoding a 720x480 MPEG-2 program stream through the graph (file source, decoders to
// YUY2 and PCM, renderers without a clock), beside the encoder program decoding the same
// file to nothing as the reference measured in the same run. BM_Graph/1 also draws every
// picture into a 720x480 video window (conversion to 32-bit pixels and the drawing), as a
// player shows it: its pictures a second against the clip's 25 tell how much room a
// player has before a picture comes late.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../src/filters/media_filters.h"
#include "platform/com/object.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/text.h"
#include "platform/ui/windows.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace fs = std::filesystem;
using platform::com::ComPtr;

namespace {

constexpr int kFrames = 125;  // five seconds at 25 pictures a second

const fs::path& clip() {
  static const fs::path path = [] {
    const fs::path p = testkit::make_temp_dir() / "dvd.mpg";
    if (!testkit::media::encode(
            {"-f",   "lavfi",      "-i",      "testsrc2=size=720x480:rate=25:duration=5",
             "-f",   "lavfi",      "-i",      "sine=sample_rate=48000:duration=5",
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

void BM_Graph(benchmark::State& state) {
  const std::u16string name = platform::text::utf8_to_utf16(clip().string());
  const bool window = state.range(0) != 0;
  for (auto _ : state) {
    IGraphBuilder* made = nullptr;
    platform::media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&made));
    ComPtr<IGraphBuilder> graph(made);
    if (graph->RenderFile(name.c_str(), nullptr) != S_OK) {
      state.SkipWithError("the clip did not render");
      return;
    }
    ask<IMediaFilter>(graph.get(), IID_IMediaFilter)->SetSyncSource(nullptr);
    if (window) {
      auto vw = ask<IVideoWindow>(graph.get(), IID_IVideoWindow);
      if (!vw || vw->put_Owner(reinterpret_cast<OAHWND>(player_window())) != S_OK ||
          vw->put_WindowStyle(static_cast<LONG>(WS_CHILD)) != S_OK ||
          vw->SetWindowPosition(0, 0, 720, 480) != S_OK) {
        state.SkipWithError("no video window");
        return;
      }
    }
    auto control = ask<IMediaControl>(graph.get(), IID_IMediaControl);
    auto events = ask<IMediaEvent>(graph.get(), IID_IMediaEvent);
    control->Run();
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (events->GetEvent(&code, &p1, &p2, 120'000) != S_OK || code != EC_COMPLETE) {
      state.SkipWithError("the run did not complete");
      return;
    }
    control->Stop();
    // Every picture decoded and taken, none skipped.
    state.PauseTiming();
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
    state.ResumeTiming();
    if (pictures != kFrames) {
      state.SkipWithError(("pictures rendered: " + std::to_string(pictures)).c_str());
      return;
    }
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Graph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the encoder program decoding both streams and writing nothing.
void BM_EncoderProgramToNull(benchmark::State& state) {
  const std::string path = clip().string();
  for (auto _ : state) {
    if (!testkit::media::encode({"-i", path, "-f", "null", "-"})) {
      state.SkipWithError("the encoder program failed");
      return;
    }
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncoderProgramToNull)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the reference spends besides decoding: starting, opening the file and the first
// picture.
void BM_EncoderProgramFirstPicture(benchmark::State& state) {
  const std::string path = clip().string();
  for (auto _ : state) {
    if (!testkit::media::encode({"-i", path, "-frames:v", "1", "-an", "-f", "null", "-"})) {
      state.SkipWithError("the encoder program failed");
      return;
    }
  }
}
BENCHMARK(BM_EncoderProgramFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
