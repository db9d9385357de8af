/*
 * Gives a test a fresh temporary directory as ZENTARO_HOME for the lifetime of one object, then
 * restores the earlier value and deletes the directory.
 */
#include "testkit/home.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testkit {

namespace fs = std::filesystem;

fs::path make_temp_dir(const char* prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
  // mkdtemp writes the final name over the X characters, so the string must be writable and is the
  // result.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return fs::path(tmpl);
}

TempHome::TempHome() : path_(make_temp_dir("zentaro-home")) {
  if (const char* p = std::getenv("ZENTARO_HOME")) {
    previous_ = p;
    had_previous_ = true;
  }
  setenv("ZENTARO_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (had_previous_)
    setenv("ZENTARO_HOME", previous_.c_str(), 1);
  else
    unsetenv("ZENTARO_HOME");
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path bin_dir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return self.parent_path();
}

}  // namespace testkit
