// The image operations over pixman (geometry and composition) and plain loops (the
// per-channel arithmetic pixman has no form for).
#include "ImageOps.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/picture.h"
#include "platform/ui/pictures.h"

namespace {

// A bitmap's pixel memory, as the operations see it.
struct View {
  // Points straight into the DIB section, so a view is good only while its bitmap exists. Null
  // marks a bitmap the operations cannot use.
  uint8_t* bits = nullptr;
  int width = 0, height = 0, stride = 0;
  explicit operator bool() const { return bits != nullptr; }
  // The step to a row is taken in bytes with the stride, and the cast keeps the product from being
  // formed in int.
  uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(bits + ptrdiff_t(y) * stride); }
};

// The common gate of the operations. GetObject fills a whole DIBSECTION only for a DIB section, so
// a null handle or another kind of bitmap comes back as an empty view, which callers test before
// touching pixels.
View view_of(HBITMAP bitmap) {
  DIBSECTION ds;
  if (!bitmap || GetObject(bitmap, sizeof(ds), &ds) != int(sizeof(ds))) return {};
  // row() hands out 32-bit pixels, so any other depth has to be refused here.
  if (ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits) return {};
  return View{static_cast<uint8_t*>(ds.dsBm.bmBits), int(ds.dsBm.bmWidth), int(ds.dsBm.bmHeight),
              int(ds.dsBm.bmWidthBytes)};
}

// A pixman image over the view's memory (no copy). a8r8g8b8 so that all four bytes are
// carried through every operation.
struct Pix {
  pixman_image_t* image = nullptr;
  // A negative w or h means the full width or height. A part of the picture is given by moving the
  // start pointer and keeping the full stride, so pixman takes the part's border for the picture's
  // border.
  Pix(const View& v, int x = 0, int y = 0, int w = -1, int h = -1) {
    if (w < 0) w = v.width;
    if (h < 0) h = v.height;
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, v.row(y) + x, v.stride);
  }
  // Releases pixman's own record only; the pixels belong to the bitmap.
  ~Pix() {
    if (image) pixman_image_unref(image);
  }
  Pix(const Pix&) = delete;
  Pix& operator=(const Pix&) = delete;
};

// A bitmap deleted at the end of the scope.
struct TempBitmap {
  HBITMAP h;
  // h is null when the size is below 1 or the creation fails; view_of then turns it into an empty
  // view.
  TempBitmap(int w, int h_) : h(CreateDib32(w, h_)) {}
  ~TempBitmap() {
    if (h) DeleteObject(h);
  }
  TempBitmap(const TempBitmap&) = delete;
  TempBitmap& operator=(const TempBitmap&) = delete;
};

// Applies `fn(dst_row, src_rows..., count)` over the common part of the views.
template <typename Fn>
int per_row(HBITMAP dst, HBITMAP a, HBITMAP b, Fn fn) {
  // Without a second source, vb repeats va: it then neither fails the check nor narrows the common
  // size, and fn ignores its third row.
  View d = view_of(dst), va = view_of(a), vb = b ? view_of(b) : va;
  if (!d || !va || !vb) return 0;
  const int w = std::min({d.width, va.width, vb.width});
  const int h = std::min({d.height, va.height, vb.height});
  // dst may be one of the sources as long as fn computes pixel x from the sources' pixel x alone.
  for (int y = 0; y < h; ++y) fn(d.row(y), va.row(y), vb.row(y), w);
  return 1;
}

// Each channel of a pixel, its own 8 bits.
constexpr uint32_t kLowBits = 0x01010101u;

// (Σ m[c][k]·v[k]) >> 31 per output channel c, held to 0..255. Rows and columns are in
// memory byte order: blue, green, red, fourth.
using Twist = int64_t[4][4];

// The scale is 2^31 - 1 while apply_twist divides by 2^31, so even a weight of 1.0 falls just
// short of the full value before truncation.
int64_t coefficient(double c) { return int64_t(c * 2147483647.0); }

int apply_twist(HBITMAP dst, HBITMAP src, const Twist& m) {
  return per_row(dst, src, nullptr, [&](uint32_t* d, const uint32_t* s, const uint32_t*, int w) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = s[x];
      // All four channels are taken out before d[x] is written, which lets dst and src be the same
      // bitmap.
      const int64_t v[4] = {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24};
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        // A single product of a weight near 2^31 and a channel up to 255 already exceeds 32 bits,
        // hence the 64-bit sum.
        int64_t sum = m[c][0] * v[0] + m[c][1] * v[1] + m[c][2] * v[2] + m[c][3] * v[3];
        sum >>= 31;
        // Without the clamp a sum outside 0..255 would spill into the neighbouring channels'
        // bytes.
        out |= uint32_t(std::clamp<int64_t>(sum, 0, 255)) << (8 * c);
      }
      d[x] = out;
    }
  });
}

// src pixel centre = transform(dst pixel centre); pixman samples at pixel centres.
int transform_into(const View& d, const View& s, int sx, int sy, int sw, int sh,
                   const pixman_f_transform& ft, int interpolation, pixman_repeat_t repeat) {
  // The source image covers only the given rectangle, so the repeat mode acts at the rectangle's
  // edge and sampling never reaches the pixels around it.
  Pix src(s, sx, sy, sw, sh), dst(d);
  if (!src.image || !dst.image) return 0;
  pixman_transform_t t;
  // pixman works with 16.16 fixed-point matrices; the conversion fails when a coefficient does not
  // fit, and nothing is drawn.
  if (!pixman_transform_from_pixman_f_transform(&t, &ft)) return 0;
  pixman_image_set_transform(src.image, &t);
  pixman_image_set_filter(
      src.image, interpolation == kNearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
      nullptr, 0);
  // PAD repeats the edge pixels for points outside the source, NONE yields zero in all four bytes.
  pixman_image_set_repeat(src.image, repeat);
  pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, d.width,
                           d.height);
  return 1;
}

// The matrix leads from destination to source, so the factors are source size over destination
// size. Stretching 100 columns to 300 gives 1/3: the centre of destination column 1, at 1.5, lands
// on 0.5, the centre of source column 0.
int stretch(const View& d, const View& s, int x, int y, int w, int h, int interpolation) {
  pixman_f_transform ft;
  pixman_f_transform_init_scale(&ft, double(w) / d.width, double(h) / d.height);
  return transform_into(d, s, x, y, w, h, ft, interpolation, PIXMAN_REPEAT_PAD);
}

}  // namespace

HBITMAP CreateDib32(int width, int height, int bits) {
  if (width < 1 || height < 1) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = WORD(bits);
  info.bmiHeader.biCompression = BI_RGB;
  // The DC serves only to create the section, which stays valid after the DC is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  DeleteDC(dc);
  return bitmap;
}

// Checks the header and the block's length against each other before GDI reads any of it, then
// lets GDI convert the pixels to 32 bits.
int ConvertFromDib(const void* packed, size_t size, HBITMAP* bitmap) {
  if (!packed || !bitmap || size < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER header;
  // Copied out because the packed block need not be aligned for a BITMAPINFOHEADER.
  std::memcpy(&header, packed, sizeof(header));
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth < 1 || header.biHeight == 0)
    return 0;
  const int width = header.biWidth,
            height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const int bpp = header.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  // A count of 0 means a full table at 8 bits or fewer: 8 bits give 256 entries, 1024 bytes.
  // Deeper formats then have none.
  size_t colours = header.biClrUsed ? header.biClrUsed : bpp <= 8 ? size_t(1) << bpp : 0;
  if (header.biCompression == BI_BITFIELDS) colours = 3;
  const size_t offset = header.biSize + colours * sizeof(RGBQUAD);
  // DIB rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 units, 16 bytes.
  const size_t row = (size_t(width) * size_t(bpp) + 31) / 32 * 4;
  if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) return 0;
  // offset is compared first, so that size - offset cannot wrap around below zero.
  if (offset > size || row * size_t(height) > size - offset) return 0;
  HBITMAP fresh = CreateDib32(width, height);
  if (!fresh) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fresh);
  const int lines = SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                                      static_cast<const uint8_t*>(packed) + offset,
                                      static_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS);
  // The bitmap must leave the DC before it can be deleted or selected elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  if (lines <= 0) {
    DeleteObject(fresh);
    return 0;
  }
  // The old bitmap goes only once the new one is complete. *bitmap must therefore hold null or a
  // bitmap the caller owns on entry.
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = fresh;
  return 1;
}

// The loaded resource may have any depth, so it is blitted into a fresh 32-bit section that the
// other operations accept.
int LoadBitmapResource(UINT id, HBITMAP* bitmap) {
  if (!bitmap) return 0;
  HBITMAP loaded = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
  if (!loaded) return 0;
  BITMAP bm;
  GetObject(loaded, sizeof(bm), &bm);
  HBITMAP fresh = CreateDib32(bm.bmWidth, bm.bmHeight);
  int ok = 0;
  if (fresh) {
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    HGDIOBJ old_src = SelectObject(src, loaded), old_dst = SelectObject(dst, fresh);
    ok = BitBlt(dst, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY) ? 1 : 0;
    SelectObject(src, old_src);
    SelectObject(dst, old_dst);
    DeleteDC(src);
    DeleteDC(dst);
  }
  DeleteObject(loaded);
  if (!ok) {
    if (fresh) DeleteObject(fresh);
    return 0;
  }
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = fresh;
  return 1;
}

// Opens the file through OLE's picture object and renders it into a new bitmap of the same pixel
// size.
int LoadPictureToBitmap(const char* path, HBITMAP* bitmap) {
  if (!path || !bitmap) return 0;
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::com::bstr_from_utf8(path);
  IDispatch* dispatch = nullptr;
  HRESULT hr = OleLoadPictureFile(name, &dispatch);
  // Frees the path string inside the variant, before the result is tested, so the failing path
  // releases it too.
  VariantClear(&name);
  if (FAILED(hr) || !dispatch) return 0;
  IPicture* picture = nullptr;
  hr = dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture));
  // The picture pointer holds a reference of its own, so the dispatch pointer can go whether or
  // not the query succeeded.
  dispatch->Release();
  if (FAILED(hr) || !picture) return 0;
  OLE_XSIZE_HIMETRIC hm_width = 0;
  OLE_YSIZE_HIMETRIC hm_height = 0;
  picture->get_Width(&hm_width);
  picture->get_Height(&hm_height);
  const int width = platform::gdi::pixels_from_himetric(hm_width);
  const int height = platform::gdi::pixels_from_himetric(hm_height);
  HBITMAP fresh = CreateDib32(width, height);
  if (fresh) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, fresh);
    // HIMETRIC heights count upwards, so the source starts at hm_height and runs by -hm_height;
    // with a positive height the picture would come out upside down.
    picture->Render(dc, 0, 0, width, height, 0, hm_height, hm_width, -hm_height, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  picture->Release();
  if (!fresh) return 0;
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = fresh;
  return 1;
}

int CopyImage(HBITMAP dst, HBITMAP src) {
  return per_row(dst, src, nullptr, [](uint32_t* d, const uint32_t* s, const uint32_t*, int w) {
    // memcpy must not be given overlapping ranges, and a bitmap copied onto itself needs no work.
    if (d != s) std::memcpy(d, s, size_t(w) * 4);
  });
}

int ClearImage(HBITMAP bitmap) {
  View v = view_of(bitmap);
  if (!v) return 0;
  for (int y = 0; y < v.height; ++y) std::memset(v.row(y), 0, size_t(v.width) * 4);
  return 1;
}

int AddImages(HBITMAP dst, HBITMAP a, HBITMAP b) {
  View d = view_of(dst), va = view_of(a), vb = view_of(b);
  if (!d || !va || !vb) return 0;
  const int w = std::min({d.width, va.width, vb.width}),
            h = std::min({d.height, va.height, vb.height});
  // dst = a, then dst += b with saturation; when dst is b, adding a to it is the same sum
  const View& first = d.bits == vb.bits ? vb : va;
  const View& second = d.bits == vb.bits ? va : vb;
  if (d.bits != first.bits)
    for (int y = 0; y < h; ++y) std::memcpy(d.row(y), first.row(y), size_t(w) * 4);
  // Both images are cut to the common w by h, so pixels of dst beyond it keep their values.
  Pix from(second, 0, 0, w, h), to(d, 0, 0, w, h);
  pixman_image_composite32(PIXMAN_OP_ADD, from.image, nullptr, to.image, 0, 0, 0, 0, 0, 0, w, h);
  return 1;
}

int AverageImages(HBITMAP dst, HBITMAP a, HBITMAP b) {
  if (!b) return 0;
  return per_row(dst, a, b, [](uint32_t* d, const uint32_t* pa, const uint32_t* pb, int w) {
    constexpr uint32_t keep = 0x7F7F7F7Fu;
    // Halving before adding holds each sum to 127 + 127 = 254, so no carry reaches the next
    // channel. The mask removes the bit each channel receives from the one above. Values 3 and 1
    // give 1 + 0 = 1.
    for (int x = 0; x < w; ++x) d[x] = ((pa[x] >> 1) & keep) + ((pb[x] >> 1) & keep);
  });
}

int ShiftRight(HBITMAP dst, HBITMAP src, int n) {
  if (n < 0 || n > 8) return 0;
  // For n = 3, 0xFF >> 3 is 0x1F and the mask 0x1F1F1F1F, which clears the bits shifted in from
  // the channel above.
  const uint32_t keep = (0xFFu >> n) * kLowBits;
  return per_row(dst, src, nullptr, [&](uint32_t* d, const uint32_t* s, const uint32_t*, int w) {
    for (int x = 0; x < w; ++x) d[x] = n == 8 ? 0 : (s[x] >> n) & keep;
  });
}

int InvertImage(HBITMAP dst, HBITMAP src) {
  return per_row(dst, src, nullptr, [](uint32_t* d, const uint32_t* s, const uint32_t*, int w) {
    for (int x = 0; x < w; ++x) d[x] = ~s[x];
  });
}

int ToGray(HBITMAP dst, HBITMAP src) {
  // Blue 100, green 200, red 50 weigh 10 + 120 + 15 = 145, and truncation makes it 144 in all
  // three colour channels.
  const int64_t b = coefficient(0.1), g = coefficient(0.6), r = coefficient(0.3);
  const Twist m = {{b, g, r, 0}, {b, g, r, 0}, {b, g, r, 0}, {0, 0, 0, coefficient(1.0)}};
  return apply_twist(dst, src, m);
}

int ToSepia(HBITMAP dst, HBITMAP src) {
  // The rows are the grey weights times 0.6, 0.8 and 1.0, so no sum passes 255. A grey of 200
  // becomes blue 119, green 159, red 199.
  const Twist m = {{coefficient(0.06), coefficient(0.36), coefficient(0.18), 0},
                   {coefficient(0.08), coefficient(0.48), coefficient(0.24), 0},
                   {coefficient(0.1), coefficient(0.6), coefficient(0.3), 0},
                   {0, 0, 0, coefficient(1.0)}};
  return apply_twist(dst, src, m);
}

int ScaleImage(HBITMAP dst, HBITMAP src, double f) {
  // With f = 0.9 a value of 100 becomes 89. Truncation also takes 1 to 0, so repeated scaling ends
  // in full black.
  const int64_t c = coefficient(f);
  const Twist m = {{c, 0, 0, 0}, {0, c, 0, 0}, {0, 0, c, 0}, {0, 0, 0, c}};
  return apply_twist(dst, src, m);
}

// Two passes of running sums, so the cost per pixel does not grow with n.
int Blur(HBITMAP dst, HBITMAP src, int n) {
  if (n <= 1) return CopyImage(dst, src);
  View d = view_of(dst), s = view_of(src);
  if (!d || !s || d.bits == s.bits) return 0;
  const int w = std::min(d.width, s.width), h = std::min(d.height, s.height);
  // n = 3 covers x - 1 .. x + 1; n = 4 covers x - 2 .. x + 1, one more on the low side.
  const int lo = n / 2;  // the window is x - lo .. x - lo + n - 1
  // Horizontal sums per channel (not yet divided), then vertical sums of those: one
  // division per channel, so the mean is rounded once.
  std::vector<uint32_t> rows(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(s.row(y));
    uint32_t* out = &rows[size_t(y) * size_t(w) * 4];
    for (int c = 0; c < 4; ++c) {
      uint32_t sum = 0;
      // The window for x = 0, with positions left of the picture counted as column 0.
      for (int k = -lo; k < n - lo; ++k) sum += in[std::clamp(k, 0, w - 1) * 4 + c];
      for (int x = 0; x < w; ++x) {
        out[x * 4 + c] = sum;
        // Moves the window one column on: for n = 3 at x = 0, column 2 enters and column -1, held
        // to 0, leaves.
        sum += in[std::clamp(x + n - lo, 0, w - 1) * 4 + c];
        sum -= in[std::clamp(x - lo, 0, w - 1) * 4 + c];
      }
    }
  }
  const uint32_t area = uint32_t(n) * uint32_t(n);
  std::vector<uint32_t> col(size_t(w) * 4);
  // The same start for the vertical window: col holds the sum of n rows of horizontal sums for y =
  // 0.
  for (int k = -lo; k < n - lo; ++k) {
    const uint32_t* r = &rows[size_t(std::clamp(k, 0, h - 1)) * size_t(w) * 4];
    for (size_t i = 0; i < col.size(); ++i) col[i] += r[i];
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* out = reinterpret_cast<uint8_t*>(d.row(y));
    // Adding half the area rounds to nearest. For n = 3, a sum of 103 gives 107 / 9 = 11 and 104
    // gives 108 / 9 = 12.
    for (size_t i = 0; i < col.size(); ++i) out[i] = uint8_t((col[i] + area / 2) / area);
    const uint32_t* add = &rows[size_t(std::clamp(y + n - lo, 0, h - 1)) * size_t(w) * 4];
    const uint32_t* sub = &rows[size_t(std::clamp(y - lo, 0, h - 1)) * size_t(w) * 4];
    // The difference may wrap below zero in unsigned arithmetic, but the addition wraps back and
    // col stays exact.
    for (size_t i = 0; i < col.size(); ++i) col[i] += add[i] - sub[i];
  }
  return 1;
}

int ResizeImage(HBITMAP dst, HBITMAP src, int interpolation) {
  View d = view_of(dst), s = view_of(src);
  if (!d || !s) return 0;
  if (d.bits == s.bits) return 1;
  // Equal sizes are copied exactly, without passing through a filter.
  if (d.width == s.width && d.height == s.height) return CopyImage(dst, src);
  return stretch(d, s, 0, 0, s.width, s.height, interpolation);
}

int RotateBitmap(HBITMAP dst, HBITMAP src, double angle, int interpolation) {
  View d = view_of(dst), s = view_of(src);
  if (!d || !s || d.bits == s.bits) return 0;
  // destination point p comes from source point R(−angle)·(p − c) + c; y runs upwards on
  // screen, so a positive angle turns counter-clockwise there
  const double cx = s.width * 0.5, cy = s.height * 0.5;
  pixman_f_transform ft;
  // Each call acts after the ones before it: the centre moves to the origin, the turn follows, and
  // the centre moves back. Another order would turn the picture about a corner.
  pixman_f_transform_init_translate(&ft, -cx, -cy);
  const double rad = angle * M_PI / 180.0;
  pixman_f_transform_rotate(&ft, nullptr, std::cos(-rad), std::sin(-rad));
  pixman_f_transform_translate(&ft, nullptr, cx, cy);
  return transform_into(d, s, 0, 0, s.width, s.height, ft, interpolation, PIXMAN_REPEAT_NONE);
}

int ZoomRect(HBITMAP dst, HBITMAP src, int x, int y, int w, int h, int interpolation) {
  View d = view_of(dst), s = view_of(src);
  if (!d || !s || d.bits == s.bits) return 0;
  // w and h are known to be at least 1 here, and comparing x with s.width - w avoids the sum x +
  // w, which could overflow.
  if (w < 1 || h < 1 || x < 0 || y < 0 || x > s.width - w || y > s.height - h) return 0;
  return stretch(d, s, x, y, w, h, interpolation);
}

int ZoomCentre(HBITMAP dst, HBITMAP src, int n, int interpolation) {
  View s = view_of(src);
  if (!s) return 0;
  n = std::max(n, 1);
  // For a width of 300, n = 1 gives margins of 100 and keeps 100 columns; n = 8 gives 30 and keeps
  // 240. A larger n thus zooms more slowly.
  const int a = s.width / (n + 2), b = s.height / (n + 2);
  return ZoomRect(dst, src, a, b, s.width - 2 * a, s.height - 2 * b, interpolation);
}

int Trail(HBITMAP dst, HBITMAP src, double angle, int n, int blur, double f) {
  View d = view_of(dst);
  if (!d) return 0;
  // Rotation, zoom and blur each need a destination other than their source, so the picture passes
  // between two temporaries. dst is written only in the last step and may therefore be src.
  TempBitmap t1(d.width, d.height), t2(d.width, d.height);
  if (!t1.h || !t2.h) return 0;
  RotateBitmap(t2.h, src, angle, kNearest);
  ZoomCentre(t1.h, t2.h, n, kNearest);
  Blur(t2.h, t1.h, blur);
  return ScaleImage(dst, t2.h, f);
}

int AlphaComposite(HBITMAP dst, HBITMAP a, int alphaA, HBITMAP b, int alphaB, int type) {
  if (type != kCompositePlus) return 0;
  View d = view_of(dst), va = view_of(a), vb = view_of(b);
  if (!d || !va || !vb) return 0;
  const int w = std::min({d.width, va.width, vb.width}),
            h = std::min({d.height, va.height, vb.height});
  auto solid = [](int alpha) {
    // Spreads 8 bits over pixman's 16: 255 becomes 0xFFFF, full weight, and 128 becomes 0x8080.
    const uint16_t v = uint16_t(std::clamp(alpha, 0, 255) * 0x101);
    pixman_color_t c{v, v, v, v};
    return pixman_image_create_solid_fill(&c);
  };
  pixman_image_t* ma = solid(alphaA);
  pixman_image_t* mb = solid(alphaB);
  {
    // b·alphaB first into a copy when dst is a, so a is read before it is overwritten
    TempBitmap keep(d.bits == va.bits ? w : 1, d.bits == va.bits ? h : 1);
    // The picture a is read from the copy only when dst is a; otherwise keep is a 1 by 1 dummy.
    View kept = d.bits == va.bits ? view_of(keep.h) : va;
    if (d.bits == va.bits && kept)
      for (int y = 0; y < h; ++y) std::memcpy(kept.row(y), va.row(y), size_t(w) * 4);
    Pix pa(kept, 0, 0, w, h), pb(vb, 0, 0, w, h), pd(d, 0, 0, w, h);
    // The first step overwrites dst with the weighted b, the second adds the weighted a with
    // saturation, so their order cannot be swapped.
    pixman_image_composite32(PIXMAN_OP_SRC, pb.image, mb, pd.image, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_composite32(PIXMAN_OP_ADD, pa.image, ma, pd.image, 0, 0, 0, 0, 0, 0, w, h);
  }
  pixman_image_unref(ma);
  pixman_image_unref(mb);
  return 1;
}

int CrossFade(HBITMAP dst, HBITMAP oldPicture, HBITMAP newPicture, int step, int steps, int type,
              int alpha) {
  if (steps <= 0) return 0;
  // The two weights always sum to alpha. Step 1 of 4 with alpha 255 gives 255 / 4 = 63 to the new
  // picture and 192 to the old.
  const int new_weight = step * alpha / steps;
  return AlphaComposite(dst, newPicture, new_weight, oldPicture, alpha - new_weight, type);
}

int ShiftImage(HBITMAP dst, HBITMAP src, int dx, int dy) {
  View d = view_of(dst), s = view_of(src);
  if (!d || !s || d.bits == s.bits) return 0;
  // A positive dx skips columns of the source, a negative one skips columns of the destination: dx
  // = -3 gives sx = 0 and tx = 3.
  const int sx = std::max(dx, 0), sy = std::max(dy, 0), tx = std::max(-dx, 0),
            ty = std::max(-dy, 0);
  // A shift larger than the picture leaves nothing to copy: the loop does not run for h of 0 or
  // less, and a negative w is held to 0.
  const int w = std::min(s.width - sx, d.width - tx), h = std::min(s.height - sy, d.height - ty);
  for (int y = 0; y < h; ++y)
    std::memcpy(d.row(y + ty) + tx, s.row(y + sy) + sx, size_t(std::max(w, 0)) * 4);
  return 1;
}
