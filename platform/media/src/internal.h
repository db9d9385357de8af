// What the parts of the media library tell each other.
#pragma once

#include <functional>

namespace platform::media::detail {

// Called (in this process) after a disc was inserted or ejected in `letter`.
void add_media_listener(std::function<void(char letter)> listener);
void media_changed(char letter);

}  // namespace platform::media::detail
