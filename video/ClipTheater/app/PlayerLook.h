// What the player draws of its own: its pictures (the program icon, the mute mark and the
// two mode-button pictures, drawn when the build writes its resource file), the idle
// picture shown while no disc is open, and the holder that loads such a picture file and
// renders it.
#pragma once

#include <string>

#include "ClipTheaterResources.h"
#include "platform/cstring.h"
#include "platform/gdi/types.h"

struct IPicture;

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

// A picture file (JPEG, PNG, GIF or BMP) loaded once and rendered stretched into a
// rectangle. A file that cannot be read leaves it empty; rendering then draws nothing.
class CPictureFile {
 public:
  CPictureFile() = default;
  ~CPictureFile();
  CPictureFile(const CPictureFile&) = delete;
  CPictureFile& operator=(const CPictureFile&) = delete;

  // False when the file cannot be opened or is no picture (the previous one is dropped).
  bool Open(const char* path);
  bool IsOpen() const { return m_picture != nullptr; }
  void Render(HDC dc, const RECT& rect) const;

 private:
  IPicture* m_picture = nullptr;
};
