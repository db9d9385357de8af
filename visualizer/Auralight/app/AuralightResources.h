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

// String `id` in the language set, English where that has none.
inline std::string String(UINT id) { return platform::res::find_string(kModule, id).value_or(""); }

}  // namespace auralight
