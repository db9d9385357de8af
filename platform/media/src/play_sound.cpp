// PlaySound: one sound at a time per process, read from its file while it plays.
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/log.h"
#include "platform/media/audio_output.h"
#include "platform/media/wave.h"
#include "platform/paths.h"
#include "wav_file.h"

namespace platform::media {

namespace {

constexpr DWORD kKnownFlags = SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_FILENAME;

class Player {
 public:
  static Player& get() {
    // Never destroyed: a sound may still play while the process ends; the exit handler
    // stops it before the rest of the process goes.
    static Player* player = [] {
      auto* p = new Player;
      std::atexit([] { Player::get().stop(); });
      return p;
    }();
    return *player;
  }

  BOOL play(LPCSTR name, DWORD flags) {
    std::unique_lock start(start_mu_);
    if (!name) {
      stop_locked();
      return TRUE;
    }
    if ((flags & SND_NOSTOP) && playing()) return FALSE;
    const auto path = platform::path::to_native(name);
    std::string why;
    auto reader = path ? detail::WavReader::open_file(*path, &why) : std::nullopt;
    if (!reader) {
      log_info("sound", "PlaySound %s: %s", name, path ? why.c_str() : "no such path");
      return FALSE;
    }
    stop_locked();
    std::shared_ptr<AudioOutput> out = open_audio_output(reader->format(), &why);
    if (!out) {
      log_info("sound", "PlaySound %s: %s", name, why.c_str());
      return FALSE;
    }
    {
      std::lock_guard g(mu_);
      current_ = out;
    }
    if (flags & SND_ASYNC) {
      worker_ = std::thread([this, r = std::move(*reader), out]() mutable { run(r, out); });
    } else {
      start.unlock();  // a stop from another thread may end it
      run(*reader, out);
    }
    return TRUE;
  }

  void stop() {
    std::lock_guard start(start_mu_);
    stop_locked();
  }

 private:
  bool playing() {
    std::lock_guard g(mu_);
    return current_ != nullptr;
  }
  // Under start_mu_: ends the sound that plays and waits until its device is closed.
  void stop_locked() {
    std::shared_ptr<AudioOutput> out;
    {
      std::lock_guard g(mu_);
      out = current_;
    }
    if (out) out->close();
    if (worker_.joinable()) worker_.join();
  }

  void run(detail::WavReader& reader, std::shared_ptr<AudioOutput>& out) {
    std::vector<uint8_t> chunk;
    bool complete = true;
    for (;;) {
      chunk.clear();
      if (reader.read(chunk, 64 * 1024) == 0) break;
      if (out->write(chunk.data(), chunk.size()) < chunk.size()) {
        complete = false;  // stopped, or the device failed
        break;
      }
    }
    if (complete) out->drain();
    {
      std::lock_guard g(mu_);
      if (current_ == out) current_.reset();
    }
    out.reset();  // the device closes here, on the player's thread
  }

  std::mutex start_mu_;  // one PlaySound call at a time
  std::mutex mu_;        // current_
  std::shared_ptr<AudioOutput> current_;
  std::thread worker_;
};

}  // namespace

}  // namespace platform::media

BOOL PlaySoundA(LPCSTR sound, void*, DWORD flags) {
  if (flags & ~platform::media::kKnownFlags) return FALSE;  // aliases, resources, memory, loops
  return platform::media::Player::get().play(sound, flags);
}
