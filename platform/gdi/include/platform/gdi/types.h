// The handles, structures and constants of drawing. Handles carry a 32-bit value (an
// index, the object's kind and a use count), so a stale or foreign value is refused
// rather than followed.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/types.h"

// ---- Handles --------------------------------------------------------------------------
struct HDC__;
// Each tag is its own incomplete type, so passing a pen where a brush is wanted fails to compile,
// while every one of these handles still converts to the untyped HGDIOBJ. Going back from HGDIOBJ
// needs a cast, which checks nothing.
struct HBITMAP__;
struct HBRUSH__;
struct HPEN__;
struct HFONT__;
struct HRGN__;
struct HPALETTE__;
struct HWND__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HBRUSH = HBRUSH__*;
using HPEN = HPEN__*;
using HFONT = HFONT__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;
using HGDIOBJ = void*;
using HWND = HWND__*;
using HANDLE = void*;
using ULONG_PTR = uint64_t;

// Colours: 0x00BBGGRR. A top byte of 2 (PALETTERGB) is taken as the plain colour on this
// true-colour device; a top byte of 1 (PALETTEINDEX) names an entry of the selected palette.
using COLORREF = DWORD;
// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. Surface pixels are 0xAARRGGBB,
// so red and blue must change places between the two.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
// The tag stays in the value, so this never compares equal to RGB() of the same colour; mask off
// the top byte before comparing.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
// The cast to BYTE drops the higher bytes, a PALETTERGB tag included. On a PALETTEINDEX value the
// three readers return pieces of the index, and on CLR_INVALID each returns 255, so test for those
// first.
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
// The top byte 0xFF keeps this apart from anything RGB, PALETTERGB or PALETTEINDEX builds; white
// is 0x00FFFFFF.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;
// All bits are set, so a test for null does not catch it. It is a macro because a reinterpret_cast
// cannot appear in a constexpr initialiser.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// ---- Bitmaps -----------------------------------------------------------------------------
struct RGBQUAD {
  // Blue comes first, the reverse of COLORREF and PALETTEENTRY, so entries must be converted field
  // by field and not copied as bytes.
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};
struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  // Zero means the full table for depths up to 8 bits: 256 entries at 8 bits, 16 at 4.
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
// Packed DIBs are read by pointing this struct at raw bytes, so any padding would shift the fields
// and the colour table behind them.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first entry of a table that runs on past the struct. sizeof(BITMAPINFO) covers one colour
  // only; an 8-bit picture with a full table needs 40 + 256 * 4 = 1064 bytes. With BI_BITFIELDS
  // the channel masks stand here instead.
  RGBQUAD bmiColors[1];
};
#pragma pack(push, 2)
// Packing to 2 bytes puts bfSize at offset 2, as in the file; natural alignment would move it to 4
// and make the struct 16 bytes.
struct BITMAPFILEHEADER {
  WORD bfType = 0x4D42;
  DWORD bfSize = 0;
  WORD bfReserved1 = 0;
  WORD bfReserved2 = 0;
  // Counted from the start of this file header, not from the BITMAPINFOHEADER after it.
  DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  // Step from row to row by this value, since rows are padded and width times depth can fall short
  // of it.
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  // Red, green and blue masks in that order; for 5-6-5 they are 0xF800, 0x07E0 and 0x001F.
  DWORD dsBitfields[3] = {0, 0, 0};
  HANDLE dshSection = nullptr;
  DWORD dsOffset = 0;
};
constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
// With DIB_PAL_COLORS the colour table holds 16-bit palette indexes instead of RGBQUADs, so it
// takes half the space.
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// ---- Pens, brushes, palettes -------------------------------------------------------------
struct LOGPEN {
  UINT lopnStyle = 0;
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};
struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  // Its meaning follows lbStyle: an HS_ value for a hatched brush, a bitmap handle for a pattern
  // brush, hence the pointer-sized type.
  ULONG_PTR lbHatch = 0;
};
struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
};
struct LOGPALETTE {
  WORD palVersion = 0x300;
  WORD palNumEntries = 0;
  // Like bmiColors, this is the start of a longer array: allocate room for palNumEntries entries.
  PALETTEENTRY palPalEntry[1];
};
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF;
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3,
               BS_DIBPATTERNPT = 6;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;

// ---- Fonts ----------------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
// The face name is UTF-8 ("ＭＳ Ｐゴシック" takes 21 bytes).
struct LOGFONT {
  LONG lfHeight = 0;  // < 0: character (em) height; > 0: cell height; 0: the default size
  LONG lfWidth = 0;   // average character width; 0: the face's own proportions
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  // The terminating zero counts, leaving 31 bytes, or ten characters of three UTF-8 bytes each.
  char lfFaceName[LF_FACESIZE] = {};
};
struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  // Part of tmHeight, not added to it: tmHeight less this is the em height that a negative
  // lfHeight asks for.
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 96;
  LONG tmDigitizedAspectY = 96;
  BYTE tmFirstChar = 0x20;
  BYTE tmLastChar = 0xFF;
  BYTE tmDefaultChar = 0x1F;
  BYTE tmBreakChar = 0x20;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};
using LOGFONTA = LOGFONT;
using TEXTMETRICA = TEXTMETRIC;
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300, FW_NORMAL = 400,
               FW_REGULAR = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700,
               FW_EXTRABOLD = 800, FW_HEAVY = 900;
// A zero-filled LOGFONT asks for ANSI_CHARSET, not DEFAULT_CHARSET, which must be set explicitly.
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
               HANGUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136,
               OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_STRING_PRECIS = 1, OUT_CHARACTER_PRECIS = 2,
               OUT_STROKE_PRECIS = 3, OUT_TT_PRECIS = 4, OUT_DEVICE_PRECIS = 5,
               OUT_RASTER_PRECIS = 6, OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0, CLIP_CHARACTER_PRECIS = 1, CLIP_STROKE_PRECIS = 2;
// Glyphs are drawn without grey levels except at ANTIALIASED_QUALITY and CLEARTYPE_QUALITY.
constexpr BYTE DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2,
               NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5;
// The pitch fills the low bits and the FF_ family the high four, so they combine by OR:
// FIXED_PITCH | FF_MODERN is 0x31.
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30,
               FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch).
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04;

// ---- Objects ----------------------------------------------------------------------------------
constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
                OBJ_REGION = 8, OBJ_MEMDC = 10;
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
              DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16,
              DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19;

// ---- Raster operations ---------------------------------------------------------------------
// A ternary operation's index (bits 16..23) is its truth table over pattern (0xF0),
// source (0xCC) and destination (0xAA); the low word is ignored.
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Moves the index of `back` from bits 16..23 to 24..31 and drops its other bits: MAKEROP4(SRCCOPY,
// PATCOPY) is 0xF0CC0020. The top byte of `fore` must be zero, or it mixes into that index.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }
// Each value less one is a truth table over pen (0xC) and destination (0xA): R2_XORPEN is 7, and
// 0xC ^ 0xA is 6. Counting from 1 leaves 0 free to report an error.
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
              R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9,
              R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13,
              R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = 1, STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3,
              STRETCH_HALFTONE = 4;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int ALTERNATE = 1, WINDING = 2;

// ---- Mapping and device capabilities ---------------------------------------------------------
constexpr int MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8,
              VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18,
              NUMFONTS = 22, NUMCOLORS = 24, RASTERCAPS = 38, ASPECTX = 40, ASPECTY = 42,
              ASPECTXY = 44, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104, NUMRESERVED = 106,
              COLORRES = 108, DESKTOPVERTRES = 117, DESKTOPHORZRES = 118;
// A TECHNOLOGY answer, unrelated to the DrawText flags that share its prefix; DT_CENTER has the
// same value.
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 0x0001, RC_BITMAP64 = 0x0008, RC_DI_BITMAP = 0x0080, RC_DIBTODEV = 0x0200,
              RC_STRETCHBLT = 0x0800, RC_STRETCHDIB = 0x2000;

// ---- Regions -----------------------------------------------------------------------------------
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// An empty region answers 1, not 0, so a nonzero result means success and not that any area is
// left; compare with NULLREGION for that.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// What painting a window hands out (filled in by the window layer).
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  // Nonzero when the background still has to be drawn by whoever paints.
  BOOL fErase = FALSE;
  RECT rcPaint;
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};
