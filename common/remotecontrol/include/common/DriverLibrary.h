// Driver libraries of the maker's hardware are found through the settings and loaded at
// run time. Only a path that names its file completely is loaded: a native absolute path
// ("/usr/lib/zentaro/libOutputSwitch.so") or a Windows one with its drive
// ("C:\Drivers\OutputSwitch.dll", "\\server\share\x.dll"); a bare or relative name, which
// a search would resolve, is refused.
#pragma once

#include <cctype>

#include "platform/cstring.h"

inline bool IsAbsoluteLibraryPath(const CString& path) {
  if (path.size() > 1 && path[0] == '/') return true;
  if (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      path[2] == '\\')
    return true;
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}
