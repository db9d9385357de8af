/*
 * Loads pictures into bitmaps whose pixels can be reached directly, draws them onto one another,
 * and turns grey pictures into masks that are blended in a colour. The loaders and CreateBlank go
 * through MakeSection, which sets up the device context and the pixel memory, and Free undoes it.
 * A mask is a list of horizontal runs; mask drawing and rectangle fills meet in BlendRuns, which
 * keeps to the surface's clip when it writes rows directly. An animation holds masks and a play
 * order, and its timer moves the position and has the parent repaint.
 */
#include "Pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ScreenDefReader.h"
#include "ScreenWnd.h"
#include "platform/classlib/wnd.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/picture.h"
#include "platform/paths.h"

namespace {

// Right and bottom lie outside the rectangle, so equal edges are empty, and so are reversed ones.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet would give reversed edges; they are turned into the zero
  // rectangle.
  if (Empty(r)) r = RECT{};
  return r;
}

// A negative height, which marks a bitmap stored top row first, is refused here; Row depends on
// that. The sides are tested before the product is formed.
bool SizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
         w * h <= kMaxPicturePixels;
}

// The size is found by seeking to the end and held against the limit before memory is taken. An
// empty file succeeds with an empty buffer.
bool ReadFile(const CString& path, std::vector<uint8_t>* out, size_t limit) {
  auto native = platform::path::to_native(path.c_str());
  if (!native) return false;
  std::ifstream in(*native, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<int64_t>(in.tellg());
  if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
  in.seekg(0);
  out->resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out->data()), size);
  return static_cast<bool>(in);
}

// Copies the bytes because a field within a file or pixel row need not be aligned for its type.
template <typename T>
T Get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The screen's capabilities (size and depth).
int ScreenCaps(int index) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const int value = GetDeviceCaps(screen, index);
  DeleteDC(screen);
  return value;
}

// One channel blended toward the colour: d + (c - d) * a / 256, truncated toward zero.
inline int Mix(int d, int c, int a) { return d + (c - d) * a / 256; }

}  // namespace

// Three kinds of answer: a table size, 0 for depths that store colours directly, and -1 for a
// depth that is not supported.
int ColorTableSize(int bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: return -1;
  }
}

// Bytes per row, padded to a multiple of four: 5 pixels at 24 bits are 120 bits, which gives 16
// bytes, one of them padding. The wide type keeps the product from overflowing.
int RowStride(int bits, int width) {
  return static_cast<int>((int64_t{bits} * width + 31) / 32 * 4);
}

// ---- CDibPicture ---------------------------------------------------------------------------

CDibPicture::~CDibPicture() { Free(); }

// Returns to the unloaded state from any stage, half-built ones included, and may be called
// repeatedly.
void CDibPicture::Free() {
  if (dc_) {
    // A bitmap cannot be deleted while it is selected into a device context, so the first one is
    // put back before anything is deleted.
    if (old_bitmap_) SelectObject(dc_, old_bitmap_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  old_bitmap_ = nullptr;
  mask_.reset();
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  if (palette_) DeleteObject(palette_);
  palette_ = nullptr;
  bits_ = nullptr;
  header_ = DibHeader{};
  clip_ = RECT{};
  loaded_ = false;
}

// The block is a 40-byte header followed by the colour table. Callers run Free first, since the
// handles are overwritten here. The pixels are left for the caller to fill, and on failure the
// picture ends up empty.
bool CDibPicture::MakeSection(const std::vector<uint8_t>& block, int colors) {
  header_.block = block;
  header_.colors = colors;
  const BITMAPINFOHEADER& h = header_.header();
  header_.stride = RowStride(h.biBitCount, h.biWidth);
  dc_ = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(dc_, header_.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc_ || !bitmap_ || !bits) {
    Free();
    return false;
  }
  // This memory belongs to the bitmap and goes with it.
  bits_ = static_cast<uint8_t*>(bits);
  old_bitmap_ = static_cast<HBITMAP>(SelectObject(dc_, bitmap_));
  return true;
}

void CDibPicture::MakePalette() {
  if (palette_) DeleteObject(palette_);
  palette_ = nullptr;
  // Pictures that store colours directly have no table and need no palette.
  if (header_.colors <= 0) return;
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * header_.colors);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(header_.colors);
  // The table follows the 40 header bytes. It stores blue first while a palette entry stores red
  // first, so the colours are copied by field.
  const auto* table = reinterpret_cast<const RGBQUAD*>(header_.block.data() + 40);
  for (int i = 0; i < header_.colors; ++i) {
    lp->palPalEntry[i].peRed = table[i].rgbRed;
    lp->palPalEntry[i].peGreen = table[i].rgbGreen;
    lp->palPalEntry[i].peBlue = table[i].rgbBlue;
  }
  palette_ = CreatePalette(lp);
}

// Chooses the loader by the first bytes of the file, not by its extension. A file shorter than the
// buffer leaves zeros there, which match neither "BM" nor "GIF".
bool CDibPicture::Load(const CString& path) {
  CWaitCursor wait;
  auto native = platform::path::to_native(path.c_str());
  if (!native) return false;
  char head[16] = {};
  {
    std::ifstream in(*native, std::ios::binary);
    if (!in) return false;
    in.read(head, sizeof head);
  }
  bool ok = false;
  if (head[0] == 'B' && head[1] == 'M')
    ok = LoadBmp(path);
  else if (std::memcmp(head, "GIF", 3) == 0)
    ok = LoadGif(path);
  else
    ok = LoadOlePicture(path, 0);
  if (!ok) return false;
  // The OLE and GIF loaders leave palette, clip and the loaded flag to this place; for a bitmap
  // the steps repeat what LoadBmpBytes did.
  MakePalette();
  const SIZE s = GetSize();
  clip_ = RECT{0, 0, s.cx, s.cy};
  loaded_ = true;
  return true;
}

bool CDibPicture::LoadBmp(const CString& path) {
  std::vector<uint8_t> data;
  // No accepted bitmap is larger than its pixels at 32 bits plus headers.
  if (!ReadFile(path, &data, static_cast<size_t>(kMaxPicturePixels) * 4 + 4096)) return false;
  return LoadBmpBytes(data.data(), data.size());
}

// Takes uncompressed bitmaps stored bottom row first. The checks on the data come before Free, so
// a refused file leaves the present picture as it was. The data is copied and need not outlive the
// call.
bool CDibPicture::LoadBmpBytes(const uint8_t* data, size_t size) {
  if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = Get<uint32_t>(data + 10);
  const uint32_t infoSize = Get<uint32_t>(data + 14);
  // Longer headers are accepted, but just their first 40 bytes are used. The subtraction cannot
  // wrap, since the size was found to be at least 54.
  if (infoSize < 40 || infoSize > size - 14) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data + 14, 40);
  const int colors = ColorTableSize(h.biBitCount);
  if (colors < 0 || h.biCompression != BI_RGB || !SizeAllowed(h.biWidth, h.biHeight)) return false;
  // A count of zero means the full table for the depth, 256 entries at 8 bits.
  const uint32_t used = h.biClrUsed ? h.biClrUsed : static_cast<uint32_t>(colors);
  if (used > static_cast<uint32_t>(colors)) return false;
  const size_t tableAt = 14 + size_t{infoSize};
  if (tableAt + size_t{used} * 4 > size) return false;
  const int stride = RowStride(h.biBitCount, h.biWidth);
  const size_t pixelBytes = static_cast<size_t>(stride) * static_cast<size_t>(h.biHeight);
  // The rows start where the file header says (directly after the colour table when it
  // says nothing), and must all be there.
  const size_t rowsAt = offBits ? offBits : tableAt + size_t{used} * 4;
  // Testing against the size first keeps the subtraction from wrapping. With a 40-byte header and
  // 256 colours, the rows can start at 14 + 40 + 1024 = 1078 at the earliest.
  if (rowsAt < tableAt + size_t{used} * 4 || rowsAt > size || size - rowsAt < pixelBytes)
    return false;
  Free();
  // Room for the full table even when the file has fewer entries, because MakePalette reads the
  // full number; the rest stay black.
  std::vector<uint8_t> block(40 + size_t(colors) * 4, 0);
  h.biSize = 40;
  h.biClrUsed = used;
  std::memcpy(block.data(), &h, 40);
  std::memcpy(block.data() + 40, data + tableAt, size_t{used} * 4);
  if (!MakeSection(block, colors)) return false;
  // File and section share row length and row order, so one copy moves the whole picture.
  std::memcpy(bits_, data + rowsAt, pixelBytes);
  MakePalette();
  clip_ = RECT{0, 0, h.biWidth, h.biHeight};
  loaded_ = true;
  return true;
}

// Lets OLE decode the file and paint it over a ground of the fill byte, which shows through where
// the picture is transparent. The clip and the loaded flag are left to Load.
bool CDibPicture::LoadOlePicture(const CString& path, BYTE fill) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::com::bstr_from_utf8(path.c_str());
  IDispatch* dispatch = nullptr;
  const HRESULT hr = OleLoadPictureFile(name, &dispatch);
  // Frees the path string, whether the load worked or not.
  VariantClear(&name);
  if (FAILED(hr) || !dispatch) return false;
  IPicture* picture = nullptr;
  dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture));
  // The picture interface holds its own reference, so this one can go at once.
  dispatch->Release();
  if (!picture) return false;
  OLE_XSIZE_HIMETRIC hw = 0;
  OLE_YSIZE_HIMETRIC hh = 0;
  picture->get_Width(&hw);
  picture->get_Height(&hh);
  const int w = platform::gdi::pixels_from_himetric(hw);
  const int height = platform::gdi::pixels_from_himetric(hh);
  if (!SizeAllowed(w, height)) {
    picture->Release();
    return false;
  }
  Free();
  int bits = ScreenCaps(BITSPIXEL);
  // The section is made without a colour table here, so a palette screen gets 16 bits instead.
  if (bits <= 8) bits = 16;
  std::vector<uint8_t> block(40, 0);
  BITMAPINFOHEADER h;
  h.biWidth = w;
  h.biHeight = height;
  h.biBitCount = static_cast<WORD>(bits);
  std::memcpy(block.data(), &h, 40);
  if (!MakeSection(block, 0)) {
    picture->Release();
    return false;
  }
  Fill(fill);
  // OLE measures the picture upward from its bottom edge, so the source starts at the full height
  // and runs with a negative one; otherwise it would come out upside down.
  picture->Render(dc_, 0, 0, w, height, 0, hh, hw, -hh, nullptr);
  picture->Release();
  return true;
}

// Finds the transparent pixels by painting the file once over black and once over white: where the
// two differ, the ground shows through. The black version is kept, as StretchDraw needs black in
// the transparent places.
bool CDibPicture::LoadGif(const CString& path) {
  if (!LoadOlePicture(path, 0)) return false;
  CDibPicture white;
  if (!white.LoadOlePicture(path, 255)) return false;
  const SIZE s = GetSize();
  for (int y = 0; y < s.cy; ++y)
    for (int x = 0; x < s.cx; ++x) {
      // Reads through GDI because GetPixelColor answers 0 until the loaded flag is set, which
      // happens later in Load.
      if (GetPixel(dc_, x, y) == GetPixel(white.dc_, x, y)) continue;
      // Made at the first transparent pixel, so an opaque GIF has no mask and is drawn by plain
      // copying. Black in the mask means opaque, white transparent.
      if (!mask_) {
        mask_ = std::make_unique<CDibPicture>();
        mask_->CreateBlank(s.cx, s.cy, 1);
      }
      mask_->SetPixelColor(x, y, RGB(255, 255, 255));
    }
  return true;
}

// A width below 1 asks for the size of the screen, whatever the height, and a depth below 1 for
// the depth of the screen. The old picture is freed first, so a failure leaves the object empty.
bool CDibPicture::CreateBlank(int width, int height, int bits) {
  Free();
  if (width < 1) {
    width = ScreenCaps(HORZRES);
    height = ScreenCaps(VERTRES);
  }
  if (bits < 1) bits = ScreenCaps(BITSPIXEL);
  const int colors = ColorTableSize(bits);
  if (colors < 0 || !SizeAllowed(width, height)) return false;
  std::vector<uint8_t> block(40 + size_t(colors) * 4, 0);
  BITMAPINFOHEADER h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = static_cast<WORD>(bits);
  h.biClrUsed = static_cast<DWORD>(colors);
  std::memcpy(block.data(), &h, 40);
  auto* table = reinterpret_cast<RGBQUAD*>(block.data() + 40);
  if (colors == 2) {
    // Entry 0 stays black from the zeroed block, which makes a black and white picture.
    table[1] = RGBQUAD{255, 255, 255, 0};
  } else if (colors > 2) {
    HPALETTE halftone = CreateHalftonePalette(nullptr);
    std::vector<PALETTEENTRY> entries(static_cast<size_t>(colors));
    const UINT n = GetPaletteEntries(halftone, 0, static_cast<UINT>(colors), entries.data());
    // Entries the system did not deliver stay black.
    for (UINT i = 0; i < n; ++i)
      table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    DeleteObject(halftone);
  }
  if (!MakeSection(block, colors)) return false;
  Fill(0);
  MakePalette();
  clip_ = RECT{0, 0, width, height};
  loaded_ = true;
  return true;
}

// Sets bytes, not colours: 0 and 255 give black and white at direct depths, while at 8 bits the
// value is a table index.
void CDibPicture::Fill(BYTE value) {
  if (!bits_) return;
  const SIZE s = GetSize();
  std::memset(bits_, value, static_cast<size_t>(header_.stride) * static_cast<size_t>(s.cy));
}

SIZE CDibPicture::GetSize() const {
  if (header_.block.size() < 40) return SIZE{0, 0};
  const BITMAPINFOHEADER& h = header_.header();
  return SIZE{h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight};
}

int CDibPicture::GetBitCount() const {
  return header_.block.size() < 40 ? 0 : header_.header().biBitCount;
}

// Rows lie bottom first in memory: in a picture 10 high, y 0 is the tenth row. There is no range
// check, so the caller must keep y within the picture.
uint8_t* CDibPicture::Row(int y) const {
  return bits_ + static_cast<size_t>(GetSize().cy - 1 - y) * static_cast<size_t>(header_.stride);
}

// Gives 0 outside the picture or before loading, which cannot be told from a black pixel.
COLORREF CDibPicture::GetPixelColor(int x, int y) const {
  if (!loaded_) return 0;
  const SIZE s = GetSize();
  if (x < 0 || y < 0 || x >= s.cx || y >= s.cy) return 0;
  const uint8_t* row = Row(y);
  const auto* table = reinterpret_cast<const RGBQUAD*>(header_.block.data() + 40);
  switch (GetBitCount()) {
    case 8: {
      const RGBQUAD q = table[row[x]];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 16: {
      // Five bits per channel, scaled by 8, so white reads as 248 and not 255.
      const uint16_t p = Get<uint16_t>(row + x * 2);
      return RGB(static_cast<BYTE>(((p >> 10) & 31) * 8), static_cast<BYTE>(((p >> 5) & 31) * 8),
                 static_cast<BYTE>((p & 31) * 8));
    }
    case 24: return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case 32: return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    default: return GetPixel(dc_, x, y);
  }
}

// At 16 bits the low three bits of each channel are dropped and the top bit of the pixel is kept;
// at 32 bits the fourth byte is left alone. Lower depths go through GDI, which picks a table
// colour.
bool CDibPicture::SetPixelColor(int x, int y, COLORREF c) {
  if (!loaded_) return false;
  const SIZE s = GetSize();
  if (x < 0 || y < 0 || x >= s.cx || y >= s.cy) return false;
  uint8_t* row = Row(y);
  switch (GetBitCount()) {
    case 16: {
      uint16_t p = Get<uint16_t>(row + x * 2);
      p = static_cast<uint16_t>((p & 0x8000) | ((GetRValue(c) >> 3) << 10) |
                                ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
      std::memcpy(row + x * 2, &p, 2);
      return true;
    }
    case 24:
    case 32: {
      const int n = GetBitCount() / 8;
      row[x * n] = GetBValue(c);
      row[x * n + 1] = GetGValue(c);
      row[x * n + 2] = GetRValue(c);
      return true;
    }
    default: SetPixel(dc_, x, y, c); return true;
  }
}

// Keeps the clip within the picture, which BlendRuns relies on when it writes rows without further
// checks. False means nothing is left to draw on.
bool CDibPicture::SetClip(int left, int top, int right, int bottom) {
  const SIZE s = GetSize();
  clip_ = Intersect(RECT{left, top, right, bottom}, RECT{0, 0, s.cx, s.cy});
  return !Empty(clip_);
}

bool CDibPicture::Draw(CDibPicture* surface, int x, int y) {
  if (!loaded_ || !surface || !surface->loaded_) return false;
  const SIZE s = GetSize();
  const RECT dest = Intersect(RECT{x, y, x + s.cx, y + s.cy}, surface->clip_);
  if (Empty(dest)) return false;
  // Moves the source by what the clip cut off: a picture 100 wide at x -20 on a clip starting at 0
  // covers 0 to 80 and is read from 20 to 100.
  const RECT source{dest.left - x, dest.top - y, dest.right - x, dest.bottom - y};
  StretchDraw(surface->dc_, dest, source);
  return true;
}

// Draws without regard to any clip; Draw cuts the rectangles beforehand.
void CDibPicture::StretchDraw(HDC dc, const RECT& dest, const RECT& source) {
  HPALETTE old = nullptr;
  if (palette_) {
    old = SelectPalette(dc, palette_, FALSE);
    RealizePalette(dc);
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  // Two passes make transparency. The AND keeps the ground where the mask is white and blackens it
  // where it is black; the XOR then adds the picture, which is black in the transparent places. A
  // ground of 0x50 stays 0x50 there, while an opaque 0x80 goes 0 and then 0x80.
  if (mask_) {
    StretchBlt(dc, dest.left, dest.top, dw, dh, mask_->dc_, source.left, source.top, sw, sh,
               SRCAND);
    StretchBlt(dc, dest.left, dest.top, dw, dh, dc_, source.left, source.top, sw, sh, SRCINVERT);
  } else if (dw == sw && dh == sh) {
    BitBlt(dc, dest.left, dest.top, dw, dh, dc_, source.left, source.top, SRCCOPY);
  } else {
    StretchBlt(dc, dest.left, dest.top, dw, dh, dc_, source.left, source.top, sw, sh, SRCCOPY);
  }
  // Puts the old palette back so that ours does not stay selected in a context that may outlive
  // it.
  if (old) SelectPalette(dc, old, FALSE);
}

// A null size means the picture's own size, a null source the whole picture.
bool CDibPicture::StretchTo(HDC dc, int x, int y, const SIZE* size, const RECT* source) {
  if (!loaded_) return false;
  const SIZE s = GetSize();
  const RECT src = source ? *source : RECT{0, 0, s.cx, s.cy};
  const SIZE d = size ? *size : s;
  StretchDraw(dc, RECT{x, y, x + d.cx, y + d.cy}, src);
  return true;
}

// Scales into a temporary picture of the target size first, so that Draw can cut the finished
// result to the surface's clip without changing the scale.
bool CDibPicture::StretchDrawTo(CDibPicture* surface, const RECT& dest, const RECT& source) {
  if (!loaded_ || !surface) return false;
  CDibPicture temp;
  const SIZE d{dest.right - dest.left, dest.bottom - dest.top};
  if (!temp.CreateBlank(d.cx, d.cy, 0)) return false;
  StretchTo(temp.dc_, 0, 0, &d, &source);
  return temp.Draw(surface, dest.left, dest.top);
}

bool CDibPicture::ScaleBrightness(int percent) {
  if (!loaded_) return false;
  CWaitCursor wait;
  auto scale = [percent](int v) {
    // 100 percent changes nothing; 200 at 150 percent would be 300 and is held at 255.
    return static_cast<BYTE>(std::clamp(v * percent / 100, 0, 255));
  };
  const SIZE s = GetSize();
  const int bits = GetBitCount();
  // These depths are scaled in place byte by byte, leaving a fourth byte alone; the others take
  // the slower way through the pixel methods.
  if (bits == 24 || bits == 32) {
    const int n = bits / 8;
    for (int y = 0; y < s.cy; ++y) {
      uint8_t* row = Row(y);
      for (int x = 0; x < s.cx; ++x)
        for (int k = 0; k < 3; ++k) row[x * n + k] = scale(row[x * n + k]);
    }
    return true;
  }
  for (int y = 0; y < s.cy; ++y)
    for (int x = 0; x < s.cx; ++x) {
      const COLORREF c = GetPixelColor(x, y);
      SetPixelColor(x, y, RGB(scale(GetRValue(c)), scale(GetGValue(c)), scale(GetBValue(c))));
    }
  return true;
}

// ---- Masks ---------------------------------------------------------------------------------

bool CMaskImage::Load(const CString& path) {
  CDibPicture picture;
  if (!picture.Load(path)) return false;
  FromPicture(picture);
  return true;
}

// Packs the red channel into runs of equal value, ordered by row and then by column; zero pixels
// get no run. A row of 0, 255, 255, 128 gives a run at x 1 of length 2 and one at x 3 of length 1.
void CMaskImage::FromPicture(const CDibPicture& picture) {
  const SIZE s = picture.GetSize();
  width_ = s.cx;
  height_ = s.cy;
  runs_.clear();
  for (int y = 0; y < s.cy; ++y) {
    // Starting at zero keeps a run from continuing into the next row.
    int previous = 0;
    for (int x = 0; x < s.cx; ++x) {
      const int v = GetRValue(picture.GetPixelColor(x, y));
      if (v != 0) {
        if (previous == v && !runs_.empty())
          ++runs_.back().length;
        else
          runs_.push_back(MaskRun{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                  static_cast<int16_t>(v), 1});
      }
      previous = v;
    }
  }
  // Stretches 255 to 256, so that the division by 256 in blending yields the pure colour at full
  // opacity; 128 stays 128.
  for (MaskRun& r : runs_) r.opacity = static_cast<int16_t>(r.opacity * 256 / 255);
}

bool CMaskImage::Draw(CDibPicture* surface, int x, int y) const {
  return BlendRuns(surface, x, y, colour_, runs_, level_);
}

bool CMaskImage::DrawAligned(CDibPicture* surface, const RECT& box, int hAlign, int vAlign) const {
  const POINT p = AlignBox(width_, height_, box, hAlign, vAlign);
  return Draw(surface, p.x, p.y);
}

// For either direction 0 centres, 2 aligns to the far edge and other values keep the near edge: a
// width of 40 in a box of 100 starts at 30, 60 or 0. Something larger than the box overhangs on
// both sides when centred.
POINT AlignBox(int w, int h, const RECT& box, int hAlign, int vAlign) {
  POINT p{box.left, box.top};
  if (hAlign == 0) p.x = box.left + (box.right - box.left - w) / 2;
  if (hAlign == 2) p.x = box.right - w;
  if (vAlign == 0) p.y = box.top + (box.bottom - box.top - h) / 2;
  if (vAlign == 2) p.y = box.bottom - h;
  return p;
}

// Blends a colour into the surface along the runs, weighted by opacity times level over 256: full
// opacity at level 128 turns a channel of 100 halfway to 200, into 150.
bool BlendRuns(CDibPicture* surface, int x, int y, COLORREF colour,
               const std::vector<MaskRun>& runs, int level) {
  if (!surface || !surface->IsLoaded()) return false;
  const int cr = GetRValue(colour), cg = GetGValue(colour), cb = GetBValue(colour);
  const int bits = surface->GetBitCount();
  if (bits == 16 || bits == 24 || bits == 32) {
    const RECT clip = surface->GetClip();
    const int n = bits / 8;
    for (const MaskRun& run : runs) {
      const int ry = y + run.y;
      // Ends the loop at the first run below the clip, so the runs have to be sorted by row, as
      // FromPicture and FillBlend make them.
      if (ry >= clip.bottom) break;
      if (ry < clip.top) continue;
      const int x0 = std::max(x + run.x, static_cast<int>(clip.left));
      const int x1 = std::min(x + run.x + run.length, static_cast<int>(clip.right));
      if (x0 >= x1) continue;
      const int a = run.opacity * level / 256;
      if (a == 0) continue;
      uint8_t* row = surface->Row(ry);
      if (bits == 16) {
        for (int px = x0; px < x1; ++px) {
          uint16_t p = Get<uint16_t>(row + px * 2);
          // Colour and pixel are blended as five-bit values, so the colour loses its low three
          // bits first.
          const int r = Mix((p >> 10) & 31, cr >> 3, a), g = Mix((p >> 5) & 31, cg >> 3, a),
                    b = Mix(p & 31, cb >> 3, a);
          p = static_cast<uint16_t>((p & 0x8000) | (r << 10) | (g << 5) | b);
          std::memcpy(row + px * 2, &p, 2);
        }
      } else {
        for (int px = x0; px < x1; ++px) {
          uint8_t* d = row + px * n;
          d[0] = static_cast<uint8_t>(Mix(d[0], cb, a));
          d[1] = static_cast<uint8_t>(Mix(d[1], cg, a));
          d[2] = static_cast<uint8_t>(Mix(d[2], cr, a));
        }
      }
    }
    return true;
  }
  for (const MaskRun& run : runs) {
    const int a = run.opacity * level / 256;
    for (int i = 0; i < run.length; ++i) {
      const int px = x + run.x + i, py = y + run.y;
      const COLORREF d = surface->GetPixelColor(px, py);
      surface->SetPixelColor(px, py,
                             RGB(static_cast<BYTE>(Mix(GetRValue(d), cr, a)),
                                 static_cast<BYTE>(Mix(GetGValue(d), cg, a)),
                                 static_cast<BYTE>(Mix(GetBValue(d), cb, a))));
    }
  }
  return true;
}

// A rectangle entirely outside the clip counts as success; a false fill paints nothing and fails.
// Alpha serves as opacity of the runs and again as level, so the weight is alpha squared over 256:
// 128 gives 64, and 256 covers fully.
bool FillBlend(CDibPicture* surface, const RECT& rect, COLORREF colour, int alpha, bool fill) {
  if (!fill || !surface || !surface->IsLoaded()) return false;
  // Only the part within the surface's clip can be painted: the runs start there.
  const RECT r = Intersect(rect, surface->GetClip());
  if (Empty(r)) return true;
  std::vector<MaskRun> runs;
  runs.reserve(static_cast<size_t>(r.bottom - r.top));
  for (int y = 0; y < r.bottom - r.top; ++y)
    runs.push_back(MaskRun{0, static_cast<int16_t>(y), static_cast<int16_t>(alpha),
                           static_cast<int16_t>(r.right - r.left)});
  return BlendRuns(surface, r.left, r.top, colour, runs, alpha);
}

// Dark means a channel sum below 250: a grey of 80 sums to 240 and gets white, a grey of 90 sums
// to 270 and gets black.
COLORREF ContrastColor(COLORREF c) {
  return GetRValue(c) + GetGValue(c) + GetBValue(c) < 250 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// ---- Number lists and animations -------------------------------------------------------------

int NumberList::AppendNumbers(const CString& text, const char* separators) {
  CStringArray words;
  CScreenDefReader::SplitWords(text, &words, separators);
  // The answer is the index of the first number added, or -1 if there was none. With three numbers
  // present, "5,x,7" split at commas skips the x, returns 3 and leaves five.
  const int first = static_cast<int>(size());
  for (const CString& w : words) {
    int v = 0;
    if (ReadInt(w, &v)) push_back(static_cast<unsigned>(v));
  }
  return static_cast<int>(size()) > first ? first : -1;
}

bool CItemAnime::AddFrame(const CString& path) {
  CMaskImage image;
  if (!image.Load(path)) return false;
  AddFrameImage(image);
  return true;
}

// Stores a copy and appends its index to the order, so frames play as they were added until
// SetOrder replaces that.
void CItemAnime::AddFrameImage(const CMaskImage& image) {
  frames_.push_back(std::make_unique<CMaskImage>(image));
  order_.push_back(static_cast<int>(frames_.size()) - 1);
}

bool CItemAnime::SetOrder(const CString& text) {
  CStringArray words;
  CScreenDefReader::SplitWords(text, &words, "\n\t,");
  std::vector<int> order;
  for (const CString& w : words) {
    // A word that is no number stays -1, which SetOrderArray refuses, so one bad word rejects the
    // whole text.
    int v = -1;
    ReadInt(w, &v);
    order.push_back(v);
  }
  return SetOrderArray(order);
}

// Checks the full list before changing anything, so a refused order leaves the old one. The
// position is kept: at position 5, an order of three has no current frame until the next tick
// wraps it to 0.
bool CItemAnime::SetOrderArray(const std::vector<int>& order) {
  for (int i : order)
    if (i < 0 || i >= FrameCount()) return false;
  order_ = order;
  return true;
}

// A running animation takes the new period at once, a stopped one at its next Run.
bool CItemAnime::SetSpeed(int ms) {
  period_ = ms;
  if (GetTimer() > 0) SetTimer(ms);
  return true;
}

void CItemAnime::Run(bool on) {
  if (on) {
    // A timer already running is left alone, so repeated calls do not restart its period.
    if (GetTimer() <= 0 && period_ > 0) SetTimer(period_);
  } else {
    SetTimer(0);
  }
}

// Null for an empty order or a position beyond a shortened one, so callers must test the result.
CMaskImage* CItemAnime::GetCurrentFrame() {
  if (position_ < 0 || position_ >= static_cast<int>(order_.size())) return nullptr;
  return GetFrame(order_[static_cast<size_t>(position_)]);
}

CMaskImage* CItemAnime::GetFrame(int index) {
  return index >= 0 && index < FrameCount() ? frames_[static_cast<size_t>(index)].get() : nullptr;
}

// Affects the frames held now; one added later keeps its own level.
bool CItemAnime::SetBlendLevel(int level) {
  for (auto& f : frames_) f->SetBlendLevel(level);
  return true;
}

// Makes its own copies of the frames. The source must be another animation, because the frames
// here are cleared first.
void CItemAnime::CopyFrom(const CItemAnime& source) {
  frames_.clear();
  for (const auto& f : source.frames_) frames_.push_back(std::make_unique<CMaskImage>(*f));
  order_ = source.order_;
  position_ = source.position_;
  period_ = source.period_;
  // Joins the tree only if it has no parent yet and the source is in a window, since a timer needs
  // one. The small rectangle is a formality, as the item is hidden; the timer runs on if the
  // source's does.
  if (!parent_ && source.window_ && source.window_->Root()) {
    Create(source.window_->Root(), 0, 0, 10, 10);
    const int period = source.GetTimer();
    if (period > 0) SetTimer(period);
  }
}

void CItemAnime::OnCreate() { SetVisible(false); }

// Steps through the order and wraps from the last entry to the first. The item itself is hidden,
// so the parent is asked to repaint.
void CItemAnime::OnTimer() {
  if (order_.empty()) return;
  position_ = (position_ + 1) % static_cast<int>(order_.size());
  if (parent_) parent_->Invalidate(nullptr, false);
}
