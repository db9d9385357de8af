// Window DCs: DCs over a window's surface, placed and clipped by the window layer, and
// the reports of what they drew.
#include <algorithm>
#include <mutex>
#include <utility>

#include "draw/dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"

namespace platform::gdi::detail {
namespace {

// The window DCs made by each thread, so that GdiFlush reports what they drew.
thread_local std::vector<std::weak_ptr<Dc>> tl_window_dcs;

void report(Dc& dc) {
  if (!dc.source || !dc.drawn) return;
  dc.drawn = false;
  const RECT box = std::exchange(dc.drawn_box, RECT{});
  if (IsRectEmpty(&box)) return;
  dc.source->damaged(box);
}

}  // namespace

void report_thread_window_dcs() {
  auto& list = tl_window_dcs;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::weak_ptr<Dc>& w) {
                              auto dc = w.lock();
                              if (!dc || !dc->handle) return true;
                              report(*dc);
                              return false;
                            }),
             list.end());
}

}  // namespace platform::gdi::detail

using namespace platform::gdi::detail;

namespace platform::gdi {

HDC create_window_dc(std::shared_ptr<WindowDcSource> source) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<Dc>(Dc::Type::Window);
  dc->s.pen = std::static_pointer_cast<Pen>(stock_object(BLACK_PEN));
  dc->s.brush = std::static_pointer_cast<Brush>(stock_object(WHITE_BRUSH));
  dc->s.font = std::static_pointer_cast<Font>(stock_object(SYSTEM_FONT));
  dc->s.palette = default_palette();
  dc->has_vis = true;
  dc->source = std::move(source);
  WindowView v;
  if (dc->source->view(&v)) dc->take_view(v);
  HDC h = publish<HDC>(dc);
  if (h) {
    // DCs given back since are dropped from the list here too, so a thread that never
    // calls GdiFlush does not collect them
    auto& list = tl_window_dcs;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<Dc>& w) { return w.expired(); }),
               list.end());
    list.push_back(dc);
  }
  return h;
}

void report_window_dc(HDC h) {
  if (auto dc = lookup_dc(h)) report(*dc);
}

std::shared_ptr<WindowDcSource> window_dc_source(HDC h) {
  auto obj = Table::get().find(value_of(h));
  if (!obj || obj->kind != Kind::Dc) return nullptr;
  return static_cast<Dc&>(*obj).source;
}

std::vector<RECT> combine_rects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  return Region::combine(a, b, mode);
}

bool region_rects(HRGN h, std::vector<RECT>* out) {
  auto r = lookup<Region>(h, Kind::Region);
  if (!r || !out) return false;
  *out = r->rects;
  return true;
}

bool set_region_rects(HRGN h, std::vector<RECT> rects) {
  auto r = lookup<Region>(h, Kind::Region);
  if (!r) return false;
  r->rects = Region::combine(rects, {}, RGN_OR);  // in band order
  return true;
}

}  // namespace platform::gdi
