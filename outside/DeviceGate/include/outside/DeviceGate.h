// The remote-control library "DeviceGate": a program opens the driver with one of its
// windows and a device type, and then receives the registered message "EntPCRC" there
// for every key the remote sends, the key record in lParam (bits 0..7 key code, 8..15 a
// sub-code, 16..23 the press state: 1 pressed, 2 released; 24..27 the device class);
// wParam is 0. The library is found through the "Shared Dlls" settings and loaded at run
// time, so a program declares the calls through these types and looks them up by name.
//
// The receiver hangs on the serial port named by the value "port" of
// "Software\Kova Corporation\NerithZQ\DeviceGate" (the user's setting, else the
// machine's). It sends each key as a 4-byte record, the lParam little-endian. Only the
// window opened last receives the keys; when it closes, the one opened before it
// receives them again.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

inline constexpr const char* kDeviceGateMessage = "EntPCRC";

// Codes of QelRCGetLastErrorCode.
inline constexpr DWORD kDeviceGateNoError = 0;
inline constexpr DWORD kDeviceGateBadArgument = 1;  // no window, or a type outside 1..4
inline constexpr DWORD kDeviceGateNoReceiver = 2;   // no port setting, or no device there
inline constexpr DWORD kDeviceGateBadHandle = 3;    // not a handle this library gave out

// Opens the driver for `window` with a device type 1..4; a handle, or 0 on failure.
// `timeout_ms` is how long the receiver may take to answer (a serial receiver answers at
// once).
using QelRCOpenDriverFn = DWORD (*)(HWND window, DWORD type, DWORD timeout_ms);
// Closes a handle: nonzero when it was open.
using QelRCCloseDriverFn = DWORD (*)(DWORD handle);
// The code of the calling process's last failed call.
using QelRCGetLastErrorCodeFn = DWORD (*)();

extern "C" {
DWORD QelRCOpenDriver(HWND window, DWORD type, DWORD timeout_ms);
DWORD QelRCCloseDriver(DWORD handle);
DWORD QelRCGetLastErrorCode();
}
