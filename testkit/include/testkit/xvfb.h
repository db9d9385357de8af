// A virtual X server for tests: Xvfb with no window manager, started with -displayfd (the
// server picks a free display number), stopped when the object goes. A test program keeps
// one for all its tests (shared_xvfb); a test that kills its server makes its own. Input
// goes in through XTest, pictures come out through XGetImage; every wait has a time-out.
#pragma once

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace testkit {

class Xvfb {
 public:
  Xvfb();  // fails the test (and leaves display() empty) when the server does not start
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }  // ":N"
  // Kills the server at once, as a crash would.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The test program's server, started on first use.
Xvfb& shared_xvfb();

// A client connection of the test's own to `display`.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool ok() const { return dpy_ != nullptr; }
  // The window's pixels as the server holds them (0xFF alpha); false when it has none.
  bool screenshot(unsigned long window, platform::gdi::Surface& out);
  // Whether the window exists and is mapped and viewable; where it lies on the root window.
  bool viewable(unsigned long window);
  bool geometry(unsigned long window, int* x, int* y, int* width, int* height);
  bool override_redirect(unsigned long window);
  // XTest: the pointer moved to the screen point and a button (1 left, 3 right) pressed
  // and released there; keys typed by keysym name ("a", "Return").
  void click(int x, int y, unsigned button = 1);
  void move(int x, int y);
  // The pointer moved to the screen point and a button pressed (or released) there: a drag
  // is a press, moves and a release.
  void press(int x, int y, unsigned button = 1);
  void release(int x, int y, unsigned button = 1);
  void type(const std::string& keysym_names);
  // Keys by keysym name ("Shift_L", "1") pressed in order and released in reverse.
  void chord(std::initializer_list<const char*> keysyms);
  // A key of keysym `name` pressed and released; a keysym the keyboard lacks is put on a
  // free key first, as a layout switch does.
  void press_keysym(const char* name);
  // The wheel turned at the screen point: `notches` away from the user (negative: towards).
  void wheel(int x, int y, int notches);
  // What a window manager sends when the user closes the window (WM_DELETE_WINDOW).
  void ask_to_close(unsigned long window);
  // A CARDINAL property of the root window, as a desktop sets it (none: deleted).
  void set_root_cardinals(const char* name, std::initializer_list<long> values);
  // The requests programs send the window manager (client messages to the root window),
  // from watch_root() on, as "NAME value..." with atoms by name.
  void watch_root();
  std::vector<std::string> root_requests();
  // The atoms of a window's atom-list property, by name.
  std::vector<std::string> atoms_of(unsigned long window, const char* property);
  // Moves and sizes another client's window, as a window manager does.
  void move_resize(unsigned long window, int x, int y, int width, int height);
  // A tiny system tray: owns the screen's tray selection and says so to the root window.
  // The windows asked to dock since, mapped by the tray at (x, y) onwards as trays do, each
  // at the minimum size it asks for (one pixel square when it asks none).
  void become_tray(int x, int y);
  std::vector<unsigned long> docked();
  std::string name_of(unsigned long window);
  // The keyboard focus: given to a window as a window manager or a click gives it, and where
  // it is now.
  void focus(unsigned long window);
  unsigned long focused();
  // A mapped window of this client (another program's), gone with the client.
  unsigned long own_window(int x, int y, int width, int height);
  // An atom-list property of the root window, as a window manager sets it (none: deleted).
  void set_root_atoms(const char* name, std::initializer_list<const char*> atoms);
  // A file manager's drag of a URI list (XDND) over `target` at screen point (x, y) and
  // dropped there; `settle` runs between the steps (the target answers meanwhile). What
  // the target said: accepted while over it, and in the end.
  struct DropAnswer {
    bool status = false, accepted_over = false;
    bool finished = false, accepted = false;
  };
  DropAnswer drop_uris(unsigned long target, int x, int y, const std::string& uri_list,
                       const std::function<void()>& settle);
  // Whether another client holds the pointer grabbed.
  bool pointer_grabbed();
  // The cursor the server shows now (premultiplied ARGB) and its hot spot.
  bool cursor_image(platform::gdi::Surface& out, int* hot_x, int* hot_y);
  // The picture of one of the server's cursor shapes (X cursor-font number), as the server
  // shows it over a window of its own made for the look at (x, y); the pointer is left there.
  bool shape_image(unsigned shape, int x, int y, platform::gdi::Surface& out, int* hot_x,
                   int* hot_y);
  void sync();
  // The connection itself (a Display*), for the test kit's other helpers.
  void* handle() const { return dpy_; }

 private:
  void* dpy_ = nullptr;
  unsigned long tray_ = 0;
  int tray_x_ = 0, tray_y_ = 0;
};

}  // namespace testkit
