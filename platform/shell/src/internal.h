// What the shell layer's sources share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/files.h"

namespace platform::shell {

namespace fs = std::filesystem;

// native_path for a path already made full.
std::optional<fs::path> native_of_full(const std::string& full, DWORD* error);
// True when `folder` is the user's autostart folder.
bool is_autostart_folder(const fs::path& folder);

// The current directory (Windows form) and setting it; set answers the full path set,
// or empty with *error.
std::string current_directory();
std::string set_current_directory(std::string_view path, DWORD* error);

// One entry a search found.
struct Match {
  WIN32_FIND_DATAA data;
  fs::path native;  // the file the entry names
};

// The entries of a search pattern ("C:\cache\*.xmcd"), in the order of files.h. With
// `dots`, "." and ".." come first where Windows lists them. *folder receives the full
// Windows path of the searched folder. On failure the list is empty and *error set
// (a pattern that matches nothing is ERROR_FILE_NOT_FOUND).
std::vector<Match> find_matches(std::string_view pattern, bool dots, std::string* folder,
                                DWORD* error);

bool has_wildcard(std::string_view s);

// Characters (not bytes) of a UTF-8 path.
inline size_t path_chars(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Find data of an existing file from its status (following links); false when it does
// not exist.
bool find_data_of(const fs::path& native, std::string_view name, WIN32_FIND_DATAA* out);

// Copies a regular file through a temporary file beside the destination; ERROR_SUCCESS
// or the Win32 error.
DWORD copy_file(const fs::path& from, const fs::path& to, bool fail_if_exists);

// Writes `text` to `path` whole: through a temporary file in the same folder that
// replaces it, so a reader never sees half of it. ERROR_SUCCESS or the Win32 error.
DWORD write_file_atomically(const fs::path& path, std::string_view text);

// Sets the thread's last error and answers `result`.
template <typename T>
T fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

}  // namespace platform::shell
