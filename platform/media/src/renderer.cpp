/*
 * Tracks a media position by the clock without playing anything, and decides which renderer a
 * caller gets. The position is worked out on demand from a base position, the time that base was
 * taken and the rate, so a change of rate or stop position first folds the elapsed time into the
 * base. While running, an alarm set for the moment the stop position falls due reports the end. An
 * installed factory is asked first, with the simulated renderer as the fallback.
 */
#include "platform/media/renderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "alarm.h"
#include "platform/clock.h"

namespace platform::media {
namespace {

// Keeps time on the platform clock: the position moves while running, at the rate, up
// to the stop position, where the end is reported once.
class SimulatedRenderer final : public Renderer {
 public:
  SimulatedRenderer() : alarm_([this] { fire(); }) {}
  ~SimulatedRenderer() override { alarm_.stop(); }

  HRESULT open(const std::filesystem::path&, const MediaInfo& info, EndCallback on_end) override {
    std::lock_guard g(mu_);
    duration_ = std::max(0.0, info.duration);
    stop_ = duration_;
    on_end_ = std::move(on_end);
    return S_OK;
  }
  void run() override {
    std::lock_guard g(mu_);
    if (running_) return;
    running_ = true;
    started_ms_ = clock().now_ms();
    schedule();
  }
  void pause() override { hold(); }
  void stop() override { hold(); }
  void seek(double seconds) override {
    std::lock_guard g(mu_);
    pos_ = std::clamp(seconds, 0.0, duration_);
    started_ms_ = clock().now_ms();
    if (running_) schedule();
  }
  void set_stop(double seconds) override {
    std::lock_guard g(mu_);
    pos_ = current();
    started_ms_ = clock().now_ms();
    stop_ = std::clamp(seconds, 0.0, duration_);
    if (running_) schedule();
  }
  void set_rate(double rate) override {
    std::lock_guard g(mu_);
    // Banks the time run so far at the old rate. After 4 s at rate 1 and 1 s at rate 2 the
    // position is 6; without this step the new rate would cover the whole 5 s and give 10.
    pos_ = current();
    started_ms_ = clock().now_ms();
    rate_ = rate;
    if (running_) schedule();
  }
  double position() override {
    std::lock_guard g(mu_);
    return current();
  }
  void set_volume(LONG) override {}
  void set_balance(LONG) override {}

 private:
  double current() const {
    if (!running_) return pos_;
    const uint64_t now = clock().now_ms();
    const double elapsed =
        now > started_ms_ ? static_cast<double>(now - started_ms_) / 1000.0 : 0.0;
    // A position already past the stop time (after a seek) stays where it is.
    if (pos_ >= stop_) return pos_;
    return std::min(stop_, pos_ + elapsed * rate_);
  }
  void hold() {
    std::lock_guard g(mu_);
    pos_ = current();
    running_ = false;
    alarm_.cancel();
  }
  void schedule() {
    // 10 s left at rate 2 puts the alarm 5000 ms after started_ms_, so pos_ and started_ms_ must
    // belong together by now. Rounding up keeps it from ringing early.
    const double left = std::max(0.0, stop_ - pos_) / rate_;
    alarm_.set(started_ms_ + static_cast<uint64_t>(std::ceil(left * 1000.0)));
  }
  void fire() {
    EndCallback cb;
    {
      std::lock_guard g(mu_);
      if (!running_) return;
      // Copied so that the call below runs without mu_, which is not recursive: the callback may
      // then use this renderer.
      cb = on_end_;
    }
    if (cb) cb(S_OK);
  }

  std::mutex mu_;
  double duration_ = 0, stop_ = 0, pos_ = 0, rate_ = 1.0;
  bool running_ = false;
  uint64_t started_ms_ = 0;
  EndCallback on_end_;
  detail::Alarm alarm_;
};

std::mutex g_factory_mu;
RendererFactory g_factory;

}  // namespace

void set_renderer_factory(RendererFactory factory) {
  std::lock_guard g(g_factory_mu);
  g_factory = std::move(factory);
}

std::unique_ptr<Renderer> make_simulated_renderer() {
  return std::make_unique<SimulatedRenderer>();
}

std::unique_ptr<Renderer> make_renderer(const MediaInfo& info) {
  RendererFactory f;
  {
    std::lock_guard g(g_factory_mu);
    // The copy lets the factory run outside the lock.
    f = g_factory;
  }
  if (f)
    if (auto r = f(info)) return r;
  return make_simulated_renderer();
}

}  // namespace platform::media
