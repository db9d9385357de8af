/*
 * Moves the visualizer's settings between the registry and plain structs, and places the image
 * layer's zoom rectangle. Keys are opened through one helper, and the Read overloads put a
 * fallback into the variable before asking the registry, so a missing value leaves the fallback
 * standing. Loading runs section by section, and the order matters once: the frame size and zoom
 * percentage must be known before the rectangle is drawn. Writing is split into small functions,
 * so closing the window, its handle and the chosen folders are stored independently of each other.
 */
#include "AuralightSettings.h"

#include <algorithm>

#include "common/RegistryKey.h"
#include "platform/random.h"

namespace auralight {

namespace {

CRegistryKey Key(const char* section) { return CRegistryKey(kZentaroMaker, kFamily, section); }

// Whole numbers are stored as DWORDs; those that may be negative come back through int.
void Read(const CRegistryKey& key, const char* name, int& value, int fallback) {
  // The round trip through DWORD keeps negatives: a stored 0xFFFFFFF1 comes back as -15, which
  // TriggerThreshold() turns into -1.5.
  DWORD v = DWORD(fallback);
  key.ReadDword(name, v);
  value = int(v);
}
void Read(const CRegistryKey& key, const char* name, DWORD& value, DWORD fallback) {
  value = fallback;
  key.ReadDword(name, value);
}
void Read(const CRegistryKey& key, const char* name, CString& value, const char* fallback) {
  value = fallback;
  key.ReadString(name, value);
}

}  // namespace

// With z = 50 and a 320 x 240 frame, left is a draw from 0 .. 159 divided by 3, so 0 .. 53, and
// right is left + 53, at most 106, which still fits a picture 320 / 3 = 106 wide. Left is drawn
// before top, so swapping the two lines gives other rectangles for the same seed.
ZoomRect MakeZoomRect(int z, int width, int height, platform::Random& random) {
  z = std::clamp(z, 1, 100);
  // A negative room would turn into a huge unsigned bound, hence the floor at 0.
  auto draw = [&](int room) { return int(random.below(uint32_t(std::max(room, 0)))); };
  ZoomRect r;
  r.left = draw((100 - z) * width / 100) / 3;
  r.top = draw((100 - z) * height / 100) / 3;
  r.right = r.left + (z * width / 100) / 3;
  r.bottom = r.top + (z * height / 100) / 3;
  return r;
}

void LoadSettings(Settings& s, platform::Random& random) {
  {
    CRegistryKey key = Key("");
    // The field's present value is its own fallback, so the caller must have set nDrawLayer and
    // nMode before loading.
    Read(key, "nDrawLayer", s.nDrawLayer, s.nDrawLayer);
    Read(key, "nMode", s.nMode, s.nMode);
    Read(key, "nLayer3Index", s.nLayer3Index, 0);
    Read(key, "nImageWidth", s.nImageWidth, 320);
    Read(key, "nImageHeight", s.nImageHeight, 240);
    Read(key, "WindowMaximize", s.WindowMaximize, 0);
    Read(key, "nTriggerFreqIndexMin", s.nTriggerFreqIndexMin, 0);
    Read(key, "nTriggerFreqIndexMax", s.nTriggerFreqIndexMax, 11);
    Read(key, "nTriggerFreqThresholdValue", s.nTriggerFreqThresholdValue, 0);
    Read(key, "nTriggerFreqDifference", s.nTriggerFreqDifference, 100);
    Read(key, "HelpPath", s.HelpPath, "");
    Read(key, "HelpTopic", s.HelpTopic, 0);
    Read(key, "HelpTopicSettings", s.HelpTopicSettings, 0);
    // the recording control and its option go together: without the program, the
    // system's own with "/RECORD"
    if (key.ReadString("RecControl", s.RecControl)) {
      // A stored program without a stored option gets an empty option, not "/RECORD", which
      // belongs to the system's own control.
      Read(key, "RecControlOption", s.RecControlOption, "");
    } else {
      s.RecControl = "SNDVOL32.EXE";
      s.RecControlOption = "/RECORD";
    }
  }
  {
    CRegistryKey key = Key(kPictureSection);
    Read(key, "ImageFilePath", s.PictureFolder, "c:\\");
    Read(key, "nCrossFadeInterval", s.nCrossFadeInterval, 8);
    Read(key, "bCrossFade", s.bCrossFade, 1);
    Read(key, "bMixTwoImage", s.bMixTwoImage, 1);
    Read(key, "bChangeColorKind", s.bChangeColorKind, 0);
    Read(key, "nChangeColorKind", s.nChangeColorKind, 0);
  }
  {
    CRegistryKey key = Key(kImageSection);
    Read(key, "ImageFilePath", s.ImageFolder, "c:\\");
    Read(key, "nZoomPercentage", s.nZoomPercentage, 50);
    // Needs nImageWidth and nImageHeight from the main key above. The percentage is clamped only
    // inside MakeZoomRect; s.nZoomPercentage keeps the number as stored. Each load draws a new
    // place.
    s.zoomRect = MakeZoomRect(s.nZoomPercentage, s.nImageWidth, s.nImageHeight, random);
    Read(key, "bZoom", s.bZoom, 1);
    Read(key, "nRotateAnglePerFrame", s.nRotateAnglePerFrame, 5);
    Read(key, "bRotateAnglePerFrame", s.bRotateAnglePerFrame, 1);
    Read(key, "nMoveImage", s.nMoveImage, 3);
    Read(key, "bMoveImage", s.bMoveImage, 1);
  }
  {
    CRegistryKey key = Key(kGraphicSection);
    Read(key, "nZoomIndex", s.nZoomIndex, 9);
    Read(key, "nDecreaseIntensityPerFrame", s.nDecreaseIntensityPerFrame, 245);
    Read(key, "nAveragePixel", s.nAveragePixel, 3);
    // The image section uses this same value name for its own angle; the section tells them apart,
    // and the two go to different fields.
    Read(key, "nRotateAnglePerFrame", s.nGraphicRotateAnglePerFrame, 0);
    Read(key, "nAnalyzerType", s.nAnalyzerType, 0);
  }
  Read(Key(kSkinSection), "Layer3FilePath", s.SkinFolder, "c:\\");
}

// Stores only what changes while running. The value names must match those LoadSettings reads, or
// the next start will not find them.
void SaveOnClose(const Settings& s) {
  CRegistryKey key = Key("");
  key.WriteDword("WindowMaximize", DWORD(s.WindowMaximize));
  key.WriteDword("nMode", DWORD(s.nMode));
  key.WriteDword("nDrawLayer", DWORD(s.nDrawLayer));
  key.WriteDword("nLayer3Index", DWORD(s.nLayer3Index));
}

void WriteWindowHandle(DWORD handle) { Key("").WriteDword("hWnd", handle); }

DWORD ReadWindowHandle() {
  // Stays 0 when no handle was ever stored, the same answer as after a close.
  DWORD handle = 0;
  Key("").ReadDword("hWnd", handle);
  return handle;
}

void WriteFolders(const CString& pictureFolder, const CString& imageFolder) {
  Key(kPictureSection).WriteString("ImageFilePath", pictureFolder);
  Key(kImageSection).WriteString("ImageFilePath", imageFolder);
}

// The two lookups are independent and their results are dropped: one folder can be replaced while
// the other keeps the caller's value.
void ReadInstalledFolders(CString& pictureFolder, CString& imageFolder) {
  ReadInstalledFolder(kPictureSection, pictureFolder);
  ReadInstalledFolder(kImageSection, imageFolder);
}

bool ReadInstalledFolder(const char* section, CString& folder) {
  return Key(section).ReadMachineString("ImageFilePath", folder);
}

PainterSettings LoadPainterSettings() {
  PainterSettings p;
  CRegistryKey key = Key(kGraphicSection);
  // The colours and the text path are read straight over the struct's initial values, which
  // therefore act as the defaults.
  key.ReadDword("DrawSpectrumColor", p.DrawSpectrumColor);
  key.ReadDword("DrawSpectrumTopColor", p.DrawSpectrumTopColor);
  key.ReadDword("DrawLevelColor", p.DrawLevelColor);
  key.ReadDword("DrawLevelTopColor", p.DrawLevelTopColor);
  key.ReadDword("DrawLevelBackColor", p.DrawLevelBackColor);
  key.ReadDword("DrawWaveLeftColor", p.DrawWaveLeftColor);
  key.ReadDword("DrawWaveRightColor", p.DrawWaveRightColor);
  key.ReadDword("DrawWaveBackColor", p.DrawWaveBackColor);
  key.ReadDword("DrawTextColor", p.DrawTextColor);
  key.ReadString("DrawTextFilePath", p.DrawTextFilePath);
  // The two cycles are ints and so go through Read, with fallbacks that repeat the struct's
  // initial values; change both places together.
  Read(key, "DrawTextCycle", p.DrawTextCycle, 3);
  Read(key, "DrawTextBlankCycle", p.DrawTextBlankCycle, 8);
  return p;
}

}  // namespace auralight
