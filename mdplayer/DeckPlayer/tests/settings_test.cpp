// The command line as the program reads it, and its settings as they are stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MDCommandLineInfo.h"
#include "MDSettings.h"

namespace {

using deckplayer::CMDCommandLineInfo;
using deckplayer::CMDSettings;

// Each argument as the class library hands it over: a switch without its "/" or "-".
CMDCommandLineInfo Parse(const std::vector<std::string>& args) {
  // ParseParam is called once per argument, in order, since earlier switches affect how later ones
  // are taken. Only the first character is stripped, and the last argument is marked as such.
  CMDCommandLineInfo info;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool flag = !a.empty() && (a[0] == '/' || a[0] == '-');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
  return info;
}

// The first valid package wins, but a bad number does not use up the place: "x" and then 8 gives
// 8. Numbers must be above zero, and a track at most 255. Play and Rec are refused after a
// package, and Rec after a track too, while Play after a track drops the track. Names are
// case-sensitive, yet "/Playlist" is taken as Play.
TEST(CommandLine, SwitchesAsTheProgramTakesThem) {
  struct Case {
    std::vector<std::string> args;
    long package, order, track;  // -1: the accessor refuses
    bool play, rec;
  };
  const Case cases[] = {
      {{"/Package:12", "/Package:30"}, 12, -1, -1, false, false},
      {{"/Package:4", "/Order:3"}, 4, 3, -1, false, false},
      {{"/Track:300"}, -1, -1, -1, false, false},
      {{"/Track:255"}, -1, -1, 255, false, false},
      {{"/Track:5", "/Play"}, -1, -1, -1, true, false},
      {{"/Package:4", "/Rec"}, 4, -1, -1, false, false},
      {{"/Package:4", "/Play"}, 4, -1, -1, false, false},
      {{"/Rec"}, -1, -1, -1, false, true},
      {{"/Track:2", "/Rec"}, -1, -1, 2, false, false},
      {{"/Playlist"}, -1, -1, -1, true, false},
      {{"/package:4", "/PLAY", "Package:5"}, -1, -1, -1, false, false},
      {{"-Package:9"}, 9, -1, -1, false, false},
      {{"/Package:0", "/Order:0", "/Track:0"}, -1, -1, -1, false, false},
      {{"/Package:x", "/Package:8"}, 8, -1, -1, false, false},
      // An order outside 16 bits is not taken: it would arrive as another number.
      {{"/Package:1", "/Order:65539"}, 1, -1, -1, false, false},
      {{"/Package:99999999999"}, -1, -1, -1, false, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    const CMDCommandLineInfo info = Parse(c.args);
    long package = -1, track = -1;
    short order = -1;
    // A refused accessor is turned into -1, so one column of the table covers both the refusal and
    // the value. For the order 65539, a cut to 16 bits would have shown up as 3.
    EXPECT_EQ(info.GetPackage(package) ? package : -1, c.package) << name;
    EXPECT_EQ(info.GetOrder(order) ? order : -1, c.order) << name;
    EXPECT_EQ(info.GetTrack(track) ? track : -1, c.track) << name;
    EXPECT_EQ(info.IsPlay(), c.play) << name;
    EXPECT_EQ(info.IsRec(), c.rec) << name;
  }
}

// The base class must still see the switches this class does not take itself, or m_bRunAutomated
// would stay unset. The package after it is read as usual.
TEST(CommandLine, TheStandardSwitchesKeepTheirMeaning) {
  const CMDCommandLineInfo info = Parse({"/Automation", "/Package:3"});
  EXPECT_TRUE(info.m_bRunAutomated);
  long package = 0;
  EXPECT_TRUE(info.GetPackage(package));
  EXPECT_EQ(package, 3);
}

TEST(Settings, FlagsNumbersAndTextsWithTheirDefaults) {
  CMDSettings s;
  bool on = false;
  int n = 0;
  CString text;
  // Missing: the defaults.
  EXPECT_TRUE(s.ReadEnableCuil(&on) && on);
  EXPECT_TRUE(s.ReadEnableSector4(&on) && on);
  EXPECT_TRUE(s.ReadInternalMd(&on) && !on);
  EXPECT_TRUE(s.ReadCommandMode(&n) && n == 71);
  EXPECT_TRUE(s.ReadTitlePacketInterval(&n) && n == 150);
  EXPECT_TRUE(s.ReadTitleLengthNoInterval(&n) && n == 256);
  EXPECT_TRUE(s.ReadColumnWidthContent(&n) && n == 180);
  EXPECT_TRUE(s.ReadSatelliteDllPath(&text) && text == "DeckPlayerRes.dll");
  DWORD handle = 0;
  // The window handle and the package id have no default, so a missing one is reported as false.
  EXPECT_FALSE(s.ReadMainWindowHandle(&handle));
  long id = 0;
  EXPECT_FALSE(s.ReadRecordingPackageId(&id));
  EXPECT_FALSE(s.ReadEnableCuil(nullptr));

  // A flag is true for exactly 1, even where its default is true.
  for (const auto& [stored, expected] : {std::pair<DWORD, bool>{1, true}, {2, false}, {0, false}}) {
    // The two flags have opposite defaults, true and false, and must still agree for every stored
    // number. The value 2 tells "exactly 1" apart from "not zero".
    ASSERT_TRUE(s.WriteDword("enable_cuil", stored));
    ASSERT_TRUE(s.WriteDword("internal_md", stored));
    EXPECT_TRUE(s.ReadEnableCuil(&on));
    EXPECT_EQ(on, expected) << stored;
    EXPECT_TRUE(s.ReadInternalMd(&on));
    EXPECT_EQ(on, expected) << stored;
  }
  // Only the exact text "MD2" selects the second address.
  for (const auto& [stored, expected] :
       {std::pair<const char*, int>{"MD2", 72}, {"md2", 71}, {"MD2 ", 71}, {"MD", 71}}) {
    // Another case, a trailing blank or a shortened text all fall back to 71, and the read still
    // succeeds.
    ASSERT_TRUE(s.WriteString("command_mode", stored));
    EXPECT_TRUE(s.ReadCommandMode(&n));
    EXPECT_EQ(n, expected) << stored;
  }
}

TEST(Settings, TheStartRequestIsClearedThenWritten) {
  CMDSettings s;
  ASSERT_TRUE(s.WriteRecordingPackageId(7));
  // A negative order must come back with its sign, although it is stored like the other numbers.
  ASSERT_TRUE(s.WriteRecordingOrder(-2));
  ASSERT_TRUE(s.WritePlayback(true));
  short order = 0;
  EXPECT_TRUE(s.ReadRecordingOrder(&order));
  EXPECT_EQ(order, -2);
  ASSERT_TRUE(s.ClearStartRequest());
  // Each variable starts unlike the expected result, so a read that succeeds without writing would
  // be noticed. Clearing stores zeros and does not delete: a missing package id would make the
  // read return false.
  long id = -1, track = -1;
  bool play = true, rec = true;
  EXPECT_TRUE(s.ReadRecordingPackageId(&id) && id == 0);
  EXPECT_TRUE(s.ReadRecordingOrder(&order) && order == 0);
  EXPECT_TRUE(s.ReadPlayback(&play) && !play);
  EXPECT_TRUE(s.ReadPlaybackTrack(&track) && track == 0);
  EXPECT_TRUE(s.ReadRecording(&rec) && !rec);
}

TEST(Settings, ThePlacementNeedsAllTenNumbers) {
  CMDSettings s;
  WINDOWPLACEMENT p{};
  p.flags = 0;
  p.showCmd = 1;
  p.ptMinPosition = {-1, -1};
  p.ptMaxPosition = {-1, -1};
  p.rcNormalPosition = {10, 20, 334, 408};
  ASSERT_TRUE(s.WriteMainWindowPlacement(p));
  CString text;
  ASSERT_TRUE(s.ReadString("main_window_placement", text));
  // The order is flags, show command, minimized x and y, maximized x and y, then left, top, right
  // and bottom. The reader depends on the same order.
  EXPECT_EQ(std::string(text), "0:1:-1:-1:-1:-1:10:20:334:408");
  WINDOWPLACEMENT back{};
  ASSERT_TRUE(s.ReadMainWindowPlacement(&back));
  EXPECT_EQ(back.rcNormalPosition.right, 334);
  EXPECT_EQ(back.showCmd, 1u);

  // The four texts have nine numbers, none at all, ten fields that are not numbers, and an empty
  // tenth field after the last colon. Each must make the read fail.
  for (const char* bad :
       {"0:1:-1:-1:-1:-1:10:20:334", "", "a:b:c:d:e:f:g:h:i:j", "0:1:-1:-1:-1:-1:10:20:334:"}) {
    ASSERT_TRUE(s.WriteString("main_window_placement", bad));
    EXPECT_FALSE(s.ReadMainWindowPlacement(&back)) << bad;
  }
}

}  // namespace
