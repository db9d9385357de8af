#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/ui/input.h"
#include "testkit/home.h"
#include "testkit/media_files.h"
#include "video/MovieLayout.h"

using namespace moviepane;

namespace {

using testkit::media::Bytes;

// A pack header, `gap` bytes of padding, then a sequence header of 720 x 576 with the
// aspect code.
Bytes Stream(bool mpeg2, size_t gap, int aspect) {
  Bytes b = testkit::media::mpeg_pack_header(mpeg2, 1000);
  b.resize(b.size() + gap, 0xFF);
  const Bytes seq =
      testkit::media::mpeg_sequence_header(720, 576, static_cast<uint8_t>(aspect), 3, 1000);
  b.insert(b.end(), seq.begin(), seq.end());
  return b;
}

}  // namespace

TEST(PackedTime, SecondsBecomeMinutesSecondsAndFramesWithTheTrackByteSet) {
  EXPECT_EQ(PackSeconds(0), 0x00000001u);
  // 125.5 s: 2 minutes, 5 seconds, 37 frames (37.5 truncated)
  EXPECT_EQ(PackSeconds(125.5), 1u | 2u << 8 | 5u << 16 | 37u << 24);
  EXPECT_DOUBLE_EQ(UnpackSeconds(1u | 2u << 8 | 5u << 16 | 15u << 24), 125.2);
  // byte 0 is ignored on input; minutes wrap at 256
  EXPECT_DOUBLE_EQ(UnpackSeconds(0x000A0300), 190.0);
  EXPECT_EQ(PackSeconds(256 * 60 + 1) & 0xFFFF00u, 1u << 16);
}

TEST(MpegAspect, OnlyAnMpeg2PackHeaderLeadsToTheSequenceHeadersAspectCode) {
  testkit::TempHome home;
  struct Case {
    const char* name;
    Bytes bytes;
    int expected;
  };
  Bytes mpeg2 = Stream(true, 100, 3);
  Bytes other_bits = mpeg2;
  other_bits[4] |= 0x3B;  // only the bits under 0xC4 decide
  Bytes far = Stream(true, 8200, 3);
  Bytes cut = Stream(true, 0, 3);
  const size_t seq_at =
      cut.size() - testkit::media::mpeg_sequence_header(720, 576, 3, 3, 1000).size();
  cut.resize(seq_at + 7);  // the aspect byte cut off
  const Case cases[] = {
      {"wide.mpg", mpeg2, 3},
      {"four3.mpg", Stream(true, 100, 2), 2},
      {"bits.mpg", other_bits, 3},
      {"mpeg1.mpg", Stream(false, 100, 3), -1},  // MPEG-1 pack: the renderer's width stays
      {"far.mpg", far, -1},                      // beyond the first 8192 bytes
      {"cut.mpg", cut, -1},
      {"short.mpg", {0, 0, 1}, -1},
      {"nopack.mpg", testkit::media::mpeg_sequence_header(720, 576, 3, 3, 1000), -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadMpegAspectCode(testkit::media::write_file(home.path() / c.name, c.bytes).c_str()),
              c.expected)
        << c.name;
  EXPECT_EQ(ReadMpegAspectCode((home.path() / "missing.mpg").c_str()), -1);
}

TEST(MovieGeometry, TheAspectCodeWidensTheNaturalSizeToTheVideoHeight) {
  EXPECT_EQ(NaturalPictureSize(352, 288, -1), CSize(352, 288));
  EXPECT_EQ(NaturalPictureSize(720, 576, 3), CSize(1024, 576));
  EXPECT_EQ(NaturalPictureSize(720, 576, 2), CSize(768, 576));
  EXPECT_EQ(NaturalPictureSize(720, 100, 4), CSize(221, 100));
  EXPECT_EQ(NaturalPictureSize(720, 576, 1), CSize(720, 576));
}

TEST(MovieGeometry, PicturePlacementInNormalAndFullScreen) {
  // Normal mode: inside the skinned frame, the same for every aspect
  EXPECT_EQ(PicturePlacement(416, 334, false, true, 16.0 / 9), CRect(13, 7, 403, 300));
  // Full screen without letterbox: the whole width, rows 1 to height - 2
  EXPECT_EQ(PicturePlacement(1024, 768, true, false, 16.0 / 9), CRect(0, 1, 1024, 766));
  // Letterbox on a 4:3 screen keeps a 16:9 movie's proportion: black bars above and below
  const CRect wide = PicturePlacement(1024, 768, true, true, 16.0 / 9);
  EXPECT_EQ(wide, CRect(0, 94, 1024, 670));
  EXPECT_EQ(wide.Height(), 576);
  // A 4:3 movie on a 16:9 screen: bars left and right, from row 1
  EXPECT_EQ(PicturePlacement(1280, 723, true, true, 4.0 / 3), CRect(160, 1, 1120, 721));
}

TEST(MovieGeometry, AspectSizesStayWithinTheTrackingWidths) {
  // frame 300 tall: picture 254 tall
  EXPECT_EQ(AspectWindowSize(4, 3, 300, 125, 1024, 24), CSize(338 + 32, 254 + 46 + 24));
  EXPECT_EQ(AspectWindowSize(16, 9, 300, 125, 1024, 24), CSize(451 + 32, 254 + 46 + 24));
  // too wide: the width is the largest allowed and the height follows
  EXPECT_EQ(AspectWindowSize(16, 9, 900, 125, 640, 24), CSize(640, 608 * 9 / 16 + 46 + 24));
  // too narrow: at least the minimum tracking width (picture 93 wide)
  EXPECT_EQ(AspectWindowSize(4, 3, 50, 125, 1024, 24), CSize(125, 93 * 3 / 4 + 46 + 24));
}

TEST(MovieGeometry, DraggingWithShiftKeepsTheNormalProportion) {
  const RECT normal{0, 0, 32 + 320, 46 + 180};  // a 16:9 picture
  RECT r{10, 20, 10 + 32 + 640, 20 + 100};
  ApplySizing(&r, true, normal);
  EXPECT_EQ(r.bottom, 20 + 46 + 360);
  RECT low{10, 20, 300, 50};
  ApplySizing(&low, false, normal);
  EXPECT_EQ(low.bottom, 20 + 78);
  RECT tall{10, 20, 300, 400};
  ApplySizing(&tall, false, normal);
  EXPECT_EQ(tall.bottom, 400);
}

TEST(MovieGeometry, HitTestingMakesOnlyTheCornerSizeAndTheTopMove) {
  const RECT w{100, 100, 500, 400};
  EXPECT_EQ(AdjustHitTest(HTCLIENT, {494, 394}, w), HTBOTTOMRIGHT);  // 6 + 6
  EXPECT_EQ(AdjustHitTest(HTCLIENT, {491, 397}, w), HTBOTTOMRIGHT);  // 9 + 3
  EXPECT_EQ(AdjustHitTest(HTCLIENT, {490, 397}, w), HTCLIENT);       // 10 + 3
  EXPECT_EQ(AdjustHitTest(HTCLIENT, {300, 250}, w), HTCLIENT);
  for (LRESULT side : {HTLEFT, HTRIGHT, HTBOTTOM, HTBOTTOMLEFT})
    EXPECT_EQ(AdjustHitTest(side, {0, 0}, w), HTCLIENT);
  for (LRESULT top : {HTTOP, HTTOPLEFT, HTTOPRIGHT})
    EXPECT_EQ(AdjustHitTest(top, {0, 0}, w), HTCAPTION);
  EXPECT_EQ(AdjustHitTest(HTBOTTOMRIGHT, {0, 0}, w), HTBOTTOMRIGHT);
  EXPECT_EQ(AdjustHitTest(HTSYSMENU, {0, 0}, w), HTSYSMENU);
  EXPECT_EQ(DoubleClickArea(CRect(0, 0, 400, 300), false), CRect(16, 14, 384, 268));
  EXPECT_EQ(DoubleClickArea(CRect(0, 0, 400, 300), true), CRect(0, 0, 400, 300));
}

namespace {

// A 32-bit memory DC of width x 3 filled with grey.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  explicit Canvas(int width) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(width, 3, 1, 32, nullptr);
    old = dc.SelectObject(&bitmap);
    CBrush grey(RGB(128, 128, 128));
    CRect all(0, 0, width, 3);
    dc.FillRect(&all, &grey);
  }
  ~Canvas() { dc.SelectObject(old); }
  std::vector<COLORREF> Row(int y, int from, int to) {
    std::vector<COLORREF> v;
    for (int x = from; x < to; ++x) v.push_back(dc.GetPixel(x, y));
    return v;
  }
};

constexpr COLORREF K = RGB(0, 0, 0), B = RGB(0, 0, 255), R = RGB(255, 0, 0), M = RGB(255, 0, 255),
                   G = RGB(0, 255, 0), C = RGB(0, 255, 255), Y = RGB(255, 255, 0),
                   W = RGB(255, 255, 255), GREY = RGB(128, 128, 128);

std::vector<COLORREF> Triples(std::initializer_list<COLORREF> colours) {
  std::vector<COLORREF> v;
  for (COLORREF c : colours) v.insert(v.end(), 3, c);
  return v;
}

}  // namespace

TEST(MarkerLines, ALineOf200PixelsHasTheStartRunBlackTheUntouchedPixelAndTheEndRun) {
  Canvas canvas(200);
  PutMarkerLine(&canvas.dc, 9, 191, 1);
  EXPECT_EQ(canvas.Row(1, 9, 69),
            Triples({K, K, B, R, M, G, C, R, M, K, B, K, Y, W, K, B, Y, W, K, B}));
  EXPECT_EQ(canvas.Row(1, 69, 157), std::vector<COLORREF>(88, K));
  EXPECT_EQ(canvas.dc.GetPixel(157, 1), GREY);  // the line's end point is not drawn
  EXPECT_EQ(canvas.Row(1, 158, 191), Triples({G, C, G, C, Y, W, R, M, K, B, K}));
  // nothing outside the run, nothing on the other rows
  EXPECT_EQ(canvas.dc.GetPixel(8, 1), GREY);
  EXPECT_EQ(canvas.Row(1, 191, 200), std::vector<COLORREF>(9, GREY));
  EXPECT_EQ(canvas.Row(0, 0, 200), std::vector<COLORREF>(200, GREY));
  EXPECT_EQ(canvas.Row(2, 0, 200), std::vector<COLORREF>(200, GREY));
}

TEST(MarkerLines, ABlackLineRunsFromZeroToTheWidth) {
  Canvas canvas(50);
  PutBlackLine(&canvas.dc, 40, 2);
  EXPECT_EQ(canvas.Row(2, 0, 40), std::vector<COLORREF>(40, K));
  EXPECT_EQ(canvas.Row(2, 40, 50), std::vector<COLORREF>(10, GREY));
  EXPECT_EQ(canvas.Row(1, 0, 50), std::vector<COLORREF>(50, GREY));
}
