// The X screen's monitors and work area for the window layer.
#include "x11_screen.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::display::detail {

namespace {

// The CARDINAL values of a root property (empty when it is not there).
std::vector<long> cardinals(Display* dpy, Window root, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  // The length counts 32-bit units, so at most 1024 values are read, enough for the work areas of
  // 256 desktops at four each.
  if (XGetWindowProperty(dpy, root, name, 0, 1024, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && type == XA_CARDINAL && format == 32) {
    const long* v = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
    out.assign(v, v + count);
  }
  // A property of another type or format can still hand back a buffer, so it is freed whether or
  // not its values were taken.
  if (data) XFree(data);
  return out;
}

}  // namespace

X11Screen::X11Screen(Display* dpy, Window root) : dpy_(dpy), root_(root) {
  workarea_ = XInternAtom(dpy_, "_NET_WORKAREA", False);
  current_desktop_ = XInternAtom(dpy_, "_NET_CURRENT_DESKTOP", False);
  int error_base = 0, event_base = 0;
  // Without RandR, randr_event_ stays -1, which sends monitors() to the whole-screen fallback and
  // keeps changed_by() from matching RandR events.
  if (XRRQueryExtension(dpy_, &event_base, &error_base)) {
    randr_event_ = event_base;
    XRRSelectInput(dpy_, root_,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  XWindowAttributes a;
  // XSelectInput replaces this client's whole mask on the window, so the events already selected
  // on the root are read first and kept.
  long mask = XGetWindowAttributes(dpy_, root_, &a) ? a.your_event_mask : 0;
  XSelectInput(dpy_, root_, mask | PropertyChangeMask);
}

std::vector<platform::ui::Monitor> X11Screen::monitors() {
  std::vector<platform::ui::Monitor> list;
  int n = 0;
  if (randr_event_ >= 0)
    if (XRRMonitorInfo* m = XRRGetMonitors(dpy_, root_, True, &n)) {
      for (int i = 0; i < n; ++i) {
        RECT r{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // the primary first
        list.insert(m[i].primary ? list.begin() : list.end(), platform::ui::Monitor{r, r});
      }
      XRRFreeMonitors(m);
    }
  // No RandR, or no monitor with a real size: the default screen counts as one monitor, so the
  // list is never empty.
  if (list.empty()) {
    Screen* s = DefaultScreenOfDisplay(dpy_);
    RECT r{0, 0, WidthOfScreen(s), HeightOfScreen(s)};
    list.push_back(platform::ui::Monitor{r, r});
  }
  // one rectangle per desktop: the current desktop's
  std::vector<long> area = cardinals(dpy_, root_, workarea_);
  std::vector<long> desktop = cardinals(dpy_, root_, current_desktop_);
  size_t d = desktop.empty() ? 0 : static_cast<size_t>(std::max(0L, desktop[0]));
  // Each desktop takes four values, x, y, width and height: desktop 1 needs at least 8 and uses
  // items 4 to 7. With too few, every monitor keeps its full area as work area.
  if (area.size() >= 4 * (d + 1)) {
    RECT work{static_cast<LONG>(area[4 * d]), static_cast<LONG>(area[4 * d + 1]),
              static_cast<LONG>(area[4 * d] + area[4 * d + 2]),
              static_cast<LONG>(area[4 * d + 1] + area[4 * d + 3])};
    for (auto& m : list) {
      RECT in;
      // a monitor the work area misses keeps all of itself
      if (IntersectRect(&in, &m.area, &work)) m.work = in;
    }
  }
  return list;
}

bool X11Screen::changed_by(XEvent& e) {
  if (randr_event_ >= 0 &&
      (e.type == randr_event_ + RRScreenChangeNotify || e.type == randr_event_ + RRNotify)) {
    // Refreshes the screen size Xlib holds, which the fallback in monitors() reads.
    XRRUpdateConfiguration(&e);
    return true;
  }
  return e.type == PropertyNotify && e.xproperty.window == root_ &&
         (e.xproperty.atom == workarea_ || e.xproperty.atom == current_desktop_);
}

}  // namespace platform::display::detail
