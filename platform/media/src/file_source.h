// The graph's file source inside the media library: a media file opened once (its path
// resolved once, one descriptor), measured from there by the graph and the MCI devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/fd.h"
#include "platform/media/source.h"

struct AVFormatContext;

namespace platform::media::detail {

// Where the quick measure reads from: an open file, or bytes in memory.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual uint64_t size() const = 0;
  // Copies up to n bytes from offset; the number copied (short at the end or on an error).
  virtual size_t read_at(uint64_t offset, uint8_t* dst, size_t n) const = 0;
};

class MemoryReader final : public ByteReader {
 public:
  MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t read_at(uint64_t offset, uint8_t* dst, size_t n) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

struct MediaFile final : ByteReader {
  UniqueFd fd;
  uint64_t bytes = 0;  // the size when it was opened
  std::filesystem::path native;

  uint64_t size() const override { return bytes; }
  size_t read_at(uint64_t offset, uint8_t* dst, size_t n) const override;
  bool begins_with(std::string_view magic) const;
};

// Keeps the FFmpeg libraries from writing to standard error (a damaged file is reported
// through results, not logs).
void quiet_ffmpeg();

// libavformat reading an open media file through its descriptor (local files only: no
// name inside the container may reach another file's protocol or the network). The file
// must outlive it.
class FormatInput {
 public:
  FormatInput();
  ~FormatInput();
  FormatInput(const FormatInput&) = delete;
  FormatInput& operator=(const FormatInput&) = delete;
  // Opens the container (its header; the streams are not analysed); false when
  // libavformat cannot.
  bool open(const MediaFile& file);
  AVFormatContext* context() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Opens a regular file for reading (never waiting on a pipe or a device); NotFound when
// the path names none.
ProbeError open_media_file(std::string_view path, MediaFile* out);

// How far a probe goes: Quick measures MPEG program streams and MPEG audio files from
// their headers and time stamps and leaves everything else, and what it cannot measure,
// to the full analysis of the streams (libavformat); Full always analyses.
enum class Depth { Quick, Full };
ProbeError probe_media_file(const MediaFile& file, MediaInfo* info, Depth depth = Depth::Quick);

// Length of a Standard MIDI File in milliseconds; nullopt when it is none.
std::optional<uint32_t> midi_length_ms(const MediaFile& file);

// Streams and length of an MPEG program stream or MPEG audio file from its headers and
// time stamps (program streams) or its encoder's frame count or bit rate (audio files),
// without decoding. False, `info` untouched, when the full analysis must decide: another
// format, a stream of another kind, no time stamp at the end, time stamps that run
// backwards, a tag with a picture, or a frame count that the file's size cannot hold.
bool quick_probe(const ByteReader& file, MediaInfo* info);

}  // namespace platform::media::detail
