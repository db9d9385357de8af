// The disc files that identification parses (AUTORUN.INF, INFO.CDP, SUB_INFO.xx) and the
// character correction of CD Extra texts, over any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "identify/disc_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace df = identify::disc_files;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  df::parse_autorun(bytes);
  for (int language = 0; language <= 2; ++language) df::cd_extra_language(bytes, language);
  const unsigned char pair[2] = {0x81, 0x40};
  df::cd_extra_items(bytes, 99, [&](int, int, std::string& text) {
    std::string copy = text;
    df::correct_string(reinterpret_cast<unsigned char*>(text.data()), 1, ' ', pair);
    df::correct_string(reinterpret_cast<unsigned char*>(copy.data()), 2, ' ', pair);
  });
  // The correction over the raw bytes, as a zero-terminated text.
  std::string text(bytes);
  df::correct_string(reinterpret_cast<unsigned char*>(text.data()), 2, ' ', pair);
  return 0;
}
