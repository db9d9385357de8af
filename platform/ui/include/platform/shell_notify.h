// The notification-area icon and a stand-in for the help viewer: they record what they are
// given so programs and tests can see it (a presenter shows the icons in a desktop's tray;
// no help window opens).
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

// Tray icon.
constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  DWORD cbSize = 88;
  HWND hWnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  UINT hIcon = 0;  // the icon's resource id
  char szTip[64] = {0};
};

// FALSE for a modify or delete of an icon that was not added, or an add of one that was.
BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

// Help.
constexpr UINT HELP_CONTEXT = 0x1, HELP_QUIT = 0x2, HELP_INDEX = 0x3, HELP_FINDER = 0xB;
constexpr UINT HH_DISPLAY_TOPIC = 0x0, HH_HELP_CONTEXT = 0xF, HH_CLOSE_ALL = 0x12;
BOOL WinHelp(HWND owner, const char* file, UINT command, ULONG_PTR data);
HWND HtmlHelp(HWND owner, const char* file, UINT command, ULONG_PTR data);

// The same calls under the names of their multibyte forms.
inline constexpr auto& Shell_NotifyIconA = Shell_NotifyIcon;
inline constexpr auto& WinHelpA = WinHelp;
inline constexpr auto& HtmlHelpA = HtmlHelp;

namespace platform::ui {

struct TrayIcon {
  uint32_t hwnd = 0;
  UINT id = 0;
  UINT flags = 0;
  UINT callback = 0;
  UINT icon = 0;
  std::string module;  // the module whose icon resource `icon` is (the caller's then)
  std::string tip;
};
std::vector<TrayIcon> tray_icons();  // the icons now shown, in order of adding

struct HelpCall {
  HWND owner = nullptr;
  std::string file;
  UINT command = 0;
  ULONG_PTR data = 0;
  bool html = false;
};
std::vector<HelpCall> help_calls();
void clear_help_calls();

}  // namespace platform::ui
