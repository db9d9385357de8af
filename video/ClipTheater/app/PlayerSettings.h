// The player's settings that several of its window's parts read and write: its own key, the
// bar's "Orvex" key with the "Geometry" block and the picture-enhancement marker's wish.
#pragma once

#include "common/RegistryKey.h"
#include "platform/types.h"

namespace cliptheater {

inline CRegistryKey VideoCdKey() { return CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD"); }
inline CRegistryKey OrvexKey() { return CRegistryKey(kZentaroMaker, "Zentaro", "Orvex"); }

// "iWLX": whether the picture-enhancement marker is wanted; 0 when it cannot be read.
DWORD ReadMarkerWanted();

// The 48 bytes of "Geometry": the current user's, else the machine's (then copied to the
// current user). False when neither can be read. Byte 12 is always on top.
bool ReadGeometry(BYTE (&geometry)[48]);

}  // namespace cliptheater
