// One analyzer picture from the captured samples to the pixels of a window: conversion,
// transform, held values and the picture's blit, for each of the three pictures. The
// picture is drawn into a window of this process; the bar's window in another process
// costs the same blit into shared memory. Each is held in turn, in the same run, against
// that blit alone: a picture of the size copied from a memory DC into the window ("ratio";
// testkit::Paired).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/bench.h"
#include "testkit/home.h"
#include "visualizer/AnalyzerView.h"

namespace {

void BM_AnalyzerFrame(benchmark::State& state) {
  testkit::TempHome home;
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FrameBenchPanel";
  RegisterClass(&wc);
  HWND panel = CreateWindowEx(0, "FrameBenchPanel", "", WS_POPUP | WS_VISIBLE, 0, 0, 280, 72,
                              nullptr, nullptr, nullptr);
  std::vector<uint8_t> samples(bandmeter::kSampleBytes);
  for (int i = 0; i < bandmeter::kSampleBytes / 2; ++i) {
    const double v = 100 * std::sin(2 * std::numbers::pi * 20 * i / 256.0);
    samples[2 * i] = static_cast<uint8_t>(128 + std::lround(v));
    samples[2 * i + 1] = static_cast<uint8_t>(128 + std::lround(v / 2));
  }
  bandmeter::Analysis analysis;
  CAnalyzerView view;
  view.SetTarget(panel, 0, 0, 280, 72);
  view.SetMode(static_cast<int>(state.range(0)));
  HDC screen = GetDC(panel);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, 280, 72);
  HGDIOBJ old = SelectObject(memory, picture);
  ReleaseDC(panel, screen);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      HDC dc = GetDC(panel);
      BitBlt(dc, 0, 0, 280, 72, memory, 0, 0, SRCCOPY);
      ReleaseDC(panel, dc);
    });
    state.SetIterationTime(paired.measure([&] {
      analysis.Convert(samples.data());
      analysis.Transform();
      analysis.UpdatePeaks();
      view.Draw(analysis.peaks(), analysis.left(), analysis.right(), bandmeter::kPoints);
    }));
  }
  paired.report(state);
  SelectObject(memory, old);
  DeleteObject(picture);
  DeleteDC(memory);
  DestroyWindow(panel);
}
BENCHMARK(BM_AnalyzerFrame)
    ->Arg(CAnalyzerView::kWave)
    ->Arg(CAnalyzerView::kSpectrum)
    ->Arg(CAnalyzerView::kLevel)
    ->UseManualTime();

}  // namespace
