// The sound backends behind the wave calls and the output device: what a capture or
// playback device offers, and the streams they open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_format.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_settings.h"

namespace platform::media::detail {

// What a device says about itself.
struct DeviceInfo {
  std::string name;
  uint32_t formats = 0;  // WAVE_FORMAT_* bits
  uint16_t channels = 2;
};

// What the owner of a capture stream still wants: bytes until its current buffer is full
// (0 when no buffer waits), and bytes all its waiting buffers can still take.
struct Wanted {
  size_t next = 0;
  size_t room = 0;
};

// Takes recorded sound (in the format the stream was opened with; `data` null asks only
// what is wanted) on the device's own thread. Sound that no buffer takes is lost, as on a
// real device.
using CaptureSink = std::function<Wanted(const uint8_t* data, size_t bytes)>;

class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // Starts recording into the sink; false when the device refuses.
  virtual bool start() = 0;
  // Stops; once it returns the sink is not called again. Idempotent.
  virtual void stop() = 0;
  // The sink wants sound again after it wanted none (a buffer was added).
  virtual void wanted() {}
};

// ---- simulated devices (time on platform::clock()) ----
std::unique_ptr<CaptureStream> open_simulated_capture(const sound::SimulatedDevice& device,
                                                      const AudioFormat& format, CaptureSink sink,
                                                      std::string* error);
std::unique_ptr<AudioOutput> open_simulated_output(const sound::SimulatedDevice& device,
                                                   const AudioFormat& format, std::string* error);

// ---- ALSA ----
// The capture device as it answers now; nothing when it cannot be opened.
std::vector<DeviceInfo> alsa_capture_devices(const sound::AlsaSettings& settings);
std::unique_ptr<CaptureStream> open_alsa_capture(const sound::AlsaSettings& settings,
                                                 const AudioFormat& format, CaptureSink sink,
                                                 std::string* error);
std::unique_ptr<AudioOutput> open_alsa_output(const sound::AlsaSettings& settings,
                                              const AudioFormat& format, std::string* error);

// The WAVE_FORMAT_* bit for a standard rate (11025, 22050, 44100, 48000, 96000),
// channel count (1, 2) and bit depth (8, 16); 0 for any other.
uint32_t format_bit(uint32_t rate, uint16_t channels, uint16_t bits);

}  // namespace platform::media::detail
