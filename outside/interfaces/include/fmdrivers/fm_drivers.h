// The FM tuner unit's driver libraries, as the tuner program calls them: BandDriver (the
// tuner), StationMemory (the unit's preset memory, when installed) and BroadcastFeed (the
// data broadcast's air data). A program finds each through its value ("BandDriver.dll",
// "StationMemory.dll", "BroadcastFeed.dll") of "Software\Kova Corporation\NerithZQ\Shared
// DLLs", loads it at run time and looks the calls up by name; these are their types.
//
// Every call returns nonzero for success unless said otherwise; handles are opaque 32-bit
// values (0: none). Frequencies are floats in MHz; station names are the suite's text.
// The drivers tell the window given at open time of their events through the registered
// messages "EntPCFMMDRec" (wParam a type: 0 the recording time, minutes x 256 + seconds
// in lParam, each second; 1..5 an error that ended the recording), "EntPCFMAutoScan"
// (wParam 0x100 the scan ended going up, 0x200 going down, 0x400 a station passed;
// lParam the frequency in 0.1 MHz), "EntPCFMStatus" and "EntPCFMEmergency".
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

namespace fmdrivers {

// BandDriver, and StationMemory for the calls marked (preset).
using OpenDriverFn = DWORD (*)(HWND window, DWORD timeout_ms);  // also QelDIVozoraOpenDriver
using CloseDriverFn = int (*)(DWORD handle);                    // also QelDIVozoraCloseDriver
using SetCurrentFrequencyFn = int (*)(DWORD handle, float mhz, DWORD reserved);
using GetCurrentFrequencyFn = int (*)(DWORD handle, float* mhz, DWORD reserved);
// (preset) channel 1..8
using SetCurrentPresetChannelFn = int (*)(DWORD handle, int channel, DWORD reserved);
// (preset) channel 0: no preset is tuned
using GetCurrentPresetChannelFn = int (*)(DWORD handle, int* channel, DWORD reserved);
// (preset)
using SetPresetChannelFn = int (*)(DWORD handle, int channel, float mhz, const char* name,
                                   DWORD reserved);
// (preset) `name` holds 256 bytes
using GetPresetChannelFn = int (*)(DWORD handle, int channel, float* mhz, char* name,
                                   DWORD reserved);
// 1 stereo, 0 mono
using SetSoundModeFn = int (*)(DWORD handle, int stereo, DWORD reserved);
// direction 1 up, 2 down, 0 stop
using AutoScanFn = int (*)(DWORD handle, int direction, int step, DWORD reserved);
// bits 0..2 the signal level (0, 1, 3 or 7), bit 5 a further flag
using GetStatusFn = int (*)(DWORD handle, DWORD* status, DWORD timeout_ms);
// the code of the last failure (any value): 0 none, 1 time-out, 2 serial line, 3 driver,
// 4 bad answer, 5 bad window, 6 shared library, 7 bad packet, 8 notice set-up, 9 notice,
// 10 memory, 11 in use elsewhere, 999 system
using GetLastErrorCodeFn = int (*)(DWORD handle);
// Exactly 1: the recording to MD started and `minutes`, `seconds` hold the time it can
// record; otherwise `reason` says why not (1 no disc, 2 protected, 3 full, 4 failed).
using StartMDRecFn = int (*)(DWORD handle, int* minutes, int* seconds, int* reason,
                             DWORD timeout_ms);
using StopMDRecFn = int (*)(DWORD handle, DWORD reserved);

// BroadcastFeed.
using AirOpenDriverFn = DWORD (*)(HWND window, DWORD timeout_ms);
using AirCloseDriverFn = int (*)(DWORD handle);
using AirStartUploadingFn = int (*)(DWORD handle, DWORD timeout_ms);
// Fills at most `*length` bytes of `buffer` with whole 36-byte packets and sets `*length`
// to the count.
using AirGetDataFn = int (*)(DWORD handle, int* flag, BYTE* buffer, int* length, DWORD timeout_ms);
using AirStopUploadingFn = int (*)(DWORD handle, DWORD timeout_ms);
using AirGetLastErrorCodeFn = DWORD (*)(DWORD handle);

}  // namespace fmdrivers
