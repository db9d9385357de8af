// The sound output switch library "OutputSwitch": a program opens the switch's driver
// with one of its windows, reads and sets the three switches (switch 1 selects the source
// that reaches the recorder: 1 a CD changer, 2 the CD drive, 5 the PC's own sound) and
// locks them against other programs while it records. The library is found through the
// settings ("OutputSwitch.dll" of Software\Kova Corporation\NerithZQ\Shared Dlls) and
// loaded at run time, so a program declares the calls through these types and looks them
// up by name; a machine without the switch simply has no library.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

// Opens the driver for `window` (`value` is passed on; -1 by the bar): a handle, 0 when
// the driver cannot be opened (no window).
using QelSNDOUTOpenDriverFn = DWORD (*)(HWND window, int value);
// Closes a handle; FALSE for a handle that is not open. Every call below takes an open
// handle and answers FALSE (changing nothing) for any other.
using QelSNDOUTCloseDriverFn = BOOL (*)(DWORD driver);
// Sets switch 1 to `value` (`flag` passed on).
using QelSNDOUTSetSW1Fn = BOOL (*)(DWORD driver, int value, int flag);
// Sets the three switches at once (`flag` passed on).
using QelSNDOUTSetSWsExFn = BOOL (*)(DWORD driver, int sw1, int sw2, int sw3, int flag);
// Reads the three switches into switches[0..2].
using QelSNDOUTGetSWsExFn = BOOL (*)(DWORD driver, int* switches, int flag);
// Locks (`lock` 1) or unlocks (0) the switches against other programs.
using QelSNDOUTLockSWsFn = BOOL (*)(DWORD driver, int lock, int flag);

extern "C" {
DWORD QelSNDOUTOpenDriver(HWND window, int value);
BOOL QelSNDOUTCloseDriver(DWORD driver);
BOOL QelSNDOUTSetSW1(DWORD driver, int value, int flag);
BOOL QelSNDOUTSetSWsEx(DWORD driver, int sw1, int sw2, int sw3, int flag);
BOOL QelSNDOUTGetSWsEx(DWORD driver, int* switches, int flag);
BOOL QelSNDOUTLockSWs(DWORD driver, int lock, int flag);
}
