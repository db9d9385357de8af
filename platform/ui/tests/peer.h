// Starting the peer program and finding its windows, for the window tests.
#pragma once

#include <signal.h>
#include <spawn.h>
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
#include "platform/ui.h"
#include "testkit/home.h"

extern char** environ;

namespace uitest {

// A started peer process; killed (if still running) and reaped on destruction.
class Peer {
 public:
  explicit Peer(std::vector<std::string> args) {
    std::string exe = (testkit::bin_dir() / "ui_test_peer").string();
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Peer() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  pid_t pid() const { return pid_; }
  void kill() {
    ::kill(pid_, SIGKILL);
    wait();
  }
  // Exit status (or 128 + signal).
  int wait() {
    if (reaped_) return status_;
    int st = 0;
    ::waitpid(pid_, &st, 0);
    reaped_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// Publication of window handles between the test and its peers.
inline void publish(const std::string& name, HWND h) {
  auto dir = platform::ensure_home();
  std::string tmp = (dir / (name + ".hwnd.tmp")).string();
  {
    std::ofstream f(tmp);
    f << HandleToDword(h) << "\n";
  }
  std::rename(tmp.c_str(), (dir / (name + ".hwnd")).c_str());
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
  eventually([&] {
    std::ifstream f(platform::home_dir() / (name + ".hwnd"));
    DWORD v = 0;
    if (f >> v && v) h = DwordToHandle(v);
    return h != nullptr;
  });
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
