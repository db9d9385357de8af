// Our notification-area icons in the desktop's system tray (the freedesktop tray protocol
// with XEMBED), run by the presenter thread: each icon is a small X window docked in the
// tray when there is one (and again when a tray starts); a click on it is the icon's
// callback message to its window.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/shell_notify.h"

namespace platform::display::detail {

class X11Tray {
 public:
  X11Tray(Display* dpy, Window root, int screen);
  ~X11Tray();
  X11Tray(const X11Tray&) = delete;
  X11Tray& operator=(const X11Tray&) = delete;

  // Brings the docked icons in line with the icons our programs have now.
  void tick();
  // Handles a tray's start and the icons' own events; false for any other event.
  bool handle(const XEvent& e);

 private:
  struct Icon {
    platform::ui::TrayIcon data;
    Window window = 0;
    bool docked = false;
    std::vector<uint32_t> picture;  // the icon over the tray's colour; empty: a plain square
  };
  void dock(Icon& icon);
  void load_picture(Icon& icon);
  void draw(const Icon& icon);

  Display* dpy_;
  int screen_;
  GC gc_ = nullptr;
  Window root_;
  Atom tray_selection_, opcode_, manager_, xembed_info_;
  std::vector<Icon> icons_;
};

}  // namespace platform::display::detail
