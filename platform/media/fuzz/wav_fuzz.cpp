// The WAVE reader over any bytes: what it accepts has a sound format it can play, and
// reading it gives whole frames, as many as it said the file holds, and never more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../src/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::media::detail::WavReader;
  auto reader = WavReader::open([&](uint64_t offset, void* buf, size_t n) -> size_t {
    if (offset >= size) return 0;
    const size_t got = std::min<uint64_t>(n, size - offset);
    std::memcpy(buf, data + offset, got);
    return got;
  });
  if (!reader) return 0;
  const auto& f = reader->format();
  if (f.channels == 0 || f.channels > 8 || f.rate == 0) std::abort();
  std::vector<uint8_t> out;
  uint64_t total = 0;
  while (const size_t got = reader->read(out, 1000)) {
    if (got % f.bytes_per_frame() != 0 || got > 1000) std::abort();
    total += got;
    out.clear();
  }
  if (total != reader->size() || total > size * 2) std::abort();
  return 0;
}
