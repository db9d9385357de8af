// Lines, shapes, edges and mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/gdi.h"

using gdi_test::Canvas;

namespace {

// Each test draws through GDI calls on the device context of a fresh in-memory canvas, then reads
// the pixels back as single values, counts or a text picture with one character per pixel. The
// checks fix exact rasterisation: which end pixels belong to a line, how mapping modes round, how
// shapes meet their pens, and how mix modes combine with what is already there. Colours take two
// forms: RGB() builds the COLORREF passed to GDI, with red in the low byte, while the canvas is
// read as 0xRRGGBB, so RGB(255, 144, 0) comes back as 0xFF9000. The last test compares a mixed
// scene with a golden picture.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// Creates a pen and keeps it selected for the length of a scope. The destructor puts the previous
// pen back before deleting this one, since GDI must not delete an object still selected into a
// device context. Declare it after its canvas, so that it is destroyed while the device context
// still exists.
struct Pen {
  HDC dc;
  HPEN pen;
  HGDIOBJ old;
  Pen(HDC d, int width, COLORREF c, int style = PS_SOLID) : dc(d), pen(CreatePen(style, width, c)) {
    old = SelectObject(dc, pen);
  }
  ~Pen() {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
};

// Counts exact colour matches over the whole canvas, so a stray pixel far from the drawing also
// changes the result.
int count(const Canvas& c, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) n += c.at(x, y) == colour;
  return n;
}

TEST(Lines, LineToLeavesItsEndPointOutAtEveryPenWidth) {
  // A marker line from left + 60 to right - 34 ends its black run at right - 35.
  const int left = 0, right = 200, y = 5;
  // Width 0 means one device pixel whatever the mapping mode, so it must give the same run as
  // width 1.
  for (int width : {0, 1, 2}) {
    SCOPED_TRACE(width);
    Canvas c(right, 10);
    Pen pen(c.dc, width, RGB(0, 0, 0));
    MoveToEx(c.dc, left + 60, y, nullptr);
    LineTo(c.dc, right - 34, y);
    EXPECT_EQ(c.at(left + 59, y), kWhite);
    EXPECT_EQ(c.at(left + 60, y), kBlack);
    EXPECT_EQ(c.at(right - 35, y), kBlack);
    EXPECT_EQ(c.at(right - 34, y), kWhite);
    // The run is 166 - 60 = 106 pixels long, so widths 0 and 1 give 106 black pixels and width 2,
    // two rows thick, gives 212.
    EXPECT_EQ(count(c, kBlack), (right - 34 - 60) * (width < 2 ? 1 : 2));
    POINT pos;
    // The current position moves to the end point even though that pixel is not drawn, which is
    // what lets a following LineTo start there without a gap.
    GetCurrentPositionEx(c.dc, &pos);
    EXPECT_EQ(pos.x, right - 34);
  }
  // Every direction, every width: the start pixel is drawn, the end pixel is not.
  struct Dir {
    int dx, dy;
  };
  for (int width : {0, 1, 2})
    for (Dir d :
         {Dir{7, 0}, Dir{-7, 0}, Dir{0, 7}, Dir{0, -7}, Dir{5, 5}, Dir{-5, 3}, Dir{2, -6}}) {
      SCOPED_TRACE(testing::Message() << width << " " << d.dx << "," << d.dy);
      Canvas c(20, 20);
      Pen pen(c.dc, width, RGB(0, 0, 0));
      MoveToEx(c.dc, 10, 10, nullptr);
      // The offsets keep both ends between 3 and 17, inside the 20-pixel canvas.
      LineTo(c.dc, 10 + d.dx, 10 + d.dy);
      EXPECT_EQ(c.at(10, 10), kBlack);
      EXPECT_EQ(c.at(10 + d.dx, 10 + d.dy), kWhite);
    }
}

TEST(Lines, APolylineDrawsEachPixelOnce) {
  // With an inverting mix, a pixel drawn twice would come back white.
  POINT square[] = {{2, 2}, {9, 2}, {9, 7}, {2, 7}, {2, 2}};
  for (int width : {1, 2}) {
    SCOPED_TRACE(width);
    Canvas c(12, 10);
    Pen pen(c.dc, width, RGB(0, 0, 0));
    SetROP2(c.dc, R2_NOT);
    // Each segment leaves its end pixel to the next one, and the last segment ends on the pixel
    // the first one started with, so no corner is inverted twice.
    Polyline(c.dc, square, 5);
    if (width == 1) {
      // The outline is 8 pixels wide and 6 tall: two full rows of 8, plus two sides of 4 between
      // them, make 24.
      EXPECT_EQ(count(c, kBlack), 2 * 8 + 2 * 4);
    }
    for (int x = 2; x < 8; ++x) EXPECT_EQ(c.at(x, 2), kBlack) << x;
  }
  Canvas c(12, 10);
  Pen pen(c.dc, 1, RGB(0, 0, 0));
  SetROP2(c.dc, R2_NOT);
  Polyline(c.dc, square, 5);
  EXPECT_EQ(c.text({{kWhite, '.'}, {kBlack, '#'}}, 0, 0, 12, 9),
            "............\n"
            "............\n"
            "..########..\n"
            "..#......#..\n"
            "..#......#..\n"
            "..#......#..\n"
            "..#......#..\n"
            "..########..\n"
            "............\n");
}

TEST(Lines, StyledPensDrawTheirDotsAndTheGapsInTheBackgroundWhenOpaque) {
  Canvas c(14, 2);
  Pen pen(c.dc, 1, RGB(0, 0, 0), PS_DOT);
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 14, 0);
  // The same dotted line is drawn again one row down, now with the gaps painted in the background
  // colour instead of left alone. The pattern is three pixels on and three off, and starts afresh
  // with the new line.
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(255, 0, 0));
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 14, 1);
  EXPECT_EQ(c.text({{kWhite, '.'}, {kBlack, '#'}, {0xFF0000, 'r'}}),
            "###...###...##\n###rrr###rrr##\n");
}

TEST(Mapping, TheAnalyzerBarsLandOnThePixelsOfItsGeometry) {
  // The spectrum view at 280 x 72 drawn in logical units with y upwards (a negative y
  // extent): bars stand on y = 65 and reach y = 24 at full scale, 87 of them from x = 10.
  const int w = 280, h = 72;
  Canvas c(w, h, 0);
  // The mode has to be set before the extents, because MM_TEXT ignores attempts to change them.
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowOrgEx(c.dc, 0, 0, nullptr);
  SetWindowExtEx(c.dc, w, h, nullptr);
  SetViewportExtEx(c.dc, w, -h, nullptr);
  SetViewportOrgEx(c.dc, 0, h, nullptr);
  // For this size M = 7, H57 = 41, top = 72 - 41 - 7 = 24, X0 = 10 and end = 259, so the offsets
  // run 0, 3, ... 258, which is 87 bars.
  const int M = int(0.11 * h), H57 = int(0.57 * h), top = h - H57 - M, X0 = int(0.0375 * w),
            end = int(0.925 * w);
  const COLORREF body = RGB(255, 144, 0), cap = RGB(255, 72, 0);
  int bars = 0;
  for (int off = 0; off < end; off += 3, ++bars) {
    const double v = 20;  // full scale
    // At full scale (20 + 50) * 41 / 70 = 41, giving y = 72 - 41 - 7 = 24, which is also the upper
    // limit.
    int y = std::max(h - int((v + 50) * H57 / 70) - M, top);
    // The cap takes three rows if they fit above the baseline. Otherwise c_top equals y, and the
    // cap line has no length and draws nothing.
    int c_top = y + 3 < h - M ? y + 3 : y;
    auto up = [&](COLORREF colour, int from, int to) {  // device rows, drawn as logical h - row
      Pen pen(c.dc, 0, colour);
      for (int x : {X0 + off, X0 + off + 1}) {
        MoveToEx(c.dc, x, h - from, nullptr);
        LineTo(c.dc, x, h - to);
      }
    };
    // The row passed as `to` is the excluded end point, so the body covers rows 65 up to 25 and
    // leaves row 24 empty. The cap must come second, as it paints over body rows 27 to 25.
    up(body, h - M, y);
    up(cap, c_top, y);
  }
  SetMapMode(c.dc, MM_TEXT);
  EXPECT_EQ(bars, 87);
  for (int x = 0; x < w; ++x) {
    // Each bar is two columns wide, and the third column of every step stays black.
    bool bar = x >= X0 && x < X0 + 87 * 3 && (x - X0) % 3 != 2;
    SCOPED_TRACE(x);
    EXPECT_EQ(c.at(x, 65), bar ? 0xFF9000u : 0u);
    EXPECT_EQ(c.at(x, 66), 0u);
    EXPECT_EQ(c.at(x, 25), bar ? 0xFF4800u : 0u);
    EXPECT_EQ(c.at(x, 23), 0u);
  }
  EXPECT_EQ(c.at(10, 28), 0xFF9000u);
  EXPECT_EQ(c.at(10, 27), 0xFF4800u);
}

TEST(Mapping, LogicalPointsOfTheWaveViewMapAsItsFormulaSays) {
  // (i, v) lands at (XM + i W'/N, h/2 + M - v H62/h) for w = 280, h = 72, N = 256.
  const int w = 280, h = 72, N = 256;
  // These give XM = 12, Wp = 256, H62 = 44 and M = 7, so x maps one to one and the origin lands on
  // device (12, 43).
  const int XM = int(0.045 * w), Wp = w - 2 * XM, H62 = int(0.62 * h), M = int(0.11 * h);
  Canvas c(w, h, 0);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, N, h, nullptr);
  SetViewportExtEx(c.dc, Wp, -H62, nullptr);
  SetViewportOrgEx(c.dc, XM, h / 2 + M, nullptr);
  struct Case {
    POINT logical, device;
  };
  // For (128, 36), x = 12 + 128 = 140 and y = 43 - 36 * 44 / 72 = 21. For (0, 1), y = 43 - 0.61 =
  // 42.39, which rounds to 42.
  for (Case k : {Case{{0, 0}, {12, 43}}, Case{{128, 36}, {140, 21}}, Case{{255, -36}, {267, 65}},
                 Case{{0, 1}, {12, 42}}, Case{{64, -7}, {76, 47}}}) {
    POINT p = k.logical;
    ASSERT_TRUE(LPtoDP(c.dc, &p, 1));
    EXPECT_EQ(p.x, k.device.x) << k.logical.x << "," << k.logical.y;
    EXPECT_EQ(p.y, k.device.y) << k.logical.x << "," << k.logical.y;
    ASSERT_TRUE(DPtoLP(c.dc, &p, 1));
    // Only x is compared after the way back: 72 logical units share 44 pixels vertically, so
    // rounding loses y. Logical 1 goes to row 42, which maps back to about 1.64.
    EXPECT_EQ(p.x, k.logical.x);
  }
  // Silence: a flat trace on the centre line, its last point left out.
  std::vector<POINT> trace;
  for (int i = 0; i < N; ++i) trace.push_back(POINT{i, 0});
  Pen pen(c.dc, 0, RGB(216, 216, 216));
  Polyline(c.dc, trace.data(), N);
  for (int x = 0; x < w; ++x) EXPECT_EQ(c.at(x, 43), x >= 12 && x < 267 ? 0xD8D8D8u : 0u) << x;
  EXPECT_EQ(count(c, 0xD8D8D8), 267 - 12);
}

TEST(Shapes, RectanglesTakeThePenOutsideAndTheBrushInside) {
  Canvas c(8, 6);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(c.dc, red);
  {
    Pen pen(c.dc, 1, RGB(0, 0, 0));
    Rectangle(c.dc, 1, 1, 7, 5);
  }
  EXPECT_EQ(c.text({{kWhite, '.'}, {kBlack, '#'}, {0xFF0000, 'r'}}),
            "........\n"
            ".######.\n"
            ".#rrrr#.\n"
            ".#rrrr#.\n"
            ".######.\n"
            "........\n");
  c.fill(kWhite);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  // The shape with a pen covers columns 1 to 6 and rows 1 to 4; here the fill stops at column 5
  // and row 3.
  Rectangle(c.dc, 1, 1, 7, 5);  // without a pen, one pixel smaller
  EXPECT_EQ(c.text({{kWhite, '.'}, {0xFF0000, 'r'}}),
            "........\n"
            ".rrrrr..\n"
            ".rrrrr..\n"
            ".rrrrr..\n"
            "........\n"
            "........\n");
  SelectObject(c.dc, old);
  DeleteObject(red);
}

TEST(Shapes, MaskPenTintsAWhiteGlyphAndKeepsItsBlack) {
  // A colour copy of a white-on-black glyph, drawn over with a rectangle whose pen and
  // brush carry the colour, mixed by AND: the glyph takes the colour.
  Canvas c(4, 2, kBlack);
  // Pixels are indexed row by row, four to a row, so index 6 is column 2 of the second row.
  c.bits[1] = c.bits[2] = c.bits[6] = kWhite;
  HBRUSH brush = CreateSolidBrush(RGB(0, 200, 100));
  HGDIOBJ old = SelectObject(c.dc, brush);
  Pen pen(c.dc, 1, RGB(0, 200, 100));
  SetROP2(c.dc, R2_MASKPEN);
  // Each rectangle covers a single pixel. White AND the colour gives the colour, and black AND
  // anything stays black.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) Rectangle(c.dc, x, y, x + 1, y + 1);
  EXPECT_EQ(c.text({{kBlack, '.'}, {0x00C864, 'g'}}), ".gg.\n..g.\n");
  SelectObject(c.dc, old);
  DeleteObject(brush);
}

TEST(Shapes, APolygonFillsThePixelsWhoseCentresItHolds) {
  Canvas c(10, 7);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(c.dc, blue);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  // The slanted side crosses the centre line of row 1, y = 1.5, at x = 8.33, so the pixels with
  // centres 1.5 to 7.5 are filled, seven in all. In row 4 it crosses at 4.33, which leaves three.
  POINT tri[] = {{1, 1}, {9, 1}, {1, 7}};
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(c.text({{kWhite, '.'}, {0x0000FF, 'b'}}),
            "..........\n"
            ".bbbbbbb..\n"
            ".bbbbbb...\n"
            ".bbbbb....\n"
            ".bbb......\n"
            ".bb.......\n"
            ".b........\n");
  SelectObject(c.dc, old);
  DeleteObject(blue);
}

TEST(Edges, DrawEdgeDrawsTheClassicTwoPixelBevel) {
  const std::vector<std::pair<uint32_t, char>> legend = {
      {0xDFDFDF, 'L'}, {0xFFFFFF, 'W'}, {0x808080, 'S'}, {0x000000, 'K'}, {0x0000FF, '.'}};
  struct Case {
    UINT edge;
    const char* picture;
  };
  for (Case k : {Case{EDGE_RAISED,
                      "LLLLLK\n"
                      "LWWWSK\n"
                      "LW..SK\n"
                      "LSSSSK\n"
                      "KKKKKK\n"},
                 Case{EDGE_SUNKEN,
                      "SSSSSW\n"
                      "SKKKLW\n"
                      "SK..LW\n"
                      "SLLLLW\n"
                      "WWWWWW\n"}}) {
    // The blue ground matches none of the four edge colours, so an interior pixel touched by
    // mistake would show in the picture.
    Canvas c(6, 5, 0x0000FF);
    RECT r{0, 0, 6, 5};
    ASSERT_TRUE(DrawEdge(c.dc, &r, k.edge, BF_RECT | BF_ADJUST));
    EXPECT_EQ(c.text(legend), k.picture);
    // BF_ADJUST shrinks the rectangle by the two-pixel bevel on each side: left goes from 0 to 2
    // and bottom from 5 to 3.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 3);
  }
}

TEST(Edges, AFocusRectangleDrawnTwiceIsGone) {
  Canvas c(7, 5);
  RECT r{1, 1, 6, 5};
  // The dots fall on border pixels where x + y is even and are mixed by XOR, so a second identical
  // call restores the ground.
  DrawFocusRect(c.dc, &r);
  EXPECT_EQ(c.text({{kWhite, '.'}, {kBlack, '#'}}),
            ".......\n"
            ".#.#.#.\n"
            ".......\n"
            ".#...#.\n"
            "..#.#..\n");
  DrawFocusRect(c.dc, &r);
  EXPECT_EQ(count(c, kBlack), 0);
}

TEST(Pictures, ASamplerOfLinesShapesAndEdgesMatchesItsGoldenPicture) {
  Canvas c(160, 100, 0xC0C0C0);
  // Lines of widths 0, 1, 2 and 3 in eight directions from three centres.
  int cx = 20;
  // One centre serves each width: x = 20, 60 and 100.
  for (int width : {1, 2, 3}) {
    Pen pen(c.dc, width, RGB(0, 0, 128));
    for (POINT d : {POINT{14, 0}, POINT{14, 7}, POINT{10, 10}, POINT{5, 14}, POINT{0, 14},
                    POINT{-8, 11}, POINT{-14, 0}, POINT{-12, -12}, POINT{0, -14}, POINT{9, -13}}) {
      MoveToEx(c.dc, cx, 20, nullptr);
      LineTo(c.dc, cx + d.x, 20 + d.y);
    }
    cx += 40;
  }
  // A rectangle with a hatched brush, a polygon in winding mode, styled lines.
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 0, 0));
  HGDIOBJ old_brush = SelectObject(c.dc, hatch);
  {
    Pen pen(c.dc, 1, RGB(0, 0, 0));
    Rectangle(c.dc, 125, 5, 155, 35);
    // The star's sides cross, and its middle is wound twice in the same direction. Winding mode
    // fills it, where alternate mode would leave a hole.
    SetPolyFillMode(c.dc, WINDING);
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    SelectObject(c.dc, yellow);
    POINT star[] = {{20, 95}, {35, 45}, {50, 95}, {5, 62}, {65, 62}};
    Polygon(c.dc, star, 5);
    // The hatch brush goes back in first so that the yellow one is no longer selected when it is
    // deleted.
    SelectObject(c.dc, hatch);
    DeleteObject(yellow);
  }
  int y = 45;
  for (int style : {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT}) {
    Pen pen(c.dc, 1, RGB(0, 0, 0), style);
    MoveToEx(c.dc, 75, y, nullptr);
    LineTo(c.dc, 155, y);
    y += 5;
  }
  SelectObject(c.dc, old_brush);
  DeleteObject(hatch);
  RECT raised{75, 72, 110, 95}, sunken{118, 72, 153, 95};
  DrawEdge(c.dc, &raised, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  DrawEdge(c.dc, &sunken, EDGE_SUNKEN, BF_RECT);
  // No BF_ADJUST was given, so the rectangle is still the outer one, and shrinking it by 4 puts
  // the focus dots inside the bevel, on the face filled by BF_MIDDLE.
  InflateRect(&raised, -4, -4);
  DrawFocusRect(c.dc, &raised);
  gdi_test::expect_golden(c.surface(), "sampler");
}

}  // namespace
