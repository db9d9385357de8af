#include "midi_synth.h"

#include <fluidsynth.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/media/audio_output.h"

namespace platform::media::detail {
namespace {

constexpr uint32_t kRate = 44100;
constexpr int kChunkFrames = 441;  // 10 ms

// The synthesizer talks through our results, not on standard error.
void quiet_fluidsynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, nullptr, nullptr);
  });
}

class FluidSynth final : public MidiSynth {
 public:
  FluidSynth(std::vector<uint8_t> smf, std::function<void()> failed)
      : smf_(std::move(smf)), on_failed_(std::move(failed)) {}

  ~FluidSynth() override {
    stop();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

  bool load(const std::string& font, std::string* why) {
    settings_ = new_fluid_settings();
    if (!settings_) return *why = "the synthesizer could not start", false;
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return *why = "the synthesizer could not start", false;
    if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED)
      return *why = "the sound font " + font + " could not be read", false;
    return true;
  }

  void play(int64_t from_ms, int64_t to_ms) override {
    stop();
    quit_ = false;
    failed_ = false;
    worker_ = std::thread([this, from_ms, to_ms] { render(from_ms, to_ms); });
  }

  void stop() override {
    if (!worker_.joinable()) return;
    quit_ = true;
    {
      std::lock_guard g(mu_);
      if (out_) out_->close();  // ends a write waiting for room
    }
    worker_.join();
  }

  bool failed() const override { return failed_; }

 private:
  void render(int64_t from_ms, int64_t to_ms) {
    const AudioFormat format{kRate, 2, SampleType::S16};
    std::string why;
    auto out = open_audio_output(format, &why);
    if (!out) return;  // the device keeps time without sound
    {
      std::lock_guard g(mu_);
      if (quit_) return;
      out_ = out.get();
    }
    fluid_synth_system_reset(synth_);
    fluid_player_t* player = new_fluid_player(synth_);
    if (player && fluid_player_add_mem(player, smf_.data(), smf_.size()) == FLUID_OK &&
        fluid_player_play(player) == FLUID_OK) {
      // The player keeps its time in rendered samples: the part before `from` is
      // rendered and dropped, so tempo and program changes on the way take effect.
      const uint64_t skip = static_cast<uint64_t>(from_ms) * kRate / 1000;
      const uint64_t end = static_cast<uint64_t>(to_ms) * kRate / 1000;
      std::vector<int16_t> buf(kChunkFrames * 2);
      uint64_t at = 0;
      bool ok = true;
      while (!quit_ && at < end && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
        const int n =
            static_cast<int>(std::min<uint64_t>(kChunkFrames, (at < skip ? skip : end) - at));
        fluid_synth_write_s16(synth_, n, buf.data(), 0, 2, buf.data(), 1, 2);
        if (at >= skip) {
          const size_t bytes = static_cast<size_t>(n) * format.bytes_per_frame();
          if (out->write(buf.data(), bytes) < bytes && out->failed()) {
            ok = false;
            break;
          }
        }
        at += n;
      }
      if (ok && !quit_) out->drain();
      if (!quit_ && (!ok || out->failed())) {
        failed_ = true;
        on_failed_();
      }
    }
    if (player) {
      fluid_player_stop(player);
      delete_fluid_player(player);
    }
    std::lock_guard g(mu_);
    out_ = nullptr;
    out->close();
  }

  std::vector<uint8_t> smf_;
  std::function<void()> on_failed_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::thread worker_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> failed_{false};
  std::mutex mu_;
  AudioOutput* out_ = nullptr;  // the output of the play in progress, under mu_
};

}  // namespace

std::string gm_sound_font() {
  namespace fs = std::filesystem;
  static const char* const kFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                       "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  std::error_code ec;
  for (const char* f : kFonts)
    if (fs::is_regular_file(f, ec)) return f;
  return {};
}

std::unique_ptr<MidiSynth> MidiSynth::open(std::vector<uint8_t> smf, std::function<void()> failed,
                                           std::string* why) {
  const std::string font = gm_sound_font();
  if (font.empty()) {
    *why = "no General MIDI sound font installed";
    return nullptr;
  }
  quiet_fluidsynth();
  auto synth = std::make_unique<FluidSynth>(std::move(smf), std::move(failed));
  if (!synth->load(font, why)) return nullptr;
  return synth;
}

}  // namespace platform::media::detail
