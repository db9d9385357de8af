// Sending: to a window of this thread (a direct call), of another thread (through its
// queue, the sender serving its own sent messages while it waits) or of another process.
#include <cstring>

#include "messages/messages.h"
#include "platform/clock.h"
#include "remote/marshal.h"
#include "remote/operations.h"
#include "remote/remote.h"

namespace platform::ui::detail {

namespace {

// Delivers a message and brings back its answer. A window of the calling thread is called
// directly; for another thread a SentItem goes into that thread's queue, and the sender waits in
// wait_reply until the item's `done` fills the Reply; another process is reached through
// remote_send with marshalled parameters. While it waits for another thread, the sender serves
// what is sent to it, so two threads that send to each other do not block for ever. The Reply is
// written and read under the sender's own queue lock.
thread_local int tl_in_send = 0;  // >0 while a procedure runs for a message from another thread

// Runs one sent item on this thread; an item for a window that is gone fails.
void run_sent(SentItem& item) {
  // A count and not a flag: a procedure that sends in turn may serve further items while it waits,
  // and InSendMessage must stay TRUE after those return.
  ++tl_in_send;
  LRESULT r = 0;
  bool ok = true;
  DWORD err = 0;
  // The window may have been destroyed while the item was queued; `done` is still called, so the
  // sender does not wait for nothing.
  if (!find_window(item.hwnd)) {
    ok = false;
    err = ERROR_INVALID_WINDOW_HANDLE;
  } else if (item.call) {
    r = item.call();
  } else {
    r = call_window(item.hwnd, item.msg, item.wparam, item.lparam);
  }
  --tl_in_send;
  if (item.done) item.done(ok, r, err);
}

}  // namespace

bool serve_one_sent(ThreadQueue& q) {
  std::shared_ptr<SentItem> item;
  {
    std::lock_guard lk(q.m);
    if (q.sent.empty()) return false;
    // Taken off the queue before it runs, and run without the lock, so the procedure may post,
    // send or serve the next item itself.
    item = q.sent.front();
    q.sent.pop_front();
  }
  run_sent(*item);
  return true;
}

uint64_t deadline_after(UINT timeout_ms) {
  uint64_t now = platform::clock().now_ms();
  // UINT64_MAX stands for no deadline, and wait_reply treats it so.
  return timeout_ms == INFINITE ? UINT64_MAX : now + timeout_ms;
}

bool wait_reply(const std::shared_ptr<ThreadQueue>& qp, const std::shared_ptr<Reply>& r,
                uint64_t deadline) {
  ThreadQueue& q = *qp;
  for (;;) {
    while (serve_one_sent(q)) {
    }
    std::unique_lock lk(q.m);
    // Looked at before the deadline, so an answer that is already there counts even when the time
    // is up.
    if (r->ready) return true;
    if (!q.sent.empty()) continue;
    uint64_t now = platform::clock().now_ms();
    if (now >= deadline) return false;
    uint64_t seen = q.seq;
    uint64_t until = deadline == UINT64_MAX ? now + 3600'000 : deadline;
    // Wakes for new sent items too, not only for the answer; the loop serves them and then waits
    // on with the same deadline.
    platform::clock().wait_until(lk, q.cv, until, [&] { return r->ready || q.seq != seen; });
  }
}

void deliver_sent(std::shared_ptr<SentItem> item) {
  std::shared_ptr<ThreadQueue> q;
  {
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
  // Reached with no lock held, which matters because `done` may take a queue's lock itself.
  if (item->done) item->done(false, 0, ERROR_INVALID_WINDOW_HANDLE);
}

void run_on_window_thread(uint32_t h, std::function<LRESULT()> fn,
                          std::function<void(bool ok, LRESULT value, DWORD error)> done) {
  // The item is queued even when the caller is already on the window's thread; `fn` then runs when
  // that thread next serves its sent messages.
  auto item = std::make_shared<SentItem>();
  item->hwnd = h;
  item->call = std::move(fn);
  item->done = std::move(done);
  deliver_sent(std::move(item));
}

std::vector<uint32_t> all_top_level() {
  std::vector<uint32_t> all = local_top_level();
  for (uint32_t slot : live_slots()) {
    Reply r = call_process_op(slot, Op::kTopLevel, {});
    // A process that does not answer is left out of the list, and the others are still returned.
    if (r.ok) all.insert(all.end(), r.list.begin(), r.list.end());
  }
  return all;
}

namespace {

// Sends to one window of this or another process. `ok` false when the window is gone or
// the time ran out (the error is set). A message for another process travels with its
// parameters carried as they must be (see remote/marshal.h).
LRESULT send_one(uint32_t h, UINT msg, WPARAM w, LPARAM l, uint64_t deadline, bool* ok) {
  *ok = false;
  if (is_system_window_value(h) || slot_of(h) == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto me = my_queue();
  auto reply = std::make_shared<Reply>();
  // Holds the queue and the reply by shared pointer, so both outlive this call if the answer comes
  // after the sender has given up.
  auto finish = [me, reply](Reply r) {
    std::lock_guard lk(me->m);
    *reply = std::move(r);
    reply->ready = true;
    me->notify_locked();
  };
  if (is_remote(h)) {
    std::vector<uint8_t> blob;
    LPARAM carried = l;
    DWORD error = 0;
    if (!marshal_out(msg, w, l, &blob, &carried, &error)) {
      SetLastError(error);
      return 0;
    }
    *reply = remote_send(h, msg, w, carried, std::move(blob), deadline);
    if (!reply->ok && reply->error == ERROR_TIMEOUT) {
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
    // Gets the caller's own `l`, not the carried value, since the answer belongs in the caller's
    // memory.
    if (reply->ok) unmarshal_reply(msg, w, l, reply->text);
  } else {
    std::shared_ptr<Window> win = find_window(h);
    if (!win) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A direct call: the deadline does not apply, and the InSendMessage count is not raised.
    if (win->tid == platform::ui::current_thread_id()) {
      *ok = true;
      return call_window(h, msg, w, l);
    }
    auto item = std::make_shared<SentItem>();
    item->hwnd = h;
    item->msg = msg;
    item->wparam = w;
    item->lparam = l;
    item->done = [finish](bool good, LRESULT v, DWORD err) {
      Reply r;
      r.ok = good;
      r.value = v;
      r.error = err;
      finish(std::move(r));
    };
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

LRESULT send_with_deadline(HWND hwnd, UINT msg, WPARAM w, LPARAM l, uint64_t deadline, bool* ok) {
  if (hwnd == HWND_BROADCAST) {
    // Each window gets five seconds of its own and the caller's deadline is not used, so three
    // windows that hang can take fifteen seconds. Single failures are ignored.
    for (uint32_t t : all_top_level()) {
      bool one;
      send_one(t, msg, w, l, deadline_after(5000), &one);
    }
    *ok = true;
    return 0;
  }
  return send_one(hval(hwnd), msg, w, l, deadline, ok);
}

}  // namespace

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  bool ok;
  return send_with_deadline(hwnd, msg, wparam, lparam, UINT64_MAX, &ok);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
                           UINT timeout_ms, ULONG_PTR* result) {
  bool ok;
  LRESULT r = send_with_deadline(hwnd, msg, wparam, lparam, deadline_after(timeout_ms), &ok);
  // A window may well answer 0, so only the return value tells an answer from a failure.
  if (result) *result = ok ? static_cast<ULONG_PTR>(r) : 0;
  return ok ? 1 : 0;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto w = find_window(hval(hwnd));
  if (w && w->tid == platform::ui::current_thread_id()) {
    call_window(w->handle, msg, wparam, lparam);
    return TRUE;
  }
  // For a window of another thread this is a plain post, so the quota and the refusal of pointer
  // data to other processes apply.
  return PostMessage(hwnd, msg, wparam, lparam);
}

BOOL InSendMessage() { return tl_in_send > 0 ? TRUE : FALSE; }

namespace platform::ui {

LRESULT inject_power_broadcast(WPARAM event, LPARAM data) {
  LRESULT answer = TRUE;
  for (uint32_t h : all_top_level()) {
    ULONG_PTR r = 0;
    // One denial decides the answer, but the remaining windows are still told. A window that fails
    // or runs out of time does not count as a denial.
    if (SendMessageTimeout(hwnd_of(h), WM_POWERBROADCAST, event, data, SMTO_NORMAL, 5000, &r) &&
        static_cast<LRESULT>(r) == BROADCAST_QUERY_DENY)
      answer = BROADCAST_QUERY_DENY;
  }
  return answer;
}

void inject_device_change(WPARAM event, const void* block, size_t size) {
  // the block's header says its size, as every block of this message does
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(block),
                            static_cast<const uint8_t*>(block) + size);
  if (size >= sizeof(DEV_BROADCAST_HDR)) {
    DWORD n = static_cast<DWORD>(size);
    // The size is the header's first field, so it is written at the start of the copy; the
    // caller's block stays unchanged.
    std::memcpy(copy.data(), &n, sizeof n);
  }
  for (uint32_t h : all_top_level()) {
    bool ok;
    send_one(h, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(copy.data()), deadline_after(5000),
             &ok);
  }
}

}  // namespace platform::ui
