// The process's timer queue: one thread serves every time-out of the process, on
// platform::clock() (so a test's virtual clock drives it). A callback runs on that
// thread, after its time, once; it should be short and must not wait for another
// timer to fire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform::kernel {

class TimerQueue {
 public:
  using Id = uint64_t;  // never 0

  TimerQueue();
  // Cancels what is still pending and waits for a running callback.
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  // Runs `fn` once `ms` milliseconds of the clock have passed (0: as soon as the thread
  // gets to it). `owner` (may be null) groups timers for cancel_all.
  Id schedule(uint64_t ms, std::function<void()> fn, const void* owner = nullptr);
  // The same at a time of the clock (now_ms() scale); a time already passed runs at once.
  Id schedule_at(uint64_t deadline_ms, std::function<void()> fn, const void* owner = nullptr);

  // Takes a pending timer back; true when it had not started. Never waits: a callback
  // already running goes on (it finds out by its own state that it is late).
  bool cancel(Id id);
  // Takes back every pending timer of `owner`, then waits until none of its callbacks
  // runs, except on the queue's own thread (a callback cancelling its owner's timers).
  // After it returns no callback of `owner` runs again unless scheduled anew.
  void cancel_all(const void* owner);

  // Number of timers waiting to run.
  size_t pending();
  // True on the queue's thread (inside a callback).
  bool on_queue_thread() const;

 private:
  struct State;
  State* s_;
};

// The process-wide queue (made on first use, never destroyed: threads may outlive main).
TimerQueue& timer_queue();

}  // namespace platform::kernel
