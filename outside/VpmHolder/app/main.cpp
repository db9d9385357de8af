// VpmHolder: a stand-in for the maker's other programs that share the VPM lock with the
// bar. It takes the lock (the mutex "kova_vpmlock_mutex"), publishes itself as the lock's
// holder (Software\Kova Corporation\VPM\Lock1: "hWnd", "WaitTime", "AppName") and waits.
// Asked to quit with the registered message "WM_VPMLOCK_QUIT_REQUEST", it releases the
// lock, clears its values and ends, or (started with --refuse) keeps holding it.
//
//   VpmHolder [--refuse] [--name <AppName>] [--wait <seconds>]
//
// Every request and answer is logged ("VpmHolder" call log); "ready" once it holds the
// lock and is published.
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/calllog.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

constexpr const char* kLockKey = "Software\\Kova Corporation\\VPM\\Lock1";

bool g_refuse = false;
UINT g_quitRequest = 0;
HANDLE g_mutex = nullptr;

void Release(HWND window) {
  if (!g_mutex) return;
  // The values are cleared while the lock is still held: a newcomer waiting for it writes
  // its own once it has it, and they must not be cleared after that.
  auto key = platform::registry::Key::open(HKEY_CURRENT_USER, kLockKey, KEY_ALL_ACCESS);
  if (key.get_dword("hWnd").value_or(0) == HandleToDword(window)) {
    key.set_dword("hWnd", 0);
    key.set_string("AppName", "");
  }
  ReleaseMutex(g_mutex);
  CloseHandle(g_mutex);
  g_mutex = nullptr;
}

LRESULT WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == g_quitRequest && g_quitRequest) {
    outside::log_call("VpmHolder", g_refuse ? "quit request = refused" : "quit request = released");
    if (!g_refuse) {
      Release(window);
      PostQuitMessage(0);
    }
    return 0;
  }
  if (message == WM_CLOSE) {
    Release(window);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "VpmHolder";
  DWORD wait = 10;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--refuse"))
      g_refuse = true;
    else if (!std::strcmp(argv[i], "--name") && i + 1 < argc)
      name = argv[++i];
    else if (!std::strcmp(argv[i], "--wait") && i + 1 < argc)
      wait = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
  }
  g_quitRequest = RegisterWindowMessageA("WM_VPMLOCK_QUIT_REQUEST");
  WNDCLASS wc{};
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = "VpmHolderWindow";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "VpmHolderWindow", name.c_str(), 0, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr);
  if (!window) return 1;

  // Take the lock as the maker's programs do: wait for it like a newcomer would.
  g_mutex = CreateMutexA(nullptr, FALSE, "kova_vpmlock_mutex");
  if (!g_mutex || WaitForSingleObject(g_mutex, 10000) == WAIT_TIMEOUT) {
    outside::log_call("VpmHolder", "lock = not taken");
    return 2;
  }
  auto key = platform::registry::Key::create(HKEY_CURRENT_USER, kLockKey);
  key.set_dword("hWnd", HandleToDword(window));
  key.set_dword("WaitTime", wait);
  key.set_string("AppName", name);
  outside::log_call("VpmHolder", "ready");

  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  Release(window);
  DestroyWindow(window);
  return 0;
}
