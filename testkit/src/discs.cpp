#include "testkit/discs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace testkit {

namespace fs = std::filesystem;
using platform::media::DiscKind;
using platform::media::TocEntry;

DiscFixture::DiscFixture(fs::path folder, DiscKind kind) : folder_(std::move(folder)) {
  d_.kind = kind;
  fs::create_directories(folder_ / "root");
}

static uint32_t frames_of(double seconds) {
  return static_cast<uint32_t>(std::llround(seconds * platform::media::kFramesPerSecond));
}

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

DiscFixture& DiscFixture::session_gap(uint32_t frames) {
  next_ += frames;
  return *this;
}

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
  if (!platform::media::write_fixture_descriptor(folder_, d_)) throw std::runtime_error("cannot write disc fixture");
  return folder_;
}

fs::path audio_cd(const fs::path& folder, const std::vector<double>& seconds, std::string media_key) {
  return DiscFixture(folder, DiscKind::Audio).audio_tracks(seconds).media_key(std::move(media_key)).write();
}

fs::path data_disc(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::Data);
  f.data_track(60);
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path video_cd(const fs::path& folder, const std::vector<double>& seconds,
                  const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::VideoCd);
  f.data_track(10);
  f.file("VCD/INFO.VCD", std::string(2048, '\0')).file("VCD/ENTRIES.VCD", std::string(2048, '\0'));
  for (size_t i = 0; i < seconds.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "MPEGAV/AVSEQ%02zu.DAT", i + 1);
    f.data_track(seconds[i]).file(name, "");
  }
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path cd_extra(const fs::path& folder, const std::vector<double>& seconds,
                  const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::CdExtra);
  f.audio_tracks(seconds).session_gap().data_track(30);
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

fs::path dvd_video(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  DiscFixture f(folder, DiscKind::Dvd);
  f.file("VIDEO_TS/VIDEO_TS.IFO", "DVDVIDEO-VMG").file("VIDEO_TS/VTS_01_0.IFO", "DVDVIDEO-VTS");
  f.file("VIDEO_TS/VTS_01_1.VOB", "").file("AUDIO_TS/.keep", "");
  fs::remove(folder / "root" / "AUDIO_TS" / ".keep");
  for (const auto& [p, c] : files) f.file(p, c);
  return f.write();
}

}  // namespace testkit
