/*
 * Turns Windows-style or native path text into a full "X:\a\b" form and from there into a path of
 * the host's file system, and maps system errors to Windows codes and texts. Input goes through
 * full_path, which settles the drive, "." and "..", and then through native_of_full; native_path
 * joins the two. Relative input leans on one shared record of current directories, guarded by a
 * mutex and kept in step with the process's working folder. Path failures come back as an empty
 * result with the reason in the caller's DWORD. Wildcard matching and the lookup of the user's
 * folders stand beside this.
 */
#include "platform/shell/resolve.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "internal.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/text.h"

namespace platform::shell {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Applies the pieces of `rest` to `parts`; false when ".." climbs above the root.
bool apply_components(std::vector<std::string>& parts, std::string_view rest) {
  // For "a\.\b\..\c" on empty `parts`, the pieces a, ".", b, ".." and c leave {a, c}. `parts`
  // changes as the walk goes on, so after a false result it holds a half-applied path and must be
  // dropped.
  size_t i = 0;
  // A separator at the end brings i to rest.size(); substr accepts that position and gives an
  // empty piece, skipped like the one between doubled separators.
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view piece = rest.substr(i, j - i);
    if (piece == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.emplace_back(piece);
    }
    i = j + 1;
  }
  return true;
}

// No parts gives the bare root, such as "C:\", so the result has at least three characters.
// Callers of full_path rely on this: an empty string can only mean failure.
std::string compose(char drive, const std::vector<std::string>& parts) {
  std::string out{drive, ':', '\\'};
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  return out;
}

// The process's current directory, in Windows form, and each drive's own one.
struct CurrentDirs {
  std::mutex mu;
  std::string current;
  fs::path native;  // the working folder when `current` was taken
  // Index 0 is drive A. An empty entry means no directory is recorded for that drive, and
  // full_path then starts from its root.
  std::array<std::string, 26> per_drive;

  // Called with `mu` held. Follows the working folder when something else changed it.
  const std::string& get() {
    std::error_code ec;
    fs::path now = fs::current_path(ec);
    // Comparing with `native`, not with `current`, keeps the spelling stored by
    // set_current_directory while the process stays in that folder. The returned reference is good
    // only while `mu` is held, as a later call may rewrite the string.
    if (current.empty() || now != native) {
      current = platform::path::to_windows(now);
      native = now;
      per_drive[static_cast<size_t>(upper(current[0]) - 'A')] = current;
    }
    return current;
  }
};

CurrentDirs& current_dirs() {
  // Never deleted, so code that runs during static destruction can still lock the mutex.
  static auto* dirs = new CurrentDirs();  // lives to the end
  return *dirs;
}

fs::path user_home() {
  // An empty HOME counts as not set, and the password database is asked next.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/";
}

fs::path config_home() {
  // A relative XDG_CONFIG_HOME is ignored; its meaning would shift with the working folder.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
  return user_home() / ".config";
}

bool ends_with_nocase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && text::equal_nocase(s.substr(s.size() - tail.size()), tail);
}

}  // namespace

std::string full_path(std::string_view p, DWORD* error) {
  *error = ERROR_SUCCESS;
  if (p.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return {};
  }
  // The length is checked on the text as given and again on the result, because a short relative
  // path grows when the current directory is put in front of it.
  if (path_chars(p) > kMaxPathChars) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return {};
  }
  // This test must stand before the native branch: "//tmp/x" is refused as a network path and does
  // not pass for "/tmp/x".
  if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
    *error = ERROR_BAD_NETPATH;
    return {};
  }
  char drive = 0;
  std::vector<std::string> parts;
  std::string_view rest = p;
  if (p[0] == '/') {
    // A native path: normalised first, so that ".." cannot climb above "/" unseen.
    std::vector<std::string> native_parts;
    if (!apply_components(native_parts, p)) {
      *error = ERROR_INVALID_NAME;
      return {};
    }
    std::string native = "/";
    for (size_t k = 0; k < native_parts.size(); ++k) native += (k ? "/" : "") + native_parts[k];
    std::string w = platform::path::to_windows(native);
    // The drive letter comes from the converted path, and substr(2) below leaves what follows the
    // colon. `rest` is emptied because everything goes into `parts` here, so the common call
    // further down adds nothing.
    drive = w[0];
    rest = {};
    if (!apply_components(parts, std::string_view(w).substr(2))) {
      *error = ERROR_INVALID_NAME;
      return {};
    }
  } else if (p.size() >= 2 && is_letter(p[0]) && p[1] == ':') {
    drive = upper(p[0]);
    rest = p.substr(2);
    // With "D:\a" recorded for D, "D:b" starts from {a} and becomes "D:\a\b", while "D:\b" skips
    // this step and starts at the root.
    if (rest.empty() || !is_sep(rest[0])) {
      // "D:rel": relative to drive D's own current directory.
      CurrentDirs& dirs = current_dirs();
      std::lock_guard lock(dirs.mu);
      // Called for its effect: it brings the current drive's entry up to date before per_drive is
      // read.
      dirs.get();
      const std::string& base = dirs.per_drive[static_cast<size_t>(drive - 'A')];
      if (!base.empty()) apply_components(parts, std::string_view(base).substr(2));
    }
  } else {
    CurrentDirs& dirs = current_dirs();
    std::lock_guard lock(dirs.mu);
    const std::string& base = dirs.get();
    drive = upper(base[0]);
    // A single leading backslash means the root of the current drive: under "C:\a", "\x" gives
    // "C:\x" and "x" gives "C:\a\x".
    if (!is_sep(p[0])) apply_components(parts, std::string_view(base).substr(2));
  }
  if (!apply_components(parts, rest)) {
    *error = ERROR_INVALID_NAME;
    return {};
  }
  std::string out = compose(drive, parts);
  if (path_chars(out) > kMaxPathChars) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return {};
  }
  return out;
}

std::optional<fs::path> native_path(std::string_view p, DWORD* error) {
  // full_path lets wildcards through, so they are refused here, where one file is meant.
  if (p.find_first_of("*?") != std::string_view::npos) {
    *error = ERROR_INVALID_NAME;
    return std::nullopt;
  }
  std::string full = full_path(p, error);
  if (full.empty()) return std::nullopt;
  return native_of_full(full, error);
}

std::optional<fs::path> native_of_full(const std::string& full, DWORD* error) {
  auto native = platform::path::to_native(full);
  if (!native) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  *error = ERROR_SUCCESS;
  // A shortcut in the autostart folder is kept as the desktop's autostart entry.
  const std::string name = native->filename().string();
  // The name is tested first, so the folder is looked up only for a shortcut. "App.lnk" there
  // becomes "App.desktop"; a bare ".lnk" would leave no name and stays as it is.
  if (ends_with_nocase(name, ".lnk") && name.size() > 4 &&
      is_autostart_folder(native->parent_path()))
    return native->parent_path() / (name.substr(0, name.size() - 4) + ".desktop");
  return native;
}

bool is_autostart_folder(const fs::path& folder) {
  std::error_code ec1, ec2;
  // weakly_canonical resolves links in the part that exists and accepts a missing tail, so the
  // folder is recognised through a link and before it is created. An error on either side counts
  // as no match.
  fs::path a = fs::weakly_canonical(folder, ec1);
  fs::path b = fs::weakly_canonical(autostart_folder(), ec2);
  return !ec1 && !ec2 && a == b;
}

std::string windows_of(const fs::path& native) { return platform::path::to_windows(native); }

std::string set_current_directory(std::string_view path, DWORD* error) {
  // Both conversions run before the lock below is taken: full_path may lock the same mutex, which
  // one thread cannot lock twice.
  std::string full = full_path(path, error);
  if (full.empty()) return {};
  auto native = native_of_full(full, error);
  if (!native) return {};
  std::error_code ec;
  if (!fs::is_directory(*native, ec)) {
    *error = fs::exists(*native, ec) ? ERROR_DIRECTORY : missing_error(*native);
    return {};
  }
  CurrentDirs& dirs = current_dirs();
  std::lock_guard lock(dirs.mu);
  // The record is touched only after chdir succeeds, so a refusal leaves the old directory in
  // place. The change holds for the whole process, all threads included.
  if (::chdir(native->c_str()) != 0) {
    *error = error_from_errno(errno);
    return {};
  }
  dirs.current = full;
  // Asked from the system again, since a folder reached through a link is reported under its
  // resolved name. get() compares with that same answer and would otherwise overwrite `full`.
  dirs.native = fs::current_path(ec);
  dirs.per_drive[static_cast<size_t>(full[0] - 'A')] = full;
  return full;
}

std::string current_directory() {
  CurrentDirs& dirs = current_dirs();
  std::lock_guard lock(dirs.mu);
  return dirs.get();
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // One UTF-8 character at `i` of `s`: its length in bytes.
  auto char_len = [](std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
  };
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      // Steps over the whole character, so one "?" covers a letter of several bytes. Literal text
      // is compared byte by byte, ignoring case for ASCII letters only.
      n += char_len(name, n);
    } else if (p < pattern.size() && fold(pattern[p]) == fold(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching restarts behind it. For
      // "a*b" and "aab", the star first takes nothing, b fails against the second a, the star then
      // takes that a, and b matches.
      p = star + 1;
      resume += char_len(name, resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

fs::path autostart_folder() { return config_home() / "autostart"; }

fs::path desktop_folder() {
  // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
  std::ifstream in(config_home() / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DESKTOP_DIR=\"";
    if (line.compare(0, key.size(), key) != 0) continue;
    // The first line with the key decides: a missing closing quote or a value of another form ends
    // the search and gives the default folder.
    size_t end = line.find('"', key.size());
    if (end == std::string::npos) break;
    std::string value = line.substr(key.size(), end - key.size());
    // The slash is dropped too, because joining a path with an absolute right side would discard
    // the home folder.
    if (value.compare(0, 6, "$HOME/") == 0) return user_home() / value.substr(6);
    if (!value.empty() && value[0] == '/') return value;
    break;
  }
  return user_home() / "Desktop";
}

fs::path temp_folder() { return platform::home_subdir("temp"); }

DWORD error_from_errno(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD missing_error(const fs::path& native) {
  std::error_code ec;
  // With "/a" present, a missing "/a/f" gives ERROR_FILE_NOT_FOUND; a missing "/a/b/f" whose
  // folder "/a/b" is absent gives ERROR_PATH_NOT_FOUND.
  return fs::is_directory(native.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

const char* error_text(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return "no error";
    case ERROR_FILE_NOT_FOUND: return "the file does not exist";
    case ERROR_PATH_NOT_FOUND: return "the folder or drive does not exist";
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many files are open";
    case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case ERROR_INVALID_DATA: return "the data is damaged";
    case ERROR_BAD_FORMAT: return "the file is not in the expected format";
    case ERROR_NOT_SAME_DEVICE: return "a folder cannot move to another file system";
    case ERROR_NO_MORE_FILES: return "no more files";
    case ERROR_SHARING_VIOLATION: return "the file is in use";
    case ERROR_BAD_NETPATH: return "network paths are not supported";
    case ERROR_FILE_EXISTS: return "the file exists";
    case ERROR_INVALID_PARAMETER: return "a parameter is not valid";
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_INSUFFICIENT_BUFFER: return "the buffer is too small";
    case ERROR_INVALID_NAME:
      return "the name is not valid, or the path climbs above its drive's root";
    case ERROR_NEGATIVE_SEEK: return "a seek before the start of the file";
    case ERROR_DIR_NOT_EMPTY: return "the folder is not empty";
    case ERROR_ALREADY_EXISTS: return "the file or folder exists";
    case ERROR_FILENAME_EXCED_RANGE: return "the path is longer than 259 characters";
    case ERROR_DIRECTORY: return "not a folder";
    case ERROR_GEN_FAILURE: return "the device failed";
    default: return "the operation failed";
  }
}

}  // namespace platform::shell
