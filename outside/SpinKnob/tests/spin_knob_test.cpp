// The jog dial on a pty: the steps it sends reach the window that opened it last, in
// order, as "KovaSpinKnob"; no port setting or no device means no dial.
#include "outside/SpinKnob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace {

std::vector<std::pair<HWND, WPARAM>> g_steps;
UINT g_message = 0;

LRESULT window_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_message && msg != 0) {
    g_steps.emplace_back(h, w);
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

class SpinKnob : public ::testing::Test {
 protected:
  // One home for the test program: a process keeps the window layer of the first home
  // it used.
  static void SetUpTestSuite() { home_ = new testkit::TempHome; }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override {
    g_message = RegisterWindowMessageA("KovaSpinKnob");
    g_steps.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "ZentaroSpinKnobTest";
    RegisterClass(&wc);
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Shared Info\\SpinKnob");
  }
  static HWND make_window() {
    return CreateWindowEx(0, "ZentaroSpinKnobTest", "player", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                          nullptr, nullptr, nullptr);
  }
  static void set_port(const char* port) {
    ASSERT_EQ(platform::registry::Key::create(HKEY_CURRENT_USER,
                                              "Software\\Kova Corporation\\Shared Info\\SpinKnob")
                  .set_string("port", port),
              ERROR_SUCCESS);
  }

  static inline testkit::TempHome* home_ = nullptr;
};

TEST_F(SpinKnob, StepsReachTheWindowOpenedLastInOrder) {
  testkit::PtyPair dial;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM7", dial.slave_path()));
  set_port("COM7");
  const SpinKnobLabels labels{"", 0, "NEXT", "PREV", "PLAY/PAUSE"};
  HWND first = make_window(), second = make_window();
  const DWORD a = WkOpenSpinKnob(first, 0x10000, &labels);
  ASSERT_NE(a, 0u);

  // noise between the steps is ignored
  ASSERT_TRUE(dial.write("RxLP\r\nR"));
  ASSERT_TRUE(eventually([] { return g_steps.size() >= 4; }));
  EXPECT_EQ(g_steps, (std::vector<std::pair<HWND, WPARAM>>{{first, kSpinKnobForward},
                                                           {first, kSpinKnobBackward},
                                                           {first, kSpinKnobPush},
                                                           {first, kSpinKnobForward}}));

  // a second window takes the dial; when it closes, the first one has it again
  const DWORD b = WkOpenSpinKnob(second, 0x10000, &labels);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  g_steps.clear();
  ASSERT_TRUE(dial.write("L"));
  ASSERT_TRUE(eventually([] { return !g_steps.empty(); }));
  EXPECT_EQ(g_steps.back(), std::make_pair(second, kSpinKnobBackward));
  EXPECT_TRUE(WkCloseSpinKnob(b));
  EXPECT_FALSE(WkCloseSpinKnob(b)) << "closed already";
  ASSERT_TRUE(dial.write("P"));
  ASSERT_TRUE(eventually([] { return g_steps.size() == 2; }));
  EXPECT_EQ(g_steps.back(), std::make_pair(first, kSpinKnobPush));

  // the last close lets the port go: the dial can be opened again at once
  EXPECT_TRUE(WkCloseSpinKnob(a));
  const DWORD c = WkOpenSpinKnob(first, 0, nullptr);
  ASSERT_NE(c, 0u);
  g_steps.clear();
  ASSERT_TRUE(dial.write("R"));
  ASSERT_TRUE(eventually([] { return !g_steps.empty(); }));
  EXPECT_EQ(g_steps.back(), std::make_pair(first, kSpinKnobForward));

  // the dial unplugged: nothing more arrives, and closing still works
  dial.close_master();
  EXPECT_TRUE(WkCloseSpinKnob(c));
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(SpinKnob, WithoutAPortSettingADeviceOrAWindowThereIsNoDial) {
  HWND window = make_window();
  EXPECT_EQ(WkOpenSpinKnob(window, 0x10000, nullptr), 0u) << "no port setting";
  set_port("COM8");  // names no device
  EXPECT_EQ(WkOpenSpinKnob(window, 0x10000, nullptr), 0u);
  testkit::PtyPair dial;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM8", dial.slave_path()));
  EXPECT_EQ(WkOpenSpinKnob(nullptr, 0x10000, nullptr), 0u) << "no window";
  const DWORD h = WkOpenSpinKnob(window, 0x10000, nullptr);
  EXPECT_NE(h, 0u);
  EXPECT_TRUE(WkCloseSpinKnob(h));
  EXPECT_FALSE(WkCloseSpinKnob(0));
  DestroyWindow(window);
}

}  // namespace
