// ZENTARO_HOME: the folder that holds everything of one user's suite (registry,
// databases, drive table, run-time objects, sockets).
#pragma once

#include <filesystem>

namespace platform {

// $ZENTARO_HOME, else $XDG_DATA_HOME/zentaro, else ~/.local/share/zentaro. Read once
// per call, so a test that changes the variable is seen at once.
std::filesystem::path home_dir();

// home_dir(), created (mode 0700) when missing; an existing one that other users may
// enter is made 0700, with a message. Throws std::filesystem::filesystem_error when it
// cannot be made.
std::filesystem::path ensure_home();

// A folder under the home, made or tightened like the home: "run", "drives", ...
std::filesystem::path home_subdir(const char* name);

// Creates `file` empty and readable by its user alone (mode 0600), so that a store opened
// on it next is private from its first byte. 0 when made; else the errno (EEXIST: it was
// there already and is left as it is).
int create_private_file(const std::filesystem::path& file);

}  // namespace platform
