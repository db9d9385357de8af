// The port server and its clients as real processes: a client starts PortHub, talks to
// the simulated changers on a pty, shares devices with a second client, is killed, and
// drives the record-mode bridge to a stub bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/SharedBlock.h"
#include "devicestatus/store.h"
#include "platform/com/com.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/child.h"
#include "testkit/home.h"
#include "testkit/pty.h"
#include "uilibrary/calls.h"

using namespace devicelink;
using testkit::Child;

namespace {

class PortHubE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
    ASSERT_TRUE(
        key.WriteString(kValuePortHubPath, (testkit::bin_dir() / "PortHub").string().c_str()));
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
    for (int i = 0; i < 500 && ServerRuns(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Writes one request record into port 2's block as a client does; the answer status.
  static uint8_t RawRequest(DWORD tid, const std::string& frame) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, send_mutex_name(2));
    HANDLE request = CreateEventA(nullptr, TRUE, FALSE, send_srv_event_name(2));
    HANDLE answer = CreateEventA(nullptr, TRUE, FALSE, send_com_event_name(2));
    CSharedBlock block;
    EXPECT_EQ(block.Create(send_memory_name(2)), 0);
    EXPECT_EQ(WaitForSingleObject(mutex, 2000), WAIT_OBJECT_0);
    uint8_t rec[36] = {};
    put_u32(rec, tid);
    auto f = testkit::hex_bytes(frame);
    std::memcpy(rec + 4, f.data(), std::min<size_t>(f.size(), 32));
    ResetEvent(request);
    block.Write(rec, 36);
    SetEvent(request);
    EXPECT_EQ(WaitForSingleObject(answer, 2000), WAIT_OBJECT_0);
    ResetEvent(answer);
    uint8_t a[12] = {};
    block.Read(a, 12);
    block.WriteHead(0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(request);
    CloseHandle(answer);
    return a[4];
  }
  Child Client() { return Child({(testkit::bin_dir() / "portcaller_client").string()}); }
  // Frames the simulator received, as hex, without the port's opening frame.
  std::vector<std::string> Commands(size_t at_least = 0) {
    sim_->wait_received(at_least + 1, 2000);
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
  EXPECT_EQ(Commands(2), (std::vector<std::string>{"810705422020FF", "810705420201FF"}));
  c.end_input();
  EXPECT_EQ(c.wait_exit(), 0);
}

TEST_F(PortHubE2E, TwoClientsShareAChangerThroughItsLock) {
  Child x = Client(), y = Client();
  ASSERT_EQ(x.ask("open COM2"), "open 0");
  ASSERT_EQ(y.ask("open COM2"), "open 0");
  ASSERT_EQ(x.ask("monitor"), "monitor 0");
  ASSERT_EQ(y.ask("monitor"), "monitor 0");
  const std::string xtid = x.ask("tid").substr(4);

  EXPECT_EQ(x.ask("lock B 1"), "lock 0");
  EXPECT_EQ(y.ask("expect 2E06104201FF 3000"), "got 2E06104201FF/00");
  EXPECT_EQ(y.ask("write 810705420201FF"), "write -1025 1");  // refused, nothing written
  EXPECT_EQ(y.ask("check B"), "check 0 1");
  EXPECT_EQ(y.ask("write 810705412020FF"), "write 0 0");  // another changer passes
  EXPECT_EQ(x.ask("write 810705420201FF"), "write 0 1");
  // A frame from the locked changer reaches its owner only.
  EXPECT_EQ(x.ask("expect 900705420201FF 3000"), "got 900705420201FF/00");
  EXPECT_EQ(y.ask("expect 900705420201FF 500"), "timeout");

  // The owner leaves: the lock goes, everyone hears it, the other client passes.
  EXPECT_EQ(x.ask("close"), "close 0");
  EXPECT_EQ(y.ask("write 810705420202FF"), "write 0 0");
  EXPECT_EQ(y.ask("expect 2E06104200FF 3000"), "got 2E06104200FF/00");
  EXPECT_EQ(Commands(3),
            (std::vector<std::string>{"810705412020FF", "810705420201FF", "810705420202FF"}));
  (void)xtid;
}

TEST_F(PortHubE2E, KilledClientIsRemovedAndItsLockReleased) {
  Child x = Client(), y = Client();
  ASSERT_EQ(x.ask("open COM2"), "open 0");
  ASSERT_EQ(y.ask("open COM2"), "open 0");
  ASSERT_EQ(y.ask("monitor"), "monitor 0");
  ASSERT_EQ(x.ask("lock B 1"), "lock 0");
  ASSERT_EQ(x.ask("remote A 1"), "remote 0");  // and holds changer A in remote mode
  // The changer's answer to it reaches the clients while x still lives: answered only after
  // x's death, it would make the port end the hold there and then (its notice would come
  // before B's and be passed over below).
  ASSERT_EQ(y.ask("expect 900705411004FF 3000").rfind("got 900705411004FF/", 0), 0u);
  ASSERT_EQ(y.ask("write 810705420201FF"), "write -1025 1");
  x.kill_hard();
  // The next request that meets the dead owner's lock clears it.
  EXPECT_EQ(y.ask("write 810705420201FF"), "write 0 0");
  EXPECT_EQ(y.ask("expect 2E06104200FF 3000"), "got 2E06104200FF/00");
  EXPECT_EQ(y.ask("check B"), "check 0 0");
  // The dead client's remote hold on A went with it (the port sent remote off).
  EXPECT_EQ(y.ask("write 810705410201FF"), "write 0 0");
  EXPECT_EQ(y.ask("expect 2E06104100FF 3000"), "got 2E06104100FF/00");
}

TEST_F(PortHubE2E, RecordModeStartsTheBarWithItsCommandLines) {
  CRegistryKey orvex(kZentaroMaker, kZentaroFamily, "Orvex");
  ASSERT_TRUE(
      orvex.WriteString("InstalledPath", (testkit::bin_dir() / "stub_bar").string().c_str()));
  const std::string log = std::string(getenv("ZENTARO_HOME")) + "/stub_bar.log";
  auto lines = [&](size_t n) {
    std::vector<std::string> out;
    for (int i = 0; i < 300; ++i) {
      std::stringstream ss(read_file(log));
      out.clear();
      for (std::string l; std::getline(ss, l);) out.push_back(l.substr(l.find(' ') + 1));
      if (out.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
  };
  Child md = Client(), bar = Client();
  ASSERT_EQ(md.ask("open COM2"), "open 0");
  ASSERT_EQ(md.ask("monitor"), "monitor 0");
  ASSERT_EQ(bar.ask("open COM2"), "open 0");
  ASSERT_EQ(bar.ask("monitor"), "monitor 0");
  // Before the MD player registers, a bar frame has nowhere to go (the bar still sees 0).
  EXPECT_EQ(bar.ask("write B00450FF"), "write 0 0");
  EXPECT_EQ(md.ask("write A10705410201FF"), "write -1003 0");  // no play request yet: refused

  EXPECT_EQ(md.ask("lockorvex 1 14"), "lockorvex -12");  // device 20: neither a changer nor 0-16
  EXPECT_EQ(md.ask("lockorvex 1 B"), "lockorvex 0");
  EXPECT_EQ(lines(1), (std::vector<std::string>{"/RecMode:0 /Order:2"}));
  EXPECT_EQ(md.ask("playpause 42 3"), "playpause 0");
  EXPECT_EQ(lines(2).back(), "/RecMode:1 /Package:42 /Order:3");
  EXPECT_EQ(md.ask("write A10705410201FF"), "write 0 0");
  EXPECT_EQ(lines(3).back(), "/RecMode:2");
  EXPECT_EQ(md.ask("write A10705410201FF"), "write -1003 0");  // only once after a play request
  // The bar's frames reach the MD player, and the MD player's answers reach the bar.
  EXPECT_EQ(bar.ask("write B00450FF"), "write 0 0");
  EXPECT_EQ(md.ask("expect B00450FF 3000"), "got B00450FF/00");
  EXPECT_EQ(md.ask("write A10705410202FF"), "write 0 0");
  EXPECT_EQ(bar.ask("expect A10705410202FF 3000"), "got A10705410202FF/00");
  // Only the registered MD player may give record mode back.
  EXPECT_EQ(bar.ask("write A106100102FF"), "write -1003 0");
  EXPECT_EQ(md.ask("lockorvex 0 B"), "lockorvex 0");
  auto all = lines(4);
  EXPECT_EQ(all, (std::vector<std::string>{"/RecMode:0 /Order:2", "/RecMode:1 /Package:42 /Order:3",
                                           "/RecMode:2", "/RecMode:3"}));
  // Every start named the program "orvex.exe".
  std::stringstream ss(read_file(log));
  for (std::string l; std::getline(ss, l);) EXPECT_EQ(l.rfind("orvex.exe ", 0), 0u) << l;
  EXPECT_TRUE(Commands().empty());  // none of it went to the bus
}

TEST_F(PortHubE2E, ClientsNoticeTheServerClosingAndReconnect) {
  Child c = Client();
  ASSERT_EQ(c.ask("open COM2"), "open 0");
  ASSERT_EQ(c.ask("monitor"), "monitor 0");
  StopServer();
  ASSERT_FALSE(ServerRuns());
  EXPECT_EQ(c.ask("expect 2E0401FF 3000"), "got 2E0401FF/10");
  // The next write starts a server again and goes through.
  std::string w = c.ask("write 810705430201FF");
  if (w != "write 0 0") w = c.ask("write 810705430201FF");
  EXPECT_EQ(w, "write 0 0");
  EXPECT_TRUE(ServerRuns());
}

TEST_F(PortHubE2E, AControllerClosedAndOpenedAgainKeepsWorking) {
  // The same controller (and so the same thread's connection objects) closes and opens
  // again: the server's answer to the disconnect must not end the new connection.
  Child c = Client();
  ASSERT_EQ(c.ask("open COM2"), "open 0");
  ASSERT_EQ(c.ask("monitor"), "monitor 0");
  ASSERT_EQ(c.ask("write 810705422020FF"), "write 0 0");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(c.ask("close"), "close 0");
    EXPECT_EQ(c.ask("open COM2"), "open 0");
    EXPECT_EQ(c.ask("write 810705430201FF"), "write 0 0") << "round " << round;
  }
  // Frames still reach its callback.
  EXPECT_EQ(c.ask("monitor"), "monitor 0");
  EXPECT_EQ(c.ask("write 810705422020FF"), "write 0 0");
  EXPECT_EQ(c.ask("expect 900C054220200100000101FF 3000"), "got 900C054220200100000101FF/00");
  c.end_input();
  EXPECT_EQ(c.wait_exit(), 0);
}

TEST_F(PortHubE2E, AKilledServerIsNoticedAtOnceAndTheNextCallStartsAnother) {
  Child clients[3] = {Client(), Client(), Client()};
  for (Child& c : clients) {
    ASSERT_EQ(c.ask("open COM2"), "open 0");
    ASSERT_EQ(c.ask("monitor"), "monitor 0");
  }
  ASSERT_EQ(clients[0].ask("lock B 1"), "lock 0");
  for (int i : {1, 2}) ASSERT_EQ(clients[i].ask("expect 2E06104201FF 3000"), "got 2E06104201FF/00");
  // The third client waits for frames while the server dies without a word.
  clients[2].send("expect 2E0401FF 20000");
  DWORD pid = 0;
  GetWindowThreadProcessId(DwordToHandle(ServerWindow()), &pid);
  ASSERT_NE(pid, 0u);
  const auto killed = std::chrono::steady_clock::now();
  kill(static_cast<pid_t>(pid), SIGKILL);
  // Each client is told as of a closing server: its callback gets the closing notice.
  EXPECT_EQ(clients[2].line(), "got 2E0401FF/10");
  for (int i : {0, 1}) EXPECT_EQ(clients[i].ask("expect 2E0401FF 5000"), "got 2E0401FF/10");
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(2));
  // The next call of each succeeds: the first starts a new server, the others find it.
  // None waits out a time-out (a connect may take the request mutex's 2 s and the
  // server's start of 2 s at the most).
  for (Child& c : clients) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.ask("write 810705430201FF"), "write 0 0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
  EXPECT_TRUE(ServerRuns());
  // The lock was the old server's: the new one has none, and says so to whoever asks.
  EXPECT_EQ(clients[1].ask("check B"), "check 0 0");
  EXPECT_EQ(clients[1].ask("write 810705420201FF"), "write 0 0");
  EXPECT_EQ(Commands(5), (std::vector<std::string>{"810705430201FF", "810705430201FF",
                                                   "810705430201FF", "810705420201FF"}));
}

TEST_F(PortHubE2E, AChangerComingOnLineIsPublishedInTheDeviceStatusSequence) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libDeviceStatus.so").string()),
            S_OK);
  CRegistryKey hub(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  ASSERT_TRUE(hub.WriteString("CD_STAT_NOTIFY", "on"));
  {
    Child c = Client();
    ASSERT_EQ(c.ask("open COM2"), "open 0");
    ASSERT_EQ(c.ask("monitor"), "monitor 0");
    sim_->send_frame('A', {0x01, 0x02});  // changer 1 comes on line
    ASSERT_EQ(c.ask("expect 900705410102FF 3000"), "got 900705410102FF/00");
  }
  // The server's last calls come as it ends: wait for its process.
  DWORD pid = 0;
  GetWindowThreadProcessId(DwordToHandle(ServerWindow()), &pid);
  HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(server, nullptr);
  StopServer();
  EXPECT_EQ(WaitForSingleObject(server, 10000), WAIT_OBJECT_0);
  CloseHandle(server);
  // Registration and the call that follows it for each changer, the state read and
  // written back for the frame, and at the end the owner's last two calls followed by
  // the same two from the client's own end, for each changer.
  std::vector<std::string> expected = {"RegisterDevice \"Tesslink_CD1\" 0 0 0 = 0",
                                       "Call13 1 = 0",
                                       "RegisterDevice \"Tesslink_CD2\" 0 0 0 = 0",
                                       "Call13 1 = 0",
                                       "RegisterDevice \"Tesslink_CD3\" 0 0 0 = 0",
                                       "Call13 1 = 0",
                                       "GetState {0, 0, 0, \"\"} = 0",
                                       "SetState {256, 0, 0, \"\"} = 0"};
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), {"Call14 = 0", "Call8 = 0", "Call14 = 0", "Call8 = 0"});
  EXPECT_EQ(outside::devicestatus::read_log(), expected);
  DeviceStateRecord r{};
  ASSERT_TRUE(outside::devicestatus::read_state("Tesslink_CD1", &r));
  EXPECT_EQ(r.code, 0x100);
  CoUninitialize();
}

TEST_F(PortHubE2E, RequestsInAnotherClientsNameAreRefused) {
  Child x = Client();
  ASSERT_EQ(x.ask("open COM2"), "open 0");
  ASSERT_EQ(x.ask("lock B 1"), "lock 0");
  const DWORD xtid = static_cast<DWORD>(std::stoul(x.ask("tid").substr(4)));
  // This process plays the impostor: it takes the request block as a client would and
  // names X's thread, to unlock X's changer and then to disconnect X.
  auto ask = [&](const std::string& frame) { return RawRequest(xtid, frame); };
  EXPECT_EQ(ask("6E051142FF"), kStatusNotClient);
  EXPECT_EQ(ask("6E0401FF"), kStatusNotClient);
  EXPECT_EQ(ask("810705420201FF"), kStatusNotClient);
  // Disconnect and connect messages in X's name are not believed either.
  SendMessage(DwordToHandle(ServerWindow()), RegisterWindowMessage(kConnectionMessage), xtid,
              1 | 0x100);
  SendMessage(DwordToHandle(ServerWindow()), RegisterWindowMessage(kConnectionMessage), xtid, 1);
  // X is still connected and still holds its lock.
  EXPECT_EQ(x.ask("check B"), "check 0 1");
  EXPECT_EQ(x.ask("write 810705420201FF"), "write 0 1");
  EXPECT_EQ(Commands(1), (std::vector<std::string>{"810705420201FF"}));
}

TEST_F(PortHubE2E, FramesLongerThan32BytesAreRefused) {
  Child c = Client();
  ASSERT_EQ(c.ask("open COM2"), "open 0");
  // The client library refuses it before it leaves.
  EXPECT_EQ(c.ask("write 8121054202" + std::string(56, '0') + "FF"), "write -2110 0");
  // The server refuses a record that claims more, whoever wrote it.
  const DWORD tid = static_cast<DWORD>(std::stoul(c.ask("tid").substr(4)));
  EXPECT_EQ(RawRequest(tid, "8121054202" + std::string(56, '0') + "FF"), kStatusBadFrame);
  EXPECT_EQ(c.ask("write 810705420201FF"), "write 0 0");
  EXPECT_EQ(Commands(1), (std::vector<std::string>{"810705420201FF"}));
}

TEST_F(PortHubE2E, AClientWithoutAServerPathGetsNoConnection) {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
  ASSERT_TRUE(key.WriteString(kValuePortHubPath, ""));
  Child c = Client();
  EXPECT_EQ(c.ask("open COM2"), "open -1023");
  EXPECT_EQ(c.ask("open COM7"), "open -1001");
  EXPECT_EQ(c.ask("write 810705420201FF"), "write -1001 0");  // the stored name is tried again
  EXPECT_FALSE(ServerRuns());
}

TEST_F(PortHubE2E, TheServerMakesItsStartUpCallToTheUiLibraryAndIgnoresTheAnswer) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  CoUninitialize();
  // The library refuses the call: the server carries on all the same.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, outside::uilibrary::kSwitchesKey, 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD refused = 5;
  RegSetValueExA(key, "StartupResult", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&refused),
                 sizeof refused);
  RegCloseKey(key);

  Child c = Client();
  ASSERT_EQ(c.ask("open COM2"), "open 0");
  ASSERT_EQ(c.ask("monitor"), "monitor 0");
  EXPECT_EQ(c.ask("write 810705420201FF"), "write 0 0");
  EXPECT_EQ(c.ask("expect 900705420201FF 3000"), "got 900705420201FF/00");
  EXPECT_THAT(outside::uilibrary::read_calls(),
              testing::ElementsAre(
                  testing::MatchesRegex(R"(UILibrary 1\(-?[0-9]+, [0-9]+, "Orvex"\) = 5)")));
}
