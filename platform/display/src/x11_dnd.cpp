/*
 * Takes file drags from other X clients through a small state machine fed by handle(). An enter
 * message records the source and whether it offers a URI list; each position message updates the
 * target window and pointer place and is answered with a status. A drop asks for the list through
 * the XDND selection, and the SelectionNotify that follows delivers the files and reports back to
 * the source. Messages from a source other than the recorded one are ignored after enter, and
 * dropping_ freezes target and place while the list is on its way. Sources address only windows
 * that aware() has marked.
 */
#include "x11_dnd.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/dragdrop.h"
#include "platform/paths.h"
#include "platform/ui/input.h"
#include "platform/ui/windows.h"

namespace platform::display::detail {

namespace {

// Both the version announced on our windows and the highest one accepted from a source.
constexpr long kVersion = 5;

// Whether the window under the screen point, or one it is inside of, takes dropped files.
bool accepts_files(POINT pt) {
  HWND w = WindowFromPoint(pt);
  while (w) {
    if (GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return true;
    // The climb stops at the first window that isn't a child: for a top-level window GetParent can
    // return its owner, which does not contain the point.
    if (!(GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD)) return false;
    w = GetParent(w);
  }
  return false;
}

// The digit's value, or -1 for anything else, which local_paths() takes as a broken escape.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

X11Dnd::X11Dnd(Display* dpy, Window root) : dpy_(dpy), root_(root) {
  aware_ = XInternAtom(dpy_, "XdndAware", False);
  enter_ = XInternAtom(dpy_, "XdndEnter", False);
  position_ = XInternAtom(dpy_, "XdndPosition", False);
  status_ = XInternAtom(dpy_, "XdndStatus", False);
  leave_ = XInternAtom(dpy_, "XdndLeave", False);
  drop_ = XInternAtom(dpy_, "XdndDrop", False);
  finished_ = XInternAtom(dpy_, "XdndFinished", False);
  selection_ = XInternAtom(dpy_, "XdndSelection", False);
  uri_list_ = XInternAtom(dpy_, "text/uri-list", False);
  copy_ = XInternAtom(dpy_, "XdndActionCopy", False);
  property_ = XInternAtom(dpy_, "ZENTARO_DROPPED", False);
}

void X11Dnd::aware(Window w) {
  // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the version
  // must not be a narrower type.
  long version = kVersion;
  XChangeProperty(dpy_, w, aware_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
}

std::vector<std::string> X11Dnd::local_paths(const std::string& uri_list) {
  std::vector<std::string> out;
  char host[HOST_NAME_MAX + 1] = {};
  // The byte held back stays zero, so the name is terminated even when it is cut short.
  gethostname(host, sizeof host - 1);
  size_t at = 0;
  while (at < uri_list.size()) {
    size_t end = uri_list.find('\n', at);
    if (end == std::string::npos) end = uri_list.size();
    std::string line = uri_list.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line.compare(0, 7, "file://") != 0) continue;
    size_t slash = line.find('/', 7);
    if (slash == std::string::npos) continue;
    std::string authority = line.substr(7, slash - 7);
    if (!authority.empty() && authority != "localhost" && authority != host)
      continue;  // another machine's
    std::string path;
    bool bad = false;
    for (size_t i = slash; i < line.size(); ++i) {
      if (line[i] != '%') {
        path += line[i];
        continue;
      }
      // b is looked at only when a was a digit, and a only when two characters follow, so a '%'
      // near the end reads nothing beyond it. "%20" gives 2 * 16 + 0 = 32, a space.
      int a = i + 2 < line.size() ? hex(line[i + 1]) : -1, b = a >= 0 ? hex(line[i + 2]) : -1;
      if (b < 0 || (a == 0 && b == 0)) {  // not an escape, or a NUL inside a name
        // One bad escape drops this URI alone; the other lines are still taken.
        bad = true;
        break;
      }
      path += static_cast<char>(a * 16 + b);
      i += 2;
    }
    if (!bad) out.push_back(platform::path::to_windows(path));
  }
  return out;
}

void X11Dnd::status(bool accept) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = source_;
  e.xclient.message_type = status_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(target_);
  // Bit 0 says the drop would be taken, bit 1 asks for further positions: 3 when accepting, 2 when
  // refusing.
  e.xclient.data.l[1] =
      (accept ? 1 : 0) | 2;  // more positions wanted: the window under the pointer changes
  e.xclient.data.l[4] = accept ? static_cast<long>(copy_) : 0;
  XSendEvent(dpy_, source_, False, NoEventMask, &e);
}

// Closes the drag as well as reporting it. The state is cleared after sending, since the message
// needs source_ and target_; later messages of the same drag then no longer match source_.
void X11Dnd::finished(bool accepted) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = source_;
  e.xclient.message_type = finished_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(target_);
  e.xclient.data.l[1] = accepted ? 1 : 0;
  e.xclient.data.l[2] = accepted ? static_cast<long>(copy_) : 0;
  XSendEvent(dpy_, source_, False, NoEventMask, &e);
  source_ = target_ = 0;
  dropping_ = offers_uris_ = false;
}

bool X11Dnd::handle(const XEvent& e) {
  if (e.type == SelectionNotify) {
    // Replies for other selections are returned as not handled, so that whoever asked for them can
    // still get them.
    if (!dropping_ || e.xselection.requestor != target_ || e.xselection.selection != selection_)
      return false;
    std::vector<std::string> paths;
    // When the source could not supply the list, property is None; paths stays empty and the
    // source is told the drop failed.
    if (e.xselection.property == property_) {
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Reads up to 1 << 20 four-byte units, 4 MiB, and deletes the property once it is read to
      // its end.
      if (XGetWindowProperty(dpy_, target_, property_, 0, 1 << 20, True, AnyPropertyType, &type,
                             &format, &count, &after, &data) == Success &&
          data && format == 8)
        paths = local_paths(std::string(reinterpret_cast<char*>(data), count));
      if (data) XFree(data);
    }
    // drop_files() runs only when there is a path to give, but finished() is sent either way,
    // because the source waits for it.
    finished(!paths.empty() && platform::ui::drop_files(WindowFromPoint(at_), paths, at_));
    return true;
  }
  if (e.type != ClientMessage || e.xclient.format != 32) return false;
  const auto& c = e.xclient;
  const auto source = static_cast<Window>(c.data.l[0]);
  if (c.message_type == enter_) {
    // The source's protocol version is in the top byte of this field; bit 0, tested below, says
    // whether the types are listed in a property.
    if ((c.data.l[1] >> 24) > kVersion) return true;  // a newer protocol than ours: not for us
    source_ = source;
    target_ = c.window;
    dropping_ = false;
    offers_uris_ = false;
    if (c.data.l[1] & 1) {  // more than three types: the list is on the source
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, source_, XInternAtom(dpy_, "XdndTypeList", False), 0, 1024,
                             False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
          data && format == 32) {
        // Format 32 items arrive as longs, the size of an Atom, so count is the number of atoms
        // and not of bytes.
        auto* atoms = reinterpret_cast<Atom*>(data);
        offers_uris_ = std::find(atoms, atoms + count, uri_list_) != atoms + count;
      }
      if (data) XFree(data);
    } else {
      // Up to three types travel in the message itself; unused places hold 0, which matches no
      // atom.
      for (int i = 2; i < 5; ++i)
        offers_uris_ = offers_uris_ || static_cast<Atom>(c.data.l[i]) == uri_list_;
    }
    return true;
  }
  if (c.message_type == position_) {
    // Once the list was asked for, a late position must not move at_ or target_, which the reply
    // is checked against and delivered to.
    if (source != source_ || dropping_) return true;
    target_ = c.window;
    // Root coordinates packed as x in the upper 16 bits and y in the lower: 0x01F400C8 is x 500, y
    // 200.
    at_ = POINT{static_cast<LONG>((c.data.l[2] >> 16) & 0xFFFF),
                static_cast<LONG>(c.data.l[2] & 0xFFFF)};
    status(offers_uris_ && accepts_files(at_));
    return true;
  }
  if (c.message_type == leave_) {
    if (source == source_) source_ = target_ = 0, dropping_ = false;
    return true;
  }
  if (c.message_type == drop_) {
    if (source != source_ || dropping_) return true;
    // Checked again because the window under the pointer may have changed since the last status; a
    // refusal must still be reported to the source.
    if (!offers_uris_ || !accepts_files(at_)) {
      finished(false);
      return true;
    }
    dropping_ = true;
    // The drop's own timestamp goes with the request, so the source can tell which drag it belongs
    // to. The drop stays open until the SelectionNotify arrives.
    XConvertSelection(dpy_, selection_, uri_list_, property_, target_,
                      static_cast<Time>(c.data.l[2]));
    return true;
  }
  return false;
}

}  // namespace platform::display::detail
