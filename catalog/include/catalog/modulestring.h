// A string of a catalogue server's own string table, in the form the servers keep it.
// (The servers that include this link platform_resources.)
#pragma once

#include <platform/cstring.h>
#include <platform/resources.h>
#include <platform/types.h>

namespace catalog {

// String `id` of `module`'s table into `out`; false when the table has no such string.
inline bool LoadModuleString(const char* module, UINT id, CString& out) {
  auto text = platform::res::find_string(module, id);
  if (!text) return false;
  out = *text;
  return true;
}

}  // namespace catalog
