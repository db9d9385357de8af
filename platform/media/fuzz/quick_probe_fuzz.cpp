// The file source's quick measure of MPEG program streams and MPEG audio files over any
// bytes: what it accepts has a finite length and at least one stream of sound or picture.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../src/file_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace media = platform::media;
  const media::detail::MemoryReader bytes(data, size);
  media::MediaInfo info;
  if (!media::detail::quick_probe(bytes, &info)) return 0;
  if (!std::isfinite(info.duration) || info.duration <= 0) std::abort();
  if (!info.has_audio() && !info.has_video()) std::abort();
  return 0;
}
