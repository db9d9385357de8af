/*
 * Keeps the newest picture of a video and draws it with GDI, centred and with its shape kept, both
 * when it arrives and when the window has to repaint. present() copies the picture under mu_ and
 * draws it at once if the window is visible; WM_PAINT comes through proc() and draw() to the same
 * paint(). A window property ties the window to its object, and proc() uses default handling while
 * that property is absent. During full screen the style, owner and position setters just write the
 * saved_ fields, which leaving full screen applies.
 */
#include "video_window.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/kernel/thread.h"
#include "platform/text.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "platform/ui/queues.h"
#include "platform/ui/windows.h"

namespace platform::media::detail {
namespace {

constexpr const char* kClass = "ZentaroVideoRenderer";
constexpr const char* kSelf = "ZentaroVideoWindow";

bool forwarded(UINT msg) {
  return (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP) || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL);
}

}  // namespace

std::shared_ptr<VideoWindow> VideoWindow::make(LONG width, LONG height,
                                               const std::u16string& caption, LONG style,
                                               std::function<void()> closed) {
  // The class is registered once per process, on the first call. A failed registration is not
  // tried again; it shows up as a failed CreateWindowEx and a null result.
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = &VideoWindow::proc;
    wc.lpszClassName = kClass;
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  std::shared_ptr<VideoWindow> w(new VideoWindow());
  w->closed_ = std::move(closed);
  const std::string text = platform::text::utf16_to_utf8(caption);
  // Made hidden; shown by the graph (auto-show, put_Visible).
  w->hwnd_ = CreateWindowEx(0, kClass, text.c_str(), static_cast<DWORD>(style) & ~WS_VISIBLE, 0, 0,
                            width, height, nullptr, nullptr, nullptr);
  if (!w->hwnd_) return nullptr;
  // Messages sent while CreateWindowEx runs find no property yet and get default handling.
  SetProp(w->hwnd_, kSelf, reinterpret_cast<HANDLE>(w.get()));
  return w;
}

VideoWindow::~VideoWindow() {
  if (!hwnd_) return;
  // Without its object the procedure is the default one, which destroys the window on
  // WM_CLOSE: only the thread that made it may destroy it, so from another thread it is
  // closed by a message its own thread handles.
  // (No call here may wait for that thread: it may be the one waiting for us.)
  RemoveProp(hwnd_, kSelf);
  if (GetWindowThreadProcessId(hwnd_, nullptr) == GetCurrentThreadId())
    DestroyWindow(hwnd_);
  else
    PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

LRESULT VideoWindow::proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<VideoWindow*>(GetProp(hwnd, kSelf));
  if (!self) return DefWindowProc(hwnd, msg, wparam, lparam);
  if (forwarded(msg)) {
    HWND drain;
    {
      std::lock_guard g(self->mu_);
      drain = self->drain_;
    }
    if (drain) {
      PostMessage(drain, msg, wparam, lparam);
      return 0;
    }
  }
  switch (msg) {
    case WM_ERASEBKGND: return 1;  // the picture and its borders cover the whole client area
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) self->draw(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Default handling would destroy the window and leave hwnd_ naming a dead one, so closing just
    // hides it. It is already hidden when closed_ runs.
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      if (self->closed_) self->closed_();
      return 0;
    default: return DefWindowProc(hwnd, msg, wparam, lparam);
  }
}

void VideoWindow::set_caption(const std::u16string& caption) {
  SetWindowText(hwnd_, platform::text::utf16_to_utf8(caption).c_str());
}

void VideoWindow::set_style(LONG style) {
  const LONG visible = GetWindowLong(hwnd_, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE);
  if (full_) {
    saved_style_ = style;
    return;
  }
  // Visibility is carried over from the window, whatever the caller's style says. SWP_FRAMECHANGED
  // makes the new frame take effect, which SetWindowLong alone does not do.
  SetWindowLong(hwnd_, GWL_STYLE, (style & ~static_cast<LONG>(WS_VISIBLE)) | visible);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void VideoWindow::set_style_ex(LONG style) {
  if (full_) {
    saved_style_ex_ = style;
    return;
  }
  SetWindowLong(hwnd_, GWL_EXSTYLE, style);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void VideoWindow::set_owner(HWND owner) {
  if (full_) {
    saved_owner_ = owner;
    return;
  }
  SetParent(hwnd_, owner);
}

void VideoWindow::set_drain(HWND drain) {
  std::lock_guard g(mu_);
  drain_ = drain;
}

void VideoWindow::set_visible(bool visible) {
  ShowWindow(hwnd_, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void VideoWindow::set_position(LONG left, LONG top, LONG width, LONG height) {
  if (full_) {
    saved_rect_ = {left, top, left + width, top + height};
    return;
  }
  SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT VideoWindow::position() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  // GetWindowRect answers in screen coordinates, but a child is placed in its parent's client
  // coordinates. With the parent's client origin at (100, 50), the screen corner (110, 70) becomes
  // (10, 20), which set_position() can take as it is.
  if (HWND parent = GetAncestor(hwnd_, GA_PARENT);
      parent && (GetWindowLong(hwnd_, GWL_STYLE) & WS_CHILD)) {
    POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, pts, 2);
    r = {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
  }
  return r;
}

void VideoWindow::set_full_screen(bool on) {
  // Entering twice would overwrite the saved state with that of full screen.
  if (on == full_) return;
  if (on) {
    saved_rect_ = position();
    saved_style_ = GetWindowLong(hwnd_, GWL_STYLE);
    saved_style_ex_ = GetWindowLong(hwnd_, GWL_EXSTYLE);
    saved_owner_ =
        (saved_style_ & static_cast<LONG>(WS_CHILD)) ? GetAncestor(hwnd_, GA_PARENT) : nullptr;
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    GetMonitorInfo(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT s = mi.rcMonitor;
    if (saved_owner_) SetParent(hwnd_, nullptr);
    SetWindowLong(hwnd_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    SetWindowLong(hwnd_, GWL_EXSTYLE, saved_style_ex_ | static_cast<LONG>(WS_EX_TOPMOST));
    full_ = true;
    SetWindowPos(hwnd_, HWND_TOPMOST, s.left, s.top, s.right - s.left, s.bottom - s.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    full_ = false;
    const bool visible = (saved_style_ & static_cast<LONG>(WS_VISIBLE)) != 0;
    // Hidden first, so the steps between the two layouts are not seen. WS_VISIBLE is left out of
    // the restored style so that ShowWindow does the showing at the end.
    ShowWindow(hwnd_, SW_HIDE);
    SetWindowLong(hwnd_, GWL_STYLE, saved_style_ & ~static_cast<LONG>(WS_VISIBLE));
    SetWindowLong(hwnd_, GWL_EXSTYLE, saved_style_ex_);
    // The parent comes back before the position, because for a child saved_rect_ is in the
    // parent's client coordinates.
    if (saved_owner_) SetParent(hwnd_, saved_owner_);
    SetWindowPos(hwnd_, HWND_NOTOPMOST, saved_rect_.left, saved_rect_.top,
                 saved_rect_.right - saved_rect_.left, saved_rect_.bottom - saved_rect_.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
    if (visible) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void VideoWindow::set_border(DWORD colour) {
  {
    std::lock_guard g(mu_);
    border_ = colour;
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void VideoWindow::present(const uint8_t* pixels, int width, int height, int stride) {
  if (width <= 0 || height <= 0) return;
  {
    std::lock_guard g(mu_);
    // Rows are packed without padding: at width 3 and stride 16, 12 bytes of each row are kept and
    // 4 skipped.
    picture_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
      std::memcpy(picture_.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                  pixels + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width) * 4);
    pic_w_ = width;
    pic_h_ = height;
    scaled_w_ = scaled_h_ = 0;  // made again for this picture when it is drawn scaled
  }
  // A hidden window keeps the picture for when it is shown.
  if (!IsWindowVisible(hwnd_)) return;
  // mu_ has to be free by now, because paint() locks it again and one thread cannot lock a
  // std::mutex twice.
  if (HDC dc = GetDC(hwnd_)) {
    draw(dc);
    ReleaseDC(hwnd_, dc);
  }
}

void VideoWindow::draw(HDC dc) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  paint(dc, client);
}

void VideoWindow::paint(HDC dc, const RECT& area) {
  const int cw = area.right - area.left, ch = area.bottom - area.top;
  if (cw <= 0 || ch <= 0) return;
  const int x0 = area.left, y0 = area.top;
  // Held until the end, since bits points into picture_ or scaled_, which a call on another thread
  // may resize.
  std::lock_guard g(mu_);
  // The largest rectangle of the picture's shape that fits, centred.
  RECT dst{};
  if (pic_w_ > 0 && pic_h_ > 0) {
    // Cross products compare the two shapes without rounding, in 64 bits so that they do not
    // overflow. A 1920 by 1080 picture in an 800 by 600 area gives 864000 against 1152000, so the
    // width stays 800, the height becomes 864000 / 1920 = 450, and dst is {0, 75, 800, 525}.
    const int64_t by_width = static_cast<int64_t>(cw) * pic_h_,
                  by_height = static_cast<int64_t>(ch) * pic_w_;
    int w = cw, h = ch;
    if (by_width > by_height)
      w = static_cast<int>(by_height / pic_h_);
    else if (by_width < by_height)
      h = static_cast<int>(by_width / pic_w_);
    dst = {(cw - w) / 2, (ch - h) / 2, (cw - w) / 2 + w, (ch - h) / 2 + h};
  } else {
    // With an empty dst the second band below covers the whole area, so the border colour fills
    // it.
    dst = {0, 0, 0, 0};
  }
  HBRUSH brush = CreateSolidBrush(border_);
  const RECT bands[4] = {{0, 0, cw, dst.top},
                         {0, dst.bottom, cw, ch},
                         {0, dst.top, dst.left, dst.bottom},
                         {dst.right, dst.top, cw, dst.bottom}};
  for (const RECT& b : bands)
    if (b.right > b.left && b.bottom > b.top) {
      const RECT at{b.left + x0, b.top + y0, b.right + x0, b.bottom + y0};
      FillRect(dc, &at, brush);
    }
  DeleteObject(brush);
  // A very flat or narrow picture can round down to nothing: 1000 by 1 in 100 by 100 gives height
  // 0, and just the border is painted.
  if (dst.right <= dst.left || dst.bottom <= dst.top) return;
  const int w = dst.right - dst.left, h = dst.bottom - dst.top;
  // A picture of the window's size is copied as it is; another is scaled (bilinear, by
  // pixman) once per picture and size.
  const uint8_t* bits = picture_.data();
  if (w != pic_w_ || h != pic_h_) {
    if (scaled_w_ != w || scaled_h_ != h) {
      scaled_.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      pixman_image_t* from =
          pixman_image_create_bits(PIXMAN_x8r8g8b8, pic_w_, pic_h_,
                                   reinterpret_cast<uint32_t*>(picture_.data()), pic_w_ * 4);
      pixman_image_t* to = pixman_image_create_bits(
          PIXMAN_x8r8g8b8, w, h, reinterpret_cast<uint32_t*>(scaled_.data()), w * 4);
      if (!from || !to) {
        if (from) pixman_image_unref(from);
        if (to) pixman_image_unref(to);
        return;
      }
      pixman_transform_t scale;
      // The transform goes from target to source, so the factor is source over target: 1920 / 800
      // = 2.4.
      pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(pic_w_) / w),
                                  pixman_double_to_fixed(static_cast<double>(pic_h_) / h));
      pixman_image_set_transform(from, &scale);
      pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
      pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);  // edges keep their own colour
      pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, w, h);
      pixman_image_unref(from);
      pixman_image_unref(to);
      // present() zeroes these for a new picture; without that, one of the same size would show
      // the old scaled copy.
      scaled_w_ = w;
      scaled_h_ = h;
    }
    bits = scaled_.data();
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top row first
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x0 + dst.left, y0 + dst.top, static_cast<DWORD>(w), static_cast<DWORD>(h),
                    0, 0, 0, static_cast<UINT>(h), bits, &bi, DIB_RGB_COLORS);
}

}  // namespace platform::media::detail
