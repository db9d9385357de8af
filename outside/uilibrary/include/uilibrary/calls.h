// The call log of the UI library's stand-ins ($ZENTARO_HOME/outside/uilibrary/calls.log,
// one line per call: "<pid> <object> <dispid>(<arguments>) = <result>"; a text argument
// is quoted, an out argument shows as & followed by the value written to it), which
// tests read to see what the suite asked. A painter's line names its method by its slot
// (3, the one after IUnknown's), shows the bitmap painter's module by its name in quotes,
// style words in hexadecimal and the rectangle as
// (left, top, right, bottom), and its result as 0 or the failing HRESULT in hexadecimal.
//
// Switches for tests (DWORD values under HKCU kSwitchesKey):
//   "StartupResult"  the result of the UI library object's start-up call (default 0)
//   "ColourResult"   the result of the colour scheme's calls (default 0; when not 0
//                    the colour is not written)
// and under HKCU kAbsentKey, a nonzero DWORD named after an object ("UIFramePainter",
// "UIBitmapPainter", "UIButtonSkin", ... as the log names them) makes that object
// absent: creating it fails as for a class the library does not have.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/home.h"

namespace outside::uilibrary {

inline constexpr const char* kSwitchesKey = "Software\\Zentaro\\Outside\\UILibrary";
inline constexpr const char* kAbsentKey = "Software\\Zentaro\\Outside\\UILibrary\\Absent";

inline std::filesystem::path log_path() {
  return platform::home_dir() / "outside" / "uilibrary" / "calls.log";
}

// The logged calls, without the process ids.
inline std::vector<std::string> read_calls() {
  std::vector<std::string> lines;
  std::ifstream in(log_path());
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

}  // namespace outside::uilibrary
