// Playing a 720x480 clip of 25 pictures a second in real time: the graph on its own clock,
// each picture converted and drawn into the video window of a player whose window the X
// presenter shows on a virtual X server. Each run plays the whole clip once (5 s) and
// reports, from each picture's due time and the time it was drawn (both on the graph's
// clock): the pictures shown, those later than one picture interval, and the largest and
// the mean lateness (over the pictures drawn while running; the first is drawn before the
// run starts). Each run first plays the same clip without a window (the renderer keeps time
// and draws nothing): the reference for what the timing alone costs, in the same run.
//   taskset -c 7 build/bin/platform_media_x11_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "../src/filters/media_filters.h"
#include "platform/com/object.h"
#include "platform/display/presenter.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/text.h"
#include "platform/ui/windows.h"
#include "testkit/bench.h"
#include "testkit/home.h"
#include "testkit/media_files.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;
using platform::com::ComPtr;
namespace detail = platform::media::detail;

namespace {

constexpr int kFrames = 125;  // five seconds at 25 pictures a second
constexpr REFERENCE_TIME kInterval = 10'000'000 / 25;

const fs::path& clip() {
  static testkit::TempHome home;  // the runs' registry and drives, not the user's
  static const fs::path path = [] {
    const fs::path p = testkit::make_temp_dir() / "dvd.mpg";
    if (!testkit::media::encode({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=25:duration=5",
                                 "-c:v", "mpeg2video", "-b:v", "6M", "-g", "15", "-bf", "2", "-an",
                                 "-f", "vob", p.string()}))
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

// The player's window, shown by the X presenter on the program's virtual server.
HWND player_window() {
  static const HWND window = [] {
    if (platform::display::start_presenter(platform::display::Backend::x11,
                                           testkit::shared_xvfb().display().c_str()) !=
        platform::display::Backend::x11)
      return HWND{};
    // The presenter leaves before the server does, at the program's end.
    static const struct StopPresenter {
      ~StopPresenter() { platform::display::stop_presenter(); }
    } stop;
    WNDCLASS wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "PlayBenchPlayer";
    RegisterClass(&wc);
    return CreateWindowEx(0, "PlayBenchPlayer", "player", WS_POPUP | WS_VISIBLE, 0, 0, 720, 480,
                          nullptr, nullptr, nullptr);
  }();
  return window;
}

struct Lateness {
  std::mutex mu;
  int64_t rendered = 0;         // pictures shown, also one shown before the run started
  int64_t shown = 0, late = 0;  // pictures shown while running
  REFERENCE_TIME largest = 0, total = 0;
  void add(REFERENCE_TIME due, REFERENCE_TIME drawn) {
    const REFERENCE_TIME by = std::max<REFERENCE_TIME>(0, drawn - due);
    std::lock_guard g(mu);
    ++shown;
    late += by > kInterval;
    largest = std::max(largest, by);
    total += by;
  }
};

// Plays the clip once, with or without the window; false (and the run skipped) on failure.
bool play(benchmark::State& state, bool window, Lateness& lateness) {
  const std::u16string name = platform::text::utf8_to_utf16(clip().string());
  IGraphBuilder* made = nullptr;
  platform::media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&made));
  ComPtr<IGraphBuilder> graph(made);
  if (graph->RenderFile(name.c_str(), nullptr) != S_OK) {
    state.SkipWithError("the clip did not render");
    return false;
  }
  ComPtr<detail::IRenderedSamples> video;
  ComPtr<IEnumFilters> filters;
  graph->EnumFilters(reinterpret_cast<IEnumFilters**>(filters.out()));
  IBaseFilter* f = nullptr;
  while (filters->Next(1, &f, nullptr) == S_OK) {
    CLSID c{};
    f->GetClassID(&c);
    if (c == detail::CLSID_VideoRenderer) {
      video = ask<detail::IRenderedSamples>(f, detail::IRenderedSamples::kIID);
      if (video)
        video->SetRenderObserver(
            [&](REFERENCE_TIME due, REFERENCE_TIME drawn) { lateness.add(due, drawn); });
    }
    f->Release();
  }
  if (window) {
    auto vw = ask<IVideoWindow>(graph.get(), IID_IVideoWindow);
    if (!vw || vw->put_Owner(reinterpret_cast<OAHWND>(player_window())) != S_OK ||
        vw->put_WindowStyle(static_cast<LONG>(WS_CHILD)) != S_OK ||
        vw->SetWindowPosition(0, 0, 720, 480) != S_OK) {
      state.SkipWithError("no video window");
      return false;
    }
  }
  auto control = ask<IMediaControl>(graph.get(), IID_IMediaControl);
  auto events = ask<IMediaEvent>(graph.get(), IID_IMediaEvent);
  control->Run();
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  if (events->GetEvent(&code, &p1, &p2, 60'000) != S_OK || code != EC_COMPLETE) {
    state.SkipWithError("the run did not complete");
    return false;
  }
  uint64_t rendered = 0;
  if (video) video->GetRendered(&rendered, nullptr);
  lateness.rendered += static_cast<int64_t>(rendered);
  control->Stop();
  if (window && !platform::display::presenter_sync()) {
    state.SkipWithError("the X server did not take the pictures");
    return false;
  }
  return true;
}

double mean_late_ms(const Lateness& l) {
  return l.shown ? static_cast<double>(l.total) / static_cast<double>(l.shown) / 10'000.0 : 0.0;
}

// Each run plays the clip without a window (the reference) and then into the window; the
// counters are the window's, "ratio" the median over the runs of its mean lateness over the
// reference's.
void BM_Play(benchmark::State& state) {
  if (!player_window()) {
    state.SkipWithError("no X presenter on the virtual server");
    return;
  }
  Lateness lateness;
  testkit::Paired paired;
  for (auto _ : state) {
    Lateness alone, shown;
    if (!play(state, false, alone) || !play(state, true, shown)) return;
    paired.add(mean_late_ms(shown), mean_late_ms(alone));
    lateness.rendered += shown.rendered;
    lateness.shown += shown.shown;
    lateness.late += shown.late;
    lateness.total += shown.total;
    lateness.largest = std::max(lateness.largest, shown.largest);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["shown"] = static_cast<double>(lateness.rendered) / runs;
  state.counters["late"] = static_cast<double>(lateness.late) / runs;
  state.counters["max_late_ms"] = static_cast<double>(lateness.largest) / 10'000.0;
  state.counters["mean_late_ms"] = mean_late_ms(lateness);
  state.counters["reference_mean_late_ms"] = paired.reference_ms() / 1e3;
  state.counters["ratio"] = paired.ratio();
}
BENCHMARK(BM_Play)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
