// Windows and messages: 32-bit window handles that are valid across the processes of
// one ZENTARO_HOME, window classes with window procedures, a message queue per thread,
// posting and sending within a process and to other processes (each process that owns
// windows serves them on a Unix-domain socket under $ZENTARO_HOME/run/ui), timers on
// the platform clock, registered message names shared by every process.
//
// Pointers never cross processes: a message sent or posted to another process carries
// wParam and lParam as integers; WM_COPYDATA and WM_DEVICECHANGE copy their block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

// ---- Handles and basic structures -------------------------------------------------
struct HWND__;
using HWND = HWND__*;  // carries a 32-bit value; see HandleToDword
struct HMENU__;
using HMENU = HMENU__*;  // for child windows: the control id
using HANDLE = void*;
using ATOM = uint16_t;
using UINT_PTR = uint64_t;
using ULONG_PTR = uint64_t;
using INT_PTR = int64_t;
using LONG_PTR = int64_t;

// Window handles are published (registry values, command lines) as 32-bit numbers.
inline DWORD HandleToDword(HWND h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)); }
inline HWND DwordToHandle(DWORD v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFFFF)))
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

struct DEV_BROADCAST_HDR {
  DWORD dbch_size = 0;
  DWORD dbch_devicetype = 0;
  DWORD dbch_reserved = 0;
};
struct DEV_BROADCAST_VOLUME {
  DWORD dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
  DWORD dbcv_devicetype = 2;  // DBT_DEVTYP_VOLUME
  DWORD dbcv_reserved = 0;
  DWORD dbcv_unitmask = 0;  // drive A = bit 0
  WORD dbcv_flags = 0;
};

// ---- Message numbers ----------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C, WM_SETCURSOR = 0x0020,
               WM_GETMINMAXINFO = 0x0024, WM_NEXTDLGCTL = 0x0028, WM_WINDOWPOSCHANGING = 0x0046,
               WM_WINDOWPOSCHANGED = 0x0047, WM_COPYDATA = 0x004A, WM_NOTIFY = 0x004E, WM_HELP = 0x0053,
               WM_CONTEXTMENU = 0x007B, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_NCHITTEST = 0x0084,
               WM_NCPAINT = 0x0085, WM_GETDLGCODE = 0x0087, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
               WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_INITDIALOG = 0x0110,
               WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
               WM_VSCROLL = 0x0115, WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117, WM_MOUSEMOVE = 0x0200,
               WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
               WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MOUSEWHEEL = 0x020A, WM_SIZING = 0x0214,
               WM_POWERBROADCAST = 0x0218, WM_DEVICECHANGE = 0x0219, WM_DROPFILES = 0x0233, WM_CUT = 0x0300,
               WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_DRAWCLIPBOARD = 0x0308,
               WM_CHANGECBCHAIN = 0x030D, WM_CLIPBOARDUPDATE = 0x031D, MM_MCINOTIFY = 0x03B9,
               MM_MIXM_CONTROL_CHANGE = 0x03D1, WM_USER = 0x0400, WM_APP = 0x8000;

// Power broadcast events and answers.
constexpr WPARAM PBT_APMQUERYSUSPEND = 0x0000, PBT_APMQUERYSUSPENDFAILED = 0x0002, PBT_APMSUSPEND = 0x0004,
                 PBT_APMRESUMECRITICAL = 0x0006, PBT_APMRESUMESUSPEND = 0x0007,
                 PBT_APMPOWERSTATUSCHANGE = 0x000A, PBT_APMRESUMEAUTOMATIC = 0x0012;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
// Device change events.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000, DBT_DEVICEQUERYREMOVE = 0x8001, DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_VOLUME = 0x0002;
constexpr WORD DBTF_MEDIA = 0x0001, DBTF_NET = 0x0002;
// MM_MCINOTIFY wParam.
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1, MCI_NOTIFY_SUPERSEDED = 2, MCI_NOTIFY_ABORTED = 4,
                 MCI_NOTIFY_FAILURE = 8;
// WM_ACTIVATE low word.
constexpr WORD WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// WM_SYSCOMMAND codes.
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                 SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;

// ---- Styles -------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
                WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_TOPMOST = 0x00000008, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_APPWINDOW = 0x00040000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// GetWindowLongPtr / SetWindowLongPtr indexes.
constexpr int GWLP_WNDPROC = -4, GWLP_ID = -12, GWL_STYLE = -16, GWL_EXSTYLE = -20, GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0, DWLP_USER = 16;
// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
               GW_CHILD = 5;
constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;
// ShowWindow.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
              SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10;
// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
               SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
               SWP_HIDEWINDOW = 0x0080;
// PeekMessage.
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002;
// SendMessageTimeout.
constexpr UINT SMTO_NORMAL = 0x0000, SMTO_BLOCK = 0x0001, SMTO_ABORTIFHUNG = 0x0002;
// Virtual keys used by the dialog manager and the programs.
constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_ESCAPE = 0x1B, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_LEFT = 0x25, VK_UP = 0x26,
               VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F1 = 0x70, VK_F10 = 0x79;

constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
constexpr DWORD ERROR_NOT_FOUND = 1168;

inline WORD LOWORD(uint64_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uint64_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
inline WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
inline LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }

// ---- Window classes and windows ------------------------------------------------------
// Class names compare without regard to ASCII case. The predefined control classes
// ("Button", "Static", "Edit", "ListBox", "ComboBox") and the dialog class "#32770" are
// always registered.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* class_name);

// `menu` is the control id for a child window. Creating a window sends WM_NCCREATE and
// WM_CREATE (with a CREATESTRUCT whose lpCreateParams is `param`); a window whose
// WM_CREATE answers -1 is destroyed and NULL is returned.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, void* param);
inline HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, void* param) {
  return CreateWindowEx(0, class_name, window_name, style, x, y, width, height, parent, menu, param);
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
inline LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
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
BOOL BringWindowToTop(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

// ---- Messages -----------------------------------------------------------------------
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window (or process) that is gone.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam);
// Blocks until the window's thread has handled the message; the waiting thread serves
// messages sent to its own windows meanwhile. 0 with ERROR_INVALID_WINDOW_HANDLE when
// the window or its process is gone (also when it dies during the call).
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Nonzero when the window answered in time (the answer in *result); 0 with
// ERROR_TIMEOUT after `timeout_ms` of platform-clock time.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                           ULONG_PTR* result);
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// TRUE when the current window procedure runs for a message sent from another thread.
BOOL InSendMessage();
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exit_code);
DWORD GetMessageTime();
// Numbers 0xC000..0xFFFF, the same for a name (ASCII case ignored) in every process of
// this ZENTARO_HOME; 0 for an empty or unusable name.
UINT RegisterWindowMessage(const char* name);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);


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
inline constexpr auto& PostMessageA = PostMessage;
inline constexpr auto& PostThreadMessageA = PostThreadMessage;
inline constexpr auto& SendMessageA = SendMessage;
inline constexpr auto& SendMessageTimeoutA = SendMessageTimeout;
inline constexpr auto& SendNotifyMessageA = SendNotifyMessage;
inline constexpr auto& GetMessageA = GetMessage;
inline constexpr auto& PeekMessageA = PeekMessage;
inline constexpr auto& DispatchMessageA = DispatchMessage;
inline constexpr auto& RegisterWindowMessageA = RegisterWindowMessage;

using WNDCLASSA = WNDCLASS;
using CREATESTRUCTA = CREATESTRUCT;

namespace platform::ui {

// The id of the calling thread as window functions report it (the Linux thread id).
DWORD current_thread_id();

// Pre-translation chain: filters the program's loop offers each message to, in order of
// registration; the first that answers TRUE consumes the message. Libraries add their
// exported filter functions here.
using MessageFilter = std::function<BOOL(MSG*)>;
int add_message_filter(MessageFilter filter);
void remove_message_filter(int id);
BOOL run_message_filters(MSG* msg);

// The usual loop: GetMessage, the filter chain, IsDialogMessage for modeless dialogs,
// TranslateMessage, DispatchMessage; whenever the queue is empty, `on_idle(n)` for
// n = 0, 1, ... until it answers FALSE. Returns WM_QUIT's exit code.
int run_message_loop(const std::function<BOOL(LONG)>& on_idle = {});
// One message through the chain above; FALSE when it was WM_QUIT (which is posted again
// so the enclosing loop sees it).
BOOL pump_message();
// Peeks and dispatches every waiting message, then runs idle processing; FALSE when
// WM_QUIT was seen (it is posted again).
BOOL pump_waiting_messages(const std::function<BOOL(LONG)>& on_idle = {});

// Called once per process when a thread's message loop first waits for input (the
// process has started and is ready for messages). The kernel's "input idle" signal is
// raised from here.
void set_input_idle_handler(std::function<void()> handler);
bool input_idle_reached();

// Test injection of system notifications. The power event is sent to every top-level
// window of every process; the answer is BROADCAST_QUERY_DENY when any window denied.
LRESULT inject_power_broadcast(WPARAM event, LPARAM data = 0);
// WM_DEVICECHANGE to every top-level window of every process; the block is copied.
void inject_device_change(WPARAM event, const void* block, size_t size);

// The Unix-domain socket folder ($ZENTARO_HOME/run/ui) and the process's own slot
// (0 before it made a window).
std::string runtime_dir();
uint32_t process_slot();
// The server accepts a connecting peer only when this is true for its credentials.
bool peer_allowed(uint32_t peer_uid);

}  // namespace platform::ui
