// The names the launcher bar "Orvex" shares with the other programs of the suite: its
// window title and settings section, its named mutexes and events, the registered
// window messages it sends and handles, the fixed messages by which a second start (and
// the library browser, the search window, the port server, the drive check tool) hands
// it a command, and the encodings of those messages. Every program that talks to the
// bar includes this header instead of spelling the names itself.
#pragma once

#include "platform/types.h"
#include "platform/ui/messages.h"

namespace orvex {

// The program: its window title, product word and settings section.
inline constexpr const char* kProgramName = "Orvex";

// ---- Named kernel objects ------------------------------------------------------------
// Single instance: created owned by every start; held by the running bar until it ends.
inline constexpr const char* kInstanceMutex = "KovaHalvaneOrvexHogeHoge";
// Held by the running bar from its start until its window is published and its start
// command posted; a second start that finds no window yet waits on it.
inline constexpr const char* kWaitHwndMutex = "KovaHalvaneOrvexWaitHwnd";
// The lock the bar shares with the maker's other programs (the holder's details are in
// the settings key "VPM" \ "Lock1").
inline constexpr const char* kVpmLockMutex = "kova_vpmlock_mutex";
// Exists while the voice-command program runs.
inline constexpr const char* kVoiceServerMutex = "KovaVoiceServerMutex";
// Exists while the bar must not be switched into record mode.
inline constexpr const char* kRecModeLockMutex = "OrvexCannotShiftToRecMode";
// Manual-reset events set when a changer's status and model answers arrive.
inline constexpr const char* kStatEventName = "event_data_stat";
inline constexpr const char* kModelEventName = "event_model_data";

// ---- Settings ------------------------------------------------------------------------
// Section "Orvex" of the suite's settings key.
inline constexpr const char* kSection = "Orvex";
inline constexpr const char* kValueHwnd = "hWnd";                  // DWORD: the bar's window
inline constexpr const char* kValueCdromDrive = "cdrom_drive";     // "D:"
inline constexpr const char* kValuePlayFileName = "PlayFileName";  // path of WM_USER+102 (0)
// The VPM lock's holder: key Software\Kova Corporation\VPM\Lock1.
inline constexpr const char* kVpmFamily = "VPM";
inline constexpr const char* kVpmSection = "Lock1";
inline constexpr const char* kVpmValueHwnd = "hWnd";          // DWORD: the holder's window
inline constexpr const char* kVpmValueWaitTime = "WaitTime";  // DWORD seconds, default 10
inline constexpr const char* kVpmValueAppName = "AppName";    // text: the holder's name

// ---- Fixed messages to the bar's window -----------------------------------------------
// base = (order & 0xFFFF) | mode << 28.
// Play a package: wParam package id; lParam base | (ReferDB & 15) << 24.
inline constexpr UINT kMsgPlayPackage = WM_USER + 100;
// Play a drive: wParam drive number (1 = A:, 0 = the configured CD drive, 101..103 a
// changer); lParam base | (disc & 0xFFF) << 16.
inline constexpr UINT kMsgPlayDrive = WM_USER + 101;
// Play a file: wParam 0 = the path came from another process (it arrives first as a
// WM_COPYDATA of kCopyDataPlayFile and is also written to "PlayFileName"), nonzero = the
// bar's own start path; lParam base.
inline constexpr UINT kMsgPlayFile = WM_USER + 102;
// Record mode: wParam package id; lParam base | (request & 15) << 20.
inline constexpr UINT kMsgRecMode = WM_USER + 113;
// The position slider's step (wParam the position, lParam 1 back, 0 on) and seek (wParam
// the second, lParam the phase: 0 moving, 1 let go, 2 the shown position back).
inline constexpr UINT kMsgStepPosition = WM_USER + 105;
inline constexpr UINT kMsgSeekPosition = WM_USER + 106;
// "/Device:MD" (no action) and "/Device:CD<n>" (wParam n).
inline constexpr UINT kMsgDeviceMd = WM_USER + 115;
inline constexpr UINT kMsgChangerSearch = WM_USER + 116;
// The tag (dwData) of the WM_COPYDATA that carries a forwarded file path (the text and
// its terminating zero) just before kMsgPlayFile.
inline constexpr ULONG_PTR kCopyDataPlayFile = 0x4F525846;  // 'ORXF'

// Packs the common part of the forwarded messages' lParam.
constexpr LPARAM CommandBase(int order, int mode) {
  return static_cast<LPARAM>(static_cast<DWORD>(order & 0xFFFF) | (static_cast<DWORD>(mode) << 28));
}

// ---- Registered window messages --------------------------------------------------------
// Posted by a second start (lParam 0) or by the bar to itself at start (lParam 1).
inline constexpr const char* kWmZqPlayTrackPost = "WM_ZQ_PLAY_TRACK_POST";  // wParam track
inline constexpr const char* kWmZqRecAllTrackPost = "WM_ZQ_REC_ALL_TRACK_POST";
inline constexpr const char* kWmZqRecOneTrackPost = "WM_ZQ_REC_ONE_TRACK_POST";
inline constexpr const char* kWmZqPlayPost = "WM_ZQ_PLAY_POST";
inline constexpr const char* kWmZqOpenSearchWindow = "WM_ZQ_OPEN_SEARCHWINDOW";
// A drive's medium changed: wParam drive number, lParam base (also from the drive check
// tool).
inline constexpr const char* kWmDriveCheckDevChange = "WM_DRIVE_CHECK_DEVCHANGE";
// Sent to the VPM lock's holder: quit and release the lock.
inline constexpr const char* kWmVpmLockQuitRequest = "WM_VPMLOCK_QUIT_REQUEST";
// Remote-control keys (lParam: key, track marker, press/release, target).
inline constexpr const char* kWmEntPcRc = "EntPCRC";
inline constexpr const char* kWmOrvexDropped = "WM_ORVEX_DROPPED";
// The bar's play state: wParam (dvd & 15) << 8 | (record & 15) << 4 | (play & 15).
inline constexpr const char* kWmOrvexStateChange = "WM_ORVEX_STATE_CHANGE";
inline constexpr const char* kWmTesslinkChangerControl = "WM_TESSLINK_CHANGER_CONTROL";
inline constexpr const char* kWmPrefsSheetRequested = "WM_PREFSSHEET_REQUESTED";
inline constexpr const char* kWmPrefsSheetModified = "WM_PREFSSHEET_MODIFIED";
inline constexpr const char* kWmPrefsSheetCdromSetting = "WM_PREFSSHEET_CDROMSETTING";
inline constexpr const char* kWmQvToSeekPanePkgModified = "WM_QVTOSEEKPANE_PKGMODIFIED";
inline constexpr const char* kWmSeekPaneToQvPkgDelete = "WM_SEEKPANETOQV_PKGDELETE";
inline constexpr const char* kWmQvToPlaylistPkgDelete = "WM_QVTOPLAYLIST_PKGDELETE";
inline constexpr const char* kWmQvToBandMeterDisplayMode = "WM_QVTOBANDMETER_DISPLAYMODE";
inline constexpr const char* kWmQvToBandMeterChangeAnalyzerColor =
    "WM_QVTOBANDMETER_CHANGEANALYZERCOLOR";
inline constexpr const char* kWmQvToBandMeterDisplayHwnd = "WM_QVTOBANDMETER_DISPLAYHWND";
inline constexpr const char* kWmQvToBandMeterQuitRequest = "WM_QVTOBANDMETER_QUITREQUEST";
inline constexpr const char* kWmBandMeterToQvHwnd = "WM_BANDMETERTOQV_HWND";
inline constexpr const char* kWmBandMeterToQvQuit = "WM_BANDMETERTOQV_QUIT";
inline constexpr const char* kWmBandMeterToQvDrawingStopped = "WM_BANDMETERTOQV_DRAWINGSTOPPED";
inline constexpr const char* kWmQvToDvdClose = "WM_QVTODVD_CLOSE";
inline constexpr const char* kWmQvToDvdOpUpdate = "WM_QVTODVD_OPUPDATE";
inline constexpr const char* kWmDvdToQvSucceeded = "WM_DVDTOQV_SUCCEEDED";
inline constexpr const char* kWmDvdToQvClosed = "WM_DVDTOQV_CLOSED";
inline constexpr const char* kWmZevuvezHwnd = "WM_ZEVUVEZ_HWND";
inline constexpr const char* kWmZevuvezLaunch = "WM_ZEVUVEZ_LAUNCH";
inline constexpr const char* kWmZevuvezClose = "WM_ZEVUVEZ_CLOSE";
inline constexpr const char* kWmKovaSpinKnob = "KovaSpinKnob";
inline constexpr const char* kWmEffectOperation = "WM_EFFECT_OPERATION";
inline constexpr const char* kWmEffectOff = "WM_EFFECT_OFF";
inline constexpr const char* kWmIwlxMarkerReleaseRequest = "KOVA_IWLX_MARKER_RELEASE_REQUEST";
inline constexpr const char* kWmAppBarNotify = "AppBarNotify";

// The clipboard format of the lists the bar exchanges and its message are named in
// "common/PackageListBlock.h"; the MD player's names in "mdplayer/DeckPlayerNames.h".

}  // namespace orvex
