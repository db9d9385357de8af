// Input as a user gives it: virtual keys and the key action a presenter (or a test)
// reports. The actions on controls (click, select, type) are the controls library's.
#pragma once

#include "platform/ui/types.h"

// Virtual keys used by the dialog manager and the programs.
constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_ESCAPE = 0x1B, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_LEFT = 0x25, VK_UP = 0x26,
               VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F1 = 0x70, VK_F10 = 0x79;

namespace platform::ui {

// WM_KEYDOWN and WM_KEYUP of `vk`, posted to the queue of `focus`.
void user_key(HWND focus, UINT vk);

}  // namespace platform::ui
