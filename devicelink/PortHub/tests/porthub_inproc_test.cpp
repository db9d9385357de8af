// The port server run inside the test process (its window on a thread of its own), for
// what needs the clock, many frames or a look inside: a burst from four clients, the
// spacing of frames on the wire, damaged input from the bus, the changers' published
// states, the idle and quit rules, the log panes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/Comm.h"
#include "devicelink/PortCaller.h"
#include "devicelink/porthub/PortHub.h"
#include "devicelink/porthub/Window.h"
#include "devicestatus/store.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/kernel.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/pty.h"

using namespace devicelink;

namespace {

struct Received {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> frames;
  std::atomic<int> count{0};
  static void on(unsigned char* record, void* self) {
    auto* r = static_cast<Received*>(self);
    std::lock_guard lk(r->mu);
    r->frames.push_back(frame_hex(record));
    ++r->count;
    r->cv.notify_all();
  }
  bool wait_count(int n, int ms = 10000) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return count.load() >= n; });
  }
  bool wait_for(const std::string& f, int ms = 3000) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, std::chrono::milliseconds(ms),
                       [&] { return std::find(frames.begin(), frames.end(), f) != frames.end(); });
  }
};

std::vector<uint8_t> bytes(const std::string& h) {
  auto b = testkit::hex_bytes(h);
  b.resize(64, 0);
  return b;
}

class PortHubInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    sim_ = std::make_unique<testkit::BusSimulator>(pty_.master());
  }
  void StartServer() {
    std::atomic<bool> ready{false};
    server_ = std::thread([&] {
      window_ = std::make_unique<CPortHubWindow>();
      bool ok = window_->Create();
      ready = true;
      if (ok) platform::ui::run_message_loop();
    });
    while (!ready) std::this_thread::yield();
  }
  // Waits for the server to end by itself: its window is gone and the window value it
  // registered is cleared.
  void ExpectServerEnded(HWND hwnd) {
    server_.join();
    EXPECT_FALSE(IsWindow(hwnd));
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
    DWORD h = 1;
    EXPECT_TRUE(key.ReadDword(kValueHwnd, h));
    EXPECT_EQ(h, 0u);
  }
  void TearDown() override {
    if (server_.joinable()) {
      if (window_ && window_->Hwnd()) PostMessage(window_->Hwnd(), WM_CLOSE, 0, 0);
      server_.join();
    }
    window_.reset();
    sim_.reset();
    CBusPort::SetPacing(150);
  }

  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> sim_;
  std::unique_ptr<CPortHubWindow> window_;
  std::thread server_;
};

}  // namespace

TEST_F(PortHubInProcess, BurstOfAThousandFramesFromFourClientsLosesNone) {
  CBusPort::SetPacing(0);  // the spacing itself is checked on the clock below
  StartServer();
  constexpr int kClients = 4, kEach = 250;
  Received got[kClients];
  std::atomic<int> ok{0};
  std::vector<std::thread> clients;
  std::atomic<int> connected{0};
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      CCommCtrl ctrl(&Received::on, &got[i], 1);
      ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
      ASSERT_EQ(ctrl.StartMonitor(), 0);
      ++connected;
      while (connected < kClients) std::this_thread::yield();
      const uint8_t address = static_cast<uint8_t>('A' + i % 3);
      for (int n = 0; n < kEach; ++n) {
        unsigned char f[7] = {0x81, 0x07, 0x05, address, 0x02, 0x01, 0xFF};
        ok += ctrl.WriteCom(f, nullptr) == 0;
      }
      // Every answer to every client's frame reaches every client.
      EXPECT_TRUE(got[i].wait_count(kClients * kEach, 30000)) << got[i].count;
      while (connected.load() > 0 && got[0].count + got[1].count + got[2].count + got[3].count <
                                         kClients * kClients * kEach)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok.load(), kClients * kEach);
  ASSERT_TRUE(sim_->wait_received(1 + kClients * kEach, 10000));
  EXPECT_EQ(sim_->received().size(), 1u + kClients * kEach);
  for (auto& g : got) EXPECT_EQ(g.count.load(), kClients * kEach);
}

TEST_F(PortHubInProcess, FramesLeaveThePortAtLeast150msApartOnTheClock) {
  CPortManager manager;
  CBusPort port(&manager, 1, false);
  ASSERT_EQ(port.Open(), 0);  // writes the opening frame (real clock)
  ASSERT_TRUE(sim_->wait_received(1));
  {
    platform::ScopedVirtualClock clock;
    const uint8_t f[7] = {0x81, 0x07, 0x05, 0x41, 0x02, 0x01, 0xFF};
    std::atomic<uint64_t> written[3] = {};
    std::thread writer([&] {
      for (auto& w : written) {
        EXPECT_EQ(port.Write(f), 0);
        w = platform::clock().now_ms();
      }
    });
    // The first write may wait for the opening frame's spacing (at most 150 ms).
    while (written[0] == 0) {
      if (clock->waiters() > 0) {
        clock->advance(150);
        while (written[0] == 0) std::this_thread::yield();
      }
      std::this_thread::yield();
    }
    for (int i = 1; i < 3; ++i) {
      ASSERT_TRUE(clock->await_waiters(1));
      const size_t before = 1 + static_cast<size_t>(i);  // the opening frame and the earlier ones
      ASSERT_TRUE(sim_->wait_received(before));
      clock->advance(149);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(sim_->received().size(), before);  // not yet
      ASSERT_TRUE(clock->await_waiters(1));
      clock->advance(1);
      ASSERT_TRUE(sim_->wait_received(before + 1));
      while (written[i] == 0) std::this_thread::yield();
      EXPECT_GE(written[i] - written[i - 1], 150u);
    }
    writer.join();
  }
  port.Close(0);
}

TEST_F(PortHubInProcess, DamagedInputFromTheBusIsDroppedAndTheReaderResynchronises) {
  StartServer();
  Received got;
  CCommCtrl ctrl(&Received::on, &got, 1);
  ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
  ASSERT_EQ(ctrl.StartMonitor(), 0);
  sim_->send_raw(testkit::hex_bytes("1337 00 FF"));            // line noise
  sim_->send_raw(testkit::hex_bytes("90 28 05 42 02 01 FF"));  // length 40
  sim_->send_raw(testkit::hex_bytes("90 07 05 42 02 01 00"));  // no end byte
  sim_->send_raw(testkit::hex_bytes("90 09 05 42 02"));        // cut short, then a frame
  sim_->send_raw(testkit::hex_bytes("90 07 05 42 02 06 FF"));
  sim_->send_raw(testkit::hex_bytes("90 0A 05 42"));  // cut short, then silence
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sim_->send_raw(testkit::hex_bytes("90 07 05 43 02 01 FF"));
  ASSERT_TRUE(got.wait_for("900705430201FF"));
  {
    std::lock_guard lk(got.mu);
    EXPECT_EQ(got.frames, (std::vector<std::string>{"900705420206FF", "900705430201FF"}));
  }
  // The port still serves requests and answers.
  EXPECT_EQ(ctrl.WriteCom(bytes("810705412020FF").data(), nullptr), 0);
  EXPECT_TRUE(got.wait_for("900C054120200100000101FF"));
}

TEST(FrameAssembler, RandomBytesNeverGiveABadFrameAndFramesAfterDamageAreFound) {
  std::mt19937 rng(7);
  porthub::FrameAssembler a;
  std::vector<std::array<uint8_t, 32>> out;
  int planted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> noise(rng() % 12);
    for (auto& b : noise) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0x90 : rng());
    a.feed(noise.data(), noise.size(), out);
    a.gap(out);  // the line goes quiet: whatever was begun is dropped
    const uint8_t good[7] = {0x90, 0x07, 0x05, 0x41, 0x02, static_cast<uint8_t>(round), 0xFF};
    a.feed(good, 7, out);
    ++planted;
  }
  int found = 0;
  for (auto& f : out) {
    ASSERT_EQ(f[0], 0x90);
    ASSERT_GE(f[1], 2);
    ASSERT_LE(f[1], 32);
    ASSERT_EQ(f[f[1] - 1], 0xFF);
    found += f[1] == 7 && f[3] == 0x41 && f[4] == 0x02;
  }
  EXPECT_GE(found, planted);
}

TEST_F(PortHubInProcess, ChangerStatesArePublishedWhenAskedFor) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libDeviceStatus.so").string()),
            S_OK);
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  ASSERT_TRUE(key.WriteString("CD_STAT_NOTIFY", "On"));
  StartServer();
  Received got;
  CCommCtrl ctrl(&Received::on, &got, 1);
  ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
  ASSERT_EQ(ctrl.StartMonitor(), 0);
  auto state = [](const char* name) {
    DeviceStateRecord r{};
    outside::devicestatus::read_state(name, &r);
    return r;
  };
  sim_->send_frame('B', {0x02, 0x01});
  ASSERT_TRUE(got.wait_for("900705420201FF"));
  EXPECT_EQ(state("Tesslink_CD2").code, 0x102);
  sim_->send_frame('A', {0x02, 0x02});  // 0x101
  sim_->send_frame('A', {0x01, 0x02});  // already 0x100 or more: unchanged
  sim_->send_frame('A', {0x20, 0x80});  // aux 2, code unchanged
  ASSERT_TRUE(got.wait_for("900705412080FF"));
  EXPECT_EQ(state("Tesslink_CD1").code, 0x101);
  EXPECT_EQ(state("Tesslink_CD1").flag, 2);
  sim_->send_frame('C', {0x20, 0x20, 0x13, 0, 0, 0});  // bit 0x10: 0x001
  ASSERT_TRUE(got.wait_for("900B0543202013000000FF"));
}

TEST_F(PortHubInProcess, QuitRequestsIdleTimeAndSuspendFollowTheClients) {
  StartServer();
  const HWND hwnd = window_->Hwnd();
  const UINT msg = RegisterWindowMessage(kConnectionMessage);
  {
    CCommCtrl ctrl(nullptr, 1);
    ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
    EXPECT_EQ(window_->Label(1, false), "open");
    EXPECT_EQ(window_->Label(1, true), "1");
    SendMessage(hwnd, msg, 0, -1);  // a quit request while a client is connected
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(platform::ui::inject_power_broadcast(PBT_APMQUERYSUSPEND), BROADCAST_QUERY_DENY);
    // A resume closes every port: the client sees its connection end and reconnects.
    platform::ui::inject_power_broadcast(PBT_APMRESUMESUSPEND);
    EXPECT_EQ(window_->Label(1, false), "close");
    for (int i = 0; i < 300 && ctrl.GetCComm()->IsOpen(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ctrl.GetCComm()->IsOpen());  // its receive thread took the closing record
    EXPECT_EQ(ctrl.WriteCom(bytes("810705410201FF").data(), nullptr), 0);
    EXPECT_EQ(window_->Label(1, true), "1");
  }
  for (int i = 0; i < 300 && window_->Label(1, false) != "close"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(window_->Label(1, false), "close");
  EXPECT_NE(platform::ui::inject_power_broadcast(PBT_APMQUERYSUSPEND), BROADCAST_QUERY_DENY);
  SendMessage(hwnd, msg, 0, -1);  // now idle: the server ends
  ExpectServerEnded(hwnd);
}

TEST(PortHubWindow, LogPanesKeepTheirLimit) {
  CString pane;
  append_to_pane(pane, "COM1(1f):" + CString('a', 9000));
  EXPECT_EQ(pane, "COM1(1f)!!! Too Big Data !!!\r\n");
  pane = CString('x', 8000);
  append_to_pane(pane, CString('y', 200));  // would reach 8192: the pane starts again
  EXPECT_EQ(pane, CString('y', 200) + "\r\n");
}

TEST_F(PortHubInProcess, DeckPortGoesThroughTheDeckDriver) {
  testkit::PtyPair deck_pty;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM4", deck_pty.slave_path()));
  testkit::BusSimulator deck(deck_pty.master());
  StartServer();
  Received got;
  CCommCtrl ctrl(&Received::on, &got, 1);
  EXPECT_EQ(ctrl.OpenCom("TUVO_MD"), -1001);  // no "DeckGate.dll" value

  CRegistryKey dlls(kZentaroMaker, "NerithZQ", "Shared DLLs");
  ASSERT_TRUE(dlls.WriteString(
      "DeckGate.dll",
      (testkit::bin_dir().parent_path() / "lib" / "libDeckGate.so").string().c_str()));
  CRegistryKey gate(kZentaroMaker, "NerithZQ", "DeckGate");
  ASSERT_TRUE(gate.WriteString("port", "COM4"));
  ASSERT_EQ(ctrl.OpenCom("TUVO_MD"), 0);
  ASSERT_EQ(ctrl.StartMonitor(), 0);
  EXPECT_EQ(ctrl.WriteCom(bytes("810705470201FF").data(), nullptr), 0);
  EXPECT_TRUE(got.wait_for("900705470201FF"));

  // While the driver holds the deck, commands to it are refused; others pass.
  HANDLE flag = CreateEventA(nullptr, TRUE, FALSE, "_MCSVR_TesslinkAPI_LOCK_FLAG_EVENT");
  SetEvent(flag);
  unsigned char reply = 0;
  EXPECT_EQ(ctrl.WriteCom(bytes("810705470202FF").data(), &reply), -1025);
  EXPECT_EQ(reply, 3);
  unsigned char state = 0;
  EXPECT_EQ(ctrl.CheckLock('G', state), 0);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(ctrl.WriteCom(bytes("810705410201FF").data(), nullptr), 0);
  ResetEvent(flag);
  EXPECT_EQ(ctrl.WriteCom(bytes("810705470202FF").data(), nullptr), 0);
  CloseHandle(flag);

  // A frame from the deck without its end byte is dropped.
  deck.send_raw(testkit::hex_bytes("90 07 05 47 20 80 00"));
  deck.send_raw(testkit::hex_bytes("90 07 05 47 20 82 FF"));
  EXPECT_TRUE(got.wait_for("900705472082FF"));
  std::lock_guard lk(got.mu);
  EXPECT_EQ(std::count(got.frames.begin(), got.frames.end(), "900705472080FF"), 0);
  // Nothing went over COM2.
  EXPECT_TRUE(sim_->received().empty());
}

TEST_F(PortHubInProcess, TheServerEndsAMinuteAfterTheLastClientLeft) {
  platform::ScopedVirtualClock clock;
  StartServer();
  const HWND hwnd = window_->Hwnd();
  ASSERT_TRUE(IsWindow(hwnd));
  ASSERT_TRUE(clock->await_waiters(1));
  clock->advance(59000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(IsWindow(hwnd));
  clock->advance(1000);
  ExpectServerEnded(hwnd);
}

TEST_F(PortHubInProcess, DirectTransportUsesThePortItself) {
  Received got;
  CCommCtrl ctrl(&Received::on, &got, 0);
  ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
  ASSERT_EQ(ctrl.StartMonitor(), 0);
  EXPECT_NE(ctrl.GetComHandle(), nullptr);
  EXPECT_EQ(ctrl.WriteCom(bytes("810705420201FF").data(), nullptr), 0);
  EXPECT_TRUE(got.wait_for("900705420201FF"));
  EXPECT_EQ(ctrl.LockDev('B', 1), -2102);
  EXPECT_EQ(ctrl.LockComm(1), -2102);
  ASSERT_TRUE(sim_->wait_received(1));
  EXPECT_EQ(testkit::to_hex(sim_->received()[0].bytes), "810705420201FF");
  ctrl.CloseCom();
  EXPECT_EQ(ctrl.GetComHandle(), nullptr);
}

TEST_F(PortHubInProcess, AClientThatStopsTakingRecordsIsDropped) {
  StartServer();
  // X takes its first record and then hangs in its callback.
  struct Stuck {
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
    static void on(unsigned char*, void* self) {
      auto* s = static_cast<Stuck*>(self);
      if (++s->calls == 1)
        while (!s->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } stuck;
  CCommCtrl x(&Stuck::on, &stuck, 1);
  Received got;
  CCommCtrl y(&Received::on, &got, 1);
  ASSERT_EQ(x.OpenCom("COM2"), 0);
  ASSERT_EQ(x.StartMonitor(), 0);
  // A client is named by the thread that connects it: Y connects from another thread.
  std::thread([&] {
    ASSERT_EQ(y.OpenCom("COM2"), 0);
    ASSERT_EQ(y.StartMonitor(), 0);
  }).join();
  EXPECT_EQ(window_->Label(1, true), "2");
  for (int i = 1; i <= 6; ++i) sim_->send_frame('A', {0x02, static_cast<uint8_t>(i)});
  ASSERT_TRUE(got.wait_count(6));
  // One record taken, then four failed deliveries: X is no client any more.
  for (int i = 0; i < 300 && window_->Label(1, true) != "1"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(window_->Label(1, true), "1");
  stuck.release = true;
  // Y goes on being served.
  EXPECT_EQ(y.WriteCom(bytes("810705410201FF").data(), nullptr), 0);
  EXPECT_TRUE(got.wait_for("900705410201FF"));
}

TEST_F(PortHubInProcess, DiagnosticWindowLogsWhatPassesThePort) {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  ASSERT_TRUE(key.WriteString("debug", "ON"));
  StartServer();
  Received got;
  CCommCtrl ctrl(&Received::on, &got, 1);
  ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
  ASSERT_EQ(ctrl.StartMonitor(), 0);
  ASSERT_EQ(ctrl.WriteCom(bytes("810705420201FF").data(), nullptr), 0);
  ASSERT_TRUE(got.wait_for("900705420201FF"));
  auto has = [&](int pane, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      PostMessage(window_->Hwnd(), WM_PAINT, 0, 0);
      if (window_->Pane(pane).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  EXPECT_TRUE(has(1020, "[serial] COM2:810705420201ff\r\n"));
  EXPECT_TRUE(has(1019, "[serial] COM2:900705420201ff"));
  EXPECT_TRUE(has(1012, " <- [serial] COM2:900705420201ff"));
}

namespace {

// A control's text as the window shows it.
std::string item_text(HWND dlg, int id) {
  std::string text(9000, '\0');
  text.resize(GetDlgItemText(dlg, id, text.data(), static_cast<int>(text.size())));
  return text;
}

}  // namespace

TEST_F(PortHubInProcess, TheTrayIconShowsTheWindowItsLabelsFollowThePortsAndOkHidesIt) {
  StartServer();
  const HWND hwnd = window_->Hwnd();
  auto icons = platform::ui::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].hwnd, HandleToDword(hwnd));
  EXPECT_EQ(icons[0].id, 1101u);
  EXPECT_EQ(icons[0].flags, 7u);
  EXPECT_EQ(icons[0].callback, static_cast<UINT>(WM_USER + 100));
  EXPECT_EQ(icons[0].icon, 132u);
  EXPECT_EQ(icons[0].module, "PortHub");
  EXPECT_EQ(icons[0].tip, "COM Port Server");
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // Nothing but the tray shows the window while it is hidden.
  WINDOWPOS pos;
  pos.hwnd = hwnd;
  pos.flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  EXPECT_EQ(pos.flags & SWP_SHOWWINDOW, 0u);

  // A second start leaves the first instance, its tray icon and its window value alone.
  std::thread([] {
    CPortHubWindow second;
    EXPECT_FALSE(second.Create());
  }).join();
  EXPECT_EQ(platform::ui::tray_icons().size(), 1u);
  DWORD registered = 0;
  EXPECT_TRUE(CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionPortHub)
                  .ReadDword(kValueHwnd, registered));
  EXPECT_EQ(registered, HandleToDword(hwnd));

  CCommCtrl ctrl(nullptr, 1);
  ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
  SendMessage(hwnd, WM_USER + 100, 1101, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  SendMessage(hwnd, WM_PAINT, 0, 0);
  EXPECT_EQ(item_text(hwnd, 1001), "close");
  EXPECT_EQ(item_text(hwnd, 1002), "open");
  EXPECT_EQ(item_text(hwnd, 1009), "1");
  EXPECT_EQ(item_text(hwnd, 1016), "COM Port Server Ver 3.0.00.12150");
  pos.flags = SWP_NOMOVE | SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  EXPECT_NE(pos.flags & SWP_SHOWWINDOW, 0u);

  // "Reset" closes the port; the labels follow.
  SendMessage(hwnd, WM_COMMAND, 1006, 0);
  EXPECT_EQ(item_text(hwnd, 1002), "close");
  EXPECT_EQ(item_text(hwnd, 1009), "0");

  SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);  // Esc does nothing
  EXPECT_TRUE(IsWindowVisible(hwnd));
  SendMessage(hwnd, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(window_->Hidden());
  EXPECT_TRUE(IsWindow(hwnd)) << "OK hides, the server goes on";

  // The right button shows it too; minimised, it hides at its next paint.
  SendMessage(hwnd, WM_USER + 100, 1101, WM_RBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  ShowWindow(hwnd, SW_MINIMIZE);
  SendMessage(hwnd, WM_PAINT, 0, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  SendMessage(hwnd, WM_USER + 100, 1101, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
  // Other mouse messages and other icons' callbacks leave it as it is.
  SendMessage(hwnd, WM_COMMAND, IDOK, 0);
  SendMessage(hwnd, WM_USER + 100, 1101, WM_LBUTTONUP);
  SendMessage(hwnd, WM_USER + 100, 1102, WM_LBUTTONDOWN);
  EXPECT_FALSE(IsWindowVisible(hwnd));

  PostMessage(hwnd, WM_CLOSE, 0, 0);
  ExpectServerEnded(hwnd);
  EXPECT_TRUE(platform::ui::tray_icons().empty());
}

TEST_F(PortHubInProcess, DiagnosticWindowShowsTheBridgeCutsALongTextAndResetDataEmptiesThePanes) {
  ASSERT_TRUE(
      CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionPortHub).WriteString("debug", "on"));
  StartServer();
  const HWND hwnd = window_->Hwnd();
  SendMessage(hwnd, WM_PAINT, 0, 0);
  EXPECT_EQ(item_text(hwnd, 1017), "");
  EXPECT_EQ(item_text(hwnd, 1018), "");
  EXPECT_EQ(item_text(hwnd, 1016), "COM Port Server Ver 3.0.00.12150 Debug");

  window_->Manager().SetBarThread(0xBEEF);
  ASSERT_EQ(window_->Manager().RegisterMdPlayer(0x1A2B, 1), 0);
  window_->Log("COM1(1f):" + std::string(9000, 'a'), 1);
  window_->Log("COM2:900705420201ff\r\n", 2);
  SendMessage(hwnd, WM_PAINT, 0, 0);
  EXPECT_EQ(item_text(hwnd, 1017), "Orvex:beef");
  EXPECT_EQ(item_text(hwnd, 1018), "MD Editor:1a2b");
  EXPECT_EQ(item_text(hwnd, 1014), "Set MDplayer(thread:0x1a2b, port:1.\r\n\r\n");
  EXPECT_EQ(item_text(hwnd, 1020), "COM1(1f)!!! Too Big Data !!!\r\n");
  EXPECT_EQ(item_text(hwnd, 1019), "COM2:900705420201ff\r\n\r\n");
  EXPECT_EQ(item_text(hwnd, 1012),
            "Set MDplayer(thread:0x1a2b, port:1.\r\n\r\nCOM1(1f)!!! Too Big Data !!!\r\n"
            " <- COM2:900705420201ff\r\n\r\n");

  // A pane holding more lines than it shows keeps its newest line in view.
  for (int i = 0; i < 40; ++i) window_->Log("COM1:" + std::to_string(i), 1);
  SendMessage(hwnd, WM_PAINT, 0, 0);
  const HWND all = GetDlgItem(hwnd, 1012);
  const auto lines = static_cast<int>(SendMessage(all, EM_GETLINECOUNT, 0, 0));
  const auto first = static_cast<int>(SendMessage(all, EM_GETFIRSTVISIBLELINE, 0, 0));
  RECT client;
  GetClientRect(all, &client);
  const auto last_shown =
      HIWORD(SendMessage(all, EM_CHARFROMPOS, 0, MAKELPARAM(1, client.bottom - 2)));
  EXPECT_GT(first, 0);
  EXPECT_GE(last_shown, lines - 2) << "the newest line (before the closing empty one) is shown";

  window_->Manager().ResetBridge();
  SendMessage(hwnd, WM_COMMAND, 1015, 0);  // "Reset Data"
  SendMessage(hwnd, WM_PAINT, 0, 0);
  for (int id : {1020, 1014, 1019, 1013, 1012}) {
    EXPECT_EQ(item_text(hwnd, id), "") << id;
    EXPECT_EQ(window_->Pane(id), "") << id;
  }
  EXPECT_EQ(item_text(hwnd, 1017), "");
  EXPECT_EQ(item_text(hwnd, 1018), "");
}

TEST_F(PortHubInProcess, TheStatusAndDiagnosticWindowsLookAsDesigned) {
  struct Case {
    LANGID lang;
    bool debug;
    const char* golden;
  };
  for (const Case& c : {Case{LANGID_ENGLISH_US, false, "status_en.png"},
                        Case{LANGID_JAPANESE, false, "status_ja.png"},
                        Case{LANGID_ENGLISH_US, true, "diagnostic_en.png"},
                        Case{LANGID_JAPANESE, true, "diagnostic_ja.png"}}) {
    SCOPED_TRACE(c.golden);
    platform::res::set_language(c.lang);
    ASSERT_TRUE(CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionPortHub)
                    .WriteString("debug", c.debug ? "ON" : "off"));
    StartServer();
    const HWND hwnd = window_->Hwnd();
    {
      CCommCtrl ctrl(nullptr, 1);
      ASSERT_EQ(ctrl.OpenCom("COM2"), 0);
      if (c.debug) {
        window_->Manager().SetBarThread(0x2F1C);
        window_->Log("[serial] COM2:810705420201ff", 1);
        window_->Log("[serial] COM2:900705420201ff", 2);
        window_->Log("Set MDplayer(thread:0x3a10, port:1.", 3);
      }
      SendMessage(hwnd, WM_USER + 100, 1101, WM_LBUTTONDOWN);
      SendMessage(hwnd, WM_PAINT, 0, 0);
      UpdateWindow(hwnd);
      platform::gdi::Surface shot;
      ASSERT_TRUE(platform::ui::capture_window(hwnd, shot));
      testkit::expect_golden(shot, std::filesystem::path(PORTHUB_GOLDENS) / c.golden);
    }
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    server_.join();
    window_.reset();
  }
  platform::res::set_language(LANGID_ENGLISH_US);
}

// ---- Closing a connection while a callback runs --------------------------------------------

namespace {

// Stands between the port server and its window. It can hold the server's request thread
// on the request of one frame (logged before it is answered: a write of that frame finds
// no answer), or the window's thread on a client's connect (told before it is answered).
class ServerHold final : public IPortOwner {
 public:
  explicit ServerHold(CPortHubWindow& window) : window_(window) {
    window_.Manager().SetOwner(this);
  }
  ~ServerHold() override {
    LetGo();
    window_.Manager().SetOwner(&window_);
  }
  void HoldRequest(const std::string& hex) {
    std::lock_guard lk(mu_);
    request_ = hex;
  }
  void HoldConnect() {
    std::lock_guard lk(mu_);
    connect_ = true;
  }
  bool WaitHeld() {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, std::chrono::seconds(10), [&] { return held_; });
  }
  void LetGo() {
    std::lock_guard lk(mu_);
    request_.clear();
    connect_ = false;
    let_go_ = true;
    cv_.notify_all();
  }

  void StopIdleTimer() override { window_.StopIdleTimer(); }
  void StartIdleTimer() override { window_.StartIdleTimer(); }
  void UpdateStatus(int index, bool open, int count) override {
    {
      std::unique_lock lk(mu_);
      if (connect_ && open) Wait(lk);
    }
    window_.UpdateStatus(index, open, count);
  }
  void Log(const std::string& text, int kind) override {
    window_.Log(text, kind);
    std::unique_lock lk(mu_);
    if (kind == 0 && !request_.empty() && text.ends_with(request_)) Wait(lk);
  }
  DWORD WindowHandle() override { return window_.WindowHandle(); }

 private:
  void Wait(std::unique_lock<std::mutex>& lk) {
    held_ = true;
    cv_.notify_all();
    cv_.wait_for(lk, std::chrono::seconds(30), [&] { return let_go_; });
  }
  CPortHubWindow& window_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string request_;
  bool connect_ = false;
  bool held_ = false;
  bool let_go_ = false;
};

// Moves the virtual clock on in small steps until `done()`; false after 10 s of real time.
bool advance_clock_until(platform::VirtualClock& clock, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    clock.advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool wait_real(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

template <class T>
bool is_ready(std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Threads that wait for each other for ever cannot be cleaned up: say what was seen and end.
[[noreturn]] void give_up_hung(const std::string& what) {
  ADD_FAILURE() << "hung: " << what;
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// A callback that, once armed, writes a frame itself on the receive thread.
struct WritingCallback {
  CCommCtrl* ctrl = nullptr;
  bool reopenFirst = false;  // closes the control and opens it again before it writes
  std::atomic<bool> armed{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> returned{false};
  std::atomic<DWORD> thread{0};
  std::atomic<int> result{1};
  std::mutex mu;
  std::set<DWORD> laterThreads;  // the threads that delivered A's frames after it returned
  std::atomic<int> later{0};

  static void on(unsigned char* record, void* self) {
    auto* w = static_cast<WritingCallback*>(self);
    if (w->armed.exchange(false)) {
      w->thread = GetCurrentThreadId();
      w->entered = true;
      int r = 0;
      if (w->reopenFirst) {
        w->ctrl->CloseCom();
        r = w->ctrl->OpenCom("COM2");
      }
      w->result = r != 0 ? r : w->ctrl->WriteCom(bytes("810705420201FF").data(), nullptr);
      w->returned = true;
      return;
    }
    if (!w->returned || record[3] != 'A') return;  // counts changer A's frames only
    std::lock_guard lk(w->mu);
    w->laterThreads.insert(GetCurrentThreadId());
    ++w->later;
  }
};

}  // namespace

// A write that finds no answer closes its connection while a frame's callback waits to
// write through the same control (for the port the first writer holds). The close must not
// wait for that callback: each would wait for the other for ever. The callback's write then
// connects again from its own thread.
TEST_F(PortHubInProcess, AWriteTimingOutWhileACallbackWaitsToWriteDoesNotWaitForTheCallback) {
  ASSERT_TRUE(
      CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionPortHub).WriteString("debug", "ON"));
  CBusPort::SetPacing(0);
  StartServer();
  auto hold = std::make_unique<ServerHold>(*window_);
  WritingCallback writer;
  auto ctrl = std::make_unique<CCommCtrl>(&WritingCallback::on, &writer, 1);
  writer.ctrl = ctrl.get();
  ASSERT_EQ(ctrl->OpenCom("COM2"), 0);
  ASSERT_EQ(ctrl->StartMonitor(), 0);

  platform::ScopedVirtualClock clock;
  hold->HoldRequest("810705410201ff");
  auto first = std::async(std::launch::async,
                          [&] { return ctrl->WriteCom(bytes("810705410201FF").data(), nullptr); });
  if (!hold->WaitHeld()) give_up_hung("the server never took the first write");
  writer.armed = true;
  sim_->send_frame('C', {0x02, 0x01});
  if (!wait_real([&] { return writer.entered.load(); }))
    give_up_hung("no frame reached the callback");

  if (!advance_clock_until(*clock, [&] { return is_ready(first); }))
    give_up_hung("the write that found no answer still waits (its close waits for the callback)");
  EXPECT_EQ(first.get(), bus::kWriteFailed);
  // The callback's write connects again from the receive thread (and finds the server held).
  EXPECT_TRUE(wait_real([&] { return window_->Manager().Port(1)->IsClient(writer.thread); }))
      << "the callback's write did not connect again";
  if (!advance_clock_until(*clock, [&] { return writer.returned.load(); }))
    give_up_hung("the callback's write never returned");
  EXPECT_EQ(writer.result.load(), bus::kWriteFailed);

  // The control and the server go (all of it while the clock moves: no thread may be left
  // waiting on it).
  hold->LetGo();
  auto gone = std::async(std::launch::async, [&] {
    ctrl.reset();
    hold.reset();
    PostMessage(window_->Hwnd(), WM_CLOSE, 0, 0);
    server_.join();
    window_.reset();
  });
  if (!advance_clock_until(*clock, [&] { return is_ready(gone); }))
    give_up_hung("the control or the server did not go");
}

// A callback that closes the control, opens it and writes connects anew from its own thread.
// The thread that delivered it ends when it returns: every later frame comes from the one
// new receive thread (not two taking turns on the new connection's objects), and the
// control goes cleanly.
TEST_F(PortHubInProcess, ACallbackThatClosesAndWritesAgainLeavesOneReceiveThread) {
  CBusPort::SetPacing(0);
  StartServer();
  WritingCallback writer;
  writer.reopenFirst = true;
  auto ctrl = std::make_unique<CCommCtrl>(&WritingCallback::on, &writer, 1);
  writer.ctrl = ctrl.get();
  ASSERT_EQ(ctrl->OpenCom("COM2"), 0);
  ASSERT_EQ(ctrl->StartMonitor(), 0);
  writer.armed = true;
  sim_->send_frame('C', {0x02, 0x01});
  ASSERT_TRUE(wait_real([&] { return writer.returned.load(); }));
  EXPECT_EQ(writer.result.load(), 0);
  // The port's opening frame, again once the close let the port go, then the write.
  EXPECT_TRUE(wait_real([&] {
    const auto got = sim_->received();
    return !got.empty() && testkit::to_hex(got.back().bytes) == "810705420201FF";
  })) << "the write did not reach the bus";

  for (int i = 1; i <= 20; ++i) sim_->send_frame('A', {0x02, static_cast<uint8_t>(i)});
  ASSERT_TRUE(wait_real([&] { return writer.later.load() >= 20; }))
      << "frames delivered: " << writer.later.load();
  std::set<DWORD> threads;
  {
    std::lock_guard lk(writer.mu);
    threads = writer.laterThreads;
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(writer.thread), 0u) << "the old receive thread still delivers";

  auto gone = std::async(std::launch::async, [&] { ctrl.reset(); });
  if (gone.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    give_up_hung("the control did not go");
}

// A close of the transport on one thread (a CloseCom takes it and closes it outside the
// control's lock) while another thread opens the port waits for that opening: the open
// ends whole, then the port closes. Before, the close tore the connection's objects down
// under the opening, which then failed or kept objects no one closed.
TEST_F(PortHubInProcess, ACloseWhileAnotherThreadOpensThePortWaitsForTheOpening) {
  CBusPort::SetPacing(0);
  StartServer();
  auto keeper = std::make_unique<CCommCtrl>(nullptr, 1);  // keeps the port open: a connect
  ASSERT_EQ(keeper->OpenCom("COM2"), 0);                  // then needs no clock
  ASSERT_TRUE(sim_->wait_received(1));
  auto hold = std::make_unique<ServerHold>(*window_);
  auto ctrl = std::make_unique<CCommCtrl>(nullptr, 1);
  CComm* transport = ctrl->GetCComm();

  platform::ScopedVirtualClock clock;
  hold->HoldConnect();
  auto open = std::async(std::launch::async, [&] { return ctrl->OpenCom("COM2"); });
  if (!hold->WaitHeld()) give_up_hung("the server never took the connect");
  auto close = std::async(std::launch::async, [&] { transport->Close(); });
  // Only the end of the opening lets the close go on.
  EXPECT_NE(close.wait_for(std::chrono::milliseconds(300)), std::future_status::ready)
      << "the close went ahead while the port was being opened";
  hold->LetGo();
  if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    give_up_hung("the open did not end");
  EXPECT_EQ(open.get(), 0);
  if (!advance_clock_until(*clock, [&] { return is_ready(close); }))
    give_up_hung("the close did not end");
  EXPECT_FALSE(transport->IsOpen());
  EXPECT_TRUE(wait_real([&] { return window_->Manager().Port(1)->ClientCount() == 1; }))
      << "clients: " << window_->Manager().Port(1)->ClientCount();  // the keeper only

  auto gone = std::async(std::launch::async, [&] {
    ctrl.reset();
    keeper.reset();
    hold.reset();
    PostMessage(window_->Hwnd(), WM_CLOSE, 0, 0);
    server_.join();
    window_.reset();
  });
  if (!advance_clock_until(*clock, [&] { return is_ready(gone); }))
    give_up_hung("the controls or the server did not go");
}
