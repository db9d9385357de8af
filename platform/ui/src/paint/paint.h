// The painting side of the window layer, for the rest of it: where windows lie inside
// their top-level window, what of them is visible, update regions, and the thread loop's
// WM_PAINT.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/state.h"

namespace platform::ui::detail {

// ---- Geometry (with the table lock held) ----
// The window's top-level window (itself for a top-level window).
std::shared_ptr<Window> top_of_locked(const std::shared_ptr<Window>& w);
// The window's top-left corner in its top-level window's coordinates.
POINT origin_in_top_locked(const Window& w);
// Shown, with every parent up to its top-level window, and not switched off by WM_SETREDRAW.
bool drawable_locked(const Window& w);
// The client area of `w` (its own client coordinates are 0-based), in the window's own
// coordinates: the default frame of its styles.
void reset_client_locked(Window& w);

// ---- Update regions ----
// The threads whose loops must look for WM_PAINT again; told once the table lock is let go.
class PaintNotices {
 public:
  void add(const Window& w);
  void send();
  ~PaintNotices() { send(); }

 private:
  std::vector<std::pair<std::shared_ptr<ThreadQueue>, uint32_t>> list_;
};
// Adds `rgn` (client coordinates of `w`) to the update region of `w`, and to its
// children's when `children`.
void invalidate_locked(Window& w, const std::vector<RECT>& rgn, bool erase, bool children,
                       PaintNotices& n);
// The whole window: frame, client area and every child, to be erased.
void invalidate_all_locked(Window& w, PaintNotices& n);
// The layout inside the window's top-level window changed: DCs placed in it look again.
void layout_changed_locked(const Window& w);

// What moving, showing and destroying windows mean for painting (without any lock held).
void paint_on_show(uint32_t h, bool shown);
// `redraw` false: the DCs follow the window, but nothing is invalidated.
void paint_on_move(uint32_t h, const RECT& old_rect, bool sized, bool redraw);
void paint_on_destroy(uint32_t h);  // before the window leaves the table

// ---- The caret ----
// BeginPaint takes this thread's caret off `hwnd` when it is there (true) and EndPaint
// puts it back.
bool caret_hide_for_paint(HWND hwnd);
void caret_show_after_paint(HWND hwnd);
// The window is going: its caret goes with it.
void caret_forget(uint32_t h);
// Where the caret of window `h` is inverted now (client coordinates); false when it is not.
bool caret_drawn(uint32_t h, RECT* client_rect);
// Tells the presenter of a change to top-level window `top` (without any lock held).
void tell_top_level(uint32_t top, platform::ui::TopLevelChange change);

// Draws the frame and erases the background now where that is pending, leaving the
// update region to WM_PAINT.
void erase_now(uint32_t h);

// ---- Other processes' DCs ----
struct OpArgs;
// Where a DC of window a.hwnd draws (a.arg: DCX_* flags): the surface's descriptor with the
// answer, and in its list the surface's width and height, the DC's origin in it, the layout
// counter the answer holds for, then the visible rectangles (four values each).
Reply draw_view_here(const OpArgs& a);
// Another process's DC drew into a.hwnd's top-level surface inside the box packed in a.arg.
Reply damage_here(const OpArgs& a);
int64_t pack_box(const RECT& r);
RECT unpack_box(int64_t v);

// ---- The loop ----
// With the queue's lock held: the WM_PAINT of the first window of the thread that needs one
// (parents first) and passes the filter.
bool take_paint(ThreadQueue& q, HWND filter, MSG* out);
// Whether the thread has a window to paint.
bool paint_pending(ThreadQueue& q);
// After WM_PAINT was dispatched: a window that did not call BeginPaint is validated, so the
// loop does not hand it out again and again.
uint32_t paints_of(uint32_t h);
void after_paint(uint32_t h, uint32_t paints_before);

}  // namespace platform::ui::detail
