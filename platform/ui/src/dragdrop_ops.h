// The window operations of drag and drop (see remote/operations.h).
#pragma once

#include "remote/operations.h"

namespace platform::ui::detail {

// The registered drop window under a screen point (arg: x in the low, y in the high 32
// bits) in this process: value = that window or 0; list = {1} when any window of this
// process lies under the point, {0} when none does.
Reply drag_hit_here(const OpArgs& a);
// One event of a drag for a registered window (s1: the event, see dragdrop.cpp): value =
// the target's effect.
Reply drag_event_here(const OpArgs& a);
// The blocks of this process's running drag (arg: its session) as a memory file.
Reply drag_data_here(const OpArgs& a);

}  // namespace platform::ui::detail
