// The tuner program's parts that need no desktop: the command line and what a second start
// sends, where program windows go, the page counter, the program menu built from an index,
// the time display's digits, texts fitted to their controls, and the installation's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DisplayControls.h"
#include "ListCtrlDx.h"
#include "ProgramDlg.h"
#include "RadioDeskApp.h"
#include "TunerControllerDlg.h"
#include "TunerWindow.h"
#include "common/RegistryKey.h"
#include "fmtuner/Preset.h"
#include "install/install.h"
#include "platform/controls/menu.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// What one command line comes to. The two getters report "not given" by returning false; -1 and 0
// stand for that here so that a case fits on one table line.
struct Parsed {
  int preset;  // -1 none
  float mhz;   // 0 none
  bool rec, icon;
  LPARAM sent;
};

// Hands the arguments over one by one as MFC's command line parsing does: the leading '/' or '-'
// is taken off and passed on as the flag, and the last argument is marked as such.
Parsed Parse(const std::vector<std::string>& args) {
  CRadioDeskCommandLineInfo info;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool flag = !a.empty() && (a[0] == '/' || a[0] == '-');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
  Parsed p{};
  if (!info.GetPreset(p.preset)) p.preset = -1;
  if (!info.GetFrequency(p.mhz)) p.mhz = 0.0f;
  p.rec = info.IsRecord();
  p.icon = info.IsIcon();
  p.sent = info.RequestValue();
  return p;
}

// A value is sent as tenths of a MHz times ten plus the preset: 80.1 with preset 3 is 801 * 10 + 3
// = 8013, and 80.15 rounds to 802 tenths, so 8023. The first accepted preset wins, 9 is passed
// over, but 0 or a frequency of 120 also shuts out a later one. Flags are case-sensitive and do
// not change the number sent.
TEST(CommandLine, PresetsFrequenciesAndFlags) {
  struct Case {
    std::vector<std::string> args;
    int preset;
    float mhz;
    bool rec, icon;
    LPARAM sent;
  } cases[] = {
      {{"/Preset:9", "/Preset:2"}, 2, 0, false, false, 2},
      {{"/Preset:2", "/Preset:3"}, 2, 0, false, false, 2},
      {{"/Preset:0", "/Preset:3"}, -1, 0, false, false, 0},
      {{"/Frequency:120", "/Frequency:80"}, -1, 0, false, false, 0},
      {{"/Frequency:80.1"}, -1, 80.1f, false, false, 8010},
      {{"/Frequency:80.1", "/Preset:3"}, 3, 80.1f, false, false, 8013},
      // The hundredths are rounded away before the preset digit is added.
      {{"/Frequency:80.15", "/Preset:3"}, 3, 80.15f, false, false, 8023},
      {{"/IconRec"}, -1, 0, false, true, 0},
      {{"/rec"}, -1, 0, false, false, 0},
      {{"-Rec", "file"}, -1, 0, true, false, 0},
      {{}, -1, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    // Names the arguments in a failure message, since the checks below are the same for every
    // case.
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(p.preset, c.preset);
    EXPECT_FLOAT_EQ(p.mhz, c.mhz);
    EXPECT_EQ(p.rec, c.rec);
    EXPECT_EQ(p.icon, c.icon);
    EXPECT_EQ(p.sent, c.sent);
  }
}

TEST(Windows, ProgramWindowsCascadeAndTheTwentyFifthIsRefused) {
  const SIZE frame{8, 46};
  for (int n = 0; n < 3; ++n) {
    const POINT p = CProgramDlg::CascadePosition(n, 1280, 1024, frame, 134);
    EXPECT_EQ(p.x, 50 * (n + 1));
    EXPECT_EQ(p.y, 50 * (n + 1));
  }
  // A window that would leave the screen starts a new column.
  const POINT wrapped = CProgramDlg::CascadePosition(6, 640, 480, frame, 134);
  EXPECT_EQ(wrapped.x, 100);
  EXPECT_EQ(wrapped.y, 50);
  // Arranged: down the screen, then a column to the right.
  const std::vector<POINT> places = CTunerControllerDlg::Arrange(
      RECT{0, 0, 1000, 500}, {SIZE{334, 180}, SIZE{334, 180}, SIZE{334, 180}});
  // Two windows of 180 fit into a height of 500; the third would end at 540 and moves to x = 334,
  // the width of the first column.
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].y, 0);
  EXPECT_EQ(places[1].y, 180);
  EXPECT_EQ(places[2].x, 334);
  EXPECT_EQ(places[2].y, 0);
  EXPECT_EQ(CTunerControllerDlg::kMaxProgramWindows, 24);
  EXPECT_EQ(CTunerControllerDlg::AutoPagePeriod(0), 9000u);
  EXPECT_EQ(CTunerControllerDlg::AutoPagePeriod(3), 3000u);
}

// A second argument of -1 shows as "--" even though the fourth is 5, and TRUE replaces the numbers
// altogether. All three texts are six characters long.
TEST(PageView, CounterTexts) {
  EXPECT_EQ(PageCounterText(FALSE, 12, 3, 12), " 3/12 ");
  EXPECT_EQ(PageCounterText(FALSE, -1, 3, 5), " 3/-- ");
  EXPECT_EQ(PageCounterText(TRUE, 4, 3, 4), " LIVE ");
}

TEST(PageView, TheProgramMenuNestsByLevelAndLeavesOutDeepEntries) {
  // Titles are converted because the index holds them in Shift-JIS.
  auto entry = [](int depth, int program, const char* title) {
    CProgramIndex e;
    e.m_nDepth = depth;
    e.m_nProgramNumber = program;
    e.m_strTitle = platform::text::utf8_to_cp932(title);
    return e;
  };
  const std::vector<CProgramIndex> entries = {entry(0, 5, "天気"), entry(1, 6, "東京"),
                                              entry(6, 7, "深い"), entry(1, 8, "大阪"),
                                              entry(0, 9, "ニュース")};
  HMENU menu = CreatePopupMenu();
  // The flags run parallel to the entries; the false one greys 大阪. A command is 3500 plus the
  // entry's place in the list, so leaving out the entry at depth 6 leaves a gap at 3502 instead of
  // moving the later ones.
  const auto table = FillProgramMenu(menu, entries, {true, true, true, false, true});
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].id, 3500u);
  EXPECT_EQ(table[1].id, 3501u);
  EXPECT_EQ(table[2].id, 3503u);  // the deep entry takes no command
  EXPECT_EQ(table[3].id, 3504u);
  EXPECT_EQ(table[3].program, 9);
  // 天気 holds 東京 and 大阪; ニュース follows it.
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU sub = GetSubMenu(menu, 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  EXPECT_EQ(GetMenuState(sub, 3503, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuItemID(menu, 1), 3504u);
  // Destroys the submenu along with the menu, so `sub` must not be used after this.
  DestroyMenu(menu);
}

TEST(Controls, TimesAndFittedTexts) {
  CDigitDisplay d;
  // 3725 seconds are 1 h 02 min 05 s: one digit for the hours, two each for minutes and seconds.
  d.SetSeconds(3725);
  EXPECT_EQ(std::vector<int>(d.Digits(), d.Digits() + 5), (std::vector<int>{1, 0, 2, 0, 5}));
  // Minutes lie in the high byte and seconds in the low one, so this is 3:07.
  d.SetMinutesSeconds(3 * 256 + 7);
  EXPECT_EQ(std::vector<int>(d.Digits(), d.Digits() + 5), (std::vector<int>{0, 0, 3, 0, 7}));
  // Widths by characters: never half a character.
  auto width = [](const CString& t) {
    return static_cast<int>(platform::text::utf8_to_cp932(t).size()) * 4;
  };
  // At 4 units a byte a kanji is 8 wide: one fits into 13, two would need 16.
  EXPECT_EQ(CTextLabel::FittingPrefix("天気予報", [&](const CString& t) { return width(t) <= 13; }),
            "天");
  // The whole text needs 48 of the 40 units. Three characters and the dots take 24 + 12 = 36; a
  // fourth would make it 44. A text that fits, like "FM", comes back without dots.
  EXPECT_EQ(CListCtrlDx::FitText("天気予報です", 40, 4, width), "天気予...");
  EXPECT_EQ(CListCtrlDx::FitText("FM", 40, 4, width), "FM");
}

TEST(Installation, TheAreaFileHoldsTheBuiltInAreasAndTheFilesLieInTheHome) {
  // Has to come first: the area file and the settings read below are put in place by the
  // installation.
  ASSERT_TRUE(install::install());
  const auto area_file =
      platform::path::to_native("C:\\Program Files\\Kova\\Zentaro\\FM\\AreaDataFile.txt");
  ASSERT_TRUE(area_file.has_value());
  ASSERT_TRUE(std::filesystem::exists(*area_file));
  CAreaPresetList read, built;
  ReadAreaFile(area_file->c_str(), read);
  BuildDefaultAreas(built);
  ASSERT_EQ(read.size(), built.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].GetName(), built[i].GetName());
    EXPECT_EQ(read[i].GetNumber(), built[i].GetNumber());
    ASSERT_EQ(read[i].GetPresetCount(), built[i].GetPresetCount()) << built[i].GetName();
    for (int p = 0; p < read[i].GetPresetCount(); ++p) {
      CPreset a, b;
      read[i].GetPreset(p, a);
      built[i].GetPreset(p, b);
      EXPECT_EQ(a.GetName(), b.GetName());
      // Compares the selected frequency only, and with a tolerance, since one side has been
      // through decimal text in the file.
      EXPECT_FLOAT_EQ(a.GetFrequency(), b.GetFrequency());
    }
  }
  CString folder;
  ASSERT_TRUE(CSectionSettings("FM").ReadString("CaptureDataDirPath", folder));
  EXPECT_EQ(folder, "C:\\Program Files\\Kova\\Zentaro\\FM\\CaptureData");
  CString keywords;
  ASSERT_TRUE(CSectionSettings("FM").ReadString("SerachKeyFilePath", keywords));
  // This path ends in a backslash, while the capture folder above is stored without one; code that
  // joins file names to them has to allow for both.
  EXPECT_EQ(keywords.back(), '\\');
}

}  // namespace
