/*
 * Keeps the tray icons and the help requests of this process in two lists that other code can read
 * as copies. Shell_NotifyIcon adds, changes and removes icons, while WinHelp and HtmlHelp only
 * record their calls and open nothing. One mutex guards both lists.
 */
#include "platform/shell_notify.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/resources.h"
#include "platform/ui/extension.h"

namespace platform::ui {
namespace {
std::mutex g_mu;
std::vector<TrayIcon> g_icons;
std::vector<HelpCall> g_help;
}  // namespace

std::vector<TrayIcon> tray_icons() {
  std::lock_guard g(g_mu);
  return g_icons;
}

std::vector<HelpCall> help_calls() {
  std::lock_guard g(g_mu);
  return g_help;
}

void clear_help_calls() {
  std::lock_guard g(g_mu);
  g_help.clear();
}

}  // namespace platform::ui

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
  using platform::ui::g_icons;
  if (!data) return FALSE;
  // an icon in the tray is shown on the desktop like a window
  if (message == NIM_ADD) platform::ui::ensure_presenter();
  // Locked only after ensure_presenter has returned, so that call does not run under this lock.
  std::lock_guard g(platform::ui::g_mu);
  uint32_t h = HandleToDword(data->hWnd);
  // The window and uID together identify an icon, so one window can have several.
  auto it = std::find_if(g_icons.begin(), g_icons.end(), [&](const platform::ui::TrayIcon& i) {
    return i.hwnd == h && i.id == data->uID;
  });
  // Changes only the fields that uFlags names; the flags add up over calls.
  auto apply = [&](platform::ui::TrayIcon& i) {
    i.flags |= data->uFlags;
    if (data->uFlags & NIF_MESSAGE) i.callback = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) {
      i.icon = data->hIcon;
      i.module = platform::res::current_module();
    }
    // strnlen stops at the end of the array, since a tip that fills it may have no terminator.
    if (data->uFlags & NIF_TIP) i.tip.assign(data->szTip, strnlen(data->szTip, sizeof data->szTip));
  };
  switch (message) {
    case NIM_ADD: {
      if (it != g_icons.end()) return FALSE;
      platform::ui::TrayIcon i;
      i.hwnd = h;
      i.id = data->uID;
      apply(i);
      g_icons.push_back(i);
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == g_icons.end()) return FALSE;
      apply(*it);
      return TRUE;
    case NIM_DELETE:
      if (it == g_icons.end()) return FALSE;
      g_icons.erase(it);
      return TRUE;
  }
  return FALSE;
}

BOOL WinHelp(HWND owner, const char* file, UINT command, ULONG_PTR data) {
  std::lock_guard g(platform::ui::g_mu);
  platform::ui::g_help.push_back({owner, file ? file : "", command, data, false});
  return TRUE;
}

HWND HtmlHelp(HWND owner, const char* file, UINT command, ULONG_PTR data) {
  std::lock_guard g(platform::ui::g_mu);
  platform::ui::g_help.push_back({owner, file ? file : "", command, data, true});
  return nullptr;  // no help window exists
}
