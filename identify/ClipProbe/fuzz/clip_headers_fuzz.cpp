// Every header parser of the media file probe over the same bytes.
#include <cstddef>
#include <cstdint>

#include "identify/clip_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace c = identify::clip;
  c::MemorySource src(data, size);
  using Parse = int (*)(const c::ByteSource&, c::ProbeResult&);
  static const Parse kParsers[] = {c::parse_aiff, c::parse_au,         c::parse_wave,
                                   c::parse_avi,  c::parse_cdda,       c::parse_midi_title,
                                   c::parse_qt_atoms, c::parse_mpeg};
  for (Parse parse : kParsers) {
    c::ProbeResult r;
    parse(src, r);
  }
  int table[4][16];
  c::fill_bitrate_table(table);
  c::mpeg_audio_sync_marker(table, data, size, 3);
  return 0;
}
