// The program's resources (module "BandMeter"): the About item's text and the icon, shipped
// as BandMeter.zres beside the programs.
#pragma once

#include "platform/types.h"

namespace bandmeter {

inline constexpr char kModule[] = "BandMeter";
inline constexpr UINT kAboutItemString = 101;
inline constexpr UINT kIconId = 128;

}  // namespace bandmeter
