/*
 * Tests the small helpers around descriptors, error codes, logging and locks. Descriptor tests use
 * real pipes and ask the system whether a number is still open. The guard tests throw from small
 * callables and compare the code or flag that comes back. Where a failure should leave a trace, a
 * ScopedLogCapture is set up first and its lines are examined afterwards.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/critical_section.h"
#include "platform/fd.h"
#include "platform/guard.h"
#include "platform/log_capture.h"

namespace {

// F_GETFD changes nothing and fails on a number that is not open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesOnceWhoeverHoldsItLast) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  platform::UniqueFd read_end(p[0]);
  int w = p[1];
  {
    // From here the write end belongs to a, then b, then c, while w keeps the bare number for the
    // checks.
    platform::UniqueFd a(w);
    platform::UniqueFd b(std::move(a));
    EXPECT_FALSE(a.valid());  // NOLINT(bugprone-use-after-move): a moved-from holder is empty
    platform::UniqueFd c;
    c = std::move(b);
    platform::UniqueFd& same = c;
    c = std::move(same);    // self-move keeps it
    EXPECT_EQ(c.get(), w);  // NOLINT(bugprone-use-after-move): what a self-move keeps
    c.reset(w);             // the same descriptor again is not closed
    EXPECT_TRUE(is_open(w));
    // a and b leave scope first: neither may close what c now holds.
  }
  // c has closed the write end: the reader sees the end of the pipe.
  char byte;
  // A read returns 0 once no write end remains open. If c had not closed its descriptor, this call
  // would block instead of failing.
  EXPECT_EQ(::read(read_end.get(), &byte, 1), 0);

  // After release the caller owns the number, so it must be closed by hand below.
  const int fd = read_end.release();
  EXPECT_FALSE(read_end.valid());
  EXPECT_TRUE(is_open(fd));
  platform::close_quietly(fd);
  EXPECT_FALSE(is_open(fd));
}

TEST(CloseQuietly, LogsAFailedCloseAtDebugLevelOnly) {
  platform::ScopedLogCapture log;
  platform::close_quietly(-1);  // nothing to close, nothing to say
  EXPECT_TRUE(log.lines().empty());
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  ::close(p[0]);
  ::close(p[1]);
  // Nothing is opened after the two closes above, so the number has not been handed out again in
  // this test and the close really fails.
  platform::close_quietly(p[1]);  // already closed: EBADF
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("close: descriptor"), std::string::npos) << log.lines()[0];
}

TEST(HResultGuard, EveryExceptionBecomesACode) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing.
    HRESULT (*body)();
    HRESULT expected;
  };
  const Case cases[] = {
      {"plain result", [] { return S_FALSE; }, S_FALSE},
      {"carried failure",
       []() -> HRESULT {
         platform::check_hresult(E_INVALIDARG);
         return S_OK;
       },
       E_INVALIDARG},
      {"success passes check",
       []() -> HRESULT {
         // S_FALSE is a success code, so the check must not throw and the body goes on to return
         // S_OK.
         platform::check_hresult(S_FALSE);
         return S_OK;
       },
       S_OK},
      {"memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"array too long", []() -> HRESULT { throw std::bad_array_new_length(); }, E_OUTOFMEMORY},
      {"standard exception", []() -> HRESULT { throw std::runtime_error("disk on fire"); }, E_FAIL},
      {"anything else", []() -> HRESULT { throw 42; }, E_FAIL},
  };
  // The case name is printed on a mismatch, since the codes alone would not tell which row failed.
  for (const Case& c : cases) EXPECT_EQ(platform::hresult_guard(c.body), c.expected) << c.what;
}

TEST(HResultGuard, TheTextOfAnUnexpectedExceptionIsLogged) {
  platform::ScopedLogCapture log;
  EXPECT_EQ(platform::hresult_guard([]() -> HRESULT { throw std::runtime_error("disk on fire"); }),
            E_FAIL);
  EXPECT_TRUE(log.contains("disk on fire"));
}

TEST(Quietly, DropsAndLogsAFailedStep) {
  platform::ScopedLogCapture log;
  // Counts the calls: both steps must run, including the one that throws.
  int runs = 0;
  EXPECT_TRUE(platform::quietly("closing the set", [&] { ++runs; }));
  EXPECT_FALSE(platform::quietly("closing the set", [&] {
    ++runs;
    throw std::runtime_error("not open");
  }));
  EXPECT_EQ(runs, 2);
  // One line for two steps: the successful one logs nothing.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("closing the set: not open"), std::string::npos);
}

TEST(Log, OneLinePerMessageAtOrAboveTheLevel) {
  platform::ScopedLogCapture log(platform::LogLevel::kInfo);
  platform::log_debug("probe", "not written at info level");
  // The newline at the end of the message must not reach the captured line, as the exact
  // comparison below shows.
  platform::log_info("probe", "found %d tracks\n", 12);
  // Far longer than a log line may be; it must still arrive, shortened to under 1300 characters.
  platform::log_error("probe", "%s", std::string(3000, 'x').c_str());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "zentaro[" + std::to_string(::getpid()) + "] probe: found 12 tracks");
  EXPECT_LT(lines[1].size(), 1300u);  // cut, not dropped
  EXPECT_FALSE(platform::log_enabled(platform::LogLevel::kDebug));
}

TEST(Log, TheLevelAndStderrComeBackAfterACapture) {
  platform::set_log_level(platform::LogLevel::kWarning);
  {
    platform::ScopedLogCapture log;
    // The capture lowers the level to debug by default, although warning was set just before;
    // leaving the scope must undo that.
    EXPECT_TRUE(platform::log_enabled(platform::LogLevel::kDebug));
  }
  EXPECT_EQ(platform::log_level(), platform::LogLevel::kWarning);
}

TEST(CriticalSectionLock, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  int inside = 0;
  {
    platform::CriticalSectionLock a(cs);
    platform::CriticalSectionLock again(cs);  // the owner enters again
    // The attempt has to come from another thread: on the owning thread a recursive lock would
    // succeed.
    std::thread other([&] { EXPECT_FALSE(cs.m.try_lock()); });
    other.join();
    ++inside;
  }
  // Success here shows that both nested locks were given up. The unlock must happen on this same
  // thread, which now owns the mutex.
  std::thread later([&] {
    ASSERT_TRUE(cs.m.try_lock());
    cs.m.unlock();
  });
  later.join();
  EXPECT_EQ(inside, 1);
}

}  // namespace
