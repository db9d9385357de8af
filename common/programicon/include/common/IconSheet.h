// A program's icon as a picture to look at: its large and its small picture side by side on
// grey (transparent pixels show the grey), for goldens of the icon.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/ui/pictures.h"

// An empty surface when the icon cannot be loaded in either size.
inline platform::gdi::Surface IconSheet(const char* module, UINT id) {
  platform::gdi::Surface sheet;
  sheet.width = 56;
  sheet.height = 36;
  sheet.pixels.assign(size_t(sheet.width * sheet.height), 0xFFC0C0C0u);
  int left = 2;
  for (int size : {32, 16}) {
    HICON icon =
        static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(id), IMAGE_ICON, size, size, 0));
    platform::gdi::Surface picture;
    const bool ok = icon && platform::ui::icon_picture(icon, picture) && picture.width == size &&
                    picture.height == size;
    if (icon) DestroyIcon(icon);
    if (!ok) return {};
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (picture.at(x, y) >> 24)
          sheet.pixels[size_t((2 + y) * sheet.width + left + x)] = picture.at(x, y);
    left += size + 4;
  }
  return sheet;
}
