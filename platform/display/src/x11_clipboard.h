// The bridge between our clipboard and the X CLIPBOARD selection, run by the presenter
// thread: text on our clipboard is offered to X clients, and text another X client owns
// comes onto our clipboard. Processes of the same home share one clipboard already, so a
// selection owned by one of them is never copied back.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace platform::display::detail {

class X11Clipboard {
 public:
  X11Clipboard(Display* dpy, Window root);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Looks whether our clipboard changed (offering its text) and finishes a copy from X
  // that our clipboard refused a moment ago (another thread had it open).
  void tick();
  // Handles the selection events; false for any other event.
  bool handle(const XEvent& e);

 private:
  void take_ownership(Time when);
  void answer(const XSelectionRequestEvent& r);
  void received(const XSelectionEvent& s);
  bool store(const std::string& latin1);
  bool ours(Window owner);

  Display* dpy_;
  Window window_ = 0;  // unmapped: owns the selection and receives what is converted
  int fixes_event_ = -1;
  Atom clipboard_, targets_, utf8_, string_, text_, incoming_, home_atom_;
  std::string home_;
  uint32_t seen_seq_ = 0;  // our clipboard's sequence number last looked at
  bool owner_ = false;
  bool pending_ = false;  // a text from X waits for our clipboard
  std::string pending_text_;
};

}  // namespace platform::display::detail
