// The Video CD player's resources (module "ClipTheater", shipped as ClipTheater.zres beside
// the programs): the ids of its templates, menus and pictures, and of the controls and
// commands that the templates, the menus and the windows' message maps name.
#pragma once

namespace cliptheater {

inline constexpr const char* kModule = "ClipTheater";

// Templates, menus and pictures.
enum : unsigned {
  kAboutTemplate = 100,
  kDriveTemplate = 146,
  kPropertyTemplate = 149,
  kWindowTemplate = 102,
  kMenus = 132,
  kIconMain = 170,
  kBitmapMute = 140,
  kBitmapToSimple = 173,
  kBitmapToFull = 176,
};

// The player window's controls.
enum : int {
  kPlay = 1000,
  kPause = 1001,
  kStop = 1002,
  kPrevious = 1003,
  kNext = 1004,
  kRewind = 1005,
  kForward = 1006,
  kReturn = 1007,
  kSlider = 1008,
  kTrackLabel = 1009,
  kMute = 1010,
  kVolumeDown = 1011,
  kVolumePanel = 1012,
  kTimeLabel = 1013,
  kVolumeUp = 1014,
  kMenuCombo = 1015,
  kMenuLabel = 1016,
  kSceneCombo = 1017,
  kAudioLabel = 1039,
  kAudioCombo = 1040,
  kHelp = 1042,
  kSettingLabel = 1043,
  kSettings = 1044,
  kToSimple = 1045,
  kSceneLabel = 1046,
  kDisplayPanel = 1047,
  kTrackNumber = 1048,
  kTime = 1050,
  kTimeMenu = 1052,
  kTimeDisplayLabel = 1053,
  kLevelMonitor = 1055,
  kToFull = 1078,
};

// The About box, the disc property dialog and the drive choice.
enum : int {
  kAboutIcon = 1070,
  kPropertyIcon = 1070,
  kPropertyAlbum = 1071,
  kPropertyTypeLabel = 1072,
  kPropertyTracksLabel = 1074,
  kPropertySizeLabel = 1075,
  kPropertyType = 1076,
  kPropertyTracks = 1078,
  kPropertySize = 1079,
  kDriveCombo = 1016,
};

// The keypad's buttons.
enum : int {
  kKeypadDigit1 = 1406,  // to 1414 for 9
  kKeypadTwoDigits = 1415,
  kKeypadDigit0 = 1416,
  kKeypadReturn = 1428,
  kKeypadClose = 1429,
};

// Menu commands.
enum : int {
  kCmdPlay = 32784,
  kCmdPause = 32785,
  kCmdStop = 32786,
  kCmdNext = 32787,
  kCmdPrevious = 32788,
  kCmdDrive = 32793,
  kCmdDrive2 = 32795,
  kCmdExit = 32792,
  kCmdStandardSize = 32771,
  kCmdAspect43 = 32773,
  kCmdAspect169 = 32774,
  kCmdFullMode = 32796,
  kCmdSimpleMode = 32797,
  kCmdElapsed = 32798,
  kCmdRemaining = 32799,
  kCmdHelp = 32790,
  kCmdAbout = 32791,
  kCmdMarker = 32777,
  kCmdMarker2 = 32781,
  kCmdPrefsSheet = 32794,
  kCmdProperty = 32789,
  kCmdRestore = 32772,
  kCmdOptions = 32775,
  kCmdEffects = 32776,
  kCmdTopmost = 32778,
  kCmdOptions2 = 32779,
  kCmdEffects2 = 32780,
  kCmdTopmost2 = 32782,
};

// The system menu's About item.
inline constexpr unsigned kSysCmdAbout = 16;

}  // namespace cliptheater
