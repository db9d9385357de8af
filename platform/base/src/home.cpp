#include "platform/home.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/log.h"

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

// The home and its folders are the user's alone: made 0700, and an existing one that
// others may enter is tightened to 0700 with a message (an earlier version, or a program
// that ran before the installation, may have left it open). One that belongs to another
// user is refused: its owner could put any file in it (a registry, a database).
static fs::path make_private_dir(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid != ::geteuid()) {
    log_error("home", "%s belongs to user %u, not to this user (%u): it is not used", p.c_str(),
              static_cast<unsigned>(st.st_uid), static_cast<unsigned>(::geteuid()));
    throw fs::filesystem_error("the folder belongs to another user", p,
                               std::error_code(EPERM, std::generic_category()));
  }
  if (::stat(p.c_str(), &st) != 0) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
      throw fs::filesystem_error("cannot make the folder", p,
                                 std::error_code(errno, std::generic_category()));
    ::chmod(p.c_str(), 0700);  // whatever the umask took away
  } else if (S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0) {
    const unsigned was = st.st_mode & 0777;
    if (::chmod(p.c_str(), 0700) == 0) {
      log_warning("home", "%s could be read by other users (mode %03o); it is now 0700", p.c_str(),
                  was);
    } else {
      static std::atomic<bool> told{false};
      if (!told.exchange(true))
        log_warning("home",
                    "%s can be read by other users (mode %03o) and cannot be made private: %s",
                    p.c_str(), was, std::strerror(errno));
    }
  }
  return p;
}

fs::path ensure_home() { return make_private_dir(home_dir()); }

fs::path home_subdir(const char* name) { return make_private_dir(ensure_home() / name); }

int create_private_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace platform
