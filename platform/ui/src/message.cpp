// Message queues, posting and sending, the loop, timers.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "internal.h"
#include "platform/clock.h"
#include "platform/kernel/process.h"
#include "platform/text.h"

#include <unistd.h>

namespace platform::ui::detail {

namespace {
// A count rather than a flag, because a procedure that waits in wait_reply or fetches messages can
// serve another sent item inside the first. Dropping from 2 to 1 must still read as "in a send".
thread_local int tl_in_send = 0;  // >0 while a procedure runs for a message from another thread

std::mutex g_idle_mu;
std::function<void()> g_idle_handler;
// Set once and never cleared here, so the idle signal and its handler run at most once in the
// process.
std::atomic<bool> g_idle_reached{false};

std::mutex g_filter_mu;
std::vector<std::pair<int, platform::ui::MessageFilter>> g_filters;
int g_next_filter = 1;

DWORD now_time() { return static_cast<DWORD>(platform::clock().now_ms()); }

void raise_input_idle() {
  // The atomic exchange lets just the first thread through, even if several run out of messages
  // together.
  if (g_idle_reached.exchange(true)) return;
  platform::kernel::signal_input_idle();
  // The handler is copied out and called without the lock, so it can call set_input_idle_handler
  // without deadlocking.
  std::function<void()> h;
  {
    std::lock_guard g(g_idle_mu);
    h = g_idle_handler;
  }
  if (h) h();
}

// Runs one sent item on this thread.
void run_sent(SentItem& item) {
  ++tl_in_send;
  LRESULT r = 0;
  bool ok = true;
  DWORD err = 0;
  // Items with a call come from local_query and run a closure on this thread. They skip the window
  // lookup below, so the closure has to cope with a window destroyed since queueing.
  if (item.call) {
    r = item.call();
  } else if (!find_window(item.hwnd)) {
    ok = false;
    err = ERROR_INVALID_WINDOW_HANDLE;
  } else if (item.has_blob && item.msg == WM_COPYDATA) {
    // The sender's structure pointer was not carried over. Its dwData travels in lparam and its
    // data in the blob, and the structure is rebuilt on this stack, so the receiver may use it
    // only during the call.
    COPYDATASTRUCT cds;
    cds.dwData = static_cast<ULONG_PTR>(item.lparam);
    cds.cbData = static_cast<DWORD>(item.blob.size());
    cds.lpData = item.blob.empty() ? nullptr : item.blob.data();
    r = call_window(item.hwnd, item.msg, item.wparam, reinterpret_cast<LPARAM>(&cds));
  } else if (item.has_blob) {
    r = call_window(item.hwnd, item.msg, item.wparam,
                    item.blob.empty() ? 0 : reinterpret_cast<LPARAM>(item.blob.data()));
  } else {
    r = call_window(item.hwnd, item.msg, item.wparam, item.lparam);
  }
  --tl_in_send;
  // The answer goes out on the receiving thread, after the count is lowered. A failed window
  // lookup is reported here too, so the sender does not wait for nothing.
  if (item.done) item.done(ok, r, err);
}

// Serves one message sent to this thread; false when none waits.
bool serve_one(ThreadQueue& q) {
  // The item is popped under the lock but run after it is released. The procedure may post, send
  // or fetch messages on this same queue, and would deadlock otherwise.
  std::shared_ptr<SentItem> item;
  {
    std::lock_guard lk(q.m);
    if (q.sent.empty()) return false;
    item = q.sent.front();
    q.sent.pop_front();
  }
  run_sent(*item);
  return true;
}

// A range of 0 to 0 means no filter. Otherwise both ends count: 0x100 to 0x108 admits 0x108 but
// not 0x109.
bool in_range(UINT msg, UINT mn, UINT mx) { return (mn == 0 && mx == 0) || (msg >= mn && msg <= mx); }

// A filter of -1 picks only messages without a window, such as those from PostThreadMessage. A
// real window also admits messages for its children.
bool matches(const MSG& m, HWND filter, UINT mn, UINT mx) {
  if (!in_range(m.message, mn, mx)) return false;
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return m.hwnd == nullptr;
  return m.hwnd == filter || IsChild(filter, m.hwnd);
}

// The next message for GetMessage/PeekMessage; false when none (and !block).
bool next_message(MSG* out, HWND filter, UINT mn, UINT mx, UINT remove, bool block) {
  auto qp = my_queue();
  ThreadQueue& q = *qp;
  for (;;) {
    // Sent messages come before posted ones and are served even when the caller only peeks or its
    // filter matches nothing.
    while (serve_one(q)) {
    }
    std::unique_lock lk(q.m);
    // A send may have arrived between the last serve_one and taking the lock. Going round again
    // keeps it ahead of posted messages.
    if (!q.sent.empty()) continue;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (matches(*it, filter, mn, mx)) {
        *out = *it;
        if (remove & PM_REMOVE) q.posted.erase(it);
        q.last_time = out->time;
        return true;
      }
    }
    // Quit is a flag looked at after the posted list, so matching messages already posted are
    // delivered first. Without PM_REMOVE the flag stays set and the next call reports it again.
    if (q.quit && in_range(WM_QUIT, mn, mx)) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(q.quit_code);
      out->time = now_time();
      if (remove & PM_REMOVE) q.quit = false;
      return true;
    }
    uint64_t now = platform::clock().now_ms();
    // The maximum stands for "no timer found" and is tested below when the wait limit is chosen.
    uint64_t earliest = UINT64_MAX;
    // WM_TIMER is never stored in the queue. It is made here from a due timer, and only when no
    // posted message or quit matched, so busy queues delay timers.
    if (in_range(WM_TIMER, mn, mx)) {
      for (auto& t : q.timers) {
        MSG m{hwnd_of(t.hwnd), WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
        if (filter && t.hwnd && !matches(m, filter, mn, mx)) continue;
        // A timer without a window passes only when there is no filter or the filter is -1.
        if (filter && !t.hwnd && filter != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) continue;
        if (t.due <= now) {
          m.time = static_cast<DWORD>(now);
          *out = m;
          if (remove & PM_REMOVE) {
            // keep the schedule; periods missed while nobody asked coalesce into one
            t.due += t.period;
            // With a period of 100, due at 1000 and asked at 1350, due first becomes 1100. That is
            // still past, so it becomes 1350 + 100 - (250 % 100) = 1400: one message is made and
            // later ones stay on the original grid.
            if (t.due <= now) t.due = now + t.period - ((now - t.due) % t.period);
          }
          q.last_time = out->time;
          return true;
        }
        earliest = std::min(earliest, t.due);
      }
    }
    if (!block) return false;
    // The first time a thread is about to block counts as input idle. The lock is dropped because
    // the handler is foreign code, and the scan restarts because messages may have arrived
    // meanwhile.
    if (!g_idle_reached.load()) {
      lk.unlock();
      raise_input_idle();
      continue;
    }
    // Taken under the same lock as the scan, which is held until the wait begins, so a message
    // queued after the scan cannot slip by unnoticed.
    uint64_t seen = q.seq;
    // With no timer pending the wait is cut to one hour. Running out is harmless: the loop scans
    // again and goes back to waiting.
    uint64_t deadline = earliest == UINT64_MAX ? now + 3600'000 : earliest;
    platform::clock().wait_until(lk, q.cv, deadline, [&] { return q.seq != seen; });
  }
}

}  // namespace

// INFINITE becomes the largest value, which the clock does not reach in practice. Otherwise a
// timeout of 5000 at time 1000 gives 6000.
uint64_t deadline_after(UINT timeout_ms) {
  uint64_t now = platform::clock().now_ms();
  return timeout_ms == INFINITE ? UINT64_MAX : now + timeout_ms;
}

// Waits for the reply while still serving messages sent to this thread. Without that, two threads
// sending to each other would both block for good. The caller must not hold the queue's lock,
// since procedures run in here.
bool wait_reply(const std::shared_ptr<ThreadQueue>& qp, const std::shared_ptr<Reply>& r, uint64_t deadline) {
  ThreadQueue& q = *qp;
  for (;;) {
    while (serve_one(q)) {
    }
    std::unique_lock lk(q.m);
    // Checked before the deadline, so an answer that has arrived counts even if the time is
    // already up. The flag is read under the queue lock that the sender's completion function also
    // holds.
    if (r->ready) return true;
    if (!q.sent.empty()) continue;
    uint64_t now = platform::clock().now_ms();
    if (now >= deadline) return false;
    uint64_t seen = q.seq;
    // An endless deadline is waited out in one-hour slices; a finite one is used as it is.
    uint64_t until = deadline == UINT64_MAX ? now + 3600'000 : deadline;
    platform::clock().wait_until(lk, q.cv, until, [&] { return r->ready || q.seq != seen; });
  }
}

// Either queues the item or reports failure through done, so a sender always hears when the window
// is missing or its thread has ended.
void deliver_sent(std::shared_ptr<SentItem> item) {
  std::shared_ptr<ThreadQueue> q;
  {
    // The global lock is released before the queue lock is taken, so the two are not nested here.
    // The shared pointer keeps the queue alive in between.
    std::lock_guard g(state().mu);
    if (auto w = find_window_locked(item->hwnd)) q = w->queue;
  }
  if (q) {
    std::lock_guard lk(q->m);
    if (q->alive) {
      q->sent.push_back(std::move(item));
      q->notify_locked();
      return;
    }
  }
  // Reached with both locks released, which matters because done may lock the sender's own queue.
  if (item->done) item->done(false, 0, ERROR_INVALID_WINDOW_HANDLE);
}

BOOL local_post(uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  // A broadcast posts to each top-level window of this process and reports TRUE even if some have
  // gone meanwhile.
  if (h == 0xFFFF) {
    for (uint32_t t : local_top_level()) local_post(t, msg, w, l);
    return TRUE;
  }
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard g(state().mu);
    auto win = find_window_locked(h);
    if (!win) return FALSE;
    q = win->queue;
  }
  std::lock_guard lk(q->m);
  // The window lookup and this lock are separate steps, so the thread may have ended between them.
  // Nothing is added to a queue that no one will read.
  if (!q->alive) return FALSE;
  q->posted.push_back(MSG{hwnd_of(h), msg, w, l, now_time(), {}});
  q->notify_locked();
  return TRUE;
}

namespace {

// Sends to one window of this or another process. `ok` false when the window is gone or
// the time ran out (the error is set).
LRESULT send_one(uint32_t h, UINT msg, WPARAM w, LPARAM l, const void* blob, size_t blob_size, bool has_blob,
                 uint64_t deadline, bool* ok) {
  *ok = false;
  // Broadcasts are refused here; send_with_deadline splits them into single windows first.
  if (h == 0 || h == 0xFFFF) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  uint32_t slot = slot_of(h);
  auto me = my_queue();
  auto reply = std::make_shared<Reply>();
  // Runs on whichever thread delivers the answer. It holds the queue and the reply by shared
  // pointer, so an answer arriving after the sender gave up still writes to live memory.
  auto finish = [me, reply](bool good, LRESULT v, DWORD err) {
    std::lock_guard lk(me->m);
    reply->ok = good;
    reply->value = v;
    reply->error = err;
    reply->ready = true;
    me->notify_locked();
  };
  // The slot in the handle tells which process owns the window. Slot 0 also takes the remote path,
  // even if this process's own slot is 0.
  if (slot != my_slot() || slot == 0) {
    wire::Frame f;
    f.kind = wire::kSend;
    f.hwnd = h;
    f.msg = msg;
    f.wparam = w;
    f.lparam = l;
    if (has_blob && blob_size) {
      const auto* b = static_cast<const uint8_t*>(blob);
      f.blob.assign(b, b + blob_size);
    }
    // A local address means nothing to another process, so only the copied bytes go along. For
    // WM_COPYDATA lparam already holds the dwData value and must be kept.
    if (has_blob && msg != WM_COPYDATA) f.lparam = 0;
    uint64_t id = remote_request(slot, std::move(f), [finish](const Reply& r) { finish(r.ok, r.value, r.error); });
    if (!wait_reply(me, reply, deadline)) {
      remote_cancel(slot, id);
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  } else {
    std::shared_ptr<Window> win = find_window(h);
    if (!win) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A window of the calling thread is called directly, as in an ordinary function call. Nothing
    // is queued, InSendMessage is not affected and the deadline does not apply.
    if (win->tid == platform::ui::current_thread_id()) {
      *ok = true;
      if (has_blob && msg == WM_COPYDATA) {
        COPYDATASTRUCT cds;
        cds.dwData = static_cast<ULONG_PTR>(l);
        cds.cbData = static_cast<DWORD>(blob_size);
        cds.lpData = const_cast<void*>(blob);
        return call_window(h, msg, w, reinterpret_cast<LPARAM>(&cds));
      }
      return call_window(h, msg, w, l);
    }
    auto item = std::make_shared<SentItem>();
    item->hwnd = h;
    item->msg = msg;
    item->wparam = w;
    item->lparam = l;
    item->done = finish;
    if (has_blob) {
      item->has_blob = true;
      const auto* b = static_cast<const uint8_t*>(blob);
      // The bytes are copied because the item may outlive this call when the wait times out.
      if (blob_size) item->blob.assign(b, b + blob_size);
    }
    deliver_sent(item);
    if (!wait_reply(me, reply, deadline)) {
      item->done = nullptr;  // a late answer is dropped
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  if (!reply->ok) {
    SetLastError(reply->error ? reply->error : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  *ok = true;
  return reply->value;
}

// Every top-level window of every process.
std::vector<uint32_t> all_top_level() {
  std::vector<uint32_t> all = local_top_level();
  for (uint32_t slot : live_slots()) {
    // A process that does not answer is left out, so the list may be incomplete but the others are
    // still reached.
    Reply r = remote_query(slot, wire::kTopLevel, 0);
    if (r.ok) all.insert(all.end(), r.list.begin(), r.list.end());
  }
  return all;
}

// Message and block of a WM_COPYDATA given as a pointer in lParam.
bool copydata_of(UINT msg, LPARAM l, const void** blob, size_t* size, LPARAM* dw) {
  // The outputs are written only when this returns true; the caller presets them for the other
  // case. A null data pointer gives size 0 whatever cbData says.
  if (msg != WM_COPYDATA || !l) return false;
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
  *blob = cds->lpData;
  *size = cds->lpData ? cds->cbData : 0;
  *dw = static_cast<LPARAM>(cds->dwData);
  return true;
}

LRESULT send_with_deadline(HWND hwnd, UINT msg, WPARAM w, LPARAM l, uint64_t deadline, bool* ok) {
  uint32_t h = hval(hwnd);
  const void* blob = nullptr;
  size_t size = 0;
  LPARAM dw = 0;
  bool is_copy = copydata_of(msg, l, &blob, &size, &dw);
  // Each window gets its own 5 seconds instead of the caller's deadline, so three silent windows
  // can take 15 seconds. Single failures are ignored: the broadcast reports success with result 0.
  if (h == 0xFFFF) {
    for (uint32_t t : all_top_level()) {
      bool one;
      if (is_copy)
        send_one(t, msg, w, dw, blob, size, true, deadline_after(5000), &one);
      else
        send_one(t, msg, w, l, nullptr, 0, false, deadline_after(5000), &one);
    }
    *ok = true;
    return 0;
  }
  // Only a window of another process needs the block copied. Within this process the message goes
  // on with the caller's own pointer in lParam.
  if (is_copy && (slot_of(h) != my_slot() || my_slot() == 0)) return send_one(h, msg, w, dw, blob, size, true, deadline, ok);
  return send_one(h, msg, w, l, nullptr, 0, false, deadline, ok);
}

}  // namespace

// Answers a query about a window of this process through done. Plain reads answer before
// returning; requests that change a window run on its own thread and may answer later, from there.
void local_query(const wire::Frame& f, std::function<void(const Reply&)> done) {
  Reply r;
  r.ok = true;
  auto& s = state();
  // The closures passed in capture by value, because they run after this function, and perhaps the
  // frame, is gone. If the window no longer exists, deliver_sent answers with the error.
  auto on_thread = [&](std::function<LRESULT()> fn) {
    auto item = std::make_shared<SentItem>();
    item->hwnd = f.hwnd;
    item->call = std::move(fn);
    item->done = [done](bool ok, LRESULT v, DWORD err) {
      Reply rr;
      rr.ok = ok;
      rr.value = v;
      rr.error = err;
      done(rr);
    };
    deliver_sent(item);
  };
  HWND hwnd = hwnd_of(f.hwnd);
  switch (f.msg) {
    case wire::kEnable: {
      BOOL en = f.lparam ? TRUE : FALSE;
      return on_thread([hwnd, en] { return static_cast<LRESULT>(EnableWindow(hwnd, en)); });
    }
    case wire::kShow: {
      int cmd = static_cast<int>(f.lparam);
      return on_thread([hwnd, cmd] { return static_cast<LRESULT>(ShowWindow(hwnd, cmd)); });
    }
    case wire::kForeground:
      return on_thread([hwnd] { return static_cast<LRESULT>(SetForegroundWindow(hwnd)); });
    case wire::kSetText: {
      std::string text = f.s1;
      return on_thread([hwnd, text] { return static_cast<LRESULT>(SetWindowText(hwnd, text.c_str())); });
    }
    default:
      break;
  }
  {
    std::lock_guard g(s.mu);
    auto w = find_window_locked(f.hwnd);
    switch (f.msg) {
      case wire::kIsWindow:
        r.value = w ? 1 : 0;
        break;
      case wire::kGetText:
        if (w) r.text = w->text;
        r.ok = w != nullptr;
        break;
      case wire::kGetClass:
        if (w) r.text = w->class_name;
        r.ok = w != nullptr;
        break;
      case wire::kFind:
        for (uint32_t h : s.top) {
          auto t = find_window_locked(h);
          if (!t) continue;
          // Bit 1 of lparam turns on the class test, which ignores case, and bit 2 the title test,
          // which is exact. With 3 both must hold, and with 0 the first live top-level window
          // matches.
          if ((f.lparam & 1) && !platform::text::equal_nocase(t->class_name, f.s1)) continue;
          if ((f.lparam & 2) && t->text != f.s2) continue;
          r.value = h;
          break;
        }
        break;
      case wire::kTopLevel:
        r.list = s.top;
        break;
      case wire::kThreadProcess:
        r.ok = w != nullptr;
        // Two numbers in one value: the process id in the upper 32 bits, the thread id in the
        // lower 32.
        if (w) r.value = static_cast<LRESULT>((static_cast<uint64_t>(::getpid()) << 32) | w->tid);
        break;
      case wire::kIsVisible:
        // For the yes/no queries a missing window is a valid "no", so ok stays true. The queries
        // that return data set ok to false instead.
        r.value = w && (w->style & WS_VISIBLE) ? 1 : 0;
        break;
      case wire::kIsEnabled:
        r.value = w && !(w->style & WS_DISABLED) ? 1 : 0;
        break;
      case wire::kIsIconic:
        r.value = w && (w->style & WS_MINIMIZE) ? 1 : 0;
        break;
      case wire::kGetStyle:
        r.ok = w != nullptr;
        r.value = w ? static_cast<LRESULT>(w->style) : 0;
        break;
      case wire::kGetParent:
        r.ok = w != nullptr;
        // A child window reports its parent, any other window its owner.
        r.value = w ? ((w->style & WS_CHILD) ? w->parent : w->owner) : 0;
        break;
      default:
        r.ok = false;
        r.error = ERROR_INVALID_FUNCTION;
    }
    if (!r.ok && !r.error) r.error = ERROR_INVALID_WINDOW_HANDLE;
  }
  // Called after the lock is released, so the callback may use functions that take it.
  done(r);
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;
namespace wire = platform::ui::wire;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  uint32_t h = hval(hwnd);
  // Without a window the message goes to the calling thread's own queue.
  if (h == 0) {
    return PostThreadMessage(platform::ui::current_thread_id(), msg, wparam, lparam);
  }
  if (h == 0xFFFF) {
    local_post(h, msg, wparam, lparam);
    // Each other process gets one post to its own broadcast handle, made of its slot and 0xFFFF,
    // rather than one per window. The broadcast returns TRUE whatever the single posts did.
    for (uint32_t slot : live_slots()) remote_post((slot << kSlotShift) | 0xFFFF, msg, wparam, lparam);
    return TRUE;
  }
  bool ok = (slot_of(h) == my_slot() && my_slot() != 0) ? local_post(h, msg, wparam, lparam)
                                                          : remote_post(h, msg, wparam, lparam);
  if (!ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return ok ? TRUE : FALSE;
}

// The message carries no window, so DispatchMessage ignores it; the loop or a message filter has
// to pick it up.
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
  q->posted.push_back(MSG{nullptr, msg, wparam, lparam, static_cast<DWORD>(platform::clock().now_ms()), {}});
  q->notify_locked();
  return TRUE;
}

// Waits without limit. A result of 0 may be the procedure's answer or a failure, since the success
// flag is not passed on.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  bool ok;
  return send_with_deadline(hwnd, msg, wparam, lparam, UINT64_MAX, &ok);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                           ULONG_PTR* result) {
  bool ok;
  LRESULT r = send_with_deadline(hwnd, msg, wparam, lparam, deadline_after(timeout_ms), &ok);
  // The result is set to 0 on failure, so the caller must look at the return value to tell a
  // timeout from an answer of 0.
  if (result) *result = ok ? static_cast<ULONG_PTR>(r) : 0;
  return ok ? 1 : 0;
}

// Calls the procedure at once for a window of this thread and posts otherwise, so the caller never
// waits for another thread.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto w = find_window(hval(hwnd));
  if (w && w->tid == platform::ui::current_thread_id()) {
    call_window(w->handle, msg, wparam, lparam);
    return TRUE;
  }
  return PostMessage(hwnd, msg, wparam, lparam);
}

BOOL InSendMessage() { return tl_in_send > 0 ? TRUE : FALSE; }

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (!msg) return -1;
  next_message(msg, hwnd, filter_min, filter_max, PM_REMOVE, true);
  // The loop ends on any WM_QUIT, whether it came from the quit flag or was posted like an
  // ordinary message.
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Does not wait for a message, but serves waiting sent messages first, so window procedures can
// run even when it returns FALSE.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) return FALSE;
  return next_message(msg, hwnd, filter_min, filter_max, remove, false) ? TRUE : FALSE;
}

// Returns when a posted message, a quit or a due timer is there, and takes none of them. Sent
// messages are served inside and do not end the wait.
BOOL WaitMessage() {
  auto qp = my_queue();
  ThreadQueue& q = *qp;
  for (;;) {
    while (serve_one(q)) {
    }
    std::unique_lock lk(q.m);
    if (!q.posted.empty() || q.quit) return TRUE;
    uint64_t now = platform::clock().now_ms();
    uint64_t earliest = UINT64_MAX;
    for (auto& t : q.timers) earliest = std::min(earliest, t.due);
    if (earliest <= now) return TRUE;
    if (!g_idle_reached.load()) {
      lk.unlock();
      raise_input_idle();
      continue;
    }
    uint64_t seen = q.seq;
    platform::clock().wait_until(lk, q.cv, earliest == UINT64_MAX ? now + 3600'000 : earliest,
                                 [&] { return q.seq != seen; });
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  char c = 0;
  // Letter key codes equal the capitals, so 'A' (65) becomes 'a' (97). Digits, space and the few
  // control keys below keep their code.
  if (vk >= 'A' && vk <= 'Z') c = static_cast<char>(vk - 'A' + 'a');
  if ((vk >= '0' && vk <= '9') || vk == ' ' || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
    c = static_cast<char>(vk);
  if (!c) return FALSE;
  auto q = my_queue();
  std::lock_guard lk(q->m);
  // Put at the front so the character follows its key press directly, ahead of messages already
  // posted. Time and position are taken over from the key message.
  q->posted.push_front(MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam,
                           msg->time, msg->pt});
  q->notify_locked();
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // next_message stores the timer's callback in lParam. When there is one it is called in place of
  // the window procedure, which also makes timers without a window work.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  return call_window(hval(msg->hwnd), msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  auto q = my_queue();
  std::lock_guard lk(q->m);
  // Calling again before the quit is taken only replaces the exit code; it does not produce a
  // second WM_QUIT.
  q->quit = true;
  q->quit_code = exit_code;
  q->notify_locked();
}

DWORD GetMessageTime() {
  auto q = my_queue();
  std::lock_guard lk(q->m);
  // Set by posted and timer messages, also when they were only peeked at. A quit made from the
  // flag leaves it unchanged.
  return q->last_time;
}

UINT RegisterWindowMessage(const char* name) { return register_name(name); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  uint32_t h = hval(hwnd);
  std::shared_ptr<ThreadQueue> q;
  if (h) {
    auto w = find_window(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // The timer belongs to the window's thread, not the caller's, so that thread's loop delivers
    // it.
    q = w->queue;
  } else {
    q = my_queue();
  }
  UINT period = std::max<UINT>(elapse_ms, 10);  // the shortest period a timer may have
  std::lock_guard lk(q->m);
  if (!h) {
    // a thread timer gets an id of its own
    UINT_PTR next = 1;
    // Finds the smallest free number: with 1, 2 and 4 in use the result is 3. The id passed in is
    // ignored, so callers must keep the returned one for KillTimer.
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
  // Setting an existing window timer again restarts it with the new period and callback instead of
  // adding a second one.
  for (auto& t : q->timers) {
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
  // Zero means failure, so a window timer with id 0 returns 1. The stored id remains 0, and that
  // is what WM_TIMER carries and KillTimer must be given.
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
  // Window and id must both match, so windows may use the same id without disturbing each other.
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  // a WM_TIMER already taken from the queue is not taken back; none is made any more
  q->notify_locked();
  return TRUE;
}

namespace platform::ui {

int add_message_filter(MessageFilter filter) {
  std::lock_guard g(g_filter_mu);
  // Numbers are not reused, so an old id cannot remove a filter added later.
  int id = g_next_filter++;
  g_filters.emplace_back(id, std::move(filter));
  return id;
}

void remove_message_filter(int id) {
  std::lock_guard g(g_filter_mu);
  g_filters.erase(std::remove_if(g_filters.begin(), g_filters.end(), [id](auto& p) { return p.first == id; }),
                  g_filters.end());
}

BOOL run_message_filters(MSG* msg) {
  // The filters run on a copy and without the lock, so one may add or remove filters. One removed
  // during the run is still called in that pass.
  std::vector<MessageFilter> chain;
  {
    std::lock_guard g(g_filter_mu);
    for (auto& [id, f] : g_filters) chain.push_back(f);
  }
  for (auto& f : chain)
    if (f(msg)) return TRUE;
  return FALSE;
}

BOOL is_dialog_message_any(MSG* msg);  // dialog.cpp

namespace {
// The order matters: a message taken by a filter or a dialog produces no WM_CHAR and reaches no
// window procedure through here.
void process(MSG& msg) {
  if (run_message_filters(&msg)) return;
  if (is_dialog_message_any(&msg)) return;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

void idle(const std::function<BOOL(LONG)>& on_idle) {
  if (!on_idle) return;
  // The count starts at 0 for each idle phase and grows until the callback returns FALSE or a
  // message waits. The peek leaves that message for the loop.
  for (LONG n = 0; on_idle(n); ++n) {
    MSG peek;
    if (PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) break;
  }
}
}  // namespace

int run_message_loop(const std::function<BOOL(LONG)>& on_idle) {
  MSG msg;
  for (;;) {
    if (on_idle) {
      MSG peek;
      // Idle work is done only when nothing waits, just before GetMessage would block.
      if (!PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) idle(on_idle);
    }
    if (!GetMessage(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
    process(msg);
  }
}

BOOL pump_message() {
  MSG msg;
  if (!GetMessage(&msg, nullptr, 0, 0)) {
    // GetMessage has already used up the quit flag. Setting it again lets an outer loop see the
    // quit and end with the same exit code.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return FALSE;
  }
  process(msg);
  return TRUE;
}

BOOL pump_waiting_messages(const std::function<BOOL(LONG)>& on_idle) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage returns TRUE for WM_QUIT as well, so it must be tested here before the message
    // is processed.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    process(msg);
  }
  idle(on_idle);
  return TRUE;
}

// A handler set after the idle point has passed is stored but not called; input_idle_reached tells
// whether that is so.
void set_input_idle_handler(std::function<void()> handler) {
  std::lock_guard g(g_idle_mu);
  g_idle_handler = std::move(handler);
}

bool input_idle_reached() { return g_idle_reached.load(); }

LRESULT inject_power_broadcast(WPARAM event, LPARAM data) {
  LRESULT answer = TRUE;
  for (uint32_t h : all_top_level()) {
    ULONG_PTR r = 0;
    // One denial decides the answer, yet the loop goes on so the remaining windows are told too. A
    // window that fails or runs out of time does not count as a denial.
    if (SendMessageTimeout(hwnd_of(h), WM_POWERBROADCAST, event, data, SMTO_NORMAL, 5000, &r) &&
        static_cast<LRESULT>(r) == BROADCAST_QUERY_DENY)
      answer = BROADCAST_QUERY_DENY;
  }
  return answer;
}

void inject_device_change(WPARAM event, const void* block, size_t size) {
  for (uint32_t h : all_top_level()) {
    bool ok;
    // Windows of this process receive the block's own address. For others the bytes are copied,
    // and the receiver sees a pointer to its copy, or 0 when the block is empty.
    if (slot_of(h) == my_slot())
      send_one(h, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(block), nullptr, 0, false, deadline_after(5000), &ok);
    else
      send_one(h, WM_DEVICECHANGE, event, 0, block, size, true, deadline_after(5000), &ok);
  }
}

}  // namespace platform::ui
