#include "x11_cursor.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <cstdlib>
#include <cstring>

#include "platform/gdi/surface.h"

namespace platform::display::detail {

namespace {

// The system's cursors and the X server's shapes that mean the same.
struct Shape {
  const char* id;
  unsigned x_shape;
};
const Shape kShapes[] = {
    {IDC_ARROW, XC_left_ptr},
    {IDC_IBEAM, XC_xterm},
    {IDC_WAIT, XC_watch},
    {MAKEINTRESOURCE(32650), XC_watch},  // the arrow with the hourglass: a program starting
    {IDC_CROSS, XC_crosshair},
    {IDC_SIZENWSE, XC_bottom_right_corner},
    {IDC_SIZENESW, XC_bottom_left_corner},
    {IDC_SIZEWE, XC_sb_h_double_arrow},
    {IDC_SIZENS, XC_sb_v_double_arrow},
    {IDC_SIZEALL, XC_fleur},
    {IDC_NO, XC_circle},
    {IDC_HAND, XC_hand2},
};

uint64_t hash_of(const platform::gdi::Surface& s, POINT hot) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  mix(static_cast<uint64_t>(s.width) << 32 | static_cast<uint32_t>(s.height));
  mix(static_cast<uint64_t>(static_cast<uint32_t>(hot.x)) << 32 | static_cast<uint32_t>(hot.y));
  for (uint32_t p : s.pixels) mix(p);
  return h;
}

// Cursors made for pictures are kept for their handles; beyond this many (a program that
// makes a new cursor at every turn) the kept ones are let go (the server keeps those in use).
constexpr size_t kMostKept = 64;

}  // namespace

X11Cursors::X11Cursors(Display* dpy, Window root) : dpy_(dpy), root_(root) {
  int event_base = 0, error_base = 0;
  if (XRenderQueryExtension(dpy_, &event_base, &error_base))
    argb_format_ = XRenderFindStandardFormat(dpy_, PictStandardARGB32);
}

X11Cursors::~X11Cursors() {
  for (auto& [shape, c] : shapes_) XFreeCursor(dpy_, c);
  for (auto& [h, m] : made_) XFreeCursor(dpy_, m.id);
  if (empty_) XFreeCursor(dpy_, empty_);
}

Cursor X11Cursors::of(HCURSOR cursor) {
  if (!cursor) return empty();
  for (const Shape& s : kShapes) {
    if (LoadCursor(nullptr, s.id) != cursor) continue;
    Cursor& c = shapes_[s.x_shape];
    if (!c) c = XCreateFontCursor(dpy_, s.x_shape);
    return c;
  }
  uint64_t hash = 0;
  auto it = made_.find(cursor);
  platform::gdi::Surface pic;
  POINT hot{};
  if (!platform::ui::icon_picture(cursor, pic, &hot)) return 0;
  hash = hash_of(pic, hot);
  // the same handle with other pixels: the old cursor was freed and its handle given again
  if (it != made_.end() && it->second.picture == hash) return it->second.id;
  if (it != made_.end()) {
    XFreeCursor(dpy_, it->second.id);
    made_.erase(it);
  }
  if (made_.size() >= kMostKept) {
    for (auto& [h, m] : made_) XFreeCursor(dpy_, m.id);
    made_.clear();
  }
  Cursor c = 0;
  if (argb_format_ && pic.width > 0 && pic.height > 0 && !pic.pixels.empty()) {
    // premultiplied ARGB, as the server takes cursor pictures
    auto* data = static_cast<uint32_t*>(std::malloc(pic.pixels.size() * 4));
    if (data) {
      for (size_t i = 0; i < pic.pixels.size(); ++i) {
        uint32_t p = pic.pixels[i], a = p >> 24;
        auto part = [&](int shift) { return ((p >> shift & 0xFF) * a / 255) << shift; };
        data[i] = a == 0 ? 0 : a << 24 | part(16) | part(8) | part(0);
      }
      auto w = static_cast<unsigned>(pic.width), h = static_cast<unsigned>(pic.height);
      XImage* image = XCreateImage(dpy_, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(data), w,
                                   h, 32, pic.width * 4);
      if (image) {
        Pixmap pm = XCreatePixmap(dpy_, root_, w, h, 32);
        GC gc = XCreateGC(dpy_, pm, 0, nullptr);
        XPutImage(dpy_, pm, gc, image, 0, 0, 0, 0, w, h);
        Picture p = XRenderCreatePicture(dpy_, pm, static_cast<XRenderPictFormat*>(argb_format_), 0,
                                         nullptr);
        c = XRenderCreateCursor(dpy_, p, static_cast<unsigned>(hot.x),
                                static_cast<unsigned>(hot.y));
        XRenderFreePicture(dpy_, p);
        XFreeGC(dpy_, gc);
        XFreePixmap(dpy_, pm);
        XDestroyImage(image);  // frees the pixels too
      } else {
        std::free(data);
      }
    }
  }
  if (!c) c = XCreateFontCursor(dpy_, XC_left_ptr);
  made_[cursor] = Made{c, hash};
  return c;
}

Cursor X11Cursors::empty() {
  if (!empty_) {
    static const char none[1] = {0};
    Pixmap pm = XCreateBitmapFromData(dpy_, root_, none, 1, 1);
    XColor black{};
    empty_ = XCreatePixmapCursor(dpy_, pm, pm, &black, &black, 0, 0);
    XFreePixmap(dpy_, pm);
  }
  return empty_;
}

}  // namespace platform::display::detail
