// A window of the test's thread standing in for the visualizer or the bar: it receives what
// the settings utility posts.
#pragma once

#include "platform/ui.h"

namespace auratool::test {

class StandIn {
 public:
  StandIn() {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "AuraToolStandIn";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd_ =
        CreateWindowEx(0, "AuraToolStandIn", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  }
  ~StandIn() { DestroyWindow(hwnd_); }
  DWORD handle() const { return HandleToDword(hwnd_); }
  // How many `message`s are queued for the window (taken off the queue).
  int take(const char* message) {
    const UINT msg = RegisterWindowMessage(message);
    int n = 0;
    MSG m;
    while (PeekMessage(&m, hwnd_, msg, msg, PM_REMOVE)) ++n;
    return n;
  }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace auratool::test
