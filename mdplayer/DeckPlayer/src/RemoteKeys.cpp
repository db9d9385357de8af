/*
 * Splits a packed key record into its fields and maps them to one action, keeping no state. The
 * tests run from the general to the particular: source device, then track numbers, then the single
 * key codes, so an earlier match hides the later ones.
 */
#include "RemoteKeys.h"

namespace deckplayer {

RemoteKey DecodeRemoteKey(uint32_t record) {
  RemoteKey key;
  const int device = static_cast<int>((record >> 24) & 0x0F);
  const int press = static_cast<int>((record >> 16) & 0xFF);
  const int flag = static_cast<int>((record >> 8) & 0xFF);
  const int code = static_cast<int>(record & 0xFF);
  // The untouched default goes back: no action and forThisProgram false.
  if (device == 1 || device == 3) return key;
  key.forThisProgram = true;
  // Tested before the range check below, so with flag 1 the code is a track number whatever its
  // value: 27 is track 27, not Play. Without the flag just 1 to 9 count as tracks.
  if (flag == 1 || (code >= 1 && code <= 9)) {
    key.action = RemoteAction::kPlayTrack;
    key.track = code;
    return key;
  }
  // From here on a key without an action still has forThisProgram set, which sets it apart from
  // another device's key.
  if (code == 0 || code > 136) return key;
  switch (code) {
    case 25: key.action = RemoteAction::kPrevious; break;
    case 26: key.action = RemoteAction::kNext; break;
    case 27: key.action = RemoteAction::kPlay; break;
    case 28:
    // The search keys alone look at `press`: 1 starts the search, 2 ends it, and another value
    // gives no action. The other keys give their action for whatever `press` holds.
    case 29:
      if (press == 1)
        key.action = code == 28 ? RemoteAction::kFastRewind : RemoteAction::kFastForward;
      else if (press == 2)
        key.action = RemoteAction::kEndSearch;
      break;
    case 30: key.action = RemoteAction::kRecord; break;
    case 31: key.action = RemoteAction::kStop; break;
    case 32: key.action = RemoteAction::kPause; break;
    case 39: key.action = RemoteAction::kNextTimeMode; break;
    default: break;
  }
  return key;
}

}  // namespace deckplayer
