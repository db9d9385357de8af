// The pixel work of the image effects filter: converters that write an uncompressed input
// picture into a YUY2 frame, and the effect kernels that then rewrite that frame in place.
//
// A YUY2 frame is rows of macropixels (Y0, U, Y1, V), top row first, `width` / 2
// macropixels a row with no row padding. All arithmetic is integer; its truncations and
// saturations are part of the result (a frame must come out the same on every machine).
#pragma once

#include <cstddef>
#include <cstdint>

namespace filters::fx {

// Effect ids: 1000 + mode.
enum EffectId : int {
  kNone = 1000,
  kEmboss = 1001,
  kMosaic = 1002,
  kSoftFocus = 1003,
  kMirror = 1004,
  kWave = 1005,
  kPainting = 1006,
  kOutline = 1007,
  kBlackWhite = 1008,
  kSepia = 1009,
  kNegative = 1010,
  kBasicColor = 1011,
};
constexpr int kMinStrength = -16;
constexpr int kMaxStrength = 15;

struct PaletteEntry {
  uint8_t blue, green, red, reserved;
};

// The frame geometry and the values derived from the strength.
struct KernelState {
  int width = 0;          // pixels, even
  int height = 0;         // rows
  size_t byte_count = 0;  // width * height * 2
  int sine[90] = {};      // sin(i * 2 degrees) * 1024, rounded
  int brightness = 0;     // 4 * strength
  int mosaic_block = 9;   // macropixels, 1 .. 16
  int outline_threshold = 15;
  int painting_threshold = 18;
  int sepia_blue = 112;
  int soft_focus_order = 2;  // window of 2^order macropixels
  int wave_amplitude = 20;   // macropixels
  int wave_phase = 0;        // 0 .. 179; runs on from frame to frame
  PaletteEntry palette[256] = {};

  KernelState();
  // Takes the output geometry of an input `width` (rounded up to even) by `height`.
  void set_geometry(int input_width, int height);
  void set_strength(int strength);
};

// Rewrites the frame in place.
using Kernel = void (*)(KernelState& state, uint8_t* frame);
// The kernel of an effect at a strength; nullptr for "none" and unknown ids.
Kernel choose_kernel(int effect_id, int strength);

// The kernels, by name, for tests and benchmarks. The eight-byte kernels (emboss, outline,
// black and white, sepia, negative) work on pairs of macropixels: when the frame holds an
// odd number of macropixels the last one stays as it was.
void emboss_current_minus_previous(KernelState& s, uint8_t* frame);
void emboss_previous_minus_current(KernelState& s, uint8_t* frame);
void mosaic(KernelState& s, uint8_t* frame);
void soft_focus(KernelState& s, uint8_t* frame);
void mirror_top_left(KernelState& s, uint8_t* frame);
void mirror_top_right(KernelState& s, uint8_t* frame);
void mirror_bottom_left(KernelState& s, uint8_t* frame);
void mirror_bottom_right(KernelState& s, uint8_t* frame);
void wave(KernelState& s, uint8_t* frame);
void painting(KernelState& s, uint8_t* frame);
void outline(KernelState& s, uint8_t* frame);
void black_and_white(KernelState& s, uint8_t* frame);
void sepia(KernelState& s, uint8_t* frame);
void negative_all(KernelState& s, uint8_t* frame);
void negative_keep_u(KernelState& s, uint8_t* frame);
void negative_keep_v(KernelState& s, uint8_t* frame);
void basic_color_2(KernelState& s, uint8_t* frame);
void basic_color_4(KernelState& s, uint8_t* frame);
void basic_color_16(KernelState& s, uint8_t* frame);

// ---- Converters -------------------------------------------------------------------------
enum class InputFormat { kYUY2, kUYVY, kRGB24, kRGB565, kRGB555, kRGB8 };

// How an input picture lies in its buffer.
struct InputLayout {
  InputFormat format = InputFormat::kYUY2;
  int width = 0;          // pixels of the input (may be odd)
  int height = 0;         // rows (absolute)
  bool top_down = false;  // RGB rows top row first (a negative height in the header)
  size_t stride = 0;      // bytes from one input row to the next
};

// Bytes a row of the input takes: the image size the header gives divided by the rows,
// or, when that is 0 or too small to hold a row, the 4-byte aligned row of the bitmap.
size_t input_stride(InputFormat format, int width, int height, uint32_t image_size);
// Bytes of the input picture the converter reads (the last row without its padding).
size_t input_bytes(const InputLayout& layout);

// Writes the input picture as the YUY2 frame of `state` (whose geometry was taken from the
// same input): YUY2 copied; UYVY reordered with the rows in reverse order; RGB turned
// upright (bottom-up bitmaps) and converted, a missing last pixel of an odd width black.
void convert(const KernelState& state, const InputLayout& layout, const uint8_t* in, uint8_t* out);

}  // namespace filters::fx
