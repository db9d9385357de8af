// Each window set is subclassed: every mouse move asks the window layer to report the
// pointer's leaving (TrackMouseEvent), and the report is turned into the window's message.
#include "outside/PointerTrap.h"

#include <map>
#include <mutex>

namespace {

// Puts its own procedure in front of a window's, and keeps the replaced procedure and the wanted
// message for each window in g_traps. PointerTrap_Set must come first, since choosing a message
// fails for an unknown window; PointerTrap_Release ends the watch.
struct Trap {
  WNDPROC previous = nullptr;
  UINT message = 0;
};

std::mutex g_mutex;
std::map<HWND, Trap> g_traps;

// Returns a copy, so trap_proc calls other procedures without holding g_mutex.
Trap find(HWND window) {
  std::lock_guard lock(g_mutex);
  auto it = g_traps.find(window);
  return it == g_traps.end() ? Trap{} : it->second;
}

LRESULT trap_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const Trap trap = find(window);
  if (message == WM_MOUSEMOVE) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = window;
    // A leave request is used up by one report, so each move renews it.
    TrackMouseEvent(&tme);
  } else if (message == WM_MOUSELEAVE && trap.message) {
    PostMessage(window, trap.message, 0, 0);
  }
  if (!trap.previous) return DefWindowProc(window, message, wparam, lparam);
  return CallWindowProc(trap.previous, window, message, wparam, lparam);
}

}  // namespace

extern "C" {

int PointerTrap_Set(HWND window) {
  if (!IsWindow(window)) return 0;
  std::lock_guard lock(g_mutex);
  // Subclassing twice would save trap_proc as its own predecessor and recurse without end.
  if (g_traps.count(window)) return 1;
  Trap trap;
  trap.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
  g_traps[window] = trap;
  SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&trap_proc));
  return 1;
}

int PointerTrap_MessageGoOutMouse(HWND window, UINT message) {
  std::lock_guard lock(g_mutex);
  auto it = g_traps.find(window);
  if (it == g_traps.end()) return 0;
  it->second.message = message;
  return 1;
}

int PointerTrap_Release(HWND window) {
  std::lock_guard lock(g_mutex);
  auto it = g_traps.find(window);
  if (it == g_traps.end()) return 0;
  // Restores only while trap_proc is still the window's procedure, so a later subclass is not cut
  // off.
  if (IsWindow(window) &&
      GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&trap_proc))
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
  g_traps.erase(it);
  return 1;
}

}  // extern "C"
