/*
 * Reduces a table of contents in frames to the record and track times a changer would report, then
 * packs these into 16 bytes and prints them as hexadecimal. Drive and changer keys agree because
 * both pass through toc_key_bytes, including its cut at a zero byte.
 */
#include "outside/disc_key.h"

namespace discstamp {

KeyBytes toc_key_bytes(const TocRecord& record, const std::vector<TrackTime>& tracks) {
  // The record is copied as a string: copying stops at the first zero byte.
  TocRecord p{};
  for (size_t i = 0; i < p.size() && record[i] != 0; ++i) p[i] = record[i];
  KeyBytes k{};
  for (size_t i = 0; i < 4; ++i) k[i] = p[i + 1];
  int n = p[1];
  // Track 5 fills k[12] and k[13], so the last two bytes stay 0. The limit is the last track
  // number: audio tracks 2 to 4 give n = 4, and the fourth time, being absent, counts as 0:00.
  for (int i = 1; i <= 5 && i <= n; ++i) {
    TrackTime t = static_cast<size_t>(i - 1) < tracks.size() ? tracks[static_cast<size_t>(i - 1)]
                                                             : TrackTime{};
    k[static_cast<size_t>(2 * i + 2)] = t.minutes;
    k[static_cast<size_t>(2 * i + 3)] = t.seconds;
  }
  return k;
}

std::string key_text(const KeyBytes& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(32);
  for (uint8_t b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

namespace {

// The last track ends at the lead-out. An end at or before the start gives 0 instead of wrapping
// around.
uint32_t track_frames(const Toc& toc, size_t i) {
  uint32_t end = i + 1 < toc.starts.size() ? toc.starts[i + 1] : toc.leadout;
  return end > toc.starts[i] ? end - toc.starts[i] : 0;
}

}  // namespace

TocRecord toc_record(const Toc& toc) {
  TocRecord r{};
  if (toc.starts.empty()) return r;
  // Playing time runs from the first track, not from address 0: a start of 150 and a lead-out of
  // 62195 leave 62045 frames, stored as 13, 47, 20.
  uint32_t total = toc.leadout > toc.starts.front() ? toc.leadout - toc.starts.front() : 0;
  r[0] = static_cast<uint8_t>(toc.first_track);
  r[1] = static_cast<uint8_t>(toc.last_track());
  r[2] = static_cast<uint8_t>(total / 4500);
  r[3] = static_cast<uint8_t>(total / 75 % 60);
  r[4] = static_cast<uint8_t>(total % 75);
  return r;
}

std::vector<TrackTime> track_times(const Toc& toc) {
  std::vector<TrackTime> times;
  for (size_t i = 0; i < toc.starts.size(); ++i) {
    // Leftover frames are dropped: 18390 frames become 4:05.
    uint32_t f = track_frames(toc, i);
    times.push_back({static_cast<uint8_t>(f / 4500), static_cast<uint8_t>(f / 75 % 60)});
  }
  return times;
}

std::string audio_cd_key(const Toc& toc) {
  return key_text(toc_key_bytes(toc_record(toc), track_times(toc)));
}

}  // namespace discstamp
