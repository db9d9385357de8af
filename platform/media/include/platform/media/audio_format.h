// Sound formats as the sound devices carry them, and conversion between them.
//
// Sound is interleaved (left first in each frame) in the machine's byte order; 8-bit
// samples are unsigned with 128 as silence, the others signed (or float, -1..1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::media {

enum class SampleType : uint8_t { U8, S16, S32, F32 };

struct AudioFormat {
  uint32_t rate = 44100;  // frames a second
  uint16_t channels = 2;
  SampleType sample = SampleType::S16;

  uint32_t bytes_per_sample() const {
    return sample == SampleType::U8 ? 1 : sample == SampleType::S16 ? 2 : 4;
  }
  uint32_t bytes_per_frame() const { return bytes_per_sample() * channels; }
  uint32_t bytes_per_second() const { return bytes_per_frame() * rate; }
  bool operator==(const AudioFormat&) const = default;
};

// "44100 Hz, 2 ch, S16": for messages.
std::string describe(const AudioFormat& format);

// Converts sound of one format into another: sample type, channel count and rate. A
// mono sound becomes the same sound on each channel; stereo becomes mono as the mean of
// its two channels. Not thread-safe: one converter per stream.
class AudioConverter {
 public:
  // nullptr when the conversion cannot be made (no channels, no rate, ...).
  static std::unique_ptr<AudioConverter> create(const AudioFormat& from, const AudioFormat& to);
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  const AudioFormat& from() const { return from_; }
  const AudioFormat& to() const { return to_; }

  // Appends the conversion of `in` (whole frames of `from`; a partial frame at the end is
  // ignored) to `out`. A rate conversion holds back a few frames until more input comes
  // or until flush.
  void convert(std::span<const uint8_t> in, std::vector<uint8_t>& out);
  // Appends what is held back; the converter then starts afresh.
  void flush(std::vector<uint8_t>& out);

 private:
  struct Impl;
  AudioConverter(const AudioFormat& from, const AudioFormat& to, std::unique_ptr<Impl> impl);
  AudioFormat from_, to_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
