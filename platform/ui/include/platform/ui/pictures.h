// Bitmaps, icons and cursors from a module's resources (by id as MAKEINTRESOURCE(id), or
// by name), bitmaps from files, the system's own cursors and icons, and icons drawn into
// DCs. A module is named as for LoadString (nullptr: the current module); with nullptr and
// one of the system's ids (IDC_*, IDI_*) LoadCursor and LoadIcon give the system's.
#pragma once

#include <cstdint>

#include "platform/gdi/types.h"
#include "platform/ui/types.h"

inline const char* MAKEINTRESOURCE(UINT id) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(WORD(id)));
}
inline bool IS_INTRESOURCE(const char* name) {
  return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

// The system's cursors and icons.
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDC_CROSS = MAKEINTRESOURCE(32515);
inline const char* const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const char* const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const char* const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const char* const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const char* const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const char* const IDC_NO = MAKEINTRESOURCE(32648);
inline const char* const IDC_HAND = MAKEINTRESOURCE(32649);
inline const char* const IDI_APPLICATION = MAKEINTRESOURCE(32512);

constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0, LR_LOADFROMFILE = 0x10, LR_DEFAULTSIZE = 0x40,
               LR_SHARED = 0x8000;
constexpr UINT DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3, DI_DEFAULTSIZE = 8;

// nullptr with ERROR_RESOURCE_NAME_NOT_FOUND (1814) when the module has no such resource,
// ERROR_INVALID_DATA (13) when its bytes are not a picture.
HBITMAP LoadBitmap(const char* module, const char* name);
// An icon's large picture (SM_CXICON); a cursor with its hot spot.
HICON LoadIcon(const char* module, const char* name);
HCURSOR LoadCursor(const char* module, const char* name);
// IMAGE_BITMAP (an HBITMAP), IMAGE_ICON or IMAGE_CURSOR: the picture of the size asked for
// (0 with LR_DEFAULTSIZE: the system's size; 0 without: the first picture's own), the one of
// the icon nearest that size, stretched when it differs. LR_LOADFROMFILE: `name` is the path
// of a bitmap file.
HANDLE LoadImage(const char* module, const char* name, UINT type, int cx, int cy, UINT flags);
// Frees an icon or cursor; the system's (and LR_SHARED ones) stay.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// Draws the icon at its own size (DrawIconEx: at cx by cy; 0 with DI_DEFAULTSIZE: the
// system's size, 0 without: its own), its transparent pixels leaving the DC as it was.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker_free,
                UINT flags);

struct ICONINFO {
  BOOL fIcon = TRUE;
  DWORD xHotspot = 0, yHotspot = 0;
  HBITMAP hbmMask = nullptr;   // white where transparent; the caller deletes it
  HBITMAP hbmColor = nullptr;  // black where transparent; the caller deletes it
};
BOOL GetIconInfo(HICON icon, ICONINFO* info);

// The cursor shown over this process's windows; SetCursor gives the previous one. The
// window under the mouse is asked with WM_SETCURSOR (the hit-test code and the mouse
// message in lParam) at each move and press; by default a child asks its parent first (TRUE
// from it ends the asking), then the client area shows the class's cursor, the sizing
// edges their arrows and the rest of the frame the arrow.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The process's cursor display count, raised (TRUE) or lowered by one; the new count. The
// cursor is hidden over the process's windows while the count is below 0.
int ShowCursor(BOOL show);

namespace platform::gdi {
struct Surface;
}
namespace platform::ui {
// Told of every change of the cursor SetCursor makes (the presenter shows it); nullptr stops.
using CursorListener = void (*)(HCURSOR cursor);
void set_cursor_listener(CursorListener listener);
// The pixels (alpha 0 where transparent) and hot spot of an icon or cursor; false for a
// handle that is not one.
bool icon_picture(HICON icon, platform::gdi::Surface& out, POINT* hot_spot = nullptr);
}  // namespace platform::ui
