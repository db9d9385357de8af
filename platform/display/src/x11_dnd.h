// Files dropped from the desktop (the XDND protocol, version 5, as a drop target), run by
// the presenter thread: our X windows say they take drops; a drag offering a URI list over
// a window of ours that accepts files is answered "copy", and its drop fetches the list,
// turns each local file URI into the path programs know (over the drive table) and posts
// the window WM_DROPFILES.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::display::detail {

class X11Dnd {
 public:
  X11Dnd(Display* dpy, Window root);
  X11Dnd(const X11Dnd&) = delete;
  X11Dnd& operator=(const X11Dnd&) = delete;

  // Marks one of our X windows as a drop target.
  void aware(Window w);
  // Handles the drag's messages to our windows and the list's arrival; false for any other
  // event.
  bool handle(const XEvent& e);

  // The local paths of a text/uri-list: file URIs of this machine, percent-decoded;
  // comments and other schemes are left out.
  static std::vector<std::string> local_paths(const std::string& uri_list);

 private:
  void status(bool accept);
  void finished(bool accepted);

  Display* dpy_;
  Window root_;
  Atom aware_, enter_, position_, status_, leave_, drop_, finished_, selection_, uri_list_, copy_,
      property_;
  Window source_ = 0;  // the drag now over one of our windows (0: none)
  Window target_ = 0;  // that window of ours
  bool offers_uris_ = false;
  POINT at_{};             // the pointer's last place (screen)
  bool dropping_ = false;  // the list was asked for
};

}  // namespace platform::display::detail
