// What a user does to a control, as the presenter (or a test) reports it: the control
// changes and notifies its parent exactly as for real input.
#pragma once

#include <string>

#include "platform/ui.h"

namespace platform::ui {

void user_click(HWND control);              // button: click (check boxes and radio buttons too)
void user_select(HWND control, int index);  // list box or combo box item
void user_type(HWND control,
               const std::string& text);  // edit or combo edit: text typed at the caret

}  // namespace platform::ui
