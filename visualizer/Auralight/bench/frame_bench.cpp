// One 320 x 240 frame of the visualizer from the sound: the spectrum, the beat, and the
// layers of a combination added together (a fade and every effect running), with pictures
// decoded from a real folder. "all layers" renders the picture, image and graphic layers
// into one frame, more than any combination asks. Each is held in turn, in the same run,
// against one linear upscale of a third-size picture to the frame, the single largest
// operation of a frame ("ratio"; testkit::Paired).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "ImageOps.h"
#include "RenderLoop.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace auralight;

namespace {

constexpr int kW = 320, kH = 240;

struct Scene {
  testkit::TempHome home;
  platform::SeededRandom random{1};
  CPictureLayer picture;
  CImageLayer image;
  PainterSettings painter;
  CGraphicLayer graphic{painter};
  unsigned char sound[512];

  Scene() {
    platform::set_random(&random);
    const fs::path dir = home.path() / "pictures";
    fs::create_directories(dir);
    for (int i = 0; i < 6; ++i) {
      platform::gdi::Surface s;
      s.width = 400;
      s.height = 300;
      s.pixels.resize(size_t(s.width) * size_t(s.height));
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
          s.pixels[size_t(y) * size_t(s.width) + size_t(x)] =
              0xFF000000u | uint32_t((x + i * 40) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
              uint32_t((x ^ y) & 0xFF);
      platform::gdi::write_bmp((dir / ("p" + std::to_string(i) + ".bmp")).string(), s, 24);
    }
    const CString folder = platform::path::to_windows(dir).c_str();
    picture.Init(kW, kH, folder, 256);
    image.Init(kW, kH, folder, 256);
    graphic.Init(kW, kH, nullptr, 256);
    for (int i = 0; i < 256; ++i) {
      const double v = 100 * std::sin(2 * std::numbers::pi * 5 * i / 256.0);
      sound[2 * i] = static_cast<unsigned char>(128 + std::lround(v));
      sound[2 * i + 1] = static_cast<unsigned char>(128 + std::lround(v / 2));
    }
  }
  ~Scene() { platform::set_random(nullptr); }

  RenderParams params(int combination) const {
    RenderParams p;
    p.nDrawLayer = combination;
    p.bRandomSwitch = 0;
    LayerParams& lp = p.layer;
    lp.bCrossFade = 1;
    lp.nCrossFadeInterval = 8;
    lp.bMixTwoImage = 1;
    lp.bChangeColorKind = 1;
    lp.zoomRect = {10, 8, 63, 48};
    lp.nGraphicRotateAnglePerFrame = 3;
    lp.nAnalyzerType = 1;
    return p;
  }
};

// The reference: a third-size picture upscaled to the frame.
struct Upscale {
  HBITMAP third = CreateDib32(kW / 3, kH / 3), frame = CreateDib32(kW, kH);
  ~Upscale() {
    DeleteObject(third);
    DeleteObject(frame);
  }
  void operator()() const { ResizeImage(frame, third, kLinear); }
};

void BM_Frame(benchmark::State& state) {
  Scene scene;
  CRenderLoop loop(scene.params(int(state.range(0))),
                   {&scene.picture, &scene.image, &scene.graphic, nullptr});
  Upscale upscale;
  testkit::Paired paired;
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 8 == 0) g_bForceChange = 1;  // a new picture, and a fade, every 8 frames
    paired.reference(upscale);
    state.SetIterationTime(
        paired.measure([&] { benchmark::DoNotOptimize(loop.Frame(scene.sound)); }));
  }
  g_bForceChange = 0;
  paired.report(state);
}
BENCHMARK(BM_Frame)
    ->Arg(3)
    ->Arg(5)
    ->Arg(6)
    ->ArgName("combination")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_AllLayers(benchmark::State& state) {
  Scene scene;
  RenderParams p = scene.params(3);
  CRenderLoop loop(p, {});
  HBITMAP a = CreateDib32(kW, kH), b = CreateDib32(kW, kH), c = CreateDib32(kW, kH),
          sum = CreateDib32(kW, kH);
  LayerParams& lp = loop.m_params.layer;
  Upscale upscale;
  testkit::Paired paired;
  int frame = 0;
  for (auto _ : state) {
    paired.reference(upscale);
    state.SetIterationTime(paired.measure([&] {
      loop.Analyse(scene.sound);
      lp.pictureTrigger = lp.imageTrigger = (++frame % 8 == 0);
      lp.target = a;
      scene.picture.Render(&lp);
      lp.target = b;
      scene.image.Render(&lp);
      lp.target = c;
      scene.graphic.Render(&lp);
      AddImages(sum, a, b);
      AddImages(sum, sum, c);
      benchmark::DoNotOptimize(sum);
    }));
  }
  paired.report(state);
  for (HBITMAP h : {a, b, c, sum}) DeleteObject(h);
}
BENCHMARK(BM_AllLayers)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
