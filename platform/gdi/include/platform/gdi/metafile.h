// Windows metafiles: the 16-bit record format, plain or behind the 22-byte placeable
// header, read into a checked picture and played through the drawing calls.
//
// Reading checks the whole file before anything is drawn: the header's size (in 16-bit
// words) must fit the bytes given, and every record must fit inside it, so playing never
// reads past the data. A record whose parameters are too short for its kind, and any record
// kind that is not drawn here, is skipped.
//
// Playing maps the picture's frame (the placeable header's bounding box, otherwise the
// window the metafile sets up first) onto the target rectangle, stretching it to fill the
// rectangle; the caller picks a rectangle with the picture's proportions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/types.h"

struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;

struct METAFILEPICT {
  LONG mm = MM_ANISOTROPIC;
  LONG xExt = 0;
  LONG yExt = 0;
  void* hMF = nullptr;
};

// A picture from Windows metafile bytes (plain, or placeable); null when the bytes are not a
// well-formed metafile. The reference DC and picture information are accepted and unused.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference,
                                const METAFILEPICT* info);
// Plays the picture stretched into `rect` (logical units of `dc`). The DC's objects, colours,
// modes and mapping are as before afterwards.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE picture, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE picture);

namespace platform::gdi {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

// Live pictures (for leak checks in tests).
size_t live_metafiles();

}  // namespace platform::gdi
