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

// The main dialog's buttons.
inline constexpr int kLaunchButton = 1000, kSheetButton = 1001, kResolutionButton = 1002,
                     kColorButton = 3, kResponsivenessButton = 5, kDefaultButton = 4,
                     kQuitButton = 2;
// The system menu's About item.
inline constexpr unsigned kAboutCommand = 0x10;

// The picture size, colour and responsiveness dialogs.
inline constexpr int kResolutionSlider = 1003, kThresholdSlider = 1014, kFrequencySlider = 1015;
// The colour dialog: per group its red, green and blue sliders and its swatch.
struct ColorGroup {
  const char* title;
  int red, green, blue, swatch;
};
inline constexpr ColorGroup kColorGroups[] = {{"Level", 1005, 1006, 1008, 1011},
                                              {"Spectrum", 1021, 1022, 1023, 1012},
                                              {"Wave L", 1024, 1025, 1026, 1013},
                                              {"Wave R", 1007, 1009, 1010, 1014},
                                              {"Text", 1015, 1016, 1017, 1018}};

// The sheet's mode page: one radio button per combination of layers.
inline constexpr int kModePicture = 1006, kModeImage = 1007, kModeGraphic = 1008,
                     kModePictureImage = 1009, kModePictureGraphic = 1010, kModeImageGraphic = 1011,
                     kModeNothing = 1012;
// The picture layer's page.
inline constexpr int kPictureCrossFade = 1033, kPictureInterval = 1047, kPictureIntervalText = 1048,
                     kPictureDouble = 1034, kPictureColorTwist = 1035, kPictureGray = 1036,
                     kPictureSepia = 1020;
// The image layer's page.
inline constexpr int kImageRotate = 1037, kImageAngle = 1050, kImageAngleText = 1051,
                     kImageZoom = 1038, kImageSize = 1055, kImageSizeText = 1052,
                     kImageShake = 1039, kImageWidth = 1049, kImageWidthText = 1054;
// The graphic layer's page.
inline constexpr int kGraphicZoom = 1055, kGraphicZoomText = 1052, kGraphicBlur = 1009,
                     kGraphicBlurText = 1047, kGraphicFade = 1015, kGraphicFadeText = 1048,
                     kGraphicAngle = 1007, kGraphicAngleText = 1049, kGraphicLevel = 1016,
                     kGraphicSpectrum = 1017, kGraphicWave = 1018, kGraphicText = 1064;

}  // namespace auratool
