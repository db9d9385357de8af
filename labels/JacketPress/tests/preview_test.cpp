// The template preview: the picture read from a companion file, plain or behind the
// placeable header, and drawn with the label's proportions centred in the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "labels/preview.h"
#include "metafile_bytes.h"
#include "platform/gdi/dc.h"
#include "platform/paths.h"
#include "testkit/home.h"

namespace {

namespace fs = std::filesystem;

// A 32-bit memory canvas filled with white.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  // The bitmap the new DC came with, kept so that it can be selected again before ours is deleted.
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width;
  Canvas(int w, int h) : width(w) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    // A negative height stores the rows top down, so bits[y * width + x] is the pixel at (x, y);
    // at 32 bits the rows need no padding.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    std::fill_n(bits, w * h, 0xFFFFFFu);
  }
  ~Canvas() {
    // A bitmap still selected into a DC cannot be deleted, hence this order.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  bool red(int x, int y) const { return (bits[y * width + x] & 0xFFFFFF) == 0xFF0000; }
};

class Preview : public testing::Test {
 protected:
  std::string companion(const std::string& name, const std::string& bytes) {
    const fs::path path = home_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return platform::path::to_windows(path);
  }
  testkit::TempHome home_;
};

TEST_F(Preview, ThePictureKeepsTheLabelsProportionsCentredInTheControl) {
  struct Case {
    const char* what;
    std::string size_lines;
    bool placeable;
    RECT drawn;
  };
  // A 100 x 50 label in a 60 x 60 control is scaled by 0.6 to 60 x 30, which leaves (60 - 30) / 2
  // = 15 above and below. In the last case the size lines come after the picture and must still be
  // found.
  const Case cases[] = {
      {"a wide label", "pwidth = 100\npheight = 50\n", false, {0, 15, 60, 45}},
      {"a tall label behind the placeable header",
       "pwidth = 50\npheight = 100\n",
       true,
       {15, 0, 45, 60}},
      {"a square label, sizes after the picture", "", false, {0, 0, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string picture = c.placeable ? placeable(red_metafile()) : red_metafile();
    std::string file = "tool document\n" + c.size_lines +
                       "bdatasize = " + std::to_string(picture.size()) + "\n" + picture +
                       "\nmore\n";
    if (c.size_lines.empty()) file += "pwidth = 7.5\npheight = 7.5\nText\n";
    preview_picture preview;
    ASSERT_TRUE(preview.load_picture(companion("a.plm", file)));
    ASSERT_TRUE(preview.has_picture());
    Canvas canvas(60, 60);
    // Goes in as the control's area and comes back as the area drawn.
    RECT rect{0, 0, 60, 60};
    ASSERT_TRUE(preview.draw_picture(canvas.dc, rect));
    EXPECT_EQ(rect.left, c.drawn.left);
    EXPECT_EQ(rect.top, c.drawn.top);
    EXPECT_EQ(rect.right, c.drawn.right);
    EXPECT_EQ(rect.bottom, c.drawn.bottom);
    EXPECT_TRUE(canvas.red(c.drawn.left + 1, c.drawn.top + 1));
    // right and bottom are exclusive, so minus 2 is one pixel inside the far corner, matching the
    // plus 1 at the near one.
    EXPECT_TRUE(canvas.red(c.drawn.right - 2, c.drawn.bottom - 2));
    if (c.drawn.top > 0) {
      EXPECT_FALSE(canvas.red(30, c.drawn.top - 1));
    }
    if (c.drawn.left > 0) {
      EXPECT_FALSE(canvas.red(c.drawn.left - 1, 30));
    }
  }
}

TEST_F(Preview, AFileWithoutAPictureKeepsThePreviousOne) {
  const std::string picture = red_metafile();
  preview_picture preview;
  ASSERT_TRUE(preview.load_picture(companion(
      "a.plm",
      "pwidth = 1\npheight = 1\nbdatasize = " + std::to_string(picture.size()) + "\n" + picture)));
  // A file with a size but no picture loads successfully: the old picture stays and the new size
  // applies.
  ASSERT_TRUE(preview.load_picture(companion("b.plm", "pwidth = 2\npheight = 1\n")));
  EXPECT_TRUE(preview.has_picture());
  Canvas canvas(60, 60);
  RECT rect{0, 0, 60, 60};
  ASSERT_TRUE(preview.draw_picture(canvas.dc, rect));
  // At 2 x 1 the picture is 60 x 30 and starts at 15; the first file's 1 x 1 would have started at
  // 0.
  EXPECT_EQ(rect.top, 15);  // the later size counts
  EXPECT_FALSE(preview.load_picture(companion("c.plm", "") + "-missing"));
  EXPECT_FALSE(preview.load_picture(""));
  EXPECT_TRUE(preview.has_picture());
}

TEST_F(Preview, LyingSizesAreBoundedByTheBytesRead) {
  // The placeable header's metafile claims more words than the data hold; the data claim
  // more bytes than the file has.
  std::string picture = placeable(red_metafile());
  uint32_t words = 0x7FFFFFFF;
  // Offset 28 is the metafile's length in words: 22 bytes of placeable header, then 6 bytes for
  // type, header size and version.
  std::memcpy(picture.data() + 28, &words, 4);
  preview_picture preview;
  EXPECT_TRUE(preview.load_picture(companion("a.plm", "bdatasize = 4000000000\n" + picture)));
  // Here the placeable header stands alone, 22 bytes where 30 are claimed. The next file ends two
  // bytes into the header's four-byte key.
  EXPECT_TRUE(preview.load_picture(companion("b.plm", "bdatasize = 30\n" + placeable(""))));
  EXPECT_TRUE(preview.load_picture(companion("c.plm", "bdatasize = 2\n\xD7\xCD")));
  // Without a label size nothing is drawn.
  const std::string good = red_metafile();
  // The picture itself is intact and loads; it is the zero width that makes draw_picture refuse,
  // as no proportions can be taken from it.
  ASSERT_TRUE(preview.load_picture(
      companion("d.plm", "pwidth = 0\nbdatasize = " + std::to_string(good.size()) + "\n" + good)));
  ASSERT_TRUE(preview.has_picture());
  Canvas canvas(10, 10);
  RECT rect{0, 0, 10, 10};
  EXPECT_FALSE(preview.draw_picture(canvas.dc, rect));
  RECT empty{5, 5, 5, 5};
  EXPECT_FALSE(preview.draw_picture(canvas.dc, empty));
}

}  // namespace
