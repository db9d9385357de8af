// The marker across two processes: a window of this test and a window of the peer
// program ask for it in turn; the one that asks holds it, the other is told to give it
// up, and a late release of the old holder leaves the new holder alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "outside/MarkerGate.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"

namespace {

int g_requests = 0;
UINT g_release = 0;
CiWLXMarker* g_marker = nullptr;

// A video window: a release request makes it give the marker up.
LRESULT window_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_release) {
    ++g_requests;
    if (g_marker) g_marker->ReleaseMarkerMutex();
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

// Runs this thread's messages for a short while (real time, about 100 ms), so that
// anything still on its way arrives.
void settle() {
  int rounds = 0;
  eventually([&] { return ++rounds > 20; });
}

HWND read_published(const std::string& name) {
  HKEY key = nullptr;
  std::string path = "Software\\ZentaroTest\\" + name;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  DWORD v = 0, type = 0, size = sizeof v;
  LONG r = RegQueryValueExA(key, "hWnd", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? DwordToHandle(v) : nullptr;
}

class MarkerGate : public ::testing::Test {
 protected:
  // One home for the test program: a process keeps the window layer of the first home
  // it used.
  static void SetUpTestSuite() { home_ = new testkit::TempHome; }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override {
    g_release = CiWLXMarker::ReleaseRequestMessage();
    g_requests = 0;
    take_ = RegisterWindowMessage("ZT_MARKER_TAKE");
    holds_ = RegisterWindowMessage("ZT_MARKER_HOLDS");
    requests_ = RegisterWindowMessage("ZT_MARKER_REQUESTS");
    WNDCLASS wc;
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "ZentaroMarkerTest";
    RegisterClass(&wc);
  }
  void TearDown() override {
    if (peer_ && !peer_->wait(0)) {
      ::kill(peer_->pid(), SIGKILL);
      peer_->wait(INFINITE);
    }
  }
  HWND make_window() {
    return CreateWindowEx(0, "ZentaroMarkerTest", "video", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                          nullptr, nullptr, nullptr);
  }
  HWND start_peer(const std::string& name) {
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "markergate_peer").string();
    req.args = {req.program, name};
    peer_ = platform::kernel::start_process(req);
    HWND h = nullptr;
    eventually([&] { return (h = read_published(name)) != nullptr; });
    return h;
  }

  static inline testkit::TempHome* home_ = nullptr;
  std::shared_ptr<platform::kernel::Process> peer_;
  UINT take_ = 0, holds_ = 0, requests_ = 0;
};

TEST_F(MarkerGate, TheWindowThatAsksHoldsItAndTheOtherProcessIsToldToGiveItUp) {
  HWND mine = make_window();
  CiWLXMarker marker(mine);
  g_marker = &marker;
  EXPECT_FALSE(marker.IsHoldMutex());
  EXPECT_TRUE(marker.GetMarkerMutex());
  EXPECT_TRUE(marker.IsHoldMutex());
  EXPECT_TRUE(marker.GetMarkerMutex());  // asking again changes nothing and tells nobody
  EXPECT_TRUE(eventually([] { return true; }));
  EXPECT_EQ(g_requests, 0);

  HWND peer = start_peer("other");
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(SendMessage(peer, holds_, 0, 0), 0);
  // The other window is activated and asks: it holds the marker, and this one has been
  // told to give it up by the time the other's call returns.
  EXPECT_EQ(SendMessage(peer, take_, 0, 0), 1);
  EXPECT_EQ(g_requests, 1);
  EXPECT_FALSE(marker.IsHoldMutex());

  // This window is activated again at once: the peer is told, and no request left on the
  // way takes the marker from this window afterwards.
  EXPECT_TRUE(marker.GetMarkerMutex());
  EXPECT_EQ(SendMessage(peer, requests_, 0, 0), 1);
  EXPECT_EQ(SendMessage(peer, holds_, 0, 0), 0);
  settle();
  EXPECT_TRUE(marker.IsHoldMutex());
  EXPECT_EQ(g_requests, 1);

  // A release by a window that no longer holds the marker leaves the holder alone.
  EXPECT_EQ(SendMessage(peer, take_, 0, 0), 1);
  marker.ReleaseMarkerMutex();
  EXPECT_EQ(SendMessage(peer, holds_, 0, 0), 1);
  g_marker = nullptr;
  DestroyWindow(mine);
}

TEST_F(MarkerGate, AHolderThatEndedOrWasDeletedDoesNotKeepTheMarker) {
  HWND peer = start_peer("ending");
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(SendMessage(peer, take_, 0, 0), 1);
  // The holding process is killed: the next window that asks holds the marker.
  ::kill(peer_->pid(), SIGKILL);
  peer_->wait(INFINITE);
  HWND first = make_window(), second = make_window();
  {
    CiWLXMarker marker(first);
    EXPECT_FALSE(marker.IsHoldMutex());
    EXPECT_TRUE(marker.GetMarkerMutex());
    EXPECT_TRUE(marker.IsHoldMutex());
  }
  // A marker object deleted while holding gives the marker up: a window that asks later
  // takes it without a request to anyone.
  CiWLXMarker other(second);
  EXPECT_TRUE(other.GetMarkerMutex());
  EXPECT_TRUE(other.IsHoldMutex());
  EXPECT_TRUE(eventually([] { return true; }));
  EXPECT_EQ(g_requests, 0);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(MarkerGate, WithoutAWindowNothingIsHeld) {
  CiWLXMarker marker(nullptr);
  EXPECT_FALSE(marker.GetMarkerMutex());
  EXPECT_FALSE(marker.IsHoldMutex());
  marker.ReleaseMarkerMutex();
}

}  // namespace
