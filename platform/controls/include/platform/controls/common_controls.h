// The common controls: trackbar, up-down, progress bar, tooltip and tab control — their
// class names, styles, messages, notifications and structures. Loading the controls
// library registers the classes; InitCommonControls(Ex) is kept for the programs that
// call it and only says yes.
#pragma once

#include "platform/ui.h"

// ---- Shared -------------------------------------------------------------------------
// The WM_HSCROLL / WM_VSCROLL codes SB_* are the window layer's (platform/ui/scroll.h).
// Keys the controls answer besides those of the dialog manager.
constexpr UINT VK_SPACE = 0x20, VK_F2 = 0x71;

// WM_NOTIFY codes every common control may send (negative, as UINT).
constexpr UINT NM_FIRST = 0u;
constexpr UINT NM_CLICK = NM_FIRST - 2, NM_DBLCLK = NM_FIRST - 3, NM_RETURN = NM_FIRST - 4,
               NM_RCLICK = NM_FIRST - 5, NM_SETFOCUS = NM_FIRST - 7, NM_KILLFOCUS = NM_FIRST - 8,
               NM_RELEASEDCAPTURE = NM_FIRST - 16;

constexpr DWORD ICC_UPDOWN_CLASS = 0x10, ICC_WIN95_CLASSES = 0xFF, ICC_BAR_CLASSES = 0x04,
                ICC_TAB_CLASSES = 0x08, ICC_PROGRESS_CLASS = 0x20;
struct INITCOMMONCONTROLSEX {
  DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
  DWORD dwICC = 0;
};
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// ---- Trackbar -----------------------------------------------------------------------
constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";
constexpr DWORD TBS_HORZ = 0x0000, TBS_AUTOTICKS = 0x0001, TBS_VERT = 0x0002, TBS_TOP = 0x0004,
                TBS_LEFT = 0x0004, TBS_BOTTOM = 0x0000, TBS_RIGHT = 0x0000, TBS_BOTH = 0x0008,
                TBS_NOTICKS = 0x0010, TBS_ENABLESELRANGE = 0x0020, TBS_FIXEDLENGTH = 0x0040,
                TBS_NOTHUMB = 0x0080, TBS_DOWNISLEFT = 0x0400;
constexpr UINT TBM_GETPOS = WM_USER, TBM_GETRANGEMIN = WM_USER + 1, TBM_GETRANGEMAX = WM_USER + 2,
               TBM_GETTIC = WM_USER + 3, TBM_SETTIC = WM_USER + 4, TBM_SETPOS = WM_USER + 5,
               TBM_SETRANGE = WM_USER + 6, TBM_SETRANGEMIN = WM_USER + 7,
               TBM_SETRANGEMAX = WM_USER + 8, TBM_CLEARTICS = WM_USER + 9,
               TBM_SETSEL = WM_USER + 10, TBM_SETSELSTART = WM_USER + 11,
               TBM_SETSELEND = WM_USER + 12, TBM_GETTICPOS = WM_USER + 15,
               TBM_GETNUMTICS = WM_USER + 16, TBM_GETSELSTART = WM_USER + 17,
               TBM_GETSELEND = WM_USER + 18, TBM_CLEARSEL = WM_USER + 19,
               TBM_SETTICFREQ = WM_USER + 20, TBM_SETPAGESIZE = WM_USER + 21,
               TBM_GETPAGESIZE = WM_USER + 22, TBM_SETLINESIZE = WM_USER + 23,
               TBM_GETLINESIZE = WM_USER + 24, TBM_GETTHUMBRECT = WM_USER + 25,
               TBM_GETCHANNELRECT = WM_USER + 26;
// The code of the trackbar's WM_HSCROLL / WM_VSCROLL (low word; the position in the high
// word for TB_THUMBTRACK and TB_THUMBPOSITION).
constexpr WORD TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
               TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// ---- Up-down ------------------------------------------------------------------------
constexpr const char* UPDOWN_CLASS = "msctls_updown32";
constexpr DWORD UDS_WRAP = 0x0001, UDS_SETBUDDYINT = 0x0002, UDS_ALIGNRIGHT = 0x0004,
                UDS_ALIGNLEFT = 0x0008, UDS_AUTOBUDDY = 0x0010, UDS_ARROWKEYS = 0x0020,
                UDS_HORZ = 0x0040, UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102,
               UDM_SETPOS = WM_USER + 103, UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105,
               UDM_GETBUDDY = WM_USER + 106, UDM_SETACCEL = WM_USER + 107,
               UDM_GETACCEL = WM_USER + 108, UDM_SETBASE = WM_USER + 109,
               UDM_GETBASE = WM_USER + 110, UDM_SETRANGE32 = WM_USER + 111,
               UDM_GETRANGE32 = WM_USER + 112, UDM_SETPOS32 = WM_USER + 113,
               UDM_GETPOS32 = WM_USER + 114;
constexpr int UD_MAXVAL = 0x7FFF, UD_MINVAL = -UD_MAXVAL;
constexpr UINT UDN_FIRST = 0u - 721u;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
// After `nSec` seconds of holding an arrow the step becomes `nInc`.
struct UDACCEL {
  UINT nSec = 0;
  UINT nInc = 0;
};
// UDN_DELTAPOS: the position before the change and the change asked; a non-zero answer
// refuses it.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

// ---- Progress bar -------------------------------------------------------------------
constexpr const char* PROGRESS_CLASS = "msctls_progress32";
constexpr DWORD PBS_SMOOTH = 0x01, PBS_VERTICAL = 0x04;
constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
               PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
               PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8, PBM_SETBARCOLOR = WM_USER + 9,
               PBM_SETBKCOLOR = 0x2001;
struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// ---- Tooltip ------------------------------------------------------------------------
constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";
constexpr DWORD TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02;
constexpr UINT TTF_IDISHWND = 0x0001, TTF_CENTERTIP = 0x0002, TTF_SUBCLASS = 0x0010,
               TTF_TRACK = 0x0020, TTF_ABSOLUTE = 0x0080, TTF_TRANSPARENT = 0x0100;
constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3,
               TTM_ADDTOOL = WM_USER + 4, TTM_DELTOOL = WM_USER + 5, TTM_NEWTOOLRECT = WM_USER + 6,
               TTM_RELAYEVENT = WM_USER + 7, TTM_GETTOOLINFO = WM_USER + 8,
               TTM_SETTOOLINFO = WM_USER + 9, TTM_HITTEST = WM_USER + 10,
               TTM_GETTEXT = WM_USER + 11, TTM_UPDATETIPTEXT = WM_USER + 12,
               TTM_GETTOOLCOUNT = WM_USER + 13, TTM_GETCURRENTTOOL = WM_USER + 15,
               TTM_TRACKACTIVATE = WM_USER + 17, TTM_TRACKPOSITION = WM_USER + 18,
               TTM_GETDELAYTIME = WM_USER + 21, TTM_SETMAXTIPWIDTH = WM_USER + 24,
               TTM_GETMAXTIPWIDTH = WM_USER + 25, TTM_POP = WM_USER + 28, TTM_UPDATE = WM_USER + 29;
// TTM_SETDELAYTIME / TTM_GETDELAYTIME: which delay (TTDT_AUTOMATIC sets all three from one).
constexpr WPARAM TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
constexpr UINT TTN_FIRST = 0u - 520u;
constexpr UINT TTN_GETDISPINFO = TTN_FIRST, TTN_NEEDTEXT = TTN_FIRST, TTN_SHOW = TTN_FIRST - 1,
               TTN_POP = TTN_FIRST - 2;
// A tool's text asked of its window with TTN_NEEDTEXT when shown.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(-1);

// A tool: a child window (TTF_IDISHWND, uId is its handle) or a rectangle of `hwnd`'s
// client area known by `uId`. `lpszText` is the text, a string resource id of `hinst`
// (below 0x10000), or LPSTR_TEXTCALLBACK.
struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = nullptr;
  UINT_PTR uId = 0;
  RECT rect;
  HINSTANCE hinst = nullptr;
  char* lpszText = nullptr;
  LPARAM lParam = 0;
};
using TTTOOLINFO = TOOLINFO;
struct TTHITTESTINFO {
  HWND hwnd = nullptr;
  POINT pt;
  TOOLINFO ti;
};
// TTN_NEEDTEXT: the owner answers with a text in `szText` (80 bytes with its NUL), a text of
// its own in `lpszText`, or a string resource id in `lpszText` with `hinst`.
struct NMTTDISPINFO {
  NMHDR hdr;
  char* lpszText = nullptr;
  char szText[80] = {};
  HINSTANCE hinst = nullptr;
  UINT uFlags = 0;
  LPARAM lParam = 0;
};
using TOOLTIPTEXT = NMTTDISPINFO;

// ---- Tab control --------------------------------------------------------------------
constexpr const char* WC_TABCONTROL = "SysTabControl32";
constexpr DWORD TCS_TABS = 0x0000, TCS_BUTTONS = 0x0100, TCS_MULTILINE = 0x0200,
                TCS_FIXEDWIDTH = 0x0400, TCS_FOCUSNEVER = 0x8000;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4, TCM_GETITEM = TCM_FIRST + 5,
               TCM_SETITEM = TCM_FIRST + 6, TCM_INSERTITEM = TCM_FIRST + 7,
               TCM_DELETEITEM = TCM_FIRST + 8, TCM_DELETEALLITEMS = TCM_FIRST + 9,
               TCM_GETITEMRECT = TCM_FIRST + 10, TCM_GETCURSEL = TCM_FIRST + 11,
               TCM_SETCURSEL = TCM_FIRST + 12, TCM_HITTEST = TCM_FIRST + 13,
               TCM_ADJUSTRECT = TCM_FIRST + 40, TCM_GETROWCOUNT = TCM_FIRST + 44,
               TCM_GETCURFOCUS = TCM_FIRST + 47, TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr UINT TCIF_TEXT = 0x0001, TCIF_IMAGE = 0x0002, TCIF_PARAM = 0x0008, TCIF_STATE = 0x0010;
constexpr DWORD TCIS_BUTTONPRESSED = 0x0001, TCIS_HIGHLIGHTED = 0x0002;
struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};
constexpr UINT TCHT_NOWHERE = 0x1, TCHT_ONITEMICONONLY = 0x2, TCHT_ONITEMLABEL = 0x4,
               TCHT_ONITEM = 0x6;
struct TCHITTESTINFO {
  POINT pt;
  UINT flags = 0;
};
constexpr UINT TCN_FIRST = 0u - 550u;
// TCN_SELCHANGING (a non-zero answer keeps the current tab), then TCN_SELCHANGE.
constexpr UINT TCN_KEYDOWN = TCN_FIRST, TCN_SELCHANGE = TCN_FIRST - 1,
               TCN_SELCHANGING = TCN_FIRST - 2;
