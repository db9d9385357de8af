/*
 * Checks the launcher's windowless decisions against settings written into a temporary home:
 * definition file and bar size, definition folder, snapping, the commands behind the icons and the
 * drive audit, and the artwork. Tests that need settings write them first, through the same
 * registry keys the launcher reads, and then call its functions. Program starts are read back from
 * a recording launcher, so the tests compare requests rather than running players.
 */
#include "Launcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Artwork.h"
#include "common/RegistryKey.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell/files.h"
#include "screen/SpringboardNames.h"
#include "testkit/home.h"

namespace {

using namespace springboard;

void SetDword(const char* section, const char* name, DWORD value) {
  CRegistryKey(kZentaroMaker, kZentaroFamily, section).WriteDword(name, value);
}

// Puts the path where FindAppPath looks for it: the empty value name is the key's default value.
void RegisterJukebox(const char* path) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Jukevo.exe", 0, nullptr,
                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // The length counts the terminating NUL, which ReadDefault cuts off again when it reads the
  // value.
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), DWORD(strlen(path) + 1));
  RegCloseKey(key);
}

// Each row goes from stored values to flags, then to file and width. "Video CD stored as 2" shows
// that the numbers count as they are: the sum 2 picks the entry a DVD player alone would, and 2 +
// 1 icons make 200 pixels. "Beyond the table" sums to 9 + 4 * 9 = 45, above 15, so the fixed name
// is used, while 19 icons give 840 pixels.
TEST(Launcher, DefinitionFileAndSizeForEachInstallation) {
  const struct {
    const char* name;
    int videoCd, dvd, dvdInstalled, md, jukebox;  // -1: the value is not there
    bool jukeboxRegistered;
    const char* file;
    int width;
  } cases[] = {
      {"nothing set", -1, -1, -1, -1, -1, false, "Springboard5.ini", 160},
      {"jukebox only", 0, 0, -1, 0, 1, true, "Springboard8.ini", 160},
      {"jukebox not registered", 0, 0, -1, 0, 1, false, "Springboard8.ini", 120},
      {"DVD without Installed", 1, 1, -1, 0, 0, false, "Springboard5.ini", 160},
      {"DVD installed", 1, 1, 1, 0, 0, false, "Springboard2.ini", 200},
      {"Video CD and MD", 1, 0, -1, 1, 0, false, "Springboard3.ini", 200},
      {"all four", 1, 1, 1, 1, 1, true, "Springboard.ini", 280},
      {"DVD and MD", 0, 1, 1, 1, 0, false, "Springboard4.ini", 200},
      {"Video CD stored as 2", 2, 0, -1, 0, 0, false, "Springboard6.ini", 200},
      {"beyond the table", 9, 0, -1, 9, 0, false, "Springboard.ini", 840},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A home of its own for each row: a value written for an earlier row would otherwise still be
    // there where a later one has -1.
    testkit::TempHome home;
    if (c.videoCd >= 0) SetDword(kSection, kValueVideoCd, DWORD(c.videoCd));
    if (c.dvd >= 0) SetDword(kSection, kValueDvd, DWORD(c.dvd));
    if (c.dvdInstalled >= 0) SetDword(kSectionDvd, kValueInstalled, DWORD(c.dvdInstalled));
    if (c.md >= 0) SetDword(kSection, kValueMd, DWORD(c.md));
    if (c.jukebox >= 0) SetDword(kSection, kValueJukebox, DWORD(c.jukebox));
    if (c.jukeboxRegistered) RegisterJukebox("C:\\Jukevo\\Jukevo.exe");
    const InstallFlags f = ReadInstallFlags();
    EXPECT_STREQ(DefinitionFileFor(f), c.file);
    EXPECT_EQ(BarWidth(IconCount(f)), c.width);
  }
  // Five icons end the screen at 40 * 5 + 45 = 245, which leaves 35 pixels in a bar 280 wide, the
  // same as at the left.
  const RECT screen = ScreenRect(5);
  EXPECT_EQ(screen.left, 35);
  EXPECT_EQ(screen.top, 4);
  EXPECT_EQ(screen.right, 245);
  EXPECT_EQ(screen.bottom, 40);
}

TEST(Launcher, DefinitionFolder) {
  testkit::TempHome home;
  char current[261] = {};
  GetCurrentDirectoryA(sizeof current, current);
  CString expected = current;
  // A drive's root already ends in a backslash, so one is added only where it is missing, as
  // DefinitionFolder does.
  if (expected.back() != '\\') expected += "\\";
  EXPECT_EQ(DefinitionFolder(), expected + "SpringboardINI\\");
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteString(kValueIniFolder, "D:\\Skins\\");
  EXPECT_EQ(DefinitionFolder(), "D:\\Skins\\");
}

TEST(Launcher, SnapsToTheWorkAreaEdges) {
  // A task bar of 40 pixels at the left: the work area starts at x = 40.
  const RECT work{40, 0, 1024, 728};
  // With a margin of 10 the left edge catches windows that start before x = 50: 45 moves back by 5
  // to 40, 51 stays. At the right the limit is 1024 - 10 = 1014, so a window ending at 1030 moves
  // back by 6. Size is kept in each case.
  const struct {
    RECT window;
    bool moves;
    RECT expected;
  } cases[] = {
      {{45, 300, 205, 344}, true, {40, 300, 200, 344}},  // within 10 of the left edge
      {{51, 300, 211, 344}, false, {}},
      {{300, 5, 460, 49}, true, {300, 0, 460, 44}},        // near the top
      {{300, 690, 460, 734}, true, {300, 684, 460, 728}},  // past the bottom
      {{870, 300, 1030, 344}, true, {864, 300, 1024, 344}},
  };
  for (const auto& c : cases) {
    RECT out{};
    EXPECT_EQ(SnapRect(c.window, work, 10, &out), c.moves) << c.window.left << "," << c.window.top;
    // SnapRect leaves `out` untouched when nothing moves, so it is compared only after a move.
    if (c.moves) {
      EXPECT_TRUE(EqualRect(&out, &c.expected)) << out.left << "," << out.top;
    }
  }
}

TEST(Launcher, IconsStartTheirPrograms) {
  testkit::TempHome home;
  platform::kernel::ScopedRecordingLauncher launched;
  // A program path with blanks, as the installation stores it, runs as one program.
  const auto folder = home.path() / "c" / "Program Files" / "Kova";
  std::filesystem::create_directories(folder);
  // The files have no ".exe" although the stored paths do; the expected program names below are
  // these bare ones, so resolving the path has to bridge the difference.
  for (const char* name : {"ClipTheater", "Orvex"}) {
    const auto file = folder / name;
    std::ofstream(file) << "#!/bin/sh\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  // Without this mapping the stored C: paths would not lead to the files just made.
  ASSERT_TRUE(platform::path::set_drive('C', home.path() / "c"));
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionVideoCd)
      .WriteString(kValueInstalledPath, "C:\\Program Files\\Kova\\ClipTheater.exe");
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionBar)
      .WriteString(kValueInstalledPath, "C:\\Program Files\\Kova\\Orvex.exe");
  // The jukebox's command comes from App Paths instead of a section of the settings. It names the
  // same program as the bar's section, so two devices expect "Orvex".
  RegisterJukebox("C:\\Program Files\\Kova\\Orvex.exe");
  const struct {
    const char* device;
    const char* program;  // nullptr: nothing starts
  } cases[] = {
      {"FM TUNER", "ClipTheater"}, {"CD/DVD", "Orvex"},
      {"OPT IN", "Orvex"},         {"MD", nullptr},  // no path set
      {"SPEAKER", nullptr},        {"fm tuner", nullptr},
  };
  for (const auto& c : cases) {
    // Requests pile up over the loop, so each device is judged by the growth since this count. "fm
    // tuner" must add none, as device names are compared with their case.
    const size_t before = launched->requests().size();
    CString command;
    if (CommandForDevice(c.device, &command)) RunInstalledCommand(command);
    const auto requests = launched->requests();
    if (!c.program) {
      EXPECT_EQ(requests.size(), before) << c.device;
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1) << c.device;
    EXPECT_EQ(std::filesystem::path(requests.back().program).filename(), c.program);
    // Just the program's own name: the path was not split at the blank in "Program Files".
    EXPECT_EQ(requests.back().args.size(), 1u);
  }
  // The audit tool: its path with " /App", only when an AutoPlay command names it.
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionDriveAudit)
      .WriteString(kValueInstalledPath, "C:\\Program Files\\Kova\\ClipTheater.exe");
  // No AutoPlay command exists yet: the audit's path is read, which alone makes the result true,
  // but nothing may start.
  const size_t before = launched->requests().size();
  EXPECT_TRUE(StartDriveAudit());
  EXPECT_EQ(launched->requests().size(), before);
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, "DVD\\shell\\play\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  // The audit's path is searched for inside the command, so the quotes around it and the trailing
  // " /play" do not matter.
  const char* autoplay = "\"C:\\Program Files\\Kova\\ClipTheater.exe\" /play";
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(autoplay),
                 DWORD(strlen(autoplay) + 1));
  RegCloseKey(key);
  EXPECT_TRUE(StartDriveAudit());
  const auto requests = launched->requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().args,
            (std::vector<std::string>{"C:\\Program Files\\Kova\\ClipTheater.exe", "/App"}));
}

TEST(Launcher, EveryDefinitionFileNamesPicturesThatExist) {
  testkit::TempHome home;
  std::string detail;
  ASSERT_TRUE(WriteArtwork(home.path(), &detail)) << detail;
  // The row is a bit set of three players, so 0 to 7 covers each combination.
  for (int row = 0; row < 8; ++row) {
    const std::string text = DefinitionText(row);
    EXPECT_EQ(text.find("SE\t"), std::string::npos);
    // Equal positions mean that the last DEVICE block is the one named "OPT IN".
    EXPECT_EQ(text.rfind("DEVICE\n\tNAME\t\"OPT IN\""), text.rfind("DEVICE\n"));
    for (size_t at = text.find(".bmp\""); at != std::string::npos;
         at = text.find(".bmp\"", at + 1)) {
      // Walks back from ".bmp" to the opening quote. In "a.bmp" with its quotes, `at` is 2 and
      // `start` 1, so the length 2 + 4 - 1 = 5 takes the name without either quote.
      const size_t start = text.rfind('"', at - 1) + 1;
      const std::string name = text.substr(start, at + 4 - start);
      EXPECT_TRUE(std::filesystem::exists(home.path() / name)) << name;
    }
  }
  // Row 5 is 1 + 4, the Video CD and MD players without the DVD player.
  EXPECT_NE(DefinitionText(5).find("\"FM TUNER\""), std::string::npos);
  EXPECT_EQ(DefinitionText(5).find("\"SOUND CHIP\""), std::string::npos);
  EXPECT_NE(DefinitionText(5).find("\"MD\""), std::string::npos);
}

}  // namespace
