// What the player draws of its own: its pictures (the program icon, the mute mark and the
// two mode-button pictures, drawn when the build writes its resource file) and the idle
// picture shown while no disc is open.
#pragma once

#include <string>

#include "ClipTheaterResources.h"
#include "common/PictureFile.h"
#include "platform/cstring.h"
#include "platform/gdi/types.h"

namespace cliptheater {

// String `id` of the program in the current language (English when that language lacks it).
CString LoadText(unsigned id);

// The program icon (32 x 32 and 16 x 16) as an icon resource, and the bitmaps above.
std::string ProgramIconData();
std::string PictureBitmap(unsigned id);

// The idle picture as the bytes of a BMP file: a dark screen with a disc on it, the file
// the player shows as "Monitor.bmp" while no disc is open.
std::string MonitorPictureBmp();

}  // namespace cliptheater
