// The DCs of windows: surfaces made when first drawn into, DCs placed and clipped by the
// window tree, BeginPaint and EndPaint, what was drawn told to the presenter, captures.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/local.h"
#include "paint/paint.h"
#include "paint/surface.h"
#include "platform/gdi/classes.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/paint.h"

namespace platform::ui::detail {

namespace {

using platform::gdi::combine_rects;

std::mutex g_listener_mu;  // guards g_listener
platform::ui::DamageListener g_listener;

uint32_t g_locked = 0;  // the window LockWindowUpdate locked (guarded by the table lock)

RECT window_in_top_locked(const Window& w) {
  POINT o = origin_in_top_locked(w);
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

RECT client_in_top_locked(const Window& w) {
  POINT o = origin_in_top_locked(w);
  RECT c = w.client;
  OffsetRect(&c, o.x, o.y);
  return c;
}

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
  if (!drawable_locked(w) || locked_out_locked(w)) return {};
  std::vector<RECT> rgn{whole ? window_in_top_locked(w) : client_in_top_locked(w)};
  const Window* c = &w;
  bool siblings = clip_siblings;
  while (c->style & WS_CHILD) {
    auto p = find_window_locked(c->parent);
    if (!p) break;
    rgn = combine_rects(rgn, {client_in_top_locked(*p)}, RGN_AND);
    if (siblings)
      for (uint32_t s : p->children) {
        if (s == c->handle) break;  // the rest lie below it
        auto sw = find_window_locked(s);
        if (sw && (sw->style & WS_VISIBLE))
          rgn = combine_rects(rgn, {window_in_top_locked(*sw)}, RGN_DIFF);
      }
    c = p.get();
    siblings = (c->style & WS_CLIPSIBLINGS) != 0;
  }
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
  if (w <= 0 || h <= 0) return nullptr;
  if (top.surface && top.surface->width() == w && top.surface->height() == h) return top.surface;
  auto fresh = WindowSurface::create(w, h);
  if (!fresh) return nullptr;
  if (auto old = top.surface) {
    // what was drawn stays where it was until the window paints again
    int cw = std::min(w, old->width()), chh = std::min(h, old->height());
    for (int y = 0; y < chh; ++y)
      std::memcpy(fresh->pixels() + static_cast<size_t>(y) * w,
                  old->pixels() + static_cast<size_t>(y) * old->width(),
                  static_cast<size_t>(cw) * 4);
    old->mark_replaced();
  }
  top.surface = fresh;
  return fresh;
}

void tell_damage(uint32_t top, const RECT& box) {
  platform::ui::DamageListener l;
  {
    std::lock_guard g(g_listener_mu);
    l = g_listener;
  }
  if (l) l(hwnd_of(top), box);
}

// A DC of a window of this process.
class LocalSource final : public platform::gdi::WindowDcSource {
 public:
  // `whole`: the window DC (frame included); `paint`: BeginPaint's region (client
  // coordinates) when `has_paint`; `extra`: a GetDCEx region (DC coordinates) to
  // intersect (`intersect`) or exclude.
  LocalSource(uint32_t h, bool whole, DWORD flags) : h_(h), whole_(whole), flags_(flags) {}
  void set_paint_region(std::vector<RECT> rgn) {
    paint_ = std::move(rgn);
    has_paint_ = true;
  }
  void set_extra_region(std::vector<RECT> rgn, bool intersect) {
    extra_ = std::move(rgn);
    has_extra_ = true;
    intersect_ = intersect;
  }
  uint32_t hwnd() const { return h_; }

  bool changed() override {
    return !surface_ || surface_->replaced() || surface_->layout() != seen_;
  }

  bool view(platform::gdi::WindowView* out) override {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h_);
    if (!w) {
      surface_.reset();
      return false;
    }
    auto top = top_of_locked(w);
    top_ = top->handle;
    auto s = ensure_surface_locked(*top);
    surface_ = s;
    if (!s) return false;
    seen_ = s->layout();
    bool clip_children = (w->style & WS_CLIPCHILDREN) || (flags_ & DCX_CLIPCHILDREN);
    bool clip_siblings = (w->style & WS_CLIPSIBLINGS) || (flags_ & DCX_CLIPSIBLINGS);
    POINT o = origin_in_top_locked(*w);
    if (!whole_) o.x += w->client.left, o.y += w->client.top;
    auto rgn = visible_locked(*w, whole_, clip_children, clip_siblings);
    for (RECT& r : rgn) OffsetRect(&r, -o.x, -o.y);
    if (has_paint_) {
      // BeginPaint's region is in client coordinates, as this DC's units are
      rgn = combine_rects(rgn, paint_, RGN_AND);
    }
    if (has_extra_) rgn = combine_rects(rgn, extra_, intersect_ ? RGN_AND : RGN_DIFF);
    out->keep = s;
    out->pixels = s->pixels();
    out->width = s->width();
    out->height = s->height();
    out->origin = o;
    out->visible = std::move(rgn);
    return true;
  }

  void damaged(const RECT& box) override { tell_damage(top_, box); }

 private:
  const uint32_t h_;
  const bool whole_;
  const DWORD flags_;
  std::vector<RECT> paint_, extra_;
  bool has_paint_ = false, has_extra_ = false, intersect_ = true;
  std::shared_ptr<WindowSurface> surface_;
  uint32_t seen_ = 0;
  uint32_t top_ = 0;
};

HDC make_dc(uint32_t h, bool whole, DWORD flags, const std::vector<RECT>* paint) {
  {
    std::lock_guard g(state().mu);
    if (!find_window_locked(h)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  auto src = std::make_shared<LocalSource>(h, whole, flags);
  if (paint) src->set_paint_region(*paint);
  return platform::gdi::create_window_dc(std::move(src));
}

[[maybe_unused]] const bool dc_hooks_set = [] {
  platform::gdi::WindowDcHooks hooks;
  hooks.get_dc = GetDC;
  hooks.get_window_dc = GetWindowDC;
  hooks.release_dc = ReleaseDC;
  hooks.begin_paint = BeginPaint;
  hooks.end_paint = EndPaint;
  platform::gdi::set_window_dc_hooks(hooks);
  return true;
}();

}  // namespace

void erase_now(uint32_t h) {
  bool nc = false, erase = false;
  std::vector<RECT> rgn;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w) return;
    nc = std::exchange(w->nc_dirty, false);
    erase = std::exchange(w->erase, false);
    rgn = w->update;
  }
  HWND hwnd = hwnd_of(h);
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  if (!erase) return;
  HDC dc = make_dc(h, false, 0, &rgn);
  if (!dc) return;
  SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(hwnd, dc);
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

HDC GetDC(HWND hwnd) {
  if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return make_dc(hval(hwnd), false, 0, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return make_dc(hval(hwnd), true, 0, nullptr);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  uint32_t h = hval(hwnd);
  {
    std::lock_guard g(state().mu);
    if (!find_window_locked(h)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  auto src = std::make_shared<LocalSource>(h, (flags & DCX_WINDOW) != 0, flags);
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    std::vector<RECT> rects;
    if (!platform::gdi::region_rects(clip, &rects)) return nullptr;
    src->set_extra_region(std::move(rects), (flags & DCX_INTERSECTRGN) != 0);
  }
  return platform::gdi::create_window_dc(std::move(src));
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (platform::gdi::window_dc_source(dc)) {
    platform::gdi::report_window_dc(dc);
    DeleteDC(dc);
    return 1;
  }
  if (!hwnd && GetObjectType(dc) == OBJ_DC) {  // the screen's, from GetDC(NULL)
    DeleteDC(dc);
    return 1;
  }
  return 0;
}

HWND WindowFromDC(HDC dc) {
  auto src = std::dynamic_pointer_cast<LocalSource>(platform::gdi::window_dc_source(dc));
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
    rgn = std::move(w->update);
    w->update.clear();
    erase = std::exchange(w->erase, false);
    nc = std::exchange(w->nc_dirty, false);
    w->internal_paint = false;
    ++w->paints;
  }
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  RECT box{};
  for (const RECT& r : rgn) UnionRect(&box, &box, &r);
  HDC dc = make_dc(h, false, 0, &rgn);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = box;
  if (dc && erase)
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

BOOL LockWindowUpdate(HWND hwnd) {
  uint32_t unlocked = 0;
  {
    std::lock_guard g(state().mu);
    uint32_t h = hval(hwnd);
    if (h && g_locked && g_locked != h) return FALSE;
    if (h && !find_window_locked(h)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!h) unlocked = g_locked;
    uint32_t changed = h ? h : g_locked;
    g_locked = h;
    if (auto w = find_window_locked(changed)) layout_changed_locked(*w);
  }
  // what was drawn while locked did not show: paint it all again
  if (unlocked)
    RedrawWindow(hwnd_of(unlocked), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

namespace platform::ui {

void set_damage_listener(DamageListener listener) {
  std::lock_guard g(g_listener_mu);
  g_listener = std::move(listener);
}

bool capture_window(HWND hwnd, platform::gdi::Surface& out) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) return false;
  auto top = top_of_locked(w);
  auto s = ensure_surface_locked(*top);
  if (!s) return false;
  RECT r = window_in_top_locked(*w);
  RECT bounds{0, 0, s->width(), s->height()};
  IntersectRect(&r, &r, &bounds);
  out.width = r.right - r.left;
  out.height = r.bottom - r.top;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          0xFF000000u |
          (s->pixels()[static_cast<size_t>(r.top + y) * s->width() + r.left + x] & 0xFFFFFF);
  return true;
}

}  // namespace platform::ui
