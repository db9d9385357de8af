// Where a window is and how it shows: rectangles, moving and sizing, showing and hiding.
#include <algorithm>
#include <optional>

#include "core/local.h"
#include "messages/messages.h"
#include "paint/paint.h"

namespace platform::ui::detail {

// Works out where windows are, moves and sizes them, and shows or hides them. Rectangles travel in
// a Reply as four list entries, which this function turns back into a RECT. ShowWindow reaches
// show_here, which changes the style bits under the table lock and then, with the lock released,
// moves the window through SetWindowPos when it is maximized or restored. SetWindowPos runs in
// stages: ask the procedure, store the rectangle and child order under the lock, then repaint and
// send WM_MOVE and WM_SIZE. No message may be sent with the lock held.
RECT rect_of(const Reply& r) {
  RECT rc;
  if (r.list.size() == 4) {
    rc.left = static_cast<LONG>(r.list[0]);
    rc.top = static_cast<LONG>(r.list[1]);
    rc.right = static_cast<LONG>(r.list[2]);
    rc.bottom = static_cast<LONG>(r.list[3]);
  }
  return rc;
}

namespace {
Reply rect_reply(const RECT& rc) {
  Reply r;
  r.ok = true;
  // Negative coordinates survive the trip as 32-bit patterns: -8 is carried as 0xFFFFFFF8, and
  // rect_of casts it back to -8.
  r.list = {static_cast<uint32_t>(rc.left), static_cast<uint32_t>(rc.top),
            static_cast<uint32_t>(rc.right), static_cast<uint32_t>(rc.bottom)};
  return r;
}
}  // namespace

Reply window_rect_here(const OpArgs& a) {
  return reply_for_window(a.hwnd, [](Window& w) {
    RECT rc = w.rect;
    // children are kept relative to the parent's client area
    for (auto p = (w.style & WS_CHILD) ? find_window_locked(w.parent) : nullptr; p;
         p = (p->style & WS_CHILD) ? find_window_locked(p->parent) : nullptr) {
      // Adds each ancestor's position and client offset. A child at (10, 20) in a top-level window
      // at (100, 100), whose client area starts at (8, 30), ends up at (118, 150) on the screen.
      OffsetRect(&rc, p->rect.left + p->client.left, p->rect.top + p->client.top);
    }
    return rect_reply(rc);
  });
}

Reply client_rect_here(const OpArgs& a) {
  return reply_for_window(a.hwnd, [](Window& w) {
    // The origin is always (0, 0); only the size comes from the stored client area, which is
    // relative to the window's corner.
    return rect_reply(RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top});
  });
}

namespace {

// Where a top-level window goes maximized: over its monitor's work area with its border
// outside it, unless WM_GETMINMAXINFO says otherwise.
RECT maximized_rect(HWND hwnd) {
  MONITORINFO mi;
  if (!GetMonitorInfo(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi))
    SystemParametersInfo(SPI_GETWORKAREA, 0, &mi.rcWork, 0);
  const RECT& work = mi.rcWork;
  RECT window;
  GetWindowRect(hwnd, &window);
  POINT client{0, 0};
  ClientToScreen(hwnd, &client);
  // The left frame's width, measured while the window is still in its old place: window at 100 and
  // client at 108 gives 8.
  const int border = std::max<int>(0, client.x - window.left);
  MINMAXINFO mmi{};
  // With a border of 8 and a work area of 1920 by 1040 at the origin, this gives 1936 by 1056
  // placed at (-8, -8), so the frame hangs over each edge by 8.
  mmi.ptMaxSize = POINT{work.right - work.left + 2 * border, work.bottom - work.top + 2 * border};
  mmi.ptMaxPosition = POINT{-border, -border};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // The procedure may overwrite any of these defaults. Only the maximum size and position are read
  // back afterwards.
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // The position counts from the work area's corner, not from the screen's, so it also holds on a
  // second monitor.
  const LONG x = work.left + mmi.ptMaxPosition.x, y = work.top + mmi.ptMaxPosition.y;
  // A negative size from the procedure is raised to 0.
  return RECT{x, y, x + std::max<LONG>(0, mmi.ptMaxSize.x), y + std::max<LONG>(0, mmi.ptMaxSize.y)};
}

}  // namespace

Reply show_here(const OpArgs& a) {
  int cmd = static_cast<int>(a.arg);
  bool was = false, now = false;
  bool maximizing = false;         // a top-level window becomes maximized
  std::optional<RECT> restore_to;  // a maximized one goes back to its normal place
  Reply r = with_window_reply(a.hwnd, [&](Window& w) {
    was = (w.style & WS_VISIBLE) != 0;
    const bool zoomed = (w.style & WS_MAXIMIZE) != 0, top = (w.style & WS_CHILD) == 0;
    // The test for not yet zoomed matters: a second maximize straight after the first would
    // otherwise save the maximized rectangle as the normal one.
    if (top && !zoomed && (cmd == SW_MAXIMIZE || cmd == SW_SHOWMAXIMIZED)) {
      maximizing = true;
      w.normal = w.rect;
      w.has_normal = true;
    }
    if (top && zoomed && w.has_normal && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)) {
      restore_to = w.normal;
      w.has_normal = false;
    }
    switch (cmd) {
      case SW_HIDE: w.style &= ~WS_VISIBLE; break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      // A minimized window keeps WS_VISIBLE, so IsWindowVisible still says yes. Its rectangle is
      // not changed here.
      case SW_SHOWMINNOACTIVE: w.style = (w.style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE; break;
      case SW_SHOWMAXIMIZED: w.style = (w.style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE; break;
      case SW_RESTORE:
      case SW_SHOWNORMAL: w.style = (w.style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE); break;
      // Other commands, such as SW_SHOWNA, only make the window visible and leave its minimized or
      // maximized state alone.
      default: w.style |= WS_VISIBLE;
    }
    now = (w.style & WS_VISIBLE) != 0;
    return 0;
  });
  if (!r.ok) return r;
  const HWND hwnd = hwnd_of(a.hwnd);
  // Has to wait until the lock is released, because it queries the window and sends
  // WM_GETMINMAXINFO.
  if (maximizing) restore_to = maximized_rect(hwnd);
  if (restore_to) {
    const RECT& p = *restore_to;
    // The style bits are already updated, so the WM_SIZE that follows reports SIZE_MAXIMIZED or
    // SIZE_RESTORED correctly.
    SetWindowPos(hwnd, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Sent only when visibility really changed; showing a visible window again sends nothing.
  if (was != now) SendMessage(hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
  paint_on_show(a.hwnd, now);
  r.value = was ? TRUE : FALSE;
  return r;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  Reply r = call_window_op(Op::kWindowRect, {hval(hwnd)});
  // On failure the caller's rectangle is left untouched.
  if (!r.ok) return FALSE;
  *rect = rect_of(r);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  Reply r = call_window_op(Op::kClientRect, {hval(hwnd)});
  if (!r.ok) return FALSE;
  *rect = rect_of(r);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  // For a window of another thread in this process the request is posted, so the caller does not
  // wait. On the owning thread the flag makes no difference and the direct path below runs.
  if (flags & SWP_ASYNCWINDOWPOS) {
    auto w = find_window(hval(hwnd));
    if (w && w->tid != platform::ui::current_thread_id()) {
      auto part = [](int v, int i) {
        // Packs the four values as 16-bit fields of one WPARAM, which must be 64 bits wide. Going
        // through uint16_t stops a negative value from spilling into its neighbours: -5 becomes
        // 0xFFFB in its own field.
        return static_cast<WPARAM>(static_cast<uint16_t>(v)) << (16 * i);
      };
      return PostMessage(hwnd, kAsyncWindowPos, part(x, 0) | part(y, 1) | part(cx, 2) | part(cy, 3),
                         static_cast<LPARAM>(flags | SWP_NOZORDER));
    }
  }
  // The window's own thread lets it change where it goes and its size first (a self-sizing
  // edit keeps its width).
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    auto w = find_window(hval(hwnd));
    if (w && w->tid == platform::ui::current_thread_id()) {
      RECT now;
      {
        // Only the copy is made under the lock, since the message below runs the window's
        // procedure.
        std::lock_guard g(state().mu);
        auto locked = find_window_locked(hval(hwnd));
        now = locked ? locked->rect : RECT{};
      }
      WINDOWPOS wp;
      wp.hwnd = hwnd;
      wp.hwndInsertAfter = insert_after;
      // Parts that are not to change are filled with their present values, so the procedure sees
      // real numbers whatever the flags say.
      wp.x = (flags & SWP_NOMOVE) ? now.left : x;
      wp.y = (flags & SWP_NOMOVE) ? now.top : y;
      wp.cx = (flags & SWP_NOSIZE) ? now.right - now.left : cx;
      wp.cy = (flags & SWP_NOSIZE) ? now.bottom - now.top : cy;
      wp.flags = flags;
      SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
      x = wp.x, y = wp.y, cx = wp.cx, cy = wp.cy;
      // Of the flags, only SWP_NOMOVE and SWP_NOSIZE are taken back from the procedure, so it can
      // cancel or add a move or a resize.
      flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | (wp.flags & (SWP_NOMOVE | SWP_NOSIZE));
    }
  }
  bool sized = false, moved = false;
  RECT old_rect;
  {
    std::lock_guard g(state().mu);
    auto w = find_window_locked(hval(hwnd));
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    RECT r = w->rect;
    old_rect = r;
    if (!(flags & SWP_NOMOVE)) {
      // The far edges shift before the near ones are overwritten, since the distance is taken from
      // the old left and top. Moving 10..110 to x = 50 gives 50..150, the same width.
      r.right += x - r.left;
      r.bottom += y - r.top;
      r.left = x;
      r.top = y;
      moved = true;
    }
    if (!(flags & SWP_NOSIZE)) {
      // Measured from the left edge after any move; a negative size becomes 0.
      r.right = r.left + std::max(0, cx);
      r.bottom = r.top + std::max(0, cy);
      sized = true;
    }
    w->rect = r;
    // Comes after the new rectangle is stored, so the client area is reset with that rectangle in
    // place.
    if (sized || (flags & SWP_FRAMECHANGED)) reset_client_locked(*w);
    if (!(flags & SWP_NOZORDER)) {
      if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      // A child moved to the top (or bottom) of its siblings: drawn over (under) them.
      auto p = (w->style & WS_CHILD) ? find_window_locked(w->parent) : nullptr;
      // The children list runs from topmost to bottommost, so the top is its beginning. HWND_TOP
      // is null, so a null insert_after without SWP_NOZORDER raises the child.
      if (p && (insert_after == HWND_TOP || insert_after == HWND_BOTTOM)) {
        auto& kids = p->children;
        auto it = std::find(kids.begin(), kids.end(), w->handle);
        if (it != kids.end()) {
          kids.erase(it);
          if (insert_after == HWND_TOP)
            kids.insert(kids.begin(), w->handle);
          else
            kids.push_back(w->handle);
        }
      } else if (p && insert_after != HWND_TOPMOST && insert_after != HWND_NOTOPMOST &&
                 insert_after != hwnd) {
        // A child put just below a sibling.
        auto& kids = p->children;
        auto it = std::find(kids.begin(), kids.end(), w->handle);
        // If insert_after is not a sibling, the order stays as it is.
        if (it != kids.end() &&
            std::find(kids.begin(), kids.end(), hval(insert_after)) != kids.end()) {
          kids.erase(it);
          // The sibling is looked up again because the erase shifts the list. Putting C below A in
          // A, B, C leaves A, B after the erase, then A, C, B.
          kids.insert(std::find(kids.begin(), kids.end(), hval(insert_after)) + 1, w->handle);
        }
      }
    }
  }
  if (moved || sized) paint_on_move(hval(hwnd), old_rect, sized, (flags & SWP_NOREDRAW) == 0);
  // Showing comes after the new rectangle is stored, so the window appears in its new place.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  RECT r;
  GetClientRect(hwnd, &r);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, 0);
  // Sent whenever a size was given, even an unchanged one, so a WM_SIZE handler that resizes its
  // own window must stop itself from looping.
  if (sized)
    SendMessage(hwnd, WM_SIZE, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  // The result is whether the window was visible before, not whether the call succeeded.
  return call_window_op(Op::kShow, {hval(hwnd), cmd}).value ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) { return IsWindow(hwnd); }

namespace platform::ui {

void keep_on_work_area(HWND hwnd) {
  // Children are left out because their stored positions are relative to a parent, not to the
  // screen.
  if (!IsWindow(hwnd) || (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  MONITORINFO mi;
  if (!GetMonitorInfo(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi))
    SystemParametersInfo(SPI_GETWORKAREA, 0, &mi.rcWork, 0);
  const RECT& work = mi.rcWork;
  // With a work area of 0..1920, a window 300 wide at 1800 moves to 1620. The lower bound is
  // applied last, so a window 2000 wide goes to 0 rather than -80 and keeps its left edge in view.
  LONG x = std::max(std::min(r.left, work.right - (r.right - r.left)), work.left);
  LONG y = std::max(std::min(r.top, work.bottom - (r.bottom - r.top)), work.top);
  // A window that already fits is left alone and gets no move messages.
  if (x != r.left || y != r.top)
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace platform::ui
