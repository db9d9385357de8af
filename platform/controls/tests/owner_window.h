// The window the controls' tests put their controls in, and the small steps such tests
// share: a window's point on the screen, and running the messages waiting on this thread.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/ui.h"

namespace controls_test {

// A visible top-level popup of class `cls` (registered with `proc` the first time; a test
// file's fixture asks for it once per test) whose client area is painted with system
// colour `colour`.
inline HWND owner_window(const char* cls, WNDPROC proc, int x, int y, int cx, int cy,
                         int colour = COLOR_3DFACE) {
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(colour + 1));
  RegisterClass(&wc);  // refused when the class is there already, from an earlier test
  return CreateWindowEx(0, cls, "", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr, nullptr);
}

inline POINT screen(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  return p;
}

// Runs what waits on this thread, a bounded number of messages (a window that keeps posting
// to itself cannot hold the test). `translate`: keys also give their characters.
inline void pump(bool translate = true) {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (translate) TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace controls_test
