// The shell link reader over any bytes: a link either parses, with every text it
// answers taken from inside the bytes, or is refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/shellapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::shell::LinkInfo info;
  std::string error;
  if (platform::shell::parse_lnk(bytes, &info, &error)) {
    // A text decoded from n bytes is at most 3n bytes long (a one-byte half-width kana
    // becomes three bytes of UTF-8).
    const size_t limit = size * 3;
    if (info.target.size() > limit || info.working_dir.size() > limit ||
        info.arguments.size() > limit || info.description.size() > limit)
      std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
