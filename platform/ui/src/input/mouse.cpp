// The mouse: user's events queued for a thread and turned into messages when its loop takes
// them, capture, the cursor, key state, double clicks, and points between windows.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/local.h"
#include "input/input.h"
#include "messages/messages.h"
#include "paint/paint.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/ui/input.h"
#include "platform/ui/metrics.h"

namespace platform::ui::detail {

namespace {

constexpr UINT kDoubleClickMs = 500;

// What the mouse and keys are doing, for the whole process. Taken after the table lock,
// never before it.
struct InputState {
  std::mutex mu;
  uint32_t capture = 0;
  POINT cursor{0, 0};
  std::array<bool, 256> down{};
  // the last button press, for double clicks
  uint32_t last_window = 0;
  UINT last_action = 0;
  POINT last_pt{0, 0};
  DWORD last_time = 0;
  bool last_was_double = false;
  // the thread of the last press: a drag that leaves every window still reaches it
  std::weak_ptr<ThreadQueue> pressed_in;
  // TrackMouseEvent: the window told when the mouse leaves its client area or rests in it
  uint32_t tracked = 0;
  DWORD track_flags = 0;  // TME_LEAVE, TME_HOVER
  UINT hover_ms = 0;
  POINT hover_at{0, 0};  // where the mouse began to rest (screen)
};

constexpr UINT_PTR kHoverTimer =
    0xFFFFFFF1u;  // the window layer's own; its WM_TIMER never reaches the window
constexpr UINT kHoverDefaultMs = 400;
constexpr int kHoverBox =
    4;  // the mouse rests while it stays in a box this wide around where it stopped

InputState& input() {
  static InputState* s = new InputState;  // used by threads that may outlive main
  return *s;
}

DWORD now_ms() { return static_cast<DWORD>(platform::clock().now_ms()); }

int vk_of(UINT action) {
  switch (action) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
    default: return 0;
  }
}
bool is_down(UINT a) { return a == WM_LBUTTONDOWN || a == WM_RBUTTONDOWN || a == WM_MBUTTONDOWN; }

// The window's client origin on the screen (with the table lock held).
POINT client_origin_locked(const Window& w) {
  POINT o = origin_in_top_locked(w);
  const Window* t = &w;
  while (t->style & WS_CHILD) {
    auto p = find_window_locked(t->parent);
    if (!p) break;
    t = p.get();
  }
  return POINT{o.x + t->rect.left + w.client.left, o.y + t->rect.top + w.client.top};
}

RECT screen_rect_locked(const Window& w) {
  POINT c = client_origin_locked(w);
  RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  OffsetRect(&r, c.x - w.client.left, c.y - w.client.top);
  return r;
}

bool contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool skipped(const std::vector<uint32_t>& skip, uint32_t h) {
  return std::find(skip.begin(), skip.end(), h) != skip.end();
}

// The deepest shown child of `w` under screen point `p` (or `w`), passing over the windows
// in `skip` (those that answered HTTRANSPARENT: the point goes to what lies beneath them).
uint32_t deepest_locked(const Window& w, POINT p, const std::vector<uint32_t>& skip = {}) {
  POINT c = client_origin_locked(w);
  RECT client{c.x, c.y, c.x + w.client.right - w.client.left, c.y + w.client.bottom - w.client.top};
  if (!contains(client, p)) return w.handle;
  for (uint32_t ch : w.children) {  // the first is the top of the z-order
    auto cw = find_window_locked(ch);
    if (!cw || !(cw->style & WS_VISIBLE) || skipped(skip, ch)) continue;
    if (contains(screen_rect_locked(*cw), p)) {
      if (cw->style & WS_DISABLED) return cw->handle;
      return deepest_locked(*cw, p, skip);
    }
  }
  return w.handle;
}

uint32_t window_from_point_locked(POINT p, const std::vector<uint32_t>& skip = {}) {
  const auto& top = state().top;
  // topmost windows first, then the newest first
  for (int pass = 0; pass < 2; ++pass)
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
      auto w = find_window_locked(*it);
      if (!w || !(w->style & WS_VISIBLE) || w->destroying || skipped(skip, *it)) continue;
      if (((w->ex_style & WS_EX_TOPMOST) != 0) != (pass == 0)) continue;
      if (contains(w->rect, p)) return deepest_locked(*w, p, skip);
    }
  return 0;
}

WPARAM key_flags(const InputState& s) {
  WPARAM f = 0;
  if (s.down[VK_LBUTTON]) f |= MK_LBUTTON;
  if (s.down[VK_RBUTTON]) f |= MK_RBUTTON;
  if (s.down[VK_MBUTTON]) f |= MK_MBUTTON;
  if (s.down[VK_SHIFT]) f |= MK_SHIFT;
  if (s.down[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

// True when screen point `p` is in the client area of window `h` and no other window of the
// process lies over it there (with the table lock held).
bool in_client_locked(uint32_t h, POINT p) {
  auto w = find_window_locked(h);
  if (!w || window_from_point_locked(p) != h) return false;
  POINT c = client_origin_locked(*w);
  return contains(RECT{c.x, c.y, c.x + w->client.right - w->client.left,
                       c.y + w->client.bottom - w->client.top},
                  p);
}

void hover_due(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, kHoverTimer);
  POINT at;
  WPARAM keys;
  {
    auto& s = input();
    std::lock_guard g(s.mu);
    if (s.tracked != hval(hwnd) || !(s.track_flags & TME_HOVER)) return;
    s.track_flags &= ~TME_HOVER;
    at = s.cursor;
    keys = key_flags(s);
  }
  ScreenToClient(hwnd, &at);
  PostMessage(hwnd, WM_MOUSEHOVER, keys, MAKELPARAM(WORD(at.x), WORD(at.y)));
}

// A move of the tracked window's mouse: resting starts again once it leaves the hover box.
void note_hover_move(uint32_t target, POINT pt) {
  UINT ms = 0;
  {
    auto& s = input();
    std::lock_guard g(s.mu);
    if (s.tracked != target || !(s.track_flags & TME_HOVER)) return;
    if (std::abs(pt.x - s.hover_at.x) <= kHoverBox / 2 &&
        std::abs(pt.y - s.hover_at.y) <= kHoverBox / 2)
      return;
    s.hover_at = pt;
    ms = s.hover_ms;
  }
  SetTimer(hwnd_of(target), kHoverTimer, ms, hover_due);
}

// The message of a user's event for this thread, or false when no window of it gets one.
bool translate(const RawInput& ev, DWORD tid, MSG* out) {
  if (ev.action == WM_KEYDOWN || ev.action == WM_KEYUP || ev.action == WM_MOUSELEAVE) {
    auto w = find_window(ev.focus);
    if (!w || w->tid != tid) return false;
    LPARAM l = ev.action == WM_KEYDOWN ? 1
               : ev.action == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u)
                                       : 0;
    *out = MSG{hwnd_of(ev.focus), ev.action, ev.action == WM_MOUSELEAVE ? 0 : ev.vk, l,
               ev.time,           ev.pt};
    return true;
  }
  uint32_t target = 0;
  bool captured = false;
  DWORD owner = 0;
  {
    std::lock_guard g(state().mu);
    {
      std::lock_guard gi(input().mu);
      target = input().capture;
    }
    captured = target && find_window_locked(target);
    if (!captured) target = window_from_point_locked(ev.pt);
    auto w = find_window_locked(target);
    if (!w) return false;
    owner = w->tid;
  }
  if (owner != tid) return false;
  HWND hwnd = hwnd_of(target);
  if (ev.action == WM_MOUSEWHEEL) {
    // the wheel turns what has the keyboard focus; a window passes it on to its parent
    HWND focus = GetFocus();
    std::lock_guard gi(input().mu);
    *out = MSG{focus ? focus : hwnd,
               WM_MOUSEWHEEL,
               MAKEWPARAM(WORD(key_flags(input())), WORD(int16_t(ev.wheel))),
               MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y)),
               ev.time,
               ev.pt};
    return true;
  }
  LRESULT hit = HTCLIENT;
  if (!captured) hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y)));
  // A window of this thread that is transparent to the pointer (a group box) hands the
  // point on to what lies beneath it.
  for (std::vector<uint32_t> skip; !captured && hit == HTTRANSPARENT && skip.size() < 64;) {
    skip.push_back(target);
    {
      std::lock_guard g(state().mu);
      const uint32_t below = window_from_point_locked(ev.pt, skip);
      auto w = find_window_locked(below);
      if (!w || w->tid != tid) break;
      target = below;
    }
    hwnd = hwnd_of(target);
    hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y)));
  }
  if (ev.action == WM_MOUSEMOVE) note_hover_move(target, ev.pt);
  if (hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) {
    if (ev.action != WM_MOUSEMOVE) return false;
  }
  if (is_down(ev.action) && platform::log_enabled(platform::LogLevel::kDebug))
    platform::log_debug("input", "a press at (%ld,%ld) on window %p, hit %ld%s",
                        static_cast<long>(ev.pt.x), static_cast<long>(ev.pt.y),
                        static_cast<void*>(hwnd), static_cast<long>(hit),
                        captured ? " (captured)" : "");
  if (!captured && (ev.action == WM_MOUSEMOVE || is_down(ev.action)))
    SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                MAKELPARAM(WORD(int16_t(hit)), WORD(ev.action)));
  if (!captured && is_down(ev.action)) {
    // a press on a window of another top-level window than the active one activates it,
    // unless the window answers otherwise (popups: menus, drop-down lists, tooltips)
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top && top != GetActiveWindow()) {
      LRESULT how = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                MAKELPARAM(WORD(int16_t(hit)), WORD(ev.action)));
      if ((how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) && IsWindow(top)) SetActiveWindow(top);
      if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT || !IsWindow(hwnd)) return false;
    }
  }
  UINT msg = ev.action;
  bool client = hit == HTCLIENT;
  if (is_down(ev.action)) {
    UINT cls = 0;
    {
      std::lock_guard g(state().mu);
      if (auto w = find_window_locked(target)) cls = w->class_style;
    }
    auto& s = input();
    std::lock_guard gi(s.mu);
    int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    bool twice = !s.last_was_double && s.last_window == target && s.last_action == ev.action &&
                 ev.time - s.last_time <= kDoubleClickMs && std::abs(ev.pt.x - s.last_pt.x) <= dx &&
                 std::abs(ev.pt.y - s.last_pt.y) <= dy && (!client || (cls & CS_DBLCLKS));
    if (twice) msg = ev.action + 2;  // WM_xBUTTONDBLCLK
    s.last_window = target;
    s.last_action = ev.action;
    s.last_pt = ev.pt;
    s.last_time = ev.time;
    s.last_was_double = twice;
  }
  MSG m{hwnd, msg, 0, 0, ev.time, ev.pt};
  if (client) {
    POINT c = ev.pt;
    ScreenToClient(hwnd, &c);
    std::lock_guard gi(input().mu);
    m.wParam = key_flags(input());
    m.lParam = MAKELPARAM(WORD(c.x), WORD(c.y));
  } else {
    m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = static_cast<WPARAM>(hit);
    m.lParam = MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y));
  }
  *out = m;
  return true;
}

}  // namespace

bool take_input(ThreadQueue& q, std::unique_lock<std::mutex>& lk, HWND filter, UINT mn, UINT mx,
                UINT remove, MSG* out) {
  while (!q.input.empty()) {
    // the keys' messages, the mouse's of the client area and of the frame
    auto overlaps = [&](UINT lo, UINT hi) {
      return (mn == 0 && mx == 0) || (mn <= hi && mx >= lo);
    };
    if (!overlaps(WM_KEYDOWN, WM_KEYUP) && !overlaps(WM_MOUSEMOVE, WM_MOUSEWHEEL) &&
        !overlaps(WM_NCMOUSEMOVE, WM_NCRBUTTONDBLCLK + 3) &&
        !overlaps(WM_MOUSELEAVE, WM_MOUSELEAVE))
      return false;
    const RawInput ev = q.input.front();
    MSG m = ev.msg;
    bool ok = ev.deliverable;
    if (!ev.translated) {
      lk.unlock();
      ok = translate(ev, q.tid, &m);
      lk.lock();
      // a look from inside the translation (a window's answer peeking) may have taken it
      if (q.input.empty() || q.input.front().serial != ev.serial) continue;
      RawInput& front = q.input.front();
      if (front.translated) {
        m = front.msg;
        ok = front.deliverable;
      } else {
        front.translated = true;
        front.msg = m;
        front.deliverable = ok;
      }
    }
    if (!ok) {
      // nobody of this thread takes it (its window went); a key that went up is up all the
      // same, or it would stay down in the key state
      if (!q.input.empty()) q.input.pop_front();
      if (ev.action == WM_KEYUP) {
        lk.unlock();
        note_key(WM_KEYUP, ev.vk);
        lk.lock();
      }
      continue;
    }
    if (!message_matches(m, filter, mn, mx)) return false;
    if ((remove & PM_REMOVE) && !q.input.empty()) q.input.pop_front();
    if ((remove & PM_REMOVE) && m.message == WM_KEYDOWN)
      q.typed = ThreadQueue::Typed{ev.focus, ev.vk, ev.ch};
    *out = m;
    if ((remove & PM_REMOVE) && (m.message == WM_KEYDOWN || m.message == WM_KEYUP)) {
      lk.unlock();
      note_key(m.message, m.wParam);
      lk.lock();
    }
    return true;
  }
  return false;
}

void input_on_destroy(uint32_t h) {
  bool had = false;
  {
    std::lock_guard g(input().mu);
    if (input().tracked == h) input().tracked = 0;
    if (input().capture == h) {
      input().capture = 0;
      had = true;
    }
  }
  if (had) call_window(h, WM_CAPTURECHANGED, 0, 0);
}

void note_key(UINT msg, WPARAM vk) {
  if (vk > 255) return;
  std::lock_guard g(input().mu);
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) input().down[vk] = true;
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP) input().down[vk] = false;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

HWND SetCapture(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (h && !find_window(h)) return nullptr;
  uint32_t was;
  {
    std::lock_guard g(input().mu);
    was = std::exchange(input().capture, h);
  }
  if (was && was != h) call_window(was, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  if (was != h)
    tell_top_level(hval(GetAncestor(hwnd, GA_ROOT)), platform::ui::TopLevelChange::captured);
  return hwnd_of(was);
}

BOOL ReleaseCapture() {
  SetCapture(nullptr);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard g(input().mu);
  return hwnd_of(input().capture);
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  std::lock_guard g(input().mu);
  *pt = input().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard g(input().mu);
  input().cursor = POINT{x, y};
  return TRUE;
}

int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard g(input().mu);
  return input().down[static_cast<size_t>(vk)] ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetAsyncKeyState(int vk) { return GetKeyState(vk); }

UINT GetDoubleClickTime() { return kDoubleClickMs; }

namespace {
void queue_input(const std::shared_ptr<ThreadQueue>& q, const RawInput& ev) {
  static std::atomic<uint64_t> serials{0};
  std::lock_guard lk(q->m);
  q->input.push_back(ev);
  q->input.back().serial = ++serials;
  q->notify_locked();
}

// WM_MOUSELEAVE for `h`, in turn with the mouse's other messages for its thread.
void queue_leave(uint32_t h) {
  auto w = find_window(h);
  if (!w || !w->queue) return;
  POINT cursor;
  GetCursorPos(&cursor);
  queue_input(w->queue, RawInput{WM_MOUSELEAVE, cursor, now_ms(), h, 0});
}
}  // namespace

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& s = input();
  uint32_t h = hval(tme->hwndTrack);
  if (tme->dwFlags & TME_QUERY) {
    std::lock_guard g(s.mu);
    tme->dwFlags = s.tracked ? s.track_flags : 0;
    tme->hwndTrack = hwnd_of(s.tracked);
    tme->dwHoverTime = s.hover_ms;
    return TRUE;
  }
  if (!find_window(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const DWORD wanted = tme->dwFlags & (TME_LEAVE | TME_HOVER);
  if (tme->dwFlags & TME_CANCEL) {
    bool stop_hover = false;
    {
      std::lock_guard g(s.mu);
      if (s.tracked != h) return TRUE;
      stop_hover = (wanted & TME_HOVER) && (s.track_flags & TME_HOVER);
      s.track_flags &= ~wanted;
      if (!s.track_flags) s.tracked = 0;
    }
    if (stop_hover) KillTimer(tme->hwndTrack, kHoverTimer);
    return TRUE;
  }
  bool inside;
  POINT cursor;
  {
    std::lock_guard g(state().mu);
    GetCursorPos(&cursor);
    inside = in_client_locked(h, cursor);
  }
  UINT ms =
      tme->dwHoverTime == HOVER_DEFAULT ? kHoverDefaultMs : std::max<UINT>(tme->dwHoverTime, 1);
  uint32_t dropped = 0;
  {
    std::lock_guard g(s.mu);
    if (s.tracked != h) {
      dropped = s.tracked;
      s.track_flags = 0;
    }
    if (!inside) {
      // already outside: the leave is told at once and nothing is tracked
      if (s.tracked == h) s.tracked = 0;
    } else {
      s.tracked = h;
      s.track_flags |= wanted;
      if (wanted & TME_HOVER) {
        s.hover_ms = ms;
        s.hover_at = cursor;
      }
    }
  }
  if (dropped) KillTimer(hwnd_of(dropped), kHoverTimer);
  if (!inside) {
    if (wanted & TME_LEAVE) queue_leave(h);
  } else if (wanted & TME_HOVER) {
    SetTimer(tme->hwndTrack, kHoverTimer, ms, hover_due);
  }
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  if (hval(hwnd) == kDesktopWindow) return TRUE;  // its client area is the screen
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) return FALSE;
  POINT o = client_origin_locked(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  if (hval(hwnd) == kDesktopWindow) return TRUE;
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) return FALSE;
  POINT o = client_origin_locked(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  SetLastError(0);
  return MAKELONG(WORD(int16_t(dx)), WORD(int16_t(dy)));
}

HWND WindowFromPoint(POINT pt) {
  std::lock_guard g(state().mu);
  return hwnd_of(window_from_point_locked(pt));
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(parent));
  if (!w) return nullptr;
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (!contains(client, pt)) return nullptr;
  POINT o = client_origin_locked(*w);
  POINT s{pt.x + o.x, pt.y + o.y};
  for (uint32_t ch : w->children) {
    auto cw = find_window_locked(ch);
    if (cw && contains(screen_rect_locked(*cw), s)) return hwnd_of(ch);  // hidden ones too
  }
  return parent;
}

namespace {

// A key made by a program: to the focus of the foreground window's thread when it lies in
// that window, else to the foreground window.
void program_key(const KEYBDINPUT& k) {
  HWND target = GetForegroundWindow();
  if (!target) return;
  GUITHREADINFO gi;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(target, nullptr), &gi) && gi.hwndFocus &&
      GetAncestor(gi.hwndFocus, GA_ROOT) == target)
    target = gi.hwndFocus;
  const bool up = k.dwFlags & KEYEVENTF_KEYUP;
  const bool text = k.dwFlags & KEYEVENTF_UNICODE;
  const UINT vk = text ? VK_PACKET : k.wVk;
  auto w = find_window(hval(target));
  if (!w || !w->queue) return;
  POINT cursor;
  GetCursorPos(&cursor);
  RawInput ev{up ? WM_KEYUP : WM_KEYDOWN, cursor, now_ms(), w->handle, vk};
  if (text && !up) ev.ch = k.wScan;
  queue_input(w->queue, ev);
}

void program_mouse(const MOUSEINPUT& m) {
  POINT pt;
  GetCursorPos(&pt);
  if (m.dwFlags & MOUSEEVENTF_ABSOLUTE) {
    pt = POINT{LONG(int64_t(m.dx) * GetSystemMetrics(SM_CXSCREEN) / 65536),
               LONG(int64_t(m.dy) * GetSystemMetrics(SM_CYSCREEN) / 65536)};
  } else if (m.dwFlags & MOUSEEVENTF_MOVE) {
    pt.x += m.dx;
    pt.y += m.dy;
  }
  if (m.dwFlags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE))
    platform::ui::user_mouse(pt, WM_MOUSEMOVE);
  static constexpr std::pair<DWORD, UINT> kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
      {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
      {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
  for (auto [flag, action] : kButtons)
    if (m.dwFlags & flag) platform::ui::user_mouse(pt, action);
  if (m.dwFlags & MOUSEEVENTF_WHEEL)
    platform::ui::user_mouse(pt, WM_MOUSEWHEEL, static_cast<int>(int32_t(m.mouseData)));
}

}  // namespace

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
  KEYBDINPUT k;
  k.wVk = vk;
  k.wScan = scan;
  k.dwFlags = flags;
  program_key(k);
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR) {
  MOUSEINPUT m;
  m.dx = LONG(int32_t(dx));
  m.dy = LONG(int32_t(dy));
  m.mouseData = data;
  m.dwFlags = flags;
  program_mouse(m);
}

UINT SendInput(UINT count, INPUT* inputs, int size) {
  if (!inputs || size != int(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT done = 0;
  for (; done < count; ++done) {
    if (inputs[done].type == INPUT_KEYBOARD)
      program_key(inputs[done].ki);
    else if (inputs[done].type == INPUT_MOUSE)
      program_mouse(inputs[done].mi);
    else
      break;
  }
  return done;
}

namespace platform::ui {

void user_keys(HWND focus, std::initializer_list<UINT> keys) {
  std::vector<std::pair<UINT, UINT>> strokes;  // (message, key)
  for (UINT vk : keys) strokes.emplace_back(WM_KEYDOWN, vk);
  for (auto it = keys.end(); it != keys.begin();) strokes.emplace_back(WM_KEYUP, *--it);
  if (is_remote(hval(focus))) {  // another process's window: its keys as posts
    for (auto [msg, vk] : strokes)
      PostMessage(focus, msg, vk, msg == WM_KEYDOWN ? 1 : static_cast<LPARAM>(0xC0000001u));
    return;
  }
  auto w = find_window(hval(focus));
  if (!w || !w->queue) return;
  POINT cursor;
  GetCursorPos(&cursor);
  for (auto [msg, vk] : strokes)
    queue_input(w->queue, RawInput{msg, cursor, now_ms(), w->handle, vk});
}

void user_key(HWND focus, UINT vk) { user_keys(focus, {vk}); }

void user_char(HWND focus, char32_t ch, UINT vk) {
  if (!vk) vk = VK_PACKET;
  if (is_remote(hval(focus))) {  // another process's window: its key and character as posts
    PostMessage(focus, WM_KEYDOWN, vk, 1);
    PostMessage(focus, WM_CHAR, ch, 1);
    PostMessage(focus, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    return;
  }
  auto w = find_window(hval(focus));
  if (!w || !w->queue) return;
  POINT cursor;
  GetCursorPos(&cursor);
  RawInput down{WM_KEYDOWN, cursor, now_ms(), w->handle, vk};
  down.ch = ch;
  queue_input(w->queue, down);
  queue_input(w->queue, RawInput{WM_KEYUP, cursor, now_ms(), w->handle, vk});
}

void user_key_stroke(HWND focus, UINT vk, bool down, char32_t ch) {
  UINT msg = down ? WM_KEYDOWN : WM_KEYUP;
  LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  if (is_remote(hval(focus))) {
    PostMessage(focus, msg, vk, flags);
    if (down && ch) PostMessage(focus, WM_CHAR, ch, flags);
    return;
  }
  auto w = find_window(hval(focus));
  if (!w || !w->queue) return;
  POINT cursor;
  GetCursorPos(&cursor);
  RawInput ev{msg, cursor, now_ms(), w->handle, vk};
  if (down) ev.ch = ch;
  queue_input(w->queue, ev);
}

void user_mouse(POINT pt, UINT action, int wheel) {
  auto& s = input();
  RawInput ev{action, pt, now_ms(), 0, 0};
  ev.wheel = wheel;
  // a tracked window the mouse has left hears of it before anything else of this event
  uint32_t left = 0;
  {
    std::lock_guard g(state().mu);
    uint32_t tracked;
    {
      std::lock_guard gi(s.mu);
      tracked = (s.track_flags & TME_LEAVE) ? s.tracked : 0;
    }
    if (tracked && !in_client_locked(tracked, pt)) left = tracked;
  }
  if (left) {
    bool stop_hover;
    {
      std::lock_guard gi(s.mu);
      stop_hover = s.tracked == left && (s.track_flags & TME_HOVER);
      if (s.tracked == left) s.tracked = 0, s.track_flags = 0;
    }
    if (stop_hover) KillTimer(hwnd_of(left), kHoverTimer);
    queue_leave(left);
  }
  bool any_down;
  {
    std::lock_guard g(s.mu);
    s.cursor = pt;
    if (int vk = vk_of(action)) s.down[static_cast<size_t>(vk)] = is_down(action);
    any_down = s.down[VK_LBUTTON] || s.down[VK_RBUTTON] || s.down[VK_MBUTTON] || vk_of(action);
  }
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard g(state().mu);
    uint32_t target;
    {
      std::lock_guard gi(s.mu);
      target = s.capture;
    }
    if (!find_window_locked(target)) target = window_from_point_locked(pt);
    if (auto w = find_window_locked(target)) q = w->queue;
  }
  {
    std::lock_guard g(s.mu);
    if (q && is_down(action)) s.pressed_in = q;
    if (!q && any_down) q = s.pressed_in.lock();  // a drag out of every window
  }
  if (q) queue_input(q, ev);  // else over no window of this process
}

void user_drag(POINT from, POINT to, int steps) {
  user_mouse(from, WM_MOUSEMOVE);
  user_mouse(from, WM_LBUTTONDOWN);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i)
    user_mouse(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
               WM_MOUSEMOVE);
  user_mouse(to, WM_LBUTTONUP);
}

}  // namespace platform::ui
