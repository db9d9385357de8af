/*
 * Builds make-believe discs in a folder, for code that reads discs to run against. A DiscFixture
 * gathers a descriptor in memory through chained calls, while file contents go to disk under
 * "root" at once; write() stores the descriptor last, so the fixture is complete only then. Tracks
 * share one running frame position, next_, and must therefore be added in disc order. The free
 * functions are ready-made discs on top of it, and cd_image adds a bin and cue pair from which
 * cd_image_track reads a track back.
 */
#include "testkit/discs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;
using platform::media::DiscKind;
using platform::media::TocEntry;

DiscFixture::DiscFixture(fs::path folder, DiscKind kind) : folder_(std::move(folder)) {
  d_.kind = kind;
  fs::create_directories(folder_ / "root");
}

// Rounds to the nearest frame, halves away from zero: at 75 frames a second, 0.5 s is 37.5 and
// becomes 38. The result is unsigned, so seconds must not be negative.
static uint32_t frames_of(double seconds) {
  return static_cast<uint32_t>(std::llround(seconds * platform::media::kFramesPerSecond));
}

// The track number is the count so far plus one, and the track starts at next_. The lead-out moves
// along with each track, so the descriptor is consistent after any number of calls.
DiscFixture& DiscFixture::audio_track(double seconds) {
  d_.tracks.push_back(TocEntry{static_cast<int>(d_.tracks.size()) + 1, true, next_});
  next_ += frames_of(seconds);
  d_.leadout = next_;
  return *this;
}

DiscFixture& DiscFixture::audio_tracks(const std::vector<double>& seconds) {
  for (double s : seconds) audio_track(s);
  return *this;
}

DiscFixture& DiscFixture::data_track(double seconds) {
  d_.tracks.push_back(TocEntry{static_cast<int>(d_.tracks.size()) + 1, false, next_});
  next_ += frames_of(seconds);
  d_.leadout = next_;
  return *this;
}

// Moves only next_ and leaves the lead-out at the end of the last track, so a gap shows up only
// once another track follows it.
DiscFixture& DiscFixture::session_gap(uint32_t frames) {
  next_ += frames;
  return *this;
}

// The path must be relative: joining an absolute one would replace the fixture folder. A second
// call with the same path overwrites the first content.
DiscFixture& DiscFixture::file(std::string_view path, std::string_view content) {
  std::string rel(path);
  for (char& c : rel)
    if (c == '\\') c = '/';
  const fs::path p = folder_ / "root" / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return *this;
}

DiscFixture& DiscFixture::media_key(std::string key) {
  d_.media_key = std::move(key);
  return *this;
}

DiscFixture& DiscFixture::cdtext(std::vector<uint8_t> bytes) {
  d_.cdtext = std::move(bytes);
  return *this;
}

DiscFixture& DiscFixture::identity(std::string vendor, std::string product, std::string revision) {
  d_.vendor = std::move(vendor);
  d_.product = std::move(product);
  d_.revision = std::move(revision);
  return *this;
}

DiscFixture& DiscFixture::lengths_to_end() {
  d_.lengths_to_end = true;
  return *this;
}

fs::path DiscFixture::write() {
  if (!platform::media::write_fixture_descriptor(folder_, d_))
    throw std::runtime_error("cannot write disc fixture");
  return folder_;
}

fs::path audio_cd(const fs::path& folder, const std::vector<double>& seconds,
                  std::string media_key) {
  // The temporary lives until the end of this whole expression, and write() returns the path by
  // value, so nothing refers to the fixture afterwards.
  return DiscFixture(folder, DiscKind::Audio)
      .audio_tracks(seconds)
      .media_key(std::move(media_key))
      .write();
}

fs::path data_disc(const fs::path& folder,
                   const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::Data);
  f.data_track(60);
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path video_cd(const fs::path& folder, const std::vector<double>& seconds,
                  const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::VideoCd);
  // This data track comes first, so the sequences begin at track 2: seconds[0] gives track 2 and
  // AVSEQ01.DAT.
  f.data_track(10);
  f.file("VCD/INFO.VCD", std::string(2048, '\0')).file("VCD/ENTRIES.VCD", std::string(2048, '\0'));
  for (size_t i = 0; i < seconds.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "MPEGAV/AVSEQ%02zu.DAT", i + 1);
    f.data_track(seconds[i]).file(name, "");
  }
  // The caller's files go last, so they can replace the default ones written above.
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path cd_extra(const fs::path& folder, const std::vector<double>& seconds,
                  const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::CdExtra);
  // The gap has to come between the two calls, as it shifts only the tracks added after it.
  f.audio_tracks(seconds).session_gap().data_track(30);
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path dvd_video(const fs::path& folder,
                   const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::Dvd);
  f.file("VIDEO_TS/VIDEO_TS.IFO", "DVDVIDEO-VMG").file("VIDEO_TS/VTS_01_0.IFO", "DVDVIDEO-VTS");
  f.file("VIDEO_TS/VTS_01_1.VOB", "").file("AUDIO_TS/.keep", "");
  // Writing and then removing the file leaves AUDIO_TS behind as an empty directory.
  fs::remove(folder / "root" / "AUDIO_TS" / ".keep");
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path cd_image(const fs::path& folder, const std::vector<double>& seconds) {
  DiscFixture f(folder, DiscKind::Audio);
  f.audio_tracks(seconds);
  const auto& d = f.descriptor();
  std::ofstream bin(folder / "disc.bin", std::ios::binary | std::ios::trunc);
  std::ofstream cue(folder / "disc.cue", std::ios::trunc);
  cue << "FILE \"disc.bin\" BINARY\n";
  for (size_t i = 0; i < d.tracks.size(); ++i) {
    // Positions in the bin count from zero, so the lead-in is taken off. A start below
    // kLeadInFrames would wrap round in the unsigned result.
    const uint32_t at = d.tracks[i].start - platform::media::kLeadInFrames;  // into the bin
    const uint32_t end = i + 1 < d.tracks.size() ? d.tracks[i + 1].start : d.leadout;
    char line[64];
    // The index is minutes, seconds and frames, with 4500 = 60 * 75 frames a minute: 4650 gives
    // 01:02:00.
    std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02u:%02u:%02u\n", i + 1,
                  at / 4500, at / 75 % 60, at % 75);
    cue << line;
    // Each track has its own pitch, 110 Hz for the first and 220 Hz for the second, so their
    // contents differ.
    const double hertz = 110.0 * static_cast<double>(i + 1);
    const size_t frames =
        static_cast<size_t>(end - d.tracks[i].start) * 588;  // 588 sound frames a sector
    // Four bytes a sound frame, two channels of 16 bits, make 588 * 4 = 2352 bytes a sector, the
    // size cd_image_track counts with.
    std::vector<char> pcm(frames * 4);
    for (size_t k = 0; k < frames; ++k) {
      const auto v = static_cast<int16_t>(
          std::lround(8000.0 * std::sin(2 * std::numbers::pi * hertz * k / 44100)));
      for (int c = 0; c < 2; ++c) {
        // Low byte first, and the same value in both channels.
        pcm[k * 4 + c * 2] = static_cast<char>(v & 0xFF);
        pcm[k * 4 + c * 2 + 1] = static_cast<char>((v >> 8) & 0xFF);
      }
    }
    bin.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
  }
  return f.write();
}

std::vector<uint8_t> cd_image_track(const fs::path& folder, int track) {
  const auto d = platform::media::read_fixture(folder);
  if (!d) return {};
  const auto start = d->track_start(track);
  const auto length = d->track_length(track);
  if (!start || !length) return {};
  std::ifstream bin(folder / "disc.bin", std::ios::binary);
  bin.seekg(static_cast<std::streamoff>(*start - platform::media::kLeadInFrames) * 2352);
  std::vector<uint8_t> out(static_cast<size_t>(*length) * 2352);
  bin.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // Cuts the buffer to what was really read, so a short bin gives a short result and an absent one
  // an empty result.
  out.resize(static_cast<size_t>(bin.gcount()));
  return out;
}

}  // namespace testkit
