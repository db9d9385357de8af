// What the parts of the media library tell each other.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/gdi/types.h"
#include "platform/media/drives.h"

struct IUnknown;

namespace platform::media::detail {

// Called (in this process) after a disc was inserted or ejected in `letter`.
void add_media_listener(std::function<void(char letter)> listener);
void media_changed(char letter);

// What an optical drive's device holds: the disc's table of contents, or nullopt without a
// readable disc. Replaced by a test's simulated drive; null: the device is read.
using DiscProbe = std::function<std::optional<DiscDescriptor>(const std::string& device)>;
void set_disc_probe(DiscProbe probe);

// A graph made by this library tells `listener` of each EC_ERRORABORT reported in it,
// running or not, on the reporting thread and under the graph's event lock: the listener
// must not call the graph. An empty listener ends it. False for no graph of this library.
bool set_graph_listener(IUnknown* graph, std::function<void(LONG code)> listener);
// Paints the last picture a graph showed, letterboxed into `area` of `dc`; false when the
// graph has no video window yet.
bool paint_graph_picture(IUnknown* graph, HDC dc, const RECT& area);

}  // namespace platform::media::detail
