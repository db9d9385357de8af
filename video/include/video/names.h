// The names the video programs share with other programs: whoever starts them, finds their
// windows or talks to them includes this header rather than typing the names again.
#pragma once

#include "platform/ui/messages.h"

namespace video {

// The Video CD player (ClipTheater). One copy runs: a second start finds the first by the
// mutex, then its window by the title, and hands it a drive request (wParam: the drive's
// number, 1 = A:; 0 is the current drive's root).
inline constexpr const char* kClipTheaterMutex = "ClipTheaterMutex";
inline constexpr const char* kClipTheaterTitle = "VIDEO CD Player";
inline constexpr UINT kClipTheaterDriveRequest = WM_USER + 118;

// The movie window and the Video CD window ask their host window for the option window.
inline constexpr const char* kPrefsSheetRequestedMessage = "WM_PREFSSHEET_REQUESTED";

}  // namespace video
