#include "platform/kernel/timer_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/log_capture.h"

namespace {

using platform::kernel::TimerQueue;

// What the callbacks did, with a real-time wait for the queue's thread to catch up.
struct Record {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> fired;
  std::vector<std::thread::id> threads;

  std::function<void()> note(int n) {
    return [this, n] {
      std::lock_guard g(mu);
      fired.push_back(n);
      threads.push_back(std::this_thread::get_id());
      cv.notify_all();
    };
  }
  bool await(size_t count) {
    std::unique_lock g(mu);
    return cv.wait_for(g, std::chrono::seconds(5), [&] { return fired.size() >= count; });
  }
  std::vector<int> snapshot() {
    std::lock_guard g(mu);
    return fired;
  }
};

TEST(TimerQueue, OneThreadServesEveryTimeOutInDeadlineOrder) {
  platform::ScopedVirtualClock clock;
  TimerQueue q;
  Record r;
  // The earliest first, the rest latest first: none moves the first deadline, so the
  // thread's one wait is for it, and the count of waiters below never sees the thread
  // between an old wait and a new one.
  q.schedule(100, r.note(1));
  for (int i = 50; i >= 2; --i) q.schedule(static_cast<uint64_t>(i) * 100, r.note(i));
  q.schedule(100, r.note(1000));  // the same deadline as 1: runs after it
  ASSERT_TRUE(clock->await_waiters(1));
  EXPECT_EQ(clock->waiters(), 1);  // fifty-one time-outs, one waiting thread
  clock->advance(99);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(r.snapshot().empty());
  clock->advance(1);
  ASSERT_TRUE(r.await(2));
  EXPECT_EQ(r.snapshot(), (std::vector<int>{1, 1000}));
  clock->advance(5000);
  ASSERT_TRUE(r.await(51));
  const auto fired = r.snapshot();
  for (size_t i = 2; i < fired.size(); ++i) EXPECT_EQ(fired[i], static_cast<int>(i)) << i;
  for (const auto& t : r.threads) EXPECT_EQ(t, r.threads.front());
  EXPECT_EQ(q.pending(), 0u);
}

TEST(TimerQueue, ACancelledTimerNeverRunsAndAnEarlierOneWakesTheThread) {
  platform::ScopedVirtualClock clock;
  TimerQueue q;
  Record r;
  const TimerQueue::Id late = q.schedule(60000, r.note(1));
  ASSERT_TRUE(clock->await_waiters(1));
  q.schedule(10, r.note(2));  // earlier than the one the thread waits for
  EXPECT_TRUE(q.cancel(late));
  EXPECT_FALSE(q.cancel(late));
  clock->advance(10);
  ASSERT_TRUE(r.await(1));
  clock->advance(60000);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(r.snapshot(), std::vector<int>{2});
}

TEST(TimerQueue, NothingWaitsOnTheClockOnceTheLastTimerIsTakenBack) {
  // A test's clock may be destroyed as soon as no time-out is pending.
  auto clock = std::make_unique<platform::ScopedVirtualClock>();
  TimerQueue q;
  const TimerQueue::Id id = q.schedule(5000, [] {});
  ASSERT_TRUE((*clock)->await_waiters(1));
  q.cancel(id);
  EXPECT_EQ((*clock)->waiters(), 0);
  int owner = 0;
  q.schedule(
      5000, [] {}, &owner);
  ASSERT_TRUE((*clock)->await_waiters(1));
  q.cancel_all(&owner);
  EXPECT_EQ((*clock)->waiters(), 0);
  clock.reset();
  // The queue goes on with the real clock.
  std::promise<void> ran;
  q.schedule(0, [&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(TimerQueue, CancelAllWaitsForARunningCallbackOfItsOwnerOnly) {
  TimerQueue q;
  int owner = 0, other = 0;
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  std::atomic<bool> finished{false};
  q.schedule(
      0,
      [&] {
        entered.set_value();
        released.wait();
        finished = true;
      },
      &owner);
  entered.get_future().wait();
  q.cancel_all(&other);  // not the running one's owner: returns at once
  auto cancelling = std::async(std::launch::async, [&] { q.cancel_all(&owner); });
  EXPECT_EQ(cancelling.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  release.set_value();
  cancelling.get();
  EXPECT_TRUE(finished);
}

TEST(TimerQueue, ACallbackMayScheduleAndCancelOnTheQueueThread) {
  platform::ScopedLogCapture log;
  TimerQueue q;
  int owner = 0;
  Record r;
  q.schedule(0, [] { throw std::runtime_error("broken callback"); });
  q.schedule(
      0,
      [&] {
        EXPECT_TRUE(q.on_queue_thread());
        q.schedule(60000, r.note(99), &owner);
        q.cancel_all(&owner);  // its own thread: no wait for itself
        q.schedule(0, r.note(1));
      },
      &owner);
  ASSERT_TRUE(r.await(1));
  EXPECT_EQ(r.snapshot(), std::vector<int>{1});
  EXPECT_FALSE(q.on_queue_thread());
  EXPECT_TRUE(log.contains("broken callback"));
}

}  // namespace
