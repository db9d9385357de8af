#include "midi_synth.h"

// Built without a synthesizer: "sequencer" devices keep time without sound.
namespace platform::media::detail {

std::string gm_sound_font() { return {}; }

std::unique_ptr<MidiSynth> MidiSynth::open(std::vector<uint8_t>, std::function<void()>,
                                           std::string* why) {
  *why = "built without a MIDI synthesizer";
  return nullptr;
}

}  // namespace platform::media::detail
