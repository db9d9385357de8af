// Kernel objects between real processes (the helper program).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "platform/kernel.h"
#include "testkit/home.h"

namespace pk = platform::kernel;

namespace {

std::shared_ptr<pk::Process> run(std::vector<std::string> args) {
  pk::LaunchRequest r;
  r.program = (testkit::bin_dir() / "kernel_test_helper").string();
  args.insert(args.begin(), r.program);
  r.args = args;
  auto p = pk::start_process(r);
  EXPECT_NE(p, nullptr);
  return p;
}

DWORD finish(const std::shared_ptr<pk::Process>& p) {
  EXPECT_TRUE(p->wait(15000));
  return p->exit_code();
}

void kill_and_reap(const std::shared_ptr<pk::Process>& p) {
  kill(p->pid(), SIGKILL);
  EXPECT_TRUE(p->wait(15000));
}

}  // namespace

TEST(CrossProcess, SingleInstanceByNamedMutex) {
  EXPECT_EQ(finish(run({"probe", "KovaHalvaneOrvexHogeHoge"})), 0u);  // nobody runs
  HANDLE first = CreateMutexA(nullptr, TRUE, "KovaHalvaneOrvexHogeHoge");
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(finish(run({"probe", "KovaHalvaneOrvexHogeHoge"})), 1u);  // second start sees the first
  CloseHandle(first);
  EXPECT_EQ(finish(run({"probe", "KovaHalvaneOrvexHogeHoge"})), 0u);
}

TEST(CrossProcess, KilledHolderAbandonsItsMutex) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "holder-ready");
  auto holder = run({"hold", "__CD1_MUTEX__", "holder-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "__CD1_MUTEX__");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  auto waiter = std::async(std::launch::async, [&] {
    DWORD r = WaitForSingleObject(m, 10000);
    EXPECT_TRUE(ReleaseMutex(m));
    return r;
  });
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  kill_and_reap(holder);
  EXPECT_EQ(waiter.get(), WAIT_ABANDONED);
  CloseHandle(m);
  // Every holder gone (one killed, one closed): the name is free again.
  HANDLE fresh = CreateMutexA(nullptr, FALSE, "__CD1_MUTEX__");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(fresh);
  CloseHandle(ready);
}

TEST(CrossProcess, KilledSoleHolderLeavesNoObject) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "holder-ready");
  auto holder = run({"hold", "__CD2_SEEKPLAY_MUTEX__", "holder-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(finish(run({"probe", "__CD2_SEEKPLAY_MUTEX__"})), 1u);
  kill_and_reap(holder);
  HANDLE m = CreateMutexA(nullptr, FALSE, "__CD2_SEEKPLAY_MUTEX__");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // new, not abandoned-and-kept
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  CloseHandle(m);
  CloseHandle(ready);
}

TEST(CrossProcess, ManualResetEventWakesTwoProcesses) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "__PORTHUB_SEND_SRV_EVENT_COM1__");
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 2, "waiters-ready");
  auto a = run({"wait-event", "__PORTHUB_SEND_SRV_EVENT_COM1__", "waiters-ready"});
  auto b = run({"wait-event", "__PORTHUB_SEND_SRV_EVENT_COM1__", "waiters-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(finish(a), 0u);
  EXPECT_EQ(finish(b), 0u);
  CloseHandle(e);
  CloseHandle(ready);
}

TEST(CrossProcess, FortyByteBlockWrittenByOneIsReadByAnother) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "block-ready");
  auto writer = run({"write-block", "__PORTHUB_SEND_MEMORY_COM2__", "block-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "__PORTHUB_SEND_MEMORY_COM2__");
  ASSERT_NE(m, nullptr);
  auto* p = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], 0xA0 + i) << i;
  kill_and_reap(writer);  // our handle keeps the block
  HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, "__PORTHUB_SEND_MEMORY_COM2__");
  ASSERT_NE(again, nullptr);
  auto* q = static_cast<unsigned char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(std::memcmp(p, q, 40), 0);
  UnmapViewOfFile(p);
  UnmapViewOfFile(q);
  CloseHandle(again);
  CloseHandle(m);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "__PORTHUB_SEND_MEMORY_COM2__"), nullptr);
  CloseHandle(ready);
}

TEST(CrossProcess, WaitAnyOverAnEventAndAMutex) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "any-event");
  HANDLE m = CreateMutexA(nullptr, TRUE, "any-mutex");
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 1, "any-ready");
  // The event ends the wait.
  auto p = run({"wait-any", "any-event", "any-mutex", "any-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  SetEvent(e);
  EXPECT_EQ(finish(p), 0u);
  // The mutex, released here, ends it.
  ResetEvent(e);
  p = run({"wait-any", "any-event", "any-mutex", "any-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(finish(p), 1u);
  CloseHandle(e);
  CloseHandle(m);
  CloseHandle(ready);
}

TEST(CrossProcess, PeerDyingInAWaitLeavesTheTableUsable) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "never-set");
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 1, "dier-ready");
  auto p = run({"wait-event", "never-set", "dier-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  kill_and_reap(p);
  CloseHandle(e);
  HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, "never-set");  // its handle went with it
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(SetEvent(fresh));
  CloseHandle(fresh);
  CloseHandle(ready);
}

TEST(CrossProcess, PeerKilledWhileHoldingTheTableLock) {
  auto marker = testkit::make_temp_dir() / "locked";
  auto p = run({"lock-table", marker.string()});
  for (int i = 0; i < 5000 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(std::filesystem::exists(marker));
  auto create = std::async(std::launch::async, [] {
    HANDLE h = CreateMutexA(nullptr, FALSE, "after-the-crash");
    DWORD e = GetLastError();
    CloseHandle(h);
    return h ? e : 999u;
  });
  EXPECT_EQ(create.wait_for(std::chrono::milliseconds(20)),
            std::future_status::timeout);  // it waits its turn
  kill_and_reap(p);
  ASSERT_EQ(create.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(create.get(), ERROR_SUCCESS);
}

TEST(CrossProcess, SharedBlockWhoseFileIsGoneHasVanished) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "gone-ready");
  auto writer = run({"write-block", "gone-block", "gone-ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  // The block's file goes while its entry stays: what a process cut off between the two
  // used to leave.
  int removed = 0;
  for (const auto& f : std::filesystem::directory_iterator(
           std::filesystem::path(pk::object_table_path()).parent_path()))
    if (f.path().filename().string().rfind("mapping.", 0) == 0)
      removed += std::filesystem::remove(f.path());
  ASSERT_EQ(removed, 1);
  auto probe = run({"open-block", "gone-block"});
  const bool ended = probe->wait(10000);
  if (!ended) kill_and_reap(probe);  // it hung holding the table's lock: free the others
  ASSERT_TRUE(ended) << "opening a block whose file is gone hangs";
  EXPECT_EQ(probe->exit_code(), 0u);  // no such block
  // The name is free for a new, zeroed block.
  HANDLE fresh =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 40, "gone-block");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* p = static_cast<unsigned char*>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  UnmapViewOfFile(p);
  kill_and_reap(writer);
  CloseHandle(fresh);
  CloseHandle(ready);
}

TEST(CrossProcess, TableOfAnEarlierLayoutIsReplaced) {
  // What an earlier version of the suite may leave behind: its table, in its layout.
  // (In a home of its own: this process keeps the table it uses.)
  testkit::TempHome home;
  const std::string table = pk::object_table_path();
  {
    std::ofstream out(table, std::ios::binary);
    const uint32_t header[2] = {0x544F4B5A, 1};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out << std::string(200000, '\0');
  }
  EXPECT_EQ(finish(run({"probe", "after-upgrade"})), 0u);  // made anew, not damaged
  EXPECT_EQ(finish(run({"probe", "after-upgrade"})), 0u);
  EXPECT_GT(std::filesystem::file_size(table), 200008u);
}

// Eight processes churn shared mutexes, events and blocks while one of them is killed
// every 25-75 ms and replaced. ZENTARO_KILL_STORM_SECONDS sets how long (3 s unless set).
TEST(CrossProcess, KillStormLeavesEveryProcessAnswering) {
  const char* env = std::getenv("ZENTARO_KILL_STORM_SECONDS");
  const double seconds = env ? std::atof(env) : 3.0;
  const auto logs = testkit::make_temp_dir("kill-storm");
  pk::Handle stop(CreateEventA(nullptr, TRUE, FALSE, "storm-stop"));
  ASSERT_TRUE(stop);
  std::mt19937 rng(std::random_device{}());
  constexpr int kProcs = 8;
  std::vector<std::shared_ptr<pk::Process>> procs(kProcs);
  auto log_of = [&](int i) { return (logs / ("churn-" + std::to_string(i) + ".log")).string(); };
  auto start = [&](int i) {
    procs[i] = run({"churn", "storm-stop", log_of(i), std::to_string(rng())});
  };
  for (int i = 0; i < kProcs; ++i) start(i);
  int kills = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25 + rng() % 51));
    const int victim = static_cast<int>(rng() % kProcs);
    kill_and_reap(procs[victim]);
    ++kills;
    start(victim);
  }
  // The table still answers this process...
  auto answer = std::async(std::launch::async, [] {
    pk::Handle m(CreateMutexA(nullptr, FALSE, "storm-after"));
    return m && WaitForSingleObject(m.get(), 0) == WAIT_OBJECT_0 && ReleaseMutex(m.get());
  });
  const bool answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!answered)
    for (auto& p : procs) kill_and_reap(p);  // whoever hangs holds the table's lock
  ASSERT_TRUE(answered) << "the object table is locked for good after " << kills << " kills";
  EXPECT_TRUE(answer.get());
  // ...and every churning process ends when told.
  ASSERT_TRUE(SetEvent(stop.get()));
  for (int i = 0; i < kProcs; ++i) {
    const bool ended = procs[i]->wait(10000);
    if (!ended) kill_and_reap(procs[i]);
    EXPECT_TRUE(ended) << "process " << i << " no longer answers";
    EXPECT_EQ(procs[i]->exit_code(), 0u) << i;
  }
  for (int i = 0; i < kProcs; ++i) {
    std::ifstream in(log_of(i));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "") << "process " << i;  // no damage reported, no failure
  }
  std::filesystem::remove_all(logs);
}

// Eight processes pass tokens round a ring of semaphores, four tokens at once, and count
// each pass in a shared block under one named mutex; half of them wait through waits on
// several objects. A lost wake stalls the ring (the helper gives up after 10 s); a
// broken mutex loses counts. ZENTARO_WAKE_STRESS_ROUNDS sets the passes per process.
TEST(CrossProcess, RingOfEightProcessesLosesNoWake) {
  const char* env = std::getenv("ZENTARO_WAKE_STRESS_ROUNDS");
  const long rounds = env ? std::atol(env) : 2000;
  constexpr int kProcs = 8;
  constexpr LONG kTokens = 4;
  std::vector<pk::Handle> sems;
  for (int i = 0; i < kProcs; ++i)
    sems.emplace_back(
        CreateSemaphoreA(nullptr, 0, 1 << 30, ("relay-" + std::to_string(i)).c_str()));
  pk::Handle mutex(CreateMutexA(nullptr, FALSE, "relay-mutex"));
  pk::Handle go(CreateEventA(nullptr, TRUE, FALSE, "relay-go"));
  pk::Handle never(CreateEventA(nullptr, TRUE, FALSE, "relay-never"));
  pk::Handle ready(CreateSemaphoreA(nullptr, 0, kProcs, "relay-ready"));
  pk::Handle block(
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "relay-block"));
  ASSERT_TRUE(mutex && go && never && ready && block);
  auto* counter =
      static_cast<volatile uint64_t*>(MapViewOfFile(block.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(counter, nullptr);
  std::vector<std::shared_ptr<pk::Process>> procs;
  for (int i = 0; i < kProcs; ++i)
    procs.push_back(
        run({"relay", std::to_string(i), std::to_string(kProcs), std::to_string(rounds)}));
  for (int i = 0; i < kProcs; ++i)
    ASSERT_EQ(WaitForSingleObject(ready.get(), 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(ReleaseSemaphore(sems[0].get(), kTokens, nullptr));
  ASSERT_TRUE(SetEvent(go.get()));  // one set wakes all eight
  for (int i = 0; i < kProcs; ++i) EXPECT_EQ(finish(procs[i]), 0u) << "process " << i;
  EXPECT_EQ(*counter, static_cast<uint64_t>(kProcs * rounds));
  // Every token is back where the ring ends: none lost, none made.
  for (LONG t = 0; t < kTokens; ++t)
    EXPECT_EQ(WaitForSingleObject(sems[0].get(), 0), WAIT_OBJECT_0);
  for (auto& s : sems) EXPECT_EQ(WaitForSingleObject(s.get(), 0), WAIT_TIMEOUT);
  UnmapViewOfFile(const_cast<uint64_t*>(counter));
}
