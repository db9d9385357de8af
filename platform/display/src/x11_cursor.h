// Our cursors as X cursors, run by the presenter thread: the system's shapes (the arrow,
// the text beam, the sizing arrows...) are the X server's own cursor shapes, so they look
// like the desktop's; a program's cursor picture becomes an ARGB cursor with its hot spot
// (a plain arrow when the server draws no ARGB cursors); no cursor is an empty one.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <unordered_map>

#include "platform/ui/pictures.h"

namespace platform::display::detail {

class X11Cursors {
 public:
  X11Cursors(Display* dpy, Window root);
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  // The X cursor showing `cursor` (0 when it is no longer a cursor: leave what is shown).
  Cursor of(HCURSOR cursor);

 private:
  struct Made {
    Cursor id = 0;
    uint64_t picture = 0;  // a hash of the pixels and hot spot it was made from
  };
  Cursor from_picture(HCURSOR cursor, uint64_t* hash);
  Cursor empty();

  Display* dpy_;
  Window root_;
  void* argb_format_ = nullptr;  // XRender's ARGB32 picture format; null: no ARGB cursors
  Cursor empty_ = 0;
  std::unordered_map<unsigned, Cursor> shapes_;  // by X cursor-font shape
  std::unordered_map<HCURSOR, Made> made_;       // program cursors, by handle
};

}  // namespace platform::display::detail
