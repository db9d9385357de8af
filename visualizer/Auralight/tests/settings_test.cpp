// The settings store against a real registry in a private home.
#include <gtest/gtest.h>

#include "AuralightSettings.h"
#include "common/RegistryKey.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "testkit/home.h"

namespace {

using auralight::Settings;

// Checks how settings are loaded from and written to the registry, with a fresh temporary home for
// each test. User and Machine fill the current user's and the machine's keys, then LoadSettings
// reads them into a Settings object. That object may already hold values, so the tests look at
// defaults, at which key wins and at what survives a reload. The random source is seeded because
// loading also places a zoom rectangle at random.
class Store : public testing::Test {
 protected:
  testkit::TempHome home_;
  platform::SeededRandom random_{7};

  static CRegistryKey User(const char* section) {
    return CRegistryKey(kZentaroMaker, auralight::kFamily, section);
  }
  static void Machine(const char* section, const char* name, const char* text) {
    CString path = CString("SOFTWARE\\Kova Corporation\\Zentaro\\Auralight");
    // An empty section means the main key itself, so no separator is added to the path.
    if (*section) path += CString("\\") + section;
    HKEY k = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   DWORD(strlen(text) + 1));
    RegCloseKey(k);
  }
};

TEST_F(Store, AnEmptyRegistryGivesTheDefaults) {
  Settings s;
  s.nDrawLayer = 4;  // no default: kept
  auralight::LoadSettings(s, random_);
  EXPECT_EQ(s.nImageWidth, 320);
  EXPECT_EQ(s.nImageHeight, 240);
  EXPECT_EQ(s.nMode, 0);
  EXPECT_EQ(s.nDrawLayer, 4);
  EXPECT_EQ(s.nTriggerFreqIndexMin, 0);
  EXPECT_EQ(s.nTriggerFreqIndexMax, 11);
  EXPECT_EQ(s.TriggerThreshold(), 0.0);
  EXPECT_EQ(s.TriggerDifference(), 10.0);
  EXPECT_EQ(s.WindowMaximize, 0);
  EXPECT_EQ(s.PictureFolder, "c:\\");
  EXPECT_EQ(s.ImageFolder, "c:\\");
  EXPECT_EQ(s.SkinFolder, "c:\\");
  EXPECT_EQ(s.RecControl, "SNDVOL32.EXE");
  EXPECT_EQ(s.RecControlOption, "/RECORD");
  EXPECT_TRUE(s.HelpPath.IsEmpty());
  EXPECT_EQ(s.nCrossFadeInterval, 8);
  EXPECT_EQ(s.bMixTwoImage, 1);
  EXPECT_EQ(s.nZoomPercentage, 50);
  EXPECT_EQ(s.nRotateAnglePerFrame, 5);
  EXPECT_EQ(s.nMoveImage, 3);
  EXPECT_EQ(s.nZoomIndex, 9);
  EXPECT_EQ(s.nDecreaseIntensityPerFrame, 245);
  EXPECT_EQ(s.nAveragePixel, 3);
  EXPECT_EQ(s.nGraphicRotateAnglePerFrame, 0);
  // 50 % of 320 x 240 at a third of the size: 53 by 40, inside the 106 by 80 picture
  EXPECT_EQ(s.zoomRect.right - s.zoomRect.left, 53);
  EXPECT_EQ(s.zoomRect.bottom - s.zoomRect.top, 40);
  // Only the size is fixed; the position is random, so the edges are checked against the bounds of
  // the picture.
  EXPECT_LE(s.zoomRect.right, 106);
  EXPECT_LE(s.zoomRect.bottom, 80);

  const auralight::PainterSettings p = auralight::LoadPainterSettings();
  EXPECT_EQ(p.DrawSpectrumTopColor, 0x0048FFu);
  EXPECT_EQ(p.DrawWaveRightColor, 0xD8D8D8u);
  EXPECT_EQ(p.DrawTextColor, 0xFFFFFFu);
  EXPECT_EQ(p.DrawTextFilePath, "C:\\config.sys");
  EXPECT_EQ(p.DrawTextCycle, 3);
  EXPECT_EQ(p.DrawTextBlankCycle, 8);
}

TEST_F(Store, ThresholdsAreTenths) {
  struct Case {
    DWORD stored;
    double threshold;
  };
  // the settings utility's slider goes below zero: the stored DWORD is read back signed
  const Case cases[] = {{25, 2.5}, {0, 0.0}, {DWORD(-500), -50.0}, {200, 20.0}, {1, 0.1}};
  for (const Case& c : cases) {
    User("").WriteDword("nTriggerFreqThresholdValue", c.stored);
    User("").WriteDword("nTriggerFreqDifference", c.stored);
    // A new object for each case, so no value can be left over from the case before.
    Settings s;
    auralight::LoadSettings(s, random_);
    // A tenth has no exact binary form, hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(s.TriggerThreshold(), c.threshold) << c.stored;
    EXPECT_DOUBLE_EQ(s.TriggerDifference(), c.threshold) << c.stored;
  }
}

TEST_F(Store, EachValueFallsBackOnItsOwnAndTheUserWinsOverTheMachine) {
  User(auralight::kPictureSection).WriteString("ImageFilePath", "D:\\Pictures");
  Machine(auralight::kSkinSection, "Layer3FilePath", "C:\\Skins");
  Machine("", "RecControl", "mixer.exe");
  // The same name as in the machine's key just above, with another program, to show which of the
  // two is taken.
  User("").WriteString("RecControl", "rec.exe");
  User("").WriteDword("nImageWidth", 160);
  User("").WriteDword("nMode", 1);
  Settings s;
  auralight::LoadSettings(s, random_);
  EXPECT_EQ(s.PictureFolder, "D:\\Pictures");
  EXPECT_EQ(s.ImageFolder, "c:\\");  // Layer1B has none
  EXPECT_EQ(s.SkinFolder, "C:\\Skins");
  EXPECT_EQ(s.RecControl, "rec.exe");
  EXPECT_EQ(s.RecControlOption, "");  // given a program, no option unless stored
  EXPECT_EQ(s.nImageWidth, 160);
  EXPECT_EQ(s.nMode, 1);

  // a reload after values went: defaults again, but the display mode keeps its value
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Auralight\\Layer1A");
  // Opened for its path only; the values are deleted through a raw handle with write access.
  CRegistryKey main = User("");
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, main.KeyPath(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
  RegDeleteValueA(k, "nImageWidth");
  RegDeleteValueA(k, "nMode");
  RegCloseKey(k);
  // Loads into the same object on purpose: the width must drop from 160 to 320 though the object
  // still holds the old value, while the mode stays 1.
  auralight::LoadSettings(s, random_);
  EXPECT_EQ(s.PictureFolder, "c:\\");
  EXPECT_EQ(s.nImageWidth, 320);
  EXPECT_EQ(s.nMode, 1);
}

TEST_F(Store, ZoomRectanglesStayInsideThePictureForAnyPercentage) {
  struct Case {
    int z, w, h, width, height;
  };
  // z of 100 or more leaves no room to move: the rectangle is the whole third-size picture
  const Case cases[] = {{50, 320, 240, 53, 40},   {10, 320, 240, 10, 8},    {74, 160, 120, 39, 29},
                        {100, 320, 240, 106, 80}, {150, 320, 240, 106, 80}, {0, 320, 240, 1, 0}};
  for (const Case& c : cases) {
    // The position is drawn anew on each call, so one draw could miss a rectangle that sticks out;
    // the size must be the same every time.
    for (int i = 0; i < 50; ++i) {
      const auralight::ZoomRect r = auralight::MakeZoomRect(c.z, c.w, c.h, random_);
      ASSERT_EQ(r.right - r.left, c.width) << c.z;
      ASSERT_EQ(r.bottom - r.top, c.height) << c.z;
      ASSERT_GE(r.left, 0);
      ASSERT_GE(r.top, 0);
      ASSERT_LE(r.right, c.w / 3) << c.z;
      ASSERT_LE(r.bottom, c.h / 3) << c.z;
    }
  }
}

TEST_F(Store, WhatTheVisualizerWritesItself) {
  Settings s;
  s.WindowMaximize = 1;
  s.nMode = 1;
  s.nDrawLayer = 6;
  s.nLayer3Index = 2;
  auralight::SaveOnClose(s);
  auralight::WriteWindowHandle(0x1234);
  auralight::WriteFolders("D:\\A", "D:\\B");
  // A second object, so the values checked below can only have come through the registry. Maximize
  // and mode were set to 1 because their default is 0.
  Settings back;
  auralight::LoadSettings(back, random_);
  EXPECT_EQ(back.WindowMaximize, 1);
  EXPECT_EQ(back.nMode, 1);
  EXPECT_EQ(back.nDrawLayer, 6);
  EXPECT_EQ(back.nLayer3Index, 2);
  EXPECT_EQ(back.PictureFolder, "D:\\A");
  EXPECT_EQ(back.ImageFolder, "D:\\B");
  EXPECT_EQ(auralight::ReadWindowHandle(), 0x1234u);

  // "Return to Default" reads the installation's folders from the machine's key alone
  Machine(auralight::kPictureSection, "ImageFilePath",
          "C:\\Program Files\\Kova\\Zentaro\\Pictures");
  // Markers for "not touched". The machine's key has no image folder, while the user's key holds
  // D:\B from WriteFolders; the marker surviving shows that the user's value is not used as a
  // fallback.
  CString picture = "kept", image = "kept";
  auralight::ReadInstalledFolders(picture, image);
  EXPECT_EQ(picture, "C:\\Program Files\\Kova\\Zentaro\\Pictures");
  EXPECT_EQ(image, "kept");
}

}  // namespace
