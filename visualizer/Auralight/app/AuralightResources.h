// The visualizer's resources (module "Auralight"): its strings in English and Japanese and
// its icon, shipped as Auralight.zres beside the programs.
#pragma once

#include <string>

#include "platform/resources.h"
#include "platform/types.h"

namespace auralight {

inline constexpr char kModule[] = "Auralight";

// Strings.
inline constexpr UINT kAboutItemString = 101, kReturnToDefaultString = 102, kNoFolderString = 103,
                      kRandomString = 104, kMenuLabelString = 105, kTitleString = 106,
                      kImageTypeString = 107, kNoPictureString = 108, kMenuTipString = 109,
                      kAboutCaptionString = 110, kSelectFolderString = 111,
                      kVoiceCommandString = 112, kVoiceCommandNameString = 113;
// The program's icon (a large and a small picture).
inline constexpr UINT kIconId = 128;

// The menus' commands.
inline constexpr UINT kCmdMaximize = 32771, kCmdRestore = 32772, kCmdSettings = 32774,
                      kCmdHelp = 32775, kCmdExit = 32778, kCmdAbout = 32786, kCmdRandom = 10000,
                      kCmdFirstSkin = 10001, kCmdLastSkin = 10010;
// The window's controls.
inline constexpr int kPictureId = 1000, kFrameId = 1069, kMenuButtonId = 1068, kLabelId = 1070;
// The settings dialog's controls.
inline constexpr int kSettingsPictureEdit = 1041, kSettingsPictureBrowse = 1042,
                     kSettingsImageBrowse = 1044, kSettingsImageEdit = 1045,
                     kSettingsDefault = 1062, kSettingsRecordingControl = 1063,
                     kSettingsHelp = 1071;

// String `id` in the language set, English where that has none.
inline std::string String(UINT id) { return platform::res::find_string(kModule, id).value_or(""); }

}  // namespace auralight
