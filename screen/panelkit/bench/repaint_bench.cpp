// Repainting a whole 640 x 480 screen of 40 device icons (masks blended in the screen's
// colour at a blend level below opaque, over a tiled background), held against a plain
// blit of the same surface in the same run. The opening animation draws every 10 ms, so
// the repaint is meant to stay well under that.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Pictures.h"
#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "bmp.h"
#include "panelkit/MainScreen.h"
#include "platform/gdi/dc.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

std::string Definition() {
  std::string text = "BG\n\tBMP\t\"bg.bmp\"\nEND\nCOLOR\tNORMAL\t240,240,255\n";
  for (int i = 0; i < 40; ++i) {
    text += "DEVICE\n\tNAME\t\"CD/DVD\"\n\tVIEW\tAUDIO\n\tPOSITION\t" +
            std::to_string(10 + (i % 8) * 78) + "," + std::to_string(10 + (i / 8) * 92) +
            "\n\tL\tICON\t\"icon.bmp\"\n\tL\tICONANIME\t\"icon.bmp\"\n\tL\tDEVICENAME\t\"label."
            "bmp\"\nEND\n";
  }
  return text;
}

void BM_RepaintScreenOf40BlendedItems(benchmark::State& state) {
  testkit::TempHome home;
  const auto folder = home.path() / "screen";
  panelkit_test::write_file(
      folder / "bg.bmp",
      panelkit_test::bmp_bytes(16, 16, 24, [](int x, int y) { return 0x203040u + x + y; }));
  // 64 x 64 icons whose opacity rises across them: every pixel is blended.
  panelkit_test::write_mask(folder / "icon.bmp", 64, 64,
                            [](int x, int y) { return 40 + (x + y) * 215 / 126; });
  panelkit_test::write_mask(folder / "label.bmp", 60, 12,
                            [](int x, int) { return x % 3 ? 255 : 0; });
  panelkit_test::write_file(folder / "screen.ini", Definition());
  CWnd parent;
  parent.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 660, 500, nullptr, nullptr);
  CString file = (folder / "screen.ini").string().c_str(),
          pictures = (folder.string() + "/").c_str();
  CGMainScreen screen(nullptr, &parent, CRect(0, 0, 640, 480), &file, &pictures);
  screen.SetViewMode(0);
  for (CGItemDevice* d : screen.Devices()) d->SetBlendLevel(200);
  CDibPicture* surface = screen.ScreenWindow()->Surface();
  CDibPicture target;
  target.CreateBlank(640, 480, 32);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      BitBlt(target.GetDC(), 0, 0, 640, 480, surface->GetDC(), 0, 0, SRCCOPY);
      benchmark::DoNotOptimize(target.Bits());
    });
    state.SetIterationTime(paired.measure([&] {
      // Every item into the surface, then the surface to the window, as one paint does.
      screen.AllRedraw(true);
      benchmark::DoNotOptimize(surface->Bits());
    }));
  }
  paired.report(state);
}
BENCHMARK(BM_RepaintScreenOf40BlendedItems)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
