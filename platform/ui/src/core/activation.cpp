// Focus and activation: the focus and active window of each thread, the foreground window.
#include "core/local.h"
#include "messages/messages.h"
#include "paint/paint.h"
#include "platform/ui/input.h"

namespace platform::ui::detail {

namespace {
// The queue that keeps the calling thread's focus and active window: its own, or that of
// the thread it is attached to.
std::shared_ptr<ThreadQueue> input_queue() {
  auto q = my_queue();
  std::lock_guard lk(q->m);
  auto to = q->attached.lock();
  return to ? to : q;
}

// A window the calling thread's queue keeps (its focus or its active window), forgotten
// once that window is gone.
HWND queue_window(uint32_t ThreadQueue::*slot) {
  auto q = input_queue();
  std::lock_guard lk(q->m);
  uint32_t& h = (*q).*slot;
  if (h && !find_window(h)) h = 0;
  return hwnd_of(h);
}

// A caption shows whether its window is the active one: the frame is drawn again when that
// changes (not the client area).
void redraw_caption(uint32_t h) {
  HWND hwnd = hwnd_of(h);
  if (!find_window(h) || (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return;
  RECT none{};
  RedrawWindow(hwnd, &none, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}
}  // namespace

Reply foreground_here(const OpArgs& a) {
  Reply r;
  auto w = find_window(a.hwnd);
  if (!w) {
    return no_such_window();
  }
  if (w->tid == platform::ui::current_thread_id()) {
    SetActiveWindow(hwnd_of(a.hwnd));
  } else {
    {
      std::lock_guard g(state().mu);
      state().foreground = a.hwnd;
    }
    // the window's own thread activates it when it takes its messages
    local_post(a.hwnd, kUserActivate, TRUE, 0);
  }
  r.ok = true;
  r.value = TRUE;
  return r;
}

void activate_from_user(HWND top, bool active) {
  uint32_t h = hval(top);
  if (!find_window(h) || GetAncestor(top, GA_ROOT) != top) return;
  auto q = input_queue();
  if (active) {
    SetActiveWindow(top);
    uint32_t back;
    {
      std::lock_guard lk(q->m);
      back = std::exchange(q->focus_before, 0);
      if (q->focus) back = 0;  // a focus was chosen since
    }
    if (back && find_window(back) && GetAncestor(hwnd_of(back), GA_ROOT) == top)
      SetFocus(hwnd_of(back));
    return;
  }
  uint32_t focus;
  {
    std::lock_guard lk(q->m);
    if (q->active != h) return;
    q->active = 0;
    focus = q->focus;
    q->focus_before = focus;
  }
  {
    std::lock_guard g(state().mu);
    if (state().foreground == h) state().foreground = 0;
  }
  call_window(h, WM_ACTIVATE, WA_INACTIVE, 0);
  redraw_caption(h);
  if (focus) SetFocus(nullptr);
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

namespace platform::ui {
void user_activate(HWND top, bool active) {
  local_post(hval(top), kUserActivate, active ? TRUE : FALSE, 0);
}
}  // namespace platform::ui

HWND SetFocus(HWND hwnd) {
  auto q = input_queue();
  uint32_t h = hval(hwnd);
  if (h && !find_window(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t old;
  {
    std::lock_guard lk(q->m);
    old = q->focus;
    if (old == h) return hwnd_of(old);
    q->focus = h;
  }
  if (old && find_window(old)) call_window(old, WM_KILLFOCUS, h, 0);
  if (h) call_window(h, WM_SETFOCUS, old, 0);
  return hwnd_of(old);
}

HWND GetFocus() { return queue_window(&ThreadQueue::focus); }

BOOL GetGUIThreadInfo(DWORD thread_id, GUITHREADINFO* info) {
  if (!info || info->cbSize != sizeof(GUITHREADINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = thread_id ? queue_of_thread(thread_id) : my_queue();
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t focus, active;
  DWORD tid;
  {
    std::lock_guard lk(q->m);
    focus = q->focus;
    active = q->active;
    tid = q->tid;
  }
  *info = GUITHREADINFO{};
  info->hwndFocus = focus && find_window(focus) ? hwnd_of(focus) : nullptr;
  info->hwndActive = active && find_window(active) ? hwnd_of(active) : nullptr;
  HWND capture = GetCapture();
  if (capture && GetWindowThreadProcessId(capture, nullptr) == tid) info->hwndCapture = capture;
  return TRUE;
}

HWND SetActiveWindow(HWND hwnd) {
  auto q = input_queue();
  uint32_t h = hval(GetAncestor(hwnd, GA_ROOT));
  if (!h) return nullptr;
  uint32_t old;
  {
    std::lock_guard lk(q->m);
    old = q->active;
    q->active = h;
  }
  {
    std::lock_guard g(state().mu);
    state().foreground = h;
    auto w = find_window_locked(h);
    if (w && w->owner)
      if (auto o = find_window_locked(w->owner)) o->last_popup = h;
  }
  if (old != h) {
    if (old && find_window(old)) call_window(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(h));
    call_window(h, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
    if (old) redraw_caption(old);
    redraw_caption(h);
    tell_top_level(h, platform::ui::TopLevelChange::activated);
  }
  return hwnd_of(old);
}

HWND GetActiveWindow() { return queue_window(&ThreadQueue::active); }

BOOL AttachThreadInput(DWORD from, DWORD to, BOOL attach) {
  auto a = from ? queue_of_thread(from) : nullptr;
  auto b = to ? queue_of_thread(to) : nullptr;
  if (!a || !b || a == b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (attach) {
    // a thread attached to one that is itself attached shares what that one shares
    std::shared_ptr<ThreadQueue> root;
    {
      std::lock_guard lk(b->m);
      root = b->attached.lock();
    }
    if (!root) root = b;
    if (root == a) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::lock_guard lk(a->m);
    a->attached = root;
    return TRUE;
  }
  std::shared_ptr<ThreadQueue> b_root;
  {
    std::lock_guard lb(b->m);
    b_root = b->attached.lock();
  }
  std::lock_guard lk(a->m);
  auto now = a->attached.lock();
  if (!now || (now != b && now != b_root)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  a->attached.reset();
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  return call_window_op(Op::kForeground, {hval(hwnd)}).value ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
  std::lock_guard g(state().mu);
  uint32_t f = state().foreground;
  return find_window_locked(f) ? hwnd_of(f) : nullptr;
}
