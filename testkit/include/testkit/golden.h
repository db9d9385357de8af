// Pictures in tests: a window's capture, and golden pictures kept as PNG files beside the
// tests. With ZENTARO_UPDATE_GOLDENS=1 in the environment a comparison writes the golden
// instead (look at the picture before committing it).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/gdi/surface.h"

namespace testkit {

// Compares `picture` with the PNG at `golden`, pixel for pixel (alpha aside); a failure
// names the first differing pixel and writes the picture beside the golden as
// "<name>.actual.png" for looking at.
void expect_golden(const platform::gdi::Surface& picture, const std::filesystem::path& golden);

// For a picture another process paints: `capture` is taken again (every 50 ms) until its
// picture equals the golden or `timeout` passes, then the last picture is compared as
// above. A window still painting on a loaded machine thus gets its time, and a wrong
// picture still fails. When goldens are being rewritten, it waits instead until three
// captures in a row agree. `capture` returns false while there is nothing to capture.
void expect_golden_when_drawn(const std::function<bool(platform::gdi::Surface&)>& capture,
                              const std::filesystem::path& golden,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Whether goldens are being rewritten in this run.
bool updating_goldens();

}  // namespace testkit
