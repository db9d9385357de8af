// The tuner program's texts and boxes: strings of its resource module, its message boxes
// and its help.
#pragma once

#include "fmtuner/RadioDeskNames.h"
#include "platform/controls/message_box.h"
#include "platform/cstring.h"
#include "platform/types.h"

namespace radiodesk {

inline constexpr const char* kModule = kResourceModule;

// String `id` of the program's table in the current language; empty when it has none.
CString LoadText(UINT id);
// A message box of the program's windows, captioned as the program.
int ShowMessage(HWND owner, const CString& text, UINT type = MB_OK);
// Help: "HelpPath" of `section` opened at `context` (HTML Help's context command, or its
// topic command for context 0), else the box "HELP ID <context>".
void ShowHelp(HWND owner, int context, const char* section = kSection);

}  // namespace radiodesk
