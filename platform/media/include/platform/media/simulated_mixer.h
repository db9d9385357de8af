// The simulated mixer: one mixer device whose lines, controls and values live in the home
// ($ZENTARO_HOME/sound/mixer.state), so every program of the home sees the same levels and
// hears of every change, as with a sound card. It is the mixer of the "simulated" sound
// backend (platform/media/sound_settings.h).
//
// Without a table of its own the home gets the default table below on first use. Control
// ids are those of the table; the default's are fixed (the FM line's volume is 18 and its
// mute 28, as the tuner expects of its notices).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform::media::sound {

struct MixerControlDesc {
  DWORD id = 0;  // unique in the mixer; 0 takes the next free number
  DWORD type = 0;
  DWORD flags = 0;  // MIXERCONTROL_CONTROLF_UNIFORM, _MULTIPLE (the items are the sources
                    // of the control's destination)
  std::string short_name, name;
  LONG minimum = 0, maximum = 0;
  DWORD steps = 0;
  // channels (1 when uniform) x items values; missing ones read as 0.
  std::vector<LONG> values;
};

struct MixerLineDesc {
  DWORD component_type = 0;
  DWORD channels = 2;
  std::string short_name, name;
  DWORD target_type = 0;
  std::vector<MixerControlDesc> controls;
  std::vector<MixerLineDesc> sources;  // of a destination
};

struct MixerDesc {
  std::string name = "Simulated mixer";
  std::vector<MixerLineDesc> destinations;  // none: the home has no mixer
};

// Speakers (volume 11, mute 21) with the sources Wave (12, 22), SW Synth (13, 23), CD Audio
// (14, 24), Line In (15, 25), Microphone (16, 26), PC Speaker (17, 27), FM (auxiliary, 18,
// 28) and MD (analog, 19, 29); and the recording (wave in: volume 30, recording source 31,
// a mixer control over its sources CD Audio, SW Synth, Wave, Line In, Microphone, MD).
// Volumes 0..65535 in two channels, set to 49,152; mutes off; CD Audio recorded.
MixerDesc default_simulated_mixer();

// Replaces the home's table (values included); windows that opened the mixer hear of the
// change of every line.
void set_simulated_mixer(const MixerDesc& desc);
// The table as it stands, values included.
MixerDesc simulated_mixer();

}  // namespace platform::media::sound
