// A remote-control receiver library that lacks its error call: a program must not use it.
#include "outside/DeviceGate.h"

extern "C" {

DWORD QelRCOpenDriver(HWND, DWORD, DWORD) { return 1; }
DWORD QelRCCloseDriver(DWORD) { return 1; }

}  // extern "C"
