// Scroll bars: the two bars a window with WS_HSCROLL / WS_VSCROLL keeps in its frame and
// the scroll bar control (class "ScrollBar", SB_CTL). Each has a range, a page and a
// position; the mouse on its arrows, page areas and thumb tells the window (the control's
// parent) with WM_HSCROLL / WM_VSCROLL and an SB_* code; the bar itself moves only when
// the program sets the position. The calls act on this process's windows.
#pragma once

#include "platform/gdi/types.h"
#include "platform/ui/types.h"

// Which bar.
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
// WM_HSCROLL / WM_VSCROLL codes (low word; the position in the high word for
// SB_THUMBTRACK and SB_THUMBPOSITION; lParam the control, or 0 for a window's own bar).
constexpr WORD SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
               SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7,
               SB_ENDSCROLL = 8;
// WM_SYSCOMMAND codes of a press on a window's own bars.
constexpr WPARAM SC_VSCROLL = 0xF070, SC_HSCROLL = 0xF080;

constexpr UINT SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004,
               SIF_DISABLENOSCROLL = 0x0008, SIF_TRACKPOS = 0x0010,
               SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// EnableScrollBar: which arrows are off.
constexpr UINT ESB_ENABLE_BOTH = 0, ESB_DISABLE_LEFT = 1, ESB_DISABLE_UP = 1, ESB_DISABLE_RIGHT = 2,
               ESB_DISABLE_DOWN = 2, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2,
               ESB_DISABLE_BOTH = 3;

// The scroll bar control.
constexpr const char* WC_SCROLLBAR = "ScrollBar";
constexpr DWORD SBS_HORZ = 0x0000, SBS_VERT = 0x0001, SBS_TOPALIGN = 0x0002, SBS_LEFTALIGN = 0x0002,
                SBS_BOTTOMALIGN = 0x0004, SBS_RIGHTALIGN = 0x0004, SBS_SIZEBOX = 0x0008,
                SBS_SIZEGRIP = 0x0010;
constexpr UINT SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2,
               SBM_GETRANGE = 0x00E3, SBM_ENABLE_ARROWS = 0x00E4, SBM_SETRANGEREDRAW = 0x00E6,
               SBM_SETSCROLLINFO = 0x00E9, SBM_GETSCROLLINFO = 0x00EA;

// Sets what the mask names (the position is then kept within the range less the page);
// the new position. A window's bar that the new range or page makes useless is hidden, or
// with SIF_DISABLENOSCROLL greyed; one that becomes useful again comes back.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
// FALSE when the mask asks for nothing. SIF_TRACKPOS is where the thumb is while dragged.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
// The position before.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min_pos, int* max_pos);
// SB_HORZ, SB_VERT or SB_BOTH: the window's style bits (the client area changes, WM_SIZE
// follows); SB_CTL: the control is shown or hidden.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// FALSE when the arrows were already so.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

// Moves the client area's picture by (dx, dy): the children move with it (always for
// ScrollWindow, with SW_SCROLLCHILDREN for ScrollWindowEx) and the client area is
// invalidated to be drawn again in its new place.
constexpr UINT SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004;
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* update_rect, UINT flags);
