// Named-mutex acquire/release (alone and contended) and the time from SetEvent in one
// process to the wake of a waiter in another (a ping-pong: two wakes per round), each
// beside its floor measured in the same program: a process-shared pthread mutex and a
// futex ping-pong between two processes.
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/kernel.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace pk = platform::kernel;

namespace {

testkit::TempHome g_home;  // the benchmark's own object table

// Held against a robust process-shared pthread mutex in shared memory, in turn with it in
// the same run (1,000 takes and releases of each a round): "ratio".
void NamedMutexUncontended(benchmark::State& state) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "bench-mutex-alone");
  void* shared = mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* mu = static_cast<pthread_mutex_t*>(shared);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(mu, &a);
  constexpr int kRound = 1000;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      for (int i = 0; i < kRound; ++i) {
        pthread_mutex_lock(mu);
        pthread_mutex_unlock(mu);
      }
    });
    state.SetIterationTime(paired.measure([&] {
      for (int i = 0; i < kRound; ++i) {
        WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
      }
    }));
  }
  paired.report(state);
  state.SetItemsProcessed(state.iterations() * kRound);
  pthread_mutex_destroy(mu);
  munmap(shared, sizeof(pthread_mutex_t));
  CloseHandle(m);
}
BENCHMARK(NamedMutexUncontended)->UseManualTime();

void NamedMutexContended(benchmark::State& state) {
  // Each thread opens the name itself, as separate components would.
  HANDLE m = CreateMutexA(nullptr, FALSE, "bench-mutex-shared");
  for (auto _ : state) {
    WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
  }
  CloseHandle(m);
}
BENCHMARK(NamedMutexContended)->Threads(2)->Threads(4)->UseRealTime();

std::shared_ptr<pk::Process> helper(std::vector<std::string> args) {
  pk::LaunchRequest r;
  r.program = (testkit::bin_dir() / "kernel_test_helper").string();
  args.insert(args.begin(), r.program);
  r.args = args;
  return pk::start_process(r);
}

void NamedMutexContendedByAnotherProcess(benchmark::State& state) {
  pk::Handle m(CreateMutexA(nullptr, FALSE, "bench-mutex-across"));
  pk::Handle ready(CreateEventA(nullptr, TRUE, FALSE, "bench-contender-ready"));
  auto peer = helper({"contend", "bench-mutex-across", "bench-contender-ready"});
  WaitForSingleObject(ready.get(), INFINITE);
  for (auto _ : state) {
    WaitForSingleObject(m.get(), INFINITE);
    ReleaseMutex(m.get());
  }
  kill(peer->pid(), SIGKILL);
  peer->wait(INFINITE);
}
BENCHMARK(NamedMutexContendedByAnotherProcess)->UseRealTime();

void EventWakeAcrossProcesses(benchmark::State& state) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "bench-ping");
  HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "bench-pong");
  auto peer = helper({"ping", "bench-ping", "bench-pong", "100000000"});
  for (auto _ : state) {
    SetEvent(a);
    WaitForSingleObject(b, INFINITE);
    ResetEvent(b);
  }
  kill(peer->pid(), SIGKILL);
  peer->wait(INFINITE);
  state.counters["wakes_per_round"] = 2;
  CloseHandle(a);
  CloseHandle(b);
}
BENCHMARK(EventWakeAcrossProcesses)->UseRealTime();

// --- references, in the same program ----------------------------------------------

// A robust, process-shared pthread mutex in shared memory: the floor for a lock that
// other processes can take.
void ReferencePthreadSharedMutex(benchmark::State& state) {
  void* m = mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* mu = static_cast<pthread_mutex_t*>(m);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(mu, &a);
  for (auto _ : state) {
    pthread_mutex_lock(mu);
    pthread_mutex_unlock(mu);
  }
  pthread_mutex_destroy(mu);
  munmap(m, sizeof(pthread_mutex_t));
}
BENCHMARK(ReferencePthreadSharedMutex);

long futex_call(std::atomic<uint32_t>* w, int op, uint32_t v) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(w), op, v, nullptr, nullptr, 0);
}

// Two processes handing a turn back and forth through futex words in shared memory:
// the floor for a wake across processes (two wakes per round).
void ReferenceFutexPingPong(benchmark::State& state) {
  void* m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* w = static_cast<std::atomic<uint32_t>*>(m);  // w[0]: ping, w[1]: pong, w[2]: stop
  new (&w[0]) std::atomic<uint32_t>(0);
  new (&w[1]) std::atomic<uint32_t>(0);
  new (&w[2]) std::atomic<uint32_t>(0);
  pid_t child = fork();
  if (child == 0) {
    for (;;) {
      while (w[0].load() == 0) {
        if (w[2].load()) _exit(0);
        futex_call(&w[0], FUTEX_WAIT, 0);
      }
      w[0].store(0);
      w[1].store(1);
      futex_call(&w[1], FUTEX_WAKE, 1);
    }
  }
  for (auto _ : state) {
    w[0].store(1);
    futex_call(&w[0], FUTEX_WAKE, 1);
    while (w[1].load() == 0) futex_call(&w[1], FUTEX_WAIT, 0);
    w[1].store(0);
  }
  w[2].store(1);
  w[0].store(0);
  futex_call(&w[0], FUTEX_WAKE, 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  munmap(m, 4096);
  state.counters["wakes_per_round"] = 2;
}
BENCHMARK(ReferenceFutexPingPong)->UseRealTime();

}  // namespace
