// The one clock of the suite: timers, time-outs, sleeps and "now" all go through it.
// Production uses the real clock; tests install a VirtualClock and advance it, so a
// 60-second time-out is tested in microseconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds on a monotonic scale (the tick count).
  virtual uint64_t now_ms() = 0;
  // Wall-clock time in microseconds since 1970-01-01 UTC (for dates and "now").
  virtual int64_t wall_us() = 0;
  // Blocks the calling thread for `ms` of this clock's time.
  virtual void sleep_ms(uint64_t ms) = 0;
  // Blocks until `done()` is true or this clock reaches `deadline_ms`; true when
  // `done()` became true. `lock` holds `m`, the mutex that guards what `done` reads;
  // whoever changes that state notifies `cv`. The clock also wakes the waiter when
  // its time moves.
  virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          uint64_t deadline_ms, const std::function<bool()>& done) = 0;

  // Same with a relative time-out; 0xFFFFFFFF (INFINITE) waits without limit.
  bool wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                uint32_t timeout_ms, const std::function<bool()>& done);
};

class RealClock final : public Clock {
 public:
  uint64_t now_ms() override;
  int64_t wall_us() override;
  void sleep_ms(uint64_t ms) override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                  uint64_t deadline_ms, const std::function<bool()>& done) override;
};

// A clock that moves only when told. Waits and sleeps on it block until `advance`
// carries the time past their deadline (or their condition comes true).
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t start_ms = 1'000'000,
                        int64_t wall_start_us = 1'700'000'000'000'000);

  uint64_t now_ms() override;
  int64_t wall_us() override;
  void sleep_ms(uint64_t ms) override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                  uint64_t deadline_ms, const std::function<bool()>& done) override;

  // Moves the time forward and wakes every waiter whose deadline has come. Call it
  // without holding the mutex of any wait on this clock.
  void advance(uint64_t ms);
  // Number of threads now blocked in a sleep or a timed wait on this clock.
  int waiters();
  // Blocks (in real time, at most `real_timeout_ms`) until at least `n` threads wait
  // on this clock; lets a test advance only once a worker has reached its wait.
  bool await_waiters(int n, uint64_t real_timeout_ms = 5000);

 private:
  struct Waiter {
    std::mutex* m;
    std::condition_variable* cv;
  };
  std::atomic<uint64_t> now_;
  const int64_t wall_start_us_;
  const uint64_t start_;
  std::mutex list_mu_;  // guards waiters_; taken without any waiter's mutex held
  std::condition_variable changed_;
  std::list<Waiter> waiters_;
};

// The process's clock (a RealClock unless a test installed another).
Clock& clock();
// Installs `c` (not owned) as the process's clock; nullptr restores the real clock.
void set_clock(Clock* c);

// RAII installation of a virtual clock for a test.
class ScopedVirtualClock {
 public:
  ScopedVirtualClock() { set_clock(&clock_); }
  ~ScopedVirtualClock() { set_clock(nullptr); }
  VirtualClock& operator*() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
};

}  // namespace platform
