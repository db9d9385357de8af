// The names the option tools share with other programs: the bar and the players that open
// the option window, and whoever starts the backup or the playback settings, include this
// header rather than typing the names again.
#pragma once

namespace tools {

// ---- The option window (options/PrefsSheet.h) ----
// Posted to the owner after OK (wParam 0), Cancel (1) and Apply (2).
inline constexpr const char* kPrefsSheetModifiedMessage = "WM_PREFSSHEET_MODIFIED";
// Sent to the bar's window when the CD drive page stores a drive with its own button.
inline constexpr const char* kPrefsSheetCdromSettingMessage = "WM_PREFSSHEET_CDROMSETTING";

// ---- The backup ("SafeCopy") ----
// One copy runs; a second start ends.
inline constexpr const char* kSafeCopyMutex = "SafeCopy.exe";

// ---- The playback settings ("AV Player Setup", PlaybackPrefs) ----
// One copy runs; a second start brings the first (found by its title) to the front.
inline constexpr const char* kPlaybackPrefsMutex = "PlaybackPrefs.exe";
inline constexpr const char* kPlaybackPrefsTitle = "AV Player Setup";  // in English

}  // namespace tools
