// Device contexts: what a DC holds, its coordinate mapping and its clip.
//
// A DC draws into a bitmap: the bitmap selected into a memory DC, or a surface given to
// it (the screen, or a window's surface, where the DC's origin inside the surface and its
// visible rectangles place a window within its top-level window). Device units are the
// DC's own: (0, 0) is its origin in the surface.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "draw/objects.h"
#include "draw/pixels.h"
#include "draw/raster.h"
#include "platform/gdi/window_dc.h"

namespace platform::gdi::detail {

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONT lf;
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  COLORREF dc_brush = 0xFFFFFF;
  COLORREF dc_pen = 0;
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
  int poly_fill = ALTERNATE;
  int map_mode = MM_TEXT;
  UINT text_align = 0;
  int char_extra = 0;
  POINT win_org, vp_org;
  SIZE win_ext{1, 1}, vp_ext{1, 1};
  POINT pos;                                      // current position (logical)
  POINT brush_org;                                // device units
  std::shared_ptr<const std::vector<RECT>> clip;  // device units; null: no clip region
};

struct Dc : Object {
  enum class Type { Memory, Display, Window };
  explicit Dc(Type t) : Object(Kind::Dc), type(t) {}
  Type type;
  DcState s;
  std::vector<DcState> saved;
  std::shared_ptr<Bitmap> surface;  // the drawing surface of a DC that is not a memory DC
  POINT origin;                     // the DC's (0, 0) inside its surface
  std::vector<RECT> vis;            // visible part, device units (when has_vis)
  bool has_vis = false;
  std::shared_ptr<WindowDcSource> source;      // a window DC's window
  std::shared_ptr<std::recursive_mutex> lock;  // a window DC's surface lock
  bool drawn = false;                          // a window DC drew since its last report
  RECT drawn_box{};  // where it may have drawn since then (surface units): the clip of each call

  // A window DC takes the window's present place and surface when they changed.
  void sync();
  // Takes a view handed out by the window's source; false (nothing taken) when it has no
  // pixels or places the DC further out than any surface reaches.
  bool take_view(WindowView& v);

  const Bitmap* bitmap() const { return type == Type::Memory ? s.bitmap.get() : surface.get(); }
  // The target with the clip rectangles for drawing now.
  Target target();
  void clip_changed() { clip_valid_ = false; }
  // A window DC drew inside `box` (surface units) outside target().
  void mark_drawn(const RECT& box) {
    if (!source) return;
    drawn = true;
    UnionRect(&drawn_box, &drawn_box, &box);
  }
  const std::vector<RECT>& clip_rects();

  // Logical to device units and back.
  POINT to_device(POINT p) const;
  POINT to_logical(POINT p) const;
  int to_device_dx(int dx) const;            // a horizontal length
  int to_device_dy(int dy) const;            // a vertical length (signed)
  RECT to_device_rect(const RECT& r) const;  // ordered

  uint32_t rgb(COLORREF c) const { return resolve_colour(c, s.palette.get()); }
  uint32_t value(COLORREF c) const;  // the nearest pixel value of the target

 private:
  std::vector<RECT> clip_rects_;
  RECT clip_box_{};  // the bounds of clip_rects_
  bool clip_valid_ = false;
};

// A DC found by its handle for the length of one call. A window DC's reference holds its
// surface's lock, so that threads drawing into one window (a render thread and the
// window's own painting) take turns; the lock is recursive for calls made inside calls.
class DcRef {
 public:
  DcRef() = default;
  DcRef(std::nullptr_t) {}  // no DC, as a null pointer is
  DcRef(std::shared_ptr<Dc> dc, bool lock_now) : dc_(std::move(dc)) {
    if (dc_ && dc_->lock) {
      mutex_ = dc_->lock;
      lock_ = std::unique_lock(*mutex_, std::defer_lock);
      if (lock_now) lock_.lock();
    }
  }
  Dc* operator->() const { return dc_.get(); }
  Dc& operator*() const { return *dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  Dc* get() const { return dc_.get(); }
  // Takes both references' locks in an order that two threads locking the same two
  // surfaces the other way round cannot deadlock in.
  friend void lock_both(DcRef& a, DcRef& b);

 private:
  std::shared_ptr<Dc> dc_;
  std::shared_ptr<std::recursive_mutex> mutex_;  // kept: a call may move the DC to a new surface
  std::unique_lock<std::recursive_mutex> lock_;
};

// The DC of a handle (a window DC brought up to date with its window first), locked.
DcRef lookup_dc(HDC h);
// Two DCs for a call that copies between them, both locked.
std::pair<DcRef, DcRef> lookup_dc_pair(HDC a, HDC b);
// Reports what the calling thread's window DCs drew since their last report.
void report_thread_window_dcs();

// The brush as a tile of pixel values of the DC's target; null for a null brush.
bool make_pattern(Dc& dc, const Brush& brush, Pattern& out);
// The rectangle filled with a brush and an operation (the clip applies); device units.
void fill_device_rect(Dc& dc, const RECT& r, const Brush* brush, uint8_t rop);
// The brush behind a FillRect argument: a handle, or a system colour index + 1.
std::shared_ptr<Brush> brush_argument(HBRUSH h);
// The process's screen surface (made on first use).
std::shared_ptr<Bitmap> screen_surface();
SIZE screen_size();

}  // namespace platform::gdi::detail
