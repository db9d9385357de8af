// Packed positions and lengths: one 32-bit value, byte 0 the track number (or 0), byte 1
// minutes, byte 2 seconds, byte 3 frames of 1/75 second.
#pragma once

#include "platform/types.h"

namespace orvex {

constexpr int PackedTrack(DWORD p) { return static_cast<int>(p & 0xFF); }
constexpr int PackedMinutes(DWORD p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int PackedSeconds(DWORD p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int PackedFrames(DWORD p) { return static_cast<int>((p >> 24) & 0xFF); }
// Whole seconds: minutes × 60 + seconds, frames left out.
constexpr int WholeSeconds(DWORD p) { return PackedMinutes(p) * 60 + PackedSeconds(p); }
constexpr DWORD Pack(int track, int minutes, int seconds, int frames) {
  return static_cast<DWORD>(track & 0xFF) | static_cast<DWORD>(minutes & 0xFF) << 8 |
         static_cast<DWORD>(seconds & 0xFF) << 16 | static_cast<DWORD>(frames & 0xFF) << 24;
}
// A number of whole seconds with the track byte and the frames of `like`.
constexpr DWORD PackSecondsLike(DWORD like, int seconds) {
  return (like & 0xFF000000u) | (like & 0xFF) | static_cast<DWORD>((seconds / 60) & 0xFF) << 8 |
         static_cast<DWORD>((seconds % 60) & 0xFF) << 16;
}

}  // namespace orvex
