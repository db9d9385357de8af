// The disc descriptor parser over any text; what it accepts must survive a round trip
// and answer track queries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/media/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace media = platform::media;
  auto d = media::parse_descriptor(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!d) return 0;
  auto again = media::parse_descriptor(media::format_descriptor(*d));
  if (!again || again->tracks.size() != d->tracks.size() || again->cdtext != d->cdtext)
    std::abort();
  for (int t = 0; t <= 100; ++t) {
    d->track_start(t);
    d->track_length(t);
  }
  d->track_at(0);
  d->track_at(d->leadout);
  return 0;
}
