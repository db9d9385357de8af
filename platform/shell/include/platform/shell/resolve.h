// How the shell layer turns the paths it is given into files, and the folders of the
// desktop it maps the special folders to. The Win32-shaped calls of files.h and
// shellapi.h are built on these; other layers may call them for the same rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform::shell {

namespace fs = std::filesystem;

// The longest path a call accepts, in characters (MAX_PATH less its terminator).
inline constexpr size_t kMaxPathChars = 259;

// The absolute, normalised Windows form of `path` ("C:\Program Files", "C:\" at a root)
// after the rules of files.h; empty with `*error` set when it is refused.
std::string full_path(std::string_view path, DWORD* error);

// The native file `path` names, with the autostart folder's shortcut names mapped to
// their entries; nullopt with `*error` set when the path is refused. Wildcards are
// refused (ERROR_INVALID_NAME).
std::optional<fs::path> native_path(std::string_view path, DWORD* error);

// True when `name` matches the search pattern `pattern` ("*", "?", without regard to
// the case of ASCII letters; "*.*" matches every name).
bool wildcard_match(std::string_view pattern, std::string_view name);

// The user's XDG folders: $XDG_CONFIG_HOME/autostart (default ~/.config/autostart) and
// the desktop folder of user-dirs.dirs (default ~/Desktop). Neither is created here.
fs::path autostart_folder();
fs::path desktop_folder();
// The suite's private folder for temporary files ($ZENTARO_HOME/temp, mode 0700), made
// when missing.
fs::path temp_folder();

// The Win32 error for a system errno value.
DWORD error_from_errno(int e);
// ERROR_FILE_NOT_FOUND when the folder that would hold `native` exists, else
// ERROR_PATH_NOT_FOUND.
DWORD missing_error(const fs::path& native);
// A short English text for the errors the file calls give ("the path climbs above its
// drive's root", ...), for exceptions and messages.
const char* error_text(DWORD error);

}  // namespace platform::shell
