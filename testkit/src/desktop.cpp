// A desktop with a window manager, and programs started on it, for tests.
#include "testkit/desktop.h"

// gtest before Xlib, whose macros (None, Bool) would break it
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/image.h"
#include "testkit/home.h"

namespace testkit {

namespace {

// Whether a window manager has said so on the root window (_NET_SUPPORTING_WM_CHECK).
bool manager_running(Display* d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  // A missing property also returns Success, with no items, so the count must be checked as well.
  bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                  &format, &n, &after, &data) == Success &&
               n == 1;
  if (data) XFree(data);
  return found;
}

std::string title_of(Display* d, Window w) {
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::string title;
  // The UTF-8 title is preferred, and the older WM_NAME is read when it is missing or empty. The
  // limit of 1024 counts 32-bit units, so up to 4096 bytes are read.
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) ==
          Success &&
      data && n) {
    title.assign(reinterpret_cast<char*>(data), n);
  } else {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  if (data) XFree(data);
  return title;
}

// Every mapped window below `w` that carries a title, depth first.
void titled_windows(Display* d, Window w, std::vector<std::pair<Window, std::string>>& out) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    // Skipping a window that is not viewable skips its whole subtree, which loses nothing: a
    // window below an unmapped one is not viewable either.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    std::string t = title_of(d, children[i]);
    if (!t.empty()) out.emplace_back(children[i], t);
    // A window manager usually puts a program's window inside a frame of its own, so titles have
    // to be looked for below the root's direct children.
    titled_windows(d, children[i], out);
  }
  if (children) XFree(children);
}

// Xlib's default handler ends the program on an error such as a window that has just gone.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

Desktop::Desktop() {
  if (server_.display().empty()) return;
  wm_ = fork();
  if (wm_ == 0) {
    // The manager is killed with its parent, even when the test program crashes and no destructor
    // runs.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("DISPLAY", server_.display().c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    // Reached only when the exec failed. _exit() keeps the child from running the test program's
    // exit handlers and flushing its copied buffers.
    _exit(127);
  }
  Display* d = XOpenDisplay(server_.display().c_str());
  bool up = d && wait_until([&] {
              int status;
              return manager_running(d) || waitpid(wm_, &status, WNOHANG) == wm_;
            });
  // The wait also ends when the child exits, so the manager is looked for once more.
  up = up && manager_running(d);
  if (up) {
    // The manager says so before its loop runs: it is ready once it has managed and
    // focused a window of ours, as it will the programs' windows.
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 40, 30, 0, 0, 0);
    XMapWindow(d, probe);
    XSync(d, False);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    // Each round repeats the request, since one sent before the manager listens would be lost, and
    // then checks whether the focus has arrived.
    up = wait_until([&] {
      // asked as a program asks (the manager may not give a new window the focus itself)
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = probe;
      e.xclient.message_type = active;
      e.xclient.format = 32;
      // Source 1 marks the request as coming from an ordinary application.
      e.xclient.data.l[0] = 1;
      // With these masks the server passes the message to the client that manages the root window.
      XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &e);
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Window focus = 0;
      int revert;
      XGetInputFocus(d, &focus, &revert);
      return focus == probe;
    });
    XDestroyWindow(d, probe);
    XSync(d, False);
  }
  if (d) XCloseDisplay(d);
  if (!up) ADD_FAILURE() << "the window manager did not start (is the openbox package installed?)";
}

Desktop::~Desktop() {
  if (wm_ > 0) {
    kill(wm_, SIGTERM);
    // Two seconds to end by itself, then a kill. The child is reaped either way, so no zombie is
    // left.
    if (!wait_until([&] { return waitpid(wm_, nullptr, WNOHANG) == wm_; },
                    std::chrono::seconds(2))) {
      kill(wm_, SIGKILL);
      waitpid(wm_, nullptr, 0);
    }
  }
}

Desktop& shared_desktop() {
  static Desktop desktop;
  return desktop;
}

Program::Program(const std::string& display, const std::string& program,
                 const std::vector<std::string>& args, const std::vector<std::string>& env) {
  // A bare name is taken from bin_dir(); a name with a slash is used as it stands.
  const std::string path =
      program.find('/') == std::string::npos ? (bin_dir() / program).string() : program;
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // what it starts goes with it
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZENTARO_DISPLAY", "x11", 1);
    // Applied after the two settings above, so a test can override them. The split is at the first
    // "=", so "A=b=c" sets A to "b=c"; an entry without one is skipped.
    for (const std::string& e : env) {
      const size_t eq = e.find('=');
      if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  if (pid_ > 0) setpgid(pid_, pid_);  // (whichever of the two runs first)
}

Program::~Program() {
  if (pid_ <= 0) return;
  // the program and what it started (a setup, a launcher it opened): asked to end, then made
  // to; the group outlives its first program while any of them runs
  kill(-pid_, SIGTERM);
  // Only the first program is killed here; the rest of its group gets more time below.
  if (!reaped_ && !ended(2000)) kill(pid_, SIGKILL);
  // Reaps the first program. As a zombie it would still count as a member of the group, and the
  // wait below would run to its time-out.
  ended(2000);
  // Signal 0 is not delivered; it only tests whether the group still has a process.
  wait_until([&] { return kill(-pid_, 0) != 0; }, std::chrono::milliseconds(2000));
  kill(-pid_, SIGKILL);
  if (!reaped_) waitpid(pid_, nullptr, 0);
}

bool Program::ended(int timeout_ms, int* status) {
  // A program whose fork failed counts as ended, and *status is left untouched.
  if (pid_ <= 0) return true;
  if (!reaped_) {
    // The single = is meant: it notes that the child is reaped, so later calls do not wait for a
    // process id that is no longer ours. The exit status stays in status_ for them.
    wait_until([&] { return waitpid(pid_, &status_, WNOHANG) == pid_ && (reaped_ = true); },
               std::chrono::milliseconds(timeout_ms));
  }
  if (reaped_ && status) *status = status_;
  return reaped_;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                const std::function<void()>& step) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so it gets at least one try even with a zero
  // time-out. The step runs before each test.
  for (;;) {
    if (step) step();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

unsigned long find_window(XClient& x, const std::string& title) {
  auto* d = static_cast<Display*>(x.handle());
  if (!d) return 0;
  auto old = XSetErrorHandler(ignore_errors);  // windows may go while the tree is walked
  std::vector<std::pair<Window, std::string>> all;
  titled_windows(d, DefaultRootWindow(d), all);
  // Brings in errors still on their way while the ignoring handler is in place; afterwards they
  // would reach the old one.
  XSync(d, False);
  XSetErrorHandler(old);
  // The title must match exactly. Of several windows with the same title, the first in tree order
  // is returned.
  for (const auto& [w, t] : all)
    if (t == title) return w;
  return 0;
}

std::vector<unsigned long> find_windows(XClient& x, const std::string& title) {
  std::vector<unsigned long> found;
  auto* d = static_cast<Display*>(x.handle());
  if (!d) return found;
  auto old = XSetErrorHandler(ignore_errors);
  std::vector<std::pair<Window, std::string>> all;
  titled_windows(d, DefaultRootWindow(d), all);
  XSync(d, False);
  XSetErrorHandler(old);
  for (const auto& [w, t] : all)
    if (t == title) found.push_back(w);
  return found;
}

std::vector<unsigned long> popup_windows(XClient& x) {
  auto* d = static_cast<Display*>(x.handle());
  std::vector<unsigned long> out;
  if (!d) return out;
  auto old = XSetErrorHandler(ignore_errors);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      // Menus and the like set override_redirect, so the window manager leaves them directly below
      // the root and no deeper search is needed.
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.override_redirect &&
          a.map_state == IsViewable)
        out.push_back(children[i]);
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XSetErrorHandler(old);
  return out;
}

bool choose_from_menu(XClient& x, int open_x, int open_y, unsigned button, int item_x, int item_y) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Taken before the click, so a popup that was already open is not mistaken for the new menu.
    const auto before = popup_windows(x);
    x.click(open_x, open_y, button);
    unsigned long menu = 0;
    platform::gdi::Surface last, now;
    const bool drawn = wait_until(
        [&] {
          for (unsigned long p : popup_windows(x))
            if (std::find(before.begin(), before.end(), p) == before.end()) menu = p;
          if (!menu || !x.screenshot(menu, now)) return false;
          // The menu counts as drawn when two pictures in a row are equal, so the first one can
          // never be enough. A change of size gives -1 from differing_pixels() and counts as
          // different.
          const bool same = !last.pixels.empty() && differing_pixels(last, now) == 0;
          last = now;
          return same;
        },
        std::chrono::seconds(10),
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    // No steady menu within ten seconds: the opening click is made again, up to three times in
    // all.
    if (!drawn) continue;
    x.click(item_x, item_y);
    // The menu's disappearance is the sign that the item took the click. One that stays fails the
    // test at once, without another attempt.
    if (!wait_until([&] { return !x.viewable(menu); }, std::chrono::seconds(10))) {
      ADD_FAILURE() << "the menu stayed after a click on its item at " << item_x << "," << item_y;
      return false;
    }
    return true;
  }
  // The titles on the screen go into the failure message, to show what was there instead of the
  // menu.
  std::string titles;
  for (const auto& t : window_titles(x)) titles += " \"" + t + "\"";
  ADD_FAILURE() << "no menu after three clicks at " << open_x << "," << open_y
                << "; windows:" << titles;
  return false;
}

std::vector<std::string> window_titles(XClient& x) {
  auto* d = static_cast<Display*>(x.handle());
  std::vector<std::string> out;
  if (!d) return out;
  auto old = XSetErrorHandler(ignore_errors);
  std::vector<std::pair<Window, std::string>> all;
  titled_windows(d, DefaultRootWindow(d), all);
  XSync(d, False);
  XSetErrorHandler(old);
  // Tree order is kept, and a title shared by several windows appears once for each.
  for (auto& [w, t] : all) out.push_back(t);
  return out;
}

bool save_png(const platform::gdi::Surface& picture, const std::string& path) {
  return platform::gdi::write_png(path, picture) == 0;
}

void keep_picture(const platform::gdi::Surface& picture, const std::string& name) {
  const char* folder = std::getenv("ZENTARO_TEST_SHOTS");
  // Nothing is written when the variable is unset or empty. The result of save_png() is dropped,
  // so a picture that cannot be saved does not fail the test.
  if (folder && *folder) save_png(picture, std::string(folder) + "/" + name + ".png");
}

void type_text(XClient& x, const std::string& text) {
  // Letters and digits are their own keysym names, and capitals go with Shift. Punctuation has to
  // be named, so a further mark needs its own case, as "minus" for '-'.
  for (char c : text) {
    switch (c) {
      case ':': x.chord({"Shift_L", "colon"}); break;
      case '\\': x.press_keysym("backslash"); break;
      case ' ': x.press_keysym("space"); break;
      case '.': x.press_keysym("period"); break;
      case '/': x.press_keysym("slash"); break;
      default:
        if (c >= 'A' && c <= 'Z')
          x.chord({"Shift_L", std::string(1, c).c_str()});
        else
          x.press_keysym(std::string(1, c).c_str());
    }
  }
}

long differing_pixels(const platform::gdi::Surface& a, const platform::gdi::Surface& b) {
  // Different sizes give -1, so a caller must test for equality with 0 rather than for "not above
  // 0".
  if (a.width != b.width || a.height != b.height) return -1;
  long n = 0;
  // The mask leaves out the top byte, alpha, so pictures that differ only there count as equal.
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if ((a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF)) ++n;
  return n;
}

}  // namespace testkit
