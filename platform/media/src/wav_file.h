// Reading RIFF WAVE files: PCM of 8, 16, 24 or 32 bits and 32-bit float, also in the
// extensible form. 24-bit sound is read as 32-bit (the low byte zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/media/audio_format.h"

namespace platform::media::detail {

class WavReader {
 public:
  // Reads `n` bytes at `offset` into `buf`; answers how many it read (fewer at the end).
  using ReadAt = std::function<size_t(uint64_t offset, void* buf, size_t n)>;

  // Finds the format and the sound of the file; nullopt, with the reason in *error, for
  // anything that is not a WAVE file of a sound this reader knows.
  static std::optional<WavReader> open(ReadAt read_at, std::string* error = nullptr);
  static std::optional<WavReader> open_file(const std::filesystem::path& path,
                                            std::string* error = nullptr);

  // The format read() gives.
  const AudioFormat& format() const { return format_; }
  // Bytes of sound (in format()) the file holds.
  uint64_t size() const { return frames_ * format_.bytes_per_frame(); }

  // Appends up to `max_bytes` of the sound that follows (whole frames) to `out`; 0 at the
  // end.
  size_t read(std::vector<uint8_t>& out, size_t max_bytes);
  void rewind() { next_ = 0; }

 private:
  WavReader() = default;
  std::shared_ptr<UniqueFd> fd_;  // when opened from a file
  ReadAt read_at_;
  AudioFormat format_;
  uint16_t file_bytes_per_sample_ = 0;  // 3 for 24-bit sound
  uint64_t data_offset_ = 0;
  uint64_t frames_ = 0;
  uint64_t next_ = 0;  // next frame
};

}  // namespace platform::media::detail
