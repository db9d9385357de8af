// Bitmap files from outside: any bytes are refused or loaded within the picture limits,
// and every pixel of a loaded picture can be read and turned into a mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDibPicture picture;
  if (!picture.LoadBmpBytes(data, size)) return 0;
  const SIZE s = picture.GetSize();
  if (s.cx <= 0 || s.cy <= 0 || s.cx > kMaxPictureSide || s.cy > kMaxPictureSide) std::abort();
  if (int64_t{s.cx} * s.cy <= 1'000'000) {
    CMaskImage mask;
    mask.FromPicture(picture);
    CDibPicture surface;
    if (surface.CreateBlank(64, 64, 32)) mask.Draw(&surface, -3, -3);
  }
  return 0;
}
