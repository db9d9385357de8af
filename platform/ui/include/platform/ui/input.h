// Input as a user gives it: the mouse and keys a presenter (or a test) reports, turned into
// the messages of the window under the cursor (or the window that holds the capture) when
// the window's thread takes them; capture, the cursor position, key state and the mapping
// of points between windows. The actions on controls (click, select, type) are the
// controls library's.
#pragma once

#include <initializer_list>

#include "platform/ui/types.h"

// Virtual keys used by the dialog manager and the programs.
constexpr UINT VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08,
               VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
               VK_ESCAPE = 0x1B, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
               VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E,
               VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79,
               VK_PACKET = 0xE7;  // a key that only carries a character

// Mouse messages of the frame (screen coordinates, the hit-test code in wParam) and others.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
               WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5,
               WM_NCRBUTTONDBLCLK = 0x00A6, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
               WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_CAPTURECHANGED = 0x0215,
               WM_MOVING = 0x0216, WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232,
               WM_MOUSEHOVER = 0x02A1, WM_MOUSELEAVE = 0x02A3;
constexpr int WHEEL_DELTA = 120;
inline int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>((w >> 16) & 0xFFFF); }
// Key and button state in the wParam of client mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                 MK_MBUTTON = 0x0010;
// WM_NCHITTEST answers.
constexpr LRESULT HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2,
                  HTSYSMENU = 3, HTGROWBOX = 4, HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6,
                  HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11,
                  HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16,
                  HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20;
// WM_SIZING edges.
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// Coordinates carried in an LPARAM, signed.
inline int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

// Mouse messages go to the capturing window (client coordinates, even outside it) until it
// is released; WM_CAPTURECHANGED tells the window that loses it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);
// The state of a key or mouse button: the high bit while it is down.
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
UINT GetDoubleClickTime();

// Asks for WM_MOUSELEAVE when the mouse leaves the window's client area (or at once when it
// is not there) and WM_MOUSEHOVER when it rests in it for the hover time; each is told once.
constexpr DWORD TME_HOVER = 0x1, TME_LEAVE = 0x2, TME_QUERY = 0x40000000, TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

// Points between windows (NULL: the screen).
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest shown window of this process under the screen point; the child of `parent`
// (or `parent` itself) under a point in its client coordinates.
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);

// Input made by a program as the user's: keys go to the focus of the foreground window's
// thread (or to the foreground window), the mouse to the window under its point, both in
// turn with the user's other input.
constexpr DWORD KEYEVENTF_KEYUP = 0x2, KEYEVENTF_UNICODE = 0x4;
constexpr DWORD MOUSEEVENTF_MOVE = 0x1, MOUSEEVENTF_LEFTDOWN = 0x2, MOUSEEVENTF_LEFTUP = 0x4,
                MOUSEEVENTF_RIGHTDOWN = 0x8, MOUSEEVENTF_RIGHTUP = 0x10,
                MOUSEEVENTF_MIDDLEDOWN = 0x20, MOUSEEVENTF_MIDDLEUP = 0x40,
                MOUSEEVENTF_WHEEL = 0x800,
                MOUSEEVENTF_ABSOLUTE = 0x8000;  // dx, dy from 0 to 65535 across the primary screen
constexpr DWORD INPUT_MOUSE = 0, INPUT_KEYBOARD = 1;
struct MOUSEINPUT {
  LONG dx = 0, dy = 0;
  DWORD mouseData = 0;  // the wheel's distance with MOUSEEVENTF_WHEEL
  DWORD dwFlags = 0;
  DWORD time = 0;
  ULONG_PTR dwExtraInfo = 0;
};
struct KEYBDINPUT {
  WORD wVk = 0;
  WORD wScan = 0;  // the character (UTF-16) with KEYEVENTF_UNICODE
  DWORD dwFlags = 0;
  DWORD time = 0;
  ULONG_PTR dwExtraInfo = 0;
};
struct INPUT {
  DWORD type = INPUT_KEYBOARD;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
  INPUT() : mi() {}
};
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra);
// The number of events queued; 0 with ERROR_INVALID_PARAMETER for a wrong size.
UINT SendInput(UINT count, INPUT* inputs, int size);

// Makes thread `from` share the focus and active window of thread `to` (both of this
// process), or stops it; FALSE with ERROR_INVALID_PARAMETER for a thread without windows'
// queue, the same thread twice, or a detach of threads not attached.
BOOL AttachThreadInput(DWORD from, DWORD to, BOOL attach);

namespace platform::ui {

// WM_KEYDOWN and WM_KEYUP of `vk` for `focus`, in turn with the mouse's events.
void user_key(HWND focus, UINT vk);
// A key that types character `ch` (a code point, any language): TranslateMessage gives its
// WM_CHAR as `ch` whatever the key. Without a key it comes as VK_PACKET.
void user_char(HWND focus, char32_t ch, UINT vk = 0);
// One key going down or up for `focus`, as a keyboard gives it (a modifier stays down until
// its key goes up); a press with `ch` types that character, as with user_char.
void user_key_stroke(HWND focus, UINT vk, bool down, char32_t ch = 0);
// The keys pressed in order and released in the reverse order (Ctrl+X: {VK_CONTROL, 'X'}).
void user_keys(HWND focus, std::initializer_list<UINT> keys);
// The mouse at screen point `pt`: `action` is WM_MOUSEMOVE or a client button message
// (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, ...), or WM_MOUSEWHEEL turned by `wheel`
// (WHEEL_DELTA a notch, positive away from the user). It reaches the thread of the window
// under the point (or of the capture) as a user's mouse does; the wheel goes to the focus of
// that thread.
void user_mouse(POINT pt, UINT action, int wheel = 0);
// The left button pressed at `from`, moved to `to` in `steps` moves, released there.
void user_drag(POINT from, POINT to, int steps = 4);
// The desktop gave top-level window `top` the keyboard (`active`): its thread makes it the
// active window (WM_ACTIVATE), and the focus it had when the keyboard went to another
// program comes back (WM_SETFOCUS). Or the keyboard went to a window that is not ours: the
// window is no longer active (WM_ACTIVATE with WA_INACTIVE) and its thread's focus is let
// go (WM_KILLFOCUS). Queued for the window's thread in turn with its other input.
void user_activate(HWND top, bool active);

}  // namespace platform::ui
