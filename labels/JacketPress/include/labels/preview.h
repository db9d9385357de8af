// The template's picture as the Select label dialog previews it: the Windows metafile that
// the template's companion file carries, drawn with the label's proportions.
#pragma once

#include <string_view>

#include "platform/cstring.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/types.h"

class preview_picture {
 public:
  preview_picture() = default;
  ~preview_picture() { free_picture(); }
  preview_picture(const preview_picture&) = delete;
  preview_picture& operator=(const preview_picture&) = delete;

  // Reads the picture and the label's width and height from a companion file. True when
  // the file was read, also when it holds no picture (the previous one then stays).
  bool load_picture(const CString& path);
  // The same over the file's bytes.
  void load_bytes(std::string_view bytes);
  // Plays the picture into the largest rectangle of the label's proportions centred in
  // `rect`, which is set to it; false without a picture or a size to draw it at.
  bool draw_picture(HDC dc, RECT& rect) const;
  void free_picture();
  bool has_picture() const { return picture_ != nullptr; }

 private:
  HENHMETAFILE picture_ = nullptr;
  float height_ = 0;
  float width_ = 0;
};
