// What the menu calls share: the process's table of menus and their items, looked up
// under one lock, and the parts of tracking that the menu bar and the default window
// procedure reach.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/menu.h"

namespace platform::menus {

struct Item {
  UINT flags = 0;  // MF_* state and type bits (no MF_BYPOSITION)
  UINT id = 0;     // the command; 0xFFFFFFFF for a popup item
  std::string text;
  HMENU sub = nullptr;  // the popup of a popup item
};

struct Menu {
  bool bar = false;
  bool system = false;  // a window's system menu: its commands are WM_SYSCOMMAND
  std::vector<Item> items;
};

// A copy of a menu's items taken under the lock: what tracking and painting work from.
std::vector<Item> items_of(HMENU menu);
bool is_system_menu(HMENU menu);
void mark_system(HMENU menu);
// The window's system menu when it was made (GetSystemMenu makes it).
HMENU system_menu_if_made(HWND hwnd);
// The item with the command, searched for in the popups too: its menu and position.
bool find_command(HMENU menu, UINT id, HMENU* owner, int* pos);

// The text of an item split at its tab: the label (with its & mnemonic) and the key shown
// at the right.
struct Label {
  std::string text, key;
};
Label split_label(const std::string& text);
// The mnemonic of a label (lower case), 0 when it has none.
char mnemonic_of(const std::string& text);

// Tracking (menu_track.cpp): the modal loop over a chain of open popups; the chosen
// command or 0. `bar` is the window whose menu bar the loop runs over, or null: its item
// `bar_item` opens (-1 - n: item n is lit without opening), with its first item selected
// when `keyboard`.
UINT track(HMENU menu, UINT flags, POINT at, HWND owner, const RECT* exclude, HWND bar,
           int bar_item, bool keyboard);

}  // namespace platform::menus
