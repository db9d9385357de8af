// Sound through ALSA: a playback stream for the output device and a capture stream for
// the wave input. Devices stay in non-blocking mode; a stream waits in poll() on the
// device and on a wake-up descriptor of its own, so stop() ends any wait at once.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "alsa_common.h"
#include "platform/fd.h"
#include "platform/log.h"
#include "sound_backend.h"

namespace platform::media::detail {

namespace {

// Plays and records sound through ALSA, converting between the format the caller asks for and the
// nearest one the device accepts. The open functions near the end load the configuration, open the
// device, negotiate a setting and hand the handle to a stream object, which then closes it.
// Playback runs on the caller's thread: write() converts a piece and feeds it to the device under
// a mutex that is released while waiting, and stop() raises an epoch number that makes a running
// write or drain give up. Capture runs on a thread of its own, which reads, converts and calls the
// sink until stop() joins it.
constexpr const char* kTag = "sound";

// Runs for each message of the ALSA library once quiet_alsa() has installed it. Text beyond 511
// characters is cut, and the error's own text is added when err is not 0.
void alsa_message(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  if (!log_enabled(LogLevel::kDebug)) return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  log_debug(kTag, "ALSA %s: %s%s%s", function, text, err ? ": " : "", err ? snd_strerror(err) : "");
}

// The S16, S32 and FLOAT names without LE or BE mean the byte order of the CPU, so samples need no
// swapping here.
snd_pcm_format_t alsa_format(SampleType t) {
  switch (t) {
    case SampleType::U8: return SND_PCM_FORMAT_U8;
    case SampleType::S16: return SND_PCM_FORMAT_S16;
    case SampleType::S32: return SND_PCM_FORMAT_S32;
    case SampleType::F32: return SND_PCM_FORMAT_FLOAT;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

std::string alsa_error(const std::string& what, int err) { return what + ": " + snd_strerror(err); }

// What the device plays when asked for `want`: `want` itself where it can, else the
// nearest it offers. The stream converts between the two.
struct Negotiated {
  AudioFormat device;
  snd_pcm_uframes_t period = 0;
  snd_pcm_uframes_t buffer = 0;
  bool can_pause = false;
};

// Each setting narrows what the device still offers, so the order is a ranking: sample type first,
// then channels, rate, buffer and period. On false, *error is set and the handle is still open, so
// the caller must close it.
bool negotiate(snd_pcm_t* pcm, const AudioFormat& want, unsigned buffer_us, unsigned period_us,
               Negotiated* out, std::string* error) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  int rc = snd_pcm_hw_params_any(pcm, hw);
  if (rc < 0) {
    *error = alsa_error("the device offers no setting", rc);
    return false;
  }
  // Conversion is ours: the device's own plugins should not resample.
  snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
  if ((rc = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
    *error = alsa_error("the device takes no interleaved sound", rc);
    return false;
  }
  out->device = want;
  bool format_ok = snd_pcm_hw_params_set_format(pcm, hw, alsa_format(want.sample)) == 0;
  // Tried in this order only when the wanted type was refused; the first one accepted is recorded
  // in out->device, and the difference from `want` later makes the stream create a converter.
  for (SampleType t : {SampleType::S16, SampleType::S32, SampleType::F32, SampleType::U8}) {
    if (format_ok) break;
    if (snd_pcm_hw_params_set_format(pcm, hw, alsa_format(t)) == 0) {
      out->device.sample = t;
      format_ok = true;
    }
  }
  if (!format_ok) {
    *error = "the device takes none of the sample types";
    return false;
  }
  // ALSA writes the value it chose back into the variable, and that value is what must be
  // recorded: asking for 1 channel may leave 2 here.
  unsigned channels = want.channels;
  if ((rc = snd_pcm_hw_params_set_channels_near(pcm, hw, &channels)) < 0) {
    *error = alsa_error("the device takes no channel count near the one asked for", rc);
    return false;
  }
  out->device.channels = static_cast<uint16_t>(channels);
  unsigned rate = want.rate;
  if ((rc = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0) {
    *error = alsa_error("the device takes no rate near the one asked for", rc);
    return false;
  }
  out->device.rate = rate;
  // Both are requests in microseconds and may be rounded. At 48,000 frames per second, 100,000
  // asks for 4,800 frames and 20,000 for 960; the sizes really granted are read back below, after
  // the setting is installed.
  snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_us, nullptr);
  snd_pcm_hw_params_set_period_time_near(pcm, hw, &period_us, nullptr);
  // Installs the setting and also leaves the device prepared, which is why a new output stream can
  // write without preparing it first.
  if ((rc = snd_pcm_hw_params(pcm, hw)) < 0) {
    *error = alsa_error("the device refuses the setting", rc);
    return false;
  }
  snd_pcm_hw_params_get_period_size(hw, &out->period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &out->buffer);
  out->can_pause = snd_pcm_hw_params_can_pause(hw) != 0;
  // The capture thread sizes its read buffer by the period, so it must not be 0. A buffer of 4,800
  // frames gives 1,200.
  if (out->period == 0) out->period = std::max<snd_pcm_uframes_t>(1, out->buffer / 4);
  return true;
}

// The device's poll descriptors followed by a wake-up descriptor of the stream.
class Waiter {
 public:
  // The wake-up descriptor must stay the last entry: wait() finds it with back(), and polls it
  // alone when the device does not matter. It is non-blocking, so neither reading nor writing it
  // can hang.
  bool init(snd_pcm_t* pcm) {
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_) return false;
    const int n = snd_pcm_poll_descriptors_count(pcm);
    if (n < 0) return false;
    fds_.resize(static_cast<size_t>(n) + 1);
    if (snd_pcm_poll_descriptors(pcm, fds_.data(), static_cast<unsigned>(n)) != n) return false;
    fds_.back() = {wake_.get(), POLLIN, 0};
    return true;
  }
  // May be called from another thread. The descriptor keeps a count, so a wake-up sent before the
  // wait begins is not lost, and several sent together end one wait.
  void wake() {
    const uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
  }
  // Waits for the device (or, with device false, only for a wake-up) at most
  // `timeout_ms`; a wake-up is consumed.
  void wait(bool device, int timeout_ms) {
    // wait() writes to fds_ without a lock, so one thread at a time may wait on a stream.
    pollfd* first = device ? fds_.data() : &fds_.back();
    const nfds_t count = device ? fds_.size() : 1;
    for (nfds_t i = 0; i < count; ++i) first[i].revents = 0;
    // The device's own events are not examined: the caller simply retries its read or write, and
    // the result of that call tells what happened.
    if (::poll(first, count, timeout_ms) > 0 && (fds_.back().revents & POLLIN)) {
      uint64_t v;
      (void)!::read(wake_.get(), &v, sizeof v);
    }
  }

 private:
  UniqueFd wake_;
  std::vector<pollfd> fds_;
};

// Calls on the device are made under mu_, which is released during waits so that stop(), pause()
// and played_frames() can get in. A wait may therefore end in a changed state, and the loops check
// epoch, failure and closing again on each turn.
class AlsaOutput final : public AudioOutput {
 public:
  AlsaOutput(std::shared_ptr<AlsaConfig> config, snd_pcm_t* pcm, const AudioFormat& stream,
             const Negotiated& n)
      : config_(std::move(config)), pcm_(pcm), stream_(stream), dev_(n) {}
  ~AlsaOutput() override { snd_pcm_close(pcm_); }

  bool init(std::string* error) {
    if (!waiter_.init(pcm_)) {
      *error = "the device gives no descriptors to wait on";
      return false;
    }
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm_, sw);
    // Starts once half the buffer is full (drain() starts a shorter sound).
    snd_pcm_sw_params_set_start_threshold(pcm_, sw, dev_.buffer / 2);
    // Makes poll() report the device ready once a whole period is free, so the writer is not woken
    // for a few frames at a time.
    snd_pcm_sw_params_set_avail_min(pcm_, sw, dev_.period);
    snd_pcm_sw_params(pcm_, sw);
    if (!(dev_.device == stream_)) {
      converter_ = AudioConverter::create(stream_, dev_.device);
      if (!converter_) {
        *error = "no conversion from " + describe(stream_) + " to " + describe(dev_.device);
        return false;
      }
    }
    return true;
  }

  const AudioFormat& format() const override { return stream_; }

  size_t write(const void* data, size_t bytes) override {
    const uint32_t block = stream_.bytes_per_frame();
    const auto* p = static_cast<const uint8_t*>(data);
    // Only whole frames are taken: with frames of 4 bytes, 10 bytes become 8, and the return value
    // tells the caller so.
    const size_t whole = bytes / block * block;
    // One epoch stands for the whole call. A stop() at any later moment ends this write, while the
    // next write reads the new number and plays normally.
    const uint64_t epoch = epoch_.load();
    if (closed_) return 0;
    size_t taken = 0;
    // A period's worth of the stream at a time, so a stop is noticed between pieces.
    const size_t piece = std::max<size_t>(1, dev_.period) * block;
    std::vector<uint8_t> converted;
    while (taken < whole) {
      const size_t n = std::min(piece, whole - taken);
      const uint8_t* out = p + taken;
      size_t out_bytes = n;
      if (converter_) {
        converted.clear();
        converter_->convert({p + taken, n}, converted);
        out = converted.data();
        out_bytes = converted.size();
      }
      // A piece cut short is not counted in `taken`, although some of its frames may already have
      // reached the device.
      if (!play(out, out_bytes / dev_.device.bytes_per_frame(), epoch)) break;
      taken += n;
    }
    return taken;
  }

  void drain() override {
    const uint64_t epoch = epoch_.load();
    if (closed_) return;
    // The converter may still hold the last frames of the sound; they have to be queued before
    // waiting for the end. With nothing held back, play() gets 0 frames and returns true at once.
    if (converter_) {
      std::vector<uint8_t> tail;
      converter_->flush(tail);
      if (!play(tail.data(), tail.size() / dev_.device.bytes_per_frame(), epoch)) return;
    }
    std::unique_lock l(mu_);
    // A sound shorter than the start threshold leaves the device prepared but not running, and the
    // loop below would take that for the end.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && written_ > 0) snd_pcm_start(pcm_);
    for (;;) {
      if (epoch_.load() != epoch || failed_ || closed_) return;
      const snd_pcm_state_t st = snd_pcm_state(pcm_);
      if (st != SND_PCM_STATE_RUNNING && st != SND_PCM_STATE_PAUSED && st != SND_PCM_STATE_DRAINING)
        break;
      snd_pcm_sframes_t delay = 0;
      // No frames left to play, or no delay to be had, counts as the end. A device that ran dry
      // has already left the running state and ends the loop above.
      if (st == SND_PCM_STATE_RUNNING && (snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0)) break;
      // Sleeps about as long as the queued sound lasts: 960 frames at 48,000 give 20 + 1 ms, the 1
      // making up for the rounded division. The cap of 100 ms lets a change of state be noticed; a
      // paused device is looked at every 100 ms.
      const int ms =
          st == SND_PCM_STATE_RUNNING
              ? static_cast<int>(std::min<int64_t>(100, delay * 1000 / dev_.device.rate + 1))
              : 100;
      l.unlock();
      // Waits for a wake-up alone: a device that is playing out has room free, so polling it would
      // return at once and the loop would spin.
      waiter_.wait(false, ms);
      l.lock();
    }
    // Played out: the next write begins a new run of the device.
    snd_pcm_drop(pcm_);
    need_prepare_ = true;
  }

  void stop() override {
    // The order matters. With the epoch raised first, a writer woken from its wait sees that it is
    // outdated and leaves, so it cannot refill the device after the drop below. The stream stays
    // usable; close() is what ends it for good.
    ++epoch_;
    waiter_.wake();
    std::lock_guard g(mu_);
    snd_pcm_drop(pcm_);
    need_prepare_ = true;
    // A stop also lifts a pause, so the next write is heard without a call to pause(false).
    paused_ = false;
    if (converter_) {
      std::vector<uint8_t> dropped;
      converter_->flush(dropped);
    }
  }

  void close() override {
    // Set before stop(), so that a write beginning after the epoch was raised, and thus holding
    // the new number, is refused as well.
    closed_ = true;
    stop();
  }

  void pause(bool paused) override {
    std::lock_guard g(mu_);
    if (paused == paused_) return;
    paused_ = paused;
    // A device that cannot pause plays on with what it already holds; the pause then works only by
    // play() feeding it nothing more.
    if (dev_.can_pause) {
      const snd_pcm_state_t st = snd_pcm_state(pcm_);
      if ((paused && st == SND_PCM_STATE_RUNNING) || (!paused && st == SND_PCM_STATE_PAUSED))
        snd_pcm_pause(pcm_, paused ? 1 : 0);
    }
    // Ends the wait of a paused writer, so that resuming takes effect at once.
    waiter_.wake();
  }

  // Frames handed over less those still queued, turned from the device's rate to the stream's.
  // With 48,000 written, 4,800 queued and a 44,100 stream on a 48,000 device: 43,200 * 44,100 /
  // 48,000 = 39,690.
  uint64_t played_frames() override {
    std::lock_guard g(mu_);
    snd_pcm_sframes_t delay = 0;
    const snd_pcm_state_t st = snd_pcm_state(pcm_);
    if (st == SND_PCM_STATE_RUNNING || st == SND_PCM_STATE_PAUSED || st == SND_PCM_STATE_DRAINING) {
      if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
    }
    const uint64_t played = written_ > static_cast<uint64_t>(delay) ? written_ - delay : 0;
    return played * stream_.rate / dev_.device.rate;
  }

  bool failed() const override { return failed_; }

 private:
  // Writes `frames` device frames; false when stopped or failed first.
  bool play(const uint8_t* data, size_t frames, uint64_t epoch) {
    std::unique_lock l(mu_);
    size_t done = 0;
    while (done < frames) {
      if (epoch_.load() != epoch || failed_ || closed_) return false;
      if (paused_) {
        l.unlock();
        // pause() and stop() wake this wait; the 1,000 ms is only an upper bound before the state
        // is checked again.
        waiter_.wait(false, 1000);
        l.lock();
        continue;
      }
      // After a drop the device refuses writes until it is prepared. This is done here, at the
      // next write, so a stopped stream leaves the device idle.
      if (need_prepare_) {
        const int rc = snd_pcm_prepare(pcm_);
        if (rc < 0) return fail(alsa_error("the device cannot start again", rc));
        need_prepare_ = false;
      }
      const snd_pcm_sframes_t r =
          snd_pcm_writei(pcm_, data + done * dev_.device.bytes_per_frame(), frames - done);
      if (r >= 0) {
        done += static_cast<size_t>(r);
        written_ += static_cast<uint64_t>(r);
        if (r > 0) continue;
      }
      // The device's buffer is full: wait for room, but at most 200 ms. A partial write has
      // already gone round the loop above with `done` moved on.
      if (r >= 0 || r == -EAGAIN) {
        l.unlock();
        waiter_.wait(true, 200);
        l.lock();
        continue;
      }
      // Puts the device back in order after an underrun or a suspend; `done` is unchanged, so the
      // same frames are written again. Errors it cannot mend come back negative and end the
      // stream.
      const int rc = snd_pcm_recover(pcm_, static_cast<int>(r), 1);
      if (rc < 0) return fail(alsa_error("the device failed", rc));
    }
    return true;
  }
  // Returns false so that callers can return its result directly. The first reason is logged; the
  // flag is not cleared again, so later writes take nothing.
  bool fail(const std::string& why) {
    if (!failed_) log_warning(kTag, "sound output: %s", why.c_str());
    failed_ = true;
    return false;
  }

  // Held so that the configuration outlives the handle opened from it: the destructor closes pcm_
  // before the members are destroyed.
  std::shared_ptr<AlsaConfig> config_;
  snd_pcm_t* pcm_;
  const AudioFormat stream_;
  const Negotiated dev_;
  std::unique_ptr<AudioConverter> converter_;
  Waiter waiter_;
  std::mutex mu_;  // every call on the device
  // Number of stops so far; write() and drain() compare it with the value they began with.
  std::atomic<uint64_t> epoch_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> closed_{false};
  // Starts false because negotiate() leaves the device prepared; stop() and drain() set it after
  // dropping.
  bool need_prepare_ = false;
  bool paused_ = false;
  // Grows over the life of the stream; stop() and drain() do not reset it.
  uint64_t written_ = 0;  // device frames
};

// The device belongs to the capture thread while that runs; start() and stop() touch it only
// before the thread is made and after it is joined, so no lock guards the reads. The sink is
// called on that thread and must not call stop(), which would wait for itself.
class AlsaCapture final : public CaptureStream {
 public:
  AlsaCapture(std::shared_ptr<AlsaConfig> config, snd_pcm_t* pcm, const AudioFormat& stream,
              const Negotiated& n, CaptureSink sink)
      : config_(std::move(config)), pcm_(pcm), stream_(stream), dev_(n), sink_(std::move(sink)) {}
  ~AlsaCapture() override {
    // The thread must be gone before the handle it reads from is closed.
    stop();
    snd_pcm_close(pcm_);
  }

  bool init(std::string* error) {
    if (!waiter_.init(pcm_)) {
      *error = "the device gives no descriptors to wait on";
      return false;
    }
    if (!(dev_.device == stream_)) {
      // The direction is the reverse of playback: from the device's format to the stream's.
      converter_ = AudioConverter::create(dev_.device, stream_);
      if (!converter_) {
        *error = "no conversion from " + describe(dev_.device) + " to " + describe(stream_);
        return false;
      }
    }
    return true;
  }

  bool start() override {
    std::lock_guard g(control_);
    if (thread_.joinable()) return true;
    // Needed for a start after stop(), whose drop leaves the device unprepared.
    int rc = snd_pcm_prepare(pcm_);
    if (rc == 0) rc = snd_pcm_start(pcm_);
    if (rc < 0) {
      log_warning(kTag, "sound input: %s", snd_strerror(rc));
      return false;
    }
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
  }

  void stop() override {
    std::lock_guard g(control_);
    if (!thread_.joinable()) return;
    // Set before the wake-up, so the thread finds it when its wait ends; otherwise it could go
    // back to waiting, for up to 200 ms.
    stop_ = true;
    waiter_.wake();
    thread_.join();
    snd_pcm_drop(pcm_);
  }

 private:
  void run() {
    const uint32_t block = dev_.device.bytes_per_frame();
    std::vector<uint8_t> raw(dev_.period * block), converted;
    while (!stop_) {
      // Returns what is there, which may be less than a period, so only r frames are passed on.
      const snd_pcm_sframes_t r = snd_pcm_readi(pcm_, raw.data(), dev_.period);
      if (r > 0) {
        const std::span<const uint8_t> got(raw.data(), static_cast<size_t>(r) * block);
        if (converter_) {
          converted.clear();
          converter_->convert(got, converted);
          sink_(converted.data(), converted.size());
        } else {
          sink_(got.data(), got.size());
        }
        continue;
      }
      if (r == 0 || r == -EAGAIN) {
        waiter_.wait(true, 200);
        continue;
      }
      // An overrun (the buffers came back too late) loses sound; recording goes on.
      if (snd_pcm_recover(pcm_, static_cast<int>(r), 1) < 0 || snd_pcm_start(pcm_) < 0) {
        // Failing to start is harmless when the device never stopped, as after an interrupted
        // call. Recording ends only if it is really not running.
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
          log_warning(kTag, "sound input stopped: %s", snd_strerror(static_cast<int>(r)));
          return;
        }
      }
    }
  }

  std::shared_ptr<AlsaConfig> config_;
  snd_pcm_t* pcm_;
  const AudioFormat stream_;
  const Negotiated dev_;
  CaptureSink sink_;
  std::unique_ptr<AudioConverter> converter_;
  Waiter waiter_;
  std::mutex control_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// The handler is global to the process, so it is set once however many devices are opened.
void quiet_alsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(alsa_message); });
}

// Two kinds of null differ here: an object whose `top` is null means the system's configuration,
// while a null pointer means the text failed to load. A tree built halfway is freed with the
// object.
std::shared_ptr<AlsaConfig> load_alsa_config(const sound::AlsaSettings& settings,
                                             std::string* error) {
  auto config = std::make_shared<AlsaConfig>();
  if (settings.config.empty()) return config;
  snd_input_t* in = nullptr;
  int rc = snd_config_top(&config->top);
  if (rc == 0)
    rc = snd_input_buffer_open(&in, settings.config.data(),
                               static_cast<ssize_t>(settings.config.size()));
  if (rc == 0) {
    rc = snd_config_load(config->top, in);
    snd_input_close(in);
  }
  if (rc < 0) {
    if (error) *error = alsa_error("the ALSA configuration in the settings does not load", rc);
    return nullptr;
  }
  return config;
}

// `config` itself must not be null. The caller owns the returned handle.
snd_pcm_t* open_alsa_pcm(const std::shared_ptr<AlsaConfig>& config, const std::string& name,
                         snd_pcm_stream_t stream, std::string* error) {
  quiet_alsa();
  snd_pcm_t* pcm = nullptr;
  const int rc = config->top
                     ? snd_pcm_open_lconf(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK, config->top)
                     : snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
  if (rc < 0) {
    if (error) *error = alsa_error("the ALSA device \"" + name + "\" cannot be opened", rc);
    return nullptr;
  }
  return pcm;
}

// For 44,100, stereo, 16 bits: 2 * 4 + 2 + 1 = 11, and 1 << 11 is 0x800, WAVE_FORMAT_4S16.
// Anything without a bit gives 0, which changes nothing when combined with others.
uint32_t format_bit(uint32_t rate, uint16_t channels, uint16_t bits) {
  int group;
  switch (rate) {
    case 11025: group = 0; break;
    case 22050: group = 1; break;
    case 44100: group = 2; break;
    case 48000: group = 3; break;
    case 96000: group = 4; break;
    default: return 0;
  }
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return 0;
  // Four bits per rate: mono 8, stereo 8, mono 16, stereo 16.
  return 1u << (group * 4 + (bits == 16 ? 2 : 0) + (channels == 2 ? 1 : 0));
}

// Lists the one configured device, or nothing when it cannot be opened, for example while another
// program holds it. The bits tell what the device takes by itself; open_alsa_capture() converts,
// so it may also succeed for a format whose bit is missing.
std::vector<DeviceInfo> alsa_capture_devices(const sound::AlsaSettings& settings) {
  auto config = load_alsa_config(settings, nullptr);
  if (!config) return {};
  snd_pcm_t* pcm = open_alsa_pcm(config, settings.capture, SND_PCM_STREAM_CAPTURE, nullptr);
  if (!pcm) return {};
  DeviceInfo info;
  info.name = settings.capture;
  snd_pcm_hw_params_t *any, *hw;
  snd_pcm_hw_params_alloca(&any);
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(pcm, any) >= 0) {
    unsigned max_channels = 2;
    if (snd_pcm_hw_params_get_channels_max(any, &max_channels) == 0)
      info.channels = max_channels >= 2 ? 2 : 1;
    for (uint32_t rate : {11025u, 22050u, 44100u, 48000u, 96000u})
      for (uint16_t channels : {1, 2})
        for (uint16_t bits : {8, 16}) {
          // Starts again from the full range for each combination, since the settings of the
          // previous one have narrowed hw.
          snd_pcm_hw_params_copy(hw, any);
          if (snd_pcm_hw_params_set_rate_resample(pcm, hw, 0) == 0 &&
              snd_pcm_hw_params_set_format(
                  pcm, hw, bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16) == 0 &&
              snd_pcm_hw_params_set_channels(pcm, hw, channels) == 0 &&
              snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) == 0)
            info.formats |= format_bit(rate, channels, bits);
        }
  }
  snd_pcm_close(pcm);
  return {info};
}

std::unique_ptr<CaptureStream> open_alsa_capture(const sound::AlsaSettings& settings,
                                                 const AudioFormat& format, CaptureSink sink,
                                                 std::string* error) {
  auto config = load_alsa_config(settings, error);
  if (!config) return nullptr;
  snd_pcm_t* pcm = open_alsa_pcm(config, settings.capture, SND_PCM_STREAM_CAPTURE, error);
  if (!pcm) return nullptr;
  Negotiated n;
  std::string why;
  // Short periods: a buffer reaches its owner soon after its last sound was recorded.
  if (!negotiate(pcm, format, 200000, 10000, &n, &why)) {
    // Until the stream object exists the handle has to be closed by hand; from then on its
    // destructor does that, also when init() fails.
    snd_pcm_close(pcm);
    if (error) *error = why;
    return nullptr;
  }
  auto stream = std::make_unique<AlsaCapture>(std::move(config), pcm, format, n, std::move(sink));
  if (!stream->init(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  // Nothing is recorded until start() is called.
  return stream;
}

std::unique_ptr<AudioOutput> open_alsa_output(const sound::AlsaSettings& settings,
                                              const AudioFormat& format, std::string* error) {
  auto config = load_alsa_config(settings, error);
  if (!config) return nullptr;
  snd_pcm_t* pcm = open_alsa_pcm(config, settings.playback, SND_PCM_STREAM_PLAYBACK, error);
  if (!pcm) return nullptr;
  Negotiated n;
  std::string why;
  // A buffer of 100 ms in periods of 20 ms. As playback starts at half a buffer, a longer sound is
  // heard after about 50 ms of it has been written, 2,400 frames at 48,000.
  if (!negotiate(pcm, format, 100000, 20000, &n, &why)) {
    snd_pcm_close(pcm);
    if (error) *error = why;
    return nullptr;
  }
  auto out = std::make_unique<AlsaOutput>(std::move(config), pcm, format, n);
  if (!out->init(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return out;
}

}  // namespace platform::media::detail
