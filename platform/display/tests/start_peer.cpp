// A program that shows something without starting a presenter itself, as every program of
// the suite does; the tests start it as another process and look for it on the X server.
//   display_start_peer window TITLE   a 300 x 200 captioned window, shown; runs until closed
//   display_start_peer hidden TITLE   the same window never shown; runs until killed
//   display_start_peer box TITLE      a message box before any window; ends when answered
//   display_start_peer tray TITLE     a hidden window with a tray icon TITLE; runs until killed
// Built as display_start_peer_by_hand, it starts the presenter the environment asks for
// itself first, as a host program may.
#include <cstring>
#include <string>

#include "platform/controls/message_box.h"
#ifdef START_PRESENTER_BY_HAND
#include "platform/display/presenter.h"
#endif
#include "platform/shell_notify.h"
#include "platform/ui.h"

namespace {

LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(h, msg, w, l);
}

HWND make_window(const char* title) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "StartPeer";
  RegisterClass(&wc);
  return CreateWindowEx(0, "StartPeer", title, WS_OVERLAPPEDWINDOW, 120, 80, 300, 200, nullptr,
                        nullptr, nullptr);
}

int loop() {
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
#ifdef START_PRESENTER_BY_HAND
  platform::display::start_presenter();
#endif
  const std::string mode = argv[1];
  const char* title = argv[2];
  if (mode == "box")
    return MessageBox(nullptr, "Shown before any window", title, MB_OK) == IDOK ? 0 : 1;
  HWND h = make_window(title);
  if (!h) return 1;
  if (mode == "window") ShowWindow(h, SW_SHOW);
  if (mode == "tray") {
    NOTIFYICONDATA icon{};
    icon.hWnd = h;
    icon.uID = 1;
    icon.uFlags = NIF_TIP | NIF_MESSAGE;
    icon.uCallbackMessage = WM_APP;
    std::strncpy(icon.szTip, title, sizeof icon.szTip - 1);
    if (!Shell_NotifyIcon(NIM_ADD, &icon)) return 1;
  }
  return loop();
}
