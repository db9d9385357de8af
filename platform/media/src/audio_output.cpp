/*
 * Opens a sound output on the backend that the sound settings name, after refusing a format
 * without channels or rate. Each path yields either an output or a reason, and the reason reaches
 * the caller only when no output was opened.
 */
#include "platform/media/audio_output.h"

#include "sound_backend.h"

namespace platform::media {

std::unique_ptr<AudioOutput> open_audio_output(const AudioFormat& format, std::string* error) {
  std::string why;
  std::unique_ptr<AudioOutput> out;
  if (format.channels == 0 || format.rate == 0) {
    why = "no sound in that format";
  } else {
    const sound::Settings settings = sound::read_settings();
    switch (settings.backend) {
      case sound::Backend::None: why = "no sound output device"; break;
      case sound::Backend::Simulated:
        // The simulated backend uses the first listed output; the others are not tried.
        if (settings.outputs.empty())
          why = "no sound output device";
        else if (settings.outputs.front().fail == "open")
          why = "the sound output device is in use";
        else
          out = detail::open_simulated_output(settings.outputs.front(), format, &why);
        break;
      case sound::Backend::Alsa: out = detail::open_alsa_output(settings.alsa, format, &why); break;
    }
  }
  if (!out && error) *error = why;
  return out;
}

}  // namespace platform::media
