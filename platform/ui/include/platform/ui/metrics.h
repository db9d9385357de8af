// The screen as windows see it: system metrics (the classic frame sizes), monitors and
// their work areas, the frame a window's styles give it, and a window's placement.
//
// Headless, the screen is one monitor of the drawing layer's screen size with all of it
// as work area, unless `platform::ui::set_monitors` says otherwise.
#pragma once

#include <vector>

#include "platform/ui/types.h"

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
              SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7,
              SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12,
              SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16,
              SM_CYFULLSCREEN = 17, SM_MOUSEPRESENT = 19, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21,
              SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31,
              SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXMINTRACK = 34, SM_CYMINTRACK = 35,
              SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CMOUSEBUTTONS = 43, SM_CXEDGE = 45,
              SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51,
              SM_CXSMSIZE = 52, SM_CYSMSIZE = 53, SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60,
              SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62, SM_XVIRTUALSCREEN = 76,
              SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79,
              SM_CMONITORS = 80;
int GetSystemMetrics(int index);

// Extended styles that change the frame.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_WINDOWEDGE = 0x00000100,
                WS_EX_CLIENTEDGE = 0x00000200, WS_EX_STATICEDGE = 0x00020000;
// The window rectangle whose client area is `rect` (a menu bar when `menu`).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
inline BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

// ---- Monitors ------------------------------------------------------------------------
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1,
                MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// SPI_GETWORKAREA: the primary monitor's work area into `param` (a RECT).
constexpr UINT SPI_GETWORKAREA = 0x0030;
BOOL SystemParametersInfo(UINT action, UINT uparam, void* param, UINT winini);
constexpr UINT WM_DISPLAYCHANGE = 0x007E;

// ---- Placement -----------------------------------------------------------------------
// Positions are in workspace coordinates: relative to the primary monitor's work area.
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition{-1, -1};
  POINT ptMaxPosition{-1, -1};
  RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// A normal position that lies on no monitor's work area is moved onto the nearest one
// (made smaller when larger than it), so a window saved on a screen that is gone comes back.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// WM_GETMINMAXINFO's block.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Display modes of the primary screen (a simulated service: 640x480 to 1920x1080 at 8, 16
// and 32 bits, 60 Hz, and the screen's own size). A change resizes the primary monitor and
// tells the top-level windows with WM_DISPLAYCHANGE.
struct DEVMODE {
  char dmDeviceName[32] = {};
  WORD dmSpecVersion = 0;
  WORD dmDriverVersion = 0;
  WORD dmSize = sizeof(DEVMODE);
  WORD dmDriverExtra = 0;
  DWORD dmFields = 0;
  DWORD dmBitsPerPel = 0;
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmDisplayFlags = 0;
  DWORD dmDisplayFrequency = 0;
};
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF, ENUM_REGISTRY_SETTINGS = 0xFFFFFFFE;
constexpr DWORD DM_BITSPERPEL = 0x40000, DM_PELSWIDTH = 0x80000, DM_PELSHEIGHT = 0x100000,
                DM_DISPLAYFREQUENCY = 0x400000;
constexpr DWORD CDS_UPDATEREGISTRY = 0x1, CDS_TEST = 0x2, CDS_FULLSCREEN = 0x4,
                CDS_RESET = 0x40000000;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2,
               DISP_CHANGE_BADPARAM = -5;
// Mode `index` (0, 1, 2 ...; FALSE past the last), the current mode or the one kept as the
// lasting setting. `device` nullptr: the primary screen (any other is refused).
BOOL EnumDisplaySettings(const char* device, DWORD index, DEVMODE* mode);
// Changes to the mode the fields given name (the others as now); nullptr: back to the
// lasting setting. CDS_TEST only checks; CDS_UPDATEREGISTRY makes it the lasting setting.
LONG ChangeDisplaySettings(DEVMODE* mode, DWORD flags);

namespace platform::ui {

struct Monitor {
  RECT area;
  RECT work;
};
// The monitors of a headless screen, the first the primary; top-level windows are told
// with WM_DISPLAYCHANGE. An empty list goes back to the default.
void set_monitors(std::vector<Monitor> monitors);

// Moves top-level window `hwnd` onto the work area of its monitor (the nearest one), so
// that its caption shows: a window wider or taller than the work area keeps its top left
// corner on it. A child window is left where it is.
void keep_on_work_area(HWND hwnd);

}  // namespace platform::ui
