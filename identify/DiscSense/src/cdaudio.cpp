// The CD audio device's answers for a simulated drive, read from the disc descriptor:
// the number of tracks, the disc's length (lead-out less the first track's start) and
// each track's length; a drive with the lengths-to-end fault reports every track's time
// to the end of the disc instead.
#include "cdaudio.h"

#include "platform/media/drives.h"

namespace identify::cdaudio {

namespace media = platform::media;

namespace {

constexpr DWORD kInvalidDeviceName = 263;
constexpr DWORD kDeviceNotReady = 276;
constexpr DWORD kOutOfRange = 282;

DWORD msf(uint32_t frames) {
  return (frames / 4500 & 0xFF) | ((frames / 75 % 60) << 8) | ((frames % 75) << 16);
}

}  // namespace

Device::~Device() = default;

DWORD Device::Open(const std::string& drive) {
  char letter = media::drive_letter_of(drive);
  if (!letter || !media::is_optical_drive(letter)) return kInvalidDeviceName;
  id_ = static_cast<UINT>(letter);
  open_ = true;
  return 0;
}

namespace {

std::unique_ptr<media::DiscSource> disc_of(UINT id) { return media::disc_in(static_cast<char>(id)); }

}  // namespace

DWORD Device::Tracks(DWORD& count) {
  auto disc = open_ ? disc_of(id_) : nullptr;
  if (!disc) return kDeviceNotReady;
  count = static_cast<DWORD>(disc->descriptor().tracks.size());
  return 0;
}

DWORD Device::DiscLength(DWORD& out) {
  auto disc = open_ ? disc_of(id_) : nullptr;
  if (!disc || disc->descriptor().tracks.empty()) return kDeviceNotReady;
  const media::DiscDescriptor& d = disc->descriptor();
  uint32_t start = d.tracks.front().start;
  out = msf(d.leadout > start ? d.leadout - start : 0);
  return 0;
}

DWORD Device::TrackLength(int track, DWORD& out) {
  auto disc = open_ ? disc_of(id_) : nullptr;
  if (!disc) return kDeviceNotReady;
  const media::DiscDescriptor& d = disc->descriptor();
  auto start = d.track_start(track);
  auto length = d.track_length(track);
  if (!start || !length) return kOutOfRange;
  out = msf(d.lengths_to_end ? d.leadout - *start : *length);
  return 0;
}

}  // namespace identify::cdaudio
