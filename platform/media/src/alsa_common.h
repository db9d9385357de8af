// What the ALSA backends share: opening a device by name, in the system's configuration
// or in the one the settings give.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <string>

#include "platform/media/sound_settings.h"

namespace platform::media::detail {

// Routes ALSA's own diagnostics to the log (debug level) instead of stderr.
void quiet_alsa();

// A configuration made from the settings' text; null for the system's.
struct AlsaConfig {
  snd_config_t* top = nullptr;
  ~AlsaConfig() {
    if (top) snd_config_delete(top);
  }
};
// nullptr (and *error) when the text does not parse.
std::shared_ptr<AlsaConfig> load_alsa_config(const sound::AlsaSettings& settings,
                                             std::string* error);

// Opens a PCM without waiting for a device that another program holds; it stays in
// non-blocking mode. nullptr and *error on failure.
snd_pcm_t* open_alsa_pcm(const std::shared_ptr<AlsaConfig>& config, const std::string& name,
                         snd_pcm_stream_t stream, std::string* error);

}  // namespace platform::media::detail
