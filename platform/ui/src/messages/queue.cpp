// Message queues: posting, taking the next message (sent messages first, then posted
// ones, WM_QUIT, timers), waiting, translating and dispatching.
#include <algorithm>

#include "input/input.h"
#include "messages/messages.h"
#include "paint/paint.h"
#include "platform/clock.h"
#include "remote/live_windows.h"
#include "remote/marshal.h"
#include "remote/remote.h"

namespace platform::ui::detail {

namespace {
// Fills and drains the per-thread queues. Posting appends under the queue's lock and wakes the
// owner; GetMessage and PeekMessage share next_message, which tries the sources in a fixed order
// and starts again from the top after each wait. TranslateMessage puts characters at the front of
// the same queue, and DispatchMessage handles the layer's internal messages itself before it calls
// a window. Window procedures and the idle handler run with the queue's lock released, since they
// may post or send in turn.
DWORD now_time() { return static_cast<DWORD>(platform::clock().now_ms()); }
}  // namespace

bool in_range(UINT msg, UINT mn, UINT mx) {
  // 0 and 0 mean no range; otherwise both ends are included.
  return (mn == 0 && mx == 0) || (msg >= mn && msg <= mx);
}

bool message_matches(const MSG& m, HWND filter, UINT mn, UINT mx) {
  if (!in_range(m.message, mn, mx)) return false;
  if (!filter) return true;
  // The filter value -1 asks for thread messages only, those without a window.
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return m.hwnd == nullptr;
  return m.hwnd == filter || IsChild(filter, m.hwnd);
}

// Call it after each change of `posted`, with the lock held, so that the published length stays
// true for posters that read it.
void ThreadQueue::posted_changed() { publish_queue_length(number, posted.size()); }

DWORD local_post(uint32_t h, UINT msg, WPARAM w, LPARAM l, size_t quota) {
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard g(state().mu);
    auto win = find_window_locked(h);
    if (!win) return ERROR_INVALID_WINDOW_HANDLE;
    q = win->queue;
  }
  std::lock_guard lk(q->m);
  // The state lock is already released, so the thread may have ended since its window was found.
  if (!q->alive) return ERROR_INVALID_WINDOW_HANDLE;
  if (q->posted.size() >= quota) return ERROR_NOT_ENOUGH_QUOTA;
  q->posted.push_back(MSG{hwnd_of(h), msg, w, l, now_time(), {}});
  q->posted_changed();
  q->notify_locked();
  return 0;
}

void local_broadcast(UINT msg, WPARAM w, LPARAM l) {
  for (uint32_t t : local_top_level()) local_post(t, msg, w, l);
}

namespace {

// The next message for GetMessage/PeekMessage; false when none (and !block).
bool next_message(MSG* out, HWND filter, UINT mn, UINT mx, UINT remove, bool block) {
  auto qp = my_queue();
  ThreadQueue& q = *qp;
  for (;;) {
    while (serve_one_sent(q)) {
    }
    std::unique_lock lk(q.m);
    // A message sent between the loop above and this lock still goes before the posted ones.
    if (!q.sent.empty()) continue;
    // what arrives from here on (also while the user's input is turned into a message,
    // with the lock let go) ends the wait below
    const uint64_t seen = q.seq;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (message_matches(*it, filter, mn, mx)) {
        *out = *it;
        // Without PM_REMOVE the message stays in place, and the next matching call finds it again.
        if (remove & PM_REMOVE) {
          q.posted.erase(it);
          q.posted_changed();
        }
        q.last_time = out->time;
        // Noted only on removal, so a key that is first peeked at and then taken counts once.
        if ((remove & PM_REMOVE) && out->message >= WM_KEYDOWN && out->message <= WM_SYSKEYUP)
          note_key(out->message, out->wParam);
        return true;
      }
    }
    // The quit is a flag and not an entry in `posted`, so matching posted messages come out before
    // it, even those posted after PostQuitMessage.
    if (q.quit && in_range(WM_QUIT, mn, mx)) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(q.quit_code);
      out->time = now_time();
      if (remove & PM_REMOVE) q.quit = false;
      return true;
    }
    // the user's input comes after what was posted
    if (take_input(q, lk, filter, mn, mx, remove, out)) {
      q.last_time = out->time;
      return true;
    }
    // a window to paint comes after everything posted, before timers; it stays until
    // the window is validated
    if (in_range(WM_PAINT, mn, mx) && take_paint(q, filter, out)) {
      out->time = now_time();
      return true;
    }
    uint64_t now = platform::clock().now_ms();
    // Stays at UINT64_MAX when no timer passes the filter; the wait below then has no timer to end
    // it.
    uint64_t earliest = UINT64_MAX;
    if (take_due_timer(q, filter, mn, mx, remove, now, out, &earliest)) {
      q.last_time = out->time;
      return true;
    }
    if (!block) return false;
    if (!input_idle_raised()) {
      // The handler runs without the lock, and the queue may change meanwhile, so everything is
      // looked at again before the wait.
      lk.unlock();
      raise_input_idle();
      continue;
    }
    // Without a timer the wait is cut into hours; when one runs out, the loop just looks again.
    uint64_t deadline = earliest == UINT64_MAX ? now + 3600'000 : earliest;
    platform::clock().wait_until(lk, q.cv, deadline, [&] { return q.seq != seen; });
  }
}

}  // namespace

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  uint32_t h = hval(hwnd);
  if (h == 0) {
    // Without a window the message goes to the calling thread itself.
    return PostThreadMessage(platform::ui::current_thread_id(), msg, wparam, lparam);
  }
  DWORD error = 0;
  if (hwnd == HWND_BROADCAST || is_remote(h)) {
    // what points to data is never posted to another process (it is sent, carried)
    if (carry_of(msg, wparam, lparam) != Carry::kNumbers) {
      SetLastError(ERROR_MESSAGE_SYNC_ONLY);
      return FALSE;
    }
  }
  if (hwnd == HWND_BROADCAST) {
    local_broadcast(msg, wparam, lparam);
    for (uint32_t slot : live_slots()) remote_broadcast(slot, msg, wparam, lparam);
    // A broadcast reports success even when some windows could not take the message.
    return TRUE;
  }
  error = is_remote(h) ? remote_post(h, msg, wparam, lparam) : local_post(h, msg, wparam, lparam);
  if (error) SetLastError(error);
  return error ? FALSE : TRUE;
}

BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto q = queue_of_thread(thread_id);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard lk(q->m);
  if (!q->alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  if (q->posted.size() >= kPostQuota) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  // With no window, DispatchMessage drops this message, so a loop must handle it before dispatch,
  // for instance in a message filter.
  q->posted.push_back(
      MSG{nullptr, msg, wparam, lparam, static_cast<DWORD>(platform::clock().now_ms()), {}});
  q->posted_changed();
  q->notify_locked();
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  // -1 is neither TRUE nor FALSE: a loop that tests only for non-zero would go on.
  if (!msg) return -1;
  next_message(msg, hwnd, filter_min, filter_max, PM_REMOVE, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) return FALSE;
  return next_message(msg, hwnd, filter_min, filter_max, remove, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  auto qp = my_queue();
  ThreadQueue& q = *qp;
  for (;;) {
    while (serve_one_sent(q)) {
    }
    std::unique_lock lk(q.m);
    // Anything already waiting ends the call, even a message that an earlier PeekMessage left in
    // place. Sent messages are served above and do not end it.
    if (!q.posted.empty() || q.quit || !q.input.empty() || paint_pending(q)) return TRUE;
    uint64_t now = platform::clock().now_ms();
    uint64_t earliest = earliest_timer(q);
    if (earliest <= now) return TRUE;
    if (!input_idle_raised()) {
      lk.unlock();
      raise_input_idle();
      continue;
    }
    // Read under the same lock as the checks above, so nothing that arrives in between is slept
    // through.
    uint64_t seen = q.seq;
    platform::clock().wait_until(lk, q.cv, earliest == UINT64_MAX ? now + 3600'000 : earliest,
                                 [&] { return q.seq != seen; });
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  auto q = my_queue();
  char32_t typed = 0;
  {
    std::lock_guard lk(q->m);
    // The remembered character counts only for the same window and key, and is cleared either way,
    // so it cannot attach to a later key press.
    if (q->typed.hwnd == hval(msg->hwnd) && q->typed.vk == vk) typed = q->typed.ch;
    q->typed = ThreadQueue::Typed{};
  }
  if (typed) {
    // the user's keyboard said which character the key types
    std::lock_guard lk(q->m);
    // At the front, so the character is read before whatever was posted after the key.
    q->posted.push_front(
        MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(typed), msg->lParam, msg->time, msg->pt});
    q->posted_changed();
    q->notify_locked();
    return TRUE;
  }
  char c = 0;
  // The C key gives 'c', or 3 with Ctrl held. Shift is not asked for here, so this path makes
  // small letters only.
  if (vk >= 'A' && vk <= 'Z') {
    // with Ctrl held a letter is its control character (Ctrl+V: 0x16), which text fields ignore
    c = GetKeyState(VK_CONTROL) < 0 ? static_cast<char>(vk - 'A' + 1)
                                    : static_cast<char>(vk - 'A' + 'a');
  }
  if ((vk >= '0' && vk <= '9') || vk == ' ' || vk == VK_RETURN || vk == VK_ESCAPE ||
      vk == VK_BACK || vk == VK_TAB)
    c = static_cast<char>(vk);
  // Keys outside these sets, such as punctuation, give no WM_CHAR on this path.
  if (!c) return FALSE;
  std::lock_guard lk(q->m);
  q->posted.push_front(MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)),
                           msg->lParam, msg->time, msg->pt});
  q->posted_changed();
  q->notify_locked();
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == kAsyncWindowPos && msg->hwnd) {
    auto part = [&](int i) {
      // The cast through int16_t keeps negative positions: 0xFFF6 comes out as -10, not 65526.
      return static_cast<int>(static_cast<int16_t>((msg->wParam >> (16 * i)) & 0xFFFF));
    };
    // The flag is taken off so that the move happens now, on the window's own thread.
    return SetWindowPos(msg->hwnd, nullptr, part(0), part(1), part(2), part(3),
                        static_cast<UINT>(msg->lParam) & ~SWP_ASYNCWINDOWPOS);
  }
  if (msg->message == kUserActivate && msg->hwnd) {
    activate_from_user(msg->hwnd, msg->wParam != 0);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // a timer procedure runs only for a timer this thread set with it; any other
    // WM_TIMER that names one (posted by anyone, from anywhere) is dropped
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (!is_timer_of_thread(hval(msg->hwnd), static_cast<UINT_PTR>(msg->wParam), proc)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (msg->message == WM_PAINT) {
    uint32_t h = hval(msg->hwnd);
    // Read before the call because the procedure may change it; after_paint gets the earlier
    // value.
    uint32_t before = paints_of(h);
    LRESULT r = call_window(h, WM_PAINT, msg->wParam, msg->lParam);
    after_paint(h, before);
    return r;
  }
  return call_window(hval(msg->hwnd), msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  auto q = my_queue();
  std::lock_guard lk(q->m);
  // Several calls before the quit is read give one WM_QUIT, with the last exit code.
  q->quit = true;
  q->quit_code = exit_code;
  q->notify_locked();
}

DWORD GetMessageTime() {
  auto q = my_queue();
  std::lock_guard lk(q->m);
  // Set by next_message for posted messages, input and timers; WM_PAINT and WM_QUIT leave it as it
  // was.
  return q->last_time;
}
