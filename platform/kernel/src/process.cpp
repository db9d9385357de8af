/*
 * Starts programs and lets callers wait for them, behind Win32 calls such as CreateProcessA. A
 * command line is split into arguments, the program name is resolved to a runnable file, and the
 * request goes to the current launcher, which can be swapped for one that only records. The
 * built-in launcher spawns the child and gives it a detached thread that reaps it and sets its
 * idle and ended state. That state changes under wait_mutex() and is announced through wait_cv().
 * A started program reports that it is idle by writing one byte to an inherited pipe.
 */
#include "platform/kernel/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "internal.h"
#include "platform/clock.h"
#include "platform/paths.h"

extern char** environ;

namespace platform::kernel {

namespace fs = std::filesystem;
using detail::wait_mutex;

namespace {
// The value has the form "fd:pid", for example "3:1234" for descriptor 3 and a launching process
// with pid 1234.
constexpr const char* kIdleVariable = "ZENTARO_INPUT_IDLE";
// Where a started program finds the write end of its idle pipe.
constexpr int kIdleFd = 3;
}  // namespace

// --- command lines --------------------------------------------------------------

std::vector<std::string> split_command_line(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0, n = s.size();
  auto blank = [&](size_t k) { return s[k] == ' ' || s[k] == '\t'; };
  while (i < n && blank(i)) ++i;
  // A line that is empty or all blanks gives no arguments at all, so callers must check before
  // they read element 0.
  if (i >= n) return out;
  // The program: quotes group, backslashes are plain.
  {
    std::string arg;
    bool quoted = false;
    for (; i < n; ++i) {
      if (s[i] == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && blank(i)) break;
      arg += s[i];
    }
    // Pushed even when empty: a line that starts with "" has an empty program name as element 0.
    out.push_back(std::move(arg));
  }
  for (;;) {
    while (i < n && blank(i)) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      if (!quoted && blank(i)) break;
      if (s[i] == '\\') {
        size_t count = 0;
        while (i < n && s[i] == '\\') ++count, ++i;
        if (i < n && s[i] == '"') {
          // Backslashes count as escapes only in front of a quote, and each pair there gives one.
          // Three and a quote give one backslash and a literal quote; two and a quote give one
          // backslash, and the quote then opens or closes a group.
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';
            ++i;
          }
          // an even count leaves the quote to the code below
        } else {
          arg.append(count, '\\');
        }
        continue;
      }
      if (s[i] == '"') {
        // Inside quotes a doubled quote is one literal quote, and the group stays open.
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += s[i++];
    }
    out.push_back(std::move(arg));
  }
  return out;
}

// Writes one argument so that split_command_line reads the same text back. The program name has
// its own rules there, hence the flag: its backslashes are never doubled.
static std::string quote_argument(const std::string& a, bool first) {
  if (first) {
    // The program cannot hold a quote; quotes only group.
    if (!a.empty() && a.find_first_of(" \t") == std::string::npos) return a;
    return "\"" + a + "\"";
  }
  // With no blank or quote in it the argument goes out as it is, since its backslashes cannot meet
  // a quote. An empty one needs the quotes, or it would vanish from the line.
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      // For one backslash and a quote, the loop has already written one and adds two here, so
      // three stand before the quote and read back as one backslash and a literal quote.
      out.append(backslashes + 1, '\\');  // the n already written, n more, and one for the quote
      out += '"';
      backslashes = 0;
      continue;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  out.append(backslashes, '\\');  // doubled before the closing quote
  out += '"';
  return out;
}

std::string join_command_line(const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    out += quote_argument(args[i], i == 0);
  }
  return out;
}

// --- programs -------------------------------------------------------------------

static bool runnable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// Tries the path as given and then without a trailing ".exe" in any case, so "tool.exe" also finds
// a native "tool". The name must be longer than the suffix, so a bare ".exe" is not cut to
// nothing.
static std::optional<std::string> with_exe_fallback(const fs::path& p) {
  if (runnable(p)) return p.string();
  std::string s = p.string();
  if (s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".exe") == 0) {
    fs::path q = s.substr(0, s.size() - 4);
    if (runnable(q)) return q.string();
  }
  return std::nullopt;
}

// A name with a separator or a drive letter is a path and is tried only there. A bare name is
// looked for beside this executable, then in the current directory, then along PATH, and the first
// runnable match wins.
std::optional<std::string> resolve_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  bool windows = name.find('\\') != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
  if (windows || name.find('/') != std::string_view::npos) {
    auto native =
        windows ? platform::path::to_native(name) : std::optional<fs::path>(fs::path(name));
    if (!native) return std::nullopt;
    return with_exe_fallback(*native);
  }
  std::vector<fs::path> dirs;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back(self.parent_path());
  dirs.push_back(fs::current_path(ec));
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view d = rest.substr(0, colon);
      if (!d.empty()) dirs.emplace_back(std::string(d));
      // The last entry has no colon after it. npos + 1 wraps to 0, so without this break nothing
      // would be removed and the loop would never end.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const auto& d : dirs)
    if (auto p = with_exe_fallback(d / std::string(name))) return p;
  return std::nullopt;
}

// --- processes ------------------------------------------------------------------

bool Process::wait(DWORD timeout_ms) {
  std::unique_lock lk(wait_mutex());
  auto done = [&] { return ended_; };
  // Checked before the timeout so that a zero timeout works as a poll: true for an ended process,
  // false otherwise, with no blocking.
  if (done()) return true;
  if (timeout_ms == 0) return false;
  return platform::clock().wait_for(lk, detail::wait_cv(), timeout_ms, done);
}

DWORD Process::wait_input_idle(DWORD timeout_ms) {
  std::unique_lock lk(wait_mutex());
  auto done = [&] { return idle_ || ended_; };
  bool r = done();
  if (!r && timeout_ms != 0)
    r = platform::clock().wait_for(lk, detail::wait_cv(), timeout_ms, done);
  if (!r) return WAIT_TIMEOUT;
  // Idle is tested before ended: a process that reported idle and has since exited still counts as
  // a success. One that ended without reporting gives WAIT_FAILED.
  if (idle_) return WAIT_OBJECT_0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return WAIT_FAILED;
}

DWORD Process::exit_code() {
  std::lock_guard g(wait_mutex());
  return exit_code_;
}

namespace {

// A spawned child. One thread per child watches for its end (a pidfd) and for its
// input-idle byte, then reaps it.
class SpawnedProcess final : public Process {
 public:
  explicit SpawnedProcess(pid_t pid) : pid_(pid) {}
  pid_t pid() const override { return pid_; }

  void watch(int pidfd, int idle_fd) {
    // The thread owns a reference, so the object lives until the child is reaped even if the
    // callers drop theirs. weak_self must be set before this call, or the lock yields null and the
    // thread has no object to work on.
    std::thread([self = std::static_pointer_cast<SpawnedProcess>(shared_from_this_()), pidfd,
                 idle_fd] {
      int idle = idle_fd;
      for (;;) {
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {idle, POLLIN, 0}};
        int r = poll(fds, idle >= 0 ? 2 : 1, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        // The idle pipe is handled before the pidfd: when a child writes its byte and exits at
        // once, both can be ready in one poll, and the byte must still be recorded.
        if (idle >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
          char b;
          ssize_t got = read(idle, &b, 1);
          if (got < 0 && errno == EINTR) continue;
          close(idle);
          // One byte or a hangup is all the pipe can tell. With -1 here the next poll covers the
          // pidfd alone; a closed pipe left in the set would wake it again and again.
          idle = -1;
          if (got == 1) {
            std::lock_guard g(wait_mutex());
            self->idle_ = true;
            detail::wait_cv().notify_all();
          }
        }
        if (fds[0].revents) break;
      }
      if (idle >= 0) close(idle);
      int status = 0;
      while (waitpid(self->pid_, &status, 0) < 0 && errno == EINTR) {
      }
      close(pidfd);
      std::lock_guard g(wait_mutex());
      // Both fields are set under one lock before the waiters wake, so whoever sees ended_ also
      // sees the final exit code.
      self->ended_ = true;
      // A child ended by a signal gets 128 plus the signal number, as in a shell: signal 9 gives
      // 137.
      self->exit_code_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                           : 128u + static_cast<DWORD>(WTERMSIG(status));
      detail::wait_cv().notify_all();
    }).detach();
  }

  std::weak_ptr<SpawnedProcess> weak_self;
  std::shared_ptr<SpawnedProcess> shared_from_this_() { return weak_self.lock(); }

 private:
  pid_t pid_;
};

class SpawningLauncher final : public Launcher {
 public:
  std::shared_ptr<Process> launch(const LaunchRequest& req) override {
    if (req.args.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    int idle[2];
    if (pipe2(idle, O_CLOEXEC) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The child finds the write end through the environment, with our pid so that a
    // grandchild that inherits the variable ignores it.
    std::vector<std::string> env_store;
    // Drops an inherited entry of the same name, so the child finds only the one added below. The
    // '=' test keeps variables whose names merely begin with it.
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, kIdleVariable, strlen(kIdleVariable)) != 0 ||
          (*e)[strlen(kIdleVariable)] != '=')
        env_store.emplace_back(*e);
    env_store.push_back(std::string(kIdleVariable) + "=" + std::to_string(kIdleFd) + ":" +
                        std::to_string(getpid()));
    std::vector<char*> envp;
    // The pointers lead into env_store, so it must be complete by now: a later push_back could
    // move the strings and leave envp dangling.
    for (auto& s : env_store) envp.push_back(s.data());
    envp.push_back(nullptr);
    // argv needs writable char pointers and the request is const, so the strings are copied. The
    // copy has to outlive posix_spawn.
    std::vector<std::string> args = req.args;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The program gets its standard streams and the idle pipe and nothing else: a
    // descriptor of this process that is not close-on-exec (a library's, a stream's)
    // must not live on in another program.
    posix_spawn_file_actions_adddup2(&fa, idle[1], kIdleFd);  // clears close-on-exec
    posix_spawn_file_actions_addclosefrom_np(&fa, kIdleFd + 1);
    if (!req.working_dir.empty())
      posix_spawn_file_actions_addchdir_np(&fa, req.working_dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // A spawned program inherits the signal mask of the calling thread. The empty set keeps
    // signals blocked here from staying blocked there.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, req.program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The parent must give up its write end, or the read end would never report a hangup after the
    // child closes its own.
    close(idle[1]);
    if (rc != 0) {
      close(idle[0]);
      // posix_spawn returns the error number itself, so rc is mapped here and errno is not
      // consulted.
      SetLastError(rc == ENOENT   ? ERROR_FILE_NOT_FOUND
                   : rc == EACCES ? ERROR_ACCESS_DENIED
                                  : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    auto p = std::make_shared<SpawnedProcess>(pid);
    p->weak_self = p;
    if (pidfd < 0) {
      // Without a pidfd the end is still seen: the idle pipe closes when the child
      // ends, and waitpid blocks until it does.
      pidfd = idle[0];
    }
    p->watch(pidfd, pidfd == idle[0] ? -1 : idle[0]);
    return p;
  }
};

// Stands for a program that was never started. It is idle and ended with code 0 from birth, so
// each wait on it returns at once and no thread is needed.
class RecordedProcess final : public Process {
 public:
  explicit RecordedProcess(pid_t pid) : pid_(pid) {
    ended_ = true;
    idle_ = true;
    exit_code_ = 0;
  }
  pid_t pid() const override { return pid_; }

 private:
  pid_t pid_;
};

SpawningLauncher g_spawner;
std::atomic<Launcher*> g_launcher{&g_spawner};

}  // namespace

std::shared_ptr<Process> RecordingLauncher::launch(const LaunchRequest& request) {
  std::lock_guard g(mu_);
  requests_.push_back(request);
  // The request is pushed first, so the first made-up pid is 0x40000001 and each later one is
  // higher by one.
  return std::make_shared<RecordedProcess>(static_cast<pid_t>(0x40000000 + requests_.size()));
}

std::vector<LaunchRequest> RecordingLauncher::requests() {
  std::lock_guard g(mu_);
  return requests_;
}

Launcher& launcher() { return *g_launcher.load(); }
// Null brings back the built-in launcher. The pointer is not owned, so a replacement must stay
// alive for as long as it is set.
void set_launcher(Launcher* l) { g_launcher.store(l ? l : &g_spawner); }

std::shared_ptr<Process> start_process(const LaunchRequest& request) {
  return launcher().launch(request);
}

void signal_input_idle() {
  static std::mutex mu;
  std::lock_guard g(mu);
  const char* v = std::getenv(kIdleVariable);
  if (!v) return;
  std::string value = v;
  // Removed on the first call, so later calls return early and programs started afterwards do not
  // inherit it.
  unsetenv(kIdleVariable);
  size_t colon = value.find(':');
  if (colon == std::string::npos) return;
  int fd = std::atoi(value.substr(0, colon).c_str());
  long parent = std::atol(value.c_str() + colon + 1);
  // Only the direct child of the process named in the variable may use the descriptor. In other
  // programs the same number could belong to an unrelated file.
  if (fd < 3 || parent != static_cast<long>(getppid())) return;
  if (fcntl(fd, F_GETFD) < 0) return;
  char b = 1;
  while (write(fd, &b, 1) < 0 && errno == EINTR) {
  }
  close(fd);
}

// Keeps the idle pipe out of whatever this program starts before it becomes idle.
__attribute__((constructor)) static void protect_idle_fd() {
  const char* v = std::getenv(kIdleVariable);
  if (!v) return;
  // atoi stops at the colon, so "3:1234" gives 3.
  int fd = std::atoi(v);
  if (fd >= 3) {
    int flags = fcntl(fd, F_GETFD);
    // The dup2 in the launcher left the descriptor open across exec, so the flag is set again
    // here, before main runs. The other descriptor flags are kept.
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// --- handles --------------------------------------------------------------------

namespace {
class ProcessObject final : public detail::Object {
 public:
  explicit ProcessObject(std::shared_ptr<Process> p) : p(std::move(p)) {}
  bool waitable() const override { return true; }
  // Takes no lock itself: ended_ is written under wait_mutex(), so the caller has to hold it.
  // Looking consumes nothing, and the handle stays signalled once the process has ended.
  detail::Take peek() override { return p->ended_ ? detail::Take::kYes : detail::Take::kNo; }
  std::shared_ptr<Process> p;
};
}  // namespace

HANDLE process_handle(std::shared_ptr<Process> p) {
  return detail::add_handle(std::make_shared<ProcessObject>(std::move(p)));
}

// Returns a shared reference, so the process object stays valid for the caller even if the handle
// is closed meanwhile. On null the last error is already set.
static std::shared_ptr<Process> process_of(HANDLE h) {
  auto o = detail::get_as<ProcessObject>(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o->p;
}

}  // namespace platform::kernel

using namespace platform::kernel;

namespace {

// The opener that runs for a program name (base name, any case, ".exe" optional), or
// null when the name is not one of the openers.
const char* opener_for(std::string_view program) {
  // Either separator ends the directory part: "C:\Windows\explorer.exe" becomes "explorer" and
  // runs xdg-open.
  size_t slash = program.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? program : program.substr(slash + 1));
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
    name.resize(name.size() - 4);
  if (strcasecmp(name.c_str(), "xdg-open") == 0 || strcasecmp(name.c_str(), "explorer") == 0)
    return "xdg-open";
  if (strcasecmp(name.c_str(), "xdg-email") == 0) return "xdg-email";
  return nullptr;
}

// The command line after its first word, without the blanks before it and without one
// pair of quotes around the whole of it.
std::string command_tail(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool quoted = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '"')
      quoted = !quoted;
    else if (!quoted && (s[i] == ' ' || s[i] == '\t'))
      break;
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string_view tail = s.substr(i);
  // The outer quotes go only when there are none between them. In "a" "b" the first and last
  // quotes belong to different arguments, so that tail is left whole.
  if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"' &&
      tail.substr(1, tail.size() - 2).find('"') == std::string_view::npos)
    tail = tail.substr(1, tail.size() - 2);
  return std::string(tail);
}

}  // namespace

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, void*, void*, BOOL, DWORD, void*,
                    LPCSTR current_directory, STARTUPINFOA*, PROCESS_INFORMATION* info) {
  std::vector<std::string> args = split_command_line(command_line ? command_line : "");
  std::string program_name;
  if (application && *application) {
    program_name = application;
    // With an application but no command line, the program still needs an argument 0, and its own
    // name serves.
    if (args.empty()) args.push_back(program_name);
  } else {
    if (args.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    program_name = args[0];
    // The openers take the rest of the line whole: a URL or address with blanks or
    // quotes written after them stays one argument.
    if (const char* opener = opener_for(program_name)) {
      program_name = opener;
      // command_line cannot be null here, because args was split from it and is not empty.
      std::string tail = command_tail(command_line);
      args.resize(1);
      if (!tail.empty()) args.push_back(std::move(tail));
    }
  }
  LaunchRequest req;
  auto program = resolve_program(program_name);
  if (!program && !(application && *application) && command_line) {
    // An unquoted program path with blanks in it ("C:\Program Files\Kova\a.exe /x"):
    // each longer run of words up to a blank is tried in turn, and the first that names
    // a program is it; the rest of the line gives its arguments.
    std::string_view line = command_line;
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos && line[start] != '"') {
      // The path can reach no further than the first quote, since quoted text already belongs to
      // the arguments.
      const size_t end = std::min(line.find('"', start), line.size());
      // The first word alone has failed above, so the first candidate has two words. For
      // C:\Program Files\Kova\a.exe /x that is C:\Program Files\Kova\a.exe, which leaves " /x" for
      // the arguments.
      for (size_t blank = line.find_first_of(" \t", start); blank < end;
           blank = line.find_first_of(" \t", blank + 1)) {
        size_t stop = line.find_first_of(" \t", blank + 1);
        if (stop > end) stop = end;
        std::string candidate(line.substr(start, stop - start));
        if (auto found = resolve_program(candidate)) {
          program = found;
          // The "x" takes the place of the program, so the rest is split by the rules for
          // arguments; the candidate then replaces it.
          args = split_command_line("x " + std::string(line.substr(stop)));
          args[0] = std::move(candidate);
          break;
        }
        if (stop == end) break;
      }
    }
  }
  if (!program) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  req.program = *program;
  req.args = std::move(args);
  if (current_directory && *current_directory) {
    auto dir = platform::path::to_native(current_directory);
    if (!dir) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    req.working_dir = dir->string();
  }
  auto p = start_process(req);
  if (!p) return FALSE;
  if (info) {
    // Two separate handles on one process, and the caller closes both. The thread handle also
    // becomes signalled only when the whole process ends.
    info->hProcess = process_handle(p);
    info->hThread = process_handle(p);
    info->dwProcessId = static_cast<DWORD>(p->pid());
    info->dwThreadId = static_cast<DWORD>(p->pid());  // a program's main thread id is its pid
  }
  return TRUE;
}

UINT WinExec(LPCSTR command_line, UINT) {
  // CreateProcessA takes a writable buffer, hence the copy. A null line becomes an empty one and
  // fails there.
  std::string cmd = command_line ? command_line : "";
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                      &pi))
    return ERROR_FILE_NOT_FOUND;
  // Closing the handles does not stop the child; its watching thread holds its own reference and
  // still reaps it.
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // Callers of WinExec take a value above 31 as success.
  return 33;
}

void* ShellExecuteA(void*, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  auto result = [](INT v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); };
  if (verb && *verb && strcasecmp(verb, "open") != 0) return result(SE_ERR_NOASSOC);
  if (!file || !*file) return result(SE_ERR_FNF);
  auto program = resolve_program(file);
  if (!program) {
    // A file that exists but cannot run is a document: no program is associated.
    bool windows = std::strchr(file, '\\') || (file[0] && file[1] == ':');
    auto native =
        windows ? platform::path::to_native(file) : std::optional<fs::path>(fs::path(file));
    std::error_code ec;
    return result(native && fs::exists(*native, ec) ? SE_ERR_NOASSOC : SE_ERR_FNF);
  }
  LaunchRequest req;
  req.program = *program;
  req.args.push_back(file);
  if (parameters && *parameters) {
    // The first word is split by the program's quoting rules, so a dummy "x" takes that place and
    // is skipped when the arguments are added.
    auto tail = split_command_line(std::string("x ") + parameters);
    req.args.insert(req.args.end(), tail.begin() + 1, tail.end());
  }
  if (directory && *directory) {
    auto dir = platform::path::to_native(directory);
    if (!dir) return result(SE_ERR_PNF);
    req.working_dir = dir->string();
  }
  // Callers of ShellExecuteA take a value above 32 as success.
  return start_process(req) ? result(42) : result(SE_ERR_FNF);
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* code) {
  auto p = process_of(process);
  if (!p || !code) {
    // For a bad handle process_of has already set the error, so only a null code pointer is
    // reported here.
    if (p) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *code = p->exit_code();
  return TRUE;
}

DWORD WaitForInputIdle(HANDLE process, DWORD timeout_ms) {
  auto p = process_of(process);
  if (!p) return WAIT_FAILED;
  return p->wait_input_idle(timeout_ms);
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
