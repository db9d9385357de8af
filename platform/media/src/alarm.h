// A one-shot alarm on the platform clock: calls `fire` (on the process's timer queue,
// without any of the alarm's locks held) once the clock reaches the deadline. Used by
// the players to notice the end of a play while nobody asks them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/kernel/timer_queue.h"

namespace platform::media::detail {

class Alarm {
 public:
  explicit Alarm(std::function<void()> fire) : fire_(std::move(fire)) {}
  ~Alarm() { stop(); }
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;

  // Replaces a pending deadline.
  void set(uint64_t deadline_ms) {
    std::lock_guard g(mu_);
    if (quit_) return;
    take_back();
    const uint64_t gen = ++generation_;
    id_ = platform::kernel::timer_queue().schedule_at(
        deadline_ms, [this, gen] { ring(gen); }, this);
  }

  void cancel() {
    std::lock_guard g(mu_);
    take_back();
  }

  // After it returns `fire` is never called again. Not to be called from `fire` itself.
  void stop() {
    {
      std::lock_guard g(mu_);
      quit_ = true;
      take_back();
    }
    platform::kernel::timer_queue().cancel_all(this);
  }

 private:
  // Under mu_. A callback already on its way finds its generation outdated.
  void take_back() {
    ++generation_;
    if (id_) platform::kernel::timer_queue().cancel(id_);
    id_ = 0;
  }
  void ring(uint64_t gen) {
    {
      std::lock_guard g(mu_);
      if (quit_ || gen != generation_) return;
      id_ = 0;
    }
    fire_();
  }

  std::function<void()> fire_;
  std::mutex mu_;
  uint64_t id_ = 0;
  uint64_t generation_ = 0;
  bool quit_ = false;
};

// Where a play stands on the clock, in the device's own units (frames or milliseconds).
struct Timeline {
  enum Mode { Stopped, Playing, Paused };
  uint32_t units_per_second = 1000;
  Mode mode = Stopped;
  int64_t pos = 0;  // the position; while playing, the position at `started_ms`
  int64_t to = 0;   // where the play ends
  uint64_t started_ms = 0;

  int64_t current(uint64_t now_ms) const {
    if (mode != Playing) return pos;
    const uint64_t elapsed = now_ms > started_ms ? now_ms - started_ms : 0;
    const int64_t moved = static_cast<int64_t>(elapsed * units_per_second / 1000);
    return std::min(to, pos + moved);
  }
  // The clock time at which the play reaches its end.
  uint64_t end_ms() const {
    const int64_t left = std::max<int64_t>(0, to - pos);
    return started_ms +
           static_cast<uint64_t>((left * 1000 + units_per_second - 1) / units_per_second);
  }
  void play(int64_t from, int64_t end, uint64_t now_ms) {
    pos = from;
    to = end;
    started_ms = now_ms;
    mode = Playing;
  }
  void hold(Mode m, uint64_t now_ms) {
    pos = current(now_ms);
    mode = m;
  }
};

}  // namespace platform::media::detail
