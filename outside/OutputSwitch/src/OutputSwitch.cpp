// OutputSwitch stand-in: the three switches and the lock are one state of the home
// ("sw1 sw2 sw3 locked", 5 0 0 0 at first), so every program sees the same switch; every
// call is logged ("OutputSwitch" call log).
#include "outside/OutputSwitch.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "outside/calllog.h"
#include "platform/ui.h"

namespace {

// Keeps three switch values and a lock flag as one line of text and offers them through C calls
// that need an open driver handle. A setter checks the handle, loads the whole state, changes its
// own part and stores everything back, so the values it was not given survive. The open handles
// live in this process, guarded by g_mu, while the switch values go through read_state and
// write_state.
constexpr const char* kComponent = "OutputSwitch";

struct Switches {
  int sw[3] = {5, 0, 0};
  int locked = 0;
};

// Parses into a separate object, so text that is empty or cut short gives the defaults as a whole:
// "7 1" fails at the third number and yields 5 0 0 0, not 7 1 0 0.
Switches Load() {
  Switches s;
  std::istringstream in(outside::read_state(kComponent));
  Switches read;
  if (in >> read.sw[0] >> read.sw[1] >> read.sw[2] >> read.locked) s = read;
  return s;
}

void Store(const Switches& s) {
  // Four ints of at most 11 characters, three spaces and the terminator need 48 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", s.sw[0], s.sw[1], s.sw[2], s.locked);
  outside::write_state(kComponent, text);
}

std::mutex g_mu;
std::set<DWORD> g_open;
DWORD g_next = 0x5100;

bool IsOpen(DWORD driver) {
  std::lock_guard lk(g_mu);
  return g_open.count(driver) != 0;
}

BOOL Logged(const std::string& call, BOOL result) {
  outside::log_call(kComponent, call + " = " + std::to_string(result));
  return result;
}

}  // namespace

extern "C" {

DWORD QelSNDOUTOpenDriver(HWND window, int value) {
  DWORD handle = 0;
  if (window && IsWindow(window)) {
    std::lock_guard lk(g_mu);
    // Numbering starts above 0, because 0 tells the caller that opening failed.
    handle = g_next++;
    g_open.insert(handle);
  }
  // Logs 1 instead of the handle, so the line does not vary with earlier opens.
  outside::log_call(kComponent, "QelSNDOUTOpenDriver(" + std::to_string(value) +
                                    ") = " + std::to_string(handle ? 1 : 0));
  return handle;
}

BOOL QelSNDOUTCloseDriver(DWORD driver) {
  std::lock_guard lk(g_mu);
  // Erasing doubles as the check, so a second close gives FALSE. IsOpen must not be called here:
  // it locks g_mu again, which is not recursive.
  return Logged("QelSNDOUTCloseDriver()", g_open.erase(driver) ? TRUE : FALSE);
}

BOOL QelSNDOUTSetSW1(DWORD driver, int value, int flag) {
  const std::string call =
      "QelSNDOUTSetSW1(" + std::to_string(value) + ", " + std::to_string(flag) + ")";
  if (!IsOpen(driver)) return Logged(call, FALSE);
  Switches s = Load();
  s.sw[0] = value;
  Store(s);
  return Logged(call, TRUE);
}

BOOL QelSNDOUTSetSWsEx(DWORD driver, int sw1, int sw2, int sw3, int flag) {
  const std::string call = "QelSNDOUTSetSWsEx(" + std::to_string(sw1) + ", " + std::to_string(sw2) +
                           ", " + std::to_string(sw3) + ", " + std::to_string(flag) + ")";
  if (!IsOpen(driver)) return Logged(call, FALSE);
  Switches s = Load();
  s.sw[0] = sw1;
  s.sw[1] = sw2;
  s.sw[2] = sw3;
  Store(s);
  return Logged(call, TRUE);
}

BOOL QelSNDOUTGetSWsEx(DWORD driver, int* switches, int flag) {
  const std::string call = "QelSNDOUTGetSWsEx(" + std::to_string(flag) + ")";
  // The caller's array must have room for three ints.
  if (!IsOpen(driver) || !switches) return Logged(call, FALSE);
  const Switches s = Load();
  for (int i = 0; i < 3; ++i) switches[i] = s.sw[i];
  return Logged(call, TRUE);
}

BOOL QelSNDOUTLockSWs(DWORD driver, int lock, int flag) {
  const std::string call =
      "QelSNDOUTLockSWs(" + std::to_string(lock) + ", " + std::to_string(flag) + ")";
  if (!IsOpen(driver)) return Logged(call, FALSE);
  Switches s = Load();
  s.locked = lock;
  Store(s);
  return Logged(call, TRUE);
}

}  // extern "C"
