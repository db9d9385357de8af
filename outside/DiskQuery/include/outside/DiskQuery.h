// The display query library "DiskQuery.dll" (loaded by that name): the device node of the
// display adapter, by which a program finds the display's description and its monitor's
// identification among the system's enumerated devices. On NT-class systems, which keep
// no such enumeration, the answer is 0.
#pragma once

#include "platform/types.h"

using Get32DisplayDevNodeFn = DWORD (*)();

extern "C" {
DWORD Get32DisplayDevNode();
}
