// The optical output selector library of the PC: it chooses which player feeds the
// optical output that an MD deck records from (state 0 the CD drive, 1 the PC's own
// sound) and can be locked to the state last set. Found through the machine's settings
// (HKLM System\CurrentControlSet\Services\OpticalSelector, "DllInstalledPath") and loaded
// at run time; the calls are looked up by name.
#pragma once

#include "platform/types.h"

// Locks (`lock` nonzero) or unlocks the selector; TRUE on success.
using OptSelLockFn = BOOL (*)(int lock);
// Sets the state (`flag` passed on); TRUE on success.
using SetOptSelStateFn = BOOL (*)(int state, int flag);
// Reads the state; TRUE on success.
using GetOptSelStateFn = BOOL (*)(int* state);

extern "C" {
BOOL OptSelLock(int lock);
BOOL SetOptSelState(int state, int flag);
BOOL GetOptSelState(int* state);
}
