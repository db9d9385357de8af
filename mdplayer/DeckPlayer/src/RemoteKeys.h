// The keys of the PC's remote control as the MD player takes them: the fields of a key
// record (the "EntPCRC" message's lParam) and what each key asks for.
#pragma once

#include <cstdint>

namespace deckplayer {

enum class RemoteAction {
  kNone,       // not for this program, or no action
  kPlayTrack,  // the track of `track`
  kPrevious,
  kNext,
  kPlay,
  kFastRewind,   // pressed
  kFastForward,  // pressed
  kEndSearch,    // a search key released
  kRecord,
  kStop,
  kPause,
  kNextTimeMode,
};

struct RemoteKey {
  RemoteAction action = RemoteAction::kNone;
  int track = 0;
  // False for a key of another device (1 or 3): the window is not even brought forward.
  bool forThisProgram = false;
};

// Bits 24-27 the source device, 16-23 the action (1 pressed, 2 released), 8-15 a flag
// byte (1: the key code is a track number), 0-7 the key code.
RemoteKey DecodeRemoteKey(uint32_t record);

}  // namespace deckplayer
