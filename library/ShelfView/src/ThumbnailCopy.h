// A picture dropped on the cover goes into the thumbnail folder under a new name of its
// own ("QV....jpg", ".bmp" or ".gif"), where the catalogue makes the package's cover
// thumbnails from it.
#pragma once

#include "platform/cstring.h"

namespace shelfview {

// Copies `source` into the folder of "ThumbFolder"; true with the copy's full path. False
// (and nothing left in the folder) when the folder is not set, the copy fails, or the
// source is not a JPEG, BMP or GIF file by its name.
bool CopyToThumbFolder(const CString& source, CString& copy);

}  // namespace shelfview
