// DriveAudit: a stand-in for the drive check tool. A disc put into a CD drive is reported
// to the running bar with the registered message "WM_DRIVE_CHECK_DEVCHANGE" (wParam the
// drive's code: 1 = A:, 4 = D:; lParam 0), or, when no bar runs (its "Orvex" / "hWnd" is
// not a live window), the bar is started for it with "/Drive:<code> /DevChg" (its path
// from "Orvex" / "InstalledPath").
//
//   DriveAudit /App     stays and watches the CD drives while the program that started it
//                       runs (the bar starts it so)
//   DriveAudit D:\      reports that drive's disc once (the system's AutoPlay command)
//
// Every report is logged ("DriveAudit" call log): "post <code>" or "start <code>".
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "outside/calllog.h"
#include "platform/kernel.h"
#include "platform/media/drives.h"
#include "platform/media/notify.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

constexpr const char* kBarKey = "Software\\Kova Corporation\\Zentaro\\Orvex";
constexpr UINT_PTR kParentTimer = 1;

UINT g_devChange = 0;
pid_t g_parent = 0;

std::string BarSetting(const char* name) {
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (auto value = platform::registry::Key::open(hive, kBarKey).get_string(name)) return *value;
  return {};
}

HWND RunningBar() {
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const DWORD value = platform::registry::Key::open(hive, kBarKey).get_dword("hWnd").value_or(0);
    if (value && IsWindow(DwordToHandle(value))) return DwordToHandle(value);
  }
  return nullptr;
}

// Tells the bar about the disc in `letter`'s drive, or starts it for the disc.
void Report(char letter) {
  const int code = std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1;
  if (HWND bar = RunningBar()) {
    PostMessageA(bar, g_devChange, static_cast<WPARAM>(code), 0);
    outside::log_call("DriveAudit", "post " + std::to_string(code));
    return;
  }
  const std::string path = BarSetting("InstalledPath");
  if (path.empty()) {
    outside::log_call("DriveAudit", "start " + std::to_string(code) + " = no bar installed");
    return;
  }
  const std::string parameters = "/Drive:" + std::to_string(code) + " /DevChg";
  ShellExecuteA(nullptr, nullptr, path.c_str(), parameters.c_str(), nullptr, SW_SHOWDEFAULT);
  outside::log_call("DriveAudit", "start " + std::to_string(code));
}

LRESULT WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DEVICECHANGE && w == DBT_DEVICEARRIVAL && l) {
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(l);
    if (volume->dbcv_devicetype == DBT_DEVTYP_VOLUME)
      for (int bit = 0; bit < 26; ++bit)
        if ((volume->dbcv_unitmask >> bit & 1) &&
            platform::media::is_optical_drive(static_cast<char>('A' + bit)))
          Report(static_cast<char>('A' + bit));
    return TRUE;
  }
  // The program that started it went: so does the watch.
  if (message == WM_TIMER && w == kParentTimer && getppid() != g_parent) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  g_devChange = RegisterWindowMessageA("WM_DRIVE_CHECK_DEVCHANGE");
  if (argc < 2) return 0;
  const std::string first = argv[1];
  if (strcasecmp(first.c_str(), "/App") != 0) {
    // A drive named as "D:" or "D:\".
    if (first.size() < 2 || first[1] != ':' || !std::isalpha(static_cast<unsigned char>(first[0])))
      return 1;
    if (!platform::media::is_optical_drive(first[0])) return 1;
    Report(first[0]);
    return 0;
  }
  // One watch at a time.
  HANDLE once = CreateMutexA(nullptr, FALSE, "DriveAudit.exe");
  if (!once || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  g_parent = getppid();
  WNDCLASS wc{};
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = "DriveAuditWindow";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "DriveAuditWindow", "DriveAudit", 0, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr);
  if (!window) return 1;
  SetTimer(window, kParentTimer, 250, nullptr);
  outside::log_call("DriveAudit", "watching");
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  DestroyWindow(window);
  CloseHandle(once);
  return 0;
}
