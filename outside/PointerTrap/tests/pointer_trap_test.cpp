#include "outside/PointerTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> g_seen;

LRESULT record_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  g_seen.push_back(msg);
  return DefWindowProc(hwnd, msg, w, l);
}

HWND make_window() {
  WNDCLASS wc;
  wc.lpfnWndProc = record_proc;
  wc.lpszClassName = "PointerTrapTest";
  RegisterClass(&wc);
  return CreateWindowEx(0, "PointerTrapTest", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                        nullptr);
}

void pump(HWND hwnd) {
  MSG msg;
  while (PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

TEST(PointerTrap, LeavingTheWindowPostsTheMessageAskedFor) {
  HWND hwnd = make_window();
  const UINT go_out = RegisterWindowMessage(outside::kMessageGoOutMouse);
  ASSERT_TRUE(PointerTrap_Set(hwnd));
  ASSERT_TRUE(PointerTrap_MessageGoOutMouse(hwnd, go_out));
  g_seen.clear();
  // The move asks the window layer for the leave, which comes at once: the pointer of this
  // test is not over the window.
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  pump(hwnd);
  // The window still hears every message it had, and the leave as its message.
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), UINT{WM_MOUSEMOVE}), 1);
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), go_out), 1);

  ASSERT_TRUE(PointerTrap_Release(hwnd));
  g_seen.clear();
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessage(hwnd, WM_MOUSELEAVE, 0, 0);
  pump(hwnd);
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), go_out), 0);
  EXPECT_FALSE(PointerTrap_Release(hwnd));
  DestroyWindow(hwnd);
}

TEST(PointerTrap, AWindowNotSetGetsNothing) {
  HWND hwnd = make_window();
  EXPECT_FALSE(PointerTrap_MessageGoOutMouse(hwnd, 0xC123));
  EXPECT_FALSE(PointerTrap_Set(nullptr));
  DestroyWindow(hwnd);
}

}  // namespace
