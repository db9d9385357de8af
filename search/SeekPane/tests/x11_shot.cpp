// Writes a picture of an X screen (or of one window) as PNG, for looking at what a test's
// virtual screen shows:  seekpane_x11_shot <display> <file.png> [window]
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/image.h"
#include "testkit/xvfb.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* d = XOpenDisplay(argv[1]);
  if (!d) return 3;
  const unsigned long window = argc > 3 ? std::strtoul(argv[3], nullptr, 0) : DefaultRootWindow(d);
  XCloseDisplay(d);
  testkit::XClient x(argv[1]);
  platform::gdi::Surface picture;
  if (!x.screenshot(window, picture)) return 4;
  return platform::gdi::write_png(argv[2], picture) == 0 ? 0 : 5;
}
