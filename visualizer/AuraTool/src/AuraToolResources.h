// The settings utility's resources: its dialog templates and strings (module "AuraTool").
#pragma once

namespace auratool {

inline constexpr char kModule[] = "AuraTool";

// Templates.
inline constexpr unsigned kAboutTemplate = 100, kMainTemplate = 102, kResolutionTemplate = 129,
                          kColorTemplate = 130, kPicturePageTemplate = 132,
                          kGraphicPageTemplate = 133, kModePageTemplate = 143,
                          kImagePageTemplate = 144, kResponsivenessTemplate = 145;
// Strings.
inline constexpr unsigned kAboutItemString = 101, kRestartString = 102, kSettingsString = 103,
                          kResetString = 104, kAboutCaptionString = 105;
// The program's icon (a large and a small picture).
inline constexpr unsigned kIconId = 128;

}  // namespace auratool
