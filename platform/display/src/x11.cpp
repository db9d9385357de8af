// The X11 presenter. One thread owns the X connection; the window layer's notices (a
// top-level window shown, hidden, moved, destroyed, or drawn into) are queued for it and
// it wakes on an eventfd. Each shown top-level window gets an X window at its screen
// rectangle and one image of its size, in MIT-SHM when the server shares memory with us
// (plain XPutImage otherwise); what was drawn is copied from the window's surface into the
// image and only the damaged box is pushed. A lost connection is said once on stderr;
// from then on nothing is shown and nothing waits on the server.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend.h"
#include "platform/gdi/surface.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "platform/ui/pictures.h"
#include "platform/ui/queues.h"
#include "platform/ui/windows.h"
#include "x11_clipboard.h"
#include "x11_cursor.h"
#include "x11_dnd.h"
#include "x11_screen.h"
#include "x11_tray.h"

namespace platform::display::detail {

namespace {

// What the window layer tells the presenter thread; shared with the listeners so a notice
// in flight never reaches a presenter that is gone.
struct Inbox {
  enum Kind { damage, shown, hidden, moved, destroyed, captured, activated, cursor, sync, quit };
  struct Item {
    Kind kind;
    HWND top;
    RECT box;
    uint64_t ticket;
    HCURSOR cursor = nullptr;
  };
  std::mutex mu;
  std::condition_variable done_cv;
  std::deque<Item> items;                     // guarded by mu
  uint64_t next_ticket = 0, done_ticket = 0;  // guarded by mu
  bool dead = false;                          // guarded by mu
  bool quitting = false;                      // guarded by mu
  int wake_fd = -1;

  void put(Item item) {
    {
      std::lock_guard g(mu);
      if (dead) return;
      items.push_back(item);
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd, &one, sizeof one);
  }
};

// The cursor listener is a plain function: the running presenter's inbox is found here.
std::mutex g_cursor_mu;
std::weak_ptr<Inbox> g_cursor_inbox;  // guarded by g_cursor_mu
void on_cursor(HCURSOR cursor) {
  std::shared_ptr<Inbox> in;
  {
    std::lock_guard g(g_cursor_mu);
    in = g_cursor_inbox.lock();
  }
  if (in) in->put({Inbox::cursor, nullptr, RECT{}, 0, cursor});
}

// Protocol errors (a refused MIT-SHM attach) are recorded, never fatal.
std::atomic<int> g_last_error{0};
int on_x_error(Display*, XErrorEvent* e) {
  g_last_error = e->error_code;
  return 0;
}
// The default handler prints; the loss is said by the presenter itself.
int on_io_error(Display*) { return 0; }

// The code points of UTF-8 text (a bad byte is skipped).
std::vector<char32_t> code_points(const char* s, int n) {
  std::vector<char32_t> out;
  for (int i = 0; i < n;) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || i + len > n) {
      ++i;
      continue;
    }
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += len;
  }
  return out;
}

// Virtual keys beyond those the window layer names.
constexpr UINT kVkSpace = 0x20, kVkEnd = 0x23, kVkHome = 0x24, kVkInsert = 0x2D, kVkDelete = 0x2E;

// The virtual key of an unshifted keysym (0: none).
UINT vk_of_keysym(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(VK_F1 + (k - XK_F1));
  switch (k) {
    case XK_space: return kVkSpace;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Home: return kVkHome;
    case XK_End: return kVkEnd;
    case XK_Insert: return kVkInsert;
    case XK_Delete: return kVkDelete;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    // the signs' keys of a US keyboard
    case XK_semicolon: return 0xBA;
    case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    case XK_slash: return 0xBF;
    case XK_grave: return 0xC0;
    case XK_bracketleft: return 0xDB;
    case XK_backslash: return 0xDC;
    case XK_bracketright: return 0xDD;
    case XK_apostrophe: return 0xDE;
    default: return 0;
  }
}

// How often an idle presenter looks at our clipboard and tray icons, to show what changed.
constexpr int kClipboardLookMs = 250;

// The window manager's states we tell of, one bit each: topmost, maximised (both ways),
// minimised, full screen.
constexpr int kStates = 5;
constexpr unsigned kAbove = 1, kMaxVert = 2, kMaxHorz = 4, kHidden = 8, kFullScreen = 16;

// Whether the rectangle is exactly one of the window layer's monitors.
bool covers_monitor(const RECT& r) {
  MONITORINFO mi{};
  HMONITOR m = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
  return m && GetMonitorInfo(m, &mi) && EqualRect(&mi.rcMonitor, &r);
}

struct XWin {
  Window id = 0;
  XIC ic = nullptr;        // its input context, when there is an input method
  unsigned states = 0;     // what the window manager was told
  std::deque<RECT> asked;  // our moves whose ConfigureNotify has not come back yet
  int width = 0, height = 0;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  bool mapped = false;
  bool popup = false;  // override-redirect: takes no keyboard focus of its own
  bool damaged = false;
  RECT damage{};
};

RECT bounds(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

class X11 final : public Presenter {
 public:
  X11(Display* dpy, bool shm) : dpy_(dpy), use_shm_(shm), inbox_(std::make_shared<Inbox>()) {
    screen_ = DefaultScreen(dpy_);
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    root_ = RootWindow(dpy_, screen_);
    motif_hints_ = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    wm_protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    wm_state_ = XInternAtom(dpy_, "WM_STATE", False);
    net_wm_state_ = XInternAtom(dpy_, "_NET_WM_STATE", False);
    net_active_window_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
    net_supported_ = XInternAtom(dpy_, "_NET_SUPPORTED", False);
    const char* names[kStates] = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                  "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_STATE_FULLSCREEN"};
    for (int i = 0; i < kStates; ++i) state_atoms_[i] = XInternAtom(dpy_, names[i], False);
    // the desktop's input method (or Xlib's own, which composes dead keys) when the locale
    // has one: text comes from it, in any script
    if (XSupportsLocale() && XSetLocaleModifiers(""))
      im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
    inbox_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    clipboard_ = std::make_unique<X11Clipboard>(dpy_, root_);
    xscreen_ = std::make_unique<X11Screen>(dpy_, root_);
    tray_ = std::make_unique<X11Tray>(dpy_, root_, screen_);
    cursors_ = std::make_unique<X11Cursors>(dpy_, root_);
    dnd_ = std::make_unique<X11Dnd>(dpy_, root_);
    platform::ui::set_monitors(xscreen_->monitors());
    XSetIOErrorExitHandler(dpy_, &X11::on_lost, this);
    std::weak_ptr<Inbox> in = inbox_;
    platform::ui::set_damage_listener([in](HWND top, const RECT& box) {
      if (auto i = in.lock()) i->put({Inbox::damage, top, box, 0});
    });
    platform::ui::set_top_level_listener([in](HWND top, platform::ui::TopLevelChange c) {
      auto i = in.lock();
      if (!i) return;
      using C = platform::ui::TopLevelChange;
      Inbox::Kind k = c == C::shown       ? Inbox::shown
                      : c == C::hidden    ? Inbox::hidden
                      : c == C::moved     ? Inbox::moved
                      : c == C::captured  ? Inbox::captured
                      : c == C::activated ? Inbox::activated
                                          : Inbox::destroyed;
      i->put({k, top, RECT{}, 0});
    });
    {
      std::lock_guard g(g_cursor_mu);
      g_cursor_inbox = inbox_;
    }
    platform::ui::set_cursor_listener(on_cursor);
    // a cursor set before we started is shown; none set yet leaves the desktop's
    if (HCURSOR now = GetCursor()) inbox_->put({Inbox::cursor, nullptr, RECT{}, 0, now});
    thread_ = std::thread([this] { run(); });
  }

  ~X11() override {
    platform::ui::set_damage_listener(nullptr);
    platform::ui::set_top_level_listener(nullptr);
    platform::ui::set_cursor_listener(nullptr);
    {
      std::lock_guard g(inbox_->mu);
      inbox_->quitting = true;
      inbox_->items.push_back({Inbox::quit, nullptr, RECT{}, 0});
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(inbox_->wake_fd, &one, sizeof one);
    thread_.join();
    close(inbox_->wake_fd);
    platform::ui::set_monitors({});  // the headless screen again
  }

  bool alive() const override {
    std::lock_guard g(inbox_->mu);
    return !inbox_->dead;
  }

  bool sync(int timeout_ms) override {
    uint64_t ticket;
    {
      std::lock_guard g(inbox_->mu);
      if (inbox_->dead) return false;
      ticket = ++inbox_->next_ticket;
    }
    inbox_->put({Inbox::sync, nullptr, RECT{}, ticket});
    std::unique_lock lk(inbox_->mu);
    return inbox_->done_cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] {
      return inbox_->dead || inbox_->done_ticket >= ticket;
    }) && !inbox_->dead;
  }

  unsigned long window_of(HWND top) const override {
    std::lock_guard g(ids_mu_);
    auto it = ids_.find(top);
    return it == ids_.end() ? 0 : it->second;
  }

 private:
  static void on_lost(Display*, void* self) { static_cast<X11*>(self)->lost_ = true; }

  void run() {
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {inbox_->wake_fd, POLLIN, 0}};
    bool quit = false;
    while (!quit && !lost_) {
      std::deque<Inbox::Item> items;
      {
        std::lock_guard g(inbox_->mu);
        items.swap(inbox_->items);
      }
      uint64_t synced = 0;
      clipboard_->tick();
      tray_->tick();
      for (const auto& it : items) {
        switch (it.kind) {
          case Inbox::damage:
            if (auto w = find(it.top)) {
              w->damage = w->damaged ? bounds(w->damage, it.box) : it.box;
              w->damaged = true;
            }
            break;
          case Inbox::shown: show(it.top); break;
          case Inbox::hidden:
            if (auto w = find(it.top); w && w->mapped) {
              if (grabbed_ == it.top) grab(nullptr);
              XUnmapWindow(dpy_, w->id);
              w->mapped = false;
            }
            break;
          case Inbox::moved: move(it.top); break;
          case Inbox::destroyed: forget(it.top); break;
          case Inbox::captured: grab(it.top); break;
          case Inbox::activated:
            active_top_ = it.top;
            focus_to(it.top);
            break;
          case Inbox::cursor: show_cursor(it.cursor); break;
          case Inbox::sync: synced = std::max(synced, it.ticket); break;
          case Inbox::quit: quit = true; break;
        }
      }
      for (auto& [top, w] : wins_)
        if (w.damaged && w.mapped) push(top, w);
      // what the server sent before a sync's round trip is handled before the sync answers
      if (synced)
        XSync(dpy_, False);
      else
        XFlush(dpy_);
      // the keyboard leaving a window is known once the events that came with it are read
      for (;;) {
        while (!quit && !lost_ && XPending(dpy_)) {
          XEvent e;
          XNextEvent(dpy_, &e);
          if (e.type == MappingNotify) {  // another keyboard layout: our keys follow it
            XRefreshKeyboardMapping(&e.xmapping);
            continue;
          }
          if (im_ && XFilterEvent(&e, None))
            continue;  // the input method's (a dead key, a compose)
          if (e.type == Expose && tray_->handle(e)) continue;
          if (e.type == Expose)
            expose(e.xexpose);
          else if (e.type == ConfigureNotify)
            configured(e.xconfigure);
          else if (e.type == MapNotify || e.type == UnmapNotify)
            mapping_changed(e);
          else if (xscreen_->changed_by(e))
            platform::ui::set_monitors(xscreen_->monitors());
          else if (!clipboard_->handle(e) && !tray_->handle(e) && !dnd_->handle(e))
            input(e);
        }
        if (focus_out_.empty() || quit || lost_) break;
        focus_left();  // a round trip: what it reads is handled in the next pass
      }
      if (synced && !lost_) {
        std::lock_guard g(inbox_->mu);
        inbox_->done_ticket = std::max(inbox_->done_ticket, synced);
        inbox_->done_cv.notify_all();
      }
      if (quit || lost_) break;
      // woken now and then to see whether our clipboard changed
      if (poll(fds, 2, kClipboardLookMs) < 0) continue;
      if (fds[1].revents) {
        uint64_t n;
        [[maybe_unused]] ssize_t r = read(inbox_->wake_fd, &n, sizeof n);
      }
      // a hang-up or unread bytes: XPending reads them (and finds a lost connection)
      if (fds[0].revents & (POLLHUP | POLLERR)) XPending(dpy_);
    }
    if (lost_) {
      std::fprintf(stderr,
                   "zentaro: the X display connection was lost; windows are no longer shown\n");
      // Xlib refuses every call on a lost connection; only our own memory is released
      for (auto& [top, w] : wins_) release_image(w, false);
      {
        std::lock_guard g(ids_mu_);
        ids_.clear();
      }
      {
        std::lock_guard g(inbox_->mu);
        inbox_->dead = true;
        inbox_->items.clear();
        inbox_->done_cv.notify_all();
      }
      // wait for the owner to stop us: nothing more reaches the server
      pollfd wake{inbox_->wake_fd, POLLIN, 0};
      for (;;) {
        {
          std::lock_guard g(inbox_->mu);
          inbox_->items.clear();
          if (inbox_->quitting) break;
        }
        uint64_t n;
        if (poll(&wake, 1, -1) > 0) {
          [[maybe_unused]] ssize_t r = read(inbox_->wake_fd, &n, sizeof n);
        }
      }
      // Sends nothing on a lost connection; frees what Xlib holds for us.
      if (gc_) XFreeGC(dpy_, gc_);
      XCloseDisplay(dpy_);
      return;
    }
    for (auto& [top, w] : wins_) {
      release_image(w, true);
      if (w.ic) XDestroyIC(w.ic);
      XDestroyWindow(dpy_, w.id);
    }
    if (im_) XCloseIM(im_);
    if (gc_) XFreeGC(dpy_, gc_);
    clipboard_.reset();
    xscreen_.reset();
    tray_.reset();
    cursors_.reset();
    dnd_.reset();
    XCloseDisplay(dpy_);
  }

  XWin* find(HWND top) {
    auto it = wins_.find(top);
    return it == wins_.end() ? nullptr : &it->second;
  }

  void show(HWND top) {
    if (!IsWindowVisible(top)) return;  // hidden again since
    RECT r;
    if (!GetWindowRect(top, &r)) return;
    XWin& w = wins_[top];
    if (!w.id) {
      DWORD style = static_cast<DWORD>(GetWindowLong(top, GWL_STYLE));
      XSetWindowAttributes a{};
      // a popup without a caption is the window manager's business only when it fills a
      // monitor (a full-screen picture), so it gets the keyboard and stays above panels
      a.override_redirect =
          (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION && !covers_monitor(r) ? True
                                                                                         : False;
      a.background_pixmap = None;
      a.bit_gravity = NorthWestGravity;
      a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                     FocusChangeMask;
      w.popup = a.override_redirect == True;
      w.width = std::max(1, static_cast<int>(r.right - r.left));
      w.height = std::max(1, static_cast<int>(r.bottom - r.top));
      w.id = XCreateWindow(dpy_, root_, r.left, r.top, static_cast<unsigned>(w.width),
                           static_cast<unsigned>(w.height), 0, depth_, InputOutput, visual_,
                           CWOverrideRedirect | CWBackPixmap | CWBitGravity | CWEventMask, &a);
      // the frame is drawn by us: no decorations, and the position is ours
      long hints[5] = {2, 0, 0, 0, 0};
      XChangeProperty(dpy_, w.id, motif_hints_, motif_hints_, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(hints), 5);
      XSizeHints size{};
      size.flags = USPosition | USSize;
      size.x = r.left;
      size.y = r.top;
      size.width = w.width;
      size.height = w.height;
      XSetWMNormalHints(dpy_, w.id, &size);
      // the window manager's close asks us, as the close box does
      if (!w.popup) XSetWMProtocols(dpy_, w.id, &wm_delete_, 1);
      // files dragged from the desktop may be dropped on it
      if (!w.popup) dnd_->aware(w.id);
      if (im_ && !w.popup) {
        w.ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                         w.id, XNFocusWindow, w.id, nullptr);
        long wanted = 0;
        if (w.ic && !XGetICValues(w.ic, XNFilterEvents, &wanted, nullptr) && wanted)
          XSelectInput(dpy_, w.id, a.event_mask | wanted);
      }
      // an owned window is its owner's transient: the window manager keeps it over its owner
      // (a dialog does not go behind the window it belongs to when that is clicked)
      if (!w.popup) {
        XWin* owner = find(GetWindow(top, GW_OWNER));
        if (owner && owner->id && !owner->popup) XSetTransientForHint(dpy_, w.id, owner->id);
      }
      char title[256] = {};
      GetWindowText(top, title, sizeof title);
      XStoreName(dpy_, w.id, title);
      if (!gc_) gc_ = XCreateGC(dpy_, w.id, 0, nullptr);
      if (cursor_) XDefineCursor(dpy_, w.id, cursor_);
      std::lock_guard g(ids_mu_);
      ids_[top] = w.id;
    }
    tell_states(top, w);
    if (!w.mapped) {
      XMapRaised(dpy_, w.id);
      w.mapped = true;
      if (top == active_top_) focus_to(top);  // activated before it was shown
    }
    w.damage = RECT{0, 0, w.width, w.height};
    w.damaged = true;
  }

  void move(HWND top) {
    XWin* w = find(top);
    RECT r;
    if (!w || !GetWindowRect(top, &r)) return;
    int width = std::max(1, static_cast<int>(r.right - r.left));
    int height = std::max(1, static_cast<int>(r.bottom - r.top));
    XMoveResizeWindow(dpy_, w->id, r.left, r.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    w->asked.push_back(RECT{r.left, r.top, r.left + width, r.top + height});
    if (w->asked.size() > 16) w->asked.pop_front();  // the server did not tell of some
    tell_states(top, *w);
    if (width != w->width || height != w->height) {
      release_image(*w, true);
      w->width = width;
      w->height = height;
    }
    w->damage = RECT{0, 0, width, height};
    w->damaged = true;
  }

  // The window's states as the window manager's (EWMH): on a window not yet mapped, its
  // _NET_WM_STATE; on a shown one, asked of the window manager, which keeps the property.
  // Minimised is also an iconify request; a popup the manager does not see is left alone.
  void tell_states(HWND top, XWin& w) {
    if (w.popup) return;
    auto style = static_cast<DWORD>(GetWindowLong(top, GWL_STYLE));
    auto ex = static_cast<DWORD>(GetWindowLong(top, GWL_EXSTYLE));
    RECT r{};
    GetWindowRect(top, &r);
    unsigned want = ((ex & WS_EX_TOPMOST) ? kAbove : 0) |
                    ((style & WS_MAXIMIZE) ? kMaxVert | kMaxHorz : 0) |
                    ((style & WS_MINIMIZE) ? kHidden : 0) |
                    ((style & WS_CAPTION) != WS_CAPTION && covers_monitor(r) ? kFullScreen : 0);
    if (want == w.states) return;
    if (!w.mapped) {
      std::vector<Atom> list;
      for (int i = 0; i < kStates; ++i)
        if (want & (1u << i)) list.push_back(state_atoms_[i]);
      XChangeProperty(dpy_, w.id, net_wm_state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()),
                      static_cast<int>(list.size()));
    } else {
      for (int pass = 0; pass < 2; ++pass)  // what goes first, then what comes
        for (int i = 0; i < kStates; ++i) {
          unsigned bit = 1u << i;
          bool add = want & bit;
          if (((w.states ^ want) & bit) == 0 || add != (pass == 1)) continue;
          XEvent e{};
          e.xclient.type = ClientMessage;
          e.xclient.window = w.id;
          e.xclient.message_type = net_wm_state_;
          e.xclient.format = 32;
          e.xclient.data.l[0] = add ? 1 : 0;
          e.xclient.data.l[1] = static_cast<long>(state_atoms_[i]);
          e.xclient.data.l[3] = 1;  // asked by an ordinary program
          XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
      if ((want & kHidden) && !(w.states & kHidden)) XIconifyWindow(dpy_, w.id, screen_);
      if (!(want & kHidden) && (w.states & kHidden)) XMapRaised(dpy_, w.id);
    }
    w.states = want;
  }

  // A window manager moved or sized one of our windows: the window layer's window follows
  // (queued for its thread, which may be waiting on us). Our own moves coming back are not
  // news.
  void configured(const XConfigureEvent& c) {
    XWin* w = nullptr;
    HWND top = top_of(c.window, &w);
    if (!top || w->popup) return;
    RECT got{c.x, c.y, c.x + c.width, c.y + c.height};
    if (!c.send_event) {  // a real event is in the parent's coordinates (a manager's frame)
      int rx = 0, ry = 0;
      Window child;
      if (!XTranslateCoordinates(dpy_, c.window, root_, 0, 0, &rx, &ry, &child)) return;
      got = RECT{rx, ry, rx + c.width, ry + c.height};
    }
    auto mine = std::find_if(w->asked.begin(), w->asked.end(),
                             [&](const RECT& r) { return EqualRect(&r, &got); });
    if (mine != w->asked.end()) {
      w->asked.erase(w->asked.begin(), mine + 1);
      return;
    }
    RECT now;
    if (!GetWindowRect(top, &now) || EqualRect(&now, &got)) return;
    SetWindowPos(top, nullptr, got.left, got.top, got.right - got.left, got.bottom - got.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  }

  // The window manager minimised one of our shown windows (a key, a taskbar: it unmaps it)
  // or brought a minimised one back (it maps it again): the window hears it as the command
  // of its caption box (WM_SYSCOMMAND), so it lays itself out and paints as restored.
  void mapping_changed(const XEvent& e) {
    if (e.xany.send_event) return;  // a client's notice, not the server's
    XWin* w = nullptr;
    HWND top = top_of(e.type == MapNotify ? e.xmap.window : e.xunmap.window, &w);
    if (!top || w->popup || !w->mapped) return;  // hidden by us: not news
    const bool iconic = IsIconic(top);
    if (e.type == MapNotify && (iconic || (w->states & kHidden))) {
      w->states &= ~kHidden;
      if (iconic) PostMessage(top, WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (e.type == UnmapNotify && !iconic && iconified_by_manager(w->id)) {
      w->states |= kHidden;
      PostMessage(top, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
  }

  // Whether the window manager keeps the window as an icon (ICCCM WM_STATE IconicState).
  bool iconified_by_manager(Window id) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(dpy_, id, wm_state_, 0, 2, False, wm_state_, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count >= 1)
      iconic = reinterpret_cast<long*>(data)[0] == IconicState;
    if (data) XFree(data);
    return iconic;
  }

  // While a window of ours holds the capture, the pointer is grabbed for its X window, so
  // a press outside all of our windows (on the desktop) reaches it too, as on a captured
  // window of the window layer.
  void grab(HWND top) {
    XWin* w = top ? find(top) : nullptr;
    if (w && !w->mapped) w = nullptr;
    // A capture taken by a window the server does not show (a drag's hidden helper) keeps
    // the grab where it is: released, the pointer would go to whatever window it moves
    // over, and this process would hear neither the moves nor the release of its drag.
    if (top && !w && grabbed_) return;
    if (grabbed_ && (!w || grabbed_ != top)) XUngrabPointer(dpy_, CurrentTime);
    grabbed_ = nullptr;
    if (w &&
        XGrabPointer(dpy_, w->id, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
      grabbed_ = top;
  }

  // The process's one cursor is the cursor of each of its X windows: the server shows it
  // while the pointer is over any of them (or grabbed by one).
  void show_cursor(HCURSOR cursor) {
    Cursor c = cursors_->of(cursor);
    if (!c || c == cursor_) return;
    cursor_ = c;
    for (auto& [top, w] : wins_) XDefineCursor(dpy_, w.id, c);
  }

  // Our active window has the X keyboard focus: asked of an EWMH window manager, set by us
  // where there is none. Not for a minimised window: activated, it stays minimised (a
  // manager asked would bring it back). That is also a late activation: the one our
  // FocusIn asked for, taken by its thread after the manager had minimised the window.
  void focus_to(HWND top) {
    XWin* w = find(top);
    if (!w || !w->mapped || w->popup || focused_ == top) return;
    if ((w->states & kHidden) || IsIconic(top)) return;
    if (wm_activates()) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w->id;
      e.xclient.message_type = net_active_window_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 1;  // asked by an ordinary program
      e.xclient.data.l[1] = CurrentTime;
      XWin* now = focused_ ? find(focused_) : nullptr;
      e.xclient.data.l[2] = now ? static_cast<long>(now->id) : 0;
      XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
      XSetInputFocus(dpy_, w->id, RevertToParent, CurrentTime);
    }
  }

  bool wm_activates() {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool yes = false;
    if (XGetWindowProperty(dpy_, root_, net_supported_, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      yes = std::find(atoms, atoms + count, net_active_window_) != atoms + count;
    }
    if (data) XFree(data);
    return yes;
  }

  // Our windows that lost the X keyboard focus are made inactive unless it went to a window
  // of the same thread (whose FocusIn, read now or next, activates that one instead).
  void focus_left() {
    Window now = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &now, &revert);
    XWin* w = nullptr;
    HWND to = top_of(now, &w);
    DWORD to_thread = to && !w->popup ? GetWindowThreadProcessId(to, nullptr) : 0;
    for (HWND t : focus_out_)
      if (!to_thread || GetWindowThreadProcessId(t, nullptr) != to_thread)
        platform::ui::user_activate(t, false);
    focus_out_.clear();
  }

  // The X keyboard focus came to one of our windows or left it: the window's thread
  // activates it (for a window already active nothing happens); a window that lost it is
  // made inactive after this round of events unless another window of its thread took it.
  void focus_changed(const XFocusChangeEvent& e) {
    XWin* w = nullptr;
    HWND top = top_of(e.window, &w);
    if (!top || w->popup || e.mode == NotifyGrab || e.mode == NotifyUngrab) return;
    if (e.detail == NotifyInferior || e.detail == NotifyPointer || e.detail == NotifyPointerRoot ||
        e.detail == NotifyDetailNone)
      return;
    if (w->ic) (e.type == FocusIn ? XSetICFocus : XUnsetICFocus)(w->ic);
    if (e.type == FocusIn) {
      focused_ = top;
      DWORD tid = GetWindowThreadProcessId(top, nullptr);
      std::erase_if(focus_out_,
                    [&](HWND t) { return GetWindowThreadProcessId(t, nullptr) == tid; });
      platform::ui::user_activate(top, true);
    } else {
      if (focused_ == top) focused_ = nullptr;
      focus_out_.push_back(top);
    }
  }

  void forget(HWND top) {
    if (grabbed_ == top) grab(nullptr);
    if (active_top_ == top) active_top_ = nullptr;
    if (focused_ == top) focused_ = nullptr;
    std::erase(focus_out_, top);
    auto it = wins_.find(top);
    if (it == wins_.end()) return;
    release_image(it->second, true);
    if (it->second.ic) XDestroyIC(it->second.ic);
    XDestroyWindow(dpy_, it->second.id);
    wins_.erase(it);
    std::lock_guard g(ids_mu_);
    ids_.erase(top);
  }

  HWND top_of(Window id, XWin** out = nullptr) {
    for (auto& [top, w] : wins_)
      if (w.id == id) {
        if (out) *out = &w;
        return top;
      }
    return nullptr;
  }

  // X input as the user's mouse and keys of the window layer: a button, the wheel or a
  // move at its screen point (the window layer finds the window under it, or the capture),
  // a key to the focus of the thread that owns the window, with the character it types.
  void input(XEvent& e) {
    if (e.type == ButtonPress || e.type == ButtonRelease) {
      XWin* w = nullptr;
      if (!top_of(e.xbutton.window, &w)) return;
      bool press = e.type == ButtonPress;
      POINT at{e.xbutton.x_root, e.xbutton.y_root};
      // one press or release can reach us twice (at once on two of our windows, through a
      // grab and as it is): the second, with the same button, time and point while the
      // button is still held (or still up), is the same event, not a second click
      if (e.xbutton.button < std::size(buttons_)) {
        Button& b = buttons_[e.xbutton.button];
        const bool again =
            b.seen && b.down == press && b.time == e.xbutton.time && b.x == at.x && b.y == at.y;
        b = Button{true, press, e.xbutton.time, at.x, at.y};
        if (again) return;
      }
      UINT action;
      switch (e.xbutton.button) {
        case Button1: action = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case Button2: action = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case Button3: action = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case Button4:  // the wheel: a press each notch, away from the user
        case Button5:
          if (press)
            platform::ui::user_mouse(at, WM_MOUSEWHEEL,
                                     e.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
          return;
        default: return;
      }
      // a press over our own window (not the desktop under a grab) gives it the keyboard
      bool over =
          e.xbutton.x >= 0 && e.xbutton.y >= 0 && e.xbutton.x < w->width && e.xbutton.y < w->height;
      if (press && !w->popup && over) XSetInputFocus(dpy_, w->id, RevertToParent, e.xbutton.time);
      platform::ui::user_mouse(at, action);
    } else if (e.type == MotionNotify) {
      if (top_of(e.xmotion.window))
        platform::ui::user_mouse(POINT{e.xmotion.x_root, e.xmotion.y_root}, WM_MOUSEMOVE);
    } else if (e.type == LeaveNotify) {
      // the pointer went where it is (the desktop, or another window): a window tracking the
      // mouse hears that it left
      if (top_of(e.xcrossing.window) && e.xcrossing.mode == NotifyNormal)
        platform::ui::user_mouse(POINT{e.xcrossing.x_root, e.xcrossing.y_root}, WM_MOUSEMOVE);
    } else if (e.type == KeyPress || e.type == KeyRelease) {
      XWin* w = nullptr;
      HWND top = top_of(e.xkey.window, &w);
      if (!top) return;
      bool down = e.type == KeyPress;
      char32_t ch = 0;
      std::vector<char32_t> more;  // an input method may give several characters at once
      if (down && w->ic) {
        char typed[64];
        KeySym sym = 0;
        Status got = 0;
        int n = Xutf8LookupString(w->ic, &e.xkey, typed, sizeof typed, &sym, &got);
        if (got == XLookupChars || got == XLookupBoth) more = code_points(typed, n);
        if (!more.empty()) {
          ch = more.front();
          more.erase(more.begin());
        }
      } else {
        char typed[8] = {};
        KeySym shifted = 0;
        int n = XLookupString(&e.xkey, typed, sizeof typed, &shifted, nullptr);
        ch = down && n == 1 ? static_cast<unsigned char>(typed[0]) : 0;  // Latin-1
      }
      UINT vk = vk_of_keysym(XLookupKeysym(&e.xkey, 0));
      if (vk == kVkDelete) ch = 0;  // the key deletes; it types nothing
      if (!vk && ch) vk = VK_PACKET;
      if (!vk) return;
      GUITHREADINFO gi;
      HWND focus = top;
      if (GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gi) && gi.hwndFocus &&
          GetAncestor(gi.hwndFocus, GA_ROOT) == top)
        focus = gi.hwndFocus;
      platform::ui::user_key_stroke(focus, vk, down, ch);
      for (char32_t c : more) {
        platform::ui::user_key_stroke(focus, VK_PACKET, true, c);
        platform::ui::user_key_stroke(focus, VK_PACKET, false);
      }
    } else if (e.type == FocusIn || e.type == FocusOut) {
      focus_changed(e.xfocus);
    } else if (e.type == ClientMessage) {
      HWND top = top_of(e.xclient.window);
      if (top && e.xclient.message_type == wm_protocols_ &&
          static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_)
        PostMessage(top, WM_CLOSE, 0, 0);
    }
  }

  void expose(const XExposeEvent& e) {
    for (auto& [top, w] : wins_) {
      if (w.id != e.window) continue;
      RECT box{e.x, e.y, e.x + e.width, e.y + e.height};
      w.damage = w.damaged ? bounds(w.damage, box) : box;
      w.damaged = true;
    }
  }

  bool make_image(XWin& w) {
    if (use_shm_) {
      w.image =
          XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &w.shm,
                          static_cast<unsigned>(w.width), static_cast<unsigned>(w.height));
      if (w.image) {
        w.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(w.image->bytes_per_line) * w.height,
                             IPC_CREAT | 0600);
        void* at = w.shm.shmid >= 0 ? shmat(w.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (at != reinterpret_cast<void*>(-1)) {
          w.shm.shmaddr = w.image->data = static_cast<char*>(at);
          w.shm.readOnly = False;
          g_last_error = 0;
          XShmAttach(dpy_, &w.shm);
          XSync(dpy_, False);
          // the segment lives on while attached; nothing is left behind if we die
          shmctl(w.shm.shmid, IPC_RMID, nullptr);
          if (g_last_error == 0 && !lost_) {
            w.shared = true;
            return true;
          }
          shmdt(at);
        } else if (w.shm.shmid >= 0) {
          shmctl(w.shm.shmid, IPC_RMID, nullptr);
        }
        w.image->data = nullptr;
        XDestroyImage(w.image);
        w.image = nullptr;
      }
      use_shm_ = false;  // the server shares no memory with us: plain images from now on
    }
    auto* data = static_cast<char*>(std::calloc(static_cast<size_t>(w.width) * w.height, 4));
    if (!data) return false;
    w.image = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data,
                           static_cast<unsigned>(w.width), static_cast<unsigned>(w.height), 32,
                           w.width * 4);
    if (!w.image) std::free(data);
    w.shared = false;
    return w.image != nullptr;
  }

  void release_image(XWin& w, bool connected) {
    if (!w.image) return;
    if (w.shared) {
      if (connected) XShmDetach(dpy_, &w.shm);
      shmdt(w.shm.shmaddr);
      w.image->data = nullptr;
    }
    XDestroyImage(w.image);  // frees a plain image's pixels too
    w.image = nullptr;
    w.shared = false;
  }

  void push(HWND top, XWin& w) {
    w.damaged = false;
    if (!IsWindow(top) || !platform::ui::capture_window_as_shown(top, shot_))
      return;  // with the caret
    if (shot_.width != w.width || shot_.height != w.height)
      return;  // a resize's notice is on its way
    if (!w.image && !make_image(w)) return;
    RECT box{std::max<LONG>(0, w.damage.left), std::max<LONG>(0, w.damage.top),
             std::min<LONG>(w.width, w.damage.right), std::min<LONG>(w.height, w.damage.bottom)};
    if (box.left >= box.right || box.top >= box.bottom) return;
    size_t row = static_cast<size_t>(box.right - box.left) * 4;
    for (LONG y = box.top; y < box.bottom; ++y)
      std::memcpy(w.image->data + y * w.image->bytes_per_line + box.left * 4,
                  shot_.pixels.data() + static_cast<size_t>(y) * w.width + box.left, row);
    auto bw = static_cast<unsigned>(box.right - box.left),
         bh = static_cast<unsigned>(box.bottom - box.top);
    if (w.shared)
      XShmPutImage(dpy_, w.id, gc_, w.image, box.left, box.top, box.left, box.top, bw, bh, False);
    else
      XPutImage(dpy_, w.id, gc_, w.image, box.left, box.top, box.left, box.top, bw, bh);
  }

  Display* dpy_;
  bool use_shm_;
  std::shared_ptr<Inbox> inbox_;
  int screen_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Window root_ = 0;
  Atom motif_hints_ = 0, wm_protocols_ = 0, wm_delete_ = 0, wm_state_ = 0, net_wm_state_ = 0;
  Atom net_active_window_ = 0, net_supported_ = 0;
  HWND active_top_ = nullptr;    // the window last activated (it gets the keyboard when shown)
  HWND focused_ = nullptr;       // the window whose X window has the keyboard focus
  std::vector<HWND> focus_out_;  // windows that lost it in this round of events
  Atom state_atoms_[kStates] = {};
  HWND grabbed_ = nullptr;  // the top-level window whose X window has the pointer grabbed
  struct Button {           // the last press or release of a mouse button
    bool seen = false, down = false;
    Time time = 0;
    int x = 0, y = 0;
  };
  Button buttons_[6];  // by X button number (1-5)
  GC gc_ = nullptr;
  XIM im_ = nullptr;   // the input method (none: XLookupString's Latin-1)
  Cursor cursor_ = 0;  // the X cursor of our windows (0: the desktop's)
  std::atomic<bool> lost_{false};
  std::unordered_map<HWND, XWin> wins_;      // the presenter thread's only
  std::unique_ptr<X11Clipboard> clipboard_;  // the presenter thread's only
  std::unique_ptr<X11Tray> tray_;            // the presenter thread's only
  std::unique_ptr<X11Screen> xscreen_;       // the presenter thread's only (once it runs)
  std::unique_ptr<X11Cursors> cursors_;      // the presenter thread's only (once it runs)
  std::unique_ptr<X11Dnd> dnd_;              // the presenter thread's only (once it runs)
  platform::gdi::Surface shot_;              // the presenter thread's only
  mutable std::mutex ids_mu_;                // guards ids_
  std::unordered_map<HWND, unsigned long> ids_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Presenter> make_x11(const char* display_name, std::string* why) {
  static std::once_flag handlers;
  std::call_once(handlers, [] {
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
  });
  const char* name = display_name ? display_name : std::getenv("DISPLAY");
  if (!name || !*name) {
    *why = "DISPLAY is not set";
    return nullptr;
  }
  Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    *why = std::string("cannot open display ") + name;
    return nullptr;
  }
  // our surfaces are 0x00RRGGBB words: the screen must take them as they are
  Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
  int depth = DefaultDepth(dpy, DefaultScreen(dpy));
  if ((depth != 24 && depth != 32) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
      v->blue_mask != 0xFF || ImageByteOrder(dpy) != LSBFirst) {
    XCloseDisplay(dpy);
    *why = std::string("display ") + name + " is not a 24-bit true-colour screen";
    return nullptr;
  }
  return std::make_unique<X11>(dpy, XShmQueryExtension(dpy) == True);
}

}  // namespace platform::display::detail
