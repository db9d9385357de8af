// The search window library "SeekPane" (libSeekPane.so) and the names it shares with the
// programs around it.
//
// A program loads the library into its own process, looks up the two exports by name and
// calls them on its user-interface thread:
//  - SeekPaneFunc opens the one search window of the process (a second call while it is
//    open only takes the new root, owner and start source);
//  - SeekPaneFilterMsg is offered every message of the program's loop after the program's
//    own pre-translation; nonzero means the search window took the message.
// The catalogue root stays the caller's: the window uses it without a reference of its
// own, so the caller closes the window (WM_CLOSE to the window named by "SeekPane_hWnd")
// before it releases the root.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

struct IAVDBRoot;

// The library and its exports, as a program looks them up.
inline constexpr char kSeekPaneLibrary[] = "libSeekPane.so";
inline constexpr char kSeekPaneFuncName[] = "SeekPaneFunc";
inline constexpr char kSeekPaneFilterMsgName[] = "SeekPaneFilterMsg";

// deviceMode: the source opened at start.
inline constexpr int kSeekPaneStartNone = 0;  // nothing
inline constexpr int kSeekPaneStartHdd = 4;   // the hard-disk search
// 1..3: the CD changer of that number, when it answered the check

using SeekPaneFuncFn = void (*)(IAVDBRoot* root, int ignored, HWND owner, int deviceMode);
using SeekPaneFilterMsgFn = BOOL (*)(MSG* msg);

extern "C" {
void SeekPaneFunc(IAVDBRoot* root, int ignored, HWND owner, int deviceMode);
BOOL SeekPaneFilterMsg(MSG* msg);
}

// The window's settings section (under Software\Kova Corporation\Zentaro) and the value
// that holds its window handle while it is open (0 after it closed), current user.
inline constexpr char kSeekPaneSection[] = "SeekPane";
inline constexpr char kSeekPaneHwndValue[] = "SeekPane_hWnd";

// Registered messages between the search window and the launcher bar.
// To the bar's window: wParam a package id the search window deleted, lParam 0.
inline constexpr char kSeekPaneToBarPkgDeleteMessage[] = "WM_SEEKPANETOQV_PKGDELETE";
// From the bar: wParam a package id, lParam 0 modified or 1 deleted.
inline constexpr char kBarToSeekPanePkgModifiedMessage[] = "WM_QVTOSEEKPANE_PKGMODIFIED";
