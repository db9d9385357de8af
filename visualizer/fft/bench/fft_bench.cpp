// One 256-point block through CFft beside FFTW's best plan for the same work, measured in
// the same run: the complex transform alone, and a block as the analyzer takes it (window,
// transform, power spectrum of the lower half).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "visualizer/Fft.h"

namespace {

constexpr int kN = 256;

std::vector<double> block() {
  std::vector<double> v(kN);
  for (int i = 0; i < kN; ++i) v[i] = 0.4 * std::sin(2 * std::numbers::pi * 20.3 * i / kN);
  return v;
}

void BM_CFftTransform(benchmark::State& state) {
  CFft f;
  f.Init(kN, 8);
  const auto x = block();
  std::vector<double> re(kN), im(kN);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), re.begin());
    std::fill(im.begin(), im.end(), 0.0);
    f.Transform(re.data(), im.data(), 8, 1);
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_CFftTransform);

// FFTW's complex transform of the same block (split real and imaginary arrays, as CFft
// keeps them), planned with FFTW_MEASURE.
void BM_FftwTransform(benchmark::State& state) {
  double* re = fftw_alloc_real(kN);
  double* im = fftw_alloc_real(kN);
  double* out_re = fftw_alloc_real(kN);
  double* out_im = fftw_alloc_real(kN);
  fftw_iodim dim{kN, 1, 1};
  fftw_plan plan =
      fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, out_re, out_im, FFTW_MEASURE);
  const auto x = block();
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), re);
    std::fill(im, im + kN, 0.0);
    fftw_execute_split_dft(plan, re, im, out_re, out_im);
    benchmark::DoNotOptimize(out_re);
  }
  fftw_destroy_plan(plan);
  fftw_free(re);
  fftw_free(im);
  fftw_free(out_re);
  fftw_free(out_im);
}
BENCHMARK(BM_FftwTransform);

void BM_CFftAnalyzerBlock(benchmark::State& state) {
  CFft f;
  f.Init(kN, 8);
  const auto x = block();
  std::vector<double> re(kN), im(kN);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), re.begin());
    f.Forward(re.data(), im.data());
    f.PowerSpectrum(re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_CFftAnalyzerBlock);

// The same block through FFTW: window, real-to-complex transform, the same power formula.
void BM_FftwAnalyzerBlock(benchmark::State& state) {
  double* in = fftw_alloc_real(kN);
  fftw_complex* out = fftw_alloc_complex(kN / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kN, in, out, FFTW_MEASURE);
  std::vector<double> window(kN), power(kN / 2);
  CFft::BuildWindow(window.data(), 0, kN);
  const auto x = block();
  for (auto _ : state) {
    for (int i = 0; i < kN; ++i) in[i] = x[i] * window[i];
    fftw_execute(plan);
    for (int k = 0; k < kN / 2; ++k)
      power[k] = 10.0 * std::log(2.0 * (out[k][0] * out[k][0] + out[k][1] * out[k][1]) * k / kN);
    benchmark::DoNotOptimize(power.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_FftwAnalyzerBlock);

}  // namespace
