// The player window's sizing rules, its 4:3 and 16:9 sizes, the size grip and the
// mapping of clicks onto the picture.
#include "Geometry.h"

#include <gtest/gtest.h>

using namespace cliptheater;

namespace {

constexpr int kFrameHeight = 25;  // caption and borders of the examples
constexpr RECT kStandard{0, 0, 400, 325};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

TEST(PlayerGeometry, DraggingTheCornerSmallerStopsAtTheStandardSize) {
  for (bool full : {false, true}) {
    RECT r{50, 40, 250, 140};  // 200 x 100
    LimitSizing(&r, kFrameHeight, full, false, kStandard);
    EXPECT_EQ(Width(r), 400);
    EXPECT_EQ(Height(r), 321 + kFrameHeight + (full ? 76 : 0)) << full;
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 40);
  }
  RECT big{0, 0, 900, 700};
  LimitSizing(&big, kFrameHeight, true, false, kStandard);
  EXPECT_EQ(Width(big), 900) << "a larger window is left as proposed";
  EXPECT_EQ(Height(big), 700);
}

TEST(PlayerGeometry, WithShiftThePictureKeepsTheShapeOfTheReference) {
  // reference picture 352 x 264 (4:3): window 400 x 325
  RECT r{0, 0, 500, 61 + 528};
  LimitSizing(&r, kFrameHeight, false, true, kStandard);
  EXPECT_EQ(Width(r), 528 * 352 / 264 + 48);
  EXPECT_EQ(Height(r), 61 + 528);
  // in full mode the panel is left out of the picture's height
  RECT f{0, 0, 500, 61 + 528 + 76};
  LimitSizing(&f, kFrameHeight, true, true, kStandard);
  EXPECT_EQ(Width(f), 528 * 352 / 264 + 48);
  // a tall reference that would make the window narrower than 400 keeps 400 and the shape
  const RECT tall{0, 0, 48 + 200, 61 + 400};
  RECT n{0, 0, 400, 360};
  LimitSizing(&n, 0, false, true, tall);
  EXPECT_EQ(Width(n), 400);
  EXPECT_EQ(Height(n), 352 * 400 / 200 + 61);
}

TEST(PlayerGeometry, TheAspectCommandsFitThePictureToItsHeightWithinTheScreen) {
  const int fw = 8, fh = kFrameHeight;
  // picture 480 high: window height 480 + fh + 57
  const RECT window{10, 20, 10 + 500, 20 + 480 + fh + 57};
  RECT r = AspectRectangle(window, fw, fh, false, false, 1920);
  EXPECT_EQ(Width(r) - fw - 40, 640);
  EXPECT_EQ(Height(r) - fh - 57, 480);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // a screen 600 wide limits the picture to 552 x 414
  r = AspectRectangle(window, fw, fh, false, false, 600);
  EXPECT_EQ(Width(r) - fw - 40, 552);
  EXPECT_EQ(Height(r) - fh - 57, 414);
  // 16:9, and the full-mode panel left out of the picture's height
  const RECT full{0, 0, 500, 360 + fh + 57 + 76};
  r = AspectRectangle(full, fw, fh, true, true, 1920);
  EXPECT_EQ(Width(r) - fw - 40, 640);
  EXPECT_EQ(Height(r) - fh - 57, 360);
  // never narrower than 98
  r = AspectRectangle(RECT{0, 0, 100, fh + 57 + 30}, fw, fh, false, false, 1920);
  EXPECT_EQ(Width(r) - fw - 40, 98);
  EXPECT_EQ(Height(r) - fh - 57, 73);
}

TEST(PlayerGeometry, TheSizeGripIsATriangleAtTheBottomRightCorner) {
  const RECT w{100, 100, 500, 425};
  struct Case {
    int left_of, above;
    bool zoomed, grip;
  };
  const Case cases[] = {{10, 6, false, true},  {10, 8, false, false}, {1, 1, false, true},
                        {16, 0, false, false}, {10, 6, true, false},  {0, 1, false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(OnSizeGrip(POINT{w.right - c.left_of, w.bottom - c.above}, w, c.zoomed), c.grip)
        << c.left_of << "," << c.above << " zoomed " << c.zoomed;
}

TEST(PlayerGeometry, ClicksMapOntoThePictureAndTheAreaFollowsTheMode) {
  EXPECT_EQ(ToPicturePoint(POINT{180, 134}, 400, 325, false).x, 256 * 180 / 360);
  EXPECT_EQ(ToPicturePoint(POINT{180, 134}, 400, 325, false).y, 128);
  EXPECT_EQ(ToPicturePoint(POINT{400, 300}, 800, 600, true).x, 128);
  EXPECT_EQ(ToPicturePoint(POINT{5, 5}, 30, 40, false).x, 0) << "no division by a negative width";

  const RECT client{0, 0, 392, 401};
  const PictureArea full = PictureIn(client, false, true);
  EXPECT_EQ(full.x, 20);
  EXPECT_EQ(full.y, 8);
  EXPECT_EQ(full.width, 352);
  EXPECT_EQ(full.height, 401 - 57 - 76);
  EXPECT_EQ(PictureIn(client, false, false).height, 401 - 57);
  const PictureArea zoomed = PictureIn(client, true, true);
  EXPECT_EQ(zoomed.x, 0);
  EXPECT_EQ(zoomed.y, 1);
  EXPECT_EQ(zoomed.width, 392);
  EXPECT_EQ(zoomed.height, 398);
}

}  // namespace
