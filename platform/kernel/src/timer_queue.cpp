#include "platform/kernel/timer_queue.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/log.h"

namespace platform::kernel {

struct TimerQueue::State {
  struct Timer {
    std::function<void()> fn;
    const void* owner;
  };
  // Ordered by (deadline, id): equal deadlines run in the order they were set.
  using Key = std::pair<uint64_t, Id>;

  std::mutex mu;
  std::condition_variable cv;       // the queue thread waits on it
  std::condition_variable idle_cv;  // cancel_all waits on it for a running callback
  std::map<Key, Timer> timers;
  std::map<Id, uint64_t> deadline_of;
  Id next_id = 1;
  bool stop = false;
  bool changed = false;     // the earliest deadline moved: the thread waits anew
  bool clock_wait = false;  // the thread is inside a timed wait on the clock
  Id running = 0;
  const void* running_owner = nullptr;
  std::thread thread;
  std::thread::id thread_id;

  void run() {
    std::unique_lock lock(mu);
    while (!stop) {
      if (timers.empty()) {
        cv.wait(lock, [&] { return stop || !timers.empty(); });
        continue;
      }
      Clock& clock = platform::clock();
      auto first = timers.begin();
      const uint64_t deadline = first->first.first;
      if (clock.now_ms() < deadline) {
        changed = false;
        clock_wait = true;
        clock.wait_until(lock, cv, deadline, [&] { return stop || changed; });
        clock_wait = false;
        idle_cv.notify_all();
        continue;
      }
      const Id id = first->first.second;
      Timer t = std::move(first->second);
      timers.erase(first);
      deadline_of.erase(id);
      running = id;
      running_owner = t.owner;
      lock.unlock();
      try {
        t.fn();
      } catch (const std::exception& e) {
        log_error("timer", "a time-out's callback failed: %s", e.what());
      } catch (...) {
        log_error("timer", "a time-out's callback failed");
      }
      t.fn = nullptr;  // what it holds goes before the queue says it has ended
      lock.lock();
      running = 0;
      running_owner = nullptr;
      idle_cv.notify_all();
    }
  }

  // Under mu: wakes the thread when the first deadline may have moved. Without pending
  // timers the thread must also leave a clock's wait, and a caller off the thread waits
  // until it has (a test's virtual clock may go away once nothing is pending).
  void reschedule(std::unique_lock<std::mutex>& lock) {
    changed = true;
    cv.notify_all();
    if (timers.empty() && std::this_thread::get_id() != thread_id)
      idle_cv.wait(lock, [&] { return !clock_wait || !timers.empty(); });
  }
};

TimerQueue::TimerQueue() : s_(new State) {}

TimerQueue::~TimerQueue() {
  {
    std::unique_lock lock(s_->mu);
    s_->stop = true;
    s_->timers.clear();
    s_->deadline_of.clear();
    s_->cv.notify_all();
  }
  if (s_->thread.joinable()) {
    if (std::this_thread::get_id() == s_->thread_id)
      s_->thread.detach();
    else
      s_->thread.join();
  }
  delete s_;
}

TimerQueue::Id TimerQueue::schedule(uint64_t ms, std::function<void()> fn, const void* owner) {
  return schedule_at(platform::clock().now_ms() + ms, std::move(fn), owner);
}

TimerQueue::Id TimerQueue::schedule_at(uint64_t deadline_ms, std::function<void()> fn,
                                       const void* owner) {
  std::unique_lock lock(s_->mu);
  if (!s_->thread.joinable()) {
    s_->thread = std::thread([s = s_] { s->run(); });
    s_->thread_id = s_->thread.get_id();
  }
  const Id id = s_->next_id++;
  const bool first = s_->timers.empty() || deadline_ms < s_->timers.begin()->first.first;
  s_->timers.emplace(State::Key{deadline_ms, id}, State::Timer{std::move(fn), owner});
  s_->deadline_of.emplace(id, deadline_ms);
  if (first) s_->reschedule(lock);
  return id;
}

bool TimerQueue::cancel(Id id) {
  std::unique_lock lock(s_->mu);
  auto it = s_->deadline_of.find(id);
  if (it == s_->deadline_of.end()) return false;
  const State::Key key{it->second, id};
  const bool first = s_->timers.begin()->first == key;
  s_->timers.erase(key);
  s_->deadline_of.erase(it);
  if (first) s_->reschedule(lock);
  return true;
}

void TimerQueue::cancel_all(const void* owner) {
  std::unique_lock lock(s_->mu);
  bool first = false;
  for (auto it = s_->timers.begin(); it != s_->timers.end();) {
    if (it->second.owner == owner) {
      first = first || it == s_->timers.begin();
      s_->deadline_of.erase(it->first.second);
      it = s_->timers.erase(it);
    } else {
      ++it;
    }
  }
  if (first) s_->reschedule(lock);
  if (std::this_thread::get_id() == s_->thread_id) return;
  s_->idle_cv.wait(lock, [&] { return s_->running == 0 || s_->running_owner != owner; });
}

size_t TimerQueue::pending() {
  std::lock_guard lock(s_->mu);
  return s_->timers.size();
}

bool TimerQueue::on_queue_thread() const {
  std::lock_guard lock(s_->mu);
  return s_->thread.joinable() && std::this_thread::get_id() == s_->thread_id;
}

TimerQueue& timer_queue() {
  static auto* q = new TimerQueue;
  return *q;
}

}  // namespace platform::kernel
