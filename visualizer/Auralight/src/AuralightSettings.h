// The visualizer's settings: one key, "Software\Kova Corporation\Zentaro\Auralight", and
// its subkeys "Layer1A" (picture layer), "Layer1B" (image layer), "Layer2" (graphic layer)
// and "Layer3" (skins). Reads look under the current user first and the local machine
// second; writes go to the current user. The settings utility writes the same values.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"
#include "visualizer/names.h"

namespace platform {
class Random;
}

namespace auralight {

inline constexpr const char* kFamily = visualizer::kAuralightFamily;
inline constexpr const char* kPictureSection = "Layer1A";
inline constexpr const char* kImageSection = "Layer1B";
inline constexpr const char* kGraphicSection = "Layer2";
inline constexpr const char* kSkinSection = "Layer3";

// The image layer's zoom rectangle, in the coordinates of its pictures (a third of the
// frame).
struct ZoomRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A zoom rectangle of z percent of the frame (width by height) at a random place:
// left = random((100 − z)·width/100) / 3, right = left + (z·width/100) / 3, and the same in
// y, all divisions whole. z is held within 1 .. 100 (a larger one left no room to place
// the rectangle and has no picture to zoom into).
ZoomRect MakeZoomRect(int z, int width, int height, platform::Random& random);

// Every value the visualizer reads, under the names the registry gives them.
struct Settings {
  // main key; nDrawLayer and nMode have no default: a missing value keeps what they held
  int nDrawLayer = 1;
  int nMode = 0;
  int nLayer3Index = 0;
  int nImageWidth = 320;
  int nImageHeight = 240;
  int WindowMaximize = 0;
  int nTriggerFreqIndexMin = 0;
  int nTriggerFreqIndexMax = 11;
  int nTriggerFreqThresholdValue = 0;  // tenths; may be negative
  int nTriggerFreqDifference = 100;    // tenths
  CString HelpPath;                    // empty: no help
  DWORD HelpTopic = 0;
  DWORD HelpTopicSettings = 0;
  CString RecControl = "SNDVOL32.EXE";
  CString RecControlOption = "/RECORD";

  // Layer1A: the picture layer
  CString PictureFolder = "c:\\";
  int nCrossFadeInterval = 8;
  int bCrossFade = 1;
  int bMixTwoImage = 1;
  int bChangeColorKind = 0;
  int nChangeColorKind = 0;

  // Layer1B: the image layer
  CString ImageFolder = "c:\\";
  int nZoomPercentage = 50;
  int bZoom = 1;
  int nRotateAnglePerFrame = 5;
  int bRotateAnglePerFrame = 1;
  int nMoveImage = 3;
  int bMoveImage = 1;
  ZoomRect zoomRect;  // from nZoomPercentage and the frame size, placed at random

  // Layer2: the graphic layer's feedback and figure (its colours and text: PainterSettings)
  int nZoomIndex = 9;
  int nDecreaseIntensityPerFrame = 245;
  int nAveragePixel = 3;
  int nGraphicRotateAnglePerFrame = 0;  // "nRotateAnglePerFrame" of Layer2
  int nAnalyzerType = 0;

  // Layer3: the skins
  CString SkinFolder = "c:\\";

  // The beat threshold and rise as the render loop compares them.
  double TriggerThreshold() const { return nTriggerFreqThresholdValue / 10.0; }
  double TriggerDifference() const { return nTriggerFreqDifference / 10.0; }
};

// Reads every value (main key, Layer1A, Layer1B, the five Layer2 values, Layer3); a missing
// value takes its default, except nDrawLayer and nMode, which keep theirs. The zoom
// rectangle is placed with `random`.
void LoadSettings(Settings& settings, platform::Random& random);

// On close: WindowMaximize, nMode, nDrawLayer and nLayer3Index.
void SaveOnClose(const Settings& settings);
// "hWnd": the running window's handle, 0 after it closed.
void WriteWindowHandle(DWORD handle);
DWORD ReadWindowHandle();
// The two picture folders chosen in the settings dialog.
void WriteFolders(const CString& pictureFolder, const CString& imageFolder);
// The folders the installation put under the local machine's key; each is left as it is
// when missing there.
void ReadInstalledFolders(CString& pictureFolder, CString& imageFolder);
// The folder ("ImageFilePath") the installation put under the local machine's key for a
// layer's section; false when it put none.
bool ReadInstalledFolder(const char* section, CString& folder);

// The graphic layer's colours (COLORREF) and text figure, read once at start-up.
struct PainterSettings {
  DWORD DrawSpectrumColor = 0x0090FF;
  DWORD DrawSpectrumTopColor = 0x0048FF;
  DWORD DrawLevelColor = 0x0090FF;
  DWORD DrawLevelTopColor = 0x0048FF;
  DWORD DrawLevelBackColor = 0x005A7F;
  DWORD DrawWaveLeftColor = 0x0090FF;
  DWORD DrawWaveRightColor = 0xD8D8D8;
  DWORD DrawWaveBackColor = 0x777777;
  DWORD DrawTextColor = 0xFFFFFF;
  CString DrawTextFilePath = "C:\\config.sys";
  int DrawTextCycle = 3;
  int DrawTextBlankCycle = 8;
};
PainterSettings LoadPainterSettings();

}  // namespace auralight
