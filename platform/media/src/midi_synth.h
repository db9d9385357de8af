// The sound of a "sequencer" device: a Standard MIDI File synthesized with a General
// MIDI sound font and played on the sound output device. Where the synthesizer, the
// font or the output is missing the device keeps time without sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::media::detail {

class MidiSynth {
 public:
  // nullptr, with the reason in `why`, where no synthesizer or no sound font is installed.
  // `failed` is called (from the synthesizer's thread, without any lock) when the output
  // device fails while playing.
  static std::unique_ptr<MidiSynth> open(std::vector<uint8_t> smf, std::function<void()> failed,
                                         std::string* why);
  virtual ~MidiSynth() = default;

  // Plays the file from `from_ms` to `to_ms` (or its last event, whichever comes first)
  // on a thread of its own; a play in progress ends first. Returns at once.
  virtual void play(int64_t from_ms, int64_t to_ms) = 0;
  // Ends a play at once: what the device still holds is dropped.
  virtual void stop() = 0;
  // True once the output device failed during a play (until the next play).
  virtual bool failed() const = 0;
};

// The General MIDI sound font used, or empty where none is installed.
std::string gm_sound_font();

}  // namespace platform::media::detail
