// Any bytes as an xmcd entry, through the cache file reader's path: decoded, parsed and
// put into the client's members.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lookup/TitleFetch.h"
#include "lookup/cddb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = lookup::cddb::as_utf8(bytes);
  if (!lookup::cddb::is_utf8(text)) __builtin_trap();
  const lookup::cddb::Entry e = lookup::cddb::parse_xmcd(text);
  // Nothing is made up: every title comes out of the text itself.
  for (const std::string& t : e.track_titles)
    if (t.size() > text.size()) __builtin_trap();
  static CTitleFetch client;
  client.ParseResult(text);
  if (client.m_trackTitles.size() != e.track_titles.size()) __builtin_trap();
  return 0;
}
