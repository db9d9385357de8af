/*
 * Turns the newest captured sound into a stream of pictures. RenderThreadProc copies the end of
 * g_SampleBuffer under its lock, passes it to CRenderLoop::Frame and draws the bitmap it gets
 * back. Frame runs Analyse, which leaves a spectrum in m_spectrum, and then Step, which looks
 * there for a beat, sets triggers and effects in m_params.layer and lets the layers paint. The
 * layers read that one LayerParams, so triggers and target have to be set before Render is called.
 * Two atomics steer the thread from outside: one keeps it running, the other asks for a change.
 */
#include "RenderLoop.h"

#include <algorithm>
#include <cstring>

#include "ImageOps.h"
#include "platform/clock.h"
#include "platform/controls/dialog.h"
#include "platform/gdi.h"
#include "platform/random.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"

namespace auralight {

std::atomic<int> g_bRendering{0};
std::atomic<int> g_bForceChange{0};
SampleArea g_SampleBuffer;

namespace {
constexpr int kFrameControl = 1000;
constexpr int kSkinWidth = 320, kSkinHeight = 240;
constexpr uint64_t kMinSleepMs = 33, kPeriodMs = 66;
constexpr int kLoaderEvery = 16;  // a loader starts when a change count exceeds this
}  // namespace

// 128 is the zero level of unsigned 8-bit sound, so reads before the first Write yield silence.
SampleArea::SampleArea() { std::memset(m_data, 128, sizeof(m_data)); }

void SampleArea::Write(const void* data, size_t size) {
  std::lock_guard lock(m_lock);
  std::memcpy(m_data, data, std::min(size, kSize));
}

void SampleArea::ReadNewest(unsigned char* out) {
  std::lock_guard lock(m_lock);
  std::memcpy(out, m_data + kSize - kNewest, kNewest);
}

void SplitSamples(const unsigned char* source, double* mono, double* left, double* right,
                  int count) {
  // A byte of 192 gives 0.25 and a byte of 0 gives -0.5; the top value 255 stays just below 0.5.
  for (int i = 0; i < count; ++i) {
    left[i] = (source[2 * i] - 128) * (1.0 / 256);
    right[i] = (source[2 * i + 1] - 128) * (1.0 / 256);
    mono[i] = (left[i] + right[i]) * 0.5;
  }
}

void DrawFrame(HWND window, HDC dc, int id, HBITMAP bitmap) {
  HWND control = GetDlgItem(window, id);
  if (!control) return;
  RECT r;
  GetWindowRect(control, &r);
  // The control's rectangle comes in screen coordinates, while the dc draws in client coordinates
  // of the window.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  if (!bitmap) {
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return;
  }
  BITMAP bm;
  GetObject(bitmap, sizeof(bm), &bm);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, bm.bmWidth,
             bm.bmHeight, SRCCOPY);
  // The bitmap must leave the memory dc before that is deleted; the layers paint into it again for
  // a later frame.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// ---- Randomizers ------------------------------------------------------------------------

void RandomizeZoomRect(LayerParams& p, int width, int height, platform::Random& random) {
  // Gives 10 to 74; as the sum of two draws it falls near 42 more often than near the ends.
  const int z = int(random.below(33)) + int(random.below(33)) + 10;
  p.nZoomPercentage = z;
  p.zoomRect = MakeZoomRect(z, width, height, random);
}

void RandomizePictureEffects(LayerParams& p, platform::Random& random) {
  p.bChangeColorKind = random.below(3) == 0;
  p.bCrossFade = int(random.below(2));
  p.bMixTwoImage = int(random.below(2));
  // Without the mix the fade is forced on, so at least one of the two effects is active.
  if (!p.bMixTwoImage) p.bCrossFade = 1;
}

void RandomizeImageEffects(LayerParams& p, int width, int height, platform::Random& random) {
  p.bRotateAnglePerFrame = int(random.below(2));
  p.bMoveImage = 0;
  const int r = int(random.below(10));
  // One draw in ten gives no turn, three give 1 degree and six give 2; the sign is then drawn
  // separately.
  p.nRotateAnglePerFrame = r >= 4 ? 2 : r == 0 ? 0 : 1;
  if (random.below(2) == 1) p.nRotateAnglePerFrame = -p.nRotateAnglePerFrame;
  p.nMoveImage = int(random.below(10)) + 1;
  RandomizeZoomRect(p, width, height, random);
}

void RandomizeGraphic(LayerParams& p, platform::Random& random) {
  p.nAnalyzerType = int(random.below(4));
  // Gives -10 to 10, with slow turns near 0 the likeliest.
  p.nGraphicRotateAnglePerFrame = int(random.below(11)) + int(random.below(11)) - 10;
}

// ---- The loop ---------------------------------------------------------------------------

CRenderLoop::CRenderLoop(const RenderParams& params, const Layers& layers)
    : m_params(params), m_layers(layers) {
  m_a = CreateDib32(m_params.nImageWidth, m_params.nImageHeight);
  m_b = CreateDib32(m_params.nImageWidth, m_params.nImageHeight);
  m_c = CreateDib32(m_params.nImageWidth, m_params.nImageHeight);
  m_skin = CreateDib32(kSkinWidth, kSkinHeight);
  m_fft.Init(256, 8);
  LayerParams& lp = m_params.layer;
  // These pointers lead into this object's own arrays, which Analyse refills in place, so they are
  // set once and hold while the loop lives.
  lp.spectrum = m_spectrum;
  lp.left = m_left;
  lp.right = m_right;
  lp.pictureChangeCount = lp.imageChangeCount = 0;
  m_nBeatCount = 0;
  m_nNextSwitch = int(platform::random().below(16)) + 8;
  // 100 means that no hold-off is running, so beats are looked for from the first frame.
  m_nFramesSinceReset = 100;
  m_dPreviousPeak = -1000.0;
}

CRenderLoop::~CRenderLoop() {
  if (m_layers.picture) m_layers.picture->WaitLoader();
  if (m_layers.image) m_layers.image->WaitLoader();
  for (HBITMAP h : {m_a, m_b, m_c, m_skin})
    if (h) DeleteObject(h);
}

void CRenderLoop::Analyse(const unsigned char* newest) {
  SplitSamples(newest, m_spectrum, m_left, m_right, 256);
  // The transform works in place: m_spectrum holds the mono samples on entry and the power
  // spectrum at the end. The imaginary part has to be zeroed each time, since the last frame's
  // results are still in it.
  std::fill(std::begin(m_imaginary), std::end(m_imaginary), 0.0);
  m_fft.Forward(m_spectrum, m_imaginary);
  m_fft.PowerSpectrum(m_spectrum, m_imaginary);
}

HBITMAP CRenderLoop::Frame(const unsigned char* newest) {
  Analyse(newest);
  return Step();
}

HBITMAP CRenderLoop::Step() {
  LayerParams& lp = m_params.layer;
  platform::Random& random = platform::random();
  const int w = m_params.nImageWidth, h = m_params.nImageHeight;
  HBITMAP frame = m_a;
  m_bBeat = false;
  if (m_params.nMode == 1) {
    lp.target = m_skin;
    if (m_layers.skin)
      m_layers.skin->Render(&lp);
    else
      lp.target = nullptr;
    // Read back after Render because the skin layer sets the target to null when it fails, which
    // DrawFrame shows as black.
    frame = lp.target;
  } else if (m_params.nMode != 0) {
    ClearImage(m_a);
  } else {
    // beat
    if (g_bForceChange) {
      RandomizeZoomRect(lp, w, h, random);
      // Starts a hold-off: the count climbs from 1 to 100 over the next 99 layer frames, during
      // which no beat is looked for. The triggers set here last one frame, as the hold-off branch
      // clears them.
      m_nFramesSinceReset = 1;
      lp.pictureTrigger = lp.imageTrigger = 1;
      g_bForceChange = 0;
    } else if (m_nFramesSinceReset < 100) {
      lp.pictureTrigger = lp.imageTrigger = 0;
      ++m_nFramesSinceReset;
    } else {
      // the band's bins, inclusive; the spectrum array holds 256 values
      double peak = -1000.0;
      // A band with no bins leaves the peak at -1000. The defaults 0 and 11 cover twelve bins.
      const int hi = std::min(m_params.nTriggerFreqIndexMax, 255);
      for (int bin = std::max(m_params.nTriggerFreqIndexMin, 0); bin <= hi; ++bin)
        peak = std::max(peak, m_spectrum[bin]);
      // A beat needs a loud band and a sudden rise. With threshold 0 and difference 10, a peak of
      // 15 after 4 is a beat, but 16 on the next frame is not, so a held note triggers once.
      m_bBeat =
          peak > m_params.dTriggerThreshold && peak - m_dPreviousPeak > m_params.dTriggerDifference;
      if (m_bBeat) {
        lp.pictureTrigger = lp.imageTrigger = 1;
        RandomizeZoomRect(lp, w, h, random);
        ++m_nBeatCount;
      } else {
        lp.pictureTrigger = lp.imageTrigger = 0;
      }
      m_dPreviousPeak = peak;
    }
    // switching
    if (m_nBeatCount > m_nNextSwitch) {
      if (m_params.bRandomSwitch) {
        if (random.below(2) == 0) {
          m_params.nDrawLayer = 3;
          RandomizePictureEffects(lp, random);
          RandomizeImageEffects(lp, w, h, random);
          // Neither a fade nor a turning image was drawn, so the image is made to move by 1 or 2
          // to keep the scene from standing still.
          if (!lp.bCrossFade && (!lp.bRotateAnglePerFrame || lp.nRotateAnglePerFrame == 0)) {
            lp.bMoveImage = 1;
            lp.nMoveImage = int(random.below(2)) + 1;
          }
        } else {
          m_params.nDrawLayer = 6;
          RandomizeImageEffects(lp, w, h, random);
          RandomizeGraphic(lp, random);
        }
        m_nNextSwitch = int(random.below(16)) + 8;
      }
      // Reset even when random switching is off, so the count starts afresh after each limit.
      m_nBeatCount = 0;
    }
    // layers
    const int combination = m_params.nDrawLayer;
    // Cleared every frame, so a flag from an earlier combination does not linger after a switch.
    lp.pictureHalve = lp.imageHalve = lp.graphicHalve = 0;
    if (combination == 5) lp.graphicHalve = 1;
    if (combination == 6) lp.imageHalve = 1;
    CVisualLayer* first = nullptr;
    CVisualLayer* second = nullptr;
    switch (combination) {
      case 1: first = m_layers.picture; break;
      case 2: first = m_layers.image; break;
      case 3: first = m_layers.picture, second = m_layers.image; break;
      case 4: first = m_layers.graphic; break;
      case 5: first = m_layers.picture, second = m_layers.graphic; break;
      case 6: first = m_layers.image, second = m_layers.graphic; break;
      default: break;
    }
    if (combination < 1 || combination > 6) {
      ClearImage(m_a);
    } else {
      lp.target = m_a;
      if (first) first->Render(&lp);
      if (second) {
        lp.target = m_b;
        second->Render(&lp);
        AddImages(m_c, m_a, m_b);
        frame = m_c;
      }
    }
  }
  // loaders
  if (lp.pictureChangeCount > kLoaderEvery) {
    lp.pictureChangeCount = 0;
    if (m_layers.picture) m_layers.picture->StartLoader();
  }
  if (lp.imageChangeCount > kLoaderEvery) {
    lp.imageChangeCount = 0;
    if (m_layers.image) m_layers.image->StartLoader();
  }
  return frame;
}

int RenderThreadProc(RenderParams* params, const Layers& layers) {
  platform::Clock& clock = platform::clock();
  int combination = params->nDrawLayer;
  {
    // The inner block ends the loop object, and with it waits for the loaders, before the
    // combination is handed back to the caller.
    CRenderLoop loop(*params, layers);
    uint64_t before = clock.now_ms();
    unsigned char newest[SampleArea::kNewest];
    while (g_bRendering) {
      g_SampleBuffer.ReadNewest(newest);
      HBITMAP frame = loop.Frame(newest);
      const uint64_t t1 = clock.now_ms();
      const uint64_t elapsed = t1 - before;
      HWND window = loop.m_params.window;
      if (window && IsWindowVisible(window)) {
        HDC dc = GetDC(window);
        SetStretchBltMode(dc, COLORONCOLOR);
        SetMapMode(dc, MM_TEXT);
        DrawFrame(window, dc, kFrameControl, frame);
        ReleaseDC(window, dc);
      }
      // The elapsed time runs from the end of the previous frame's computing, so it includes that
      // frame's drawing and sleep. A first frame of 5 ms sleeps 61 ms; once a whole round takes 33
      // ms or more, the sleep is 33 ms.
      const uint64_t sleep = elapsed < kPeriodMs - kMinSleepMs ? kPeriodMs - elapsed : kMinSleepMs;
      clock.sleep_ms(sleep);
      before = t1;
    }
    // Copied out while the loop still exists, because random switching changes the loop's own copy
    // of the parameters.
    combination = loop.m_params.nDrawLayer;
  }
  params->nDrawLayer = combination;
  return 1;
}

}  // namespace auralight
