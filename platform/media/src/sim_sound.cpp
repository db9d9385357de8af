// Simulated sound devices: they keep time on platform::clock() as a sound card keeps it
// with its crystal. An input records a generated or file sound; an output takes sound at
// its rate and may keep it in a file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <sstream>

#include "platform/clock.h"
#include "platform/fd.h"
#include "platform/kernel/timer_queue.h"
#include "sound_backend.h"
#include "wav_file.h"

namespace platform::media::detail {

namespace {

uint64_t frames_in(uint64_t ms, uint32_t rate) { return ms * rate / 1000; }
// The clock time (relative) at which `frames` have passed.
uint64_t ms_for(uint64_t frames, uint32_t rate) { return (frames * 1000 + rate - 1) / rate; }

void put_sample(uint8_t* at, SampleType type, double v) {
  switch (type) {
    case SampleType::U8: *at = static_cast<uint8_t>(std::lround(128.0 + 127.0 * v)); break;
    case SampleType::S16: {
      const int16_t s = static_cast<int16_t>(std::lround(32767.0 * v));
      std::memcpy(at, &s, 2);
      break;
    }
    case SampleType::S32: {
      const int32_t s = static_cast<int32_t>(std::llround(2147483647.0 * v));
      std::memcpy(at, &s, 4);
      break;
    }
    case SampleType::F32: {
      const float s = static_cast<float>(v);
      std::memcpy(at, &s, 4);
      break;
    }
  }
}

// What an input records: frame `index` of its sound, as often as asked.
class Generator {
 public:
  static std::unique_ptr<Generator> make(const std::string& source, const AudioFormat& format,
                                         std::string* error) {
    auto g = std::unique_ptr<Generator>(new Generator(format));
    std::istringstream in(source);
    std::string kind;
    in >> kind;
    if (kind.empty() || kind == "silence") return g;
    if (kind == "sine") {
      if (!(in >> g->hertz_) || g->hertz_ <= 0) {
        if (error) *error = "a sine needs its frequency";
        return nullptr;
      }
      if (!(in >> g->amplitude_)) g->amplitude_ = 0.5;
      g->amplitude_ = std::clamp(g->amplitude_, 0.0, 1.0);
      return g;
    }
    if (kind == "wav") {
      std::string path;
      std::getline(in >> std::ws, path);
      auto reader = WavReader::open_file(path, error);
      if (!reader) return nullptr;
      std::vector<uint8_t> raw;
      while (reader->read(raw, 1 << 20) > 0 && raw.size() < (64u << 20)) {
      }
      auto conv = AudioConverter::create(reader->format(), format);
      if (!conv) {
        if (error) *error = "the file's sound cannot be converted";
        return nullptr;
      }
      conv->convert(raw, g->loop_);
      conv->flush(g->loop_);
      if (g->loop_.size() < format.bytes_per_frame()) g->loop_.clear();
      return g;
    }
    if (error) *error = "an unknown sound source: " + source;
    return nullptr;
  }

  // Writes `count` frames starting at frame `first` of the endless sound.
  void fill(uint64_t first, size_t count, uint8_t* out) const {
    const uint32_t block = format_.bytes_per_frame();
    if (!loop_.empty()) {
      const uint64_t loop_frames = loop_.size() / block;
      for (size_t i = 0; i < count; ++i)
        std::memcpy(out + i * block, loop_.data() + ((first + i) % loop_frames) * block, block);
      return;
    }
    const uint32_t bps = format_.bytes_per_sample();
    for (size_t i = 0; i < count; ++i) {
      double v = 0;
      if (hertz_ > 0) {
        // The phase from the frame's index, reduced per whole cycle count of the rate so
        // a long recording keeps its precision.
        const uint64_t n = first + i;
        const double cycles =
            std::fmod(static_cast<double>(n % format_.rate) * hertz_ / format_.rate, 1.0) +
            std::fmod(static_cast<double>(n / format_.rate) * hertz_, 1.0);
        v = amplitude_ * std::sin(2.0 * std::numbers::pi * cycles);
      }
      for (uint16_t c = 0; c < format_.channels; ++c)
        put_sample(out + i * block + c * bps, format_.sample, v);
    }
  }

 private:
  explicit Generator(const AudioFormat& f) : format_(f) {}
  AudioFormat format_;
  double hertz_ = 0, amplitude_ = 0;
  std::vector<uint8_t> loop_;
};

class SimulatedCapture final : public CaptureStream {
 public:
  SimulatedCapture(const AudioFormat& format, std::unique_ptr<Generator> gen, CaptureSink sink)
      : format_(format), gen_(std::move(gen)), sink_(std::move(sink)) {}
  ~SimulatedCapture() override { stop(); }

  bool start() override {
    std::lock_guard g(mu_);
    if (running_) return true;
    running_ = true;
    idle_ = false;
    start_ms_ = clock().now_ms();
    produced_ = 0;
    schedule_at(start_ms_);
    return true;
  }
  // Hands over what was recorded since the last delivery, then stops.
  void stop() override {
    {
      std::lock_guard g(mu_);
      if (next_) kernel::timer_queue().cancel(next_);
      next_ = 0;
      if (!running_) return;
      running_ = false;
    }
    kernel::timer_queue().cancel_all(this);
    std::vector<uint8_t> data;
    {
      std::lock_guard g(mu_);
      if (!idle_) data = record_until(clock().now_ms());
    }
    if (!data.empty()) sink_(data.data(), data.size());
  }
  void wanted() override {
    std::lock_guard g(mu_);
    if (running_) schedule_at(clock().now_ms());
  }

 private:
  // Under mu_: the one pending delivery.
  void schedule_at(uint64_t when) {
    if (next_) kernel::timer_queue().cancel(next_);
    next_ = kernel::timer_queue().schedule_at(
        when, [this] { deliver(); }, this);
  }

  // Under mu_: the sound recorded from the last delivery up to `now`, as much of it as
  // the buffers take; the rest is lost.
  std::vector<uint8_t> record_until(uint64_t now) {
    const uint32_t block = format_.bytes_per_frame();
    const uint64_t due = frames_in(now - start_ms_, format_.rate);
    const size_t room = sink_(nullptr, 0).room;
    const uint64_t frames = std::min<uint64_t>(due - produced_, (room + block - 1) / block);
    std::vector<uint8_t> data(frames * block);
    gen_->fill(produced_, frames, data.data());
    produced_ = due;
    return data;
  }

  void deliver() {
    std::vector<uint8_t> data;
    {
      std::lock_guard g(mu_);
      if (!running_) return;
      next_ = 0;
      // Sound recorded while no buffer waited is gone.
      if (idle_) produced_ = frames_in(clock().now_ms() - start_ms_, format_.rate);
      data = record_until(clock().now_ms());
    }
    const size_t next = sink_(data.data(), data.size()).next;
    std::lock_guard g(mu_);
    if (!running_) return;
    idle_ = next == 0;
    if (idle_) return;  // wanted() wakes the device when a buffer comes
    // The next delivery when the buffer being filled is full.
    const uint64_t need = (next + format_.bytes_per_frame() - 1) / format_.bytes_per_frame();
    if (!next_) schedule_at(start_ms_ + ms_for(produced_ + need, format_.rate));
  }

  const AudioFormat format_;
  std::unique_ptr<Generator> gen_;
  CaptureSink sink_;
  std::mutex mu_;
  bool running_ = false;
  bool idle_ = false;
  uint64_t start_ms_ = 0;
  uint64_t produced_ = 0;  // frames recorded (delivered or lost) since the start
  kernel::TimerQueue::Id next_ = 0;
};

// An output that plays at its rate on the clock, with a buffer of kBufferMs.
class SimulatedOutput final : public AudioOutput {
 public:
  static constexpr uint64_t kBufferMs = 100;

  // `gone_ms`: the device disappears once it has played that long (0: never).
  SimulatedOutput(const AudioFormat& format, UniqueFd keep, uint64_t gone_ms)
      : format_(format),
        keep_(std::move(keep)),
        gone_frames_(gone_ms ? std::max<uint64_t>(1, frames_in(gone_ms, format.rate)) : 0) {}

  const AudioFormat& format() const override { return format_; }

  size_t write(const void* data, size_t bytes) override {
    const uint32_t block = format_.bytes_per_frame();
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t left = bytes / block;
    size_t taken = 0;
    std::unique_lock l(mu_);
    if (closed_) return 0;
    const uint64_t epoch = epoch_;
    const uint64_t capacity = std::max<uint64_t>(1, frames_in(kBufferMs, format_.rate));
    while (left > 0 && epoch_ == epoch && !gone(clock().now_ms())) {
      const bool was_paused = paused_;
      const auto changed = [&] { return epoch_ != epoch || paused_ != was_paused; };
      if (paused_) {
        clock().wait_for(l, cv_, 0xFFFFFFFFu, changed);
        continue;
      }
      const uint64_t queued = written_ - position(clock().now_ms());
      if (queued >= capacity) {  // full: wait until one more frame has been played
        clock().wait_until(
            l, cv_,
            std::min(start_ms_ + ms_for(written_ - capacity + 1 - base_, format_.rate), gone_at()),
            changed);
        continue;
      }
      const uint64_t room = capacity - queued;
      const uint64_t now = clock().now_ms();
      if (position(now) == written_) {  // the device ran dry: it starts again now
        base_ = written_;
        start_ms_ = now;
      }
      const uint64_t n = std::min(room, left);
      if (keep_) (void)!::write(keep_.get(), p, n * block);
      written_ += n;
      p += n * block;
      left -= n;
      taken += n * block;
    }
    return taken;
  }

  void drain() override {
    std::unique_lock l(mu_);
    if (closed_) return;
    const uint64_t epoch = epoch_;
    for (;;) {
      const uint64_t now = clock().now_ms();
      if (epoch_ != epoch || position(now) >= written_ || gone(now)) return;
      const bool was_paused = paused_;
      const auto changed = [&] { return epoch_ != epoch || paused_ != was_paused; };
      if (paused_)
        clock().wait_for(l, cv_, 0xFFFFFFFFu, changed);
      else
        clock().wait_until(l, cv_,
                           std::min(start_ms_ + ms_for(written_ - base_, format_.rate), gone_at()),
                           changed);
    }
  }

  void stop() override {
    std::lock_guard g(mu_);
    drop();
  }

  void close() override {
    std::lock_guard g(mu_);
    closed_ = true;
    drop();
  }

  void pause(bool paused) override {
    std::lock_guard g(mu_);
    if (paused == paused_) return;
    const uint64_t now = clock().now_ms();
    if (paused) {
      base_ = position(now);
    } else {
      start_ms_ = now;
    }
    paused_ = paused;
    cv_.notify_all();
  }

  uint64_t played_frames() override {
    std::lock_guard g(mu_);
    return position(clock().now_ms());
  }
  bool failed() const override {
    std::lock_guard g(mu_);
    return failed_;
  }

 private:
  // Under mu_: whether the device has disappeared by `now` (it stays gone). The counts
  // are of the whole stream: a stop drops what was queued, not what was played.
  bool gone(uint64_t now) {
    if (!failed_ && gone_frames_ && position(now) >= gone_frames_) failed_ = true;
    return failed_;
  }
  // Under mu_: the clock time the device disappears at if it plays on.
  uint64_t gone_at() const {
    if (!gone_frames_ || paused_) return UINT64_MAX;
    return base_ >= gone_frames_ ? start_ms_
                                 : start_ms_ + ms_for(gone_frames_ - base_, format_.rate);
  }

  // Under mu_: forgets what is queued and ends the waits.
  void drop() {
    const uint64_t now = clock().now_ms();
    written_ = base_ = position(now);
    start_ms_ = now;
    ++epoch_;
    cv_.notify_all();
  }
  // Under mu_: frames played by `now`.
  uint64_t position(uint64_t now) const {
    if (paused_) return base_;
    const uint64_t elapsed = now > start_ms_ ? now - start_ms_ : 0;
    return std::min(written_, base_ + frames_in(elapsed, format_.rate));
  }

  const AudioFormat format_;
  UniqueFd keep_;
  const uint64_t gone_frames_;
  bool failed_ = false;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  uint64_t written_ = 0;  // frames taken
  uint64_t base_ = 0;     // frames played at start_ms_
  uint64_t start_ms_ = 0;
  uint64_t epoch_ = 0;  // counts stop()
  bool paused_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<CaptureStream> open_simulated_capture(const sound::SimulatedDevice& device,
                                                      const AudioFormat& format, CaptureSink sink,
                                                      std::string* error) {
  auto gen = Generator::make(device.source, format, error);
  if (!gen) return nullptr;
  return std::make_unique<SimulatedCapture>(format, std::move(gen), std::move(sink));
}

std::unique_ptr<AudioOutput> open_simulated_output(const sound::SimulatedDevice& device,
                                                   const AudioFormat& format, std::string* error) {
  UniqueFd keep;
  if (!device.source.empty()) {
    keep.reset(::open(device.source.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!keep) {
      if (error) *error = "the file that keeps the sound cannot be opened: " + device.source;
      return nullptr;
    }
  }
  uint64_t gone_ms = 0;
  if (unsigned long long ms = 0; std::sscanf(device.fail.c_str(), "gone %llu", &ms) == 1)
    gone_ms = ms;
  return std::make_unique<SimulatedOutput>(format, std::move(keep), gone_ms);
}

}  // namespace platform::media::detail
