// Pictures in tests: a window's capture, and golden pictures kept as PNG files beside the
// tests. With ZENTARO_UPDATE_GOLDENS=1 in the environment a comparison writes the golden
// instead (look at the picture before committing it).
#pragma once

#include <filesystem>
#include <string>

#include "platform/gdi/surface.h"

namespace testkit {

// Compares `picture` with the PNG at `golden`, pixel for pixel (alpha aside); a failure
// names the first differing pixel and writes the picture beside the golden as
// "<name>.actual.png" for looking at.
void expect_golden(const platform::gdi::Surface& picture, const std::filesystem::path& golden);

// Whether goldens are being rewritten in this run.
bool updating_goldens();

}  // namespace testkit
