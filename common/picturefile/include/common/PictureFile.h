// A picture file (JPEG, PNG, GIF or BMP) loaded through the picture loader, told in
// pixels and rendered stretched into a rectangle. The video player's idle picture and the
// library's cover art use it.
#pragma once

#include "platform/gdi/types.h"

struct IPicture;

class CPictureFile {
 public:
  CPictureFile() = default;
  ~CPictureFile();
  CPictureFile(const CPictureFile&) = delete;
  CPictureFile& operator=(const CPictureFile&) = delete;

  // False when the file cannot be opened or is no picture; the picture held before stays.
  bool Open(const char* path);
  bool IsOpen() const { return m_picture != nullptr; }
  // The picture's size in pixels of the screen; false without a picture.
  bool GetSize(int* width, int* height) const;
  // Draws the picture stretched into `rect` of `dc`; nothing without a picture.
  void Render(HDC dc, const RECT& rect) const;

 private:
  IPicture* m_picture = nullptr;
};
