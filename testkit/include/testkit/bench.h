// A benchmark case timed against its reference in the same run. The case and the reference
// run in turn, pair by pair, so a machine that slows down or speeds up (a shared machine
// does both) moves both sides of a pair alike; the figure to quote is the median of the
// pairs' ratios, which any other machine can check.
//
//   void BM_Thing(benchmark::State& state) {
//     testkit::Paired paired;
//     for (auto _ : state) {
//       paired.reference([&] { ...what it is held against... });
//       state.SetIterationTime(paired.measure([&] { ...the case... }));
//     }
//     paired.report(state);  // counters "reference_ms" and "ratio"
//   }
//   BENCHMARK(BM_Thing)->UseManualTime();
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace testkit {

class Paired {
 public:
  // Runs the case once; its wall time in seconds.
  template <typename F>
  double measure(F&& f) {
    const double s = seconds(std::forward<F>(f));
    measured_.push_back(s);
    return s;
  }
  // Runs the reference once; its wall time in seconds.
  template <typename F>
  double reference(F&& f) {
    const double s = seconds(std::forward<F>(f));
    reference_.push_back(s);
    return s;
  }
  // A pair measured some other way (CPU seconds of child processes, say).
  void add(double measured, double reference) {
    measured_.push_back(measured);
    reference_.push_back(reference);
  }

  // The median of the reference in milliseconds, and the median ratio of the pairs.
  double reference_ms() const { return median(reference_) * 1e3; }
  double ratio() const {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(measured_.size(), reference_.size()); ++i)
      if (reference_[i] > 0) r.push_back(measured_[i] / reference_[i]);
    return median(r);
  }
  void report(benchmark::State& state) const {
    state.counters["reference_ms"] = reference_ms();
    state.counters["ratio"] = ratio();
  }

  template <typename F>
  static double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // CPU seconds (user and system) of this thread while `f` runs.
  template <typename F>
  static double thread_cpu_seconds(F&& f) {
    auto now = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    f();
    return now() - start;
  }
  // CPU seconds (user and system) of child process `pid` once it ends; -1 when it failed.
  static double child_cpu_seconds(pid_t pid) {
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return -1;
    auto s = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return s(use.ru_utime) + s(use.ru_stime);
  }

 private:
  static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::vector<double> measured_, reference_;
};

}  // namespace testkit
