// The playlist window library "ShelfView" (libShelfView.so) and the names it shares with
// the programs around it: the bar that loads it, the search window that opens it through
// the bar, and whoever reads the window it publishes.
//
// The bar loads the library from the path of "InstalledPath" of section "database", looks
// the two exports up by name and calls them on its user-interface thread:
//  - RunLibrary opens the playlist window on a package (0 when it made the window), or,
//    while the window is open, sends it the request the package id asks for (-1);
//  - FilterDLLMsg is offered every message of the bar's loop after the bar's own
//    pre-translation; nonzero means the playlist window took the message (the bar then
//    neither translates nor dispatches it).
// The catalogue root stays the caller's: the window uses it without a reference of its
// own, so the caller keeps it open until the window has closed (it says so with
// "WM_SHELFVIEW_CLOSED").
#pragma once

#include "platform/types.h"
#include "platform/ui/messages.h"
#include "platform/ui/types.h"

struct IAVDBRoot;

namespace library {

// The library and its exports, as a program looks them up.
inline constexpr char kShelfViewLibrary[] = "libShelfView.so";
inline constexpr char kRunLibraryName[] = "RunLibrary";
inline constexpr char kFilterDLLMsgName[] = "FilterDLLMsg";

// RunLibrary's package id: above 0 a package; -2 closes an open window; anything else
// opens on the package the window showed last (or the search window chose), or re-targets
// nothing.
inline constexpr long kRunLibraryClose = -2;
// RunLibrary's answers.
inline constexpr int kRunLibraryOpened = 0;
inline constexpr int kRunLibraryAlreadyOpen = -1;

// Settings of section "database" (under Software\Kova Corporation\Zentaro) that cross
// processes: the open playlist window (0 when none), and the package and 1-based content
// order it opens on (0: no content selected).
inline constexpr char kDatabaseSection[] = "database";
inline constexpr char kMainWindowHandleValue[] = "MainWindowHandle";
inline constexpr char kStartupPackageIdValue[] = "StartupPackageId";
inline constexpr char kStartupContentsOrderValue[] = "StartupContentsOrder";
// Where the bar finds the library: "InstalledPath" of section "database".
inline constexpr char kInstalledPathValue[] = "InstalledPath";

// Messages to the playlist window (the window named by "MainWindowHandle").
// Show a package: wParam the 1-based content order to select (0: every row), lParam the
// package id. Answers 0 when shown, -1 when refused (a command of the window runs, or the
// package no longer exists).
inline constexpr UINT kShowPackageRequest = WM_USER + 101;
// The bar forwards the search window's report of a deleted package: wParam its id.
inline constexpr char kPackageDeletedMessage[] = "WM_QVTOPLAYLIST_PKGDELETE";

// Messages from the playlist window to the bar's window (the window RunLibrary was given).
// Sent when the window closes, wParam 0, lParam 0.
inline constexpr char kClosedMessage[] = "WM_SHELFVIEW_CLOSED";
// Sent for the bar's option window: wParam the page set (2), lParam 0.
inline constexpr char kPrefsSheetRequestedMessage[] = "WM_PREFSSHEET_REQUESTED";
inline constexpr WPARAM kPrefsSheetPageSet = 2;

// What RunLibrary and FilterDLLMsg are, for GetProcAddress.
using RunLibraryFn = int (*)(IAVDBRoot* root, HWND notifyWnd, HWND parentWnd, long packageId,
                             long contentsOrder, long reserved);
using FilterDLLMsgFn = BOOL (*)(MSG* msg);

}  // namespace library

extern "C" {
int RunLibrary(IAVDBRoot* root, HWND notifyWnd, HWND parentWnd, long packageId, long contentsOrder,
               long reserved);
BOOL FilterDLLMsg(MSG* msg);
}
