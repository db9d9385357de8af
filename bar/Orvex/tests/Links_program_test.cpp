// The bar among the outside programs it works with, each in its own process: the drive
// check tool reporting a disc put in (or starting the bar for it), and the DVD player
// taking the remote control's keys (records from the receiver's serial port, a pty here)
// while it is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "install/install.h"
#include "orvex/OrvexNames.h"
#include "outside/calllog.h"
#include "platform/kernel.h"
#include "platform/kernel/serial.h"
#include "platform/media/drives.h"
#include "platform/registry.h"
#include "program.h"
#include "testkit/discs.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace {

using namespace bartest;

constexpr const char* kZentaroKey = "Software\\Kova Corporation\\Zentaro\\";

class BarLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    platform::registry::set_machine_writable(true);
    ASSERT_TRUE(install::install());
    platform::registry::Key::create(HKEY_LOCAL_MACHINE, std::string(kZentaroKey) + "FileTypes");
    // A new disc plays without asking for its title.
    SetDword(HKEY_CURRENT_USER, kBarKey, "AutoRegMusicCD", 0);
    folder = testkit::make_temp_dir("orvex-links");
    installed = install::make_context().install_native;
  }

  static HWND LiveBar() {
    const DWORD h = GetDword(kBarKey, orvex::kValueHwnd, 0);
    return h && IsWindow(DwordToHandle(h)) ? DwordToHandle(h) : nullptr;
  }
  static bool Logged(const char* component, const std::string& line) {
    const auto calls = outside::read_calls(component);
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  static std::string Calls(const char* component) {
    std::string all;
    for (const auto& c : outside::read_calls(component)) all += c + "; ";
    return all;
  }
  bool SoundPlayed() const {
    std::ifstream in(folder / "played.raw", std::ios::binary);
    char c;
    while (in.get(c))
      if (c != 0) return true;
    return false;
  }

  fs::path folder, installed;
};

// A new user's disc: the bar runs (it started the drive check tool), the disc program puts
// a CD image into D:, the tool reports it and the bar plays its first track. With no bar
// running, the tool (as the system's AutoPlay runs it for the drive) starts the bar for
// the disc, which plays it too. The tool's watch ends with the bar that started it.
TEST_F(BarLinks, ADiscPutInIsReportedByTheDriveCheckToolAndPlays) {
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  const fs::path image = testkit::cd_image(folder / "image", {3.0, 3.0});
  SoundToFile(folder / "played.raw");
  {
    Child bar((installed / "Orvex.exe").string(), {}, installed);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = LiveBar()) != nullptr || bar.Ended(); }));
    ASSERT_NE(window, nullptr) << bar.Output();
    ASSERT_TRUE(PumpUntil([] { return Logged("DriveAudit", "watching"); }, 10))
        << "the bar did not start the drive check tool: " << Calls("DriveAudit");
    Child disc("zentaro-disc", {"insert", "D", (image / "disc.cue").string()});
    ASSERT_TRUE(disc.Wait());
    ASSERT_EQ(disc.Exit(), 0) << disc.Output();
    EXPECT_TRUE(PumpUntil([] { return Logged("DriveAudit", "post 4"); }, 10))
        << Calls("DriveAudit");
    EXPECT_TRUE(PumpUntil([&] { return SoundPlayed(); }, 10)) << "the disc did not play";
    PostMessage(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(bar.Wait()) << bar.Output();
    EXPECT_EQ(GetString(kBarKey, orvex::kValueCdromDrive), "D:")
        << "the reported drive is the bar's";
  }
  EXPECT_TRUE(PumpUntil(
      [] {
        HANDLE watch = OpenMutexA(SYNCHRONIZE, FALSE, "DriveAudit.exe");
        if (!watch) return true;
        CloseHandle(watch);
        return false;
      },
      10))
      << "the drive check tool outlived the bar";

  fs::remove(folder / "played.raw");
  outside::clear_calls("DriveAudit");
  Child audit("DriveAudit", {"D:\\"});
  ASSERT_TRUE(audit.Wait());
  EXPECT_EQ(audit.Exit(), 0) << audit.Output();
  EXPECT_TRUE(Logged("DriveAudit", "start 4")) << Calls("DriveAudit");
  HWND started = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (started = LiveBar()) != nullptr; }, 10))
      << "no bar started for the disc";
  EXPECT_TRUE(PumpUntil([&] { return SoundPlayed(); }, 10)) << "the disc did not play";
  PostMessage(started, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([] { return GetDword(kBarKey, orvex::kValueHwnd, 0) == 0; }, 10));
}

// The remote control's receiver hands its key records to the bar; while the DVD player is
// open the bar passes every key on to it unchanged. A player that could not open leaves
// the keys with the bar. Closing the bar closes the DVD player.
TEST_F(BarLinks, TheDvdPlayerTakesTheRemotesKeysWhileItIsOpen) {
  testkit::PtyPair receiver;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM7", receiver.slave_path()));
  SetString(HKEY_CURRENT_USER, "Software\\Kova Corporation\\NerithZQ\\DeviceGate", "port", "COM7");
  SetString(HKEY_CURRENT_USER, "Software\\Kova Corporation\\NerithZQ\\Shared Dlls",
            "DeviceGate.dll",
            (testkit::bin_dir().parent_path() / "lib" / "libDeviceGate.so").string());
  SetString(HKEY_CURRENT_USER, std::string(kZentaroKey) + "DVD", "InstalledPath",
            (testkit::bin_dir() / "DvdPlayer").string());
  auto key = [&](DWORD record) {
    const char bytes[4] = {static_cast<char>(record & 0xFF), static_cast<char>(record >> 8 & 0xFF),
                           static_cast<char>(record >> 16 & 0xFF), static_cast<char>(record >> 24)};
    return receiver.write(std::string_view(bytes, 4));
  };
  Child bar((installed / "Orvex.exe").string(), {}, installed);
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = LiveBar()) != nullptr || bar.Ended(); }));
  ASSERT_NE(window, nullptr) << bar.Output();

  // A player that cannot open says so; the bar keeps the keys.
  Child failing("DvdPlayer", {"--fail"});
  ASSERT_TRUE(failing.Wait());
  ASSERT_TRUE(Logged("DvdPlayer", "open failed"));

  // The player as the bar's "/Device:DVD" start runs it: in the bar's place, no second bar.
  Child start((installed / "Orvex.exe").string(), {"/Device:DVD"}, installed);
  ASSERT_TRUE(start.Wait());
  EXPECT_EQ(start.Exit(), 0) << start.Output();
  ASSERT_TRUE(PumpUntil([] { return Logged("DvdPlayer", "opened"); }, 10)) << Calls("DvdPlayer");
  EXPECT_EQ(LiveBar(), window);
  // NEXT pressed, then a track number held and let go: each record reaches the player as
  // it was sent. The bar hears the player's open first (posted before "opened" is logged).
  ASSERT_TRUE(key(0x0000001A));
  ASSERT_TRUE(key(0x01010105));
  EXPECT_TRUE(PumpUntil(
      [] {
        return Logged("DvdPlayer", "key 0 0x0000001a") && Logged("DvdPlayer", "key 0 0x01010105");
      },
      10))
      << Calls("DvdPlayer");

  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar.Wait()) << bar.Output();
  EXPECT_TRUE(PumpUntil([] { return Logged("DvdPlayer", "closed"); }, 10)) << Calls("DvdPlayer");
}

// Another start of the bar asking for a changer's search ("/Device:CD2") opens the search
// window in the running bar's process, from its library.
TEST_F(BarLinks, AnotherStartsChangerSearchOpensTheSearchWindowInTheBar) {
  Child bar((installed / "Orvex.exe").string(), {}, installed);
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = LiveBar()) != nullptr || bar.Ended(); }));
  ASSERT_NE(window, nullptr) << bar.Output();
  const std::string searchKey = std::string(kZentaroKey) + "SeekPane";
  auto search = [&] {
    const DWORD h = GetDword(searchKey, "SeekPane_hWnd", 0);
    return h && h != 0xFFFFFFFF && IsWindow(DwordToHandle(h)) ? DwordToHandle(h) : nullptr;
  };
  ASSERT_EQ(search(), nullptr);
  Child second((installed / "Orvex.exe").string(), {"/Device:CD2"}, installed);
  ASSERT_TRUE(second.Wait());
  EXPECT_EQ(second.Exit(), 0) << second.Output();
  EXPECT_TRUE(PumpUntil([&] { return search() != nullptr; }, 10))
      << "no search window; " << bar.Output();
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar.Wait()) << bar.Output();
  EXPECT_EQ(GetDword(searchKey, "SeekPane_hWnd", 0), 0u) << "the search window outlived the bar";
}

}  // namespace
