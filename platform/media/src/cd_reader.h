// A disc read through libcdio: an optical drive's device (/dev/sr0) or a CD image (a
// cue sheet and its bin file, ...). Gives the table of contents in the drive layer's own
// terms and reads audio sectors digitally with error correction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/drives.h"

namespace platform::media::detail {

constexpr int kAudioSectorBytes = 2352;  // 1/75 s of 44.1 kHz 16-bit stereo

class CdReader {
 public:
  // nullptr, with the reason in `why`, when there is no readable disc at `source`.
  static std::unique_ptr<CdReader> open(const std::string& source, std::string* why);
  virtual ~CdReader() = default;

  // The tracks and lead-out; addresses are absolute (the first track usually at 150).
  virtual const DiscDescriptor& descriptor() const = 0;
  // Reads up to `count` audio sectors from the absolute address `address` into `dst`
  // (little-endian 16-bit stereo). Returns the sectors read: fewer at the lead-out,
  // -1 when the medium cannot be read any more (removed, damaged beyond correction).
  virtual int read_audio(uint32_t address, int count, uint8_t* dst) = 0;
};

// The optical drives of the machine (such as "/dev/sr0"), each once, in the order the
// system lists them.
std::vector<std::string> machine_cd_devices();
// What the drive layer takes for the machine's list: a test's list; null: the above.
using DriveLister = std::function<std::vector<std::string>()>;
void set_drive_lister(DriveLister lister);

}  // namespace platform::media::detail
