// Cross-process messaging: post throughput (messages handled by the other process per
// second) and send round-trip latency, against the peer program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/peer.h"
#include "platform/ui.h"

namespace {

testkit::TempHome g_home;  // a private ZENTARO_HOME for the run

struct Target {
  uitest::Peer peer = uitest::Peer(std::vector<std::string>{"serve", "Bench"});
  HWND hwnd = uitest::lookup("Bench");
  UINT post = RegisterWindowMessage("ZT_POST");
  UINT echo = RegisterWindowMessage("ZT_ECHO");
  UINT count = RegisterWindowMessage("ZT_COUNT");
};

Target& target() {
  static Target* t = [] {
    auto* n = new Target;
    if (!n->hwnd) {
      std::fprintf(stderr, "the peer program did not start\n");
      std::exit(1);
    }
    static pid_t pid = n->peer.pid();
    std::atexit([] { ::kill(pid, SIGKILL); });  // the peer must not outlive the run
    return n;
  }();
  return *t;
}

void BM_CrossProcessPost(benchmark::State& state) {
  Target& t = target();
  const int batch = 10000;
  LRESULT handled = SendMessage(t.hwnd, t.count, 0, 0);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessage(t.hwnd, t.post, 0xB0, i);
    handled += batch;
    // done when the other process has handled every post
    while (SendMessage(t.hwnd, t.count, 0, 0) < handled) {
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_CrossProcessPost)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CrossProcessSendRoundTrip(benchmark::State& state) {
  Target& t = target();
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    auto a = std::chrono::steady_clock::now();
    LRESULT r = SendMessage(t.hwnd, t.echo, 1, 2);
    auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(r);
    us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us.empty() ? 0 : us[us.size() / 2];
  state.counters["p99_us"] = us.empty() ? 0 : us[us.size() * 99 / 100];
}
BENCHMARK(BM_CrossProcessSendRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CrossThreadSendRoundTrip(benchmark::State& state) {
  static HWND h = nullptr;
  static uitest::LoopThread* loop = new uitest::LoopThread([] {
    WNDCLASS wc;
    wc.lpszClassName = "BenchLocal";
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM a, LPARAM b) -> LRESULT {
      return m == WM_USER ? static_cast<LRESULT>(a) + b : DefWindowProc(w, m, a, b);
    };
    RegisterClass(&wc);
    h = CreateWindowEx(0, "BenchLocal", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  });
  (void)loop;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER, 1, 2));
}
BENCHMARK(BM_CrossThreadSendRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
