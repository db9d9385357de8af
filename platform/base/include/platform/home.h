// ZENTARO_HOME: the folder that holds everything of one user's suite (registry,
// databases, drive table, run-time objects, sockets).
#pragma once

#include <filesystem>

namespace platform {

// $ZENTARO_HOME, else $XDG_DATA_HOME/zentaro, else ~/.local/share/zentaro. Read once
// per call, so a test that changes the variable is seen at once.
std::filesystem::path home_dir();

// home_dir(), created (mode 0700) when missing. Throws std::filesystem::filesystem_error
// when it cannot be made.
std::filesystem::path ensure_home();

// A folder under the home, created (mode 0700) when missing: "run", "drives", ...
std::filesystem::path home_subdir(const char* name);

}  // namespace platform
