// The DCs of windows: surfaces made when first drawn into, DCs placed and clipped by the
// window tree, BeginPaint and EndPaint, what was drawn told to the presenter, captures.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/local.h"
#include "paint/paint.h"
#include "paint/surface.h"
#include "platform/gdi/classes.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/extension.h"
#include "platform/ui/paint.h"
#include "remote/operations.h"
#include "remote/wire.h"

namespace platform::ui::detail {

namespace {

using platform::gdi::combine_rects;

// Gives window DCs a view onto the pixels of their top-level window. make_dc picks a LocalSource
// or a RemoteSource; its view() supplies surface, origin and visible rectangles, worked out by
// view_locked under the table lock, here or in the owning process through draw_view_here.
// changed() compares the surface's shared flag and counter with the last view, so a resize or
// layout change leads to a new one. What was drawn travels the other way: damaged() reaches the
// damage listener directly, or through damage_here in the owner. Messages and listeners run after
// the locks taken here are released, because they may call back in.
std::mutex g_listener_mu;  // guards g_listener
platform::ui::DamageListener g_listener;
platform::ui::TopLevelListener g_top_listener;  // guarded by g_listener_mu

// Zero means no window is locked.
uint32_t g_locked = 0;  // the window LockWindowUpdate locked (guarded by the table lock)

// With the origin at (10,20) and a 100 x 50 window this gives {10,20,110,70}.
RECT window_in_top_locked(const Window& w) {
  POINT o = origin_in_top_locked(w);
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// w.client is relative to the window's own corner, so adding the origin is enough: client
// {4,24,196,146} at origin (10,20) becomes {14,44,206,166}.
RECT client_in_top_locked(const Window& w) {
  POINT o = origin_in_top_locked(w);
  RECT c = w.client;
  OffsetRect(&c, o.x, o.y);
  return c;
}

// A lock covers the descendants too, so the walk goes up from the window until it meets the locked
// one or passes the first window that is not a child.
bool locked_out_locked(const Window& w) {
  if (!g_locked) return false;
  for (const Window* c = &w;;) {
    if (c->handle == g_locked) return true;
    if (!(c->style & WS_CHILD)) return false;
    auto p = find_window_locked(c->parent);
    if (!p) return false;
    c = p.get();
  }
}

// What of the window may be drawn on, in its top-level window's coordinates.
std::vector<RECT> visible_locked(const Window& w, bool whole, bool clip_children,
                                 bool clip_siblings) {
  // An empty list is a valid answer: the DC still exists, but nothing it draws lands anywhere.
  if (!drawable_locked(w) || locked_out_locked(w)) return {};
  std::vector<RECT> rgn{whole ? window_in_top_locked(w) : client_in_top_locked(w)};
  const Window* c = &w;
  bool siblings = clip_siblings;
  while (c->style & WS_CHILD) {
    auto p = find_window_locked(c->parent);
    if (!p) break;
    // Repeated for each ancestor, so a grandchild is cut by its parent's client area and by its
    // grandparent's as well.
    rgn = combine_rects(rgn, {client_in_top_locked(*p)}, RGN_AND);
    if (siblings)
      for (uint32_t s : p->children) {
        // The children list runs from front to back, so only the siblings ahead of this window are
        // subtracted.
        if (s == c->handle) break;  // the rest lie below it
        auto sw = find_window_locked(s);
        if (sw && (sw->style & WS_VISIBLE))
          rgn = combine_rects(rgn, {window_in_top_locked(*sw)}, RGN_DIFF);
      }
    c = p.get();
    // The caller's choice holds for the window itself only; from the parent upwards each window's
    // own style decides whether its siblings cut the region.
    siblings = (c->style & WS_CLIPSIBLINGS) != 0;
  }
  // Children are subtracted with their whole rectangle, frame included, and hidden ones leave the
  // region as it is.
  if (clip_children)
    for (uint32_t ch : w.children) {
      auto cw = find_window_locked(ch);
      if (cw && (cw->style & WS_VISIBLE))
        rgn = combine_rects(rgn, {window_in_top_locked(*cw)}, RGN_DIFF);
    }
  return rgn;
}

// The top-level window's surface at its present size (made or replaced here).
std::shared_ptr<WindowSurface> ensure_surface_locked(Window& top) {
  int w = top.rect.right - top.rect.left, h = top.rect.bottom - top.rect.top;
  // A window without area has no surface, which makes view_locked fail for it and for its
  // children.
  if (w <= 0 || h <= 0) return nullptr;
  // Only a change of size replaces the surface; a window that merely moved keeps its pixels and
  // the DCs placed on them.
  if (top.surface && top.surface->width() == w && top.surface->height() == h) return top.surface;
  auto fresh = WindowSurface::create(w, h);
  if (!fresh) return nullptr;
  if (auto old = top.surface) {
    // what was drawn stays where it was until the window paints again
    int cw = std::min(w, old->width()), chh = std::min(h, old->height());
    // Copied row by row because the row lengths differ: going from 200 to 300 pixels wide, row 1
    // starts at pixel 200 in the old surface and at 300 in the new one. Area gained by growing
    // keeps the white that create() filled in.
    for (int y = 0; y < chh; ++y)
      std::memcpy(fresh->pixels() + static_cast<size_t>(y) * w,
                  old->pixels() + static_cast<size_t>(y) * old->width(),
                  static_cast<size_t>(cw) * 4);
    // DCs still holding the old surface, in this process or another, see the flag in changed() and
    // ask for a new view.
    old->mark_replaced();
  }
  top.surface = fresh;
  return fresh;
}

RECT size_box_of(const RECT& r) { return RECT{0, 0, r.right - r.left, r.bottom - r.top}; }

void tell_damage(uint32_t top, const RECT& box) {
  // The listener is copied and called after the mutex is released, so it can set another listener
  // without deadlocking.
  platform::ui::DamageListener l;
  {
    std::lock_guard g(g_listener_mu);
    l = g_listener;
  }
  if (l) l(hwnd_of(top), box);
}

// What of window `w` a DC draws on: its top-level surface (made or replaced here), its
// origin there and its visible part in its own units.
struct View {
  std::shared_ptr<WindowSurface> surface;
  POINT origin{0, 0};
  std::vector<RECT> visible;
  // The surface's layout counter at the moment the rectangles were worked out; a later difference
  // means they are stale.
  uint32_t layout = 0;
  uint32_t top = 0;
};

// Needs the table lock held throughout, so that surface, counter, origin and rectangles describe
// the same layout. Returns false when the surface cannot be made.
bool view_locked(const std::shared_ptr<Window>& w, bool whole, DWORD flags, View* out) {
  auto top = top_of_locked(w);
  out->top = top->handle;
  out->surface = ensure_surface_locked(*top);
  if (!out->surface) return false;
  out->layout = out->surface->layout();
  // The DCX flags can only add clipping; a window whose style asks for it is clipped whatever the
  // flags say.
  bool clip_children = (w->style & WS_CLIPCHILDREN) || (flags & DCX_CLIPCHILDREN);
  bool clip_siblings = (w->style & WS_CLIPSIBLINGS) || (flags & DCX_CLIPSIBLINGS);
  POINT o = origin_in_top_locked(*w);
  // A client DC has its zero point at the client area's corner: window origin (10,20) with client
  // corner (4,24) gives (14,44), and the visible rectangle {14,44,206,166} becomes {0,0,192,122}
  // in DC units.
  if (!whole) o.x += w->client.left, o.y += w->client.top;
  out->visible = visible_locked(*w, whole, clip_children, clip_siblings);
  for (RECT& r : out->visible) OffsetRect(&r, -o.x, -o.y);
  out->origin = o;
  return true;
}

// The DC of a window, here or in another process: what both kinds share.
class Source : public platform::gdi::WindowDcSource {
 public:
  Source(uint32_t h, DWORD flags) : h_(h), flags_(flags) {}
  uint32_t hwnd() const { return h_; }
  // A GetDCEx region (DC units) to intersect with, or to exclude.
  void set_extra_region(std::vector<RECT> rgn, bool intersect) {
    extra_ = std::move(rgn);
    has_extra_ = true;
    intersect_ = intersect;
  }
  bool changed() override {
    // The null test comes first because a failed view() leaves no surface; such a DC counts as
    // changed, so a view is tried again.
    return !surface_ || surface_->replaced() || surface_->layout() != seen_;
  }

 protected:
  bool whole() const { return (flags_ & DCX_WINDOW) != 0; }
  // Needs surface_ set. The extra region is in DC units, so it is combined only here, after the
  // visible rectangles were moved into the same units.
  void fill(platform::gdi::WindowView* out, POINT origin, std::vector<RECT> rgn) {
    if (has_extra_) rgn = combine_rects(rgn, extra_, intersect_ ? RGN_AND : RGN_DIFF);
    // Holds the surface for as long as the view is kept, since the pixel and lock pointers below
    // point into it.
    out->keep = surface_;
    out->pixels = surface_->pixels();
    out->lock = &surface_->draw_lock();
    out->width = surface_->width();
    out->height = surface_->height();
    out->origin = origin;
    out->visible = std::move(rgn);
  }

  const uint32_t h_;
  const DWORD flags_;
  std::shared_ptr<WindowSurface> surface_;
  uint32_t seen_ = 0;

 private:
  std::vector<RECT> extra_;
  // An empty region is not the same as none: intersecting with an empty one leaves nothing to draw
  // on, so its presence needs a flag of its own.
  bool has_extra_ = false, intersect_ = true;
};

// A DC of a window of this process.
class LocalSource final : public Source {
 public:
  using Source::Source;
  // BeginPaint's region (client coordinates, as this DC's units are).
  void set_paint_region(std::vector<RECT> rgn) {
    paint_ = std::move(rgn);
    has_paint_ = true;
  }

  // The table lock covers only the lookup. On failure the old surface is dropped, so the DC cannot
  // go on drawing into a window that is gone.
  bool view(platform::gdi::WindowView* out) override {
    View v;
    {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h_);
      if (!w || !view_locked(w, whole(), flags_, &v)) {
        surface_.reset();
        return false;
      }
    }
    surface_ = v.surface;
    seen_ = v.layout;
    top_ = v.top;
    // Confines a BeginPaint DC to what was invalid; if the update region was empty, it draws
    // nothing.
    if (has_paint_) v.visible = combine_rects(v.visible, paint_, RGN_AND);
    fill(out, v.origin, std::move(v.visible));
    return true;
  }

  // The box is in the top-level window's coordinates, like the one damage_here passes on.
  void damaged(const RECT& box) override { tell_damage(top_, box); }

 private:
  std::vector<RECT> paint_;
  bool has_paint_ = false;
  uint32_t top_ = 0;
};

// A DC of a window of another process: its surface is mapped here, the owner says where the
// window lies in it and is told what was drawn.
class RemoteSource final : public Source {
 public:
  using Source::Source;

  bool view(platform::gdi::WindowView* out) override {
    Reply r = call_window_op(Op::kDrawView, OpArgs{h_, static_cast<int64_t>(flags_), {}, {}});
    const auto& l = r.list;
    // Five numbers come first, then four for each rectangle: 13 entries are two rectangles, while
    // 12 cannot be split evenly and are refused.
    if (!r.ok || l.size() < 5 || (l.size() - 5) % 4 != 0 || !r.fd || !*r.fd) {
      surface_.reset();
      return false;
    }
    int width = static_cast<int>(l[0]), height = static_cast<int>(l[1]);
    // After a move the owner sends the same file again, so the existing mapping is kept; only a
    // different file goes through adopt().
    if (!same_file(r.fd->get())) {
      DWORD error = 0;
      surface_ = WindowSurface::adopt(std::move(*r.fd), width, height, &error);
      if (!surface_) {
        SetLastError(error);
        return false;
      }
    }
    // The mapping's real size bounds the drawing, so an answer that names another size for the
    // same file is not used.
    if (surface_->width() != width || surface_->height() != height) {
      surface_.reset();
      return false;
    }
    // Taken from the answer and not read from the header now: a layout change made since the owner
    // answered then still shows up in changed().
    seen_ = l[4];
    std::vector<RECT> rgn;
    // The entries are unsigned on the way; the casts bring negative coordinates back, so
    // 0xFFFFFFFC is -4 again.
    for (size_t i = 5; i + 3 < l.size(); i += 4)
      rgn.push_back(RECT{static_cast<int32_t>(l[i]), static_cast<int32_t>(l[i + 1]),
                         static_cast<int32_t>(l[i + 2]), static_cast<int32_t>(l[i + 3])});
    fill(out, POINT{static_cast<int32_t>(l[2]), static_cast<int32_t>(l[3])}, std::move(rgn));
    return true;
  }

  void damaged(const RECT& box) override {
    call_window_op(Op::kDamage, OpArgs{h_, pack_box(box), {}, {}});
  }

 private:
  // Whether `fd` is the memory file mapped already (a view after a move, not a resize).
  bool same_file(int fd) const {
    if (!surface_) return false;
    struct stat a {
    }, b{};
    // Descriptor numbers say nothing here, as the owner duplicates its descriptor for each answer;
    // inode and device together identify the file.
    return ::fstat(fd, &a) == 0 && ::fstat(surface_->fd(), &b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
  }
};

// Checks the window and builds the matching source. The caller owns the DC; on failure the result
// is null with the last error set.
HDC make_dc(uint32_t h, DWORD flags, const std::vector<RECT>* paint, HRGN extra = nullptr) {
  std::shared_ptr<Source> src;
  if (!is_system_window_value(h) && is_remote(h)) {
    // A paint region exists only in the process that owns the window, so BeginPaint on another
    // process's window ends here.
    if (paint || !call_window_op(Op::kIsWindow, OpArgs{h, 0, {}, {}}).value) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    src = std::make_shared<RemoteSource>(h, flags);
  } else {
    {
      std::lock_guard g(state().mu);
      if (!find_window_locked(h)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    auto local = std::make_shared<LocalSource>(h, flags);
    if (paint) local->set_paint_region(*paint);
    src = local;
  }
  // A region passed without either flag is ignored; with both flags set, intersecting wins.
  if (extra && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    std::vector<RECT> rects;
    if (!platform::gdi::region_rects(extra, &rects)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    src->set_extra_region(std::move(rects), (flags & DCX_INTERSECTRGN) != 0);
  }
  return platform::gdi::create_window_dc(std::move(src));
}

}  // namespace

void erase_now(uint32_t h) {
  bool nc = false, erase = false;
  std::vector<RECT> rgn;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w) return;
    // Clearing the flags while reading them under the lock keeps a second call from sending the
    // same messages again. The update region is copied, not taken, because WM_PAINT still needs
    // it.
    nc = std::exchange(w->nc_dirty, false);
    erase = std::exchange(w->erase, false);
    rgn = w->update;
  }
  HWND hwnd = hwnd_of(h);
  // A wParam of 1 asks for the entire frame to be drawn.
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  if (!erase) return;
  HDC dc = make_dc(h, 0, &rgn);
  if (!dc) return;
  SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(hwnd, dc);
}

// Puts four signed 16-bit values into one operation argument, left in the lowest bits:
// {-1,2,300,4} becomes 0x0004012C0002FFFF. Surface sides end at 32767, so a box inside a surface
// fits.
int64_t pack_box(const RECT& r) {
  auto f = [](LONG v) {
    // The unsigned 16-bit step keeps the sign bits of a negative value from spilling over its
    // neighbours.
    return static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(v)));
  };
  return static_cast<int64_t>(f(r.left) | f(r.top) << 16 | f(r.right) << 32 | f(r.bottom) << 48);
}

RECT unpack_box(int64_t v) {
  auto f = [v](int shift) {
    // Going through int16_t restores the sign, so 0xFFFF reads as -1.
    return static_cast<LONG>(static_cast<int16_t>(static_cast<uint64_t>(v) >> shift));
  };
  return RECT{f(0), f(16), f(32), f(48)};
}

// The owner's half of RemoteSource::view(), which reads the list in exactly this order.
Reply draw_view_here(const OpArgs& a) {
  Reply r;
  View v;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(a.hwnd);
    if (!w) {
      return no_such_window();
    }
    if (!view_locked(w, (a.arg & DCX_WINDOW) != 0, static_cast<DWORD>(a.arg), &v)) {
      r.error = ERROR_NOT_ENOUGH_MEMORY;
      return r;
    }
  }
  // The answer gets a descriptor of its own, so closing it leaves the surface's descriptor open.
  // The lock is already released; v.surface keeps the surface alive.
  auto fd = std::make_shared<platform::UniqueFd>(::fcntl(v.surface->fd(), F_DUPFD_CLOEXEC, 0));
  if (!*fd) {
    r.error = ERROR_NOT_ENOUGH_MEMORY;
    return r;
  }
  // a region too fine to carry is carried as less of it: the DC draws less, never outside
  size_t rects = std::min<size_t>(v.visible.size(), (wire::kMaxList - 5) / 4);
  r.list = {static_cast<uint32_t>(v.surface->width()), static_cast<uint32_t>(v.surface->height()),
            static_cast<uint32_t>(v.origin.x), static_cast<uint32_t>(v.origin.y), v.layout};
  for (size_t i = 0; i < rects; ++i) {
    const RECT& b = v.visible[i];
    r.list.insert(r.list.end(), {static_cast<uint32_t>(b.left), static_cast<uint32_t>(b.top),
                                 static_cast<uint32_t>(b.right), static_cast<uint32_t>(b.bottom)});
  }
  r.fd = std::move(fd);
  r.ok = true;
  return r;
}

Reply damage_here(const OpArgs& a) {
  Reply r;
  RECT box = unpack_box(a.arg);
  uint32_t top = 0;
  {
    // The window may have shrunk since the other process drew, so the box is cut to the top-level
    // window's present size before it is passed on.
    std::lock_guard g(state().mu);
    auto w = find_window_locked(a.hwnd);
    if (!w) {
      return no_such_window();
    }
    auto t = top_of_locked(w);
    top = t->handle;
    RECT all = size_box_of(t->rect);
    if (!IntersectRect(&box, &box, &all)) {
      r.ok = true;  // nothing of it lies on the window
      return r;
    }
  }
  tell_damage(top, box);
  r.ok = true;
  return r;
}

void tell_top_level(uint32_t top, platform::ui::TopLevelChange change) {
  platform::ui::TopLevelListener l;
  {
    std::lock_guard g(g_listener_mu);
    l = g_top_listener;
  }
  if (l) l(hwnd_of(top), change);
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

HDC GetDC(HWND hwnd) {
  // No window, or the desktop, means the screen, which has no surface here.
  if (!hwnd || hval(hwnd) == kDesktopWindow) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return make_dc(hval(hwnd), 0, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd || hval(hwnd) == kDesktopWindow) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // DCX_WINDOW moves the zero point to the corner of the frame and lets the DC draw on the frame
  // too.
  return make_dc(hval(hwnd), DCX_WINDOW, nullptr);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd || hval(hwnd) == kDesktopWindow) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return make_dc(hval(hwnd), flags, nullptr, clip);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  // The DC itself decides: for a window DC, hwnd is not compared with the window it was made for.
  if (platform::gdi::window_dc_source(dc)) {
    // Has to come before DeleteDC, while the DC can still report what it drew.
    platform::gdi::report_window_dc(dc);
    DeleteDC(dc);
    return 1;
  }
  if ((!hwnd || hval(hwnd) == kDesktopWindow) && GetObjectType(dc) == OBJ_DC) {
    // the screen's, from GetDC(NULL) or the desktop window's
    DeleteDC(dc);
    return 1;
  }
  return 0;
}

HWND WindowFromDC(HDC dc) {
  auto src = std::dynamic_pointer_cast<Source>(platform::gdi::window_dc_source(dc));
  return src ? hwnd_of(src->hwnd()) : nullptr;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint32_t h = hval(hwnd);
  std::vector<RECT> rgn;
  bool erase = false, nc = false;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // The update region is taken whole, so whatever is invalidated from here on, even by the
    // handlers called below, starts a new one.
    rgn = std::move(w->update);
    w->update.clear();
    erase = std::exchange(w->erase, false);
    nc = std::exchange(w->nc_dirty, false);
    w->internal_paint = false;
    // Lets after_paint tell that BeginPaint was called during this WM_PAINT.
    ++w->paints;
  }
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  bool caret = caret_hide_for_paint(hwnd);
  RECT box{};
  // rcPaint is only the bounding box: {0,0,10,10} and {50,50,60,60} give {0,0,60,60}, while the DC
  // stays clipped to the two rectangles.
  for (const RECT& r : rgn) UnionRect(&box, &box, &r);
  HDC dc = make_dc(h, 0, &rgn);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = box;
  ps->fRestore = caret ? TRUE : FALSE;  // EndPaint shows the caret again
  // A handler that returns zero did not erase, and fErase then leaves that to the caller.
  if (dc && erase)
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // The DC goes first, so the caret is put back on top of the finished drawing.
  ReleaseDC(hwnd, ps->hdc);
  if (ps->fRestore) caret_show_after_paint(hwnd);
  return TRUE;
}

BOOL LockWindowUpdate(HWND hwnd) {
  uint32_t unlocked = 0;
  {
    std::lock_guard g(state().mu);
    uint32_t h = hval(hwnd);
    // One window can be locked at a time; locking the same one again succeeds.
    if (h && g_locked && g_locked != h) return FALSE;
    if (h && !find_window_locked(h)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!h) unlocked = g_locked;
    uint32_t changed = h ? h : g_locked;
    g_locked = h;
    // Comes after g_locked is set, so DCs that look again find the new state.
    if (auto w = find_window_locked(changed)) layout_changed_locked(*w);
  }
  // what was drawn while locked did not show: paint it all again
  if (unlocked)
    RedrawWindow(hwnd_of(unlocked), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

namespace {

// The pixels of `r` (cut to the surface), opaque.
bool copy_out(const uint32_t* pixels, int width, int height, RECT r, platform::gdi::Surface& out) {
  RECT bounds{0, 0, width, height};
  // Without any overlap the rectangle becomes empty, and the result is a 0 x 0 image that still
  // counts as success.
  IntersectRect(&r, &r, &bounds);
  out.width = r.right - r.left;
  out.height = r.bottom - r.top;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          0xFF000000u | (pixels[static_cast<size_t>(r.top + y) * width + r.left + x] & 0xFFFFFF);
  return true;
}

}  // namespace

namespace platform::ui {

void set_damage_listener(DamageListener listener) {
  std::lock_guard g(g_listener_mu);
  g_listener = std::move(listener);
}

void set_top_level_listener(TopLevelListener listener) {
  std::lock_guard g(g_listener_mu);
  g_top_listener = std::move(listener);
}

bool presenter_attached() {
  // Called before the mutex is taken, because setting a listener needs that same mutex.
  ensure_presenter();
  std::lock_guard g(g_listener_mu);
  return static_cast<bool>(g_top_listener);
}

namespace {

// Takes the carets shown in `hwnd` or its children out of its capture.
void uncaret(HWND hwnd, platform::gdi::Surface& out) {
  RECT base;
  if (!GetWindowRect(hwnd, &base)) return;
  auto take_out = [&](HWND w) {
    RECT r;
    if (!caret_drawn(hval(w), &r)) return;
    RECT client;
    GetClientRect(w, &client);
    IntersectRect(&r, &r, &client);
    // A RECT is two points in a row, so both corners are mapped to the screen at once; subtracting
    // the window's corner then gives capture coordinates.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    OffsetRect(&r, -base.left, -base.top);
    RECT all{0, 0, out.width, out.height};
    IntersectRect(&r, &r, &all);
    // The caret is drawn by inverting, so inverting the same pixels again brings back what was
    // under it.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                   static_cast<size_t>(x)] =
            ~out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                        static_cast<size_t>(x)];
  };
  take_out(hwnd);
  // The enumeration ends before this call returns, so a pointer to the local closure is enough.
  EnumChildWindows(
      hwnd,
      [](HWND c, LPARAM l) {
        (*reinterpret_cast<decltype(take_out)*>(l))(c);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&take_out));
}

}  // namespace

bool capture_window(HWND hwnd, platform::gdi::Surface& out) {
  if (!capture_window_as_shown(hwnd, out)) return false;
  uncaret(hwnd, out);
  return true;
}

bool capture_window_as_shown(HWND hwnd, platform::gdi::Surface& out) {
  uint32_t h = hval(hwnd);
  if (!is_system_window_value(h) && is_remote(h)) {
    // the window's part of the other process's surface, through a whole-window DC's view
    RECT wr;
    if (!GetWindowRect(hwnd, &wr)) return false;
    RemoteSource src(h, DCX_WINDOW);
    platform::gdi::WindowView v;
    if (!src.view(&v)) return false;
    // The place is the other process's word: checked before the sums.
    constexpr int64_t kReach = 1 << 24;
    // Limits each term to 16777216 either way, so origin plus size stays within 33554432 and fits
    // a LONG.
    auto near = [](int64_t c) { return c >= -kReach && c <= kReach; };
    const int64_t cx = int64_t{wr.right} - wr.left, cy = int64_t{wr.bottom} - wr.top;
    if (!near(v.origin.x) || !near(v.origin.y) || cx < 0 || cy < 0 || cx > kReach || cy > kReach)
      return false;
    RECT r{v.origin.x, v.origin.y, static_cast<LONG>(v.origin.x + cx),
           static_cast<LONG>(v.origin.y + cy)};
    return copy_out(v.pixels, v.width, v.height, r, out);
  }
  std::shared_ptr<WindowSurface> s;
  RECT r;
  {
    // The table lock is released before the draw lock is taken, so a long copy does not hold up
    // the window table.
    std::lock_guard g(state().mu);
    auto w = find_window_locked(hval(hwnd));
    if (!w) return false;
    s = ensure_surface_locked(*top_of_locked(w));
    if (!s) return false;
    r = window_in_top_locked(*w);
  }
  // Copied as no DC of this process draws into the surface (a renderer's thread may).
  std::lock_guard d(s->draw_lock());
  return copy_out(s->pixels(), s->width(), s->height(), r, out);
}

}  // namespace platform::ui
