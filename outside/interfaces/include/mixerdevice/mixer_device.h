// The mixer device object: an outside automation object through which the volume panel,
// the players, the launcher bar, the MD player and the FM tuner read and set the levels
// and muting of the sound card's lines. Every call is by dispatch id with 32-bit
// arguments (a line name is text) and answers 1 for success, 0 for failure, as a 32-bit
// integer (so a caller that asks for a BOOL gets TRUE/FALSE, one that asks for a long
// gets exactly 1). Out arguments are 32-bit integers or booleans by reference.
//
// Levels are 0..65535 on the lines' own volume controls. The level reads (23 to 26 and
// 38) answer the level itself, the first channel's value, in their fourth out argument:
// a 32-bit argument cannot carry the address of the values.
#pragma once

#include "platform/com/guid.h"

namespace outside::mixerdevice {

inline constexpr CLSID CLSID_MixerDevice =
    platform::com::guid("{A936938D-0400-11D2-9F63-08002BE739EB}");

// Dispatch ids. "Main" is the speakers (component type 4), "CD" the compact disc (4101),
// "WAVE" wave out (4104), "MIDI" the synthesizer (4100).
enum Dispid : int {
  kOpen = 2,       // (long mixer, long window): notices of changes go to the window
  kMainMuted = 3,  // (out muted)
  kCdMuted = 4,    // (out muted)
  kWaveMuted = 5,  // (out muted)
  kMainMuteOff = 6,
  kMainMuteOn = 7,
  kCdMuteOff = 8,
  kCdMuteOn = 9,
  kWaveMuteOff = 10,
  kWaveMuteOn = 11,
  kMidiMuteOff = 12,
  kMidiMuteOn = 13,
  kMidiMuted = 14,      // (out muted)
  kMainSetVolume = 15,  // (long left, long right)
  kCdSetVolume = 16,
  kWaveSetVolume = 17,
  kVolumeRange = 18,  // (out minimum, out maximum) of Main
  kMidiSetVolume = 22,
  kCdVolume = 23,  // (out channels, out items, out element size, out level)
  kMainVolume = 24,
  kWaveVolume = 25,
  kMidiVolume = 26,
  kRecordSoundAndMidi = 27,  // the recording takes the synthesizer and wave out
  kRecordCd = 28,            // the recording takes the compact disc
  kAnalyzerLinkEnd = 30,     // (no effect)
  kAnalyzerLinkStart = 31,   // (no effect)
  kMuteOn = 33,              // (long component type)
  kMuteOff = 34,             // (long component type)
  kMuted = 35,               // (long component type, out muted)
  kNamedMute = 36,           // (text line, bool on)
  kNamedVolumeRange = 37,    // (text line, out minimum, out maximum)
  kNamedVolume = 38,         // (text line, out channels, out items, out element size, out level)
  kNamedSetVolume = 39,      // (text line, long left, long right)
  kNamedMuted = 40,          // (text line, out muted)
};

}  // namespace outside::mixerdevice
