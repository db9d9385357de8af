// Timers: each thread's timers on the platform clock, made into WM_TIMER when due.
#include <algorithm>

#include "messages/messages.h"
#include "platform/clock.h"

namespace platform::ui::detail {

// Keeps timers as entries in a thread's queue with a due time, not as posted messages: a WM_TIMER
// is made only when the thread asks for a message and an entry is due. SetTimer and KillTimer edit
// the list under the queue's lock and wake its thread so that it works out its wait again. The
// first due entry in list order wins, not the one longest overdue.
bool take_due_timer(ThreadQueue& q, HWND filter, UINT mn, UINT mx, UINT remove, uint64_t now,
                    MSG* out, uint64_t* earliest) {
  if (!in_range(WM_TIMER, mn, mx)) return false;
  for (auto& t : q.timers) {
    MSG m{hwnd_of(t.hwnd), WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
    if (filter && t.hwnd && !message_matches(m, filter, mn, mx)) continue;
    // A timer without a window passes only with no filter or with -1.
    if (filter && !t.hwnd && filter != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) continue;
    if (t.due <= now) {
      m.time = static_cast<DWORD>(now);
      *out = m;
      if (remove & PM_REMOVE) {
        // keep the schedule; periods missed while nobody asked coalesce into one
        t.due += t.period;
        // With period 50, due 100 and now 230, the step above gives 150, still past; 230 + 50 - 30
        // then gives 250, the next time on the old schedule.
        if (t.due <= now) t.due = now + t.period - ((now - t.due) % t.period);
      }
      return true;
    }
    *earliest = std::min(*earliest, t.due);
  }
  return false;
}

uint64_t earliest_timer(const ThreadQueue& q) {
  // Stays UINT64_MAX when there are no timers, which WaitMessage takes as nothing to wait for.
  uint64_t earliest = UINT64_MAX;
  for (auto& t : q.timers) earliest = std::min(earliest, t.due);
  return earliest;
}

bool is_timer_of_thread(uint32_t h, UINT_PTR id, TIMERPROC proc) {
  auto q = my_queue();
  std::lock_guard lk(q->m);
  for (const Timer& t : q->timers)
    if (t.hwnd == h && t.id == id && t.proc == proc) return true;
  return false;
}

void drop_window_timers(ThreadQueue& q, uint32_t h) {
  auto& t = q.timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h; }), t.end());
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  uint32_t h = hval(hwnd);
  std::shared_ptr<ThreadQueue> q;
  if (h) {
    auto w = find_window(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // The timer lives with the window's thread, whichever thread sets it.
    q = w->queue;
  } else {
    q = my_queue();
  }
  UINT period = std::max<UINT>(elapse_ms, 10);  // the shortest period a timer may have
  std::lock_guard lk(q->m);
  if (!h) {
    // a thread timer gets an id of its own
    UINT_PTR next = 1;
    for (;;) {
      bool used = false;
      for (auto& t : q->timers)
        if (!t.hwnd && t.id == next) used = true;
      if (!used) break;
      ++next;
    }
    id = next;
  }
  uint64_t due = platform::clock().now_ms() + period;
  for (auto& t : q->timers) {
    // Setting the same window and id again restarts that timer instead of adding a second one.
    if (t.hwnd == h && t.id == id) {
      t.period = period;
      t.due = due;
      t.proc = proc;
      q->notify_locked();
      return h ? (id ? id : 1) : id;
    }
  }
  q->timers.push_back(Timer{h, id, period, due, proc});
  q->notify_locked();
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  uint32_t h = hval(hwnd);
  std::shared_ptr<ThreadQueue> q;
  if (h) {
    auto w = find_window(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
  } else {
    q = my_queue();
  }
  std::lock_guard lk(q->m);
  auto& t = q->timers;
  auto it =
      std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h && x.id == id; });
  // An unknown timer gives FALSE without setting an error here.
  if (it == t.end()) return FALSE;
  t.erase(it);
  // a WM_TIMER already taken from the queue is not taken back; none is made any more
  q->notify_locked();
  return TRUE;
}
