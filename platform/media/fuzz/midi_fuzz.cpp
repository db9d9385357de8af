// The Standard MIDI File length reader over any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/media/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::media::midi_length_ms_of(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
