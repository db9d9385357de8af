// One thumbnail (120 x 90, 8 and 24 bits) from a 3000 x 2000 JPEG photograph, and the
// photograph decoded whole; each held in turn, in the same run, against libjpeg alone
// reading every row of the photograph ("ratio"; testkit::Paired).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "platform/image.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

// Writes the photograph once per process: the static path is empty only on the first call, so
// later benchmarks reuse the same file without encoding it again.
std::string make_photo() {
  static std::string path;
  if (!path.empty()) return path;
  path = (testkit::make_temp_dir("gdi-bench") / "photo.jpg").string();
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = 3000;
  c.image_height = 2000;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
  // jpeg_set_quality has to follow.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(3000 * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    const int y = int(c.next_scanline);
    for (int x = 0; x < 3000; ++x) {
      // The sine stays within 1 to 255, so the cast to a byte never wraps.
      row[size_t(x) * 3] = uint8_t(128 + 127 * std::sin(x * 0.01 + y * 0.003));
      // Changes from pixel to pixel: x = 300, y = 5 gives 297, masked to 41.
      row[size_t(x) * 3 + 1] = uint8_t((x ^ y) & 0xFF);
      // A slow vertical ramp, from 0 at the top row to 254 at y = 1999.
      row[size_t(x) * 3 + 2] = uint8_t(y * 255 / 2000);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Flushes the last compressed data to f, so it must come before fclose.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  return path;
}

// The reference: libjpeg alone reading every row of the photograph at its full size.
void decode_with_libjpeg(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  // output_width and output_components are filled in by jpeg_start_decompress, so the row can't be
  // sized earlier.
  std::vector<unsigned char> row(size_t(d.output_width) * size_t(d.output_components));
  JSAMPROW rows[1] = {row.data()};
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 1);
  // libjpeg treats finishing before the last row has been read as an error, hence the full loop
  // above.
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
}

void BM_ThumbnailFromPhoto(benchmark::State& state) {
  const std::string photo = make_photo();
  const std::string out = photo + ".thumb.bmp";
  const int bits = int(state.range(0));
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { decode_with_libjpeg(photo); });
    bool made = true;
    // Only this lambda's time becomes the iteration time; the libjpeg pass counts only towards the
    // ratio.
    state.SetIterationTime(paired.measure([&] {
      platform::gdi::ImageInfo info;
      // A failed header read skips make_thumb; either failure leaves made false, tested outside
      // the timed part.
      made = platform::gdi::read_image_info(photo, &info) == 0 &&
             platform::gdi::make_thumb(photo, out, 120, 80, bits, platform::gdi::kFormatBmp) == 0;
    }));
    if (!made) state.SkipWithError("thumbnail failed");
  }
  paired.report(state);
}
BENCHMARK(BM_ThumbnailFromPhoto)->Arg(8)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullDecode(benchmark::State& state) {
  const std::string photo = make_photo();
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { decode_with_libjpeg(photo); });
    state.SetIterationTime(paired.measure([&] {
      // Declared inside the lambda, so building and destroying the surface is timed with the
      // decode.
      platform::gdi::Surface s;
      benchmark::DoNotOptimize(platform::gdi::decode_image(photo, s));
    }));
  }
  paired.report(state);
}
BENCHMARK(BM_FullDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
