// The shell's file operations on lists of paths, and the special folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"
#include "platform/shell/shellapi.h"

namespace platform::shell {
namespace {

// The paths of a double-zero-terminated list.
std::vector<std::string> split_list(LPCSTR list) {
  // The bytes "a", 0, "b", 0, 0 give {a, b}. The step of strlen + 1 lands on the next entry or on
  // the second zero, so a list without that second zero would be read past its end. A null list
  // counts as empty.
  std::vector<std::string> out;
  if (!list) return out;
  for (const char* p = list; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

struct Source {
  fs::path native;
  // For a source named without a wildcard this comes from lstat, so a link to a folder counts as a
  // file and is handled as the link itself.
  bool directory = false;
};

// The files a source path names: what its wildcard matches (no error when nothing), or
// the one file it names (which must exist).
DWORD expand(const std::string& entry, FILEOP_FLAGS flags, std::vector<Source>* out) {
  // Only the last component is searched for a wildcard. Results are appended to `out`, never
  // cleared, which lets copy_operation gather several entries in one list.
  const size_t cut = entry.find_last_of("\\/");
  const std::string_view last =
      cut == std::string::npos ? std::string_view(entry) : std::string_view(entry).substr(cut + 1);
  DWORD error = 0;
  if (has_wildcard(last)) {
    std::vector<Match> matches = find_matches(entry, false, nullptr, &error);
    if (matches.empty()) return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    for (Match& m : matches) {
      const bool dir = (m.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // FOF_FILESONLY filters wildcard matches only; a folder named outright is still taken.
      if (dir && (flags & FOF_FILESONLY)) continue;
      out->push_back({std::move(m.native), dir});
    }
    return ERROR_SUCCESS;
  }
  std::string full = full_path(entry, &error);
  if (full.empty()) return error;
  // A full path of three characters can only be a root such as "C:\". The test is made on the full
  // form, so "C:\a\.." is caught as well.
  if (full.size() == 3)
    return ERROR_ACCESS_DENIED;  // a drive's root is never copied or deleted whole
  auto native = native_of_full(full, &error);
  if (!native) return error;
  struct stat st;
  if (::lstat(native->c_str(), &st) != 0) return missing_error(*native);
  out->push_back({*native, S_ISDIR(st.st_mode)});
  return ERROR_SUCCESS;
}

DWORD delete_one(const Source& s) {
  std::error_code ec;
  if (s.directory) {
    fs::remove_all(s.native, ec);  // a link inside goes, never what it points to
    return ec ? error_from_errno(ec.value()) : ERROR_SUCCESS;
  }
  // unlink removes a link itself, not its target.
  return ::unlink(s.native.c_str()) == 0 ? ERROR_SUCCESS : error_from_errno(errno);
}

DWORD copy_one(const Source& s, const fs::path& to) {
  if (!s.directory) return copy_file(s.native, to, false);
  std::error_code ec;
  // Merges into a folder that is already there: files of the same name are overwritten and others
  // stay. Links are copied as links, so the copy does not follow them out of the tree.
  fs::copy(s.native, to,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing |
               fs::copy_options::copy_symlinks,
           ec);
  return ec ? error_from_errno(ec.value()) : ERROR_SUCCESS;
}

int delete_operation(const std::vector<std::string>& from, FILEOP_FLAGS flags) {
  // Each entry is expanded just before its files are deleted. The first error ends the run, and
  // what was deleted up to then stays deleted.
  for (const std::string& entry : from) {
    std::vector<Source> sources;
    if (DWORD e = expand(entry, flags, &sources)) return static_cast<int>(e);
    for (const Source& s : sources)
      if (DWORD e = delete_one(s)) return static_cast<int>(e);
  }
  return 0;
}

int copy_operation(const std::vector<std::string>& from, const std::vector<std::string>& to,
                   FILEOP_FLAGS flags) {
  if (to.empty()) return static_cast<int>(ERROR_INVALID_PARAMETER);
  DWORD error = 0;
  // Here from[i] pairs with to[i], so the lists must be equally long. A single source takes the
  // destination as its own new name; several matches of one wildcard go inside it under their own
  // names.
  if (flags & FOF_MULTIDESTFILES) {
    if (to.size() != from.size()) return static_cast<int>(ERROR_INVALID_PARAMETER);
    for (size_t i = 0; i < from.size(); ++i) {
      std::vector<Source> sources;
      if (DWORD e = expand(from[i], flags, &sources)) return static_cast<int>(e);
      auto dest = native_path(to[i], &error);
      if (!dest) return static_cast<int>(error);
      for (const Source& s : sources)
        if (DWORD e = copy_one(s, sources.size() == 1 ? *dest : *dest / s.native.filename()))
          return static_cast<int>(e);
    }
    return 0;
  }
  std::vector<Source> sources;
  // All entries are expanded before anything is copied, so a missing source stops the operation
  // with the destination untouched.
  for (const std::string& entry : from)
    if (DWORD e = expand(entry, flags, &sources)) return static_cast<int>(e);
  auto dest = native_path(to[0], &error);
  if (!dest) return static_cast<int>(error);
  std::error_code ec;
  // A single file copied to "b.txt" becomes that file unless a folder has the name. A folder "src"
  // copied to "new" ends up as "new/src", with "new" created first if needed. When a wildcard
  // matched nothing, no folder is created.
  const bool into_folder = fs::is_directory(*dest, ec) || sources.size() > 1 ||
                           (sources.size() == 1 && sources[0].directory);
  if (into_folder && !fs::is_directory(*dest, ec)) {
    fs::create_directories(*dest, ec);
    if (ec) return static_cast<int>(error_from_errno(ec.value()));
  }
  for (const Source& s : sources)
    if (DWORD e = copy_one(s, into_folder ? *dest / s.native.filename() : *dest))
      return static_cast<int>(e);
  return 0;
}

}  // namespace
}  // namespace platform::shell

using namespace platform::shell;

// Returns 0 on success and otherwise the error code itself. Only delete and copy are served, and
// pTo is read for copy alone.
int SHFileOperationA(SHFILEOPSTRUCTA* op) {
  if (!op) return static_cast<int>(ERROR_INVALID_PARAMETER);
  op->fAnyOperationsAborted = FALSE;
  const std::vector<std::string> from = split_list(op->pFrom);
  if (from.empty()) return static_cast<int>(ERROR_INVALID_PARAMETER);
  switch (op->wFunc) {
    case FO_DELETE: return delete_operation(from, op->fFlags);
    case FO_COPY: return copy_operation(from, split_list(op->pTo), op->fFlags);
    default: return static_cast<int>(ERROR_INVALID_FUNCTION);
  }
}

BOOL SHGetSpecialFolderPathA(void*, LPSTR path, int folder, BOOL create) {
  if (!path) return fail(ERROR_INVALID_PARAMETER, FALSE);
  fs::path native;
  switch (folder) {
    case CSIDL_STARTUP:
    case CSIDL_COMMON_STARTUP: native = autostart_folder(); break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
    case CSIDL_COMMON_DESKTOPDIRECTORY: native = desktop_folder(); break;
    default: return fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // The autostart folder is the suite's to write into: it is made whenever asked for.
  std::error_code ec;
  // The result of the creation is not looked at, because the is_directory test that follows
  // decides: it also catches a plain file standing under that name.
  if (create || folder == CSIDL_STARTUP || folder == CSIDL_COMMON_STARTUP)
    fs::create_directories(native, ec);
  if (!fs::is_directory(native, ec)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
  const std::string windows = platform::path::to_windows(native);
  if (path_chars(windows) > kMaxPathChars) return fail(ERROR_FILENAME_EXCED_RANGE, FALSE);
  std::memcpy(path, windows.c_str(), windows.size() + 1);
  return TRUE;
}
