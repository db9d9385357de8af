// The remote-control relay library "RemoteRelay": a program switches the relay of the
// PC's remote control to one of its windows and back. The library is found through the
// settings ("RemoteRelay.dll" of Software\Kova Corporation\Shared Info\Shared DLLs) and
// loaded at run time, so a program declares the calls through these types and looks them
// up by name.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

// Switches the relay on for `window`: a cookie to hand back to the disable call (0 when
// it cannot: no window).
using EnableVKovaRCDFn = DWORD (*)(HWND window);
// Switches it off again; FALSE for a cookie the enable call did not give.
using DisableVKovaRCDFn = BOOL (*)(DWORD cookie);

extern "C" {
DWORD EnableVKovaRCD(HWND window);
BOOL DisableVKovaRCD(DWORD cookie);
}
