// The picture filters' pixel work over any geometry a media type can declare: the
// converter reads only the picture its layout describes and every kernel stays inside
// the frame, for any width, height, image size, format, effect and strength; then the
// enhancement and the RGB conversion of the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/effect_kernels.h"
#include "filters/enhance_kernels.h"

namespace fx = filters::fx;
namespace en = filters::enhance;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const auto format = static_cast<fx::InputFormat>(data[0] % 6);
  const int width = 1 + ((data[1] | data[2] << 8) % 400);
  const int height = 1 + ((data[3] | data[4] << 8) % 40);
  const uint32_t image_size = uint32_t(data[5]) | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16;
  const int effect = 1000 + data[8] % 13;
  const int strength = data[9] % 32 - 16;
  const bool top_down = data[10] & 1;
  const int signed_height = top_down ? -height : height;
  data += 11;
  size -= 11;

  fx::KernelState st;
  st.set_geometry(width, height);
  st.set_strength(strength);
  fx::InputLayout l;
  l.format = format;
  l.width = width;
  l.height = height;
  l.top_down = top_down && format != fx::InputFormat::kYUY2 && format != fx::InputFormat::kUYVY;
  l.stride = fx::input_stride(format, width, signed_height, image_size);
  const size_t need = fx::input_bytes(l);
  if (need > (size_t{1} << 22)) return 0;
  std::vector<uint8_t> in(need);
  for (size_t i = 0; i < need; ++i) in[i] = data[i % size];
  for (int k = 0; k < 256; ++k)
    st.palette[k] = {data[k % size], data[(k + 1) % size], data[(k + 2) % size], 0};
  std::vector<uint8_t> frame(st.byte_count);
  fx::convert(st, l, in.data(), frame.data());
  if (fx::Kernel k = fx::choose_kernel(effect, strength)) {
    k(st, frame.data());
    k(st, frame.data());
  }

  const en::Params p{128 + data[0 % size],      -64 + data[1 % size] % 128,
                     64 + data[2 % size] % 129, 160 + data[3 % size] % 41,
                     data[4 % size] * 3,        data[5 % size] % 128};
  const auto& t = en::hue_table();
  const int w = st.width, extra = (data[6 % size] % 4) * 2;
  std::vector<uint8_t> enhanced(static_cast<size_t>(w + extra) * height * 2);
  en::enhance(frame.data(), static_cast<size_t>(w) * 2, enhanced.data(), w, extra, height, p,
              t.cosine[p.hue], t.sine[p.hue]);
  const auto rgb = static_cast<en::RgbFormat>(data[7 % size] % 3);
  std::vector<uint8_t> out(en::rgb_stride(rgb, w) * height);
  en::yuy2_to_rgb(frame.data(), out.data(), w, height, rgb);
  return 0;
}
