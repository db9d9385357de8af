// The mixer object: reads and sets the volume, the mute switch and the on/off switch of a
// line of the sound card's mixer, the line named by its component type (destinations 0 to
// 8, sources 4096 to 4106), and opens a mixer with notices of its changes to a window.
//
// Every member answers S_OK on success and S_FALSE on any failure (as the HRESULT of
// IDispatch::Invoke); none raises an error. Arguments are 32-bit integers; outputs are
// 32-bit integers by reference. Every look-up, read and write is on the first mixer; the
// mixer a caller selects only carries the change notices to its window.
#pragma once

#include "platform/com/guid.h"

namespace audio::faderhub {

inline constexpr CLSID CLSID_KovaPlexoraMixer =
    platform::com::guid("{556E2F46-0FBF-11D2-9F71-08002BE739EB}");
inline constexpr IID IID_IPlexoraMixerDevice2 =
    platform::com::guid("{556E2F45-0FBF-11D2-9F71-08002BE739EB}");
inline constexpr GUID LIBID_FADERHUBLib =
    platform::com::guid("{556E2F36-0FBF-11D2-9F71-08002BE739EB}");

inline constexpr const char kProgId[] = "KovaPlexoraMixer.PlexoraMixerDevice2.1";
inline constexpr const char kVersionIndependentProgId[] = "KovaPlexoraMixer.PlexoraMixerDevice2";
inline constexpr const char kClassDescription[] = "KovaPlexoraMixer Class";

enum Dispid : int {
  kMuteOff = 1,             // (long component type)
  kMuteOn = 2,              // (long component type)
  kGetMinMaxVolume = 3,     // (long component type, out minimum, out maximum)
  kGetVolume = 4,           // (long component type, out channels, out items per channel,
                            //  out element size, out data): see below
  kIsMuted = 5,             // (long component type, out muted: 1 or 0)
  kSelectMixerDevice = 6,   // (long mixer id, long window)
  kSetVolume = 7,           // (long component type, long left, long right)
  kGetSelectedMixerID = 8,  // (out mixer id)
  kIsOn = 9,                // (long component type, out on: 1 or 0)
  kOn = 10,                 // (long component type)
  kOff = 11,                // (long component type)
};

// GetVolume's data output: a 32-bit argument cannot carry the address of the values, so it
// receives the first channel's value itself (as the mixer device object answers its level
// reads). It stays 0 when a channel has more than one item, and the call answers S_FALSE.

}  // namespace audio::faderhub
