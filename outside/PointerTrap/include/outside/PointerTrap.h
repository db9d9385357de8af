// The outside mouse-hook library: once a window is set and given a message, that message
// is posted to it (wParam 0, lParam 0) each time the pointer leaves the window.
#pragma once

#include "platform/ui.h"

extern "C" {
int PointerTrap_Set(HWND window);
int PointerTrap_MessageGoOutMouse(HWND window, UINT message);
int PointerTrap_Release(HWND window);
}

namespace outside {
// The name of the message the screen windows ask for.
inline constexpr const char* kMessageGoOutMouse = "MessageGoOutMouse";
}  // namespace outside
