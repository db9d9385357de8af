// StationMemory stand-in: the tuner unit's preset memory, with a handle of its own, over
// the simulated unit of outside/BandDriver.
#include <string>

#include "fmdrivers/fm_drivers.h"
#include "fmunit/unit_state.h"

namespace {

// Puts a handle check in front of the preset functions of fmunit, which holds the unit's state;
// nothing is stored here. Each preset call passes kLibrary along and returns 0 when the handle is
// wrong.
constexpr const char* kLibrary = "StationMemory";

// One fixed handle serves every caller, so opening twice gives the same value. A wrong one also
// sets kBadHandle as the error.
bool Mine(DWORD handle) {
  if (handle == fmunit::kPresetHandle) return true;
  fmunit::SetError(fmunit::kBadHandle);
  return false;
}

}  // namespace

extern "C" {

DWORD QelDIVozoraOpenDriver(HWND, DWORD timeout_ms) {
  int ok = 0;
  // The failure check needs the state, so it runs inside Update and hands its result out through
  // ok.
  fmunit::Update([&](fmunit::State& s) { ok = fmunit::Fails(s, "QelDIVozoraOpenDriver") ? 0 : 1; });
  fmunit::Log(std::string(kLibrary) + " QelDIVozoraOpenDriver " + std::to_string(timeout_ms));
  return ok ? fmunit::kPresetHandle : 0;
}

int QelDIVozoraCloseDriver(DWORD handle) {
  // Logged before the check, so refused closes appear too.
  fmunit::Log(std::string(kLibrary) + " QelDIVozoraCloseDriver " + std::to_string(handle));
  return Mine(handle) ? 1 : 0;
}

int QelFMSetCurrentPresetChannel(DWORD handle, int channel, DWORD) {
  return Mine(handle) ? fmunit::SetCurrentPresetChannel(kLibrary, channel) : 0;
}
int QelFMGetCurrentPresetChannel(DWORD handle, int* channel, DWORD) {
  return Mine(handle) ? fmunit::GetCurrentPresetChannel(kLibrary, channel) : 0;
}
int QelFMSetPresetChannel(DWORD handle, int channel, float mhz, const char* name, DWORD) {
  return Mine(handle) ? fmunit::SetPresetChannel(kLibrary, channel, mhz, name) : 0;
}
int QelFMGetPresetChannel(DWORD handle, int channel, float* mhz, char* name, DWORD) {
  return Mine(handle) ? fmunit::GetPresetChannel(kLibrary, channel, mhz, name) : 0;
}
}
