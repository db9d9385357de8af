// 256-point blocks through CFft, held in turn, in the same run, against FFTW's best plan
// for the same work ("ratio"; testkit::Paired): the complex transform alone, and a block as
// the analyzer takes it (window, transform, power spectrum of the lower half). Each turn
// runs a batch of blocks, so that the clock's own cost does not count.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "testkit/bench.h"
#include "visualizer/Fft.h"

namespace {

constexpr int kN = 256;

std::vector<double> block() {
  std::vector<double> v(kN);
  for (int i = 0; i < kN; ++i) v[i] = 0.4 * std::sin(2 * std::numbers::pi * 20.3 * i / kN);
  return v;
}

constexpr int kBatch = 256;

// The complex transform; the reference: FFTW's of the same block (split real and imaginary
// arrays, as CFft keeps them), planned with FFTW_MEASURE.
void BM_CFftTransform(benchmark::State& state) {
  CFft f;
  f.Init(kN, 8);
  const auto x = block();
  std::vector<double> re(kN), im(kN);
  double* w_re = fftw_alloc_real(kN);
  double* w_im = fftw_alloc_real(kN);
  double* out_re = fftw_alloc_real(kN);
  double* out_im = fftw_alloc_real(kN);
  fftw_iodim dim{kN, 1, 1};
  fftw_plan plan =
      fftw_plan_guru_split_dft(1, &dim, 0, nullptr, w_re, w_im, out_re, out_im, FFTW_MEASURE);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      for (int b = 0; b < kBatch; ++b) {
        std::copy(x.begin(), x.end(), w_re);
        std::fill(w_im, w_im + kN, 0.0);
        fftw_execute_split_dft(plan, w_re, w_im, out_re, out_im);
        benchmark::DoNotOptimize(out_re);
      }
    });
    state.SetIterationTime(paired.measure([&] {
      for (int b = 0; b < kBatch; ++b) {
        std::copy(x.begin(), x.end(), re.begin());
        std::fill(im.begin(), im.end(), 0.0);
        f.Transform(re.data(), im.data(), 8, 1);
        benchmark::DoNotOptimize(re.data());
      }
    }));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  paired.report(state);
  fftw_destroy_plan(plan);
  fftw_free(w_re);
  fftw_free(w_im);
  fftw_free(out_re);
  fftw_free(out_im);
}
BENCHMARK(BM_CFftTransform)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A block as the analyzer takes it; the reference: the same through FFTW (window,
// real-to-complex transform, the same power formula).
void BM_CFftAnalyzerBlock(benchmark::State& state) {
  CFft f;
  f.Init(kN, 8);
  const auto x = block();
  std::vector<double> re(kN), im(kN);
  double* in = fftw_alloc_real(kN);
  fftw_complex* out = fftw_alloc_complex(kN / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kN, in, out, FFTW_MEASURE);
  std::vector<double> window(kN), power(kN / 2);
  CFft::BuildWindow(window.data(), 0, kN);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      for (int b = 0; b < kBatch; ++b) {
        for (int i = 0; i < kN; ++i) in[i] = x[i] * window[i];
        fftw_execute(plan);
        for (int k = 0; k < kN / 2; ++k)
          power[k] =
              10.0 * std::log(2.0 * (out[k][0] * out[k][0] + out[k][1] * out[k][1]) * k / kN);
        benchmark::DoNotOptimize(power.data());
      }
    });
    state.SetIterationTime(paired.measure([&] {
      for (int b = 0; b < kBatch; ++b) {
        std::copy(x.begin(), x.end(), re.begin());
        f.Forward(re.data(), im.data());
        f.PowerSpectrum(re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
      }
    }));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  paired.report(state);
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_CFftAnalyzerBlock)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
