// Windows metafiles written by a small writer, read and played into bitmaps.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "canvas.h"
#include "metafile_writer.h"

namespace {

using gdi_test::Canvas;
using metafile_test::Writer;

constexpr uint32_t kWhiteInk = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00C000;
constexpr COLORREF kRedRef = RGB(255, 0, 0), kBlueRef = RGB(0, 0, 255), kGreenRef = RGB(0, 192, 0);

struct Picture {
  HENHMETAFILE h;
  explicit Picture(const std::vector<uint8_t>& b)
      : h(SetWinMetaFileBits(UINT(b.size()), b.data(), nullptr, nullptr)) {}
  ~Picture() {
    if (h) DeleteEnhMetaFile(h);
  }
};

// Lines, a polyline, a polygon, a rectangle and an ellipse in a placeable file whose frame is
// twice as wide as tall, with a SaveDC/RestoreDC pair around a changed window.
std::vector<uint8_t> shapes() {
  Writer w;
  w.placeable(0, 0, 2000, 1000).window(0, 0, 2000, 1000);
  w.pen(0, 0, kBlueRef).select(0).brush(0, kGreenRef).select(1);
  w.move_to(0, 0).line_to(1999, 999).move_to(0, 999).line_to(1999, 0);
  w.shape(0x0325, {{100, 100}, {500, 100}, {500, 400}});
  w.pen(0, 0, kRedRef).select(2);
  w.shape(0x0324, {{1000, 100}, {1400, 900}, {600, 900}});
  w.rectangle(1500, 100, 1900, 400);
  w.ellipse(1500, 500, 1900, 900);
  w.record(0x001E, {});                              // SaveDC
  w.window(0, 0, 4000, 2000).brush(1, 0).select(3);  // half size, hollow
  w.rectangle(100, 1000, 900, 1800);
  w.record(0x0127, {0xFFFF});  // RestoreDC(-1): back to the full window
  w.rectangle(100, 600, 300, 900);
  return w.bytes();
}

// Text in a face from the table and a 4 x 2 DIB stretched, in a plain file (no placeable
// header: the frame is the first window set).
std::vector<uint8_t> text_and_dib() {
  Writer w;
  w.window(0, 0, 400, 200);
  w.font(-40, 700, 0, "Arial").select(0);
  w.record(0x0209, {int(kBlueRef & 0xFFFF), int(kBlueRef >> 16)});  // text colour
  w.record(0x0102, {1});                                            // transparent background
  w.text(10, 10, "Label");
  w.dib(200, 100, 180, 90, 4, 2, {kRed, kGreen, kBlue, 0x000000, kBlue, 0x000000, kRed, kGreen});
  return w.bytes();
}

TEST(Metafile, PicturesRenderToGoldens) {
  {
    Canvas c(200, 100);
    Picture p(shapes());
    ASSERT_NE(p.h, nullptr);
    const RECT r{0, 0, 200, 100};
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, p.h, &r));
    gdi_test::expect_golden(c.surface(), "metafile_shapes");
  }
  {
    Canvas c(200, 100);
    Picture p(text_and_dib());
    ASSERT_NE(p.h, nullptr);
    const RECT r{0, 0, 200, 100};
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, p.h, &r));
    gdi_test::expect_golden(c.surface(), "metafile_text_dib");
  }
}

// The frame maps exactly onto the target, wherever the target lies and whatever the DC's
// own mapping; the DC is left as it was.
TEST(Metafile, FrameFillsTargetAndDcIsRestored) {
  Writer w;
  w.placeable(-100, -50, 100, 50).window(-100, -50, 200, 100);
  w.pen(0, 0, kRedRef).select(0).brush(0, kRedRef).select(1).rectangle(-100, -50, 100, 50);
  Picture p(w.bytes());
  ASSERT_NE(p.h, nullptr);

  Canvas c(16, 12);
  SetViewportOrgEx(c.dc, 2, 1, nullptr);  // the target is in the caller's logical units
  HPEN pen = CreatePen(0, 1, kBlueRef);
  HGDIOBJ old_pen = SelectObject(c.dc, pen);
  SetTextColor(c.dc, kGreenRef);
  const RECT r{2, 3, 12, 8};  // device 4,4 .. 14,9
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, p.h, &r));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(c.at(x, y), (x >= 4 && x < 14 && y >= 4 && y < 9) ? kRed : kWhiteInk)
          << x << "," << y;
  POINT org{};
  GetViewportOrgEx(c.dc, &org);
  EXPECT_EQ(org.x, 2);
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetTextColor(c.dc), kGreenRef);
  DeleteObject(SelectObject(c.dc, old_pen));
}

// Bytes placed against an unreadable page: any read past them faults.
struct Fenced {
  uint8_t* page = nullptr;
  size_t span = 0;
  uint8_t* data = nullptr;
  explicit Fenced(const std::vector<uint8_t>& b) {
    const size_t ps = size_t(sysconf(_SC_PAGESIZE));
    span = (b.size() / ps + 2) * ps;
    page = static_cast<uint8_t*>(
        mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(page + span - ps, ps, PROT_NONE);
    data = page + span - ps - b.size();
    if (!b.empty()) std::memcpy(data, b.data(), b.size());
  }
  ~Fenced() { munmap(page, span); }
};

TEST(Metafile, FilesThatClaimMoreThanTheyHoldAreRefused) {
  const std::vector<uint8_t> good =
      Writer().placeable(0, 0, 10, 10).window(0, 0, 10, 10).line_to(5, 5).bytes();
  const auto patched = [&](size_t at, std::vector<uint8_t> with, size_t cut = 0) {
    std::vector<uint8_t> b = good;
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    b.resize(b.size() - cut);
    return b;
  };
  const size_t hdr = 22, rec = hdr + 18;  // metafile header, first record
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"size field a word past the data", patched(hdr + 6, {uint8_t(good.size() / 2 - 11 + 1), 0})},
      {"size field huge", patched(hdr + 6, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"data cut after the header", patched(0, {}, good.size() - hdr - 18)},
      {"placeable header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"record longer than the file", patched(rec, {0x40, 0, 0, 0})},
      {"record size below its own header", patched(rec, {2, 0, 0, 0})},
      {"record size zero", patched(rec, {0, 0, 0, 0})},
      {"not a metafile type", patched(hdr, {7, 0})},
      {"wrong header length", patched(hdr + 2, {10, 0})},
      {"empty", {}},
  };
  {
    Fenced f(good);
    Picture p(std::vector<uint8_t>(f.data, f.data + good.size()));
    EXPECT_NE(p.h, nullptr);
  }
  for (const Case& c : cases) {
    Fenced f(c.bytes);
    EXPECT_EQ(SetWinMetaFileBits(UINT(c.bytes.size()), f.data, nullptr, nullptr), nullptr)
        << c.what;
  }
  EXPECT_EQ(platform::gdi::live_metafiles(), 0u);
}

// Unknown kinds and records too short for their kind are passed over; what follows draws.
// Objects the picture leaves selected or undeleted are freed after playing.
TEST(Metafile, UnknownAndShortRecordsAreSkipped) {
  Writer w;
  w.window(0, 0, 8, 8);
  w.record(0x0999, {1, 2, 3});                                         // unknown
  w.record(0x0213, {4});                                               // LineTo without x
  w.record(0x0324, {50, 1, 1});                                        // polygon claiming 50 points
  w.record(0x0521, {200, 0x4141});                                     // text claiming 200 bytes
  w.record(0x0F43, {0x20, 0xCC, 0, 1, 1, 0, 0, 8, 8, 0, 0, 0x28, 0});  // DIB cut short
  w.record(0x012D, {7});                                               // select of an empty slot
  w.pen(0, 0, kRedRef).select(0).brush(0, kRedRef).select(1);
  w.pen(0, 0, kRedRef).pen(0, 0, kRedRef);  // more objects than the table holds
  w.rectangle(2, 2, 6, 6);
  Picture p(w.bytes(3));
  ASSERT_NE(p.h, nullptr);
  Canvas c(8, 8);
  const size_t before = platform::gdi::live_objects();
  const RECT r{0, 0, 8, 8};
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, p.h, &r));
  EXPECT_EQ(c.text({{kWhiteInk, '.'}, {kRed, 'R'}}),
            "........\n"
            "........\n"
            "..RRRR..\n"
            "..RRRR..\n"
            "..RRRR..\n"
            "..RRRR..\n"
            "........\n"
            "........\n");
  EXPECT_EQ(platform::gdi::live_objects(), before);
}

TEST(Metafile, HandlesAreRefusedOnceDeleted) {
  Picture p(Writer().window(0, 0, 4, 4).bytes());
  ASSERT_NE(p.h, nullptr);
  Canvas c(4, 4);
  const RECT r{0, 0, 4, 4};
  EXPECT_TRUE(PlayEnhMetaFile(c.dc, p.h, &r));
  EXPECT_FALSE(PlayEnhMetaFile(nullptr, p.h, &r));
  EXPECT_FALSE(PlayEnhMetaFile(c.dc, p.h, nullptr));
  EXPECT_TRUE(DeleteEnhMetaFile(p.h));
  EXPECT_FALSE(DeleteEnhMetaFile(p.h));
  EXPECT_FALSE(PlayEnhMetaFile(c.dc, p.h, &r));
  p.h = nullptr;
}

}  // namespace
