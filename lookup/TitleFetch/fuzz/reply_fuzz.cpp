// Any bytes as a CDDB server's reply: its status, the lines it lists, the match fields
// that would name a cache file, and the entry of a read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lookup/cddb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const int status = lookup::cddb::reply_status(reply);
  if (status < -1 || status > 999) __builtin_trap();
  for (std::string_view line : lookup::cddb::listed_lines(reply)) {
    const lookup::cddb::MatchFields m = lookup::cddb::match_fields(line);
    if (lookup::cddb::safe_match(m.category, m.disc_id)) {
      // A name that may reach the file system holds no separator, dot or form field.
      for (char c : m.category)
        if (c == '/' || c == '\\' || c == '.' || c == '&' || c == '=' || c == '+') __builtin_trap();
      if (m.disc_id.size() != 8) __builtin_trap();
    }
  }
  const std::string_view entry = lookup::cddb::entry_of(reply);
  if (entry.size() > reply.size()) __builtin_trap();
  lookup::cddb::parse_xmcd(lookup::cddb::as_utf8(entry));
  return 0;
}
