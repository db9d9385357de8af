// The player program as the system runs it: one copy at a time, a second start handing
// its drive request to the running copy; the settings program in its place when the
// suite's file types are missing; the drive check tool beside it when that tool owns
// audio-CD AutoPlay. Stand-in scripts take the place of the two other programs.
#include "ClipTheaterApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "ClipTheaterDlg.h"
#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/kernel/process.h"
#include "platform/media/drives.h"
#include "platform/registry.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace cliptheater;

namespace {

// Polls a condition that another process brings about. The condition is tested before the clock,
// so one that already holds returns at once, and it may run many times, so it must be harmless to
// repeat. After 20 seconds the result is false, and the caller decides whether that ends the test.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Creates the key if it is missing and stores the text with its closing zero, hence the size plus
// one. A failed assertion leaves only this helper, and the calling test goes on.
void SetString(HKEY root, const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

CString Drive() {
  // The preset text survives when the value does not exist, which tells a missing setting,
  // "(none)", from one stored as empty.
  CString d = "(none)";
  CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").ReadString("cdrom_drive", d);
  return d;
}

TEST(PlayerCommandLine, OnlyTheDriveRequestIsAccepted) {
  struct Case {
    const char* line;
    bool accepted;
    int drive;
  };
  // Both options are needed, in this order and this letter case, with exactly one space or tab
  // between them and nothing after. The number may be missing and then counts as 0.
  const Case cases[] = {
      {"/Drive:4 /DevChg", true, 4},    {"/Drive:12\t/DevChg", true, 12},
      {"/Drive: /DevChg", true, 0},     {"/Drive:0 /DevChg", true, 0},
      {"/drive:4 /DevChg", false, -1},  {"/Drive:4 /devchg", false, -1},
      {"/Drive:4", false, -1},          {"/Drive:4 /DevChg extra", false, -1},
      {"/Drive:4  /DevChg", false, -1}, {"", false, -1},
  };
  for (const Case& c : cases) {
    // Starting from -1, which no accepted line yields, shows that a refused line leaves the
    // caller's value alone.
    int drive = -1;
    EXPECT_EQ(ParseDriveCommand(c.line, &drive), c.accepted) << c.line;
    EXPECT_EQ(drive, c.drive) << c.line;
  }
}

// A quoted program ends at the closing quote, or at the end of the text if there is none; an
// unquoted one ends at the space before its arguments. What follows the last backslash is returned
// with its letter case kept.
TEST(PlayerCommandLine, TheAutoPlayProgramIsTheFileNameOfTheCommandsProgram) {
  EXPECT_EQ(AutoPlayProgram("\"C:\\Program Files\\Kova\\driveaudit.EXE\" /play %1"),
            "driveaudit.EXE");
  EXPECT_EQ(AutoPlayProgram("C:\\Tools\\cdplayer.exe /play"), "cdplayer.exe");
  EXPECT_EQ(AutoPlayProgram("DriveAudit.exe"), "DriveAudit.exe");
  EXPECT_EQ(AutoPlayProgram("\"C:\\unterminated"), "unterminated");
}

TEST(PlayerSettings, WithoutAConfiguredDriveTheFirstCdRomDriveIsWritten) {
  testkit::TempHome home;
  EXPECT_EQ(GetCdromDrive(), "");
  EXPECT_EQ(Drive(), "(none)") << "nothing is written without a CD-ROM drive";
  // E is added last and still wins, so the first drive is the first by letter.
  ASSERT_TRUE(platform::media::add_optical_drive('F'));
  ASSERT_TRUE(platform::media::add_optical_drive('E'));
  EXPECT_EQ(GetCdromDrive(), "E:");
  EXPECT_EQ(Drive(), "E:");
  // Q is not among the optical drives here, so a configured drive is taken as it stands and not
  // checked against them.
  CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").WriteString("cdrom_drive", "Q:");
  EXPECT_EQ(GetCdromDrive(), "Q:") << "a configured drive is kept";
  platform::media::remove_optical_drive('E');
  platform::media::remove_optical_drive('F');
}

TEST(PlayerHelp, TheProgramsTopicOpensThroughTheHelpControl) {
  testkit::TempHome home;
  platform::registry::set_machine_writable(true);
  // The record of help calls is not part of this test's own state, so it is emptied before
  // anything is counted.
  platform::ui::clear_help_calls();
  ShowHelp(nullptr);
  EXPECT_TRUE(platform::ui::help_calls().empty()) << "no help file: nothing";
  SetString(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\general", "HelpPath",
            "C:\\Program Files\\Kova\\Zentaro.chm");
  ShowHelp(nullptr);  // no topic number: 0
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\general", 0,
                KEY_ALL_ACCESS, &key);
  const DWORD topic = 4711;
  RegSetValueExA(key, "HelpTopicVCD", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&topic), 4);
  RegCloseKey(key);
  ShowHelp(nullptr);
  const auto calls = platform::ui::help_calls();
  // Three calls to ShowHelp leave two records, as the one without a help file opened nothing. The
  // count is asserted because the lines below index into the list.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, "C:\\Program Files\\Kova\\Zentaro.chm");
  EXPECT_EQ(calls[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 0u);
  EXPECT_EQ(calls[1].data, 4711u);
  EXPECT_TRUE(calls[1].html);
}

// Runs the built program as separate processes. They share the registry with the test, which
// prepares settings before a start and reads afterwards what the program wrote.
class PlayerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::set_machine_writable(true);
    HKEY key = nullptr;
    // With this key present the program starts as the player; the test for the settings program
    // deletes it again.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const fs::path lib = testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so";
    // The library must be registered before the first Start, and COM initialized before that.
    ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
    // A known drive to begin with, so that any other value shows a request was carried out.
    CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").WriteString("cdrom_drive", "Q:");
  }
  void TearDown() override {
    // A copy left running would still own the window title and turn the next test's first start
    // into a second one. Whatever has not ended is therefore killed and then waited for, until it
    // is really gone.
    for (auto& p : started_)
      if (!p->wait(0)) kill(p->pid(), SIGKILL), p->wait(INFINITE);
    CoUninitialize();
  }

  std::shared_ptr<platform::kernel::Process> Start(std::vector<std::string> args = {}) {
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "ClipTheater").string();
    // The argument list begins with the program itself, and the caller's arguments follow.
    req.args = {req.program};
    req.args.insert(req.args.end(), args.begin(), args.end());
    auto p = platform::kernel::start_process(req);
    started_.push_back(p);
    return p;
  }
  static bool Ended(platform::kernel::Process& p) {
    return eventually([&] { return p.wait(0); });
  }
  // A script that writes its arguments to `out` when it runs.
  fs::path StandIn(const char* name, const fs::path& out) {
    const fs::path script = home_.path() / name;
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before anything can run it. The shell creates the output file before echo fills it, which is
    // why the tests wait for a size above 0 and not just for the file.
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > '" << out.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }

  testkit::TempHome home_;
  std::vector<std::shared_ptr<platform::kernel::Process>> started_;
};

TEST_F(PlayerProgram, ASecondStartHandsItsDriveRequestToTheRunningCopy) {
  auto first = Start();
  HWND window = nullptr;
  // The condition also stores the handle, which is later compared to show that no second window
  // has appeared.
  ASSERT_TRUE(eventually([&] { return (window = FindWindowA(nullptr, kWindowTitle)) != nullptr; }));
  // A window can be found before it is shown, and showing it could undo a minimize that came too
  // early.
  ASSERT_TRUE(eventually([&] { return IsWindowVisible(window) != 0; }));
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(eventually([&] { return IsIconic(window) != 0; }));

  // command lines that are not the drive request only bring the window forward
  for (std::vector<std::string> args : {std::vector<std::string>{"/drive:4", "/DevChg"},
                                        {"/Drive:4"},
                                        {"/Drive:4", "/DevChg", "/Now"}}) {
    auto other = Start(args);
    ASSERT_TRUE(Ended(*other)) << args[0];
    EXPECT_EQ(other->exit_code(), 0);
    // There is no waiting here: the window must be restored by the time the second copy has
    // exited.
    EXPECT_FALSE(IsIconic(window)) << "restored";
    // Each of these lines names drive 4, so a request accepted by mistake would show as "D:".
    EXPECT_EQ(Drive(), "Q:") << args[0];
    // Minimized again, so that the next start has something to restore.
    ShowWindow(window, SW_MINIMIZE);
  }

  auto second = Start({"/Drive:4", "/DevChg"});
  ASSERT_TRUE(Ended(*second));
  EXPECT_EQ(second->exit_code(), 0);
  EXPECT_FALSE(IsIconic(window));
  // Drive numbers count from A as 1, which makes 4 the letter D. The 0 used further down has no
  // letter and is stored as an empty text.
  EXPECT_EQ(Drive(), "D:") << "the running copy took drive 4";
  EXPECT_EQ(FindWindowA(nullptr, kWindowTitle), window) << "one window";
  EXPECT_FALSE(first->wait(0));

  PostMessage(window, WM_CLOSE, 0, 0);
  // The close message is only posted, so the end of the process has to be awaited. A start before
  // that would still find a running copy and hand its request over.
  ASSERT_TRUE(Ended(*first));
  EXPECT_EQ(first->exit_code(), 0);
  // with the first copy gone, the next start is a first start again
  auto again = Start({"/Drive:0", "/DevChg"});
  ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, kWindowTitle) != nullptr; }));
  // The window may be there before the setting is written, so the value is polled too. A first
  // start carries out its own drive request.
  EXPECT_TRUE(eventually([&] { return Drive() == ""; })) << "drive 0 is the current drive's root";
  PostMessage(FindWindowA(nullptr, kWindowTitle), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Ended(*again));
}

TEST_F(PlayerProgram, WithoutTheFileTypesTheSettingsProgramRunsInstead) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes");
  const fs::path out = home_.path() / "prefs.txt";
  SetString(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\PlaybackPrefs",
            "InstalledPath", StandIn("prefs.sh", out).string() + " /FileTypes");
  auto p = Start();
  ASSERT_TRUE(Ended(*p));
  EXPECT_EQ(p->exit_code(), 0);
  // The program does not wait for the one it launches, so its output may come after its own exit.
  ASSERT_TRUE(eventually([&] { return fs::exists(out) && fs::file_size(out) > 0; }));
  std::string line;
  std::getline(std::ifstream(out), line);
  // The stored value holds both program and argument, and the script must receive the argument
  // alone.
  EXPECT_EQ(line, "/FileTypes");
  EXPECT_EQ(FindWindowA(nullptr, kWindowTitle), nullptr);
}

TEST_F(PlayerProgram, TheDriveCheckToolRunsWhenItOwnsAutoPlay) {
  const fs::path out = home_.path() / "audit.txt";
  // Only the file name in this command matters, as it marks the tool as owner of AutoPlay. The
  // program that is started comes from "Installedpath" below.
  SetString(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", "",
            "\"C:\\Program Files\\Kova\\driveaudit.EXE\" /play %1");
  SetString(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\DriveAudit", "Installedpath",
            StandIn("audit.sh", out).string());
  auto p = Start();
  ASSERT_TRUE(eventually([&] { return fs::exists(out) && fs::file_size(out) > 0; }));
  std::string line;
  std::getline(std::ifstream(out), line);
  EXPECT_EQ(line, "/App") << "its own installed path with /App, not the AutoPlay command";
  HWND window = nullptr;
  // The player opens its window as well, so the tool runs beside it and does not replace it.
  ASSERT_TRUE(eventually([&] { return (window = FindWindowA(nullptr, kWindowTitle)) != nullptr; }));
  PostMessage(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Ended(*p));
}

}  // namespace
