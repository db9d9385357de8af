// Window classes and windows: creation, relations, text, state, placement, focus and
// activation. IsWindow, the state queries (visible, enabled, iconic, zoomed), the text,
// class name, longs, parent, rectangles, thread and process, last active popup,
// EnableWindow, ShowWindow and SetForegroundWindow also take a window of another process
// and answer as they would inside it; the other calls act on this process's windows.
#pragma once

#include "platform/ui/types.h"

// ---- Styles -------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_TOPMOST = 0x00000008, WS_EX_TOOLWINDOW = 0x00000080,
                WS_EX_APPWINDOW = 0x00040000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
// Class styles.
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
               CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200, CS_SAVEBITS = 0x0800;

// GetWindowLongPtr / SetWindowLongPtr indexes.
constexpr int GWLP_WNDPROC = -4, GWLP_ID = -12, GWL_STYLE = -16, GWL_EXSTYLE = -20,
              GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0, DWLP_USER = 16;
// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
               GW_CHILD = 5;
constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;
// ShowWindow.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
              SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
              SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9,
              SW_SHOWDEFAULT = 10;
// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020,
               SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080,
               // asked from another thread: queued for the window's thread, which applies it
               // when it dispatches its messages (the caller does not wait for that thread)
    SWP_ASYNCWINDOWPOS = 0x4000;

// ---- Window classes and windows ------------------------------------------------------
// Class names compare without regard to ASCII case. The predefined control classes
// ("Button", "Static", "Edit", "ListBox", "ComboBox", "ScrollBar") and the dialog class "#32770"
// are always registered.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* class_name);

// `menu` is the control id for a child window. Creating a window sends WM_NCCREATE and
// WM_CREATE (with a CREATESTRUCT whose lpCreateParams is `param`); a window whose
// WM_CREATE answers -1 is destroyed and NULL is returned.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu, void* param);
inline HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, void* param) {
  return CreateWindowEx(0, class_name, window_name, style, x, y, width, height, parent, menu,
                        param);
}
// Destroys the window, its owned windows and its children (WM_DESTROY, then WM_NCDESTROY
// to each). Only the owning thread may destroy a window.
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// True only for a live window of any process of this ZENTARO_HOME.
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, else the owner
HWND SetParent(HWND hwnd, HWND parent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
HWND GetLastActivePopup(HWND hwnd);
int GetWindowText(HWND hwnd, char* buffer, int max_count);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetClassName(HWND hwnd, char* buffer, int max_count);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}
int GetDlgCtrlID(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND hwnd, int cmd);  // answers whether it was visible before
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // answers whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetProp(HWND hwnd, const char* name, HANDLE data);
HANDLE GetProp(HWND hwnd, const char* name);
HANDLE RemoveProp(HWND hwnd, const char* name);
// By class or title (either may be NULL), among the top-level windows of every process.
HWND FindWindow(const char* class_name, const char* window_name);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam);  // top-level windows of every process
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam);
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// The active and focus windows of a thread of this process (0: the calling thread), and
// the capture when that thread holds it; `cbSize` must be set.
struct GUITHREADINFO {
  DWORD cbSize = sizeof(GUITHREADINFO);
  DWORD flags = 0;
  HWND hwndActive = nullptr;
  HWND hwndFocus = nullptr;
  HWND hwndCapture = nullptr;
  HWND hwndMenuOwner = nullptr;
  HWND hwndMoveSize = nullptr;
  HWND hwndCaret = nullptr;
  RECT rcCaret{};
};
BOOL GetGUIThreadInfo(DWORD thread_id, GUITHREADINFO* info);
BOOL BringWindowToTop(HWND hwnd);

// The same calls under the names of their multibyte forms.
inline constexpr auto& RegisterClassA = RegisterClass;
inline constexpr auto& UnregisterClassA = UnregisterClass;
inline constexpr auto& CreateWindowExA = CreateWindowEx;
inline constexpr auto& CreateWindowA = CreateWindow;
inline constexpr auto& DefWindowProcA = DefWindowProc;
inline constexpr auto& CallWindowProcA = CallWindowProc;
inline constexpr auto& GetWindowTextA = GetWindowText;
inline constexpr auto& GetWindowTextLengthA = GetWindowTextLength;
inline constexpr auto& SetWindowTextA = SetWindowText;
inline constexpr auto& GetClassNameA = GetClassName;
inline constexpr auto& GetWindowLongPtrA = GetWindowLongPtr;
inline constexpr auto& SetWindowLongPtrA = SetWindowLongPtr;
inline constexpr auto& GetWindowLongA = GetWindowLong;
inline constexpr auto& SetWindowLongA = SetWindowLong;
inline constexpr auto& FindWindowA = FindWindow;
inline constexpr auto& SetPropA = SetProp;
inline constexpr auto& GetPropA = GetProp;
inline constexpr auto& RemovePropA = RemoveProp;
