// Device contexts, drawing objects, bitmaps and blits.
//
// A DC draws into 32-bit device bitmaps, 1-bit monochrome device bitmaps and DIB sections
// of 1, 4, 8, 16 (5-5-5 and 5-6-5), 24 and 32 bits, top-down or bottom-up. Raster
// operations work on the stored pixel values, as a device does: on indexes in a bitmap
// with a colour table, on the packed word in a 16-bit one. A monochrome device bitmap
// copied into colour takes the destination's text colour for 0 and its background
// colour for 1; colour copied into a monochrome device bitmap becomes 1 where it equals
// the source DC's background colour. DIB sections use their colour tables.
//
// Every call answers an error (0, FALSE, NULL or CLR_INVALID, with the last error set)
// for a handle that is not a live object of the right kind, and refuses sizes beyond
// 32767 pixels a side or 40 million pixels.
#pragma once

#include <cstddef>

#include "platform/gdi/surface.h"
#include "platform/gdi/types.h"

// ---- Objects ------------------------------------------------------------------------------
HGDIOBJ GetStockObject(int id);
// Deleting a stock object does nothing; an object still selected into a DC stays usable
// there until it is deselected, but its handle is gone at once.
BOOL DeleteObject(HGDIOBJ h);
int GetObject(HGDIOBJ h, int size, void* out);
DWORD GetObjectType(HGDIOBJ h);
// Answers the object it replaces (for a region: the clip's complexity, as an integer).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* lp);

// ---- Palettes (a 32-bit device: realising changes nothing on the screen) -----------------------
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE CreateHalftonePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c);
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC dc);
COLORREF GetNearestColor(HDC dc, COLORREF c);

// ---- Device contexts
// ------------------------------------------------------------------------------ A memory DC holds
// a 1 x 1 monochrome bitmap until one is selected. `dc` may be NULL (the screen).
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY": a DC on the screen surface (1024 x 768 unless set otherwise).
HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);  // a level from SaveDC, or -1, -2 ... counted back
// 96 dots per inch, 32 bits per pixel, the screen's size.
int GetDeviceCaps(HDC dc, int index);
BOOL GdiFlush();

COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* org);
COLORREF SetDCBrushColor(HDC dc, COLORREF c);
COLORREF SetDCPenColor(HDC dc, COLORREF c);

// ---- Clipping and regions ------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN rgn, RECT* box);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* r);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL InvertRgn(HDC dc, HRGN rgn);
// The clip region is in device units; a NULL region removes it.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);  // logical units
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* box);  // logical units
int GetClipRgn(HDC dc, HRGN rgn);  // 1 with a clip region (copied into rgn), 0 without, -1 on error
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* r);

// ---- Bitmaps ---------------------------------------------------------------------------------
// Device bitmaps: 1 bit (monochrome) or 32 bits; `bits` (when given) are rows top-down on
// 16-bit boundaries in the asked depth (1, 16, 24 or 32).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// Monochrome when the DC holds a monochrome bitmap, a DIB section of the same format when
// it holds one, else 32 bits.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// `section` must be NULL (no file mapping); the bits are zeroed.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With `bits` NULL and a header of size 40 and bit count 0, fills in the header only.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* out);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* in);

// ---- Blits and fills ----------------------------------------------------------------------------
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop);
// For a bottom-up DIB, `sy` counts from the bottom row of the picture, as `start` does.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int swidth,
                  int sheight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// `brush` may be a system colour index + 1 (COLOR_WINDOW + 1).
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
int FrameRect(HDC dc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* r);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);  // the colour actually set
BOOL SetPixelV(HDC dc, int x, int y, COLORREF c);

// ---- System colours -----------------------------------------------------------------------------
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_DESKTOP = 1, COLOR_ACTIVECAPTION = 2,
              COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
              COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
              COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
              COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_3DFACE = 15,
              COLOR_BTNSHADOW = 16, COLOR_3DSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
              COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20, COLOR_BTNHILIGHT = 20,
              COLOR_3DHIGHLIGHT = 20, COLOR_3DHILIGHT = 20, COLOR_3DDKSHADOW = 21,
              COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26,
              COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
              COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30;
// The classic scheme (grey 192 faces).
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // a stock brush: deleting it does nothing

// ---- Beyond the drawing calls ------------------------------------------------------------------
namespace platform::gdi {

// A 32-bit top-down DIB section holding the surface's pixels.
HBITMAP bitmap_from_surface(const Surface& s);
// The pixels of a bitmap (any format) or of the bitmap a DC draws into; alpha is 0xFF.
bool surface_from_bitmap(HBITMAP bitmap, Surface& out);
bool surface_from_dc(HDC dc, Surface& out);

// Draws the part (sx, sy, sw, sh) of `s` stretched into (x, y, w, h) of `dc`, leaving the
// pixels under its alpha-0 pixels as they are (icons, cursors, transparent GIFs).
BOOL draw_surface(HDC dc, int x, int y, int w, int h, const Surface& s, int sx, int sy, int sw,
                  int sh);

// The size of the screen surface (before the first DISPLAY DC is made).
void set_screen_size(int width, int height);

// A packed DIB (header, colour table or masks, then the rows) held in `size` bytes:
// checks the header against the block and points into it. FALSE for a header that
// is not a usable DIB or a block too short for the rows it claims.
BOOL read_packed_dib(const void* data, size_t size, const BITMAPINFO** info, const void** bits);

// Live drawing objects of the process (stock objects included); for leak checks.
size_t live_objects();

}  // namespace platform::gdi
