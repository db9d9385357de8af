// The jog dial's library "SpinKnob": a program opens the dial with one of its windows
// and then receives the registered message "KovaSpinKnob" there, wParam telling what the
// user did. The library is found through the machine's "Shared DLLs" settings and loaded
// at run time, so a program declares the calls through these types and looks them up by
// name; a machine without a dial simply has no library.
//
// The dial hangs on the serial port named by the value "port" of
// "Software\Kova Corporation\Shared Info\SpinKnob" (the user's setting, else the
// machine's). It sends one byte for each step: 'R' turned clockwise, 'L' turned back,
// 'P' pushed; other bytes are line noise. Only the window opened last receives the
// steps; when it closes, the one opened before it receives them again.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

// What the dial's steps mean to the program (the labels a dial with a display shows).
struct SpinKnobLabels {
  const char* title;     // the program's title; may be empty
  DWORD reserved;        // 0
  const char* forward;   // turned clockwise
  const char* backward;  // turned back
  const char* push;      // pushed
};

// The name of the message the dial's steps reach the window as.
inline constexpr char kSpinKnobMessage[] = "KovaSpinKnob";

// wParam of "KovaSpinKnob".
inline constexpr WPARAM kSpinKnobForward = 1;
inline constexpr WPARAM kSpinKnobBackward = 2;
inline constexpr WPARAM kSpinKnobPush = 3;

// Opens the dial for `window`: a handle, or 0 when there is no dial (no port setting,
// no device) or no window. `flags` and `labels` may be 0.
using WkOpenSpinKnobFn = DWORD (*)(HWND window, DWORD flags, const SpinKnobLabels* labels);
// Closes a handle; FALSE for a handle that is not open.
using WkCloseSpinKnobFn = BOOL (*)(DWORD handle);

extern "C" {
DWORD WkOpenSpinKnob(HWND window, DWORD flags, const SpinKnobLabels* labels);
BOOL WkCloseSpinKnob(DWORD handle);
}
