// The simulated FM tuner unit behind the driver stand-ins: its state is kept in the file
// "tuner" of $ZENTARO_HOME/outside/fmtuner (one "key value" line each), so that a test, or
// the program in another process, sees and sets it; every driver call is logged, one line
// each, to the file "calls" beside it.
//
//   band 1                    0: 87.5-108.0 MHz, 1: 76.0-90.0 MHz
//   frequency 80.0            tuned now
//   tunings 3                 how often the unit was tuned (a frequency, a preset, a scan)
//   stereo 1
//   status 7                  the status word (bits 0..2 the signal level)
//   channel 0                 the preset tuned now (0: none)
//   preset 3 80.0 TOKYO FM    a preset of the unit: channel, frequency, name
//   error 0                   the last error code
//   fail QelFMSetPresetChannel 3 5   the call fails with that code, 5 times (-1: always)
//   md_reason 0               why a start of recording to MD fails (with a fail rule)
//   md_time 74 30             the time a recording can take (minutes, seconds)
//   md_recording 0
//   md_notice 3 10            after 10 s of recording the recording ends with notice 3
//   stations 80.0 81.3        what a scan finds (else the presets' frequencies)
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "platform/ui/types.h"

namespace fmunit {

struct Preset {
  float mhz = 0.0f;
  std::string name;
};

struct Failure {
  std::string call;
  int code = 0;
  int count = -1;
};

struct State {
  int band = 1;
  float frequency = 80.0f;
  int tunings = 0;
  int stereo = 1;
  DWORD status = 7;
  int channel = 0;
  std::array<Preset, 8> presets;
  int error = 0;
  std::vector<Failure> failures;
  int md_reason = 0;
  int md_minutes = 74, md_seconds = 0;
  int md_recording = 0;
  std::vector<std::pair<int, int>> md_notices;  // (notice, after seconds)
  std::vector<float> stations;
};

// $ZENTARO_HOME/outside/fmtuner (made when missing).
std::filesystem::path Dir();
State Read();
// Runs `change` on the state under the unit's lock and writes it back.
void Update(const std::function<void(State&)>& change);
// One line of the call log.
void Log(const std::string& line);
// Whether `call` fails now by a fail rule (using one of its count): the last error becomes
// the rule's code. Otherwise the last error stays as it was.
bool Fails(State& state, const std::string& call);

// The preset memory's calls, shared by BandDriver and StationMemory (`library` names the
// one called in the log). Results as the driver calls answer them.
int SetCurrentPresetChannel(const char* library, int channel);
int GetCurrentPresetChannel(const char* library, int* channel);
int SetPresetChannel(const char* library, int channel, float mhz, const char* name);
int GetPresetChannel(const char* library, int channel, float* mhz, char* name);

// Posts a registered message to a window.
void Notify(HWND window, const char* message, WPARAM w, LPARAM l);

// The handles the drivers give out.
inline constexpr DWORD kTunerHandle = 0x7401;
inline constexpr DWORD kPresetHandle = 0x7402;
inline constexpr DWORD kAirDataHandle = 0x7403;
// The error code of a call with a handle the library did not give out.
inline constexpr int kBadHandle = 3;
// ... with an argument out of range.
inline constexpr int kBadValue = 4;

// Sets the last error code (for a refused handle or argument).
void SetError(int code);

}  // namespace fmunit
