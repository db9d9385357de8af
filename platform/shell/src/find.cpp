/*
 * Runs file searches over native folders and presents the results as Win32 find data. find_matches
 * splits a pattern, lists the folder once, filters and sorts the entries, and returns them as a
 * finished list. FindFirstFileA stores that list under a new handle, FindNextFileA steps through
 * it, and FindClose frees it, so later changes in the folder do not show in a running search. The
 * table of searches is shared by all threads under g_find_mu.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "internal.h"
#include "platform/shell/resolve.h"
#include "platform/text.h"

namespace platform::shell {

namespace {

// Counts 100-nanosecond steps from 1601 and splits them into two 32-bit halves. The start of 1970
// becomes 11644473600 * 10000000 = 116444736000000000.
FILETIME filetime_of(const timespec& t) {
  constexpr int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
  const uint64_t v = static_cast<uint64_t>(
      (static_cast<int64_t>(t.tv_sec) + kEpochDifference) * 10000000 + t.tv_nsec / 100);
  return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Fills `out` from a status; `name` is what the search shows.
void fill(const struct stat& st, std::string_view name, const fs::path& native,
          WIN32_FIND_DATAA* out) {
  std::memset(out, 0, sizeof *out);
  DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Read-only means that this process may not write the file, which depends on the user and not
  // just on the mode bits.
  if (access(native.c_str(), W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..")
    attrs |= FILE_ATTRIBUTE_HIDDEN;
  out->dwFileAttributes = attrs;
  // struct stat's ctime is the last status change, so the creation time shown moves on a chmod,
  // for example.
  out->ftCreationTime = filetime_of(st.st_ctim);
  out->ftLastAccessTime = filetime_of(st.st_atim);
  out->ftLastWriteTime = filetime_of(st.st_mtim);
  // A folder's size stays 0 from the memset. A 5 GiB file splits into high 1 and low 1073741824.
  if (!S_ISDIR(st.st_mode)) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
  }
  // A longer name is cut to leave one byte, which the memset has already made the terminator.
  const size_t n = std::min(name.size(), sizeof out->cFileName - 1);
  std::memcpy(out->cFileName, name.data(), n);
}

std::string upper_key(std::string_view s) { return text::to_upper_ascii(s); }

// The canonical folders of the path `full` and of each folder above it: a folder link
// that leads to one of them would make a walk go round for ever.
std::vector<fs::path> ancestors_of(const std::string& full) {
  std::vector<fs::path> out;
  std::string p = full;
  for (;;) {
    DWORD error = 0;
    if (auto native = native_of_full(p, &error)) {
      std::error_code ec;
      fs::path c = fs::canonical(*native, ec);
      if (!ec) out.push_back(std::move(c));
    }
    // From "C:\a\b" the walk goes to "C:\a", then "C:\", and stops there. A folder that cannot be
    // resolved is left out and the walk goes on.
    if (p.size() <= 3) break;  // "X:\"
    size_t slash = p.find_last_of('\\');
    // A last backslash at index 2 belongs to the root, so it is kept: "C:\a" becomes "C:\" and not
    // "C:".
    p = slash <= 2 ? p.substr(0, 3) : p.substr(0, slash);
  }
  return out;
}

}  // namespace

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool find_data_of(const fs::path& native, std::string_view name, WIN32_FIND_DATAA* out) {
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return false;
  fill(st, name, native, out);
  return true;
}

std::vector<Match> find_matches(std::string_view pattern, bool dots, std::string* folder,
                                DWORD* error) {
  std::vector<Match> out;
  *error = ERROR_SUCCESS;
  if (pattern.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return out;
  }
  // Split into the folder and the name pattern: "C:\a\*.x", "C:*.x", "*.x".
  size_t cut = pattern.find_last_of("\\/");
  std::string_view dir, name;
  if (cut != std::string_view::npos) {
    dir = pattern.substr(0, cut + 1);
    name = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dir = pattern.substr(0, 2);
    name = pattern.substr(2);
  } else {
    name = pattern;
  }
  // Wildcards are accepted only in the last part of the pattern.
  if (has_wildcard(dir)) {
    *error = ERROR_INVALID_NAME;
    return out;
  }
  std::string full = full_path(dir.empty() ? std::string_view(".") : dir, error);
  if (full.empty()) return out;
  // One more character is counted for the separator, except at a root such as "C:\", which already
  // ends in one. "C:\a" with "*.x" counts 4 + 1 + 3 = 8.
  if (path_chars(full) + (full.size() == 3 ? 0 : 1) + path_chars(name) > kMaxPathChars) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return out;
  }
  auto native = native_of_full(full, error);
  std::error_code ec;
  if (!native || !fs::is_directory(*native, ec)) {
    *error = ERROR_PATH_NOT_FOUND;
    return out;
  }
  // Set before the remaining checks, so the caller learns the folder even when nothing matches.
  if (folder) *folder = full;
  // A pattern that ends in a separator, such as "C:\a\", names no entry.
  if (name.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return out;
  }
  const bool autostart = is_autostart_folder(*native);

  if (dots && full.size() > 3) {
    for (std::string_view dot : {std::string_view("."), std::string_view("..")}) {
      if (!wildcard_match(name, dot)) continue;
      Match m;
      m.native = dot == "." ? *native : native->parent_path();
      if (find_data_of(m.native, dot, &m.data)) out.push_back(std::move(m));
    }
  }
  // Marks where the real entries begin, so that sorting leaves "." and ".." in front.
  const size_t first_entry = out.size();
  std::vector<fs::path> ancestors;
  bool ancestors_known = false;
  // An error while listing ends the loop without an exception, and the entries found so far are
  // kept.
  for (fs::directory_iterator it(*native, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    std::string shown = entry.filename().string();
    // A backslash in a native name would read as a separator in a Windows path, so such an entry
    // cannot be shown.
    if (shown.find('\\') != std::string::npos || shown.size() > kMaxPathChars) continue;
    struct stat st;
    if (::stat(entry.c_str(), &st) != 0) continue;  // dangling, or a loop of links
    // In the autostart folder "Foo.desktop" is shown as "Foo.lnk", while `native` keeps the real
    // file. This comes before the match so that "*.lnk" finds it.
    if (autostart && S_ISREG(st.st_mode) && shown.size() > 8 &&
        text::equal_nocase(std::string_view(shown).substr(shown.size() - 8), ".desktop"))
      shown = shown.substr(0, shown.size() - 8) + ".lnk";
    if (!wildcard_match(name, shown)) continue;
    if (S_ISDIR(st.st_mode) && it->is_symlink(ec)) {
      // The list is built only when the first matching folder link turns up, and then reused for
      // the rest.
      if (!ancestors_known) {
        ancestors = ancestors_of(full);
        ancestors_known = true;
      }
      std::error_code cec;
      fs::path target = fs::canonical(entry, cec);
      if (cec || std::find(ancestors.begin(), ancestors.end(), target) != ancestors.end()) continue;
    }
    Match m;
    m.native = entry;
    fill(st, shown, entry, &m.data);
    out.push_back(std::move(m));
  }
  // Names that differ only in ASCII case compare equal, so their order among themselves is not
  // fixed.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first_entry), out.end(),
            [](const Match& a, const Match& b) {
              return upper_key(a.data.cFileName) < upper_key(b.data.cFileName);
            });
  if (out.empty()) *error = ERROR_FILE_NOT_FOUND;
  return out;
}

namespace {

struct FindState {
  std::vector<Match> matches;
  size_t next = 0;
};

// Guards the table, the handle counter and the position inside each search.
std::mutex g_find_mu;
std::map<uintptr_t, std::unique_ptr<FindState>>& find_states() {
  static auto* m = new std::map<uintptr_t, std::unique_ptr<FindState>>();  // lives to the end
  return *m;
}
// Search handles are numbers of their own, far from the kernel table's.
uintptr_t g_next_find = 0x5EA70000;

}  // namespace

}  // namespace platform::shell

using namespace platform::shell;

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !data) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  DWORD error = 0;
  auto state = std::make_unique<FindState>();
  // The folder is read before the lock is taken, so a slow listing does not hold up other
  // searches.
  state->matches = find_matches(pattern, true, nullptr, &error);
  if (state->matches.empty())
    return fail(error ? error : ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  *data = state->matches[0].data;
  state->next = 1;
  std::lock_guard lock(g_find_mu);
  const uintptr_t id = g_next_find++;
  find_states().emplace(id, std::move(state));
  return reinterpret_cast<HANDLE>(id);
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!data) return fail(ERROR_INVALID_PARAMETER, FALSE);
  // Held until the entry is copied, so that a FindClose on another thread cannot free the state in
  // use.
  std::lock_guard lock(g_find_mu);
  auto it = find_states().find(reinterpret_cast<uintptr_t>(find));
  if (it == find_states().end()) return fail(ERROR_INVALID_HANDLE, FALSE);
  FindState& s = *it->second;
  // The handle stays valid after the last entry, and further calls give this same error until
  // FindClose.
  if (s.next >= s.matches.size()) return fail(ERROR_NO_MORE_FILES, FALSE);
  *data = s.matches[s.next++].data;
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  std::lock_guard lock(g_find_mu);
  if (find_states().erase(reinterpret_cast<uintptr_t>(find)) == 0)
    return fail(ERROR_INVALID_HANDLE, FALSE);
  return TRUE;
}
