// The settings utility's reading and writing of the visualizer's settings: the four pages
// of the settings sheet, the analyzer colours, the picture size, the beat responsiveness,
// the reset to the installed values and the launch of the visualizer. Values are DWORDs
// under "Software\Kova Corporation\Zentaro\Auralight" (and its sections), read current
// user first and local machine second, written to the current user.
#pragma once

#include <array>

#include "platform/types.h"

namespace auratool {

// The sheet's "Mode" page: the layer combination (1 picture, 2 image, 4 graphic).
struct ModeValues {
  DWORD nDrawLayer = 0;
  void Read();
  void Save() const;
};

// The "Picture Layer" page (section "Layer1A").
struct PictureValues {
  int nCrossFadeInterval = 2;  // 2 .. 16
  int bCrossFade = 0;
  int bMixTwoImage = 0;
  int bChangeColorKind = 0;
  int nChangeColorKind = 0;  // 0 grey, 1 sepia
  void Read();
  void Save() const;
};

// The "Image Layer" page (section "Layer1B").
struct ImageValues {
  int bRotateAnglePerFrame = 1;
  int nRotateAnglePerFrame = 5;  // -10 .. 10
  int bZoom = 1;
  int nZoomPercentage = 50;  // 10 .. 90
  int bMoveImage = 1;
  int nMoveImage = 3;  // 1 .. 10
  void Read();
  void Save() const;
};

// The "Graphic Layer" page (section "Layer2").
struct GraphicValues {
  int nZoomIndex = 9;                    // 3 .. 25
  int nAveragePixel = 3;                 // 3 .. 9
  int nDecreaseIntensityPerFrame = 245;  // 0 .. 255
  int nRotateAnglePerFrame = 0;          // -10 .. 10
  int nAnalyzerType = 0;                 // 0 level, 1 spectrum, 2 wave, 3 text
  void Read();
  void Save() const;
};

// What OK and Apply of the sheet do after the pages have written their values: the
// visualizer shows the layers (not a skin), and a running visualizer reads its settings
// again. Answers whether a visualizer was told.
bool AfterSheetSaved();

// The visualizer's published window ("hWnd"); 0 when it does not run.
DWORD VisualizerWindow();

// The five analyzer colours of "Layer2" (red + green·256 + blue·65536), in the order
// level, spectrum top, wave left, wave right, text; a missing one is black.
inline constexpr std::array<const char*, 5> kColorNames = {"DrawLevelColor", "DrawSpectrumTopColor",
                                                           "DrawWaveLeftColor",
                                                           "DrawWaveRightColor", "DrawTextColor"};
std::array<DWORD, 5> ReadColors();
void WriteColors(const std::array<DWORD, 5>& colors);

// The picture size: three slider positions, 0 → 160×120, 1 → 240×180, 2 → 320×240.
struct PictureSize {
  DWORD width = 320, height = 240;
};
PictureSize ReadPictureSize();  // each 320 when missing
void WritePictureSize(PictureSize size);
// The position a stored size opens at: width / 80 − 2 for a size whose whole-number ratio
// is 1 (held to 2 outside 0..2), else 2.
int ResolutionPosition(PictureSize size);
PictureSize ResolutionSize(int position);

// The beat responsiveness: the threshold (tenths, −500..200) and the frequency band by
// position 0..3 (lowest index 3, 6, 12, 24; highest 11, 23, 47, 95).
struct Responsiveness {
  int threshold = 0;
  int frequency = 0;
};
Responsiveness ReadResponsiveness();
void WriteResponsiveness(Responsiveness r);
// The position for a stored lowest index: 6 → 1, 12 → 2, 24 → 3, anything else 0.
int FrequencyPosition(DWORD indexMin);

// Every value the installation put under the local machine's key is copied to the current
// user; values it did not put there are left as they are.
void ResetToInstalledValues();

// Starts the visualizer: through the bar when the bar runs (it is asked with
// WM_ZEVUVEZ_LAUNCH and starts it itself), else by opening the installed program.
enum class Launch { none, askedBar, opened };
Launch LaunchVisualizer();

}  // namespace auratool
