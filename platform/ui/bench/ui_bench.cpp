// Cross-process messaging: post throughput (messages handled by the other process per
// second) and send round-trip latency, against the peer program, beside the same round
// trip over a bare socket.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "../tests/peer.h"
#include "platform/ui.h"
#include "remote/wire.h"
#include "testkit/bench.h"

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

// The median and 99th percentile of the round trips, as counters.
void report(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us.empty() ? 0 : us[us.size() / 2];
  state.counters["p99_us"] = us.empty() ? 0 : us[us.size() * 99 / 100];
}

struct RawPeer;
RawPeer& direct_peer();
RawPeer& sink_peer();
bool raw_round_trip(RawPeer& raw);
bool raw_one_way(RawPeer& raw, int frames);

// A batch of posts until the other process has handled every one, held against the same
// number of frames of a post's size written one by one over a bare socket to a peer that
// reads them, and a round trip after them, in turn with it in the same run: "ratio".
void BM_CrossProcessPost(benchmark::State& state) {
  Target& t = target();
  RawPeer& raw = sink_peer();
  testkit::Paired paired;
  const int batch = 10000;
  LRESULT handled = SendMessage(t.hwnd, t.count, 0, 0);
  for (auto _ : state) {
    paired.reference([&] {
      if (!raw_one_way(raw, batch)) state.SkipWithError("the raw peer went away");
    });
    state.SetIterationTime(paired.measure([&] {
      for (int i = 0; i < batch; ++i) PostMessage(t.hwnd, t.post, 0xB0, i);
      handled += batch;
      // done when the other process has handled every post
      while (SendMessage(t.hwnd, t.count, 0, 0) < handled) {
      }
    }));
  }
  state.SetItemsProcessed(state.iterations() * batch);
  paired.report(state);
}
BENCHMARK(BM_CrossProcessPost)->UseManualTime()->Unit(benchmark::kMillisecond);

// Held against the same round trip over a bare socket to a peer that writes each frame
// back, in turn with it in the same run: "ratio".
void BM_CrossProcessSendRoundTrip(benchmark::State& state) {
  Target& t = target();
  RawPeer& raw = direct_peer();
  testkit::Paired paired;
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    paired.reference([&] {
      if (!raw_round_trip(raw)) state.SkipWithError("the raw peer went away");
    });
    const double s = paired.measure([&] {
      LRESULT r = SendMessage(t.hwnd, t.echo, 1, 2);
      benchmark::DoNotOptimize(r);
    });
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
  }
  report(state, us);
  paired.report(state);
}
BENCHMARK(BM_CrossProcessSendRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

// References in the same program: the same round trip over a bare Unix socket to a peer
// that writes each frame back, directly (no thread hop on either side) or through a second
// thread on each side (as the window layer did before the sender read its own answer).
struct RawPeer {
  uitest::Peer peer;
  int fd = -1;
  explicit RawPeer(const char* mode, const char* name)
      : peer(std::vector<std::string>{mode, name}) {
    std::string path = platform::ui::runtime_dir() + "/raw-" + name + ".sock";
    for (int i = 0; i < 1000 && fd < 0; ++i) {
      int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
      if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd = s;
        break;
      }
      ::close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) {
      std::fprintf(stderr, "the raw peer did not start\n");
      std::exit(1);
    }
    static std::vector<pid_t> pids;
    pids.push_back(peer.pid());
    if (pids.size() == 1)
      std::atexit([] {
        for (pid_t p : pids) ::kill(p, SIGKILL);
      });
  }
};

// A frame of the size of a send (length prefix and body).
std::vector<uint8_t> raw_frame() {
  std::vector<uint8_t> f(48, 0x5A);
  uint32_t len = static_cast<uint32_t>(f.size() - 4);
  std::memcpy(f.data(), &len, 4);
  return f;
}

RawPeer& direct_peer() {
  static RawPeer* raw = new RawPeer("raw-echo", "Direct");
  return *raw;
}

RawPeer& sink_peer() {
  static RawPeer* raw = new RawPeer("raw-sink", "Sink");
  return *raw;
}

// `frames` frames of a post's size written one by one, then one of a one-byte body that
// the sink writes back: every frame before it has been read.
bool raw_one_way(RawPeer& raw, int frames) {
  static const std::vector<uint8_t> frame = [] {
    platform::ui::wire::Frame f;
    f.kind = platform::ui::wire::kPost;
    return platform::ui::wire::encode(f);
  }();
  for (int i = 0; i < frames; ++i)
    if (::send(raw.fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(frame.size()))
      return false;
  const uint8_t last[5] = {1, 0, 0, 0, 0x51};
  uint8_t back[5];
  return ::send(raw.fd, last, sizeof last, MSG_NOSIGNAL) == 5 &&
         ::recv(raw.fd, back, sizeof back, MSG_WAITALL) == 5;
}

bool raw_round_trip(RawPeer& raw) {
  static const std::vector<uint8_t> frame = raw_frame();
  std::vector<uint8_t> back(frame.size());
  return ::send(raw.fd, frame.data(), frame.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(frame.size()) &&
         ::recv(raw.fd, back.data(), back.size(), MSG_WAITALL) == static_cast<ssize_t>(back.size());
}

void BM_RawSocketRoundTrip(benchmark::State& state) {
  RawPeer& raw = direct_peer();
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    auto a = std::chrono::steady_clock::now();
    if (!raw_round_trip(raw)) state.SkipWithError("the raw peer went away");
    auto b = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
  }
  report(state, us);
}
BENCHMARK(BM_RawSocketRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RawSocketRoundTripWithThreadHops(benchmark::State& state) {
  struct Hops {
    RawPeer raw{"raw-echo-hops", "Hops"};
    std::mutex m;
    std::condition_variable cv;
    uint64_t answers = 0;
    Hops() {
      std::thread([this] {
        std::vector<uint8_t> back(raw_frame().size());
        while (::recv(raw.fd, back.data(), back.size(), MSG_WAITALL) ==
               static_cast<ssize_t>(back.size())) {
          std::lock_guard g(m);
          ++answers;
          cv.notify_one();
        }
      }).detach();
    }
  };
  static Hops* hops = new Hops;
  auto frame = raw_frame();
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    auto a = std::chrono::steady_clock::now();
    std::unique_lock lk(hops->m);
    uint64_t want = hops->answers + 1;
    lk.unlock();
    if (::send(hops->raw.fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(frame.size()))
      state.SkipWithError("the raw peer went away");
    lk.lock();
    hops->cv.wait(lk, [&] { return hops->answers >= want; });
    lk.unlock();
    auto b = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
  }
  report(state, us);
}
BENCHMARK(BM_RawSocketRoundTripWithThreadHops)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
