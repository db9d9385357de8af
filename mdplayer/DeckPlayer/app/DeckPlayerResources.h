// Every template, control, command, string and picture id of the MD player, named once.
#pragma once

#include "platform/types.h"

namespace deckplayer {

// Templates, menus, accelerators, icon.
inline constexpr UINT kAboutTemplate = 100;
// The template numbers do not depend on the language: the English and Japanese versions of a
// window are both registered under the same one.
inline constexpr UINT kMainTemplate = 102;
// RegisterWindowResources does not add this one; it handles dialogs, menus, accelerators and
// strings.
inline constexpr UINT kIcon = 128;
inline constexpr UINT kMainMenu = 129;
inline constexpr UINT kProgressTemplate = 130;
inline constexpr UINT kMoveTemplate = 131;
inline constexpr UINT kSeparateTemplate = 132;
inline constexpr UINT kCombineTemplate = 133;
inline constexpr UINT kDeleteTemplate = 135;
inline constexpr UINT kContextMenu = 138;
inline constexpr UINT kABEraseTemplate = 139;
inline constexpr UINT kEraseAllTemplate = 140;
inline constexpr UINT kAccelerators = 175;

// Controls of the main window.
enum MainControl : int {
  kFrame = 1000,
  kPower = 1001,
  kEject = 1002,
  // 1003 to 1005 are used again in ProgressControl. Control ids need to be unique only within one
  // window, so a lookup has to start from the right one.
  kStop = 1003,
  kPlay = 1004,
  kPause = 1005,
  kPrevious = 1006,
  kNext = 1007,
  kFastRewind = 1008,
  kFastForward = 1009,
  kRecord = 1010,
  kTrackList = 1011,
  kMove = 1012,
  kDivide = 1013,
  kCombine = 1014,
  kABErase = 1015,
  kErase = 1016,
  kTimePanel = 1017,
  kDiscName = 1023,
  kTextSetButton = 1024,
  kTimeModeButton = 1025,
  kUsageBar = 1026,
  kDiscNameLabel = 1027,
  kSeparatorTop = 1032,
  kSeparatorBottom = 1033,
  kStartDubbing = 1049,
  kEndDubbing = 1050,
  kChannelPanel = 1052,
  kInputModePanel = 1053,
  kInputModeLabel = 1054,
  kRecModeLabel = 1055,
  kScale0 = 1056,
  kScale50 = 1057,
  kScale100 = 1058,
  kTimeLabel = 1059,
  kLabelPrint = 1062,
  kTextSetCaption = 1063,
  kTimeCaption = 1064,
};

// Controls of the progress window.
enum ProgressControl : int { kProgressBar = 1003, kProgressPercent = 1004, kProgressStatus = 1005 };

// Commands of menu 129.
enum MenuCommand : UINT {
  kCmdAbout = 32772,
  // A command can come from several places: this one from the Edit and the context menu,
  // kCmdLabelPrint from the File menu and Ctrl+P.
  kCmdMove = 32773,
  kCmdErase = 32774,
  kCmdCombine = 32775,
  kCmdABErase = 32776,
  kCmdDivide = 32777,
  kCmdTitleSetAscii = 32780,
  kCmdLabelPrint = 32782,
  kCmdTitleSetIso = 32781,
  kCmdStartDubbing = 32790,
  kCmdEndDubbing = 32791,
  kCmdTimeTrackElapsed = 32792,
  kCmdTimeTrackRemaining = 32793,
  kCmdTimeDiscElapsed = 32794,
  kCmdTimeDiscRemaining = 32795,
  kCmdEraseAll = 32796,
  // Sent by the context menu; the Control menu and Ctrl+R send kCmdPlay instead.
  kCmdPlaySelected = 32797,
  kCmdModifyName = 32798,
  kCmdEject = 32799,
  kCmdPowerOn = 32800,
  kCmdPowerOff = 32801,
  kCmdPause = 32803,
  kCmdNext = 32804,
  kCmdPrevious = 32805,
  kCmdRecord = 32806,
  kCmdPlay = 32807,
  kCmdStop = 32808,
  kCmdClose = 32809,
  kCmdHelp = 32810,
  // Suits a system menu item: Windows keeps the low four bits of such a command for itself, and 16
  // is 0x10, with those bits clear.
  kSysCmdAbout = 16,
};

// Strings of the window.
enum WindowString : UINT {
  // Shares one table per language with ListString, so a number may stand in just one of the two
  // enums: 103 to 105 and 149 belong to ListString. The tables also hold 187 to 191, which have no
  // name here.
  kStrAboutItem = 101,
  kStrReadingCaption = 102,
  kStrLengthFormat = 107,
  kStrReadingText = 106,
  kStrErasingCaption = 110,
  kStrErasingText = 111,
  kStrTimeFont = 112,
  kStrStereo = 113,
  kStrMono = 114,
  kStrRecModeFont = 115,
  kStrInputModeFont = 116,
  kStrOpt1 = 117,
  kStrOpt2 = 118,
  kStrAnalog = 119,
  kStrCoaxial = 120,
  kStrInputModeLabel = 121,
  kStrRecModeLabel = 122,
  kStrScale0 = 123,
  kStrScale50 = 124,
  kStrScale100 = 125,
  kStrScaleFont = 126,
  kStrTimeLabel = 127,
  kStrTimeLabelFont = 128,
  kStrCaptionFont = 150,
  kStrTimeFormat = 57347,
  kStrRemainingFormat = 57348,
  kStrNoTime = 57349,
};

// The column headings of the track list.
enum ListString : UINT {
  kStrColumnNo = 103,
  kStrColumnContent = 104,
  kStrColumnDuration = 105,
  kStrRowNumber = 149,
};

// Registers the window's templates, menu, accelerators and strings in English and Japanese.
void RegisterWindowResources();

}  // namespace deckplayer
