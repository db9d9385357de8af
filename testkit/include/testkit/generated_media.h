// Media files made at test time by the ffmpeg program (installed by scripts/setup),
// started from an argument vector.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/media_files.h"

namespace testkit {

// Runs ffmpeg with the arguments (quiet, overwriting); true when it succeeded and wrote
// the output file (the last argument).
inline bool ffmpeg(std::vector<std::string> args) {
  const std::string out = args.back();
  return media::encode(std::move(args)) && std::filesystem::exists(out);
}

struct MediaFile {
  const char* name;
  double seconds;
  bool video;
};

// Small files of each kind the suite plays: WAVE, MP3, MPEG-1 (program stream with MPEG
// audio) and AVI.
inline const std::vector<MediaFile>& media_files() {
  static const std::vector<MediaFile> files = {{"tone.wav", 2.0, false},
                                               {"tone.mp3", 3.0, false},
                                               {"clip.mpg", 2.0, true},
                                               {"clip.avi", 1.5, true}};
  return files;
}

inline bool make_media_file(const std::filesystem::path& dir, const MediaFile& f) {
  const std::string out = (dir / f.name).string();
  const std::string d = std::to_string(f.seconds);
  const std::string ext = std::filesystem::path(f.name).extension().string();
  if (ext == ".wav")
    return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + d, out});
  if (ext == ".mp3")
    return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=" + d,
                   "-c:a", "libmp3lame", "-b:a", "32k", out});
  if (ext == ".mpg")
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi",
                   "-i", "sine=sample_rate=44100:duration=" + d, "-c:v", "mpeg1video", "-c:a",
                   "mp2", "-f", "mpeg", out});
  if (ext == ".avi")
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi",
                   "-i", "sine=sample_rate=8000:duration=" + d, "-c:v", "mpeg4", "-c:a",
                   "pcm_s16le", out});
  return false;
}

}  // namespace testkit
