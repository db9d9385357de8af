/*
 * Renders a MIDI file to 16-bit stereo PCM with FluidSynth and feeds it to the sound output.
 * Opening picks an installed sound font and creates one synthesizer that lives as long as the
 * object. Each play hands the feeder a fresh render object, which the feeder calls for chunk after
 * chunk and which makes its own player over the shared file bytes. The synthesizer and the file
 * bytes are shared by successive plays without a lock, so the old feed has to end before a new one
 * starts or the synthesizer is deleted.
 */
#include "midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "pcm_feeder.h"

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
      : smf_(std::move(smf)), feeder_(std::move(failed)) {}

  ~FluidSynth() override {
    // The feed renders through synth_, so it has to end before the synthesizer is deleted. The
    // settings go last because the synthesizer was created from them. Either pointer is null when
    // load() failed early.
    feeder_.stop();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

  bool load(const std::string& font, std::string* why) {
    settings_ = new_fluid_settings();
    if (!settings_) return *why = "the synthesizer could not start", false;
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    // Turns off FluidSynth's own API locking. That holds only while no two threads call the
    // synthesizer at once.
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return *why = "the synthesizer could not start", false;
    if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED)
      return *why = "the sound font " + font + " could not be read", false;
    return true;
  }

  // The synthesizer is only touched by one feed at a time: stop() waits for the last.
  void play(int64_t from_ms, int64_t to_ms) override {
    feeder_.stop();
    feeder_.start(AudioFormat{kRate, 2, SampleType::S16}, kChunkFrames,
                  Render(this, from_ms, to_ms));
  }
  void stop() override { feeder_.stop(); }
  bool failed() const override { return feeder_.failed(); }

 private:
  // One play of the file, made on the feeder's thread. The player keeps its time in
  // rendered samples: the part before `from` is rendered and dropped, so tempo and
  // program changes on the way take effect.
  class Render {
   public:
    // Positions are counted in frames: 1500 ms becomes 1500 * 44100 / 1000 = 66150. Multiplying
    // first keeps the part below a whole second.
    Render(FluidSynth* owner, int64_t from_ms, int64_t to_ms)
        : owner_(owner),
          skip_(static_cast<uint64_t>(from_ms) * kRate / 1000),
          end_(static_cast<uint64_t>(to_ms) * kRate / 1000) {}
    // std::function copies its target: the player is made on first use, so a copy never
    // holds one.
    Render(const Render& o) : owner_(o.owner_), skip_(o.skip_), end_(o.end_) {}
    Render& operator=(const Render&) = delete;
    ~Render() {
      if (!player_) return;
      fluid_player_stop(player_);
      delete_fluid_player(player_);
    }

    int operator()(void* dst, int frames) {
      fluid_synth_t* synth = owner_->synth_;
      if (!player_) {
        // The synthesizer outlives a play, so notes and controller settings left by the last one
        // are cleared before the new player starts.
        fluid_synth_system_reset(synth);
        player_ = new_fluid_player(synth);
        if (!player_ ||
            fluid_player_add_mem(player_, owner_->smf_.data(), owner_->smf_.size()) != FLUID_OK ||
            fluid_player_play(player_) != FLUID_OK)
          return PcmFeeder::kEnd;
      }
      if (at_ >= end_ || fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING)
        return PcmFeeder::kEnd;
      // A chunk is cut so that it does not cross skip_ or end_. With skip_ = 1000 and 441 frames
      // asked, the dropped chunks are 441, 441 and 118 frames, and the first audible one starts
      // exactly at frame 1000.
      const int n =
          static_cast<int>(std::min<uint64_t>(frames, (at_ < skip_ ? skip_ : end_) - at_));
      auto* out = static_cast<int16_t*>(dst);
      // Both channels write into one buffer, left from index 0 and right from index 1, each two
      // samples apart, which interleaves them.
      fluid_synth_write_s16(synth, n, out, 0, 2, out, 1, 2);
      const bool skipped = at_ < skip_;
      at_ += n;
      return skipped ? PcmFeeder::kAgain : n;
    }

   private:
    FluidSynth* owner_;
    uint64_t skip_, end_;
    uint64_t at_ = 0;
    fluid_player_t* player_ = nullptr;
  };

  std::vector<uint8_t> smf_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  PcmFeeder feeder_;
};

}  // namespace

std::string gm_sound_font() {
  namespace fs = std::filesystem;
  static const char* const kFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                       "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  std::error_code ec;
  // The first file found wins. With the error_code overload a path that cannot be examined counts
  // as absent instead of throwing.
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
