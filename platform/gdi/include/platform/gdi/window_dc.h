// Window DCs: how the window layer lets a DC draw into a window's surface. The window layer
// knows where a window lies inside its top-level window's surface and what of it may be
// drawn on (its parents' client areas, less the children and siblings it clips); the DC
// asks again whenever that changed (a window moved, the surface was replaced by a resize),
// so a DC kept across such a change draws where the window is now.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/types.h"

namespace platform::gdi {

// Where a window DC draws now.
struct WindowView {
  std::shared_ptr<void> keep;  // keeps the pixels alive while a DC draws into them
  uint32_t* pixels = nullptr;  // 32-bit pixels, top-down, `width` to a row
  // Held by every drawing call on a DC over these pixels, so that this process's threads
  // drawing into one window take turns; lives as long as `keep`.
  std::recursive_mutex* lock = nullptr;
  int width = 0, height = 0;
  POINT origin;               // the DC's (0, 0) inside the surface
  std::vector<RECT> visible;  // where it may draw, in its own device units (disjoint)
};

class WindowDcSource {
 public:
  virtual ~WindowDcSource() = default;
  // Whether the view handed out last is out of date; asked before every call on the DC,
  // so it must be cheap.
  virtual bool changed() = 0;
  // The view now; false when there is nothing to draw into (the window is gone).
  virtual bool view(WindowView* out) = 0;
  // The DC drew inside `box` (surface coordinates) since the last report: said when the DC
  // is released and by GdiFlush.
  virtual void damaged(const RECT& box) = 0;
};

// A DC over a window's surface; DeleteDC (the window layer's ReleaseDC) ends it.
HDC create_window_dc(std::shared_ptr<WindowDcSource> source);
// Reports what a window DC drew since the last report (nothing for other DCs).
void report_window_dc(HDC dc);
// The source of a window DC; null for any other DC.
std::shared_ptr<WindowDcSource> window_dc_source(HDC dc);

// Sets of disjoint rectangles combined as regions are (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF).
std::vector<RECT> combine_rects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
// A region's rectangles, and a region made of rectangles; false for a handle that is not a region.
bool region_rects(HRGN rgn, std::vector<RECT>* out);
bool set_region_rects(HRGN rgn, std::vector<RECT> rects);

}  // namespace platform::gdi
