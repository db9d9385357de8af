// Picture objects: sizes in HIMETRIC, rendering stretched the right way up, GIF
// transparency, and the loader's errors.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/gdi.h"
#include "platform/gdi/picture.h"
#include "platform/image.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
namespace gdi = platform::gdi;

namespace {

// A 6x4 GIF: red on the left half, blue on the right; the pixels where `clear` is true use
// the transparent index.
template <typename Fn>
void write_transparent_gif(const fs::path& path, Fn clear) {
  const int w = 6, h = 4;
  int error = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(g, nullptr);
  // Index 2, the transparent one, is green, so a loader that ignored transparency would paint a
  // colour the test never expects. The fourth entry is there because giflib wants a power of two.
  GifColorType map[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
  ColorMapObject* cm = GifMakeMapObject(4, map);
  // Graphics control extensions belong to GIF89a, and the version has to be chosen before the
  // screen descriptor writes the file's signature.
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, w, h, 2, 0, cm);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = 2;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  // The extension applies to the image that follows it, so it goes before the image descriptor.
  EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) {
    GifPixelType line[w];
    // Transparency wins over the halves; otherwise x of 0 to 2 is red and 3 to 5 is blue.
    for (int x = 0; x < w; ++x) line[x] = clear(x, y) ? 2 : x < w / 2 ? 0 : 1;
    EGifPutLine(g, line, w);
  }
  GifFreeMapObject(cm);
  EGifCloseFile(g, &error);
}

// Loads `path` as a picture; the HRESULT and the object.
HRESULT load(const std::string& path, IPicture** out) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = platform::com::bstr_from_utf8(path);
  IDispatch* d = nullptr;
  HRESULT hr = OleLoadPictureFile(v, &d);
  // The variant owns the string, so clearing it here frees the path whether or not loading worked.
  VariantClear(&v);
  *out = nullptr;
  if (SUCCEEDED(hr)) {
    hr = d->QueryInterface(IID_IPicture, reinterpret_cast<void**>(out));
    // The query took its own reference, so dropping this one leaves the caller with exactly one to
    // release; on failure `out` stays null.
    d->Release();
  }
  return hr;
}

// A 12x8 picture of the DC after rendering `p` stretched twice over a fill of `fill`.
gdi::Surface render_over(IPicture* p, uint8_t fill) {
  HDC dc = CreateCompatibleDC(nullptr);
  gdi::Surface blank;
  blank.width = 12;
  blank.height = 8;
  blank.pixels.resize(12 * 8);
  HBITMAP b = gdi::bitmap_from_surface(blank);  // 32 bits: a compatible one would be monochrome
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH brush = CreateSolidBrush(RGB(fill, fill, fill));
  RECT all{0, 0, 12, 8};
  FillRect(dc, &all, brush);
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  p->get_Width(&w);
  p->get_Height(&h);
  // HIMETRIC y runs upwards, so the source starts at its top edge, `h`, and has a negative height;
  // with 0 and `h` the picture would come out upside down.
  EXPECT_EQ(p->Render(dc, 0, 0, 12, 8, 0, h, w, -h, &all), S_OK);
  // The bitmap leaves the DC before it is read and deleted, as a selected bitmap should be
  // neither.
  SelectObject(dc, old);
  gdi::Surface s;
  EXPECT_TRUE(gdi::surface_from_bitmap(b, s));
  DeleteObject(b);
  DeleteObject(brush);
  DeleteDC(dc);
  return s;
}

// Where a pixel is painted, the background cannot matter; where it is transparent, the background
// shows. Comparing the two renderings therefore finds the transparent pixels without knowing how
// they are drawn.
TEST(Picture, ATransparentGifRenderedOverBlackAndWhiteDiffersExactlyAtItsTransparentPixels) {
  fs::path dir = testkit::make_temp_dir();
  // Two single pixels and the whole bottom row: the pattern is not symmetric, so a flipped or
  // mirrored mask would be noticed.
  auto clear = [](int x, int y) { return (x == 1 && y == 1) || (x == 4 && y == 2) || y == 3; };
  write_transparent_gif(dir / "t.gif", clear);
  IPicture* p = nullptr;
  ASSERT_EQ(load((dir / "t.gif").string(), &p), S_OK);
  DWORD attributes = 0;
  p->get_Attributes(&attributes);
  EXPECT_EQ(attributes, PICTURE_TRANSPARENT);
  OLE_XSIZE_HIMETRIC w = 0;
  p->get_Width(&w);
  EXPECT_EQ(w, gdi::himetric_from_pixels(6));
  gdi::Surface over_black = render_over(p, 0), over_white = render_over(p, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      // Each GIF pixel covers a 2 by 2 block, so halving maps back: (2..3, 2..3) all belong to
      // pixel (1, 1).
      const bool transparent = clear(x / 2, y / 2);
      EXPECT_EQ(over_black.at(x, y) != over_white.at(x, y), transparent) << x << "," << y;
      if (!transparent) {  // the right way up: red left, blue right
        EXPECT_EQ(over_black.at(x, y) & 0xFFFFFF, x < 6 ? 0xFF0000u : 0x0000FFu) << x << "," << y;
      }
    }
  p->Release();
  fs::remove_all(dir);
}

TEST(Picture, ABitmapNinetySixPixelsWideIsAnInchWide) {
  fs::path dir = testkit::make_temp_dir();
  gdi::Surface s;
  s.width = 96;
  s.height = 48;
  s.pixels.assign(96 * 48, 0xFF808080u);
  // One odd pixel in the top left corner shows below whether rows or columns were reversed.
  s.pixels[0] = 0xFFFF0000u;
  ASSERT_EQ(gdi::write_bmp((dir / "inch.bmp").string(), s, 24), gdi::kImageOk);
  IPicture* p = nullptr;
  ASSERT_EQ(load((dir / "inch.bmp").string(), &p), S_OK);
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  // Starts nonzero so that the expected 0 can only come from the call.
  DWORD attributes = 1;
  SHORT type = 0;
  p->get_Width(&w);
  p->get_Height(&h);
  p->get_Attributes(&attributes);
  p->get_Type(&type);
  // HIMETRIC is hundredths of a millimetre: 96 pixels at 96 to the inch are 25.40 mm, and 48 are
  // half that.
  EXPECT_EQ(w, 2540);
  EXPECT_EQ(h, 1270);
  EXPECT_EQ(attributes, 0u);
  EXPECT_EQ(type, PICTYPE_BITMAP);
  EXPECT_EQ(gdi::pixels_from_himetric(w), 96);
  // the handle is a bitmap of the picture
  OLE_HANDLE handle = 0;
  ASSERT_EQ(p->get_Handle(&handle), S_OK);
  gdi::Surface back;
  // OLE_HANDLE is 32 bits wide, so it is widened to pointer size before the cast. The test does
  // not delete the bitmap, and reads it while the picture is still held.
  ASSERT_TRUE(gdi::surface_from_bitmap(reinterpret_cast<HBITMAP>(uintptr_t(handle)), back));
  EXPECT_EQ(back.at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(back.at(1, 0), 0xFF808080u);
  p->Release();
  fs::remove_all(dir);
}

TEST(Picture, TheLoaderSaysWhyItFailed) {
  fs::path dir = testkit::make_temp_dir();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader opens it.
  std::ofstream(dir / "text.gif") << "not a picture at all";
  IPicture* p = nullptr;
  EXPECT_EQ(load((dir / "missing.gif").string(), &p), CTL_E_FILENOTFOUND);
  EXPECT_EQ(load((dir / "text.gif").string(), &p), CTL_E_INVALIDPICTURE);
  EXPECT_EQ(load("", &p), E_INVALIDARG);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 3;
  // A non-null start value, never dereferenced, shows that the loader itself clears the output on
  // failure.
  IDispatch* d = reinterpret_cast<IDispatch*>(1);
  // Called directly because `load` can only pass strings; an integer variant owns nothing, so it
  // needs no clearing.
  EXPECT_EQ(OleLoadPictureFile(number, &d), E_INVALIDARG);
  EXPECT_EQ(d, nullptr);
  fs::remove_all(dir);
}

}  // namespace
