// Xvfb and XTest for tests.
#include "testkit/xvfb.h"

// gtest before Xlib, whose macros (None, Bool) would break it
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testkit {

namespace {
// Milliseconds that poll() waits for each byte of the display number, not for the whole start.
constexpr int kStartTimeoutMs = 10000;

// Another program's window may go between two requests about it (a menu closing while it
// is looked at): the error that follows is an answer of "no such window", not a reason to
// end the test's process as Xlib's own handler does.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }
}  // namespace

// Starts a private server and learns its display number through a pipe. On any failure the test is
// marked failed and display_ stays empty, which XClient's constructor refuses to open.
Xvfb::Xvfb() {
  int fds[2];
  // Both ends are close-on-exec so that the server keeps neither by accident; a stray write end
  // held elsewhere would hide the end of file the loop below relies on.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // If the test process dies without running the destructor, the kernel kills the server too.
    // The setting survives the exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A duplicated descriptor does not inherit close-on-exec, so this copy stays open in the
    // server, and its number is what -displayfd is given.
    int fd = dup(fds[1]);  // without close-on-exec
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd_arg = std::to_string(fd);
    // With -displayfd the server picks a free display number itself, so parallel test runs do not
    // collide. -noreset keeps its state, such as root properties, when the last client
    // disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", fd_arg.c_str(), "-screen", "0", "1280x1024x24",
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and buffers copied from the test
    // process, and closing the pipe tells the parent that nothing will come.
    _exit(127);
  }
  // The parent must drop its write end first, or read() would never see end of file when the child
  // dies early.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  // the server writes its display number once it accepts connections
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads one byte at a time up to the newline: "9", "7", newline gives "97". A timeout, an error
  // or end of file also ends the loop, with whatever was read so far.
  while (poll(&p, 1, kStartTimeoutMs) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not start (is the xvfb package installed?)";
    // The child may still be running after a timeout, so it is killed and reaped here. After an
    // early exit this only reaps it.
    kill();
    return;
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  // asked to stop, the server removes its lock file and socket; a server that does not
  // stop within two seconds is killed
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // 200 polls with a 10 ms sleep after each make up the two seconds. WNOHANG returns at once
    // while the server still runs.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(10'000);
    }
  }
  kill();
}

// Ends the server without asking and reaps it, so no zombie stays. Setting pid_ to -1 makes a
// second call harmless, and no signal goes to a process number that may have been reused.
void Xvfb::kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

// The server starts on the first call and is stopped when the process exits. Tests that use it
// share one display, so windows and root properties left by one are seen by the next.
Xvfb& shared_xvfb() {
  static Xvfb server;
  return server;
}

// Opens a connection of its own, apart from that of the program under test. When that fails the
// test is marked failed but the object lives on with a null dpy_, which is why the methods check
// it before calling Xlib.
XClient::XClient(const std::string& display) {
  dpy_ = display.empty() ? nullptr : XOpenDisplay(display.c_str());
  if (!dpy_) ADD_FAILURE() << "cannot open display " << display;
  // Xlib's handler is replaced; one the process set itself (a presenter's) stays.
  const XErrorHandler set = XSetErrorHandler(nullptr);
  // Setting a null handler installs Xlib's default and returns the one in use; putting that back
  // returns the default. If the two are equal, nobody had set a handler. The handler is
  // process-wide and stays after this client is gone.
  const XErrorHandler xlib = XSetErrorHandler(set);
  if (set == xlib) XSetErrorHandler(ignore_x_errors);
}

XClient::~XClient() {
  if (dpy_) XCloseDisplay(static_cast<Display*>(dpy_));
}

// Copies the window's contents into out, row by row from the top. Returns false and leaves out
// untouched when the window is missing or not viewable, since XGetImage fails on an unmapped
// window.
bool XClient::screenshot(unsigned long window, platform::gdi::Surface& out) {
  auto* d = static_cast<Display*>(dpy_);
  XWindowAttributes a;
  if (!d || !window || !XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable)
    return false;
  XImage* img = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  // XGetImage also fails when part of the window lies off the screen, and then gives null.
  if (!img) return false;
  out.width = a.width;
  out.height = a.height;
  out.pixels.resize(static_cast<size_t>(a.width) * a.height);
  // Pixel (5, 2) of a window 100 wide goes to index 205. The server's pixel carries no usable
  // alpha, so the low 24 bits are kept and alpha is set to opaque.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      out.pixels[static_cast<size_t>(y) * a.width + x] =
          0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFF);
  XDestroyImage(img);
  return true;
}

// True only for a mapped window that is a direct child of the root; one nested inside another
// window gives false even when it can be seen.
bool XClient::viewable(unsigned long window) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d || !window) return false;
  // asked among the root's children first: a destroyed window is no error then
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  bool found = false;
  // The child list is allocated by Xlib and is null when the root has no children.
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) found = found || children[i] == window;
    if (children) XFree(children);
  }
  XWindowAttributes a;
  return found && XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable;
}

bool XClient::override_redirect(unsigned long window) {
  auto* d = static_cast<Display*>(dpy_);
  XWindowAttributes a;
  return d && window && XGetWindowAttributes(d, window, &a) && a.override_redirect;
}

// Gives the position relative to the root and the size without the border. The four pointers must
// not be null, and they are left unwritten when it returns false.
bool XClient::geometry(unsigned long window, int* x, int* y, int* width, int* height) {
  auto* d = static_cast<Display*>(dpy_);
  XWindowAttributes a;
  if (!d || !window || !XGetWindowAttributes(d, window, &a)) return false;
  Window child;
  // The x and y in the attributes are relative to the parent, so the window's own origin (0, 0) is
  // translated to the root instead.
  XTranslateCoordinates(d, window, a.root, 0, 0, x, y, &child);
  *width = a.width;
  *height = a.height;
  return true;
}

// Moves the pointer first, so that the button events go to whatever lies under (x, y).
void XClient::click(int x, int y, unsigned button) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay in
  // milliseconds, and CurrentTime is 0, so there is none.
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  // After the round trip the server has handled the input, but the program under test may not have
  // read its events yet.
  XSync(d, False);
}

// Leaves the button down until release() is called for the same button; move() calls in between
// make a drag.
void XClient::press(int x, int y, unsigned button) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XSync(d, False);
}

// Moves to (x, y) before letting go, so a drag can end there without a separate move().
void XClient::release(int x, int y, unsigned button) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

void XClient::move(int x, int y) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
}

// Presses and releases one key per character. It suits characters that are their own keysym name,
// such as letters and digits; others, like the space, have longer names and need press_keysym().
// No modifier is pressed.
void XClient::type(const std::string& keysym_names) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  for (char c : keysym_names) {
    KeyCode k = XKeysymToKeycode(d, XStringToKeysym(std::string(1, c).c_str()));
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
  }
  XSync(d, False);
}

// Presses a key by its keysym name, even one the keyboard layout lacks: such a keysym is first put
// on a spare keycode.
void XClient::press_keysym(const char* name) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  KeySym sym = XStringToKeysym(name);
  KeyCode k = XKeysymToKeycode(d, sym);
  // Keycode 0 means that no key carries this keysym.
  if (!k) {
    int lo = 0, hi = 0;
    XDisplayKeycodes(d, &lo, &hi);
    // Searches from the highest keycode down for one with no symbol in any column, and stops at
    // the first found.
    for (int code = hi; code >= lo && !k; --code) {
      int per = 0;
      KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(code), 1, &per);
      bool free = true;
      for (int i = 0; syms && i < per; ++i) free = free && syms[i] == NoSymbol;
      if (syms) XFree(syms);
      if (free) k = static_cast<KeyCode>(code);
    }
    // Without a spare keycode nothing is pressed.
    if (!k) return;
    XChangeKeyboardMapping(d, k, 1, &sym, 1);
    // The new mapping must be in place before the key event is sent. It is not undone afterwards.
    XSync(d, False);
  }
  XTestFakeKeyEvent(d, k, True, CurrentTime);
  XTestFakeKeyEvent(d, k, False, CurrentTime);
  XSync(d, False);
}

// Modifiers must come first in the list: {"Control_L", "c"} gives Control down, c down, c up,
// Control up.
void XClient::chord(std::initializer_list<const char*> keysyms) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  std::vector<KeyCode> codes;
  for (const char* k : keysyms) codes.push_back(XKeysymToKeycode(d, XStringToKeysym(k)));
  for (KeyCode k : codes) XTestFakeKeyEvent(d, k, True, CurrentTime);
  // Released in reverse order, so the modifiers are still held when the main key goes up.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
}

void XClient::wheel(int x, int y, int notches) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  // Core X reports the wheel as clicks of button 4 (up) and button 5 (down), one per notch. With
  // notches -3 button 5 is clicked three times; with 0 only the pointer moves.
  unsigned button = notches > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(notches); ++i) {
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
  }
  XSync(d, False);
}

// Sends the message a window manager sends when the user closes a window. The program decides what
// to do, so the window may still exist when this returns.
void XClient::ask_to_close(unsigned long window) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d || !window) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window, whatever events
  // it selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

// Replaces a CARDINAL list property on the root, as a window manager would publish one. An empty
// list removes the property rather than leaving it with no values.
void XClient::set_root_cardinals(const char* name, std::initializer_list<long> values) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  Atom a = XInternAtom(d, name, False);
  // For format 32 Xlib expects an array of long, even where long has 64 bits, so the values must
  // not be narrowed to 32-bit integers.
  std::vector<long> v(values);
  if (v.empty())
    XDeleteProperty(d, DefaultRootWindow(d), a);
  else
    XChangeProperty(d, DefaultRootWindow(d), a, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(v.data()), static_cast<int>(v.size()));
  XSync(d, False);
}

// Call this before the program makes its requests, since root_requests() sees only what arrives
// after the selection. It plays the listening part of a window manager.
void XClient::watch_root() {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  // Requests to a window manager are sent to the root under the substructure masks. The notify
  // mask may be held by many clients, while the redirect mask is limited to one.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
}

// Takes the waiting client messages and gives each as text, for example "_NET_WM_STATE add
// _NET_WM_STATE_FULLSCREEN". It empties the connection's whole queue, so dock requests that
// docked() has not read yet are taken out as well.
std::vector<std::string> XClient::root_requests() {
  std::vector<std::string> out;
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return out;
  XSync(d, False);
  // An atom of 0, or one the server cannot name, is shown as its number.
  auto name = [d](long atom) {
    char* n = atom ? XGetAtomName(d, static_cast<Atom>(atom)) : nullptr;
    std::string s = n ? n : std::to_string(atom);
    if (n) XFree(n);
    return s;
  };
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != ClientMessage) continue;
    std::string m = name(static_cast<long>(e.xclient.message_type));
    // Any nonzero action reads as "add", and only the first of the two states a message can carry
    // is shown.
    if (m == "_NET_WM_STATE")
      m += std::string(e.xclient.data.l[0] ? " add " : " remove ") + name(e.xclient.data.l[1]);
    else if (m == "_NET_ACTIVE_WINDOW")  // the source and the window asked for
      m += " " + std::to_string(e.xclient.data.l[0]) + " of " + std::to_string(e.xclient.window);
    else
      m += " " + std::to_string(e.xclient.data.l[0]);
    out.push_back(m);
  }
  return out;
}

// Gives the names in an atom list property, at most 64 of them. A missing window, a missing
// property or one of another type gives an empty list.
std::vector<std::string> XClient::atoms_of(unsigned long window, const char* property) {
  std::vector<std::string> out;
  auto* d = static_cast<Display*>(dpy_);
  if (!d || !window) return out;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Format 32 data comes back as an array of long, which has the size of Atom, so it can be read
    // in place.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* n = XGetAtomName(d, atoms[i]);
      out.emplace_back(n ? n : "?");
      if (n) XFree(n);
    }
  }
  if (data) XFree(data);
  return out;
}

void XClient::move_resize(unsigned long window, int x, int y, int width, int height) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d || !window) return;
  XMoveResizeWindow(d, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d, False);
}

// Makes this client the system tray of screen 0. The tray window is not mapped; it serves to own
// the selection and to receive dock requests, which docked() answers.
void XClient::become_tray(int x, int y) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  Window root = DefaultRootWindow(d);
  tray_ = XCreateSimpleWindow(d, root, x, y, 200, 24, 0, 0, 0);
  // Kept because docked() places the icons on the root at these coordinates instead of moving them
  // into the tray window.
  tray_x_ = x;
  tray_y_ = y;
  Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
  // Ownership comes before the announcement, because a program that hears MANAGER looks up the
  // selection owner at once.
  XSetSelectionOwner(d, selection, tray_, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = root;
  e.xclient.message_type = XInternAtom(d, "MANAGER", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = static_cast<long>(selection);
  e.xclient.data.l[2] = static_cast<long>(tray_);
  // The broadcast reaches programs that started before there was a tray and wait for one.
  XSendEvent(d, root, False, StructureNotifyMask, &e);
  XSync(d, False);
}

// Handles the dock requests received since the last call and returns their icon windows in order
// of arrival. Slots are counted from 0 in each call.
std::vector<unsigned long> XClient::docked() {
  std::vector<unsigned long> out;
  auto* d = static_cast<Display*>(dpy_);
  if (!d || !tray_) return out;
  XSync(d, False);
  Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  XEvent e;
  while (XCheckTypedWindowEvent(d, tray_, ClientMessage, &e)) {
    // In a tray opcode message l[1] is the request, where 0 asks to dock, and l[2] is the icon's
    // window. Other messages to the tray window are dropped.
    if (e.xclient.message_type != opcode || e.xclient.data.l[1] != 0) continue;
    auto icon = static_cast<Window>(e.xclient.data.l[2]);
    // sized as trays size an icon: by the size it asks for, one pixel when it asks none
    XSizeHints hints{};
    long supplied = 0;
    int width = 1, height = 1;
    if (XGetWMNormalHints(d, icon, &hints, &supplied) && (hints.flags & PMinSize)) {
      width = std::max(1, hints.min_width);
      height = std::max(1, hints.min_height);
    }
    // Slots are 24 pixels apart: with tray_x_ 100 the third icon goes to 148.
    XMoveResizeWindow(d, icon, tray_x_ + 24 * static_cast<int>(out.size()), tray_y_,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapRaised(d, icon);
    out.push_back(icon);
  }
  XSync(d, False);
  return out;
}

// Reads the WM_NAME property; a window that is gone or has no name gives an empty string.
std::string XClient::name_of(unsigned long window) {
  auto* d = static_cast<Display*>(dpy_);
  char* name = nullptr;
  std::string out;
  if (d && window && XFetchName(d, window, &name) && name) out = name;
  if (name) XFree(name);
  return out;
}

// Finds out by trying to grab the pointer itself. The server refuses with AlreadyGrabbed only
// while another client holds it, so a grab by this same connection is not reported.
bool XClient::pointer_grabbed() {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return false;
  int got = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
  // A probe that succeeds is undone at once, or the program under test would lose its pointer
  // input.
  if (got == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  return got == AlreadyGrabbed;
}

// The window must be viewable for the server to accept it. Window 0 is not refused: it means None,
// and keys then go to no window.
void XClient::focus(unsigned long window) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
}

// Besides a window this can be 0 for no focus, or 1 (PointerRoot) when the focus follows the
// pointer.
unsigned long XClient::focused() {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return 0;
  Window w = 0;
  int revert;
  XGetInputFocus(d, &w, &revert);
  return w;
}

// Puts up a window belonging to the test, raised above the others. It lasts until this client
// closes its connection.
unsigned long XClient::own_window(int x, int y, int width, int height) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return 0;
  XSetWindowAttributes a{};
  // Override-redirect keeps a window manager from moving or decorating it; the field counts only
  // because CWOverrideRedirect is in the value mask.
  a.override_redirect = True;
  Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(d, w);
  XSync(d, False);
  return w;
}

// Like set_root_cardinals(), but for a list of atoms given by name; an empty list removes the
// property.
void XClient::set_root_atoms(const char* name, std::initializer_list<const char*> atoms) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return;
  Atom a = XInternAtom(d, name, False);
  std::vector<Atom> v;
  for (const char* n : atoms) v.push_back(XInternAtom(d, n, False));
  if (v.empty())
    XDeleteProperty(d, DefaultRootWindow(d), a);
  else
    XChangeProperty(d, DefaultRootWindow(d), a, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(v.data()), static_cast<int>(v.size()));
  XSync(d, False);
}

// Plays the source side of an XDND drag: enter, position, drop, with x and y in root coordinates.
// settle must be callable and has to let the target handle its events, since its answers are only
// collected between the calls.
XClient::DropAnswer XClient::drop_uris(unsigned long target, int x, int y,
                                       const std::string& uri_list,
                                       const std::function<void()>& settle) {
  DropAnswer out;
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return out;
  Atom selection = XInternAtom(d, "XdndSelection", False),
       uris = XInternAtom(d, "text/uri-list", False);
  Atom status = XInternAtom(d, "XdndStatus", False),
       finished = XInternAtom(d, "XdndFinished", False);
  Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The source owns the selection before the target hears of the drag, so the target can ask for
  // the data at any time.
  XSetSelectionOwner(d, selection, source, CurrentTime);
  auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XSync(d, False);
  };
  // the target's answers, and the list given when it asks
  auto serve = [&] {
    XSync(d, False);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.window == source &&
          e.xclient.message_type == status) {
        out.status = true;
        // Bit 0 of l[1] says whether the target would take a drop at this point.
        out.accepted_over = e.xclient.data.l[1] & 1;
      } else if (e.type == ClientMessage && e.xclient.window == source &&
                 e.xclient.message_type == finished) {
        out.finished = true;
        out.accepted = e.xclient.data.l[1] & 1;
      } else if (e.type == SelectionRequest && e.xselectionrequest.owner == source) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        // Property None tells the requestor that the conversion is refused; this stays for any
        // type but text/uri-list.
        reply.xselection.property = None;
        if (r.target == uris) {
          // The data must be stored before the SelectionNotify is sent, as the requestor reads it
          // on that event.
          XChangeProperty(d, r.requestor, r.property, uris, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uri_list.data()),
                          static_cast<int>(uri_list.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XSync(d, False);
      }
    }
  };
  // The top byte holds protocol version 5. Bit 0 stays clear, which says that the types are listed
  // in the message itself.
  send("XdndEnter", 5L << 24, static_cast<long>(uris), 0, 0);
  // The position packs x into the high 16 bits and y into the low: (100, 50) becomes 6553650.
  send("XdndPosition", 0, static_cast<long>(x) << 16 | y, CurrentTime,
       static_cast<long>(XInternAtom(d, "XdndActionCopy", False)));
  settle();
  serve();
  send("XdndDrop", 0, CurrentTime, 0, 0);
  // The target may need several turns: it asks for the data, reads it, then reports that it is
  // finished. After four rounds without that, finished stays false.
  for (int round = 0; round < 4 && !out.finished; ++round) {
    settle();
    serve();
  }
  XDestroyWindow(d, source);
  XSync(d, False);
  return out;
}

// Gives the cursor now shown on the screen, whichever client set it, with its hot spot. The
// outputs are written only on success.
bool XClient::cursor_image(platform::gdi::Surface& out, int* hot_x, int* hot_y) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return false;
  XFixesCursorImage* c = XFixesGetCursorImage(d);
  if (!c) return false;
  out.width = c->width;
  out.height = c->height;
  // Each pixel sits in an unsigned long, so the values are converted one by one; a plain memory
  // copy would be wrong where long has 64 bits.
  out.pixels.assign(c->pixels,
                    c->pixels + static_cast<size_t>(c->width) * c->height);  // longs of ARGB
  *hot_x = c->xhot;
  *hot_y = c->yhot;
  XFree(c);
  return true;
}

// Gives the image of a standard cursor font shape as this server draws it, which can be compared
// with cursor_image() over the program's window. The pointer is left at (x + 4, y + 4).
bool XClient::shape_image(unsigned shape, int x, int y, platform::gdi::Surface& out, int* hot_x,
                          int* hot_y) {
  auto* d = static_cast<Display*>(dpy_);
  if (!d) return false;
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.cursor = XCreateFontCursor(d, shape);
  // An input-only window paints nothing but still has a cursor, and the pointer in the middle of
  // its 8 by 8 area makes the server show it.
  Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, 8, 8, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWOverrideRedirect | CWCursor, &a);
  XMapRaised(d, w);
  XTestFakeMotionEvent(d, -1, x + 4, y + 4, CurrentTime);
  XSync(d, False);
  bool ok = cursor_image(out, hot_x, hot_y);
  XDestroyWindow(d, w);
  XFreeCursor(d, a.cursor);
  XSync(d, False);
  return ok;
}

// Waits until the server has handled all this client has sent.
void XClient::sync() {
  if (dpy_) XSync(static_cast<Display*>(dpy_), False);
}

}  // namespace testkit
