// The reference for the player's start: a program that opens the display, maps one window
// and waits, and nothing else.
#include <X11/Xlib.h>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 400, 300, 0,
                          BlackPixel(display, screen), WhitePixel(display, screen));
  XMapWindow(display, window);
  XFlush(display);
  for (XEvent event;;) XNextEvent(display, &event);
}
