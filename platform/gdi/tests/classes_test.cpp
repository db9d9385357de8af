// The class library's drawing classes.
#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/gdi/classes.h"

namespace {

TEST(Classes, WrappersSelectDrawAndDeleteTheirObjects) {
  // The count is taken before any wrapper exists, and the inner block destroys them all before it
  // is compared.
  size_t baseline = platform::gdi::live_objects();
  {
    CDC screen;
    ASSERT_TRUE(screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 6, 4));
    CBitmap* old_bitmap = mem.SelectObject(&bitmap);
    ASSERT_NE(old_bitmap, nullptr);
    CBrush white(RGB(255, 255, 255));
    CRect all(0, 0, 6, 4);
    mem.FillRect(&all, &white);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush red(RGB(255, 0, 0));
    CPen* old_pen = mem.SelectObject(&pen);
    CBrush* old_brush = mem.SelectObject(&red);
    EXPECT_EQ(old_pen->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(mem.Rectangle(0, 0, 6, 4));
    // Selecting back answers the wrappers this thread made.
    EXPECT_EQ(mem.SelectObject(old_pen), &pen);
    EXPECT_EQ(mem.SelectObject(old_brush), &red);
    // The pen draws the outline, so the corner is blue; the brush fills the inside.
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(mem.GetPixel(2, 2), RGB(255, 0, 0));
    // The first colour goes along the top and left, the second along the bottom and right, which
    // also takes the corners (5, 0) and (0, 3).
    mem.Draw3dRect(&all, RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(mem.GetPixel(5, 0), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(0, 3), RGB(0, 0, 0));
    mem.FillSolidRect(1, 1, 2, 2, RGB(0, 128, 0));
    EXPECT_EQ(mem.GetPixel(2, 2), RGB(0, 128, 0));
    EXPECT_EQ(mem.GetBkColor(), RGB(0, 128, 0));  // FillSolidRect leaves its colour behind
    CSize size = mem.GetTextExtent(CString("abc"));
    EXPECT_GT(size.cx, 0);
    // The bitmap has to leave the DC before its wrapper deletes it: bitmap is declared after mem,
    // so it is destroyed first at the end of the block.
    mem.SelectObject(old_bitmap);
    platform::gdi::delete_temp_objects();
  }
  EXPECT_EQ(platform::gdi::live_objects(), baseline);
}

TEST(Classes, TemporaryWrappersNeverDeleteTheirHandles) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  CPen* temp = CPen::FromHandle(pen);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CPen::FromHandle(pen), temp);  // one wrapper per handle until freed
  platform::gdi::delete_temp_objects();
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  {
    CPen owner;
    // From here the handle belongs to owner, and FromHandle answers that wrapper in place of a
    // temporary one.
    owner.Attach(pen);
    EXPECT_EQ(CPen::FromHandle(pen), &owner);
  }
  EXPECT_EQ(GetObjectType(pen), 0u);  // the owner deleted it
}

TEST(Classes, ASurfaceBecomesABitmapAndComesBack) {
  platform::gdi::Surface s;
  s.width = 3;
  s.height = 2;
  s.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFFFFFFFF, 0xFF808080};
  HBITMAP b = platform::gdi::bitmap_from_surface(s);
  ASSERT_NE(b, nullptr);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // FromHandle gives a wrapper that does not own b, hence the DeleteObject below, once the old
  // bitmap is selected back.
  CBitmap* old = dc.SelectObject(CBitmap::FromHandle(b));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(2, 1), RGB(128, 128, 128));
  dc.SetPixel(1, 1, RGB(1, 2, 3));
  platform::gdi::Surface back;
  ASSERT_TRUE(platform::gdi::surface_from_dc(dc, back));
  // Pixel 4 is row 1, column 1 of a picture 3 wide; its alpha reads back as 0xFF although RGB
  // carries none.
  EXPECT_EQ(back.pixels[4], 0xFF010203u);
  EXPECT_EQ(back.pixels[2], 0xFF0000FFu);
  dc.SelectObject(old);
  DeleteObject(b);
  platform::gdi::delete_temp_objects();
}

}  // namespace
