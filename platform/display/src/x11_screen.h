// The X screen as the window layer's monitors: RandR's monitors (the primary first), each
// with the part of the desktop's work area (_NET_WORKAREA, what panels leave free) on it.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/ui/metrics.h"

namespace platform::display::detail {

class X11Screen {
 public:
  // Asks to hear of changes to the monitors and the work area.
  X11Screen(Display* dpy, Window root);
  std::vector<platform::ui::Monitor> monitors();
  // Whether the event changed the monitors or the work area (then read them again).
  bool changed_by(XEvent& e);

 private:
  Display* dpy_;
  Window root_;
  int randr_event_ = -1;
  Atom workarea_, current_desktop_;
};

}  // namespace platform::display::detail
