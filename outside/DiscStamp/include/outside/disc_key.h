// The identity key of an audio CD, made from its table of contents.
//
// A CD changer answers a disc's table of contents as a record whose bytes p0..p5 are the
// first track, the last track, the disc's playing time in minutes, seconds and frames,
// and 0; and each track's length as minutes and seconds. The launcher bar turns those
// into 16 key bytes and 32 lower-case hexadecimal digits; the media key library forms
// the key of an audio CD in a drive the same way, so a disc registered from a drive is
// found again when it sits in a changer, and the other way round.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace discstamp {

struct TrackTime {
  uint8_t minutes = 0;
  uint8_t seconds = 0;
};

using TocRecord = std::array<uint8_t, 6>;
using KeyBytes = std::array<uint8_t, 16>;

// The key bytes from a TOC record and the track times (tracks[0] is track 1):
// the record is taken as a zero-terminated string (a zero byte also zeroes every byte
// behind it); k0..k3 = p1..p4; for tracks i = 1..5 (fewer when the disc has fewer, p1
// being the number of tracks) k(2i+2) = minutes and k(2i+3) = seconds of track i; the
// rest 0. A track time missing from `tracks` counts as 0:00.
KeyBytes toc_key_bytes(const TocRecord& record, const std::vector<TrackTime>& tracks);

// The 16 bytes as 32 lower-case hexadecimal digits, high nibble first.
std::string key_text(const KeyBytes& bytes);

// A table of contents in frames (75 a second): the start address of each track, from
// the first track on, and the lead-out address.
struct Toc {
  int first_track = 1;
  std::vector<uint32_t> starts;
  uint32_t leadout = 0;
  int last_track() const { return first_track + static_cast<int>(starts.size()) - 1; }
};

// What a changer answers for this table of contents: the record and the track times
// (whole minutes and seconds of each track's length).
TocRecord toc_record(const Toc& toc);
std::vector<TrackTime> track_times(const Toc& toc);

// The key text of an audio CD: key_text(toc_key_bytes(toc_record(toc), track_times(toc))).
std::string audio_cd_key(const Toc& toc);

}  // namespace discstamp
