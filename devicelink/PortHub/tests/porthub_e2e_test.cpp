// The port server and its clients as real processes: a client starts PortHub, talks to
// the simulated changers on a pty, shares devices with a second client, is killed, and
// drives the record-mode bridge to a stub bar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "child.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/SharedBlock.h"
#include "platform/kernel.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/home.h"
#include "testkit/pty.h"

using namespace devicelink;

namespace {

class PortHubE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
    ASSERT_TRUE(key.WriteString(kValuePortHubPath, (testkit::bin_dir() / "PortHub").string().c_str()));
    sim_ = std::make_unique<testkit::BusSimulator>(pty_.master());
  }
  void TearDown() override {
    StopServer();
    sim_.reset();
  }
  static DWORD ServerWindow() {
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
    DWORD h = 0;
    key.ReadDword(kValueHwnd, h);
    return h;
  }
  static bool ServerRuns() {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, kServerMutexName);
    if (!m) return false;
    CloseHandle(m);
    return true;
  }
  static void StopServer() {
    if (DWORD h = ServerWindow()) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 500 && ServerRuns(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Child Client() { return Child({(testkit::bin_dir() / "portcaller_client").string()}); }
  // Frames the simulator received, as hex, without the port's opening frame.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (auto& f : sim_->received())
      if (testkit::to_hex(f.bytes) != "81050708FF") out.push_back(testkit::to_hex(f.bytes));
    return out;
  }

  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> sim_;
};

[[maybe_unused]] std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST_F(PortHubE2E, ClientStartsTheServerAndGetsTheChangersAnswer) {
  ASSERT_FALSE(ServerRuns());
  Child c = Client();
  EXPECT_EQ(c.ask("open COM2"), "open 0");
  EXPECT_TRUE(ServerRuns());
  EXPECT_NE(ServerWindow(), 0u);
  EXPECT_EQ(c.ask("monitor"), "monitor 0");
  EXPECT_EQ(c.ask("write 810705422020FF"), "write 0 0");
  EXPECT_EQ(c.ask("expect 900C054220200100000101FF 3000"), "got 900C054220200100000101FF/00");
  // Hex text, an odd last character ignored.
  EXPECT_EQ(c.ask("ascii 810705420201FFA"), "ascii 0 0");
  EXPECT_EQ(c.ask("expect 900705420201FF 3000"), "got 900705420201FF/00");
  ASSERT_TRUE(sim_->wait_received(3));
  EXPECT_EQ(testkit::to_hex(sim_->received()[0].bytes), "81050708FF");  // the port's opening frame
  EXPECT_EQ(Commands(), (std::vector<std::string>{"810705422020FF", "810705420201FF"}));
  c.end_input();
  EXPECT_EQ(c.wait_exit(), 0);
}
