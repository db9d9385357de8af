// The enhanced-metafile static: its picture is set by message and played over the client
// area, stretched; the control does not free it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/ui.h"

namespace {

// A picture of one rectangle filling its 100 x 50 frame: red, with a blue left half.
HENHMETAFILE two_halves() {
  std::vector<uint8_t> f;
  const auto w16 = [&](int v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
  const auto rec = [&](int fn, std::vector<int> p) {
    w16(int(3 + p.size())), w16(0), w16(fn);
    for (int v : p) w16(v);
  };
  rec(0x020B, {0, 0}), rec(0x020C, {50, 100});
  rec(0x02FA, {0, 0, 0, 0x00FF, 0}), rec(0x02FC, {0, 0x00FF, 0, 0});  // red pen and brush
  rec(0x02FA, {0, 0, 0, 0, 0xFF}), rec(0x02FC, {0, 0, 0xFF, 0});      // blue
  rec(0x012D, {0}), rec(0x012D, {1}), rec(0x041B, {50, 100, 0, 0});
  rec(0x012D, {2}), rec(0x012D, {3}), rec(0x041B, {50, 50, 0, 0});
  rec(0x0000, {});
  std::vector<uint8_t> file;
  const auto h16 = [&](int v) { file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8)); };
  h16(1), h16(9), h16(0x300), h16(int(9 + f.size() / 2) & 0xFFFF), h16(int(9 + f.size() / 2) >> 16),
      h16(8);              // objects
  h16(8), h16(0), h16(0);  // largest record, no members
  file.insert(file.end(), f.begin(), f.end());
  return SetWinMetaFileBits(UINT(file.size()), file.data(), nullptr, nullptr);
}

void pump() {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
}

TEST(MetafileStatic, ThePictureIsPlayedOverTheClientAreaAndStaysTheCallers) {
  HENHMETAFILE pic = two_halves();
  ASSERT_NE(pic, nullptr);
  HWND top = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr,
                            nullptr);
  HWND s = CreateWindowEx(WS_EX_CLIENTEDGE, "Static", "", WS_CHILD | WS_VISIBLE | SS_ENHMETAFILE,
                          10, 10, 44, 34, top, nullptr, nullptr);
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_ENHMETAFILE, reinterpret_cast<LPARAM>(pic)), 0);
  EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_ENHMETAFILE, 0), reinterpret_cast<LRESULT>(pic));
  pump();
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(s, shot));
  RECT client;
  GetClientRect(s, &client);
  POINT at{0, 0};
  MapWindowPoints(s, nullptr, &at, 1);
  RECT win;
  GetWindowRect(s, &win);
  const int ox = at.x - win.left, oy = at.y - win.top;  // the client area inside the sunken edge
  ASSERT_EQ(client.right, 40);
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x)
      ASSERT_EQ(shot.at(ox + x, oy + y) & 0xFFFFFF, x < 20 ? 0x0000FFu : 0xFF0000u)
          << x << "," << y;

  // Taking the picture away gives it back; the caller still owns it.
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_ENHMETAFILE, 0), reinterpret_cast<LRESULT>(pic));
  const RECT r{0, 0, 4, 4};
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CreateCompatibleBitmap(nullptr, 4, 4));
  EXPECT_TRUE(PlayEnhMetaFile(dc, pic, &r));
  DeleteObject(SelectObject(dc, CreateCompatibleBitmap(nullptr, 1, 1)));
  DeleteDC(dc);
  EXPECT_TRUE(DeleteEnhMetaFile(pic));
  DestroyWindow(top);
}

}  // namespace
