// What the sound tests share: devices made of ALSA's own file and null plugins (real
// ALSA code, no sound card), simulated devices, and WAVE files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/audio_format.h"
#include "platform/media/sound_settings.h"

namespace soundtest {

namespace fs = std::filesystem;
namespace sound = platform::media::sound;
using platform::media::AudioFormat;
using platform::media::SampleType;

// ALSA devices "out" (playback into `played`, raw) and "in" (capture from the raw file
// `recorded`), both over ALSA's null device. With `stereo_only` the playback device takes
// two channels and nothing else, so a mono stream must be converted on its way.
inline sound::Settings alsa_files(const fs::path& played, const fs::path& recorded, bool stereo_only = false) {
  const std::string file = "type file slave.pcm { type null } file \"" + played.string() + "\" format raw";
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
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A RIFF WAVE file of PCM (or, for F32, float) sound.
inline std::vector<uint8_t> wav_bytes(const AudioFormat& f, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  put32(static_cast<uint32_t>(36 + data.size() + (data.size() & 1)));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(f.sample == SampleType::F32 ? 3 : 1);
  put16(f.channels);
  put32(f.rate);
  put32(f.bytes_per_second());
  put16(static_cast<uint16_t>(f.bytes_per_frame()));
  put16(static_cast<uint16_t>(f.bytes_per_sample() * 8));
  tag("data");
  put32(static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

// `frames` frames of a sine (amplitude 0.5) at `hertz` in unsigned 8-bit sound.
inline std::vector<uint8_t> sine_u8(uint32_t rate, uint16_t channels, double hertz, size_t frames) {
  std::vector<uint8_t> d;
  for (size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<uint8_t>(std::lround(128.0 + 63.5 * std::sin(2 * std::numbers::pi * hertz * i / rate)));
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

}  // namespace soundtest
