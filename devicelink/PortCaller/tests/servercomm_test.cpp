// The server transport against a server window that takes a message and never answers
// (a stopped or hung server): every message to the server has a time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/Codes.h"
#include "devicelink/PortCaller.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/ui.h"

using namespace devicelink;

namespace {

HANDLE g_taken = nullptr;
HANDLE g_release = nullptr;

LRESULT HungProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == RegisterWindowMessage(kConnectionMessage)) {
    SetEvent(g_taken);
    WaitForSingleObject(g_release, INFINITE);  // the server's window thread is stuck
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

TEST(ServerTransport, AServerThatTakesTheConnectAndNeverAnswersIsNotWaitedForBeyondItsTime) {
  platform::ScopedVirtualClock clock;
  g_taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A window standing in for a running server whose window thread hangs.
  std::promise<HWND> made;
  DWORD serverThread = 0;
  std::thread server([&] {
    serverThread = GetCurrentThreadId();
    WNDCLASS wc;
    wc.lpfnWndProc = &HungProc;
    wc.lpszClassName = "HungPortHub";
    RegisterClass(&wc);
    made.set_value(CreateWindowEx(0, "HungPortHub", "COM Port Server", WS_POPUP, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr));
    platform::ui::run_message_loop();
  });
  const HWND hwnd = made.get_future().get();
  ASSERT_NE(hwnd, nullptr);
  HANDLE running = CreateMutexA(nullptr, FALSE, kServerMutexName);  // the server "runs"
  CRegistryKey hub(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  ASSERT_TRUE(hub.WriteDword(kValueHwnd, HandleToDword(hwnd)));

  CCommCtrl ctrl(static_cast<FrameCallbackEx>(nullptr), nullptr, 1);
  auto open = std::async(std::launch::async, [&] { return ctrl.OpenCom("COM2"); });
  // The server's window thread has taken the connect; the client waits for the answer.
  ASSERT_EQ(WaitForSingleObject(g_taken, INFINITE), WAIT_OBJECT_0);
  clock->advance(2000);
  const bool ended = open.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  SetEvent(g_release);  // lets a client that is still waiting go, so the test can end
  EXPECT_TRUE(ended) << "the connect still waits for the hung server";
  EXPECT_EQ(open.get(), bus::kNotConnected);

  PostThreadMessage(serverThread, WM_QUIT, 0, 0);
  server.join();
  CloseHandle(running);
  CloseHandle(g_release);
  CloseHandle(g_taken);
}

}  // namespace
