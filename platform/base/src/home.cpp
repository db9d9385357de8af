#include "platform/home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace fs = std::filesystem;

fs::path home_dir() {
  if (const char* z = std::getenv("ZENTARO_HOME"); z && *z) return fs::path(z);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "zentaro";
  const char* h = std::getenv("HOME");
  if (!h || !*h) {
    if (const passwd* pw = getpwuid(getuid())) h = pw->pw_dir;
  }
  return fs::path(h ? h : "/tmp") / ".local" / "share" / "zentaro";
}

static fs::path make_private_dir(const fs::path& p) {
  if (!fs::exists(p)) {
    fs::create_directories(p);
    ::chmod(p.c_str(), 0700);
  }
  return p;
}

fs::path ensure_home() { return make_private_dir(home_dir()); }

fs::path home_subdir(const char* name) { return make_private_dir(ensure_home() / name); }

}  // namespace platform
