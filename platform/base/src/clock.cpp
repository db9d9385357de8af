/*
 * Supplies time and timed waits either from the system or from a counter that moves when a test
 * advances it. Code reaches the current clock through clock(), and set_clock swaps it for the
 * whole process. A virtual wait enters its mutex and condition variable in a list; advance adds to
 * the time and wakes each listed waiter, which checks its own deadline again. A test calls
 * await_waiters before advance to be sure that the other threads are already waiting.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

bool Clock::wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                     uint32_t timeout_ms, const std::function<bool()>& done) {
  // The INFINITE value waits for `done` with no deadline; adding it to now_ms() would give a
  // deadline about 49 days away.
  if (timeout_ms == 0xFFFFFFFFu) {
    cv.wait(lock, done);
    return true;
  }
  return wait_until(lock, cv, now_ms() + timeout_ms, done);
}

uint64_t RealClock::now_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t RealClock::wall_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void RealClock::sleep_ms(uint64_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RealClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           uint64_t deadline_ms, const std::function<bool()>& done) {
  using namespace std::chrono;
  // now_ms() counts from the epoch of the same steady clock, so the number converts straight back
  // to a time point.
  const auto deadline = steady_clock::time_point(milliseconds(deadline_ms));
  return cv.wait_until(lock, deadline, done);
}

VirtualClock::VirtualClock(uint64_t start_ms, int64_t wall_start_us)
    : now_(start_ms), wall_start_us_(wall_start_us), start_(start_ms) {}

uint64_t VirtualClock::now_ms() { return now_.load(); }

int64_t VirtualClock::wall_us() {
  // Wall time moves in step with the counter: 250 ms after the start adds 250000 us.
  return wall_start_us_ + static_cast<int64_t>(now_.load() - start_) * 1000;
}

void VirtualClock::sleep_ms(uint64_t ms) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock lock(m);
  wait_until(lock, cv, now_ms() + ms, [] { return false; });
}

bool VirtualClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                              uint64_t deadline_ms, const std::function<bool()>& done) {
  // The waiter's mutex is never held while list_mu_ is taken: `advance` holds list_mu_
  // and then takes each waiter's mutex to notify it.
  std::list<Waiter>::iterator me;
  // The caller's lock is released here and again at the end, so the state it guards may change;
  // `done` is therefore checked after locking again.
  lock.unlock();
  {
    std::lock_guard g(list_mu_);
    me = waiters_.insert(waiters_.end(), Waiter{lock.mutex(), &cv});
  }
  changed_.notify_all();
  lock.lock();
  bool result = false;
  for (;;) {
    if (done()) {
      result = true;
      break;
    }
    if (now_.load() >= deadline_ms) break;
    // `advance` moves the time first and then notifies under this mutex, so a move
    // between the check above and this wait is not lost.
    cv.wait(lock);
  }
  lock.unlock();
  {
    std::lock_guard g(list_mu_);
    // `advance` holds list_mu_ through its whole loop, so once the entry is gone the caller may
    // destroy its mutex and condition variable.
    waiters_.erase(me);
  }
  changed_.notify_all();
  lock.lock();
  return result;
}

void VirtualClock::advance(uint64_t ms) {
  now_.fetch_add(ms);
  std::lock_guard g(list_mu_);
  for (const Waiter& w : waiters_) {
    std::lock_guard wg(*w.m);
    w.cv->notify_all();
  }
}

int VirtualClock::waiters() {
  std::lock_guard g(list_mu_);
  return static_cast<int>(waiters_.size());
}

bool VirtualClock::await_waiters(int n, uint64_t real_timeout_ms) {
  std::unique_lock lock(list_mu_);
  // The timeout runs in real time, because virtual time stands still while a test waits here.
  return changed_.wait_for(lock, std::chrono::milliseconds(real_timeout_ms),
                           [&] { return static_cast<int>(waiters_.size()) >= n; });
}

namespace {
RealClock g_real;
std::atomic<Clock*> g_clock{&g_real};
}  // namespace

Clock& clock() { return *g_clock.load(std::memory_order_acquire); }
// The clock is not owned: it must outlive its use, and null brings the real one back.
void set_clock(Clock* c) { g_clock.store(c ? c : &g_real, std::memory_order_release); }

}  // namespace platform
