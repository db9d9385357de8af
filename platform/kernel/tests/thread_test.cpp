// Threads, critical sections, sleeps and ticks, power events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "platform/kernel.h"

namespace pk = platform::kernel;

namespace {
// Shared between a test and the thread it starts. The results are atomic because both sides touch
// them; stop_event is plain and must be set before the thread is created.
struct Work {
  std::atomic<bool> ran{false};
  std::atomic<DWORD> tid{0};
  HANDLE stop_event = nullptr;
};

DWORD run_once(LPVOID p) {
  auto* w = static_cast<Work*>(p);
  w->tid = GetCurrentThreadId();
  w->ran = true;
  // Exit codes are unsigned, so -1002 travels as 4294966294 and the test casts it back to a signed
  // value.
  return static_cast<DWORD>(-1002);
}

// The event only wakes the thread; the stop request is what ends the loop.
DWORD run_until_stopped(LPVOID p) {
  auto* w = static_cast<Work*>(p);
  while (!ThreadStopRequested()) WaitForSingleObject(w->stop_event, INFINITE);
  return 7;
}
}  // namespace

TEST(Threads, SuspendedThenResumedWithExitCode) {
  Work w;
  DWORD tid = 0;
  HANDLE h = CreateThread(nullptr, 0, run_once, &w, CREATE_SUSPENDED, &tid);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
  EXPECT_FALSE(w.ran);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_FALSE(SetThreadPriority(h, 99));
  // ResumeThread returns the suspend count from before the call: 1 for the thread created
  // suspended, 0 once it is no longer suspended.
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(h), 0u);
  EXPECT_TRUE(w.ran);
  EXPECT_EQ(w.tid.load(), tid);  // the id given out is the thread's own
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(static_cast<LONG>(code), -1002);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(getpid()));  // main thread
}

TEST(Threads, StopCooperativelyAndWaitWithTimeOut) {
  platform::ScopedVirtualClock vc;
  Work w;
  w.stop_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE h = CreateThread(nullptr, 0, run_until_stopped, &w, 0, nullptr);
  auto waited = std::async(std::launch::async, [&] { return WaitForSingleObject(h, 1500); });
  ASSERT_TRUE(vc->await_waiters(1));
  vc->advance(1500);
  EXPECT_EQ(waited.get(), WAIT_TIMEOUT);  // still running
  // The request must come before the event. The event resets itself when a wait takes it, so a
  // thread woken first could find no request, wait again and never end.
  EXPECT_TRUE(RequestThreadStop(h));
  SetEvent(w.stop_event);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(ThreadStopRequested());  // only the asked thread sees it
  CloseHandle(h);
  CloseHandle(w.stop_event);
}

TEST(Threads, CriticalSectionsAreRecursive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // a command issued again on the same thread
  // The try has to run on another thread, since the owning thread would simply enter again. get()
  // lets it finish before the next step.
  auto other = [&] {
    return std::async(std::launch::async,
                      [&] {
                        BOOL got = TryEnterCriticalSection(&cs);
                        if (got) LeaveCriticalSection(&cs);
                        return got;
                      })
        .get();
  };
  EXPECT_FALSE(other());
  LeaveCriticalSection(&cs);
  // Two enters need two leaves; after the first the section is still held.
  EXPECT_FALSE(other());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(other());
  DeleteCriticalSection(&cs);

  CCriticalSection lock;
  lock.Lock();
  lock.Lock();
  lock.Unlock();
  lock.Unlock();
}

TEST(Threads, SleepAndTicksFollowTheClock) {
  platform::ScopedVirtualClock vc;
  DWORD start = GetTickCount();
  auto slept = std::async(std::launch::async, [] { Sleep(2000); });
  ASSERT_TRUE(vc->await_waiters(1));
  vc->advance(1999);
  EXPECT_EQ(slept.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
  vc->advance(1);
  slept.get();
  // The unsigned difference stays right even if the tick count wraps between the two readings.
  EXPECT_EQ(GetTickCount() - start, 2000u);
}

TEST(Power, InjectedEventsReachListeners) {
  std::vector<pk::PowerEvent> heard;
  int id = pk::subscribe_power([&](pk::PowerEvent e) { heard.push_back(e); });
  pk::inject_power_event(pk::PowerEvent::Suspend);
  pk::inject_power_event(pk::PowerEvent::Resume);
  pk::unsubscribe_power(id);
  pk::inject_power_event(pk::PowerEvent::Suspend);
  // heard is read without a lock or a wait, so listeners must have been called by the time
  // inject_power_event returns. The last Suspend came after the unsubscribe and must be absent.
  EXPECT_EQ(heard, (std::vector<pk::PowerEvent>{pk::PowerEvent::Suspend, pk::PowerEvent::Resume}));

  // Each call returns the state set before it, so the first expects that nothing in this process
  // has asked for more yet.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}
