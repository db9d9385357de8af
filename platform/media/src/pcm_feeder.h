// A thread that feeds sound made on the fly (a synthesizer, a disc read) to the sound
// output device, as fast as the device takes it, until the source ends, the feed is
// stopped or the device fails. The devices that make sound while a timeline plays use
// one each.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/media/audio_format.h"

namespace platform::media {
class AudioOutput;
}

namespace platform::media::detail {

class PcmFeeder {
 public:
  // What a source answers besides a count of frames.
  static constexpr int kAgain = 0;   // nothing to play yet: ask again
  static constexpr int kEnd = -1;    // the sound is over: the device plays what it holds
  static constexpr int kFault = -2;  // the sound cannot be made any more: the feed fails
  // Fills up to `frames` frames at `dst` and returns how many, or one of the values above.
  // Called on the feeder's thread only; destroyed there when the feed ends.
  using Source = std::function<int(void* dst, int frames)>;

  // `failed` is called from the feeder's thread, holding no lock, when a feed fails
  // (the device failed, or the source answered kFault) without having been stopped.
  explicit PcmFeeder(std::function<void()> failed) : on_failed_(std::move(failed)) {}
  ~PcmFeeder() { stop(); }
  PcmFeeder(const PcmFeeder&) = delete;
  PcmFeeder& operator=(const PcmFeeder&) = delete;

  // Starts feeding `source` in `format`, `chunk` frames at a time; a feed in progress
  // ends first. Without an output device the feed ends at once, silently: the caller
  // keeps its time without sound.
  void start(const AudioFormat& format, int chunk, Source source);
  // Ends a feed at once (what the device still holds is dropped) and waits for its
  // thread. Never waits on the device.
  void stop();
  // True once the last feed failed (until the next start).
  bool failed() const { return failed_; }

 private:
  void run(AudioFormat format, int chunk, Source source);

  std::function<void()> on_failed_;
  std::thread worker_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> failed_{false};
  std::mutex mu_;
  AudioOutput* out_ = nullptr;  // the output of the feed in progress, under mu_
};

}  // namespace platform::media::detail
