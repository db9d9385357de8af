// The picture and image layers over real folders of pictures, with the process's
// generator fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ImageOps.h"
#include "PictureLayers.h"
#include "platform/gdi/dc.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace auralight;

namespace {

// A generator that always answers the same fraction of its range.
class Fixed final : public platform::Random {
 public:
  // Scales the fraction to the 32-bit range, so 0.5 becomes 0x80000000. It must stay below 1: 1.0
  // would give 4294967296, which a uint32_t cannot hold.
  explicit Fixed(double fraction) : value_(uint32_t(fraction * 4294967296.0)) {}
  uint32_t next() override { return value_; }

 private:
  uint32_t value_;
};

// Reads one pixel from the bitmap's memory, with y counting rows in memory order. The handle must
// be a 32-bit DIB section and x and y must lie inside it, as nothing is checked; the mask drops
// the top byte.
uint32_t pixel(HBITMAP h, int x, int y) {
  DIBSECTION ds;
  GetObject(h, sizeof(ds), &ds);
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                     ptrdiff_t(y) * ds.dsBm.bmWidthBytes)[x] &
         0xFFFFFF;
}

class Layers : public testing::Test {
 protected:
  testkit::TempHome home_;
  // The constructor points the process's generator at this member and the destructor takes it away
  // before the member dies, so no pointer is left dangling. The fixed seed repeats the draws from
  // run to run.
  platform::SeededRandom random_{11};
  Layers() { platform::set_random(&random_); }
  ~Layers() override { platform::set_random(nullptr); }

  // A folder of `n` small BMP files, file i a solid colour of its own (0x0000ii, ...);
  // the folder's Windows path.
  CString folder(const char* name, int n, uint32_t first = 0x000001) {
    const fs::path dir = home_.path() / name;
    fs::create_directories(dir);
    // With n = 0 the folder exists but stays empty. Numbering from 100 keeps the names equally
    // long for up to 900 files, so they sort in number order: with first = 1, p100.bmp is 0x000001
    // and p131.bmp is 0x000020.
    for (int i = 0; i < n; ++i) {
      platform::gdi::Surface s;
      s.width = 6;
      s.height = 4;
      s.pixels.assign(24, 0xFF000000u | (first + uint32_t(i)));
      platform::gdi::write_bmp((dir / ("p" + std::to_string(100 + i) + ".bmp")).string(), s, 24);
    }
    return platform::path::to_windows(dir).c_str();
  }
  static int filled(const CPictureSetLayer& layer) {
    int n = 0;
    for (int i = 0; i < layer.SlotCount(); ++i) n += layer.Slot(i) != nullptr;
    return n;
  }
};

TEST_F(Layers, AFolderLargerThanTheTableStreamsInBatches) {
  // One file more than the table holds is enough to switch to streaming, and Init then loads two
  // batches: 33 pictures give 2·8 = 16, and 17 images give 2·4 = 8.
  struct Case {
    bool picture;
    int files, streaming, available;
  };
  // the picture layer holds 32 pictures (batches of 8), the image layer 16 (batches of 4)
  const Case cases[] = {
      {true, 32, 0, 32}, {true, 33, 1, 16}, {false, 16, 0, 16}, {false, 17, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.picture ? "picture " : "image ") << c.files);
    CPictureLayer picture;
    CImageLayer image;
    CPictureSetLayer& layer = c.picture ? static_cast<CPictureSetLayer&>(picture) : image;
    const CString dir =
        folder((std::string(c.picture ? "p" : "i") + std::to_string(c.files)).c_str(), c.files);
    ASSERT_EQ(layer.Init(60, 45, dir, 256), 1);
    EXPECT_EQ(layer.m_bStreaming, c.streaming);
    EXPECT_EQ(layer.m_nAvailable, c.available);
    EXPECT_EQ(filled(layer), c.available);
    ASSERT_NE(layer.m_current, nullptr);
    ASSERT_NE(layer.m_next, nullptr);
    const int b = layer.m_nBatch;
    if (!c.streaming) {
      // every file in list order, nothing to refill
      EXPECT_EQ(pixel(layer.Slot(c.files - 1)->bitmap, 1, 1), uint32_t(c.files));
      EXPECT_EQ(layer.StartLoader(), 1);
      continue;
    }
    for (int i = 2 * b; i < 4 * b; ++i) EXPECT_EQ(layer.Slot(i), nullptr) << i;
    // each batch fills the B slots after the visible window and moves the window on
    for (int batch = 1; batch <= 5; ++batch) {
      // The wait must come before the checks, since the loader changes the table and the ring
      // start while it runs.
      ASSERT_EQ(layer.StartLoader(), 1);
      layer.WaitLoader();
      // For the picture layer the start goes 8, 16, 24, 0, 8 while the filled count goes 24, 32,
      // 32, 32, 32: from the third batch on, old pictures are replaced.
      EXPECT_EQ(layer.m_nRingStart, (batch * b) % (4 * b));
      EXPECT_EQ(filled(layer), std::min(4 * b, 2 * b + batch * b));
      std::set<int> drawn;
      for (int k = 0; k < 400; ++k) drawn.insert(layer.RandomSlot());
      for (int s : drawn) {
        // Adding 4b is needed because % keeps the sign of a negative difference. With b = 8, a
        // start of 24 and slot 4 this gives −20 + 32 = 12, which is below 16 and so visible.
        const int offset = ((s - layer.m_nRingStart) % (4 * b) + 4 * b) % (4 * b);
        EXPECT_LT(offset, 2 * b) << "slot " << s << " outside the visible window";
        EXPECT_NE(layer.Slot(s), nullptr);
      }
    }
  }
}

TEST_F(Layers, AnEmptyOrMissingFolderShowsTheBuiltInPicture) {
  HBITMAP builtin = LoadDefaultPicture();
  HBITMAP expected = CreateDib32(60, 45);
  ResizeImage(expected, builtin, kLinear);
  for (const char* name : {"empty", "missing"}) {
    SCOPED_TRACE(name);
    CString dir = folder(name, 0);
    // folder() has already created the directory named missing, so the path is extended to a
    // subfolder that does not exist.
    if (std::string(name) == "missing") dir += "\\nowhere";
    CPictureLayer layer;
    EXPECT_EQ(layer.Init(60, 45, dir, 256), 0);
    EXPECT_EQ(layer.m_nAvailable, 1);
    EXPECT_EQ(layer.m_bStreaming, 0);
    HBITMAP frame = CreateDib32(60, 45);
    LayerParams p;
    p.target = frame;
    p.bCrossFade = 0;
    p.bMixTwoImage = 0;  // an average of the picture with itself would lose its low bits
    for (int beat = 0; beat < 4; ++beat) {
      p.pictureTrigger = 1;
      ASSERT_EQ(layer.Render(&p), 1);
      EXPECT_EQ(pixel(frame, 5, 5), pixel(expected, 5, 5));
      EXPECT_EQ(pixel(frame, 55, 40), pixel(expected, 55, 40));
    }
    EXPECT_EQ(p.pictureChangeCount, 4);
    DeleteObject(frame);
  }
  DeleteObject(expected);
  DeleteObject(builtin);
}

TEST_F(Layers, ABeatCrossFadesOverItsStepsOrChangesAtOnce) {
  CPictureLayer layer;
  Fixed middle(0.5);  // no picture negative
  // The generator is swapped just for Init, because whether a picture turns negative is drawn when
  // it is loaded. A fraction of 0.5 lies well above the tenth that does.
  platform::set_random(&middle);
  ASSERT_EQ(layer.Init(60, 45, folder("two", 2, 0xFF0000), 256), 1);  // 0xFF0000, 0xFF0001
  platform::set_random(&random_);
  // red on show, blue waiting
  const PicturePtr red = layer.Slot(0);
  ASSERT_EQ(pixel(red->bitmap, 3, 3), 0xFF0000u);
  HBITMAP blue = CreateDib32(60, 45);
  // Both roles are set by hand, so the fade runs from red to blue whatever Init had picked.
  layer.m_current = red;
  layer.m_next = std::make_shared<Picture>(blue);
  DIBSECTION ds;
  GetObject(blue, sizeof(ds), &ds);
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 60; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                  ptrdiff_t(y) * ds.dsBm.bmWidthBytes)[x] = 0xFF;
  HBITMAP frame = CreateDib32(60, 45);
  LayerParams p;
  p.target = frame;
  p.bMixTwoImage = 0;
  p.nCrossFadeInterval = 8;
  p.pictureTrigger = 1;
  // steps 1 to 7: new weight 255·s/8, old weight the rest
  for (int s = 1; s <= 7; ++s) {
    // At s = 4 the new weight is 1020 / 8 = 127 and the old one 128, so the pixel is 0x80007F.
    // After render s the counter already names the next step, s + 1.
    ASSERT_EQ(layer.Render(&p), 1);
    p.pictureTrigger = 1;  // a beat during a fade changes nothing
    const uint32_t weight = uint32_t(255 * s / 8);
    EXPECT_EQ(pixel(frame, 30, 22), (255 - weight) << 16 | weight) << s;
    EXPECT_EQ(layer.m_nFadeStep, s + 1);
  }
  // The eighth render ends the fade: the waiting picture becomes the current one. The trigger left
  // set by the last pass starts nothing either, so the whole fade counts as one change.
  ASSERT_EQ(layer.Render(&p), 1);
  EXPECT_EQ(pixel(frame, 30, 22), 0x0000FFu);
  EXPECT_EQ(layer.m_nFadeStep, 0);
  EXPECT_EQ(layer.m_current->bitmap, blue);
  EXPECT_EQ(p.pictureChangeCount, 1);

  // cross-fade off: the waiting picture at once
  p.bCrossFade = 0;
  layer.m_next = red;
  p.pictureTrigger = 1;
  ASSERT_EQ(layer.Render(&p), 1);
  EXPECT_EQ(pixel(frame, 30, 22), 0xFF0000u);
  EXPECT_EQ(layer.m_nFadeStep, 0);
  DeleteObject(frame);
}

TEST_F(Layers, TintsAndHalvingOfThePictureLayer) {
  CPictureLayer layer;
  Fixed middle(0.5);  // no picture negative
  platform::set_random(&middle);
  ASSERT_EQ(layer.Init(30, 21, folder("one", 1, 0x00C86432), 256), 1);  // R 200, G 100, B 50
  HBITMAP frame = CreateDib32(30, 21);
  LayerParams p;
  p.target = frame;
  struct Case {
    int change, kind, halve;
    uint32_t want;
  };
  const Case cases[] = {
      {0, 0, 0, 0xC86432}, {0, 0, 1, 0x643219},
      {1, 0, 0, 0x7C7C7C},  // 0.1·50 + 0.6·100 + 0.3·200 = 125, less the matrices' truncation
      {1, 2, 0, 0x000000},  // an unknown kind is black
      {1, 2, 1, 0x000000},
  };
  // the grey value as the matrices give it
  HBITMAP grey = CreateDib32(1, 1), src = CreateDib32(1, 1);
  DIBSECTION ds;
  GetObject(src, sizeof(ds), &ds);
  *static_cast<uint32_t*>(ds.dsBm.bmBits) = 0x00C86432;
  ToGray(grey, src);
  const uint32_t grey_value = pixel(grey, 0, 0);
  for (const Case& c : cases) {
    p.bChangeColorKind = c.change;
    p.nChangeColorKind = c.kind;
    p.pictureHalve = c.halve;
    ASSERT_EQ(layer.Render(&p), 1);
    // The grey row takes the value ToGray gave for the same colour in place of its own want; the
    // check after the loop then pins that value to 0x7C.
    const uint32_t want = c.change && c.kind == 0 ? grey_value : c.want;
    EXPECT_EQ(pixel(frame, 15, 10), want) << c.change << c.kind << c.halve;
  }
  EXPECT_EQ(grey_value, 0x7C7C7Cu);  // 124: 5 + 60 + 60 less the truncation
  DeleteObject(grey);
  DeleteObject(src);
  DeleteObject(frame);
}

TEST_F(Layers, OnePictureInTenIsShownNegative) {
  CPictureLayer layer;
  const CString dir = folder("neg", 1, 0x00102030);
  layer.Init(30, 21, dir, 256);
  struct Case {
    double fraction;
    uint32_t want;
  };
  // A negative is each channel taken from 255: 0x10, 0x20 and 0x30 become 0xEF, 0xDF and 0xCF. The
  // fractions 0.0999 and 0.11 close in on the limit of one tenth from both sides.
  for (const Case& c :
       {Case{0.05, 0xEFDFCF}, Case{0.0999, 0xEFDFCF}, Case{0.11, 0x102030}, Case{0.9, 0x102030}}) {
    Fixed random(c.fraction);
    HBITMAP out = nullptr;
    // The generator is an argument here, so the one set for the process does not decide the
    // result. The bitmap handed back is the caller's to delete, once for each pass.
    ASSERT_EQ(layer.LoadPicture(dir + "\\p100.bmp", &out, random), 1);
    EXPECT_EQ(pixel(out, 2, 2), c.want) << c.fraction;
    DeleteObject(out);
  }
}

TEST_F(Layers, TheImageLayersAngleStaysWithinAWholeTurn) {
  CImageLayer layer;
  ASSERT_EQ(layer.Init(60, 45, folder("img", 3), 256), 1);
  EXPECT_EQ(layer.m_nWidth, 20);
  EXPECT_EQ(layer.m_nHeight, 15);
  HBITMAP frame = CreateDib32(60, 45);
  LayerParams p;
  p.target = frame;
  p.zoomRect = {2, 2, 12, 10};
  // The angle carries over from one step to the next. At −10 a frame, 80 frames add up to −800,
  // more than two whole turns, and the positive steps cross the wrap the other way.
  for (int step = -10; step <= 10; ++step) {
    p.nRotateAnglePerFrame = step;
    p.bRotateAnglePerFrame = step % 2;  // the angle moves on whether or not it turns
    for (int frameNo = 0; frameNo < 80; ++frameNo) {
      ASSERT_EQ(layer.Render(&p), 1);
      ASSERT_GE(layer.m_nAngle, -359) << step;
      ASSERT_LE(layer.m_nAngle, 359) << step;
    }
  }
  // 355 + 10 = 365 wraps to 5, and −355 − 10 = −365 wraps to −5: the sign is kept, not moved into
  // 0 to 359. The rotate flag is still 0 from step 10, and the angle moves all the same.
  layer.m_nAngle = 355;
  p.nRotateAnglePerFrame = 10;
  layer.Render(&p);
  EXPECT_EQ(layer.m_nAngle, 5);
  layer.m_nAngle = -355;
  p.nRotateAnglePerFrame = -10;
  layer.Render(&p);
  EXPECT_EQ(layer.m_nAngle, -5);
  DeleteObject(frame);
}

TEST_F(Layers, TheImageLayerScalesItsThirdSizePictureUpToTheFrame) {
  CImageLayer layer;
  Fixed middle(0.5);  // no picture negative
  platform::set_random(&middle);
  ASSERT_EQ(layer.Init(60, 45, folder("flat", 1, 0x00808080), 256), 1);
  platform::set_random(&random_);
  HBITMAP frame = CreateDib32(60, 45);
  LayerParams p;
  p.target = frame;
  p.bRotateAnglePerFrame = 0;
  p.bMoveImage = 0;
  // A part of 10 by 8 pixels is stretched to 60 by 45. The picture is one flat grey, so grey in
  // two opposite corners shows that the part reaches the frame's edges.
  p.zoomRect = {5, 3, 15, 11};
  p.imageTrigger = 1;
  ASSERT_EQ(layer.Render(&p), 1);
  EXPECT_EQ(p.imageChangeCount, 1);
  EXPECT_EQ(pixel(frame, 0, 0), 0x808080u);
  EXPECT_EQ(pixel(frame, 59, 44), 0x808080u);
  p.imageHalve = 1;
  p.imageTrigger = 0;
  ASSERT_EQ(layer.Render(&p), 1);
  EXPECT_EQ(pixel(frame, 30, 20), 0x404040u);
  // shaken by up to 3 pixels: the picture's edge shows black, the middle stays
  p.imageHalve = 0;
  p.bMoveImage = 1;
  p.nMoveImage = 3;
  p.bZoom = 0;
  Fixed low(0.0);  // dy = dx = −3: the picture moves 3 up and right in memory terms
  platform::set_random(&low);
  ASSERT_EQ(layer.Render(&p), 1);
  platform::set_random(&random_);
  EXPECT_EQ(pixel(frame, 30, 22), 0x808080u);
  EXPECT_EQ(pixel(frame, 0, 0), 0u);
  DeleteObject(frame);
}

}  // namespace
