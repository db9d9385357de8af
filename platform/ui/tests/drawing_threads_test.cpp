// Two threads of one process drawing into one window: a worker through GetDC while the
// window's own thread paints. Each drawing call has the window's surface to itself, so a
// sanitizer build sees no race and the pixels end as the last call drew them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/gdi.h"
#include "platform/ui.h"

namespace {

LRESULT blue_painter(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

TEST(DrawingThreads, AWorkerAndTheWindowsOwnPaintingTakeTurnsOnItsSurface) {
  WNDCLASS wc;
  wc.lpfnWndProc = blue_painter;
  wc.lpszClassName = "BluePainter";
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "BluePainter", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  std::thread worker([h] {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(mem, 32, 24);
    HGDIOBJ old = SelectObject(mem, picture);
    for (int i = 0; i < 200; ++i) {
      HDC dc = GetDC(h);
      RECT r{0, 0, 64, 48};
      FillRect(dc, &r, red);
      StretchBlt(dc, 0, 0, 64, 48, mem, 0, 0, 32, 24, SRCCOPY);  // as the render loop shows a frame
      ReleaseDC(h, dc);
    }
    SelectObject(mem, old);
    DeleteObject(picture);
    DeleteDC(mem);
    DeleteObject(red);
  });
  for (int i = 0; i < 200; ++i) {
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
  }
  worker.join();
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 63, 47), RGB(0, 0, 255));
  ReleaseDC(h, dc);
  DestroyWindow(h);
}

}  // namespace
