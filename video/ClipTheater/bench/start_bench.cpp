// How soon the Video CD player shows its window: from the program's start, as a user starts
// it on an installed home, to its first window mapped on the X server; beside it, in turn,
// run by run, a program that maps one window with Xlib and does nothing else. Each run is a
// whole new process, ended once its window is mapped; the wall time to the map is the
// case's time ("ratio"), the CPU time the process spent until then gives "cpu_ratio".
//   taskset -c 2 build/bin/ClipTheater_start_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "testkit/bench.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"

// after the test kit, whose headers Xlib's macros would break
#include <X11/Xlib.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The virtual X server, a client of ours watching the root window, and an installed home.
struct Desktop {
  testkit::Xvfb server;
  Display* display = nullptr;
  fs::path home;

  Desktop() {
    if (server.display().empty()) std::abort();
    display = XOpenDisplay(server.display().c_str());
    if (!display) std::abort();
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    home = testkit::make_temp_dir("zentaro-start");
    const std::vector<std::string> install = {(testkit::bin_dir() / "zentaro-install").string()};
    double cpu = 0;
    if (run(install, /*until_mapped=*/false, &cpu) < 0) std::abort();
    // the file types the settings program records on a user's first start (without them
    // the player starts that program instead)
    setenv("ZENTARO_HOME", home.c_str(), 1);
    platform::registry::set_machine_writable(true);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      std::abort();
    RegCloseKey(key);
  }
  ~Desktop() {
    XCloseDisplay(display);
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  // Starts `argv` on this desktop and home; the seconds until its first window is mapped
  // (then it is killed) or, with `until_mapped` false, until it ends; -1 when it failed.
  // `cpu` gets the CPU seconds the process spent.
  double run(const std::vector<std::string>& argv, bool until_mapped, double* cpu) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) && std::strncmp(*e, "ZENTARO_HOME=", 13) &&
          std::strncmp(*e, "ZENTARO_DISPLAY=", 16))
        env_text.emplace_back(*e);
    env_text.push_back("DISPLAY=" + server.display());
    env_text.push_back("ZENTARO_HOME=" + home.string());
    env_text.push_back("ZENTARO_DISPLAY=x11");
    std::vector<char*> envp, args;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = argv;
    for (auto& s : argv_text) args.push_back(s.data());
    args.push_back(nullptr);

    while (XPending(display)) {
      XEvent ignored;
      XNextEvent(display, &ignored);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    if (pid < 0) return -1;
    bool mapped = false;
    if (until_mapped) {
      const auto until = start + std::chrono::seconds(30);
      while (!mapped && std::chrono::steady_clock::now() < until) {
        if (!XPending(display)) {
          pollfd p{ConnectionNumber(display), POLLIN, 0};
          poll(&p, 1, 100);
        }
        while (!mapped && XPending(display)) {
          XEvent event;
          XNextEvent(display, &event);
          mapped = event.type == MapNotify;
        }
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (until_mapped) kill(pid, SIGKILL);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    auto s = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    *cpu = s(use.ru_utime) + s(use.ru_stime);
    if (until_mapped ? !mapped : !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return -1;
    return seconds;
  }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

void BM_PlayerFirstWindow(benchmark::State& state) {
  Desktop& d = desktop();
  const std::vector<std::string> player = {(testkit::bin_dir() / "ClipTheater").string()};
  const std::vector<std::string> xlib = {(testkit::bin_dir() / "xlib_first_window").string()};
  testkit::Paired wall, cpu;
  for (auto _ : state) {
    double reference_cpu = 0, player_cpu = 0;
    const double reference = d.run(xlib, true, &reference_cpu);
    const double seconds = d.run(player, true, &player_cpu);
    if (reference < 0 || seconds < 0) {
      state.SkipWithError("a program did not map a window");
      return;
    }
    wall.add(seconds, reference);
    cpu.add(player_cpu, reference_cpu);
    state.SetIterationTime(seconds);
  }
  wall.report(state);
  state.counters["reference_cpu_ms"] = cpu.reference_ms();
  state.counters["cpu_ratio"] = cpu.ratio();
}
BENCHMARK(BM_PlayerFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
