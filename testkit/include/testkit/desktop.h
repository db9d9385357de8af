// A user's desktop for tests: a virtual X server with a window manager (openbox) on it, and
// the suite's programs started on it as a user starts them. Pictures come from the server
// (what a person sees), input goes in through XTest (testkit/xvfb.h's XClient).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "testkit/xvfb.h"

namespace testkit {

class Desktop {
 public:
  // Fails the test (and leaves display() empty) when the server or the window manager does
  // not start (is the openbox package installed?).
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  const std::string& display() const { return server_.display(); }

 private:
  Xvfb server_;
  pid_t wm_ = -1;
};

// The test program's desktop, started on first use.
Desktop& shared_desktop();

// A program of the build (by its name in the build's bin folder, or a path) started on the
// desktop as a user starts it: its windows shown on X, this test's ZENTARO_HOME, and the
// environment the test adds ("LANG=ja_JP.UTF-8"). When the object goes, it is stopped
// (SIGTERM, then SIGKILL) together with every program it started (its process group), even
// when it has ended itself: nothing it left running outlives the test.
class Program {
 public:
  Program(const std::string& display, const std::string& program,
          const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  pid_t pid() const { return pid_; }
  // Whether it has ended (waiting up to `timeout_ms`); its exit status then.
  bool ended(int timeout_ms = 0, int* status = nullptr);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs `step` until `done` holds, at most `timeout` (real time; a wait for another process).
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20),
                const std::function<void()>& step = {});

// The mapped top-level client window whose title (_NET_WM_NAME, else WM_NAME) is `title`,
// managed or not; 0 when none (yet).
unsigned long find_window(XClient& x, const std::string& title);
// Every such window (programs whose windows share a title).
std::vector<unsigned long> find_windows(XClient& x, const std::string& title);
// The mapped override-redirect windows on the root window (tool tips, menus, drop-down
// lists), top of the stack last.
std::vector<unsigned long> popup_windows(XClient& x);
// Opens a menu with a click of `button` at (x, y) and, once the server shows the new menu
// drawn (two equal looks), clicks its item at (item_x, item_y) and waits until the menu has
// gone. A click that opened nothing is repeated, as a person repeats it (three at most).
// False, with a failure that says what the screen held, when no menu came or it stayed.
bool choose_from_menu(XClient& x, int open_x, int open_y, unsigned button, int item_x, int item_y);
// The titles of every mapped client window, for messages.
std::vector<std::string> window_titles(XClient& x);
// Writes a picture as PNG (to look at what a test saw); false on failure.
bool save_png(const platform::gdi::Surface& picture, const std::string& path);
// Keeps what a test saw as "<name>.png" in the folder ZENTARO_TEST_SHOTS names, when set.
void keep_picture(const platform::gdi::Surface& picture, const std::string& name);
// Types `text` with XTest as a user types it (letters, digits, blanks, ':', '\', '.', '/').
void type_text(XClient& x, const std::string& text);
// The number of pixels that differ between two pictures of one size (-1: sizes differ).
long differing_pixels(const platform::gdi::Surface& a, const platform::gdi::Surface& b);

}  // namespace testkit
