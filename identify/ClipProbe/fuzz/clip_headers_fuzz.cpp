// One header parser family of the media file probe (CLIP_FAMILY names it) over any bytes.
#include <cstddef>
#include <cstdint>

#include "identify/clip_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace c = identify::clip;
  c::MemorySource src(data, size);
  c::ProbeResult r;
  c::CLIP_FAMILY(src, r);
#ifdef CLIP_MPEG
  int table[4][16];
  c::fill_bitrate_table(table);
  c::mpeg_audio_sync_marker(table, data, size, 3);
#endif
  return 0;
}
