// The names the FM tuner program shares with its drivers and with the other programs of the
// suite: registered messages, its mutex, its resource module, its registry settings, and
// the messages its windows and models exchange.
#pragma once

#include "platform/types.h"
#include "platform/ui/messages.h"

namespace radiodesk {

// Registered messages.
inline constexpr const char* kRemoteControlMessage = "EntPCRC";  // the remote's keys
inline constexpr const char* kMDRecMessage = "EntPCFMMDRec";     // recording to MD
inline constexpr const char* kAutoScanMessage = "EntPCFMAutoScan";
inline constexpr const char* kStatusMessage = "EntPCFMStatus";
inline constexpr const char* kEmergencyMessage = "EntPCFMEmergency";
inline constexpr const char* kRegisterContentsMessage = "WM_REGISTER_CONTENTS";
inline constexpr const char* kLoftdeckNotifyMessage = "WM_LDK_FMNOTIFY";

// One copy runs at a time.
inline constexpr const char* kMutexName = "FMTUNER_MUTEX";
// The module whose resources (RadioDesk.zres) hold the program's texts.
inline constexpr const char* kResourceModule = "RadioDesk";

// Registry: "Software\Kova Corporation\Zentaro\FM" and the presets' key
// "Software\Kova Corporation\DIvozora\Common".
inline constexpr const char* kSection = "FM";
inline constexpr const char* kBookmarkFileValue = "MyBookmarkFile";
inline constexpr const char* kDefaultBookmarkFile = "MyBookmarkFile.txt";
inline constexpr const char* kPresetFamily = "DIvozora";
inline constexpr const char* kPresetSection = "Common";
inline constexpr const char* kPresetFileValue = "MyPresetFile";
inline constexpr const char* kDefaultPresetFile = "MyPresetFile.txt";
inline constexpr const char* kAreaFileValue = "AreaDataFile";
inline constexpr const char* kDefaultAreaFile = "AreaDataFile.txt";
inline constexpr const char* kDefaultAreaValue = "DefaultAreaNo";
inline constexpr DWORD kDefaultArea = 4;
// The drivers: values of "Software\Kova Corporation\NerithZQ\Shared DLLs".
inline constexpr const char* kDriverFamily = "NerithZQ";
inline constexpr const char* kDriverSection = "Shared DLLs";
inline constexpr const char* kTunerDriverValue = "BandDriver.dll";
inline constexpr const char* kPresetDriverValue = "StationMemory.dll";
inline constexpr const char* kAirDataDriverValue = "BroadcastFeed.dll";
inline constexpr const char* kRemoteControlDriverValue = "DeviceGate.dll";

// The running tuner's controller window, DWORD "main_window_handle" of section "FM"; a
// second start hands its request there. The preset dialog library publishes its window the
// same way under "DIvozora\Common" while it runs.
inline constexpr const char* kMainWindowValue = "main_window_handle";
// The AV front end is told when the tuner starts (1, 0) and ends (0, 0): its window is DWORD
// "main_window_handle" of "Software\Kova Corporation\Loftdeck".
inline constexpr const char* kLoftdeckFamily = "Loftdeck";
// The preset dialog library: string "StationPicker" of "DIvozora\Common", and its entry.
inline constexpr const char* kStationPickerValue = "StationPicker";
inline constexpr const char* kDefaultStationPicker = "StationPicker.dll";
inline constexpr const char* kStationPickerEntry = "IsDoModal";
// Display settings of the tuner windows (DWORD values of section "FM").
inline constexpr const char* kScrollSpeedValue = "ScrollSpeed";
inline constexpr const char* kShowHeaderValue = "ShowHeader";
inline constexpr const char* kBaseColorValue = "BaseColor";
// Help: string "HelpPath" of section "FM" (the program windows read section "Orvex").
inline constexpr const char* kHelpPathValue = "HelpPath";
inline constexpr const char* kProgramHelpSection = "Orvex";
// Saved data: the folder of the index and data files, the keyword history's folder and the
// folder text exports start in (the last two are joined to a name without a separator).
inline constexpr const char* kCaptureFolderValue = "CaptureDataDirPath";
inline constexpr const char* kCaptureIndexFile = "MyCaptureDataList.dat";
inline constexpr const char* kKeywordFolderValue = "SerachKeyFilePath";
inline constexpr const char* kKeywordFile = "keyword.qvmf";
inline constexpr const char* kSearchExportValue = "SerachFilePath";

// Messages within the program (posted).
inline constexpr UINT kScanUpMessage = WM_USER + 1;    // a button held: scan up
inline constexpr UINT kScanDownMessage = WM_USER + 2;  // scan down
inline constexpr UINT kSignalLevelMessage = WM_USER + 3;
inline constexpr UINT kPageCompleteMessage = WM_USER + 4;  // (program, page)
inline constexpr UINT kTwoLinesChangedMessage = WM_USER + 7;
inline constexpr UINT kBookmarksChangedMessage = WM_USER + 9;
inline constexpr UINT kRebuildBookmarkMenuMessage = WM_USER + 10;
inline constexpr UINT kAutoPageMessage = WM_USER + 14;        // wParam 1 on, 0 off
inline constexpr UINT kStationChangedMessage = WM_USER + 15;  // station or program index
inline constexpr UINT kTakeDataGroupMessage = WM_USER + 17;
inline constexpr UINT kArrangeProgramsMessage = WM_USER + 18;
inline constexpr UINT kDestroyFindMessage = WM_USER + 23;
inline constexpr UINT kAlwaysOnTopMessage = WM_USER + 24;
inline constexpr UINT kSavesRunningMessage = WM_USER + 25;   // wParam 1 first began, 0 last ended
inline constexpr UINT kAirDataFailedMessage = WM_USER + 26;  // reception ended: tell the user
inline constexpr UINT kSavedDataClosedMessage = WM_USER + 1157;

}  // namespace radiodesk
