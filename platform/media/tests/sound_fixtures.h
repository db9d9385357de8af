// What the sound tests share: devices made of ALSA's own file and null plugins (real
// ALSA code, no sound card), simulated devices, and WAVE files.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/audio_format.h"
#include "platform/media/sound_settings.h"
#include "platform/ui.h"

namespace soundtest {

namespace fs = std::filesystem;
namespace sound = platform::media::sound;
using platform::media::AudioFormat;
using platform::media::SampleType;

// ALSA devices "out" (playback into `played`, raw) and "in" (capture from the raw file
// `recorded`), both over ALSA's null device. With `stereo_only` the playback device takes
// two channels and nothing else, so a mono stream must be converted on its way.
inline sound::Settings alsa_files(const fs::path& played, const fs::path& recorded,
                                  bool stereo_only = false) {
  const std::string file =
      "type file slave.pcm { type null } file \"" + played.string() + "\" format raw";
  std::string out = "pcm.out { " + file + " }\n";
  if (stereo_only)
    out = "pcm.out { type multi slaves.a { pcm { " + file +
          " } channels 2 } bindings.0 { slave a channel 0 } bindings.1 { slave a channel 1 } }\n";
  sound::Settings s;
  s.backend = sound::Backend::Alsa;
  s.alsa.config = out + "pcm.in { type file slave.pcm { type null } file \"/dev/null\" infile \"" +
                  recorded.string() + "\" }\n";
  s.alsa.playback = "out";
  s.alsa.capture = "in";
  s.alsa.mixer = "none";
  return s;
}

inline std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A RIFF WAVE file: format tag (1 PCM, 3 float, ...), channels, rate, bits, sound.
inline std::vector<uint8_t> wav_file(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                     const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag4 = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  tag4("RIFF");
  put32(static_cast<uint32_t>(36 + data.size() + (data.size() & 1)));
  tag4("WAVE");
  tag4("fmt ");
  put32(16);
  put16(tag);
  put16(channels);
  put32(rate);
  put32(rate * block);
  put16(block);
  put16(bits);
  tag4("data");
  put32(static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

inline std::vector<uint8_t> wav_bytes(const AudioFormat& f, const std::vector<uint8_t>& data) {
  return wav_file(f.sample == SampleType::F32 ? 3 : 1, f.channels, f.rate,
                  static_cast<uint16_t>(f.bytes_per_sample() * 8), data);
}

// `frames` frames of a sine (amplitude 0.5) at `hertz` in unsigned 8-bit sound.
inline std::vector<uint8_t> sine_u8(uint32_t rate, uint16_t channels, double hertz, size_t frames) {
  std::vector<uint8_t> d;
  for (size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<uint8_t>(
        std::lround(128.0 + 63.5 * std::sin(2 * std::numbers::pi * hertz * i / rate)));
    for (uint16_t c = 0; c < channels; ++c) d.push_back(v);
  }
  return d;
}

// The bin (0 .. n/2) where the power of the first n mono samples (unsigned 8-bit, frames
// of `channels`, left channel) peaks, leaving out bin 0.
inline size_t peak_bin(const uint8_t* samples, uint16_t channels, size_t n) {
  size_t best = 1;
  double best_power = -1;
  for (size_t k = 1; k <= n / 2; ++k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double x = (samples[i * channels] - 128.0) / 128.0;
      re += x * std::cos(2 * std::numbers::pi * k * i / n);
      im -= x * std::sin(2 * std::numbers::pi * k * i / n);
    }
    if (re * re + im * im > best_power) {
      best_power = re * re + im * im;
      best = k;
    }
  }
  return best;
}

// Waits (real time, at most 5 s) until `done` holds: a worker's progress after the test
// moved the clock.
template <typename F>
bool eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A window of the test's thread that sound devices post to.
class OwnerWindow {
 public:
  OwnerWindow() {
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "SoundTestOwner";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd_ =
        CreateWindowEx(0, "SoundTestOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  }
  ~OwnerWindow() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  uintptr_t callback() const { return HandleToDword(hwnd_); }

  // The next message of the range posted to the window, once it has come.
  std::optional<MSG> next(UINT first, UINT last) {
    MSG m;
    if (eventually([&] { return PeekMessage(&m, hwnd_, first, last, PM_REMOVE) != 0; })) return m;
    return std::nullopt;
  }
  // A message of the range that is already waiting.
  std::optional<MSG> waiting(UINT first, UINT last) {
    MSG m;
    if (PeekMessage(&m, hwnd_, first, last, PM_REMOVE)) return m;
    return std::nullopt;
  }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace soundtest
