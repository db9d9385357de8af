// The launcher as a program of its own, started from the install folder without a desktop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "screen/SpringboardNames.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"

namespace {

namespace fs = std::filesystem;
using namespace springboard;

// A started launcher whose error output goes to a file.
class Launch {
 public:
  // Starts the installed program in a child process. The path is worked out before the fork,
  // leaving the child only to redirect its error output and replace itself.
  explicit Launch(const fs::path& errors) {
    const auto program =
        *platform::path::to_native("C:\\Program Files\\Kova\\Zentaro\\Springboard.exe");
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit keeps the child from running the test program's exit
      // handlers or flushing its copied buffers.
      _exit(127);
    }
  }
  ~Launch() {
    // A child already collected by Ended must not be signalled, since its process id may belong to
    // another process by then. One still running is killed and waited for, so none outlives its
    // test.
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Whether it ended within `ms`.
  bool Ended(int ms) {
    // Polls every 20 ms. A true result has collected the child, so a further call could not find
    // it again and would return false.
    for (int waited = 0; waited <= ms; waited += 20) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

// The default for `missing` tells a value that was never written from one cleared to 0.
DWORD Value(const char* name, DWORD missing = 0xFFFFFFFF) {
  DWORD v = missing;
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).ReadDword(name, v);
  return v;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LauncherProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(install::install()); }
  // Made before SetUp runs, so the installation goes into this home; the Launch objects are locals
  // of the test bodies and end before it is removed.
  testkit::TempHome home_;
};

TEST_F(LauncherProgram, OneBarAtATimeAndItsPlaceKept) {
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteDword(kValueTop, 120);
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteDword(kValueLeft, 64);
  Launch first(home_.path() / "first.txt");
  // Waits up to 500 * 20 ms, ten seconds, for the bar to publish its window handle; absent and 0
  // both mean not yet.
  for (int i = 0; i < 500 && Value(kValueWindow, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const HWND bar = reinterpret_cast<HWND>(static_cast<uintptr_t>(Value(kValueWindow, 0)));
  ASSERT_NE(bar, nullptr);
  RECT r{};
  ::GetWindowRect(bar, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right - r.left, 200);  // Video CD and MD: four icons
  EXPECT_EQ(r.bottom - r.top, 44);
  // A second start, whatever "UseUILib" holds, ends at once without a window of its own.
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteDword(kValueUseUILib, 0);
  Launch second(home_.path() / "second.txt");
  EXPECT_TRUE(second.Ended(10000));
  // The stored handle is still the first bar's, so the second start did not replace it.
  EXPECT_EQ(Value(kValueWindow), static_cast<DWORD>(reinterpret_cast<uintptr_t>(bar)));
  // Closed through its close button's command: the place is written, the handle cleared.
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteDword(kValueTop, 0);
  ::PostMessage(bar, WM_COMMAND, 2, 0);
  EXPECT_TRUE(first.Ended(10000));
  EXPECT_EQ(Value(kValueWindow), 0u);
  EXPECT_EQ(Value(kValueLeft), 64u);
  // The stored top was set to 0 while the bar was open, so 120 can only have been written at
  // closing.
  EXPECT_EQ(Value(kValueTop), 120u);
}

TEST_F(LauncherProgram, ARefusingUILibraryEndsItWithItsMessage) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, outside::uilibrary::kSwitchesKey, 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const DWORD refuse = 5;
  // Stored before the launch, so that the program meets the refusal at start-up.
  RegSetValueExA(key, "StartupResult", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&refuse), 4);
  RegCloseKey(key);
  Launch launch(home_.path() / "errors.txt");
  EXPECT_TRUE(launch.Ended(10000));
  EXPECT_NE(Read(home_.path() / "errors.txt")
                .find("Can not launch Springboard.exe because UI Library is not installed."),
            std::string::npos);
  // Still absent, not 0: no window handle was ever stored in this home.
  EXPECT_EQ(Value(kValueWindow), 0xFFFFFFFFu);
  // The start-up call was made with the product word.
  bool greeted = false;
  for (const std::string& line : outside::uilibrary::read_calls())
    if (line.find("\"Orvex\"") != std::string::npos) greeted = true;
  EXPECT_TRUE(greeted);
}

}  // namespace
