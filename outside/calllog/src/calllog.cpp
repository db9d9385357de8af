/*
 * Keeps a text call log and a state file per component, each component in its own folder. Every
 * call that touches the files first takes that folder's lock and holds it until it returns, so
 * threads and processes take turns. Nothing is cached in memory: the files are the only shared
 * state.
 */
#include "outside/calllog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/fd.h"
#include "platform/home.h"

namespace outside {

namespace fs = std::filesystem;

namespace {

// Holds the component's lock (between processes and threads) while it lives.
class Lock {
 public:
  // Each Lock opens the file anew, and flock belongs to that opening, so threads of one process
  // exclude each other too. A second Lock on the same folder in one thread would wait for ever.
  explicit Lock(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    fd_.reset(::open((dir / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd_) ::flock(fd_.get(), LOCK_EX);
  }

 private:
  platform::UniqueFd fd_;  // closing it releases the lock
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

}  // namespace

fs::path component_dir(std::string_view component) {
  return platform::home_subdir("outside") / std::string(component);
}

void log_call(std::string_view component, const std::string& line) {
  const fs::path dir = component_dir(component);
  Lock lock(dir);
  // Declared after the lock, so the stream is flushed and closed before the lock is released.
  std::ofstream out(dir / "calls.log", std::ios::app);
  out << ::getpid() << ' ' << line << '\n';
}

std::vector<std::string> read_calls(std::string_view component, bool with_pid) {
  const fs::path dir = component_dir(component);
  Lock lock(dir);
  std::vector<std::string> lines;
  std::istringstream in(read_file(dir / "calls.log"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (!with_pid) {
      const size_t blank = line.find(' ');
      // "412 Open(1) = 0" gives "Open(1) = 0"; a line without a blank becomes an empty entry.
      line = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

void clear_calls(std::string_view component) {
  const fs::path dir = component_dir(component);
  Lock lock(dir);
  std::error_code ec;
  fs::remove(dir / "calls.log", ec);
}

std::string read_state(std::string_view component) {
  const fs::path dir = component_dir(component);
  Lock lock(dir);
  return read_file(dir / "state");
}

void write_state(std::string_view component, const std::string& text) {
  const fs::path dir = component_dir(component);
  Lock lock(dir);
  const fs::path tmp = dir / "state.tmp";
  {
    // The inner block closes the stream, so the text is written out before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::error_code ec;
  fs::rename(tmp, dir / "state", ec);
}

}  // namespace outside
