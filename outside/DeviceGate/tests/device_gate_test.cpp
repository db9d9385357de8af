// The remote-control receiver on a pty: its 4-byte key records reach the window that
// opened the driver last, in order, as "EntPCRC"; refusals say why through the last
// error code.
#include "outside/DeviceGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace {

constexpr const char* kKey = "Software\\Kova Corporation\\NerithZQ\\DeviceGate";

struct Key {
  HWND window;
  WPARAM w;
  LPARAM l;
  bool operator==(const Key&) const = default;
};
std::vector<Key> g_keys;
UINT g_message = 0;

LRESULT window_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_message && msg != 0) {
    g_keys.push_back({h, w, l});
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// Runs this thread's messages until `done` (real time, at most about 5 s).
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The record of a key as the receiver sends it: lParam little-endian.
std::string record(DWORD key) {
  return std::string{static_cast<char>(key & 0xFF), static_cast<char>((key >> 8) & 0xFF),
                     static_cast<char>((key >> 16) & 0xFF), static_cast<char>(key >> 24)};
}

class DeviceGate : public ::testing::Test {
 protected:
  // One home for the test program: a process keeps the window layer of the first home
  // it used.
  static void SetUpTestSuite() { home_ = new testkit::TempHome; }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override {
    g_message = RegisterWindowMessageA(kDeviceGateMessage);
    g_keys.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "ZentaroDeviceGateTest";
    RegisterClass(&wc);
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
  static HWND make_window() {
    return CreateWindowEx(0, "ZentaroDeviceGateTest", "tuner", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                          nullptr, nullptr, nullptr);
  }
  static void set_port(const char* port) {
    ASSERT_EQ(platform::registry::Key::create(HKEY_CURRENT_USER, kKey).set_string("port", port),
              ERROR_SUCCESS);
  }

  static inline testkit::TempHome* home_ = nullptr;
};

TEST_F(DeviceGate, KeyRecordsReachTheWindowOpenedLastInOrder) {
  testkit::PtyPair remote;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM5", remote.slave_path()));
  set_port("COM5");
  HWND first = make_window(), second = make_window();
  const DWORD a = QelRCOpenDriver(first, 3, 1000);
  ASSERT_NE(a, 0u);

  // key 5 pressed, then released from a device of class 2; a record split over two
  // writes arrives whole
  const std::string both = record(0x00010005) + record(0x02020005);
  ASSERT_TRUE(remote.write(both.substr(0, 6)));
  ASSERT_TRUE(eventually([] { return g_keys.size() == 1; }));
  ASSERT_TRUE(remote.write(both.substr(6)));
  ASSERT_TRUE(eventually([] { return g_keys.size() == 2; }));
  EXPECT_EQ(g_keys, (std::vector<Key>{{first, 0, 0x00010005}, {first, 0, 0x02020005}}));

  // a second window takes the keys; when it closes, the first one has them again
  const DWORD b = QelRCOpenDriver(second, 1, 1000);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  g_keys.clear();
  ASSERT_TRUE(remote.write(record(0x0001001D)));
  ASSERT_TRUE(eventually([] { return !g_keys.empty(); }));
  EXPECT_EQ(g_keys.back(), (Key{second, 0, 0x0001001D}));
  EXPECT_NE(QelRCCloseDriver(b), 0u);
  EXPECT_EQ(QelRCCloseDriver(b), 0u) << "closed already";
  EXPECT_EQ(QelRCGetLastErrorCode(), kDeviceGateBadHandle);
  ASSERT_TRUE(remote.write(record(0x0002001D)));
  ASSERT_TRUE(eventually([] { return g_keys.size() == 2; }));
  EXPECT_EQ(g_keys.back(), (Key{first, 0, 0x0002001D}));

  // the last close lets the port go: the driver can be opened again at once
  EXPECT_NE(QelRCCloseDriver(a), 0u);
  const DWORD c = QelRCOpenDriver(first, 2, 1000);
  ASSERT_NE(c, 0u);
  remote.close_master();
  EXPECT_NE(QelRCCloseDriver(c), 0u);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(DeviceGate, RefusalsTellTheirReason) {
  HWND window = make_window();
  EXPECT_EQ(QelRCOpenDriver(window, 3, 1000), 0u) << "no port setting";
  EXPECT_EQ(QelRCGetLastErrorCode(), kDeviceGateNoReceiver);
  set_port("COM6");  // names no device
  EXPECT_EQ(QelRCOpenDriver(window, 3, 1000), 0u);
  EXPECT_EQ(QelRCGetLastErrorCode(), kDeviceGateNoReceiver);
  testkit::PtyPair remote;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM6", remote.slave_path()));
  for (DWORD type : {0u, 5u}) {
    EXPECT_EQ(QelRCOpenDriver(window, type, 1000), 0u) << type;
    EXPECT_EQ(QelRCGetLastErrorCode(), kDeviceGateBadArgument);
  }
  EXPECT_EQ(QelRCOpenDriver(nullptr, 3, 1000), 0u) << "no window";
  EXPECT_EQ(QelRCGetLastErrorCode(), kDeviceGateBadArgument);
  const DWORD h = QelRCOpenDriver(window, 4, 1000);
  EXPECT_NE(h, 0u);
  EXPECT_NE(QelRCCloseDriver(h), 0u);
  DestroyWindow(window);
}

}  // namespace
