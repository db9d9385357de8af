// The presenter: what shows this process's top-level windows. Headless shows nothing: surfaces are
// drawn and can be captured. X11 gives each shown top-level window an X window (popups without a
// caption are override-redirect; no window manager decorations, since the frame is ours) and pushes
// what was drawn into it.
#pragma once

#include <string>

#include "platform/ui/types.h"

namespace platform::display {

enum class Backend { headless, x11 };

// The window layer starts the presenter the environment asks for by itself, once, when the
// process first needs the screen (platform::ui::ensure_presenter); programs do not call
// these. Tests and benchmarks start one by hand, which the window layer then leaves alone.
//
// Starts the presenter the environment asks for: headless when ZENTARO_DISPLAY is
// "headless" (as the tests ask), else X11 on DISPLAY. X11 needs a display (DISPLAY, or
// `display_name`) that opens; without one the process says so once on stderr and runs
// headless. Answers the backend now running.
Backend start_presenter();
Backend start_presenter(Backend wanted, const char* display_name = nullptr);
// Stops the presenter (its X windows go away); headless from then on.
void stop_presenter();
Backend current_backend();

// Waits until every change told to the presenter so far has reached the X server; false
// on a time-out or when the connection is lost (the presenter is then headless). Headless:
// true at once.
bool presenter_sync(int timeout_ms = 2000);
// The X window showing top-level window `top` (0: none).
unsigned long x11_window_of(HWND top);

}  // namespace platform::display
