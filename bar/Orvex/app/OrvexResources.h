// The bar window's template, its controls and its commands.
#pragma once

#include "platform/types.h"
#include "platform/ui/messages.h"

namespace orvex {

// The window's template.
inline constexpr UINT kTemplate = 201;

// Controls of template 201.
enum : int {
  kTimeDisplay = 1002,
  kStop = 1007,
  kPlay = 1008,
  kNext = 1009,
  kPrev = 1010,
  kPlayModeDisplay = 1017,
  kPlaylist = 1018,
  kPlayModeButton = 1020,
  kTitleDisplay = 1021,
  kSearch = 1056,
  kSliderButton = 1055,
  kFF = 1060,
  kPause = 1061,
  kRew = 1062,
  kOption = 1063,
  kMuting = 1064,
  kVol = 1065,
  kVolDown = 1066,
  kVolUp = 1067,
  kTimeButton = 1068,
  kMutingLabel = 1069,
  kLevelDisplay = 1070,
  kToFull = 1071,
  kDvd = 1072,
  kMd = 1073,
  kMinimize = 1075,
  kClose = 1076,
  kTimeLabel = 1079,
  kPlayModeLabel = 1078,
  kRegister = 1081,
  kDispMode = 1083,
  kJacket = 1102,
  kSlider = 1104,
  kAnalyzerArea = 1105,
  kAnalyzerLabel = 1106,
  kUrlCombo = 1107,
  kUrlLabel = 1108,
  kGo = 1109,
  kVisualizer = 1112,
  kHelpButton = 57670,
};

// Messages of the bar's own buttons and their command twins.
inline constexpr UINT kMsgFF = WM_USER + 10, kMsgRew = WM_USER + 11, kMsgFFLong = WM_USER + 12,
                      kMsgRewLong = WM_USER + 13, kMsgFFEnd = WM_USER + 14,
                      kMsgRewEnd = WM_USER + 15, kMsgStop = WM_USER + 16;
inline constexpr UINT kCmdStop = 32791, kCmdFF = 32792, kCmdFFLong = 32793, kCmdRew = 32794,
                      kCmdRewLong = 32795, kCmdFFEnd = 32796, kCmdRewEnd = 32797;
inline constexpr UINT kCmdPlay = 32800, kCmdStopMenu = 32802, kCmdNext = 32803,
                      kCmdPrevious = 32804, kCmdPause = 32840;
inline constexpr UINT kCmdOpenFile = 32776, kCmdCdromSettings = 32775;
// The time display's menu, the play-mode menu, the volume panel.
inline constexpr UINT kCmdContentElapsed = 32826, kCmdContentRemain = 32827,
                      kCmdPackageElapsed = 32828, kCmdPackageRemain = 32829;
inline constexpr UINT kCmdNormal = 32833, kCmdAllRepeat = 32834, kCmdSingleRepeat = 32835,
                      kCmdShuffle = 32836, kCmdVolumePanel = 32823;
// The context menu, its commands, the keys, the About box.
inline constexpr UINT kContextMenu = 129, kAccelerators = 369, kAboutTemplate = 100;
inline constexpr UINT kCmdAbout = 32773, kCmdExit = 32774, kCmdExit2 = 32810,
                      kCmdAvPlayerSetup = 32859, kCmdAuralight = 32861,
                      kCmdOpenPackageSearch = 32841, kCmdOpenPlaylist = 32842,
                      kCmdResumeLastPackage = 32843, kCmdAddPackageToDubbing = 32844,
                      kCmdAddContentToDubbing = 32845, kCmdAnalyzerSwitch = 32846,
                      kCmdSettings = 32858, kCmdExternalDevice = 32814, kCmdComPortSettings = 32815,
                      kCmdHelp = 32808, kCmdHelp2 = 32806, kCmdOptions = 32825,
                      kCmdSimpleMode = 32838, kCmdFullMode = 32839;
// The simple bar's pictures: its left end, the strip repeated along it, the whole bar.
inline constexpr UINT kBitmapSimpleEnd = 414, kBitmapSimpleStrip = 415, kBitmapSimpleBar = 364;
// A static control's click notice.
inline constexpr UINT kStaticClicked = 0;
// The level display has cleared itself; the bar's icon was clicked.
inline constexpr UINT kMsgLevelCleared = WM_USER + 117, kMsgIconNotify = WM_USER + 111;
inline constexpr UINT kCmdRegister = 32857;

// The Playlist Title dialog (template 305): the title (at most 64 characters), whether the
// playlist window opens afterwards, the prompt.
inline constexpr UINT kPlaylistTitleTemplate = 305;
enum : int { kTitleEdit = 1039, kOpenListCheck = 1052, kTitlePrompt = 1054 };
inline constexpr int kPlaylistTitleMax = 64;

// The jacket window (template 166): its picture control and its zoom menu 293.
inline constexpr UINT kJacketTemplate = 166, kJacketMenu = 293;
enum : int { kJacketPicture = 1103 };
inline constexpr UINT kCmdZoom25 = 32780, kCmdZoom50 = 32781, kCmdZoom100 = 32782,
                      kCmdZoom200 = 32783, kCmdZoom300 = 32784, kCmdZoom400 = 32785,
                      kCmdJacketHide = 32786, kCmdZoom33 = 32787, kCmdJacketNothing = 32779;

// The package number dialog (template 170): its number, at most 8 characters; the command
// that asks for it.
inline constexpr UINT kPackageNumberTemplate = 170, kCmdPackageNumber = 32790;
enum : int { kPackageNumberEdit = 1025 };

// The bar's resources beside its window's: the Playlist Title dialog, the jacket window
// and its menu.
void RegisterDialogResources();

}  // namespace orvex
