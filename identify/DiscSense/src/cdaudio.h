// The track table of an audio disc as the CD audio device reports it, in its packed
// minutes-seconds-frames form (minutes in byte 0, seconds in byte 1, frames in byte 2).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace identify::cdaudio {

class Device {
 public:
  // Opens the device of the drive ("D:"); 0 or an MCI error.
  DWORD Open(const std::string& drive);
  ~Device();
  DWORD Tracks(DWORD& count);
  DWORD DiscLength(DWORD& msf);
  DWORD TrackLength(int track, DWORD& msf);

 private:
  UINT id_ = 0;
  bool open_ = false;
};

}  // namespace identify::cdaudio
