/*
 * Checks that a handle opened by process id becomes signalled when that process ends, alone or
 * among other objects in one wait. The tests fork children that sleep until killed, open handles
 * to them, then kill and reap them and look at the wait results. As the children's parent, the
 * test has to call waitpid itself; until then a killed child stays a zombie and its id remains in
 * use.
 */
#include "platform/kernel/process_watch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/kernel.h"

namespace {

// pause() returns after a handled signal, so it is called in a loop; the child must never return
// into the test runner.
pid_t Sleeper() {
  const pid_t pid = fork();
  if (pid == 0) {
    for (;;) pause();
  }
  return pid;
}

TEST(OpenProcess, TheHandleIsSignalledWhenTheProcessIsKilled) {
  const pid_t child = Sleeper();
  ASSERT_GT(child, 0);
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  // A thread waits for an event of its own or the process, without a time-out.
  HANDLE other = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto waiter = std::async(std::launch::async, [&] {
    HANDLE both[2] = {other, h};
    return WaitForMultipleObjects(2, both, FALSE, INFINITE);
  });
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  kill(child, SIGKILL);
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The result names the position in the array, and h is at index 1.
  EXPECT_EQ(waiter.get(), WAIT_OBJECT_0 + 1);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // stays signalled
  CloseHandle(h);
  CloseHandle(other);
}

TEST(OpenProcess, AProcessThatIsGoneCannotBeOpened) {
  const pid_t child = Sleeper();
  ASSERT_GT(child, 0);
  kill(child, SIGKILL);
  // Reaping frees the id, so the open below finds no process, not even a zombie.
  waitpid(child, nullptr, 0);
  SetLastError(0);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
}

TEST(OpenProcess, ClosedHandlesLetGoOfTheirProcess) {
  // Handles opened and closed again, with processes ending in between, never mix up
  // their watches (descriptor numbers are reused).
  for (int i = 0; i < 20; ++i) {
    const pid_t a = Sleeper(), b = Sleeper();
    HANDLE ha = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(a));
    HANDLE hb = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(b));
    ASSERT_TRUE(ha && hb);
    kill(a, SIGKILL);
    waitpid(a, nullptr, 0);
    EXPECT_EQ(WaitForSingleObject(ha, 5000), WAIT_OBJECT_0);
    CloseHandle(ha);
    EXPECT_EQ(WaitForSingleObject(hb, 0), WAIT_TIMEOUT) << i;
    kill(b, SIGKILL);
    waitpid(b, nullptr, 0);
    EXPECT_EQ(WaitForSingleObject(hb, 5000), WAIT_OBJECT_0);
    CloseHandle(hb);
  }
}

}  // namespace
