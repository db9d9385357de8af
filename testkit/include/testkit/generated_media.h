// Media files made at test time by the ffmpeg program (installed by scripts/setup),
// started from an argument vector.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testkit {

// Runs ffmpeg with the arguments (quiet, overwriting); true when it succeeded and wrote
// the output file (the last argument).
inline bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(args.back());
}

struct MediaFile {
  const char* name;
  double seconds;
  bool video;
};

// Small files of each kind the suite plays: WAVE, MP3, MPEG-1 (program stream with MPEG
// audio) and AVI.
inline const std::vector<MediaFile>& media_files() {
  static const std::vector<MediaFile> files = {
      {"tone.wav", 2.0, false}, {"tone.mp3", 3.0, false}, {"clip.mpg", 2.0, true}, {"clip.avi", 1.5, true}};
  return files;
}

inline bool make_media_file(const std::filesystem::path& dir, const MediaFile& f) {
  const std::string out = (dir / f.name).string();
  const std::string d = std::to_string(f.seconds);
  const std::string ext = std::filesystem::path(f.name).extension().string();
  if (ext == ".wav") return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + d, out});
  if (ext == ".mp3")
    return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=" + d, "-c:a", "libmp3lame",
                   "-b:a", "32k", out});
  if (ext == ".mpg")
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi", "-i",
                   "sine=sample_rate=44100:duration=" + d, "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg", out});
  if (ext == ".avi")
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi", "-i",
                   "sine=sample_rate=8000:duration=" + d, "-c:v", "mpeg4", "-c:a", "pcm_s16le", out});
  return false;
}

}  // namespace testkit
