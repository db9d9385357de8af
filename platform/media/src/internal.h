// What the parts of the media library tell each other.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/media/drives.h"

namespace platform::media::detail {

// Called (in this process) after a disc was inserted or ejected in `letter`.
void add_media_listener(std::function<void(char letter)> listener);
void media_changed(char letter);

// What an optical drive's device holds: the disc's table of contents, or nullopt without a
// readable disc. Replaced by a test's simulated drive; null: the device is read.
using DiscProbe = std::function<std::optional<DiscDescriptor>(const std::string& device)>;
void set_disc_probe(DiscProbe probe);

}  // namespace platform::media::detail
