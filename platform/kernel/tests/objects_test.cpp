// Kernel objects within one process: create/open rules, lifetime, mutex ownership,
// events, semaphores, shared blocks, waits on several objects, a damaged table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "platform/kernel.h"

namespace {

// Closes the handles it was given when the test's scope ends, which also covers a failed ASSERT
// returning early. Null handles are kept but skipped, so the result of a call that may fail can be
// added unchecked.
struct Closer {
  std::vector<HANDLE> hs;
  ~Closer() {
    for (HANDLE h : hs)
      if (h) CloseHandle(h);
  }
  // Hands the handle straight back so that it can wrap a create or open call. Tests read
  // GetLastError() right after it, so nothing in here may change the last error.
  HANDLE add(HANDLE h) {
    hs.push_back(h);
    return h;
  }
};

}  // namespace

TEST(Objects, CreateOpenAndNames) {
  Closer c;
  HANDLE a = c.add(CreateMutexA(nullptr, FALSE, "PortHub.exe"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = c.add(CreateMutexA(nullptr, FALSE, "PortHub.exe"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Both handles reach one object, yet each open yields a handle of its own that needs its own
  // close.
  EXPECT_NE(a, b);
  EXPECT_NE(c.add(OpenMutexA(SYNCHRONIZE, FALSE, "PortHub.exe")), nullptr);

  struct Case {
    const char* what;
    std::function<HANDLE()> call;
    DWORD error;
  } cases[] = {
      {"open missing", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "KovaVoiceServerMutex"); },
       ERROR_FILE_NOT_FOUND},
      {"names are case-sensitive", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "porthub.exe"); },
       ERROR_FILE_NOT_FOUND},
      {"event over a mutex's name",
       [] { return CreateEventA(nullptr, TRUE, FALSE, "PortHub.exe"); }, ERROR_INVALID_HANDLE},
      {"open a mutex as an event", [] { return OpenEventA(SYNCHRONIZE, FALSE, "PortHub.exe"); },
       ERROR_INVALID_HANDLE},
      {"name of 261 bytes",
       [] { return CreateMutexA(nullptr, FALSE, std::string(261, 'x').c_str()); },
       ERROR_FILENAME_EXCED_RANGE},
      {"open with 5000 bytes",
       [] { return OpenEventA(SYNCHRONIZE, FALSE, std::string(5000, 'y').c_str()); },
       ERROR_FILENAME_EXCED_RANGE},
      {"semaphore above its maximum", [] { return CreateSemaphoreA(nullptr, 3, 2, "s"); },
       ERROR_INVALID_PARAMETER},
      {"empty shared block",
       [] { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "b"); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& k : cases) {
    // Cleared before each call so that a code left by the previous row cannot satisfy the check.
    // The rows with the wrong type or case also need the mutex to exist, which the handles held in
    // `c` ensure.
    SetLastError(0);
    EXPECT_EQ(k.call(), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), k.error) << k.what;
  }
  // 260 bytes is the longest name.
  HANDLE longest = c.add(CreateEventA(nullptr, TRUE, FALSE, std::string(260, 'z').c_str()));
  // Together with the 261-byte row above, this pins the limit from both sides.
  EXPECT_NE(longest, nullptr);
}

TEST(Objects, ExistsExactlyWhileAHandleIsOpen) {
  HANDLE a = CreateMutexA(nullptr, FALSE, "OrvexCannotShiftToRecMode");
  HANDLE b = CreateMutexA(nullptr, FALSE, "OrvexCannotShiftToRecMode");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(a);
  HANDLE again = CreateMutexA(nullptr, FALSE, "OrvexCannotShiftToRecMode");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // b still holds it
  CloseHandle(again);
  CloseHandle(b);
  // All three handles are closed by now, so the same name makes a new object and reports success
  // instead of ERROR_ALREADY_EXISTS.
  HANDLE fresh = CreateMutexA(nullptr, FALSE, "OrvexCannotShiftToRecMode");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(fresh);
  // Nothing between the two closes opens a handle that could have taken over this value, so the
  // second close must find it invalid.
  EXPECT_FALSE(CloseHandle(fresh));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  {
    platform::kernel::Handle owned(CreateEventA(nullptr, TRUE, FALSE, "scoped"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The move must carry the open handle over without closing it: `second` below finds the name
    // still in use although `owned` is empty.
    platform::kernel::Handle moved = std::move(owned);
    EXPECT_FALSE(owned);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    platform::kernel::Handle second(CreateEventA(nullptr, TRUE, FALSE, "scoped"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  }
  platform::kernel::Handle after(CreateEventA(nullptr, TRUE, FALSE, "scoped"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // both closed on leaving the scope
}

TEST(Objects, MutexIsOwnedRecursivelyByItsThread) {
  Closer c;
  HANDLE m = c.add(CreateMutexA(nullptr, TRUE, "RIDEZARE_MUTEX_SYNCREC"));
  HANDLE same =
      c.add(CreateMutexA(nullptr, TRUE, "RIDEZARE_MUTEX_SYNCREC"));  // exists: not taken again
  EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_OBJECT_0);            // recursion 2
  // Tries the mutex from a new thread, because a wait on the owning thread would succeed by
  // recursion and prove nothing. The get() makes each try finish before the next step.
  auto other = [&] {
    return std::async(std::launch::async, [&] { return WaitForSingleObject(m, 0); }).get();
  };
  EXPECT_EQ(other(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  // Creating the mutex as owner counted 1 and the wait through `same` made it 2, so one release
  // leaves 1 and other threads are still shut out. The count belongs to the object, so releasing
  // through `m` undoes a wait made through `same`.
  EXPECT_EQ(other(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  // The count is already 0, so a third release has nothing to give back.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  // Another thread can take it now, and we cannot release it for that thread.
  std::promise<void> taken, done;
  // The two promises fix the order: `taken` says the thread owns the mutex, and `done` keeps it
  // owning until the main thread has tried its release. Without `done` the thread could release
  // first, and the main thread's failure would no longer show that another owner is protected.
  std::thread t([&] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    taken.set_value();
    done.get_future().wait();
    EXPECT_TRUE(ReleaseMutex(m));
  });
  taken.get_future().wait();
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  done.set_value();
  t.join();
  // The thread released before it ended, so this is a plain acquisition and not WAIT_ABANDONED.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Objects, MutexOfAnEndedThreadIsAbandoned) {
  Closer c;
  HANDLE m = c.add(CreateMutexA(nullptr, FALSE, "abandon-me"));
  // The thread ends while owning the mutex; joining it first means the next wait meets an owner
  // that is gone, not one still running.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(m, 2000), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // reported once
  // WAIT_ABANDONED also grants ownership, so the wait after it was a recursive one and two
  // releases are due.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Objects, Events) {
  Closer c;
  HANDLE manual = c.add(CreateEventA(nullptr, TRUE, FALSE, "event_model_data"));
  HANDLE manual2 = c.add(CreateEventA(nullptr, TRUE, FALSE, "event_model_data"));  // one object
  HANDLE autor = c.add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual2));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual2, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(autor, 0), WAIT_OBJECT_0);  // created set
  EXPECT_EQ(WaitForSingleObject(autor, 0), WAIT_TIMEOUT);   // and reset by the wait
  // An auto-reset event releases one waiter per set.
  std::atomic<int> woken{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 2; ++i)
    ts.emplace_back([&] {
      if (WaitForSingleObject(autor, 5000) == WAIT_OBJECT_0) ++woken;
    });
  // An event holds no count: a second set before any waiter has consumed the first is lost. Two
  // sets may therefore wake just one thread, which is why the loop below goes on setting until
  // both have been counted.
  SetEvent(autor);
  SetEvent(autor);
  while (woken < 2) SetEvent(autor), std::this_thread::yield();
  for (auto& t : ts) t.join();
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Objects, Semaphores) {
  Closer c;
  HANDLE s = c.add(CreateSemaphoreA(nullptr, 1, 2, "sem"));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG prev = -1;
  // The count is 0 after the waits above, so adding 2 reaches the maximum of 2 and `prev` receives
  // the old 0. One more would make 3 and is refused.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(prev, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  // The name exists, so the initial count 0 and maximum 9 given here are ignored. The count is
  // still 2: two waits succeed and the third times out, which also shows that the refused release
  // added nothing.
  HANDLE again = c.add(CreateSemaphoreA(nullptr, 0, 9, "sem"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
}

TEST(Objects, SharedBlocks) {
  Closer c;
  HANDLE a = c.add(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 40,
                                      "__PORTHUB_SEND_MEMORY_COM1__"));
  ASSERT_NE(a, nullptr);
  HANDLE b = c.add(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "__PORTHUB_SEND_MEMORY_COM1__"));
  ASSERT_NE(b, nullptr);
  // A length of 0 maps the whole block, so this view and the one below, which asks for 40 bytes,
  // cover the same range.
  auto* pa = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* pb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 40));
  ASSERT_TRUE(pa && pb);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(pb[i], 0);  // starts zeroed
  std::memcpy(pa, "0123456789012345678901234567890123456789", 40);
  EXPECT_EQ(std::memcmp(pb, pa, 40), 0);
  // The limit is the block's own 40 bytes, not the memory page behind it, so even one byte more is
  // refused.
  EXPECT_EQ(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 41), nullptr);  // past the end
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MapViewOfFile(c.add(CreateMutexA(nullptr, FALSE, nullptr)), FILE_MAP_READ, 0, 0, 0),
            nullptr);
  EXPECT_TRUE(UnmapViewOfFile(pa));
  // The address stopped being a view with the first unmap, so a second one fails.
  EXPECT_FALSE(UnmapViewOfFile(pa));
  EXPECT_EQ(pb[39], '9');  // a view outlives the other view
  EXPECT_TRUE(UnmapViewOfFile(pb));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "__PORTHUB_RECV_MOMORY_COM1_1A__"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Objects, WaitOnSeveral) {
  Closer c;
  HANDLE e1 = c.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE e2 = c.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE m = c.add(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE hs[3] = {e1, e2, m};
  // Any: the lowest signalled index.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 2);
  // With both events unset the mutex was the only signalled object, and the wait that returned
  // index 2 also took it, so it has to be given back.
  EXPECT_TRUE(ReleaseMutex(m));
  SetEvent(e2);
  // Event and mutex are both ready here; index 1 wins over index 2 and the mutex stays untaken, so
  // no release follows.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  // All: only when every one is signalled, and then all are taken together.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(e1);
  // The wait for all that timed out must have taken nothing, or this thread could not get the
  // mutex at once.
  auto busy = std::async(std::launch::async, [&] { return WaitForSingleObject(m, 0); }).get();
  EXPECT_EQ(busy, WAIT_OBJECT_0);  // another thread took (and keeps) the mutex; it ends, so...
  // One abandoned mutex among the objects turns the result of the whole wait into
  // WAIT_ABANDONED_0. The wait still succeeded and owns the mutex, hence the release after it.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 2000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForMultipleObjects(0, hs, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // One semaphore twice (through two handles) in a wait for all would take it twice.
  HANDLE s1 = c.add(CreateSemaphoreA(nullptr, 1, 1, "once"));
  HANDLE twice[2] = {s1, c.add(OpenSemaphoreA(SYNCHRONIZE, FALSE, "once"))};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A wait for any takes just one object: index 0 uses up the single count, so the same call then
  // finds nothing through either handle.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);  // any: fine
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Objects, TimeOutsRunOnTheVirtualClock) {
  platform::ScopedVirtualClock vc;
  Closer c;
  HANDLE e = c.add(CreateEventA(nullptr, TRUE, FALSE, "event_data_stat"));
  HANDLE hs[2] = {e, c.add(CreateSemaphoreA(nullptr, 0, 1, nullptr))};
  auto single = std::async(std::launch::async, [&] { return WaitForSingleObject(e, 60000); });
  auto several =
      std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, hs, FALSE, 100); });
  // Both threads must be blocked before the clock moves. A wait that began after the advance would
  // measure its time-out from the later moment, and `several` would not expire.
  ASSERT_TRUE(vc->await_waiters(2));
  vc->advance(100);
  EXPECT_EQ(several.get(), WAIT_TIMEOUT);
  // The clock now stands at 100 + 59000 = 59100 ms, short of the 60000 ms of `single`, so that
  // wait must still be pending. The 20 ms below are real time, giving a wrongly ended wait the
  // chance to show.
  vc->advance(59000);
  EXPECT_EQ(single.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  SetEvent(e);  // a set ends the wait before its time-out
  EXPECT_EQ(single.get(), WAIT_OBJECT_0);
}

TEST(Objects, DamagedTableGivesAClearError) {
  Closer c;
  HANDLE m = c.add(CreateMutexA(nullptr, FALSE, "before"));
  ASSERT_NE(m, nullptr);
  std::string table = platform::kernel::object_table_path();
  {
    // Opening for both reading and writing keeps the contents, so only the first 8 bytes change;
    // opening for output alone would empty the file.
    std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
    f.write("garbage!", 8);  // over the header
  }
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "after"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  // A handle opened before the damage is checked as well: the wait has to fail with the data
  // error, not run into its time-out.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_FALSE(ReleaseMutex(m));
  // Cut short: no crash on the mapped pages beyond its end.
  ASSERT_EQ(truncate(table.c_str(), 100), 0);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  // Deleting the damaged file, as the message says, lets even a running program go on;
  // its handles into the old table are stale.
  ASSERT_EQ(unlink(table.c_str()), 0);
  HANDLE fresh = c.add(CreateMutexA(nullptr, FALSE, "before"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The new table is sound, so the old handle now fails as an invalid handle and no longer as
  // invalid data, even though a mutex of the same name exists again.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(fresh));
}

TEST(Objects, DamagedEntryGivesAClearError) {
  Closer c;
  HANDLE m = c.add(CreateMutexA(nullptr, FALSE, "victim"));
  ASSERT_NE(m, nullptr);
  std::string table = platform::kernel::object_table_path();
  std::string bytes;
  {
    std::ifstream in(table, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Names lie in the table as plain bytes, so searching the raw file finds the entry without
  // knowing its layout.
  size_t at = bytes.find("victim");
  ASSERT_NE(at, std::string::npos);
  std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 264,
            'A');  // no NUL left
  {
    std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
    // Writes every byte back in place, so the header and the file's length stay as they were and
    // the overwritten range is the only difference.
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Damage in an entry has to be reported as such; ERROR_FILE_NOT_FOUND would tell the caller that
  // the name is merely free.
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "victim"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  ASSERT_EQ(unlink(table.c_str()), 0);  // the cure; the next call starts a new table
  HANDLE again = c.add(CreateMutexA(nullptr, FALSE, "victim"));
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(Objects, TableWhoseMakerWasCutOffIsMadeAgain) {
  // Closed at once, so this test holds no handle into the table while it is wiped.
  CloseHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr));  // the table exists
  std::string table = platform::kernel::object_table_path();
  struct stat st {};
  ASSERT_EQ(stat(table.c_str(), &st), 0);
  // Sized but never written: its maker was killed before it wrote the header.
  ASSERT_EQ(truncate(table.c_str(), 0), 0);
  // Cutting the file to 0 dropped its old bytes, and growing it back fills it with zeros: full
  // length, blank header. Unlike the garbage header in the earlier test, this state must be
  // repaired by the next call and not reported as ERROR_INVALID_DATA.
  ASSERT_EQ(truncate(table.c_str(), st.st_size), 0);
  platform::kernel::Handle m(CreateMutexA(nullptr, FALSE, "made-again"));
  ASSERT_TRUE(m);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m.get()));
}

TEST(Objects, MutexOwnerNamesTheHoldingProcessAndThread) {
  Closer c;
  HANDLE m = c.add(CreateMutexA(nullptr, FALSE, "owner-query"));
  // Both start at 1 so that the zeros expected below must have been written by the call. A free
  // mutex is a successful query with owner 0, not a failure.
  DWORD pid = 1, tid = 1;
  ASSERT_TRUE(GetMutexOwner(m, &pid, &tid));
  EXPECT_EQ(pid, 0u);
  EXPECT_EQ(tid, 0u);
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetMutexOwner(m, &pid, &tid));
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_EQ(tid, GetCurrentThreadId());
  EXPECT_TRUE(ReleaseMutex(m));
  // An owner thread that ended owns nothing.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  // The thread ended without releasing, yet the query reports no owner instead of the ids of a
  // thread that is gone.
  ASSERT_TRUE(GetMutexOwner(m, &pid, &tid));
  EXPECT_EQ(pid, 0u);
  HANDLE e = c.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // An event has no owner, so the query itself fails, unlike the one on a free mutex.
  EXPECT_FALSE(GetMutexOwner(e, &pid, &tid));
}
