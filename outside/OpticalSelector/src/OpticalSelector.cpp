// Optical selector stand-in: the state and the lock are one state of the home ("state
// locked", 0 0 at first); every call is logged ("OpticalSelector" call log).
#include "outside/OpticalSelector.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "outside/calllog.h"

namespace {

constexpr const char* kComponent = "OpticalSelector";

struct Selector {
  int state = 0;
  int locked = 0;
};

Selector Load() {
  Selector s, read;
  std::istringstream in(outside::read_state(kComponent));
  if (in >> read.state >> read.locked) s = read;
  return s;
}

void Store(const Selector& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %d", s.state, s.locked);
  outside::write_state(kComponent, text);
}

}  // namespace

extern "C" {

BOOL OptSelLock(int lock) {
  Selector s = Load();
  s.locked = lock ? 1 : 0;
  Store(s);
  outside::log_call(kComponent, "OptSelLock(" + std::to_string(lock) + ") = 1");
  return TRUE;
}

BOOL SetOptSelState(int state, int flag) {
  Selector s = Load();
  s.state = state;
  Store(s);
  outside::log_call(kComponent, "SetOptSelState(" + std::to_string(state) + ", " +
                                    std::to_string(flag) + ") = 1");
  return TRUE;
}

BOOL GetOptSelState(int* state) {
  if (!state) return FALSE;
  *state = Load().state;
  outside::log_call(kComponent, "GetOptSelState() = 1 (" + std::to_string(*state) + ")");
  return TRUE;
}

}  // extern "C"
