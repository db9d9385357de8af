/*
 * Orders GUIDs field by field, so they can key sorted containers, and turns them into braced text
 * and back.
 */
#include "platform/com/guid.h"

#include <cstdio>
#include <tuple>

bool operator<(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
  if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
  if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
  return std::memcmp(a.Data4, b.Data4, 8) < 0;
}

namespace platform::com {

std::string guid_to_string(const GUID& g) {
  // The text is 38 characters and a terminator, so 40 bytes hold it.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool guid_from_string(std::string_view text, GUID* out) {
  GUID g{};
  if (!detail::parse_guid(text, g)) return false;
  // Written only after a full parse.
  if (out) *out = g;
  return true;
}

}  // namespace platform::com
