/*
 * A worker thread opens the output, pulls chunks from the source and writes them, while stop()
 * reaches it through quit_ and the mu_-guarded out_.
 */
#include "pcm_feeder.h"

#include <vector>

#include "platform/media/audio_output.h"

namespace platform::media::detail {

void PcmFeeder::start(const AudioFormat& format, int chunk, Source source) {
  stop();
  quit_ = false;
  failed_ = false;
  worker_ = std::thread([this, format, chunk, source = std::move(source)]() mutable {
    run(format, chunk, std::move(source));
  });
}

void PcmFeeder::stop() {
  if (!worker_.joinable()) return;
  // Set before taking mu_: the worker tests it under that lock before publishing out_, so either
  // stop() finds an output to close or the worker returns.
  quit_ = true;
  {
    std::lock_guard g(mu_);
    if (out_) out_->close();  // ends a write or drain waiting on the device
  }
  worker_.join();
}

void PcmFeeder::run(AudioFormat format, int chunk, Source source) {
  std::string why;
  auto out = open_audio_output(format, &why);
  if (!out) return;
  {
    std::lock_guard g(mu_);
    if (quit_) return;
    out_ = out.get();
  }
  std::vector<uint8_t> buf(static_cast<size_t>(chunk) * format.bytes_per_frame());
  bool ok = true;
  while (!quit_) {
    const int n = source(buf.data(), chunk);
    if (n == kAgain) continue;
    if (n == kEnd) {
      out->drain();
      ok = !out->failed();
      break;
    }
    if (n < 0) {
      ok = false;
      break;
    }
    const size_t bytes = static_cast<size_t>(n) * format.bytes_per_frame();
    // A short write alone is no fault: after a stop, the loop ends on quit_.
    if (out->write(buf.data(), bytes) < bytes && out->failed()) {
      ok = false;
      break;
    }
  }
  source = nullptr;  // the source's own clean-up, on this thread
  {
    std::lock_guard g(mu_);
    // Cleared before out is destroyed, so stop() cannot close a dead output.
    out_ = nullptr;
  }
  out->close();
  if (!ok && !quit_) {
    failed_ = true;
    on_failed_();
  }
}

}  // namespace platform::media::detail
