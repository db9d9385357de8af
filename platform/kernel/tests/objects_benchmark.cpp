// Named-mutex acquire/release (alone and contended) and the time from SetEvent in one
// process to the wake of a waiter in another (a ping-pong: two wakes per round).
#include <benchmark/benchmark.h>
#include <signal.h>

#include "platform/kernel.h"
#include "testkit/home.h"

namespace pk = platform::kernel;

namespace {

testkit::TempHome g_home;  // the benchmark's own object table

void NamedMutexUncontended(benchmark::State& state) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "bench-mutex-alone");
  for (auto _ : state) {
    WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
  }
  CloseHandle(m);
}
BENCHMARK(NamedMutexUncontended);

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

}  // namespace
