// The effect kernels, the converters and the enhancement over a 720 x 480 frame, each held
// in turn, in the same run, against what it is measured by ("ratio"; testkit::Paired): a
// copy of the frame (the least any of them can do), and for the enhancement also the same
// worked sample by sample from its formulas.
//   taskset -c 7 build/bin/filters_kernels_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "enhance_reference.h"
#include "filters/effect_kernels.h"
#include "filters/enhance_kernels.h"
#include "testkit/bench.h"

namespace {

constexpr int kWidth = 720, kHeight = 480;

std::vector<uint8_t> random_bytes(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// The reference of every case: a frame of `bytes` copied.
struct FrameCopy {
  explicit FrameCopy(size_t bytes) : src(random_bytes(bytes)), dst(bytes) {}
  void operator()() {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  std::vector<uint8_t> src, dst;
};

// Runs the case `measured` and its reference in turn each iteration.
template <typename M, typename R>
void run_paired(benchmark::State& st, M&& measured, R&& reference) {
  testkit::Paired paired;
  for (auto _ : st) {
    paired.reference(reference);
    st.SetIterationTime(paired.measure(measured));
  }
  paired.report(st);
}

// Each effect at a strength, on a freshly converted frame as the filter runs it.
void BM_Effect(benchmark::State& st) {
  const int id = static_cast<int>(st.range(0)), strength = static_cast<int>(st.range(1));
  filters::fx::KernelState s;
  s.set_geometry(kWidth, kHeight);
  s.set_strength(strength);
  const auto src = random_bytes(s.byte_count);
  std::vector<uint8_t> frame(s.byte_count);
  const filters::fx::Kernel k = filters::fx::choose_kernel(id, strength);
  // the frame is copied fresh before each run of the kernel, as the filter's input is
  FrameCopy copy(s.byte_count);
  run_paired(
      st,
      [&] {
        std::memcpy(frame.data(), src.data(), frame.size());
        k(s, frame.data());
        benchmark::DoNotOptimize(frame.data());
      },
      copy);
}
BENCHMARK(BM_Effect)
    ->UseManualTime()
    ->ArgNames({"effect", "strength"})
    ->Args({1001, 0})
    ->Args({1002, 0})
    ->Args({1003, 15})
    ->Args({1004, 0})
    ->Args({1005, 15})
    ->Args({1006, 0})
    ->Args({1007, 0})
    ->Args({1008, 0})
    ->Args({1009, 0})
    ->Args({1010, 0})
    ->Args({1011, 0})
    ->Args({1011, -16});

void BM_Convert(benchmark::State& st) {
  const auto format = static_cast<filters::fx::InputFormat>(st.range(0));
  filters::fx::KernelState s;
  s.set_geometry(kWidth, kHeight);
  filters::fx::InputLayout l;
  l.format = format;
  l.width = kWidth;
  l.height = kHeight;
  l.stride = filters::fx::input_stride(format, kWidth, kHeight, 0);
  const auto src = random_bytes(filters::fx::input_bytes(l));
  std::vector<uint8_t> frame(s.byte_count);
  FrameCopy copy(s.byte_count);
  run_paired(
      st,
      [&] {
        filters::fx::convert(s, l, src.data(), frame.data());
        benchmark::DoNotOptimize(frame.data());
      },
      copy);
}
BENCHMARK(BM_Convert)->ArgName("format")->DenseRange(0, 5)->UseManualTime();

filters::enhance::Params lcd() { return {300, 8, 160, 180, 256, 100}; }

// The enhancement against the frame's copy (`by_formula` 0) or against the same worked
// sample by sample from its formulas (1).
void BM_Enhance(benchmark::State& st) {
  const auto src = random_bytes(kWidth * kHeight * 2);
  std::vector<uint8_t> dst(src.size()), ref(src.size());
  const auto p = lcd();
  const auto& t = filters::enhance::hue_table();
  FrameCopy copy(src.size());
  auto by_formula = [&] {
    filters::enhance::enhance_reference(src.data(), kWidth * 2, ref.data(), kWidth, 0, kHeight, p,
                                        t.cosine[p.hue], t.sine[p.hue]);
    benchmark::DoNotOptimize(ref.data());
  };
  auto enhance = [&] {
    filters::enhance::enhance(src.data(), kWidth * 2, dst.data(), kWidth, 0, kHeight, p,
                              t.cosine[p.hue], t.sine[p.hue]);
    benchmark::DoNotOptimize(dst.data());
  };
  if (st.range(0))
    run_paired(st, enhance, by_formula);
  else
    run_paired(st, enhance, copy);
}
BENCHMARK(BM_Enhance)->ArgName("by_formula")->Arg(0)->Arg(1)->UseManualTime();

void BM_Yuy2ToRgb(benchmark::State& st) {
  const auto format = static_cast<filters::enhance::RgbFormat>(st.range(0));
  const auto src = random_bytes(kWidth * kHeight * 2);
  std::vector<uint8_t> dst(filters::enhance::rgb_stride(format, kWidth) * kHeight);
  FrameCopy copy(src.size());
  run_paired(
      st,
      [&] {
        filters::enhance::yuy2_to_rgb(src.data(), dst.data(), kWidth, kHeight, format);
        benchmark::DoNotOptimize(dst.data());
      },
      copy);
}
BENCHMARK(BM_Yuy2ToRgb)->ArgName("format")->DenseRange(0, 2)->UseManualTime();

}  // namespace
