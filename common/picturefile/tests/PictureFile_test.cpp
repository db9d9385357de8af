#include "common/PictureFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/gdi/dc.h"
#include "platform/image.h"
#include "testkit/home.h"

namespace {

// A BMP of `width` x `height`: red on the left half, blue on the right.
std::string TwoColours(const std::filesystem::path& folder, int width, int height) {
  platform::gdi::Surface s;
  s.width = width;
  s.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.pixels.push_back(x < width / 2 ? 0xFFFF0000 : 0xFF0000FF);
  const std::string path = (folder / "two.bmp").string();
  EXPECT_EQ(platform::gdi::write_bmp(path, s, 24), platform::gdi::kImageOk);
  return path;
}

TEST(PictureFile, TellsItsSizeRendersStretchedAndKeepsItsPictureWhenAnotherFileFails) {
  testkit::TempHome home;
  CPictureFile picture;
  int w = 0, h = 0;
  EXPECT_FALSE(picture.GetSize(&w, &h));
  const std::string bmp = TwoColours(home.path(), 40, 20);
  ASSERT_TRUE(picture.Open(bmp.c_str()));
  ASSERT_TRUE(picture.GetSize(&w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);

  // Neither a missing file nor one that is no picture replaces it.
  const std::string text = (home.path() / "notes.bmp").string();
  std::ofstream(text) << "not a picture";
  EXPECT_FALSE(picture.Open(text.c_str()));
  EXPECT_FALSE(picture.Open((home.path() / "gone.jpg").string().c_str()));
  ASSERT_TRUE(picture.IsOpen());
  ASSERT_TRUE(picture.GetSize(&w, &h));
  EXPECT_EQ(w, 40);

  // Stretched into 10 x 30 at (5, 5): red on its left, blue on its right, white around.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(20, 40, 1, 32, nullptr);
  HGDIOBJ before = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, 20, 40, WHITENESS);
  picture.Render(dc, RECT{5, 5, 15, 35});
  EXPECT_EQ(GetPixel(dc, 6, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 13, 20), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 16, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 10, 36), RGB(255, 255, 255));
  SelectObject(dc, before);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
