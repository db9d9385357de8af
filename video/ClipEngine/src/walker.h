// Walks a Video CD as a player program does, on the virtual clock: starts the default
// transition, plays each item the engine returns to its end, counts waits down in ticks
// and follows time-outs, until nothing is left to play. Prints the engine's status text
// before every item, so a disc can be tried by hand.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/clock.h"

class CVcdCtrl;

namespace clipengine {

struct WalkOptions {
  unsigned tick_ms = 500;            // the caller's timer, as the player program counts
  unsigned max_items = 200;          // stop after this many items (loops may never end)
  uint64_t max_item_ms = 7'200'000;  // an item that reports no end within this is left
};

struct WalkResult {
  unsigned items = 0;  // items played
  bool ended = false;  // reached the end (end list, or the end of the tracks)
};

// Walks `vcd` (already loaded) with `clock` installed as the process clock.
WalkResult walk(CVcdCtrl& vcd, platform::VirtualClock& clock, std::ostream& out,
                const WalkOptions& options = {});

}  // namespace clipengine
