/*
 * Checks the virtual clock's sleeps, timed waits and wall time, then the real clock. The threaded
 * tests share an order: start a thread, wait until the clock reports it as a waiter, then advance
 * time or signal. Without the middle step, time could move before the wait began, and the deadline
 * would then lie further ahead.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::ScopedVirtualClock;

TEST(VirtualClock, SleepEndsOnlyWhenTimeIsAdvanced) {
  ScopedVirtualClock vc;
  std::atomic<bool> woke{false};
  std::thread t([&] {
    platform::clock().sleep_ms(60000);
    woke = true;
  });
  ASSERT_TRUE(vc->await_waiters(1));
  vc->advance(59999);
  // Real time, to let a thread woken too early show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(woke);
  vc->advance(1);
  t.join();
  EXPECT_TRUE(woke);
}

TEST(VirtualClock, TimedWaitReturnsOnConditionOrDeadline) {
  ScopedVirtualClock vc;
  std::mutex m;
  std::condition_variable cv;
  bool flag = false;
  // Both start opposite to the expected outcome, so the waits must really set them.
  bool timed_out_result = true, signalled_result = false;
  std::thread timeout_waiter([&] {
    std::unique_lock lock(m);
    timed_out_result = platform::clock().wait_for(lock, cv, 2000, [&] { return flag; });
  });
  ASSERT_TRUE(vc->await_waiters(1));
  vc->advance(2000);
  timeout_waiter.join();
  EXPECT_FALSE(timed_out_result);

  std::thread signalled([&] {
    std::unique_lock lock(m);
    signalled_result = platform::clock().wait_for(lock, cv, 2000, [&] { return flag; });
  });
  ASSERT_TRUE(vc->await_waiters(1));
  {
    // Changing the flag under the mutex keeps the waiter from missing it between its check and its
    // wait.
    std::lock_guard g(m);
    flag = true;
  }
  cv.notify_all();
  signalled.join();
  EXPECT_TRUE(signalled_result);
  EXPECT_EQ(vc->waiters(), 0);
}

TEST(VirtualClock, WallTimeFollowsTicks) {
  platform::VirtualClock vc(0, 1'000'000);
  vc.advance(1500);
  EXPECT_EQ(vc.now_ms(), 1500u);
  EXPECT_EQ(vc.wall_us(), 1'000'000 + 1'500'000);
}

TEST(RealClock, IsMonotonic) {
  auto& c = platform::clock();
  const uint64_t a = c.now_ms();
  c.sleep_ms(2);
  EXPECT_GE(c.now_ms(), a + 2);
}
