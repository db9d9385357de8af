// The settings utility's values against a real registry in a private home, with a
// stand-in visualizer and a stand-in bar (windows of this test) to receive what it posts.
#include <gtest/gtest.h>

#include <cstring>

#include "AuraToolSettings.h"
#include "common/RegistryKey.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "stand_in.h"
#include "testkit/home.h"

namespace {

using namespace auratool;
using auratool::test::StandIn;

CRegistryKey User(const char* section) {
  return CRegistryKey(kZentaroMaker, "Zentaro\\Auralight", section);
}
DWORD UserDword(const char* section, const char* name) {
  // A missing value leaves 0xDEAD, which none of these tests stores.
  DWORD v = 0xDEAD;
  User(section).ReadDword(name, v);
  return v;
}
void MachineDword(const char* section, const char* name, DWORD value) {
  CString path = "SOFTWARE\\Kova Corporation\\Zentaro\\Auralight";
  // An empty section means the program's own key; a backslash is added only when a section
  // follows.
  if (*section) path += CString("\\") + section;
  HKEY k = nullptr;
  // ASSERT_EQ needs a function returning void. On failure it leaves this helper, not the calling
  // test.
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
      ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}
// The number of values under the current user's key of a section (absent key: 0).
DWORD UserValueCount(const char* section) {
  CString path = "Software\\Kova Corporation\\Zentaro\\Auralight";
  if (*section) path += CString("\\") + section;
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  // Counts only the values directly in the key. Sections such as Layer2 are subkeys and do not add
  // to the count for "".
  DWORD count = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(k);
  return count;
}

class AuraToolValues : public testing::Test {
 protected:
  testkit::TempHome home_;
};

TEST_F(AuraToolValues, AnUntouchedSheetWritesEveryValueAndAsksTheVisualizerToReload) {
  StandIn visualizer;
  User("").WriteDword("hWnd", visualizer.handle());
  // AfterSheetSaved puts nMode back to 0; starting from 1 makes that write visible.
  User("").WriteDword("nMode", 1);
  User("Layer1B").WriteDword("nRotateAnglePerFrame", DWORD(-10));

  // the pages as constructed from an empty registry (the image angle aside)
  ModeValues mode;
  PictureValues picture;
  ImageValues image;
  GraphicValues graphic;
  mode.Read();
  picture.Read();
  image.Read();
  graphic.Read();
  EXPECT_EQ(picture.nCrossFadeInterval, 2);
  // One sum checks three flags: 0 means all are clear, and the 3 below means all are set.
  EXPECT_EQ(picture.bCrossFade + picture.bMixTwoImage + picture.bChangeColorKind, 0);
  EXPECT_EQ(image.bRotateAnglePerFrame + image.bZoom + image.bMoveImage, 3);
  EXPECT_EQ(image.nRotateAnglePerFrame, -10);  // negative values come back signed

  mode.Save();
  picture.Save();
  image.Save();
  graphic.Save();
  EXPECT_TRUE(AfterSheetSaved());

  struct Expect {
    const char* section;
    const char* name;
    DWORD value;
  };
  // Apart from the angle of -10 and nMode, these are the defaults read from an empty registry;
  // saving writes them out although nothing was changed. nRotateAnglePerFrame exists in both
  // Layer1B and Layer2 with separate values, so the section matters.
  const Expect written[] = {
      {"", "nDrawLayer", 0},
      {"", "nMode", 0},
      {"Layer1A", "nCrossFadeInterval", 2},
      {"Layer1A", "bCrossFade", 0},
      {"Layer1A", "bMixTwoImage", 0},
      {"Layer1A", "bChangeColorKind", 0},
      {"Layer1A", "nChangeColorKind", 0},
      {"Layer1B", "bRotateAnglePerFrame", 1},
      {"Layer1B", "nRotateAnglePerFrame", DWORD(-10)},
      {"Layer1B", "bZoom", 1},
      {"Layer1B", "nZoomPercentage", 50},
      {"Layer1B", "bMoveImage", 1},
      {"Layer1B", "nMoveImage", 3},
      {"Layer2", "nZoomIndex", 9},
      {"Layer2", "nAveragePixel", 3},
      {"Layer2", "nDecreaseIntensityPerFrame", 245},
      {"Layer2", "nRotateAnglePerFrame", 0},
      {"Layer2", "nAnalyzerType", 0},
  };
  for (const Expect& e : written)
    EXPECT_EQ(UserDword(e.section, e.name), e.value) << e.section << "\\" << e.name;
  // The counts equal the rows per section above, so an extra value written by mistake would fail
  // here.
  EXPECT_EQ(UserValueCount("Layer1A"), 5u);
  EXPECT_EQ(UserValueCount("Layer1B"), 6u);
  EXPECT_EQ(UserValueCount("Layer2"), 5u);
  // Taking the messages also removes them, so the check at the end of the test counts from zero.
  EXPECT_EQ(visualizer.take("WM_ZEVUVEZ_RELOADSETTING"), 1);

  // without a running visualizer ("hWnd" 0) the values are written and nothing is posted
  User("").WriteDword("hWnd", 0);
  User("").WriteDword("nMode", 1);
  EXPECT_FALSE(AfterSheetSaved());
  EXPECT_EQ(UserDword("", "nMode"), 0u);
  EXPECT_EQ(visualizer.take("WM_ZEVUVEZ_RELOADSETTING"), 0);
}

TEST_F(AuraToolValues, PagesReadUserValuesBeforeTheMachinesAndGiveAStoredSevenBack) {
  // No user value exists for nDrawLayer, so the machine's 7 is used. For nAnalyzerType both exist,
  // and the user's 3 wins over the machine's 2.
  MachineDword("", "nDrawLayer", 7);
  MachineDword("Layer2", "nAnalyzerType", 2);
  User("Layer2").WriteDword("nAnalyzerType", 3);
  ModeValues mode;
  GraphicValues graphic;
  mode.Read();
  graphic.Read();
  EXPECT_EQ(mode.nDrawLayer, 7u);
  EXPECT_EQ(graphic.nAnalyzerType, 3);
  mode.Save();
  // Saving copies the value that came from the machine key into the user's key, and 7 survives
  // although no radio button stands for it.
  EXPECT_EQ(UserDword("", "nDrawLayer"), 7u);
}

TEST_F(AuraToolValues, TheResolutionOpensAtThePositionOfTheStoredSize) {
  struct Case {
    DWORD width, height;
    int position;
  };
  // Width / height is an integer division and has to give 1; then width / 80 - 2 is the position
  // if it lies in 0..2. 240 x 180 has ratio 1 and 240 / 80 - 2 = 1. Everything else opens at 2.
  const Case cases[] = {
      {320, 240, 2}, {240, 180, 1},
      {160, 120, 0}, {640, 480, 2},  // ratio 1, 640 / 80 − 2 = 6 is outside 0..2
      {80, 60, 2},                   // 80 / 80 − 2 = −1
      {320, 100, 2},                 // ratio 3
      {100, 200, 2},                 // ratio 0
      {320, 0, 2},                   // no height at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolutionPosition({c.width, c.height}), c.position) << c.width << "x" << c.height;
  for (int p = 0; p <= 2; ++p) {
    const PictureSize s = ResolutionSize(p);
    EXPECT_EQ(ResolutionPosition(s), p);  // each offered size opens where it was chosen
    // Checks 4:3 without rounding: 240 * 3 and 180 * 4 are both 720.
    EXPECT_EQ(s.width * 3, s.height * 4);
  }
  EXPECT_EQ(ReadPictureSize().width, 320u);
  EXPECT_EQ(ReadPictureSize().height, 320u);  // each missing value is 320
}

TEST_F(AuraToolValues, TheResponsivenessMapsTheBandBothWays) {
  // Only the exact start of a band is recognised. 7 lies inside the band 6 to 23 but is not its
  // start, so it opens at position 0 like the other strays.
  for (DWORD stored : {0u, 3u, 7u, 25u, 100u}) EXPECT_EQ(FrequencyPosition(stored), 0) << stored;
  struct Case {
    int position;
    DWORD min, max;
  };
  // The lower index doubles with the position, 3 * 2^position, and the upper one is four times the
  // lower minus 1: for position 2 that is 12 and 4 * 12 - 1 = 47.
  for (const Case& c : {Case{0, 3, 11}, Case{1, 6, 23}, Case{2, 12, 47}, Case{3, 24, 95}}) {
    WriteResponsiveness({-500, c.position});
    EXPECT_EQ(UserDword("", "nTriggerFreqIndexMin"), c.min);
    EXPECT_EQ(UserDword("", "nTriggerFreqIndexMax"), c.max);
    const Responsiveness back = ReadResponsiveness();
    // The threshold is stored as an unsigned DWORD and has to come back negative.
    EXPECT_EQ(back.threshold, -500);
    EXPECT_EQ(back.frequency, c.position);
  }
}

TEST_F(AuraToolValues, TheColoursAreBlackWhenMissingAndWrittenAllFive) {
  // Only the last of the five is stored, so its place at index 4 and the 0 for missing colours
  // show in one comparison.
  User("Layer2").WriteDword("DrawTextColor", 0x123456);
  std::array<DWORD, 5> colors = ReadColors();
  EXPECT_EQ(colors, (std::array<DWORD, 5>{0, 0, 0, 0, 0x123456}));
  colors[1] = 0xFF0000;  // blue
  WriteColors(colors);
  EXPECT_EQ(UserDword("Layer2", "DrawSpectrumTopColor"), 0xFF0000u);
  EXPECT_EQ(UserDword("Layer2", "DrawLevelColor"), 0u);
  // One colour was changed, yet all five are written, the untouched black ones too.
  EXPECT_EQ(UserValueCount("Layer2"), 5u);
}

TEST_F(AuraToolValues, ResetCopiesOnlyWhatTheInstallationLeft) {
  // an empty machine key changes nothing
  User("Layer1B").WriteDword("nZoomPercentage", 80);
  ResetToInstalledValues();
  EXPECT_EQ(UserDword("Layer1B", "nZoomPercentage"), 80u);
  // Nothing may appear in the program's own key either, such as a default for a value the
  // installation lacks.
  EXPECT_EQ(UserValueCount(""), 0u);

  MachineDword("Layer1B", "nZoomPercentage", 50);
  MachineDword("", "nTriggerFreqIndexMax", 23);
  MachineDword("Layer2", "DrawTextColor", 0xFFFFFF);
  MachineDword("", "nMode", 1);  // not a value the reset takes
  ResetToInstalledValues();
  EXPECT_EQ(UserDword("Layer1B", "nZoomPercentage"), 50u);
  EXPECT_EQ(UserDword("", "nTriggerFreqIndexMax"), 23u);
  EXPECT_EQ(UserDword("Layer2", "DrawTextColor"), 0xFFFFFFu);
  // The one value is nTriggerFreqIndexMax. nMode was not taken, and the other two went to subkeys.
  EXPECT_EQ(UserValueCount(""), 1u);
}

TEST_F(AuraToolValues, LaunchGoesThroughARunningBarOnlyWhenItPublishedItsWindow) {
  // neither bar nor installed program: nothing
  EXPECT_EQ(LaunchVisualizer(), Launch::none);

  // The bar counts as running while a mutex of this name exists, so the handle stays open until
  // the last check.
  HANDLE barMutex = CreateMutexA(nullptr, FALSE, "KovaHalvaneOrvexHogeHoge");
  ASSERT_NE(barMutex, nullptr);
  User("").WriteString("InstalledPath", "C:\\nowhere\\Auralight.exe");
  EXPECT_EQ(LaunchVisualizer(), Launch::none);  // the bar runs but has no window yet

  StandIn bar;
  // The bar publishes its window in its own section, not in the visualizer's "hWnd".
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").WriteDword("hWnd", bar.handle());
  EXPECT_EQ(LaunchVisualizer(), Launch::askedBar);
  EXPECT_EQ(bar.take("WM_ZEVUVEZ_LAUNCH"), 1);
  CloseHandle(barMutex);
}

}  // namespace
