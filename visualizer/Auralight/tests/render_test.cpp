// The render loop with scripted spectra: beats, the pause after a forced change, switching
// of the layer combination, and the layers' loaders running beside the rendering.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ImageOps.h"
#include "RenderLoop.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace auralight;

namespace {

class FixedRandom final : public platform::Random {
 public:
  explicit FixedRandom(double fraction) : value_(uint32_t(fraction * 4294967296.0)) {}
  uint32_t next() override { return value_; }

 private:
  uint32_t value_;
};

bool black(HBITMAP h) {
  // No bitmap counts as black, so a loop that returns null passes as showing nothing.
  if (!h) return true;
  DIBSECTION ds;
  GetObject(h, sizeof(ds), &ds);
  for (int y = 0; y < ds.dsBm.bmHeight; ++y)
    for (int x = 0; x < ds.dsBm.bmWidth; ++x)
      if (reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                      ptrdiff_t(y) * ds.dsBm.bmWidthBytes)[x] &
          0xFFFFFF)
        return false;
  return true;
}

class Render : public testing::Test {
 protected:
  testkit::TempHome home_;
  platform::SeededRandom random_{5};
  Render() {
    platform::set_random(&random_);
    // The flag is global and outlives a test. Left at 1, it would make the first step a forced
    // change and start the pause in which beats do not count.
    g_bForceChange = 0;
  }
  ~Render() override { platform::set_random(nullptr); }

  CString folder(const char* name, int n) {
    const fs::path dir = home_.path() / name;
    fs::create_directories(dir);
    for (int i = 0; i < n; ++i) {
      platform::gdi::Surface s;
      s.width = 8;
      s.height = 6;
      s.pixels.assign(48, 0xFF203040u + uint32_t(i));
      platform::gdi::write_bmp((dir / ("p" + std::to_string(100 + i) + ".bmp")).string(), s, 24);
    }
    return platform::path::to_windows(dir).c_str();
  }
  // One step with every bin of the band at `peak`.
  static bool beat(CRenderLoop& loop, double peak) {
    // The spectrum is written by hand and Step called directly, with no samples involved. Bins
    // above 11 stay at −1000, so they cannot supply the peak.
    std::fill(std::begin(loop.m_spectrum), std::end(loop.m_spectrum), -1000.0);
    for (int bin = 0; bin <= 11; ++bin) loop.m_spectrum[bin] = peak;
    loop.Step();
    return loop.m_bBeat;
  }
};

TEST_F(Render, SilenceSplitsToZeroAndFindsNoBeat) {
  // These are 256 pairs of a left and a right byte. A byte b becomes (b − 128) / 256, so 128 is
  // silence, 192 gives 0.25 and 0 gives −0.5; mono is the mean, −0.125. The values are exact in
  // binary, so EXPECT_EQ can compare them.
  unsigned char bytes[512];
  std::fill(std::begin(bytes), std::end(bytes), 128);
  bytes[0] = 192;  // left +0.25
  bytes[1] = 0;    // right −0.5
  double mono[256], left[256], right[256];
  SplitSamples(bytes, mono, left, right, 256);
  EXPECT_EQ(left[0], 0.25);
  EXPECT_EQ(right[0], -0.5);
  EXPECT_EQ(mono[0], -0.125);
  EXPECT_EQ(mono[255], 0.0);

  RenderParams params;
  params.nDrawLayer = 0;
  CRenderLoop loop(params, {});
  std::fill(std::begin(bytes), std::end(bytes), 128);
  for (int frame = 0; frame < 150; ++frame) {
    HBITMAP shown = loop.Frame(bytes);
    ASSERT_FALSE(loop.m_bBeat) << frame;
    ASSERT_TRUE(black(shown));
  }
}

TEST_F(Render, ABeatNeedsBothComparisonsStrictly) {
  RenderParams params;
  params.nDrawLayer = 0;
  params.dTriggerThreshold = 2.5;  // "nTriggerFreqThresholdValue" 25
  params.dTriggerDifference = 10.0;
  struct Case {
    double previous, peak;
    bool beat;
  };
  // A peak must exceed 2.5 and also exceed the earlier peak by more than 10: from 5.0 to 15.0 is a
  // rise of exactly 10 and fails, 15.1 passes, and 20.0 to 2.4 fails on both counts.
  const Case cases[] = {
      {-1000, 2.5, false},                      // equal to the threshold
      {-1000, 2.6, true},  {5.0, 15.0, false},  // a rise equal to the difference
      {5.0, 15.1, true},   {20.0, 2.4, false},
  };
  for (const Case& c : cases) {
    CRenderLoop loop(params, {});
    loop.m_dPreviousPeak = c.previous;
    EXPECT_EQ(beat(loop, c.peak), c.beat) << c.previous << " → " << c.peak;
    // The peak is remembered whether or not it was a beat, ready for comparison with the next
    // frame.
    EXPECT_EQ(loop.m_dPreviousPeak, c.peak);
    EXPECT_EQ(loop.m_params.layer.pictureTrigger, c.beat);
    EXPECT_EQ(loop.m_params.layer.imageTrigger, c.beat);
    EXPECT_EQ(loop.m_nBeatCount, c.beat ? 1 : 0);
  }
  // the first bin after the last: an empty band is never a beat with threshold 0
  params.dTriggerThreshold = 0.0;
  params.nTriggerFreqIndexMin = 12;
  // A minimum above the maximum leaves no bin to look at. The peak then stays at −1000, though
  // bins 0 to 11 hold 500.
  params.nTriggerFreqIndexMax = 11;
  CRenderLoop empty(params, {});
  EXPECT_FALSE(beat(empty, 500.0));
  EXPECT_EQ(empty.m_dPreviousPeak, -1000.0);
}

TEST_F(Render, NoBeatForNinetyNineFramesAfterAForcedChange) {
  RenderParams params;
  params.nDrawLayer = 0;
  CRenderLoop loop(params, {});
  g_bForceChange = 1;
  loop.Step();
  // The step uses the flag up and sets both triggers without a beat.
  EXPECT_EQ(g_bForceChange, 0);
  EXPECT_EQ(loop.m_params.layer.pictureTrigger, 1);
  EXPECT_EQ(loop.m_params.layer.imageTrigger, 1);
  // loud beats every other frame: none counts for 99 frames
  for (int frame = 1; frame <= 99; ++frame) {
    // Odd frames are at 100 and even ones at −100, a rise of 200 every other frame, so it is the
    // pause that holds the beats back.
    EXPECT_FALSE(beat(loop, frame % 2 ? 100.0 : -100.0)) << frame;
    EXPECT_EQ(loop.m_params.layer.pictureTrigger, 0);
  }
  // Frame 99 was loud as well, yet this one counts: a loud frame inside the pause does not block
  // the first beat after it. The count of 1 leaves out the forced change and the paused frames.
  EXPECT_TRUE(beat(loop, 100.0));
  EXPECT_EQ(loop.m_nBeatCount, 1);
}

TEST_F(Render, BeatsBeyondTheNextSwitchChangeTheCombination) {
  struct Case {
    double fraction;  // what every draw answers
    int random_switch, combination, next;
  };
  // draws of 0: combination 3 with the picture and image effects; draws near 1:
  // combination 6 with image and graphic effects; switching off keeps the combination
  const Case cases[] = {{0.0, 1, 3, 8}, {0.999, 1, 6, 23}, {0.0, 0, 4, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    RenderParams params;
    params.nDrawLayer = 4;
    params.bRandomSwitch = c.random_switch;
    FixedRandom fixed(c.fraction);
    platform::set_random(&fixed);
    CRenderLoop loop(params, {});
    // Set by hand so that the tenth beat, the first one beyond 9, is the one that switches.
    loop.m_nNextSwitch = 9;
    for (int i = 0; i < 9; ++i) {
      // Each step starts from a low earlier peak, so 50 counts as a rise every time.
      loop.m_dPreviousPeak = -1000.0;
      ASSERT_TRUE(beat(loop, 50.0));
    }
    EXPECT_EQ(loop.m_params.nDrawLayer, 4);  // 9 beats are not more than 9
    loop.m_dPreviousPeak = -1000.0;
    ASSERT_TRUE(beat(loop, 50.0));
    // The count is 0 after the tenth beat in all three cases. With switching off, the combination
    // stays 4 and the next switch stays at 9.
    EXPECT_EQ(loop.m_nBeatCount, 0);
    EXPECT_EQ(loop.m_params.nDrawLayer, c.combination);
    EXPECT_EQ(loop.m_nNextSwitch, c.next);
    const LayerParams& lp = loop.m_params.layer;
    if (c.combination == 3) {
      EXPECT_EQ(lp.bChangeColorKind, 1);
      EXPECT_EQ(lp.bMixTwoImage, 0);
      EXPECT_EQ(lp.bCrossFade, 1);  // forced on without the mix
      EXPECT_EQ(lp.bRotateAnglePerFrame, 0);
      EXPECT_EQ(lp.nRotateAnglePerFrame, 0);
      EXPECT_EQ(lp.bMoveImage, 0);  // cross-fade on: no shake
      EXPECT_EQ(lp.nZoomPercentage, 10);
    }
    if (c.combination == 6) {
      EXPECT_EQ(lp.bRotateAnglePerFrame, 1);
      EXPECT_EQ(lp.nRotateAnglePerFrame, -2);
      EXPECT_EQ(lp.nMoveImage, 10);
      EXPECT_EQ(lp.nAnalyzerType, 3);
      EXPECT_EQ(lp.nGraphicRotateAnglePerFrame, 10);
      EXPECT_EQ(lp.nZoomPercentage, 74);
    }
    // The fixed generator dies at the end of this pass, so the fixture's own is put back first.
    platform::set_random(&random_);
  }
}

TEST_F(Render, CombinationsAndDisplayModes) {
  CPictureLayer picture;
  CImageLayer image;
  PainterSettings painter;
  CGraphicLayer graphic(painter);
  picture.Init(96, 72, folder("pics", 3), 256);
  image.Init(96, 72, folder("imgs", 3), 256);
  graphic.Init(96, 72, nullptr, 256);
  const auralight::Layers layers{&picture, &image, &graphic, nullptr};
  struct Case {
    int mode, combination;
    bool shows;
  };
  const Case cases[] = {{0, 1, true},  {0, 2, true},  {0, 3, true},  {0, 5, true}, {0, 6, true},
                        {0, 0, false}, {0, 7, false}, {2, 1, false}, {1, 1, false}};
  for (const Case& c : cases) {
    RenderParams params;
    params.nImageWidth = 96;
    params.nImageHeight = 72;
    params.nMode = c.mode;
    params.nDrawLayer = c.combination;
    params.layer.bMoveImage = 0;
    params.layer.bRotateAnglePerFrame = 0;
    // 32 by 24 is a third of 96 by 72, the whole of the image layer's smaller picture, so the zoom
    // leaves nothing out.
    params.layer.zoomRect = {0, 0, 32, 24};
    CRenderLoop loop(params, layers);
    EXPECT_EQ(!black(loop.Step()), c.shows) << c.mode << " " << c.combination;
    const LayerParams& lp = loop.m_params.layer;
    EXPECT_EQ(lp.graphicHalve, c.mode == 0 && c.combination == 5);
    EXPECT_EQ(lp.imageHalve, c.mode == 0 && c.combination == 6);
  }
}

TEST_F(Render, LoadersRunBesideTheRendering) {
  // 33 pictures stream; every frame forces a change, so the change counts pass 16 again
  // and again and each layer's loader refills its table while the frames go on
  CPictureLayer picture;
  CImageLayer image;
  PainterSettings painter;
  CGraphicLayer graphic(painter);
  // 33 files exceed both tables, 32 and 16 slots, so one folder makes both layers stream.
  const CString dir = folder("stream", 33);
  picture.Init(96, 72, dir, 256);
  image.Init(96, 72, dir, 256);
  graphic.Init(96, 72, nullptr, 256);
  ASSERT_EQ(picture.m_bStreaming, 1);
  ASSERT_EQ(image.m_bStreaming, 1);
  RenderParams params;
  params.nImageWidth = 96;
  params.nImageHeight = 72;
  params.nDrawLayer = 3;
  params.bRandomSwitch = 0;
  params.layer.bCrossFade = 0;
  int loads = 0;
  {
    CRenderLoop loop(params, {&picture, &image, &graphic, nullptr});
    unsigned char bytes[512];
    std::fill(std::begin(bytes), std::end(bytes), 128);
    int last_ring = picture.m_nRingStart;
    for (int frame = 0; frame < 120; ++frame) {
      g_bForceChange = 1;
      ASSERT_NE(loop.Frame(bytes), nullptr);
      // Counts the moves seen between frames. The ring start alone cannot prove a refill, as four
      // batches of 8 bring it back to 0.
      if (picture.m_nRingStart != last_ring) ++loads, last_ring = picture.m_nRingStart;
      EXPECT_LE(loop.m_params.layer.pictureChangeCount, 16);
    }
  }  // the loop's end waits for both loaders
  EXPECT_FALSE(picture.LoaderRunning());
  EXPECT_FALSE(image.LoaderRunning());
  EXPECT_GT(picture.m_nRingStart + loads, 0);
}

TEST_F(Render, TheThreadFramesUntilToldToStopAndHandsBackTheCombination) {
  platform::VirtualClock clock;
  platform::set_clock(&clock);
  RenderParams params;
  params.nDrawLayer = 5;
  // Must be 1 before the thread starts, or its frames could end at once.
  g_bRendering = 1;
  std::atomic<bool> done{false};
  std::thread thread([&] {
    RenderThreadProc(&params, {});
    done = true;
  });
  // each frame sleeps 33 ms of the clock's time
  const uint64_t start = clock.now_ms();
  // The virtual clock moves as this loop advances it, 1 ms at a time; 330 ms leave room for ten
  // sleeps of 33.
  while (clock.now_ms() - start < 330) {
    clock.advance(1);
    std::this_thread::yield();
  }
  g_bRendering = 0;
  // The thread may be asleep on the virtual clock when the flag drops. Without further advances it
  // would not wake, and join would wait for ever.
  while (!done) {
    clock.advance(1);
    std::this_thread::yield();
  }
  thread.join();
  EXPECT_EQ(params.nDrawLayer, 5);
  // Comes after join, as the thread uses the clock until it ends, and before the clock, a local,
  // goes away.
  platform::set_clock(nullptr);
}

}  // namespace
