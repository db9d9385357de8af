// Painting: update regions, WM_PAINT, the DCs of windows, and what a window's pixels are.
//
// Each top-level window (popups included) owns one 32-bit surface for its whole rectangle;
// its children draw into it through DCs placed at their origin and clipped to what of them
// is visible (inside every parent's client area, less the children of a window with
// WS_CLIPCHILDREN and the siblings above a window with WS_CLIPSIBLINGS). A thread's loop
// hands out WM_PAINT only when nothing else waits for it, for one window at a time,
// parents before their children. GetWindowDC and GetDC also reach a window of another
// process of the same user: its surface is shared, and the owner is told what was drawn.
#pragma once

#include <functional>

#include "platform/gdi/surface.h"
#include "platform/gdi/types.h"
#include "platform/ui/types.h"

// RedrawWindow.
constexpr UINT RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004,
               RDW_VALIDATE = 0x0008, RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020,
               RDW_NOCHILDREN = 0x0040, RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100,
               RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400, RDW_NOFRAME = 0x0800;
// GetDCEx.
constexpr DWORD DCX_WINDOW = 0x0001, DCX_CACHE = 0x0002, DCX_NORESETATTRS = 0x0004,
                DCX_CLIPCHILDREN = 0x0008, DCX_CLIPSIBLINGS = 0x0010, DCX_PARENTCLIP = 0x0020,
                DCX_EXCLUDERGN = 0x0040, DCX_INTERSECTRGN = 0x0080, DCX_LOCKWINDOWUPDATE = 0x0400,
                DCX_VALIDATE = 0x00200000;

// Adds the rectangle (client coordinates; NULL: the whole client area) to the window's
// update region, and to its children's when the window lacks WS_CLIPCHILDREN; `erase`
// makes BeginPaint send WM_ERASEBKGND. NULL for `hwnd` invalidates every window of the
// process. A window of another process is reached too.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
// Paints the window and its children now when their update regions are not empty.
BOOL UpdateWindow(HWND hwnd);
// The bounding box of the update region (client coordinates); FALSE when it is empty.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// While a window is locked, nothing drawn into it or its children shows and what is
// invalidated meanwhile is painted when it is unlocked (NULL). One window at a time.
BOOL LockWindowUpdate(HWND hwnd);

// BeginPaint validates the update region, sends WM_ERASEBKGND when it was to be erased and
// gives a DC clipped to the region; EndPaint gives it back.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// The client area's DC, the whole window's, or as the flags say. NULL for `hwnd`: the screen.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Gives a DC of GetDC/GetWindowDC/GetDCEx back (and tells the window's owner what was
// drawn); 1 when it was one, else 0.
int ReleaseDC(HWND hwnd, HDC dc);
// The window the DC belongs to (NULL for other DCs).
HWND WindowFromDC(HDC dc);

// The caret: one per thread, in a window of that thread, a rectangle inverted in its
// client area while shown and blinking every GetCaretBlinkTime() ms on the platform clock.
// A new caret is hidden (ShowCaret shows it; HideCaret calls add up); a bitmap gives its
// shape and size, (HBITMAP)1 a grey one. BeginPaint takes it off its window and EndPaint
// puts it back. Destroyed with its window, or by DestroyCaret.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);  // NULL: whichever window has this thread's caret
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);  // client coordinates
BOOL GetCaretPos(POINT* pt);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);

namespace platform::ui {

// What a presenter (or a test) is told: the part of a top-level window's surface (window
// coordinates) that changed, by this process or another. Called on the thread that drew
// (or, for another process's drawing, on the window layer's serving thread).
using DamageListener = std::function<void(HWND top, const RECT& box)>;
void set_damage_listener(DamageListener listener);

// What a presenter is told of a top-level window of this process: it was shown, hidden,
// moved or resized, or is being destroyed; or a window of it took the mouse capture
// (`captured`; `top` is null when the capture was let go); or it became the active window
// of its thread (`activated`). Called on the thread that made the change, with no lock of
// the window layer held.
enum class TopLevelChange { shown, hidden, moved, destroyed, captured, activated };
using TopLevelListener = std::function<void(HWND top, TopLevelChange change)>;
void set_top_level_listener(TopLevelListener listener);

// The pixels of a window as they are now (its part of its top-level window's surface,
// children and frame included), of this or another process; false when it has none.
// The carets of this process are left out, so a picture does not depend on the blink's
// phase; capture_window_as_shown keeps them (what a presenter puts on the screen).
bool capture_window(HWND hwnd, platform::gdi::Surface& out);
bool capture_window_as_shown(HWND hwnd, platform::gdi::Surface& out);

}  // namespace platform::ui
