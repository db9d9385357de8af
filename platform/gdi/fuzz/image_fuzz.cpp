// The picture readers over any bytes: header probe, full decode, a reduced decode with a
// scale (the thumbnail path), and both bitmap writers, whose output must read back at
// the size written. Files live in anonymous memory files, so nothing touches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image.h"

namespace gdi = platform::gdi;

namespace {

struct MemoryFile {
  int fd = -1;
  std::string path;
  explicit MemoryFile(const char* name) {
    fd = memfd_create(name, 0);
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile input("image_fuzz_in"), output("image_fuzz_out");
  input.fill(data, size);

  gdi::ImageInfo info;
  const int32_t info_rc = gdi::read_image_info(input.path, &info);

  gdi::Surface image;
  const int32_t rc = gdi::decode_image(input.path, image);
  if (rc != gdi::kImageOk) {
    check(rc < 0 && image.pixels.empty());
    return 0;
  }
  check(image.width > 0 && image.height > 0 &&
        image.pixels.size() == size_t(image.width) * size_t(image.height));
  // A file that decodes has a header that reads, and they agree on the size.
  check(info_rc == gdi::kImageOk && info.width == image.width && info.height == image.height);

  // More pixels than palette entries, so the 8-bit writer has to cut the colour space.
  const gdi::Surface small = gdi::scale(image, 23, 17);
  check(small.width == 23 && small.height == 17 && small.pixels.size() == 23 * 17);
  if (image.pixels.size() <= 65536) {
    const int colours = 1 + data[size - 1];
    const gdi::Indexed indexed = gdi::quantize(image, colours);
    check(!indexed.palette.empty() && indexed.palette.size() <= size_t(std::min(colours, 256)));
    check(indexed.index.size() == image.pixels.size());
    for (uint8_t i : indexed.index) check(i < indexed.palette.size());
  }
  for (int32_t bits : {8, 24}) {
    check(gdi::write_bmp(output.path, small, bits) == gdi::kImageOk);
    gdi::Surface back;
    check(gdi::decode_image(output.path, back) == gdi::kImageOk);
    check(back.width == 23 && back.height == 17);
  }
  // The thumbnail path: a JPEG may decode at a reduced scale here.
  check(gdi::make_thumb(input.path, output.path, 12, 9, 8, gdi::kFormatBmp) == gdi::kImageOk);
  return 0;
}
