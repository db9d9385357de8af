// A set of windows in every state the window operations tell apart, made the same way in
// the test process and in the peer program, so that each operation's answer about a
// window of another process can be compared with its answer about the same window here.
#pragma once

#include <array>
#include <string>

#include "platform/ui.h"

namespace uitest {

// The roles of the fixture's windows, in the order they are made.
inline constexpr std::array<const char*, 9> kRoles = {"top",          "child",    "hidden",
                                                      "hidden_child", "disabled", "minimized",
                                                      "maximized",    "popup",    "gone"};

struct Fixture {
  std::array<HWND, kRoles.size()> hwnd{};
  HWND of(const std::string& role) const {
    for (size_t i = 0; i < kRoles.size(); ++i)
      if (role == kRoles[i]) return hwnd[i];
    return nullptr;
  }
  // The role of a handle, "null" for none and "other" for a window not of the fixture.
  std::string role_of(HWND h) const {
    if (!h) return "null";
    for (size_t i = 0; i < kRoles.size(); ++i)
      if (hwnd[i] == h) return kRoles[i];
    return "other";
  }
};

inline LRESULT fixture_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  return DefWindowProc(h, msg, w, l);
}

// Makes the fixture's windows on the calling thread.
inline Fixture make_fixture() {
  WNDCLASS wc;
  wc.lpfnWndProc = fixture_proc;
  wc.lpszClassName = "ZentaroFixture";
  RegisterClass(&wc);
  auto make = [](DWORD style, const char* text, int x, HWND parent, int id = 0) {
    return CreateWindowEx(0, "ZentaroFixture", text, style, x, 2 * x, 100 + x, 50 + x, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr);
  };
  Fixture f;
  f.hwnd[0] = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Top", 10, nullptr);
  f.hwnd[1] = make(WS_CHILD | WS_VISIBLE, "Child", 3, f.hwnd[0], 7);
  f.hwnd[2] = make(WS_OVERLAPPEDWINDOW, "Hidden", 20, nullptr);
  f.hwnd[3] = make(WS_CHILD | WS_VISIBLE, "Visible child of a hidden parent", 4, f.hwnd[2], 8);
  f.hwnd[4] = make(WS_POPUP | WS_VISIBLE | WS_DISABLED, "Disabled", 30, nullptr);
  f.hwnd[5] = make(WS_OVERLAPPEDWINDOW, "最小化", 40, nullptr);
  ShowWindow(f.hwnd[5], SW_MINIMIZE);
  f.hwnd[6] = make(WS_OVERLAPPEDWINDOW, "Maximized", 50, nullptr);
  ShowWindow(f.hwnd[6], SW_SHOWMAXIMIZED);
  f.hwnd[7] = make(WS_POPUP | WS_VISIBLE, "Popup", 60, f.hwnd[0]);
  SetWindowLongPtr(f.hwnd[7], GWLP_USERDATA, 0x1234);
  SetActiveWindow(f.hwnd[7]);  // the owner's last active popup
  f.hwnd[8] = make(WS_OVERLAPPEDWINDOW, "Gone", 70, nullptr);
  DestroyWindow(f.hwnd[8]);
  return f;
}

}  // namespace uitest
