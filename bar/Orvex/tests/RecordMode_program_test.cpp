// Recording to MiniDisc as the system runs it: the MD side is a bus client of the port
// server (in its own process), its record requests make the server start the real bar with
// the record-mode command lines, and the bar reaches the changers simulated on a pty through
// the same server.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "install/install.h"
#include "orvex/OrvexNames.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "program.h"
#include "testkit/bus_sim.h"
#include "testkit/child.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace {

class RecordingOverTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    platform::registry::set_machine_writable(true);
    ASSERT_TRUE(install::install());
    // A home past its first start (else the bar starts only the playback settings).
    platform::registry::Key::create(HKEY_LOCAL_MACHINE,
                                    "Software\\Kova Corporation\\Zentaro\\FileTypes");
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey changer(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    ASSERT_TRUE(changer.WriteString(devicelink::kValuePortHubPath,
                                    (testkit::bin_dir() / "PortHub").string().c_str()));
    ASSERT_TRUE(changer.WriteString(devicelink::kValueComPort, "COM2"));
    // The bar the server starts is the installed one ("Orvex" "InstalledPath").
    sim_ = std::make_unique<testkit::BusSimulator>(pty_.master());
  }
  void TearDown() override {
    DWORD barPid = 0, hubPid = 0;
    if (HWND bar = BarWindow()) {
      GetWindowThreadProcessId(bar, &barPid);
      PostMessage(bar, WM_CLOSE, 0, 0);
    }
    bartest::PumpUntil([] { return BarWindow() == nullptr; }, 10);
    if (DWORD hub = ServerWindow()) {
      GetWindowThreadProcessId(DwordToHandle(hub), &hubPid);
      PostMessage(DwordToHandle(hub), WM_CLOSE, 0, 0);
    }
    bartest::PumpUntil([] { return !ServerRuns(); }, 10);
    // The server and the bar it started are no children of the test: one still running
    // (closing slowly on a loaded machine) is ended here, so that no program of this test
    // outlives it and holds the test runner's output.
    for (DWORD pid : {barPid, hubPid})
      if (pid && kill(static_cast<pid_t>(pid), 0) == 0) {
        std::fprintf(stderr, "still running 10 s after its close was asked: pid %lu, ended\n",
                     static_cast<unsigned long>(pid));
        kill(static_cast<pid_t>(pid), SIGKILL);
      }
    sim_.reset();
  }
  static HWND BarWindow() {
    DWORD h = 0;
    CRegistryKey(kZentaroMaker, kZentaroFamily, "Orvex").ReadDword(orvex::kValueHwnd, h);
    return h && IsWindow(DwordToHandle(h)) ? DwordToHandle(h) : nullptr;
  }
  static DWORD ServerWindow() {
    DWORD h = 0;
    CRegistryKey(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub)
        .ReadDword(devicelink::kValueHwnd, h);
    return h;
  }
  static bool ServerRuns() {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
    if (!m) return false;
    CloseHandle(m);
    return true;
  }
  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> sim_;
};

// The MD side asks for record mode with changer 2: the server starts the installed bar with
// "/RecMode:0 /Order:2"; the bar tells the MD side it holds the recording (0x5000) and locks
// changer 2 for it. Giving record mode back ("/RecMode:3") lets changer 2 go.
TEST_F(RecordingOverTheBus, TheMdSideStartsTheBarWhichHoldsTheChangerUntilRecordModeEnds) {
  testkit::Child md({(testkit::bin_dir() / "portcaller_client").string()});
  ASSERT_EQ(md.ask("open COM2"), "open 0");
  ASSERT_EQ(md.ask("monitor"), "monitor 0");
  ASSERT_EQ(md.ask("lockorvex 1 B"), "lockorvex 0");
  EXPECT_EQ(md.ask("expect B00450FF 30000", 35000), "got B00450FF/00");
  EXPECT_TRUE(bartest::PumpUntil([] { return BarWindow() != nullptr; }, 10));
  EXPECT_EQ(md.ask("check B"), "check 0 1") << "changer 2 is not locked for the recording";

  ASSERT_EQ(md.ask("lockorvex 0 B"), "lockorvex 0");
  EXPECT_TRUE(bartest::PumpUntil([&] { return md.ask("check B") == "check 0 0"; }, 20))
      << "changer 2 is still locked after record mode";
}

}  // namespace
