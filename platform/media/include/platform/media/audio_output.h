// The sound output device: where whatever plays sound (PlaySound, the graph's sound
// renderer, the MCI devices) writes its sound. A stream is opened in the format its
// source has; when the device plays another format the stream converts (sample type,
// channels and rate), so a writer never cares what the device takes.
//
// Which device: the output of the configured backend (platform/media/sound_settings.h):
// ALSA's playback device, the first simulated output (which plays on platform::clock(),
// so a test's virtual clock drives it, and may keep what it plays in a file), or none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/audio_format.h"

namespace platform::media {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // The format write() takes: the one the stream was opened with.
  virtual const AudioFormat& format() const = 0;
  // Queues sound (whole frames; a partial frame at the end is not taken) and waits while
  // the device's buffer is full. Returns the bytes taken: all of them, or fewer when
  // stop() interrupted the wait or the device failed (failed() then tells).
  virtual size_t write(const void* data, size_t bytes) = 0;
  // Waits until everything written has been played, or until stop().
  virtual void drain() = 0;
  // Drops whatever is queued and ends a waiting write or drain; returns at once. The
  // stream can be written again afterwards.
  virtual void stop() = 0;
  // Ends the stream for good, from any thread: what is queued is dropped, a waiting
  // write or drain ends, and every later write or drain returns at once. (A stop() can
  // come before the writer's next write begins and so miss it; close() cannot.)
  virtual void close() = 0;
  // Holds the sound where it is (true) or goes on (false).
  virtual void pause(bool paused) = 0;
  // Frames of the stream played so far.
  virtual uint64_t played_frames() = 0;
  // True once the device has failed (unplugged, the sound server went away, ...).
  virtual bool failed() const = 0;
};

// Opens a stream on the output device. nullptr, with the reason in *error, when there is
// no output device or it cannot play the format at all. Never waits for a device that
// another program holds.
std::unique_ptr<AudioOutput> open_audio_output(const AudioFormat& format,
                                               std::string* error = nullptr);

}  // namespace platform::media
