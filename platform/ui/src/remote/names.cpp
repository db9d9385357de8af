// Registered names: one file of names shared by every process of one ZENTARO_HOME, so a
// name has the same number everywhere.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/fd.h"
#include "platform/text.h"
#include "remote/remote.h"

namespace platform::ui::detail {

namespace {
std::mutex g_names_mu;                // guards g_names (and the file's use by this process)
std::map<std::string, UINT> g_names;  // lower-case name -> number
}  // namespace

UINT register_name(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = platform::text::to_lower_ascii(name);
  if (key.size() > 255 || key.find('\n') != std::string::npos ||
      key.find('\0') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard g(g_names_mu);
  if (auto it = g_names.find(key); it != g_names.end()) return it->second;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return 0;
  // One line per name, in order of first registration: line n is number 0xC000 + n.
  platform::UniqueFd file(::open((dir + "/names").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!file) return 0;
  const int fd = file.get();
  ::flock(fd, LOCK_EX);
  std::string all;
  char buf[8192];
  ssize_t r;
  off_t off = 0;
  while ((r = ::pread(fd, buf, sizeof buf, off)) > 0) {
    all.append(buf, static_cast<size_t>(r));
    off += r;
  }
  UINT number = 0;
  UINT line = 0;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) break;  // a torn last line is ignored and overwritten
    std::string entry = all.substr(pos, nl - pos);
    UINT num = 0xC000 + line;
    g_names[entry] = num;
    if (entry == key) number = num;
    ++line;
    pos = nl + 1;
  }
  if (!number) {
    if (0xC000 + line > 0xFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      std::string entry = key + "\n";
      if (::pwrite(fd, entry.data(), entry.size(), static_cast<off_t>(pos)) ==
          static_cast<ssize_t>(entry.size())) {
        number = 0xC000 + line;
        g_names[key] = number;
        if (::ftruncate(fd, static_cast<off_t>(pos + entry.size())) != 0) {
        }
      }
    }
  }
  ::flock(fd, LOCK_UN);
  return number;
}

}  // namespace platform::ui::detail

UINT RegisterWindowMessage(const char* name) { return platform::ui::detail::register_name(name); }
