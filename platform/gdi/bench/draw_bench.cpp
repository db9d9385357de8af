// Drawing speed: blits and stretches of a 640 x 480 32-bit picture held against memcpy and
// pixman doing the same work in turn in the same run ("ratio"), and a 40-character
// Japanese line of text held against pixman blending 40 glyph masks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <pixman.h>

#include "platform/gdi.h"
#include "testkit/bench.h"

namespace {

constexpr int kW = 640, kH = 480;

// A memory DC over a 32-bit top-down DIB section.
struct Dib {
  HDC dc;
  HBITMAP bitmap;
  uint32_t* bits;
  Dib(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  }
  ~Dib() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// Held against memcpy of the same rows, in turn with it in the same run: "ratio".
void BM_BitBltSrcCopy(benchmark::State& state) {
  Dib src(kW, kH), dst(kW, kH);
  std::vector<uint32_t> from(size_t(kW) * kH, 1), to(size_t(kW) * kH);
  constexpr int kRound = 20;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      for (int i = 0; i < kRound; ++i) {
        for (int y = 0; y < kH; ++y)
          std::memcpy(&to[size_t(y) * kW], &from[size_t(y) * kW], kW * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      }
    });
    state.SetIterationTime(paired.measure([&] {
      for (int i = 0; i < kRound; ++i) {
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(dst.bits[kW * kH - 1]);
      }
    }));
  }
  paired.report(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * kRound * kW * kH * 4);
}
BENCHMARK(BM_BitBltSrcCopy)->UseManualTime();

void BM_MemcpyRows(benchmark::State& state) {
  std::vector<uint32_t> src(size_t(kW) * kH, 1), dst(size_t(kW) * kH);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) std::memcpy(&dst[size_t(y) * kW], &src[size_t(y) * kW], kW * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MemcpyRows);

void BM_PixmanSrcCopy(benchmark::State& state) {
  std::vector<uint32_t> src(size_t(kW) * kH, 1), dst(size_t(kW) * kH);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_PixmanSrcCopy);

// Stretches to the size in the arguments (enlarging and reducing), colour on colour, held
// against pixman's nearest-pixel stretch of the same picture, in turn with it in the same
// run: "ratio".
void BM_StretchBlt(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  Dib src(kW, kH), dst(w, h);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  std::vector<uint32_t> to(size_t(w) * h);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, src.bits, kW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, to.data(), w * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / w),
                              pixman_double_to_fixed(double(kH) / h));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  constexpr int kRound = 10;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      for (int i = 0; i < kRound; ++i) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      }
    });
    state.SetIterationTime(paired.measure([&] {
      for (int i = 0; i < kRound; ++i) {
        StretchBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, kW, kH, SRCCOPY);
        benchmark::DoNotOptimize(dst.bits[w * h - 1]);
      }
    }));
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  paired.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRound * w * h);
}
BENCHMARK(BM_StretchBlt)->Args({800, 600})->Args({320, 240})->UseManualTime();

void BM_PixmanStretchNearest(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint32_t> src(size_t(kW) * kH, 1), dst(size_t(w) * h);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dst.data(), w * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / w),
                              pixman_double_to_fixed(double(kH) / h));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_PixmanStretchNearest)->Args({800, 600})->Args({320, 240});

// Raster operations that read three inputs: the mask-and-picture pair, a pattern XOR.
void BM_BitBltSrcAndThenSrcInvert(benchmark::State& state) {
  Dib mask(kW, kH), pic(kW, kH), dst(kW, kH);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kW, kH, mask.dc, 0, 0, SRCAND);
    BitBlt(dst.dc, 0, 0, kW, kH, pic.dc, 0, 0, SRCINVERT);
    benchmark::DoNotOptimize(dst.bits[0]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_BitBltSrcAndThenSrcInvert);

// One 40-character line of Japanese text; items are lines. Held in turn, in the same run,
// against the least a line of cached glyphs costs: 40 coverage masks of the font's size
// blended onto the same surface by pixman ("ratio").
void BM_TextOutJapaneseLine(benchmark::State& state) {
  const int px = int(state.range(0));
  Dib dst(kW, 40);
  HFONT font = CreateFont(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_TT_PRECIS, 0, 0,
                          0, "ＭＳ Ｐゴシック");
  SelectObject(dst.dc, font);
  SetBkMode(dst.dc, TRANSPARENT);
  const std::string line =
      "受信中の番組表を更新しています。ＦＭ放送のデータ放送から文字情報を取得中です。し";  // 40
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, 40, dst.bits, kW * 4);
  std::vector<uint8_t> coverage(size_t(px * ((px + 3) & ~3)), 0x80);
  pixman_image_t* glyph = pixman_image_create_bits(
      PIXMAN_a8, px, px, reinterpret_cast<uint32_t*>(coverage.data()), (px + 3) & ~3);
  pixman_color_t black{0, 0, 0, 0xFFFF};
  pixman_image_t* ink = pixman_image_create_solid_fill(&black);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      for (int i = 0; i < 40; ++i)
        pixman_image_composite32(PIXMAN_OP_OVER, ink, glyph, target, 0, 0, 0, 0, 2 + i * px, 2, px,
                                 px);
      benchmark::DoNotOptimize(dst.bits[0]);
    });
    state.SetIterationTime(paired.measure([&] {
      TextOut(dst.dc, 2, 2, line.data(), int(line.size()));
      benchmark::DoNotOptimize(dst.bits[0]);
    }));
  }
  paired.report(state);
  pixman_image_unref(ink);
  pixman_image_unref(glyph);
  pixman_image_unref(target);
  state.SetItemsProcessed(int64_t(state.iterations()));
  DeleteObject(SelectObject(dst.dc, GetStockObject(SYSTEM_FONT)));
}
BENCHMARK(BM_TextOutJapaneseLine)->Arg(12)->Arg(16)->Arg(24)->UseManualTime();

}  // namespace
