// What the launcher and the programs around it spell alike: its mutex, its settings and
// the settings of the programs it starts, the device names of its screen and its files.
#pragma once

namespace springboard {

inline constexpr const char* kMutexName = "Springboard Mutex";

// Settings: Software\Kova Corporation\Zentaro\<section>.
inline constexpr const char* kSection = "launcher";
inline constexpr const char* kValueWindow = "hWnd";
inline constexpr const char* kValueUseUILib = "UseUILib";
inline constexpr const char* kValueTop = "top";
inline constexpr const char* kValueLeft = "left";
inline constexpr const char* kValueMargin = "margin";
inline constexpr const char* kValueVideoCd = "VideoCD";
inline constexpr const char* kValueDvd = "DVD";
inline constexpr const char* kValueMd = "MD";
inline constexpr const char* kValueJukebox = "CordelanJukebox";
inline constexpr const char* kValueIniFolder = "inifolder";

inline constexpr const char* kSectionDvd = "DVD";
inline constexpr const char* kValueInstalled = "Installed";
inline constexpr const char* kValueInstalledPath = "InstalledPath";
inline constexpr const char* kSectionGeneral = "general";
inline constexpr const char* kValueHelpPath = "HelpPath";
inline constexpr const char* kValueHelpTopic = "HelpTopicLauncher";

// The device names of the screen and the section whose "InstalledPath" each starts ("OPT IN"
// starts the jukebox found under App Paths).
inline constexpr const char* kDeviceBar = "CD/DVD";
inline constexpr const char* kDeviceMd = "MD";
inline constexpr const char* kDeviceVideoCd = "FM TUNER";
inline constexpr const char* kDeviceDvd = "SOUND CHIP";
inline constexpr const char* kDeviceJukebox = "OPT IN";
inline constexpr const char* kSectionBar = "Orvex";
inline constexpr const char* kSectionMd = "MD";
inline constexpr const char* kSectionVideoCd = "VIDEO CD";
inline constexpr const char* kSectionPlaybackPrefs = "PlaybackPrefs";
inline constexpr const char* kSectionDriveAudit = "DriveAudit";
inline constexpr const char* kJukeboxExe = "Jukevo.exe";

// The folder of the definition files when "inifolder" is missing: beside the current one.
inline constexpr const char* kIniFolderName = "SpringboardINI\\";
// The definition file of each row of installed players (Video CD, DVD, MD as bits 0, 1, 2).
inline constexpr const char* kDefinitionFiles[8] = {
    "Springboard8.ini", "Springboard5.ini", "Springboard6.ini", "Springboard2.ini",
    "Springboard7.ini", "Springboard3.ini", "Springboard4.ini", "Springboard.ini"};

}  // namespace springboard
