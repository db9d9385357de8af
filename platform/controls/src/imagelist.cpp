// Image lists: pictures of one size kept as 32-bit pixels with a transparency mask (alpha 0
// where transparent), drawn transparent, on a background colour, or blended with a colour.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/listview.h"
#include "platform/gdi.h"

// Holds the pictures of one list and is what an HIMAGELIST points to. Bitmaps and icons are turned
// into surfaces of exactly cx by cy before they are stored, and a transparent pixel is marked by
// alpha 0 with its colour left in place. Drawing works on a copy: overlay first, then either the
// mask picture or blending and background, then the DC. The drawing code relies on the equal
// sizes, since it lays pictures over each other by pixel index.
struct ImageListData {
  int cx = 0, cy = 0;
  UINT flags = 0;
  // CLR_NONE means no background: transparent pixels stay transparent when drawn.
  COLORREF bk = CLR_NONE;
  std::vector<platform::gdi::Surface> images;
  // The image index for each overlay number, -1 where none is set. Slot 0 stays unused, because
  // number 0 in a drawing style means no overlay.
  int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

namespace platform::controls::imagelist {
namespace {

using platform::gdi::Surface;

// COLORREF (0x00BBGGRR) and surface pixels (0xAARRGGBB) both ways.
uint32_t pixel_of(COLORREF c) {
  // Red and blue change places: the COLORREF 0x00302010 becomes 0xFF102030. The result is opaque.
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The common check before an index is used; it also takes a null list and negative indexes.
bool valid(HIMAGELIST himl, int i) {
  return himl && i >= 0 && static_cast<size_t>(i) < himl->images.size();
}

// The strip's images, `cx` wide each (a strip narrower than one image gives none).
std::vector<Surface> cut(const ImageListData& l, const Surface& strip) {
  std::vector<Surface> out;
  // Only whole images are taken. A strip 50 wide with cx 16 gives three, at 0, 16 and 32, and its
  // last two columns are dropped. The loop ends only because ImageList_Create refuses a cx of 0 or
  // less.
  for (int x = 0; x + l.cx <= strip.width; x += l.cx) {
    Surface s;
    s.width = l.cx;
    s.height = l.cy;
    s.pixels.assign(static_cast<size_t>(l.cx) * static_cast<size_t>(l.cy),
                    0);  // rows past the strip: clear
    for (int y = 0; y < std::min(l.cy, strip.height); ++y)
      std::copy_n(&strip.pixels[static_cast<size_t>(y) * static_cast<size_t>(strip.width) +
                                static_cast<size_t>(x)],
                  l.cx, &s.pixels[static_cast<size_t>(y) * static_cast<size_t>(l.cx)]);
    out.push_back(std::move(s));
  }
  return out;
}

// The images of `image`, transparent where `mask` (white there) says so.
bool strip_of(const ImageListData& l, HBITMAP image, HBITMAP mask, std::vector<Surface>& out) {
  Surface strip;
  if (!image || !platform::gdi::surface_from_bitmap(image, strip)) return false;
  // A mask counts only for lists created with ILC_MASK; for others it is ignored without an error.
  if (mask && (l.flags & ILC_MASK)) {
    Surface m;
    if (!platform::gdi::surface_from_bitmap(mask, m)) return false;
    // Strip and mask may differ in size, so only their common area is masked. Any mask pixel that
    // is not black clears the alpha and keeps the colour.
    for (int y = 0; y < std::min(strip.height, m.height); ++y)
      for (int x = 0; x < std::min(strip.width, m.width); ++x)
        if ((m.at(x, y) & 0xFFFFFF) != 0)
          strip.pixels[static_cast<size_t>(y) * static_cast<size_t>(strip.width) +
                       static_cast<size_t>(x)] &= 0x00FFFFFF;
  }
  out = cut(l, strip);
  return true;
}

// The picture scaled to the list's size (nearest pixel).
Surface fitted(const ImageListData& l, const Surface& s) {
  if (s.width == l.cx && s.height == l.cy) return s;
  Surface out;
  out.width = l.cx;
  out.height = l.cy;
  out.pixels.resize(static_cast<size_t>(l.cx) * static_cast<size_t>(l.cy));
  for (int y = 0; y < l.cy; ++y)
    for (int x = 0; x < l.cx; ++x)
      out.pixels[static_cast<size_t>(y * l.cx + x)] = s.at(x * s.width / l.cx, y * s.height / l.cy);
  return out;
}

// Mixes each colour channel by itself and keeps p's alpha. One part of c with channel values 100
// and 200 gives (100 * 3 + 200) / 4 = 125.
uint32_t blend(uint32_t p, uint32_t c, int parts_of_c) {  // parts_of_c quarters of c
  auto ch = [&](int shift) {
    uint32_t a = (p >> shift) & 0xFF, b = (c >> shift) & 0xFF;
    return ((a * static_cast<uint32_t>(4 - parts_of_c) + b * static_cast<uint32_t>(parts_of_c)) / 4)
           << shift;
  };
  return (p & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

}  // namespace
}  // namespace platform::controls::imagelist

using namespace platform::controls::imagelist;
using platform::gdi::Surface;

// The pictures' size is fixed here for the life of the list. `initial` only reserves room; the
// count starts at 0. The caller ends the list with ImageList_Destroy.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto* l = new ImageListData;
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->images.reserve(static_cast<size_t>(std::max(0, initial)));
  return l;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  if (!himl) return FALSE;
  delete himl;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  return himl ? static_cast<int>(himl->images.size()) : 0;
}

// Adds as many images as the strip holds and returns the index of the first: two added to a list
// of three return 3. They are built apart first, so a failure leaves the list as it was.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
  std::vector<Surface> more;
  if (!himl || !strip_of(*himl, image, mask, more) || more.empty()) return -1;
  int first = static_cast<int>(himl->images.size());
  for (Surface& s : more) himl->images.push_back(std::move(s));
  return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask) {
  std::vector<Surface> more;
  if (!himl || !strip_of(*himl, image, nullptr, more) || more.empty()) return -1;
  int first = static_cast<int>(himl->images.size());
  // Only the colour bits are compared, so a pixel's alpha does not keep it from matching. With
  // CLR_NONE no colour is made transparent.
  uint32_t key = pixel_of(mask) & 0x00FFFFFF;
  for (Surface& s : more) {
    if (mask != CLR_NONE)
      for (uint32_t& p : s.pixels)
        if ((p & 0x00FFFFFF) == key) p &= 0x00FFFFFF;
    himl->images.push_back(std::move(s));
  }
  return first;
}

// Index -1 appends, a valid index replaces that picture; either way the icon is scaled to the
// list's size and the index used is returned.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
  Surface pic;
  if (!himl || (i != -1 && !valid(himl, i)) || !platform::ui::icon_picture(icon, pic)) return -1;
  Surface s = fitted(*himl, pic);
  if (i == -1) {
    himl->images.push_back(std::move(s));
    return static_cast<int>(himl->images.size()) - 1;
  }
  himl->images[static_cast<size_t>(i)] = std::move(s);
  return i;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
  std::vector<Surface> more;
  if (!valid(himl, i) || !strip_of(*himl, image, mask, more) || more.empty()) return FALSE;
  // Only the first image of the strip is used, however many it holds.
  himl->images[static_cast<size_t>(i)] = std::move(more.front());
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  if (!himl) return FALSE;
  if (i == -1) {
    himl->images.clear();
    return TRUE;
  }
  if (!valid(himl, i)) return FALSE;
  himl->images.erase(himl->images.begin() + i);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  if (!himl) return FALSE;
  if (cx) *cx = himl->cx;
  if (cy) *cy = himl->cy;
  return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
  if (!valid(himl, i) || !info) return FALSE;
  *info = IMAGEINFO{};
  info->rcImage = RECT{0, 0, himl->cx, himl->cy};
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
  if (!himl) return CLR_NONE;
  return std::exchange(himl->bk, bk);
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) { return himl ? himl->bk : CLR_NONE; }

// An overlay is an image of this same list, known by a number from 1 to 15, the range that fits
// the style's overlay bits.
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay) {
  if (!valid(himl, image) || overlay < 1 || overlay > 15) return FALSE;
  himl->overlays[overlay] = image;
  return TRUE;
}

// Sizes of 0 mean the whole image, and CLR_DEFAULT means the list's own background and the system
// highlight colour for blending.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int cx, int cy, COLORREF bk,
                      COLORREF fg, UINT style) {
  if (!valid(himl, i) || !dc) return FALSE;
  // A copy, so overlay, blending and background do not change the stored picture.
  Surface pic = himl->images[static_cast<size_t>(i)];
  // the overlay's opaque pixels over the picture
  if (UINT n = (style & ILD_OVERLAYMASK) >> 8; n && valid(himl, himl->overlays[n])) {
    const Surface& over = himl->images[static_cast<size_t>(himl->overlays[n])];
    for (size_t p = 0; p < pic.pixels.size(); ++p)
      if (over.pixels[p] >> 24) pic.pixels[p] = over.pixels[p];
  }
  if (style & ILD_MASK) {
    // Draws the mask instead of the picture, opaque as black and transparent as white, the same
    // sense that incoming masks have.
    for (uint32_t& p : pic.pixels) p = (p >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
  } else {
    // Blending comes before the background is filled in, while alpha still tells the picture's
    // pixels apart, so the background is not tinted. ILD_BLEND50 wins if both bits are set.
    int quarters = (style & ILD_BLEND50) ? 2 : (style & ILD_BLEND25) ? 1 : 0;
    if (quarters && fg != CLR_NONE) {
      uint32_t c = pixel_of(fg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : fg);
      for (uint32_t& p : pic.pixels)
        if (p >> 24) p = blend(p, c, quarters);
    }
    COLORREF back = bk == CLR_DEFAULT ? himl->bk : bk;
    if (!(style & ILD_TRANSPARENT) && back != CLR_NONE) {
      uint32_t b = pixel_of(back);
      for (uint32_t& p : pic.pixels)
        if (!(p >> 24)) p = b;
    }
  }
  // A given size can only crop: 40 asked of a 16 wide list still draws 16.
  int w = cx > 0 ? std::min(cx, himl->cx) : himl->cx;
  int h = cy > 0 ? std::min(cy, himl->cy) : himl->cy;
  return platform::gdi::draw_surface(dc, x, y, w, h, pic, 0, 0, w, h);
}

HIMAGELIST ImageList_LoadBitmap(const char* module, const char* name, int cx, int grow,
                                COLORREF mask) {
  HBITMAP strip = LoadBitmap(module, name);
  if (!strip) return nullptr;
  // The bitmap's height becomes the image height, while the caller gives the width of one image in
  // the strip.
  BITMAP bm{};
  GetObject(strip, sizeof bm, &bm);
  HIMAGELIST l =
      ImageList_Create(cx, bm.bmHeight, mask == CLR_NONE ? ILC_COLOR : ILC_MASK, 0, grow);
  if (l && ImageList_AddMasked(l, strip, mask) < 0) {
    ImageList_Destroy(l);
    l = nullptr;
  }
  // The list has its own copy of the pixels, so the bitmap is freed whether or not adding worked.
  DeleteObject(strip);
  return l;
}

namespace platform::controls {

// Hands out a copy, which later changes to the list do not touch; `out` is left alone when the
// index is bad.
bool image_list_picture(HIMAGELIST himl, int i, platform::gdi::Surface& out) {
  if (!imagelist::valid(himl, i)) return false;
  out = himl->images[static_cast<size_t>(i)];
  return true;
}

}  // namespace platform::controls
