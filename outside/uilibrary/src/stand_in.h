// What the UI library's stand-in objects share: the switches tests set, the call log, and
// the skins they give controls.
#pragma once

#include <string>

#include "platform/types.h"

namespace outside::uilibrary {

// A DWORD switch under HKCU "Software\Zentaro\Outside\UILibrary"; `fallback` when unset.
LONG setting(const char* name, LONG fallback);
// True when the "Absent" switch of object `name` is set: the object cannot be created.
bool absent(const char* name);
// Appends one line to the call log ("<pid> " is put before it).
void log_line(const std::string& line);

// Skins the control whose 32-bit window handle is `window` under `cookie`: from now on
// it paints the plain look of its state (normal until told). A value that is no window
// of this process is only remembered, and nothing is painted for it.
void attach_skin(LONG window, LONG cookie);
// The skinned control's state: 2 lit, 3 disabled, anything else normal. Repaints it.
void set_skin_state(LONG cookie, LONG state);

}  // namespace outside::uilibrary
