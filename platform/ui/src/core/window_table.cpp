// The window table: this process's windows and thread queues, creating and destroying
// windows, running a window's procedure.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/local.h"
#include "input/input.h"
#include "messages/messages.h"
#include "paint/paint.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "remote/live_windows.h"
#include "remote/remote.h"

namespace platform::ui {
// The kernel's thread id, asked for once per thread and then kept in thread-local storage.
DWORD current_thread_id() {
  thread_local DWORD tid = static_cast<DWORD>(::syscall(SYS_gettid));
  return tid;
}
}  // namespace platform::ui

namespace platform::ui::detail {

State& state() {
  static State* s = new State;  // never destroyed: reader threads may outlive main
  return *s;
}

// The caller must hold state().mu. The returned pointer keeps the Window alive after the lock is
// released, but not in the table: another call may have removed it by then.
std::shared_ptr<Window> find_window_locked(uint32_t h) {
  auto& s = state();
  auto it = s.windows.find(h);
  if (it == s.windows.end()) return nullptr;
  return it->second;
}

std::shared_ptr<Window> find_window(uint32_t h) {
  std::lock_guard g(state().mu);
  return find_window_locked(h);
}

// Returns a copy, so callers can loop over it without the lock while windows come and go.
std::vector<uint32_t> local_top_level() {
  std::lock_guard g(state().mu);
  return state().top;
}

// Zero and handles whose slot part is 0 count as local, as do handles carrying this process's own
// slot.
bool is_remote(uint32_t v) { return v != 0 && slot_of(v) != 0 && slot_of(v) != my_slot(); }

void set_error_invalid() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

// Copies what fits with its final NUL and returns the bytes written without it. With max_count 2,
// a two-byte character such as C3 A9 starts at n = 1; text[1] is a continuation byte, so n drops
// to 0 and the buffer gets an empty string.
int copy_text(const std::string& text, char* buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(max_count - 1));
  // never cut a UTF-8 character in two
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

namespace {

// Destroys the windows of a thread that ends without destroying them; their procedures
// are not called any more (the objects behind them may be gone).
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    // A thread that never asked for its queue has nothing to clean up.
    if (!q) return;
    std::deque<std::shared_ptr<SentItem>> orphans;
    uint32_t number = 0;
    {
      // The waiting items are moved out under the queue's lock and answered at the end, when no
      // lock is held. The queue lock is released before the state lock is taken, so the two are
      // not nested here.
      std::lock_guard lk(q->m);
      q->alive = false;
      number = std::exchange(q->number, 0);
      orphans.swap(q->sent);
      q->timers.clear();
    }
    {
      auto& s = state();
      std::lock_guard g(s.mu);
      for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (it->second->queue == q) {
          uint32_t h = it->first;
          s.top.erase(std::remove(s.top.begin(), s.top.end(), h), s.top.end());
          mark_window_gone(h);
          it = s.windows.erase(it);
        } else {
          ++it;
        }
      }
      s.queues.erase(q->tid);
    }
    // The number is given back after the windows registered under it are marked gone; earlier, a
    // new thread could get it while they were still marked live.
    release_queue_number(number);
    // Every item with a completion callback is told of the failure, so whoever relies on that
    // callback still hears of a thread that ended.
    for (auto& item : orphans)
      if (item->done) item->done(false, 0, ERROR_INVALID_WINDOW_HANDLE);
  }
};
// Being thread-local, its destructor runs as the thread ends, which is what starts the cleanup
// above.
thread_local QueueHolder tl_queue;

}  // namespace

void ThreadQueue::wake_socket_waiter() {
  uint64_t one = 1;
  if (::write(wake.get(), &one, sizeof one) < 0) {
    // the counter is full: the waiter is woken already
  }
}

// Creates the calling thread's queue on first use. The thread-local holder owns it and the table
// entry lets other threads find it; the fields are filled in before the entry is made, so others
// do not see a half-built queue.
std::shared_ptr<ThreadQueue> my_queue() {
  if (!tl_queue.q) {
    auto q = std::make_shared<ThreadQueue>();
    q->tid = current_thread_id();
    q->last_time = static_cast<DWORD>(platform::clock().now_ms());
    q->number = take_queue_number();
    tl_queue.q = q;
    std::lock_guard g(state().mu);
    state().queues[q->tid] = q;
  }
  return tl_queue.q;
}

// Null for a thread that has not yet used my_queue, and for one that has ended, since its holder
// removes the entry.
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD tid) {
  std::lock_guard g(state().mu);
  auto it = state().queues.find(tid);
  return it == state().queues.end() ? nullptr : it->second;
}

// Copies the procedure out under the lock and calls it with the lock released, because a procedure
// may create, destroy or query windows itself. Both an unknown window and a missing procedure give
// 0, but only the first sets an error.
LRESULT call_window(uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard g(state().mu);
    auto win = find_window_locked(h);
    if (!win) {
      set_error_invalid();
      return 0;
    }
    proc = win->proc;
  }
  return proc ? proc(hwnd_of(h), msg, w, l) : 0;
}

Reply is_window_here(const OpArgs& a) {
  return flag_reply(a.hwnd, [](const Window&) { return true; });
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

// Registers the window in the table first and then sends WM_NCCREATE and WM_CREATE, because
// call_window finds the procedure through the table. The handlers can therefore use the new handle
// already.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu, void* param) {
  uint32_t slot = ensure_slot();
  if (slot == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto q = my_queue();
  auto& s = state();
  auto win = std::make_shared<Window>();
  uint32_t pv = hval(parent);
  if (pv == kDesktopWindow) pv = 0;  // the desktop's children are the top-level windows
  std::string module = platform::res::current_module();
  {
    std::lock_guard g(s.mu);
    // Classes are keyed by lower-case name, which makes the lookup ignore case; the window keeps
    // the name stored with the class.
    auto cit = s.classes.find(platform::text::to_lower_ascii(class_name ? class_name : ""));
    if (cit == s.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (pv && pv != hval(HWND_MESSAGE) && !find_window_locked(pv) && !(style & WS_CHILD) &&
        slot_of(pv) != slot) {
      // an owner in another process: kept as a number only
    } else if (pv && pv != hval(HWND_MESSAGE) && !find_window_locked(pv)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // next free index
    uint32_t h = 0;
    // Indexes are handed out in a circle from 1 to kIndexMask, so a freed one is not reused until
    // the counter comes round again. The loop runs long enough to try them all, and h stays 0 when
    // all are taken.
    for (uint32_t tries = 0; tries <= kIndexMask; ++tries) {
      uint32_t idx = s.next_index;
      s.next_index = s.next_index >= kIndexMask ? 1 : s.next_index + 1;
      uint32_t cand = (slot << kSlotShift) | idx;
      if (!s.windows.count(cand)) {
        h = cand;
        break;
      }
    }
    if (!h) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    win->handle = h;
    win->class_name = cit->second.name;
    win->proc = cit->second.proc;
    win->text = window_name ? window_name : "";
    win->style = style;
    win->ex_style = ex_style;
    win->queue = q;
    win->tid = q->tid;
    win->module = std::move(module);
    // CW_USEDEFAULT becomes 0 for position and size alike, and a negative size becomes an empty
    // one: x = 10 with width = -5 gives left = 10 and right = 10.
    auto cw = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
    win->rect = RECT{cw(x), cw(y), cw(x) + std::max(0, cw(width)), cw(y) + std::max(0, cw(height))};
    win->class_style = cit->second.style;
    win->background = cit->second.background;
    reset_client_locked(*win);
    // For a child `menu` carries the control's id and `parent` is the real parent. For any other
    // window `parent` becomes the owner, and the window joins the top-level list.
    if (style & WS_CHILD) {
      win->parent = pv;
      win->id = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu));
      if (auto p = find_window_locked(pv)) p->children.push_back(h);
    } else {
      // A message-only window gets no owner and is left out of the top-level list, so enumeration
      // and FindWindow do not meet it.
      if (pv != hval(HWND_MESSAGE)) {
        win->owner = pv;
        s.top.push_back(h);
      }
    }
    s.windows[h] = win;
    mark_window_live(h, q->number);
  }
  HWND hwnd = hwnd_of(win->handle);
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  // Position and size come from the stored rectangle, so the handlers see resolved numbers, not
  // CW_USEDEFAULT.
  cs.x = static_cast<int>(win->rect.left);
  cs.y = static_cast<int>(win->rect.top);
  cs.cx = static_cast<int>(win->rect.right - win->rect.left);
  cs.cy = static_cast<int>(win->rect.bottom - win->rect.top);
  cs.style = static_cast<LONG>(style);
  cs.lpszName = window_name;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // A 0 from WM_NCCREATE or a -1 from WM_CREATE refuses the window; after the first refusal
  // WM_CREATE is not sent. The error is set after DestroyWindow, which could otherwise overwrite
  // it.
  if (!call_window(win->handle, WM_NCCREATE, 0, lp) ||
      call_window(win->handle, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A handler may have destroyed its own window while answering WM_CREATE.
  if (!IsWindow(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    paint_on_show(win->handle, true);
  }
  return hwnd;
}

// Takes down owned windows first, then the window with its children. For a parent P with child C
// the messages run WM_DESTROY to P, WM_DESTROY and WM_NCDESTROY to C, then WM_NCDESTROY to P. The
// table entry stays until after the last one, since call_window needs it.
BOOL DestroyWindow(HWND hwnd) {
  uint32_t h = hval(hwnd);
  auto& s = state();
  std::vector<uint32_t> owned;
  {
    std::lock_guard g(s.mu);
    auto w = find_window_locked(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Only the thread that created a window may destroy it.
    if (w->tid != platform::ui::current_thread_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that destroys the same window again gets TRUE and nothing happens twice.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // The handles are collected first because each nested DestroyWindow erases from the map being
    // walked.
    for (auto& [oh, ow] : s.windows)
      if (ow->owner == h && !ow->destroying) owned.push_back(oh);
  }
  for (uint32_t o : owned) DestroyWindow(hwnd_of(o));
  auto q = my_queue();
  {
    std::lock_guard lk(q->m);
    if (q->focus == h) q->focus = 0;
    if (q->active == h) q->active = 0;
  }
  if (IsWindowVisible(hwnd)) call_window(h, WM_SHOWWINDOW, FALSE, 0);
  paint_on_destroy(h);
  input_on_destroy(h);
  call_window(h, WM_DESTROY, 0, 0);
  std::vector<uint32_t> children;
  {
    // Read after WM_DESTROY, so children that the handler already destroyed are not in the copy. A
    // copy is needed because each child removes itself from the parent's list.
    std::lock_guard g(s.mu);
    if (auto w = find_window_locked(h)) children = w->children;
  }
  for (uint32_t c : children) {
    {
      std::lock_guard g(s.mu);
      if (auto cw = find_window_locked(c)) cw->destroying = false;
    }
    DestroyWindow(hwnd_of(c));
  }
  call_window(h, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard g(s.mu);
    auto w = find_window_locked(h);
    if (w) {
      // Every reference other windows or the state hold to this handle is cleared together with
      // the entry: the parent's list, the top-level list, last_popup and the foreground.
      if (auto p = find_window_locked(w->parent)) {
        auto& ch = p->children;
        ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
      }
      s.top.erase(std::remove(s.top.begin(), s.top.end(), h), s.top.end());
      for (auto& [oh, ow] : s.windows)
        if (ow->last_popup == h) ow->last_popup = 0;
      if (s.foreground == h) s.foreground = 0;
      mark_window_gone(h);
      s.windows.erase(h);
    }
  }
  {
    // Timers go last, which also catches one set while the final messages were handled.
    std::lock_guard lk(q->m);
    drop_window_timers(*q, h);
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return call_window_op(Op::kIsWindow, {hval(hwnd)}).value ? TRUE : FALSE;
}
