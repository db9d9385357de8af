// Sound input: how long after a buffer's sound is there the owner's callback runs, each
// case in turn with its reference in the same run ("ratio"; testkit::Paired).
//
//   SimulatedCaptureToCallback   the simulated device (real clock): from the moment the
//                                buffer's last frame is due to the callback; reference: the
//                                process's timer queue alone, from a deadline half a buffer
//                                ahead to its callback, between two buffers
//   AlsaFileCaptureToCallback    ALSA's file device over its null device (sound always
//                                there): from adding a buffer to its callback; reference:
//                                ALSA alone reading the same amount from the same device
// Times are per buffer of 4,096 bytes (8-bit stereo at 44,100 Hz: 46 ms of sound).
#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/kernel/timer_queue.h"
#include "platform/media/sound_settings.h"
#include "platform/media/wave.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace sound = platform::media::sound;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kRate = 44100;
constexpr size_t kBuffer = 4096;
// A buffer's sound, rounded up to the millisecond: the device's timers lie this far apart.
constexpr uint64_t kBufferMs = (kBuffer / 2 * 1000 + kRate - 1) / kRate;

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the callback saw: each delivered header and when.
struct Deliveries {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::pair<WAVEHDR*, int64_t>> got;

  std::pair<WAVEHDR*, int64_t> next() {
    std::unique_lock l(mu);
    cv.wait(l, [&] { return !got.empty(); });
    auto d = got.front();
    got.pop_front();
    return d;
  }
};

void on_wave_in(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR) {
  if (msg != WIM_DATA) return;
  const int64_t t = now_us();
  auto* d = reinterpret_cast<Deliveries*>(instance);
  std::lock_guard g(d->mu);
  d->got.emplace_back(reinterpret_cast<WAVEHDR*>(header), t);
  d->cv.notify_one();
}

struct Recorder {
  explicit Recorder(size_t buffers) : data(buffers, std::vector<char>(kBuffer)), hdr(buffers) {
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, kRate, kRate * 2, 2, 8, 0};
    ok = waveInOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(&on_wave_in),
                    reinterpret_cast<DWORD_PTR>(&d), CALLBACK_FUNCTION) == MMSYSERR_NOERROR;
    for (size_t i = 0; i < buffers; ++i) {
      hdr[i] = {};
      hdr[i].lpData = data[i].data();
      hdr[i].dwBufferLength = kBuffer;
      waveInPrepareHeader(h, &hdr[i], sizeof(WAVEHDR));
    }
  }
  ~Recorder() {
    waveInReset(h);
    for (auto& x : hdr) waveInUnprepareHeader(h, &x, sizeof x);
    waveInClose(h);
  }
  void add(WAVEHDR* x) { waveInAddBuffer(h, x, sizeof *x); }

  bool ok = false;
  HWAVEIN h = nullptr;
  Deliveries d;
  std::vector<std::vector<char>> data;
  std::vector<WAVEHDR> hdr;
};

void SimulatedCaptureToCallback(benchmark::State& state) {
  testkit::TempHome home;
  sound::Settings s;
  s.backend = sound::Backend::Simulated;
  s.inputs.push_back({"Line In", 0xFFF, 2, "sine 1000", ""});
  sound::write_settings(s);
  Recorder r(4);
  if (!r.ok) return state.SkipWithError("no simulated device");
  for (auto& x : r.hdr) r.add(&x);
  uint64_t start = 0;
  for (;;) {  // the device's start, to the millisecond
    const uint64_t before = platform::clock().now_ms();
    waveInStart(r.h);
    if (platform::clock().now_ms() == before) {
      start = before;
      break;
    }
    waveInReset(r.h);
    {
      std::lock_guard g(r.d.mu);
      r.d.got.clear();
    }
    for (auto& x : r.hdr) r.add(&x);
  }
  uint64_t frames = 0;
  Deliveries timer;
  testkit::Paired paired;
  for (auto _ : state) {
    auto [hdr, t] = r.d.next();
    frames += kBuffer / 2;
    const uint64_t due_ms = start + (frames * 1000 + kRate - 1) / kRate;
    const double late = static_cast<double>(t - static_cast<int64_t>(due_ms) * 1000) / 1e6;
    r.add(hdr);
    // the timer alone, due before the next buffer is
    const uint64_t deadline = platform::clock().now_ms() + kBufferMs / 2;
    platform::kernel::timer_queue().schedule_at(deadline, [&timer] {
      std::lock_guard g(timer.mu);
      timer.got.emplace_back(nullptr, now_us());
      timer.cv.notify_one();
    });
    auto [unused, woke] = timer.next();
    paired.add(late, static_cast<double>(woke - static_cast<int64_t>(deadline) * 1000) / 1e6);
    state.SetIterationTime(late);
  }
  paired.report(state);
}
BENCHMARK(SimulatedCaptureToCallback)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

// A file device recording from ten seconds of a sine.
sound::Settings alsa_file_device(const fs::path& dir) {
  const fs::path in = dir / "line-in.raw";
  std::ofstream out(in, std::ios::binary);
  for (DWORD i = 0; i < 10 * kRate; ++i) {
    const char v = static_cast<char>(
        std::lround(128 + 60 * std::sin(2 * 3.14159265358979 * 1000 * i / kRate)));
    out.put(v).put(v);
  }
  sound::Settings s;
  s.alsa.config = "pcm.in { type file slave.pcm { type null } file \"/dev/null\" infile \"" +
                  in.string() + "\" }\n";
  s.alsa.capture = "in";
  return s;
}

// ALSA alone reading from the file device of `s`.
struct RawCapture {
  snd_config_t* top = nullptr;
  snd_pcm_t* pcm = nullptr;
  snd_pcm_uframes_t period = 0;
  std::vector<char> data = std::vector<char>(kBuffer);

  explicit RawCapture(const sound::Settings& s) {
    snd_input_t* in = nullptr;
    snd_config_top(&top);
    snd_input_buffer_open(&in, s.alsa.config.data(), static_cast<ssize_t>(s.alsa.config.size()));
    snd_config_load(top, in);
    snd_input_close(in);
    snd_pcm_uframes_t buffer = 0;
    if (snd_pcm_open_lconf(&pcm, "in", SND_PCM_STREAM_CAPTURE, 0, top) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate, 0,
                           200000) < 0) {
      pcm = nullptr;
      return;
    }
    snd_pcm_get_params(pcm, &buffer, &period);
  }
  ~RawCapture() {
    if (pcm) snd_pcm_close(pcm);
    snd_config_delete(top);
  }
  // One buffer's frames.
  void read() {
    for (size_t done = 0; done < kBuffer / 2;) {
      const auto n =
          snd_pcm_readi(pcm, data.data() + done * 2, std::min<size_t>(period, kBuffer / 2 - done));
      if (n < 0) break;
      done += static_cast<size_t>(n);
    }
  }
};

void AlsaFileCaptureToCallback(benchmark::State& state) {
  testkit::TempHome home;
  const sound::Settings settings = alsa_file_device(home.path());
  sound::write_settings(settings);
  RawCapture raw(settings);
  if (!raw.pcm) return state.SkipWithError("no ALSA file device");
  Recorder r(1);
  if (!r.ok) return state.SkipWithError("no ALSA file device");
  waveInStart(r.h);
  testkit::Paired paired;
  for (auto _ : state) {
    const double reference = testkit::Paired::seconds([&] { raw.read(); });
    const int64_t added = now_us();
    r.add(&r.hdr[0]);
    auto [hdr, t] = r.d.next();
    const double s = static_cast<double>(t - added) / 1e6;
    paired.add(s, reference);
    state.SetIterationTime(s);
  }
  paired.report(state);
}
BENCHMARK(AlsaFileCaptureToCallback)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
