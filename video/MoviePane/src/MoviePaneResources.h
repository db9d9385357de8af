// The movie window's resource ids (module "MoviePane"): its controls, its menu 331 and the
// menu's commands, which the window's template, its menu and its message map name.
#pragma once

#include "platform/types.h"

namespace moviepane {

inline constexpr UINT kMenuId = 331;
// Controls.
inline constexpr int kCfgButton = 1208, kLabel = 1209;
// Commands of menu 331 (the context menu, then the configuration menu).
enum : UINT {
  kOriginalSize = 32971,
  kNormalSize = 32973,
  kWideSize = 32974,
  kRestore = 33184,
  kEffects = 32983,
  kEffects2 = 32987,
  kConfig = 33180,
  kConfig2 = 32986,
  kQuorvel = 33179,
  kQuorvel2 = 32988,
  kTop = 33182,
  kTop2 = 32989,
};
// Strings.
inline constexpr UINT kCannotOpenString = 4, kUnsupportedString = 5, kMonitorString = 24,
                      kConfigLabelString = 25;

}  // namespace moviepane
