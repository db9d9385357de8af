// What a media file holds, as the file source of the graph and the MCI devices see it.
// Files are opened through the FFmpeg libraries (libavformat), and only as local files:
// a name is never taken for a network address or another protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::media {

struct StreamInfo {
  enum Kind { Audio, Video, Other } kind = Other;
  std::string codec;  // FFmpeg's codec name ("mp3", "mpeg1video", "pcm_s16le", ...)
  int sample_rate = 0;
  int channels = 0;
  int width = 0, height = 0;
  double frame_rate = 0;  // frames a second (video)
};

struct MediaInfo {
  std::string format;   // FFmpeg's container name ("wav", "mp3", "mpeg", "avi", ...)
  double duration = 0;  // seconds
  std::vector<StreamInfo> streams;

  bool has_audio() const;
  bool has_video() const;
  const StreamInfo* first(StreamInfo::Kind kind) const;
};

enum class ProbeError { None, NotFound, Unsupported };

// Reads a file's container, streams and duration. A path is a Windows path ("D:\a.mpg")
// or a native one. The duration is the container's, unless it is missing or claims more
// than the file can hold: then the packets are read and the end of the data counts.
// Never throws; a damaged file gives Unsupported.
ProbeError probe_file(std::string_view path, MediaInfo* info);

// Length of a Standard MIDI File in milliseconds (tempo changes honoured); nullopt when
// the file is not a well-formed SMF or larger than kMaxMidiFileBytes.
constexpr size_t kMaxMidiFileBytes = 16u << 20;
std::optional<uint32_t> midi_length_ms(std::string_view path);
std::optional<uint32_t> midi_length_ms_of(std::string_view bytes);

// The native path of a Windows or native path; nullopt when the drive is unknown.
std::optional<std::filesystem::path> native_media_path(std::string_view path);

}  // namespace platform::media
