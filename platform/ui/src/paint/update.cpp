// Update regions: invalidating and validating, what moving and showing windows invalidate,
// and the thread loop's WM_PAINT.
#include <algorithm>

#include "core/local.h"
#include "input/input.h"
#include "paint/paint.h"
#include "paint/surface.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/extension.h"
#include "platform/ui/paint.h"

namespace platform::ui::detail {

namespace {

using platform::gdi::combine_rects;

// Tracks which parts of each window need repainting and turns that into WM_PAINT messages.
// Invalidation, showing, moving and uncovering mark update regions, frames and erase flags under
// state().mu, and collect the marked windows in a PaintNotices list, whose send puts them in their
// queues' paint sets. From there take_paint picks the next window to paint, while redraw can
// instead send WM_PAINT at once. Regions are lists of rectangles in the client coordinates of the
// window that holds them, so each step down to a child clips and shifts them. Functions ending in
// _locked expect the caller to hold state().mu.
RECT client_box(const Window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}
RECT size_box(const RECT& r) { return RECT{0, 0, r.right - r.left, r.bottom - r.top}; }

std::vector<RECT> clipped(const std::vector<RECT>& rgn, const RECT& box) {
  return combine_rects(rgn, {box}, RGN_AND);
}

std::vector<RECT> offset(std::vector<RECT> rgn, int dx, int dy) {
  for (RECT& r : rgn) OffsetRect(&r, dx, dy);
  return rgn;
}

// UnionRect ignores an empty rectangle, so the zeroed start does not pull the result towards the
// origin: {10,10,20,20} and {30,5,40,15} give {10,5,40,20}. An empty region gives an all-zero
// rectangle.
RECT bounds(const std::vector<RECT>& rgn) {
  RECT b{};
  for (const RECT& r : rgn) UnionRect(&b, &b, &r);
  return b;
}

// Validates `rgn` (client coordinates) of `w`, and of its children when `children`.
void validate_locked(Window& w, const std::vector<RECT>& rgn, bool children) {
  w.update = combine_rects(w.update, rgn, RGN_DIFF);
  // With nothing left to paint there is no background to erase either; nc_dirty and internal_paint
  // are separate and stay set.
  if (w.update.empty()) w.erase = false;
  if (!children) return;
  for (uint32_t c : w.children) {
    auto ch = find_window_locked(c);
    if (!ch) continue;
    // A child's rect is in the parent's client coordinates and its client box is relative to its
    // own rect, so both offsets come off: with rect.left 10 and client.left 2, parent x 15 becomes
    // child x 3.
    auto part = offset(clipped(rgn, ch->rect), -ch->rect.left - ch->client.left,
                       -ch->rect.top - ch->client.top);
    if (!part.empty()) validate_locked(*ch, part, !(ch->style & WS_CLIPCHILDREN));
  }
}

// The region a RedrawWindow-style call names, in client coordinates of `w`.
std::vector<RECT> region_of(const Window& w, const RECT* rect, HRGN rgn) {
  // A region takes precedence over a rectangle, and only when both are null is the whole client
  // area meant. An empty region therefore names nothing, unlike a null one.
  if (rgn) {
    std::vector<RECT> rects;
    platform::gdi::region_rects(rgn, &rects);
    return rects;
  }
  if (rect) return combine_rects({*rect}, {}, RGN_OR);
  return {client_box(w)};
}

// The key that orders windows for painting: the top-level window's place among the
// process's top-level windows, then at each level the place from the bottom of the
// z-order, so a parent comes before its children and lower siblings before higher ones.
std::vector<size_t> paint_key_locked(const Window& w) {
  std::vector<size_t> key;
  const Window* c = &w;
  while (c->style & WS_CHILD) {
    auto p = find_window_locked(c->parent);
    if (!p) break;
    auto it = std::find(p->children.begin(), p->children.end(), c->handle);
    key.push_back(static_cast<size_t>(p->children.end() - it));
    c = p.get();
  }
  auto& top = state().top;
  key.push_back(static_cast<size_t>(std::find(top.begin(), top.end(), c->handle) - top.begin()));
  // The climb gathers the places from the window upwards, but the comparison has to begin at the
  // top-level window.
  std::reverse(key.begin(), key.end());
  return key;
}

// The test shared by the message loop and UpdateWindow: a dirty frame or a requested internal
// paint counts even when the update region is empty.
bool wants_paint(const Window& w) {
  return (!w.update.empty() || w.internal_paint || w.nc_dirty) && drawable_locked(w);
}

}  // namespace

// ---- Geometry ----

std::shared_ptr<Window> top_of_locked(const std::shared_ptr<Window>& w) {
  auto c = w;
  while (c && (c->style & WS_CHILD)) {
    auto p = find_window_locked(c->parent);
    if (!p) break;
    c = p;
  }
  return c;
}

// Adds up, level by level, the offset of the outer corner of `w` from the outer corner of its
// top-level window. A child at rect.left 10 in a parent whose client.left is 4 lies at x 14. A
// top-level window gives 0, 0.
POINT origin_in_top_locked(const Window& w) {
  POINT o{0, 0};
  const Window* c = &w;
  while (c->style & WS_CHILD) {
    auto p = find_window_locked(c->parent);
    if (!p) break;
    o.x += c->rect.left + p->client.left;
    o.y += c->rect.top + p->client.top;
    c = p.get();
  }
  return o;
}

// The whole chain of parents has to be visible, with redrawing on and not being destroyed; one
// hidden ancestor is enough to stop painting. A child whose parent is gone cannot be drawn.
bool drawable_locked(const Window& w) {
  const Window* c = &w;
  for (;;) {
    if (!(c->style & WS_VISIBLE) || c->redraw_off || c->destroying) return false;
    if (!(c->style & WS_CHILD)) return true;
    auto p = find_window_locked(c->parent);
    if (!p) return false;
    c = p.get();
  }
}

void reset_client_locked(Window& w) {
  RECT in = frame_insets(w.style, w.ex_style);
  if (!(w.style & WS_CHILD)) in.top += w.menu_bar;
  RECT whole = size_box(w.rect);
  // The client box is kept in window coordinates. The maximum stops it from turning inside out in
  // a window smaller than its frame: 5 wide with insets of 4 on both sides gives left 4 and right
  // 4, an empty width.
  w.client = RECT{in.left, in.top, std::max<LONG>(in.left, whole.right - in.right),
                  std::max<LONG>(in.top, whole.bottom - in.bottom)};
}

// ---- Update regions ----

void PaintNotices::add(const Window& w) {
  if (w.queue) list_.emplace_back(w.queue, w.handle);
}

// Takes each queue's own lock, whereas take_paint acquires state().mu while working on a queue's
// paint set. Sending belongs after state().mu is released, so that the two locks are not taken in
// opposite orders.
void PaintNotices::send() {
  for (auto& [q, h] : list_) {
    std::lock_guard lk(q->m);
    q->paint.insert(h);
    q->notify_locked();
  }
  list_.clear();
}

// Adds `rgn`, clipped to the client area, to the update region and passes the remainder of the
// work down to the children. A window that cannot be drawn gathers nothing, and neither does
// anything below it.
void invalidate_locked(Window& w, const std::vector<RECT>& rgn, bool erase, bool children,
                       PaintNotices& n) {
  if (!drawable_locked(w)) return;
  auto part = clipped(rgn, client_box(w));
  if (!part.empty()) {
    w.update = combine_rects(w.update, part, RGN_OR);
    // Only ever set here: a later call without `erase` must not cancel an erase that is still owed
    // for an earlier part.
    if (erase) w.erase = true;
    n.add(w);
  }
  if (!children) return;
  for (uint32_t c : w.children) {
    auto ch = find_window_locked(c);
    if (!ch) continue;
    // the part over the child's frame redraws the frame; the rest is its client area's
    auto over = clipped(rgn, ch->rect);
    if (over.empty()) continue;
    RECT inner = ch->client;
    OffsetRect(&inner, ch->rect.left, ch->rect.top);
    // Whatever remains outside the child's client box lies on its frame. For a child from 10 to 50
    // with its client area from 12 to 48, a strip from 10 to 20 leaves 10 to 12, so the frame is
    // marked.
    if (!combine_rects(over, {inner}, RGN_DIFF).empty() && drawable_locked(*ch)) {
      ch->nc_dirty = true;
      n.add(*ch);
    }
    auto in_child = offset(over, -ch->rect.left - ch->client.left, -ch->rect.top - ch->client.top);
    // The frame part needs no removal first, since the recursive call clips to the child's client
    // box. Grandchildren are reached only if the child does not clip its children.
    invalidate_locked(*ch, in_child, erase, !(ch->style & WS_CLIPCHILDREN), n);
  }
}

// Marks the window and its whole subtree, whatever WS_CLIPCHILDREN says, because the recursion
// here visits the children itself.
void invalidate_all_locked(Window& w, PaintNotices& n) {
  if (!drawable_locked(w)) return;
  RECT whole = size_box(w.rect);
  if (!EqualRect(&w.client, &whole)) w.nc_dirty = true;
  w.erase = true;
  // Added before the client area is looked at: with an empty client box invalidate_locked adds
  // nothing, yet the frame may still need painting.
  n.add(w);
  invalidate_locked(w, {client_box(w)}, true, false, n);
  for (uint32_t c : w.children)
    if (auto ch = find_window_locked(c)) invalidate_all_locked(*ch, n);
}

void layout_changed_locked(const Window& w) {
  const Window* c = &w;
  while (c->style & WS_CHILD) {
    auto p = find_window_locked(c->parent);
    if (!p) break;
    c = p.get();
  }
  // The surface belongs to the top-level window, so a change in any descendant is recorded there;
  // without a surface there is nothing to record.
  if (c->surface) c->surface->bump_layout();
}

namespace {

// What a window uncovers in its parent (parent client coordinates) is painted again there,
// and by every sibling it covered.
void uncover_locked(Window& w, const RECT& area, PaintNotices& n) {
  if (!(w.style & WS_CHILD)) return;
  auto p = find_window_locked(w.parent);
  if (!p) return;
  // Children are left out here because the loop below deals with the siblings one by one, skipping
  // the window that is uncovering the area.
  invalidate_locked(*p, {area}, true, false, n);
  for (uint32_t c : p->children) {
    if (c == w.handle) continue;
    auto sib = find_window_locked(c);
    if (!sib) continue;
    auto over = clipped({area}, sib->rect);
    if (over.empty()) continue;
    invalidate_locked(
        *sib, offset(over, -sib->rect.left - sib->client.left, -sib->rect.top - sib->client.top),
        true, !(sib->style & WS_CLIPCHILDREN), n);
    if (drawable_locked(*sib)) {
      sib->nc_dirty = true;
      n.add(*sib);
    }
  }
}

}  // namespace

// The window's WS_VISIBLE style must already be up to date: invalidate_all_locked does nothing for
// a window that is still hidden.
void paint_on_show(uint32_t h, bool shown) {
  bool top = false;
  {
    // Declared before the lock guard, so it is destroyed after state().mu is released. Keep this
    // order, as the queue locks must not be taken inside.
    PaintNotices n;
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w) return;
    top = !(w->style & WS_CHILD);
    layout_changed_locked(*w);
    if (shown) {
      invalidate_all_locked(*w, n);
    } else {
      // A hidden window owes no painting; the area it occupied is now its parent's and siblings'
      // to paint.
      w->update.clear();
      w->erase = w->nc_dirty = w->internal_paint = false;
      uncover_locked(*w, w->rect, n);
    }
  }
  using platform::ui::TopLevelChange;
  // Done outside the lock, since ensure_presenter can wait for another thread to finish starting
  // the presenter.
  if (top && shown) platform::ui::ensure_presenter();
  if (top) tell_top_level(h, shown ? TopLevelChange::shown : TopLevelChange::hidden);
}

// Called once the window holds its new rect, with the former one in `old_rect`. Without `redraw`
// nothing is invalidated, but the layout change and a top-level move are still reported.
void paint_on_move(uint32_t h, const RECT& old_rect, bool sized, bool redraw) {
  bool top = false;
  {
    PaintNotices n;
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w) return;
    layout_changed_locked(*w);
    top = !(w->style & WS_CHILD);
    if (!redraw) {
    } else if (top) {
      // a top-level window moves with its surface; a new size means a new surface
      if (sized) invalidate_all_locked(*w, n);
    } else if (!EqualRect(&old_rect, &w->rect)) {
      uncover_locked(*w, old_rect, n);
      invalidate_all_locked(*w, n);
    }
  }
  if (top) tell_top_level(h, platform::ui::TopLevelChange::moved);
}

// Has to run while the window can still be found; otherwise it returns early and no destroyed
// notice goes out.
void paint_on_destroy(uint32_t h) {
  caret_forget(h);
  bool top = false;
  {
    PaintNotices n;
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w) return;
    layout_changed_locked(*w);
    top = !(w->style & WS_CHILD);
    if (w->surface) {
      w->surface->mark_replaced();
      w->surface.reset();
    }
    if ((w->style & WS_CHILD) && (w->style & WS_VISIBLE)) uncover_locked(*w, w->rect, n);
  }
  if (top) tell_top_level(h, platform::ui::TopLevelChange::destroyed);
}

// ---- The loop ----

bool take_paint(ThreadQueue& q, HWND filter, MSG* out) {
  if (q.paint.empty()) return false;
  std::lock_guard g(state().mu);
  std::shared_ptr<Window> best;
  std::vector<size_t> best_key;
  for (auto it = q.paint.begin(); it != q.paint.end();) {
    auto w = find_window_locked(*it);
    if (!w || !wants_paint(*w)) {
      // Entries that no longer need painting are dropped as they are met, whether or not they
      // match the filter.
      it = q.paint.erase(it);
      continue;
    }
    ++it;
    if (filter) {
      // the window or one of its children
      bool in = false;
      for (auto c = w; c; c = (c->style & WS_CHILD) ? find_window_locked(c->parent) : nullptr)
        if (c->handle == hval(filter)) in = true;
      if (!in) continue;
    }
    auto key = paint_key_locked(*w);
    if (!best || key < best_key) {
      best = w;
      best_key = std::move(key);
    }
  }
  if (!best) return false;
  *out = MSG{hwnd_of(best->handle), WM_PAINT, 0, 0, 0, {}};
  return true;
}

// Runs the same search as take_paint with a scratch message, including the dropping of stale
// entries, and takes nothing that a later call would miss.
bool paint_pending(ThreadQueue& q) {
  MSG m;
  return take_paint(q, nullptr, &m);
}

uint32_t paints_of(uint32_t h) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(h);
  return w ? w->paints : 0;
}

// When the count has not moved since `paints_before`, the paint state is cleared, so that a
// handler that never painted does not get the same WM_PAINT again. A changed count leaves the
// state alone.
void after_paint(uint32_t h, uint32_t paints_before) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(h);
  if (!w || w->paints != paints_before) return;
  w->update.clear();
  w->erase = w->internal_paint = w->nc_dirty = false;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

namespace {

// RedrawWindow's work on one window of this process.
void redraw_locked(Window& w, const std::vector<RECT>& rgn, UINT flags, PaintNotices& n) {
  bool children =
      (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN));
  if (flags & RDW_INVALIDATE) {
    invalidate_locked(w, rgn, (flags & RDW_ERASE) != 0, children, n);
    if ((flags & RDW_FRAME) && drawable_locked(w)) {
      w.nc_dirty = true;
      n.add(w);
    }
  }
  if ((flags & RDW_INTERNALPAINT) && drawable_locked(w)) {
    w.internal_paint = true;
    n.add(w);
  }
  if (flags & RDW_VALIDATE) {
    validate_locked(w, rgn, children);
    if (flags & RDW_NOERASE) w.erase = false;
    if (flags & RDW_NOFRAME) w.nc_dirty = false;
    if (flags & RDW_NOINTERNALPAINT) w.internal_paint = false;
  }
}

// The windows to paint now for UpdateWindow: the window, then its children (parents
// first, lower siblings before higher ones), as far as they need it.
void collect_update(uint32_t h, bool children, std::vector<uint32_t>* out) {
  std::vector<uint32_t> kids;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(h);
    if (!w || !drawable_locked(*w)) return;
    if (wants_paint(*w)) out->push_back(h);
    // Children are stored from the top of the z-order, so the reversed copy puts the lowest first.
    // It is a copy because the recursion runs after the lock is released and takes it again.
    if (children) kids.assign(w->children.rbegin(), w->children.rend());
  }
  for (uint32_t c : kids) collect_update(c, true, out);
}

BOOL redraw(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  uint32_t h = hval(hwnd);
  std::vector<uint32_t> targets;
  if (!hwnd) {
    targets = local_top_level();
    // Without a window the call covers all top-level windows, and a rectangle or region in one
    // window's coordinates would mean nothing to them.
    rect = nullptr;
    rgn = nullptr;
  } else {
    targets.push_back(h);
  }
  {
    PaintNotices n;
    std::lock_guard g(state().mu);
    for (uint32_t t : targets) {
      auto w = find_window_locked(t);
      if (!w) {
        if (hwnd) {
          SetLastError(ERROR_INVALID_WINDOW_HANDLE);
          return FALSE;
        }
        // A window from the list may have gone since it was taken; only a window named by the
        // caller is an error.
        continue;
      }
      redraw_locked(*w, region_of(*w, rect, rgn), flags, n);
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    for (uint32_t t : targets) {
      std::vector<uint32_t> now;
      collect_update(t, (flags & RDW_NOCHILDREN) == 0, &now);
      for (uint32_t p : now) {
        if (!(flags & RDW_UPDATENOW)) {
          erase_now(p);
          continue;
        }
        uint32_t before = paints_of(p);
        // Sent with no lock held, as the handler calls back into functions that take state().mu.
        // An earlier handler may have destroyed `p`: paints_of then gives 0 and after_paint does
        // nothing.
        SendMessage(hwnd_of(p), WM_PAINT, 0, 0);
        after_paint(p, before);
      }
    }
  }
  return TRUE;
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return redraw(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) { return redraw(hwnd, rect, nullptr, RDW_VALIDATE); }

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return redraw(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) { return redraw(hwnd, nullptr, rgn, RDW_VALIDATE); }

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  return redraw(hwnd, rect, rgn, flags);
}

BOOL UpdateWindow(HWND hwnd) {
  // Checked first because redraw would take a null handle to mean every top-level window.
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return redraw(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  std::vector<RECT> rgn;
  bool to_erase = false;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(hval(hwnd));
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    rgn = w->update;
    to_erase = w->erase && erase;
  }
  if (rect) *rect = bounds(rgn);
  // Runs after the lock is released; `rect` and the result come from the copy made before, so they
  // describe the region as it was before erasing.
  if (to_erase) erase_now(hval(hwnd));
  return rgn.empty() ? FALSE : TRUE;
}

// Goes through GetUpdateRect first, so a requested erase is done before the region is copied. One
// rectangle is reported as SIMPLEREGION, several as COMPLEXREGION.
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  RECT box;
  BOOL any = GetUpdateRect(hwnd, &box, erase);
  std::vector<RECT> rects;
  {
    std::lock_guard g(state().mu);
    if (auto w = find_window_locked(hval(hwnd))) rects = w->update;
  }
  if (!platform::gdi::set_region_rects(rgn, rects)) return ERROR;
  return !any ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
