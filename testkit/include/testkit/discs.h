// Disc fixtures for the simulated optical drives (platform/media/drives.h): a folder with
// the disc descriptor and the files the drive shows. Put one in a drive with
// platform::media::insert_disc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/media/drives.h"

namespace testkit {

class DiscFixture {
 public:
  DiscFixture(std::filesystem::path folder, platform::media::DiscKind kind);

  // Appends a track of the given length; the first starts at 00:02:00.
  DiscFixture& audio_track(double seconds);
  DiscFixture& audio_tracks(const std::vector<double>& seconds);
  DiscFixture& data_track(double seconds);
  // A gap before the next track (the lead-out and lead-in between the sessions of a
  // CD Extra, 11400 frames).
  DiscFixture& session_gap(uint32_t frames = 11400);
  // A file on the disc; the path is relative to the root, '/' or '\' separated.
  DiscFixture& file(std::string_view path, std::string_view content);
  DiscFixture& media_key(std::string key);
  DiscFixture& cdtext(std::vector<uint8_t> bytes);
  DiscFixture& identity(std::string vendor, std::string product, std::string revision);
  DiscFixture& lengths_to_end();

  // Writes the descriptor; returns the fixture folder.
  std::filesystem::path write();
  const platform::media::DiscDescriptor& descriptor() const { return d_; }

 private:
  std::filesystem::path folder_;
  platform::media::DiscDescriptor d_;
  uint32_t next_ = platform::media::kLeadInFrames;
};

// An audio CD with tracks of the given lengths in seconds.
std::filesystem::path audio_cd(const std::filesystem::path& folder,
                               const std::vector<double>& seconds, std::string media_key = "");
// A data disc (one data track) holding the given files.
std::filesystem::path data_disc(const std::filesystem::path& folder,
                                const std::vector<std::pair<std::string, std::string>>& files);
// A Video CD: an ISO track with the "VCD" folder (INFO.VCD, ENTRIES.VCD hold
// placeholders unless `files` gives them) and one MPEG track per length, each with its
// "MPEGAV\AVSEQnn.DAT".
std::filesystem::path video_cd(const std::filesystem::path& folder,
                               const std::vector<double>& seconds,
                               const std::vector<std::pair<std::string, std::string>>& files = {});
// A CD Extra: audio tracks, then the data session holding the files.
std::filesystem::path cd_extra(const std::filesystem::path& folder,
                               const std::vector<double>& seconds,
                               const std::vector<std::pair<std::string, std::string>>& files);
// A DVD-Video tree: VIDEO_TS (VIDEO_TS.IFO, VTS_01_0.IFO, VTS_01_1.VOB) and AUDIO_TS.
std::filesystem::path dvd_video(const std::filesystem::path& folder,
                                const std::vector<std::pair<std::string, std::string>>& files = {});

// An audio CD image: "<folder>/disc.cue" and its "disc.bin" (raw 2352-byte sectors of
// 44.1 kHz 16-bit stereo), tracks of the given lengths in seconds laid out as audio_cd
// lays them out, with the same descriptor in "<folder>/disc.info" so the image can also
// go into a simulated drive. Track n holds a tone of 110·n Hz. Returns the folder.
std::filesystem::path cd_image(const std::filesystem::path& folder,
                               const std::vector<double>& seconds);
// The sound of track `track` (1-based) of such an image, as its bin file holds it.
std::vector<uint8_t> cd_image_track(const std::filesystem::path& folder, int track);

}  // namespace testkit
