// DvdPlayer: a stand-in for the outside DVD player, as the launcher bar meets it. Started,
// it tells the running bar (the live window in "Orvex" / "hWnd") that it opened with the
// registered message "WM_DVDTOQV_SUCCEEDED" (wParam its window), or that it could not
// (wParam 0, and it ends). While open it takes the bar's "WM_QVTODVD_OPUPDATE" and the
// remote-control keys the bar passes on ("EntPCRC"); "WM_QVTODVD_CLOSE" or a close of its
// own ends it, and the bar hears "WM_DVDTOQV_CLOSED".
//
//   DvdPlayer [--fail] [any arguments of the bar's command]
//
// Everything is logged ("DvdPlayer" call log): "opened", "open failed", "option update",
// "key <wParam> <lParam in hex>", "closed".
#include <cstdio>
#include <cstring>
#include <string>

#include "outside/calllog.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

constexpr const char* kBarKey = "Software\\Kova Corporation\\Zentaro\\Orvex";

UINT g_succeeded = 0, g_closed = 0, g_close = 0, g_update = 0, g_key = 0;

HWND RunningBar() {
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const DWORD value = platform::registry::Key::open(hive, kBarKey).get_dword("hWnd").value_or(0);
    if (value && IsWindow(DwordToHandle(value))) return DwordToHandle(value);
  }
  return nullptr;
}

void Log(const std::string& line) { outside::log_call("DvdPlayer", line); }

void Close() {
  if (HWND bar = RunningBar()) PostMessageA(bar, g_closed, 0, 0);
  Log("closed");
  PostQuitMessage(0);
}

LRESULT WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == 0) return DefWindowProc(window, message, w, l);
  if (message == g_key) {
    char text[64];
    std::snprintf(text, sizeof text, "key %lu 0x%08lx", static_cast<unsigned long>(w),
                  static_cast<unsigned long>(static_cast<DWORD>(l)));
    Log(text);
    return 0;
  }
  if (message == g_update) {
    Log("option update");
    return 0;
  }
  if (message == g_close || message == WM_CLOSE) {
    Close();
    return 0;
  }
  return DefWindowProc(window, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  bool fail = false;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--fail")) fail = true;
  g_succeeded = RegisterWindowMessageA("WM_DVDTOQV_SUCCEEDED");
  g_closed = RegisterWindowMessageA("WM_DVDTOQV_CLOSED");
  g_close = RegisterWindowMessageA("WM_QVTODVD_CLOSE");
  g_update = RegisterWindowMessageA("WM_QVTODVD_OPUPDATE");
  g_key = RegisterWindowMessageA("EntPCRC");
  HWND bar = RunningBar();
  if (fail) {
    if (bar) PostMessageA(bar, g_succeeded, 0, 0);
    Log("open failed");
    return 0;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = "DvdPlayerWindow";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "DvdPlayerWindow", "DVD Player", 0, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr);
  if (!window) return 1;
  if (bar) PostMessageA(bar, g_succeeded, static_cast<WPARAM>(HandleToDword(window)), 0);
  Log("opened");
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  DestroyWindow(window);
  return 0;
}
