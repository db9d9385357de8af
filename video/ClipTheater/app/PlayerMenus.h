// The player's three popup menus (the window's context menu, the CONFIG menu and the TIME
// menu) and how each is composed from the window's state and the settings before it shows.
#pragma once

#include "platform/ui/types.h"

namespace cliptheater {

enum class PlayerMenu { Window = 0, Config = 1, Time = 2 };

struct MenuState {
  bool standard_size = false;  // the saved window rectangle is 400 x 325
  bool zoomed = false;
  bool full_mode = true;
  bool audio_only_or_no_player = true;
  bool can_previous = false, can_next = false;
  bool remaining_time = false;
};

// A new popup menu, composed; the caller destroys it.
HMENU ComposePlayerMenu(PlayerMenu which, const MenuState& state);

}  // namespace cliptheater
