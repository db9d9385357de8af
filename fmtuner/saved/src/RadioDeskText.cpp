/*
 * Fetches string resources, shows message boxes and opens the help file at a context or at its
 * start page.
 */
#include "fmtuner/RadioDeskText.h"

#include <cstdio>

#include "common/RegistryKey.h"
#include "platform/controls/menu.h"
#include "platform/kernel/library.h"
#include "platform/resources.h"
#include "platform/shell/system.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

namespace radiodesk {

// An id with no string gives an empty string, so callers cannot tell it from an empty resource.
CString LoadText(UINT id) {
  auto text = platform::res::find_string(kModule, id);
  return text ? CString(*text) : CString();
}

int ShowMessage(HWND owner, const CString& text, UINT type) {
  return ::MessageBox(owner, text.c_str(), "FM Tuner", type);
}

void ShowHelp(HWND owner, int context, const char* section) {
  CString path;
  if (!CSectionSettings(section).ReadString(kHelpPathValue, path) || path.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "HELP ID %d", context);
    ShowMessage(owner, text);
    return;
  }
  HMODULE help = ::LoadLibraryA("hhctrl.ocx");
  // The entry point is fetched by ordinal, not by name. If the library or the export is absent,
  // the request ends without a message.
  auto html_help =
      help ? reinterpret_cast<HtmlHelpAFn>(::GetProcAddress(help, MAKEINTRESOURCE(14))) : nullptr;
  if (!html_help) return;
  if (context == 0)
    html_help(owner, path.c_str(), HH_DISPLAY_TOPIC, 0);
  else
    html_help(owner, path.c_str(), HH_HELP_CONTEXT, static_cast<uint64_t>(context));
}

}  // namespace radiodesk
