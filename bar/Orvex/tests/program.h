// What the tests of the bar as a program share: starting the real programs of the build
// with their output kept, pumping this thread's messages while they run, and small
// registry helpers.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"

extern char** environ;

namespace bartest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where a window's client area lies in its frame: the border (as wide on the left, right
// and bottom) and the height above the client area (the caption and the top border).
struct FrameInsets {
  int border = 0;
  int caption = 0;
};
inline FrameInsets InsetsOf(HWND window) {
  RECT frame{}, client{};
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  const int border = static_cast<int>(frame.right - frame.left - client.right) / 2;
  return {border, static_cast<int>(frame.bottom - frame.top - client.bottom) - border};
}

// What the programs of this session play goes to `file` (raw samples, ALSA's file device),
// so a test hears what plays.
inline void SoundToFile(const fs::path& file) {
  platform::media::sound::Settings sound;
  sound.backend = platform::media::sound::Backend::Alsa;
  sound.alsa.config =
      "pcm.out { type file slave.pcm { type null } file \"" + file.string() + "\" format raw }\n";
  sound.alsa.playback = "out";
  sound.alsa.capture = "out";
  sound.alsa.mixer = "none";
  platform::media::sound::write_settings(sound);
}

inline void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Pumps this thread's messages until `done` (real time, `seconds` at most).
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A program of the build (or the one a full path names, started in `folder` when given),
// with its output kept in a file.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const fs::path& folder = {}) {
    out_ = testkit::make_temp_dir("orvex-child") / "output";
    std::vector<std::string> argv{
        fs::path(program).is_absolute() ? program : (testkit::bin_dir() / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    started_ = Clock::now();
    if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Pumps messages until the program ends; false when it does not end in time.
  bool Wait(double seconds = 20) {
    return PumpUntil([this] { return Ended(); }, seconds);
  }
  bool Ended() {
    if (ended_ || pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    seconds_ = std::chrono::duration<double>(Clock::now() - started_).count();
    return true;
  }
  int Exit() const { return exit_; }
  double Seconds() const { return seconds_; }
  pid_t Pid() const { return pid_; }
  std::string Output() const {
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path out_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_ = -1;
  double seconds_ = 0;
  Clock::time_point started_;
};

inline void SetDword(HKEY hive, const std::string& key, const char* name, DWORD value) {
  platform::registry::Key::create(hive, key).set_dword(name, value);
}
inline void SetString(HKEY hive, const std::string& key, const char* name, const std::string& v) {
  platform::registry::Key::create(hive, key).set_string(name, v);
}
inline DWORD GetDword(const std::string& key, const char* name, DWORD fallback = 0xFFFFFFFF) {
  return platform::registry::Key::open(HKEY_CURRENT_USER, key).get_dword(name).value_or(fallback);
}
inline std::string GetString(const std::string& key, const char* name) {
  return platform::registry::Key::open(HKEY_CURRENT_USER, key).get_string(name).value_or("(none)");
}

inline constexpr const char* kBarKey = "Software\\Kova Corporation\\Zentaro\\Orvex";
inline constexpr const char* kVpmKey = "Software\\Kova Corporation\\VPM\\Lock1";

// A window of the test's thread that keeps every message it gets.
class Recorder {
 public:
  Recorder() {
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = &Recorder::Proc;
      wc.lpszClassName = "OrvexTestRecorder";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowEx(0, "OrvexTestRecorder", "recorder", 0, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr);
    SetProp(hwnd_, "recorder", reinterpret_cast<HANDLE>(this));
  }
  ~Recorder() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

  struct Message {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::string data;  // a WM_COPYDATA's text
    ULONG_PTR tag = 0;
  };
  std::vector<Message> messages;

 private:
  static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Recorder*>(GetProp(h, "recorder"));
    if (self && msg >= WM_USER) {
      self->messages.push_back({msg, w, l});
      return 0;
    }
    if (self && msg == WM_COPYDATA) {
      auto* data = reinterpret_cast<COPYDATASTRUCT*>(l);
      self->messages.push_back(
          {msg, w, 0,
           std::string(static_cast<const char*>(data->lpData), data->cbData ? data->cbData - 1 : 0),
           data->dwData});
      return TRUE;
    }
    return DefWindowProc(h, msg, w, l);
  }
  HWND hwnd_ = nullptr;
};

}  // namespace bartest
