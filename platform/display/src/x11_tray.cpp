// Each icon window shows the icon's picture (from its module's icon resource) over a plain
// square of the desktop's blue, which also stands for an icon that has no picture.
#include "x11_tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/ui/input.h"
#include "platform/ui/pictures.h"
#include "platform/ui/queues.h"

namespace platform::display::detail {

namespace {
constexpr long kRequestDock = 0;  // the tray's opcode for docking a window
constexpr int kIconSize = 22;
constexpr uint32_t kTrayBlue = 0x3A6EA5;
}  // namespace

X11Tray::X11Tray(Display* dpy, Window root, int screen) : dpy_(dpy), screen_(screen), root_(root) {
  tray_selection_ =
      XInternAtom(dpy_, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
  manager_ = XInternAtom(dpy_, "MANAGER", False);
  xembed_info_ = XInternAtom(dpy_, "_XEMBED_INFO", False);
  // a tray that starts says so to the root window's structure listeners
  XWindowAttributes a;
  long mask = XGetWindowAttributes(dpy_, root_, &a) ? a.your_event_mask : 0;
  XSelectInput(dpy_, root_, mask | StructureNotifyMask);
}

X11Tray::~X11Tray() {
  // the icons' windows go with the connection (or are gone with it)
  if (gc_) XFreeGC(dpy_, gc_);
}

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
    auto it =
        std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return same(n, i.data); });
    if (it == icons_.end()) {
      Icon icon;
      icon.data = n;
      XSetWindowAttributes a{};
      a.background_pixel = kTrayBlue;  // a plain square in the desktop's blue
      a.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask | ExposureMask;
      icon.window = XCreateWindow(dpy_, root_, 0, 0, kIconSize, kIconSize, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
      long info[2] = {0, 1};  // XEMBED version 0, mapped
      XChangeProperty(dpy_, icon.window, xembed_info_, xembed_info_, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(info), 2);
      XStoreName(dpy_, icon.window, n.tip.c_str());
      // its size, for trays that size an icon by what it asks (without it some give it a
      // width of one pixel)
      XSizeHints size{};
      size.flags = PSize | PMinSize | PBaseSize;
      size.width = size.min_width = size.base_width = kIconSize;
      size.height = size.min_height = size.base_height = kIconSize;
      XSetWMNormalHints(dpy_, icon.window, &size);
      load_picture(icon);
      icons_.push_back(icon);
      dock(icons_.back());
    } else if (it->data.tip != n.tip || it->data.callback != n.callback ||
               it->data.icon != n.icon || it->data.module != n.module) {
      if (it->data.tip != n.tip) XStoreName(dpy_, it->window, n.tip.c_str());
      bool other_picture = it->data.icon != n.icon || it->data.module != n.module;
      it->data = n;
      if (other_picture) {
        load_picture(*it);
        draw(*it);
      }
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

void X11Tray::load_picture(Icon& icon) {
  icon.picture.clear();
  if (!icon.data.icon) return;
  auto h = static_cast<HICON>(LoadImage(icon.data.module.c_str(), MAKEINTRESOURCE(icon.data.icon),
                                        IMAGE_ICON, kIconSize, kIconSize, 0));
  platform::gdi::Surface s;
  bool ok = h && platform::ui::icon_picture(h, s) && s.width == kIconSize && s.height == kIconSize;
  if (h) DestroyIcon(h);
  if (!ok) return;
  icon.picture.resize(s.pixels.size());
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    uint32_t p = s.pixels[i], a = p >> 24, out = 0;
    for (int shift = 0; shift < 24; shift += 8)
      out |= (((p >> shift & 0xFF) * a + (kTrayBlue >> shift & 0xFF) * (255 - a)) / 255) << shift;
    icon.picture[i] = out;
  }
}

void X11Tray::draw(const Icon& icon) {
  if (icon.picture.empty()) {
    XClearWindow(dpy_, icon.window);
    return;
  }
  if (!gc_) gc_ = XCreateGC(dpy_, icon.window, 0, nullptr);
  // our 0x00RRGGBB words are the screen's pixels (a 24-bit true-colour screen)
  XImage* image = XCreateImage(
      dpy_, DefaultVisual(dpy_, screen_), static_cast<unsigned>(DefaultDepth(dpy_, screen_)),
      ZPixmap, 0, const_cast<char*>(reinterpret_cast<const char*>(icon.picture.data())), kIconSize,
      kIconSize, 32, kIconSize * 4);
  if (!image) return;
  XPutImage(dpy_, icon.window, gc_, image, 0, 0, 0, 0, kIconSize, kIconSize);
  image->data = nullptr;  // ours
  XDestroyImage(image);
}

bool X11Tray::handle(const XEvent& e) {
  if (e.type == Expose && e.xexpose.count == 0) {
    auto it = std::find_if(icons_.begin(), icons_.end(),
                           [&](const Icon& i) { return i.window == e.xexpose.window; });
    if (it == icons_.end()) return false;
    draw(*it);
    return true;
  }
  if (e.type == ClientMessage && e.xclient.window == root_ && e.xclient.message_type == manager_ &&
      static_cast<Atom>(e.xclient.data.l[1]) == tray_selection_) {
    for (auto& i : icons_) dock(i);  // a tray started (or another took over): dock there
    return true;
  }
  if (e.type != ButtonPress && e.type != ButtonRelease) return false;
  auto it = std::find_if(icons_.begin(), icons_.end(),
                         [&](const Icon& i) { return i.window == e.xbutton.window; });
  if (it == icons_.end()) return false;
  bool press = e.type == ButtonPress;
  UINT mouse = e.xbutton.button == Button1   ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP)
               : e.xbutton.button == Button3 ? (press ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                             : 0;
  // the icon's program hears of it through the message it gave, with the icon's id
  if (mouse && it->data.callback)
    PostMessage(DwordToHandle(it->data.hwnd), it->data.callback, it->data.id,
                static_cast<LPARAM>(mouse));
  return true;
}

}  // namespace platform::display::detail
