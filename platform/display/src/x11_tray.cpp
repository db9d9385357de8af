// The icon windows show a plain square: icon pictures are not loaded by the window layer
// yet, so only their place, tip and clicks are real.
#include "x11_tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

#include "platform/ui/input.h"
#include "platform/ui/queues.h"

namespace platform::display::detail {

namespace {
constexpr long kRequestDock = 0;  // the tray's opcode for docking a window
constexpr int kIconSize = 22;
}  // namespace

X11Tray::X11Tray(Display* dpy, Window root, int screen) : dpy_(dpy), root_(root) {
  tray_selection_ = XInternAtom(dpy_, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
  manager_ = XInternAtom(dpy_, "MANAGER", False);
  xembed_info_ = XInternAtom(dpy_, "_XEMBED_INFO", False);
  // a tray that starts says so to the root window's structure listeners
  XWindowAttributes a;
  long mask = XGetWindowAttributes(dpy_, root_, &a) ? a.your_event_mask : 0;
  XSelectInput(dpy_, root_, mask | StructureNotifyMask);
}

X11Tray::~X11Tray() = default;  // the icons' windows go with the connection (or are gone with it)

void X11Tray::tick() {
  std::vector<platform::ui::TrayIcon> now = platform::ui::tray_icons();
  auto same = [](const platform::ui::TrayIcon& a, const platform::ui::TrayIcon& b) {
    return a.hwnd == b.hwnd && a.id == b.id;
  };
  // gone
  for (auto it = icons_.begin(); it != icons_.end();) {
    if (std::none_of(now.begin(), now.end(), [&](const auto& n) { return same(n, it->data); })) {
      XDestroyWindow(dpy_, it->window);
      it = icons_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& n : now) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return same(n, i.data); });
    if (it == icons_.end()) {
      Icon icon;
      icon.data = n;
      XSetWindowAttributes a{};
      a.background_pixel = 0x3A6EA5;  // a plain square in the desktop's blue
      a.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
      icon.window = XCreateWindow(dpy_, root_, 0, 0, kIconSize, kIconSize, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWEventMask, &a);
      long info[2] = {0, 1};  // XEMBED version 0, mapped
      XChangeProperty(dpy_, icon.window, xembed_info_, xembed_info_, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(info), 2);
      XStoreName(dpy_, icon.window, n.tip.c_str());
      icons_.push_back(icon);
      dock(icons_.back());
    } else if (it->data.tip != n.tip || it->data.callback != n.callback) {
      if (it->data.tip != n.tip) XStoreName(dpy_, it->window, n.tip.c_str());
      it->data = n;
    }
  }
}

void X11Tray::dock(Icon& icon) {
  Window tray = XGetSelectionOwner(dpy_, tray_selection_);
  if (!tray) return;  // no tray now: docked when one starts
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = tray;
  e.xclient.message_type = opcode_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = kRequestDock;
  e.xclient.data.l[2] = static_cast<long>(icon.window);
  XSendEvent(dpy_, tray, False, NoEventMask, &e);
  icon.docked = true;
}

bool X11Tray::handle(const XEvent& e) {
  if (e.type == ClientMessage && e.xclient.window == root_ && e.xclient.message_type == manager_ &&
      static_cast<Atom>(e.xclient.data.l[1]) == tray_selection_) {
    for (auto& i : icons_) dock(i);  // a tray started (or another took over): dock there
    return true;
  }
  if (e.type != ButtonPress && e.type != ButtonRelease) return false;
  auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return i.window == e.xbutton.window; });
  if (it == icons_.end()) return false;
  bool press = e.type == ButtonPress;
  UINT mouse = e.xbutton.button == Button1   ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP)
               : e.xbutton.button == Button3 ? (press ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                             : 0;
  // the icon's program hears of it through the message it gave, with the icon's id
  if (mouse && it->data.callback)
    PostMessage(DwordToHandle(it->data.hwnd), it->data.callback, it->data.id, static_cast<LPARAM>(mouse));
  return true;
}

}  // namespace platform::display::detail
