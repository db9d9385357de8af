// Waiting without blocking the bar's user-interface thread: a wait for another device's
// answer waits 100 ms at a time and lets the message loop run between the slices.
#pragma once

#include "platform/kernel/handles.h"
#include "platform/types.h"

namespace orvex {

// Handles the messages waiting in this thread's queue, one at a time through the
// application's pre-translation chain, then runs the application's idle processing until
// it wants no more. A quit message met is posted again and the answer is 0; else 1.
int PumpWaitMessages(int restoreCursor);

// Waits for `event` 100 ms at a time, pumping messages after each slice, at most
// `slices` times: true when the event was set in time.
bool WaitPumping(HANDLE event, int slices);

}  // namespace orvex
