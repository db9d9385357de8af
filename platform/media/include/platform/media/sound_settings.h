// Which sound devices the programs of this home use: the machine's through ALSA (the
// default; the default ALSA device reaches PipeWire or PulseAudio through their ALSA
// plugins), simulated ones (tests, machines without sound), or none.
//
// The choice lives in the registry, so every program of the home sees the same devices:
// HKCU "Software\Zentaro\Sound"
//   "Backend"        "alsa" (also when missing), "simulated" or "none"
//   "AlsaConfig"     an ALSA configuration text used in place of the system's (so a test
//                    can name a device made of ALSA's own plugins, a file for example)
//   "AlsaPlayback", "AlsaCapture", "AlsaMixer"   device names (default "default")
//   "CdAudio", "Sequencer", "MPEGVideo"  "real" (also when missing) or "simulated":
//                    whether these MCI devices make their sound and pictures (a disc
//                    read, a MIDI file synthesized, a video file through the filter graph)
//                    or only keep time, as on a machine without the drive or synthesizer
// and for the simulated devices the subkeys "Simulated\Input0", "Simulated\Input1", ...
// and "Simulated\Output0", ... with the values of SimulatedDevice below. Without any
// subkey the simulated backend has one input and one output that can do everything.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform::media::sound {

enum class Backend { Alsa, Simulated, None };

struct AlsaSettings {
  std::string config;  // empty: the system's configuration
  std::string playback = "default";
  std::string capture = "default";
  std::string mixer = "default";
};

// A simulated device ("Name", "Formats", "Channels", "Source", "Fail").
struct SimulatedDevice {
  std::string name;
  DWORD formats = 0xFFF;  // the WAVE_FORMAT_* bits its capabilities list
  WORD channels = 2;
  // An input records one of
  //   "silence"
  //   "sine <hertz> [<amplitude 0..1, default 0.5>]"
  //   "wav <native path>"   (the file's sound over and over, converted to what is asked)
  // An output appends everything written to it to the native file named here ("" keeps
  // nothing), in the format its stream was opened with.
  std::string source = "silence";
  // The call that fails on this device: "caps", "open", "start", "add" (every add) or
  // "add <n>" (the adds after the first n). An output: "gone <ms>" (the device disappears
  // once it has played that long: writes and drains return, failed() answers true). Empty:
  // none.
  std::string fail;
};

enum class DeviceMode { Real, Simulated };

struct Settings {
  Backend backend = Backend::Alsa;
  AlsaSettings alsa;
  std::vector<SimulatedDevice> inputs;
  std::vector<SimulatedDevice> outputs;
  DeviceMode cdaudio = DeviceMode::Real;
  DeviceMode sequencer = DeviceMode::Real;
  DeviceMode mpegvideo = DeviceMode::Real;
};

// The settings as they stand (the simulated devices filled in with the defaults when
// none are listed).
Settings read_settings();
// Replaces the settings of this home (for tests and tools).
void write_settings(const Settings& settings);

}  // namespace platform::media::sound
