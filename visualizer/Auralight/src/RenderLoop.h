// The render loop: each frame takes the newest 256 stereo frames of sound, computes their
// spectrum, finds beats in a band of low bins, lets the layers paint and adds them
// together into the frame that the main window shows.
#pragma once

#include <atomic>
#include <mutex>

#include "GraphicLayer.h"
#include "PictureLayers.h"
#include "SkinLayer.h"
#include "VisualLayer.h"
#include "platform/ui/types.h"
#include "visualizer/Fft.h"

namespace platform {
class Random;
}

namespace auralight {

// What the main window hands the render thread; the thread copies it at start and writes
// the layer combination back when it ends.
struct RenderParams {
  HWND window = nullptr;
  int nMode = 0;       // 0 layers, 1 skin, anything else black
  int nDrawLayer = 1;  // 1 .. 6, anything else black
  int nImageWidth = 320, nImageHeight = 240;
  int bRandomSwitch = 1;
  int nTriggerFreqIndexMin = 0, nTriggerFreqIndexMax = 11;
  double dTriggerThreshold = 0.0;
  double dTriggerDifference = 10.0;
  LayerParams layer;
};

struct Layers {
  CPictureLayer* picture = nullptr;
  CImageLayer* image = nullptr;
  CGraphicLayer* graphic = nullptr;
  CSkinLayer* skin = nullptr;
};

// The captured sound the main window writes and the render thread reads: whole buffers
// in, the newest 512 bytes (256 stereo frames of 8 bits) out.
class SampleArea {
 public:
  static constexpr size_t kSize = 8192, kNewest = 512;
  SampleArea();
  void Write(const void* data, size_t size);
  // Lets `fill` write the whole area in place (kSize bytes), under the area's lock.
  template <typename Fn>
  void Fill(Fn fill) {
    std::lock_guard lock(m_lock);
    fill(m_data);
  }
  void ReadNewest(unsigned char* out);

 private:
  std::mutex m_lock;
  unsigned char m_data[kSize];
};

extern std::atomic<int> g_bRendering;
extern std::atomic<int> g_bForceChange;
extern SampleArea g_SampleBuffer;

// left = (byte0 − 128)/256, right = (byte1 − 128)/256, mono = (left + right)/2, per frame.
void SplitSamples(const unsigned char* source, double* mono, double* left, double* right,
                  int count);
// Stretches the bitmap into the control `id` of the window (black without a bitmap).
void DrawFrame(HWND window, HDC dc, int id, HBITMAP bitmap);

void RandomizeZoomRect(LayerParams& p, int width, int height, platform::Random& random);
void RandomizePictureEffects(LayerParams& p, platform::Random& random);
void RandomizeImageEffects(LayerParams& p, int width, int height, platform::Random& random);
void RandomizeGraphic(LayerParams& p, platform::Random& random);

// One render thread's state: made at the thread's start, one Frame per picture.
class CRenderLoop {
 public:
  CRenderLoop(const RenderParams& params, const Layers& layers);
  // Waits for the layers' loaders and frees the frame bitmaps.
  ~CRenderLoop();
  CRenderLoop(const CRenderLoop&) = delete;
  CRenderLoop& operator=(const CRenderLoop&) = delete;

  // The frame of these 512 bytes of sound; null when there is none to show (black).
  HBITMAP Frame(const unsigned char* newest);
  // The spectrum of the sound into m_spectrum, m_left and m_right.
  void Analyse(const unsigned char* newest);
  // Beat, switching, layers and loaders for the spectrum in m_spectrum.
  HBITMAP Step();

  RenderParams m_params;
  Layers m_layers;
  HBITMAP m_a = nullptr, m_b = nullptr, m_c = nullptr, m_skin = nullptr;
  CFft m_fft;
  double m_spectrum[256] = {}, m_imaginary[256] = {}, m_left[256] = {}, m_right[256] = {};
  int m_nBeatCount = 0;
  int m_nNextSwitch = 8;
  int m_nFramesSinceReset = 100;
  double m_dPreviousPeak = -1000.0;
  bool m_bBeat = false;  // whether the last Step found a beat
};

// The render thread: frames while g_bRendering is 1, one about every 33 ms; returns 1.
int RenderThreadProc(RenderParams* params, const Layers& layers);

}  // namespace auralight
