// Starting the peer program and finding its windows, for the window tests.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/home.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"

namespace uitest {

// A started peer process; killed (if still running) and reaped on destruction.
class Peer {
 public:
  explicit Peer(std::vector<std::string> args) {
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "ui_test_peer").string();
    req.args.push_back(req.program);
    for (auto& a : args) req.args.push_back(a);
    proc_ = platform::kernel::start_process(req);
  }
  ~Peer() {
    if (proc_ && !proc_->wait(0)) kill();
  }
  pid_t pid() const { return proc_ ? proc_->pid() : -1; }
  platform::kernel::Process& process() { return *proc_; }
  void kill() {
    ::kill(pid(), SIGKILL);
    wait();
  }
  // Exit status (or 128 + signal).
  int wait() {
    proc_->wait(INFINITE);
    return static_cast<int>(proc_->exit_code());
  }

 private:
  std::shared_ptr<platform::kernel::Process> proc_;
};

// Window handles are published as DWORD values under HKCU\Software\ZentaroTest\<name>
// "hWnd", as the programs of the suite publish theirs.
inline void publish(const std::string& name, HWND h) {
  HKEY key = nullptr;
  std::string path = "Software\\ZentaroTest\\" + name;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  DWORD v = HandleToDword(h);
  RegSetValueExA(key, "hWnd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

inline HWND read_published(const std::string& name) {
  HKEY key = nullptr;
  std::string path = "Software\\ZentaroTest\\" + name;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  DWORD v = 0, type = 0, size = sizeof v;
  LONG r = RegQueryValueExA(key, "hWnd", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? DwordToHandle(v) : nullptr;
}

// Polls (real time, at most ~5 s) until `done` is true.
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

inline HWND lookup(const std::string& name) {
  HWND h = nullptr;
  eventually([&] { return (h = read_published(name)) != nullptr; });
  return h;
}

inline std::vector<std::string> read_log(const std::string& name) {
  std::vector<std::string> lines;
  std::ifstream f(platform::home_dir() / (name + ".log"));
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// A thread that owns windows and runs a message loop until WM_QUIT.
class LoopThread {
 public:
  explicit LoopThread(std::function<void()> setup) {
    std::promise<void> ready;
    auto fut = ready.get_future();
    thread_ = std::thread([this, setup, &ready] {
      tid_ = platform::ui::current_thread_id();
      setup();
      ready.set_value();
      platform::ui::run_message_loop();
    });
    fut.wait();
  }
  ~LoopThread() {
    PostThreadMessage(tid_, WM_QUIT, 0, 0);
    stop();
  }
  void stop() {
    if (thread_.joinable()) {
      PostThreadMessage(tid_, WM_QUIT, 0, 0);
      thread_.join();
    }
  }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  DWORD tid_ = 0;
};

}  // namespace uitest
