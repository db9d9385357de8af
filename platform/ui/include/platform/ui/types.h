// The handles and structures of the window layer, and its error codes.
#pragma once

#include <cstdint>

#include "platform/gdi/types.h"
#include "platform/geometry.h"
#include "platform/types.h"

// ---- Handles and basic structures -------------------------------------------------
struct HWND__;
using HWND = HWND__*;  // carries a 32-bit value; see HandleToDword
// The tag is only declared, so HMENU is a distinct pointer type and mixing it with HWND fails to
// compile, while HANDLE and HINSTANCE, both void*, mix silently.
struct HMENU__;
using HMENU = HMENU__*;  // for child windows: the control id
using HANDLE = void*;
using HINSTANCE = void*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
using ATOM = uint16_t;
using UINT_PTR = uint64_t;
using ULONG_PTR = uint64_t;
using INT_PTR = int64_t;
using LONG_PTR = int64_t;

// Window handles are published (registry values, command lines) as 32-bit numbers.
inline DWORD HandleToDword(HWND h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)); }
// Zero-extends. With 64-bit pointers a negative marker does not survive the round trip:
// HWND_TOPMOST (-1) becomes 0xFFFFFFFF and no longer compares equal.
inline HWND DwordToHandle(DWORD v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFFFF)))
// Equal to a null handle, so a null insert-after value cannot be told from a request for the top.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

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
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;  // a brush, or a system colour index + 1 (COLOR_WINDOW + 1)
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// cy precedes cx and y precedes x, the reverse of WINDOWPOS, so positional initialisation must
// follow this order.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  // Signed, so a style with WS_POPUP (0x80000000) reads as negative; test bits with a mask, not by
  // comparing magnitude.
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
// The first three fields match DEV_BROADCAST_HDR in type and order, which lets a receiver check
// the device type through the header before reading the rest.
struct DEV_BROADCAST_VOLUME {
  // 20 rather than 18, as the trailing WORD is padded to DWORD alignment.
  DWORD dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
  DWORD dbcv_devicetype = 2;  // DBT_DEVTYP_VOLUME
  DWORD dbcv_reserved = 0;
  // Several drives can be set at once: A and C give 0x1 | 0x4 = 0x5.
  DWORD dbcv_unitmask = 0;  // drive A = bit 0
  WORD dbcv_flags = 0;
};

constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
// Set by the clipboard calls that need it open, even when another thread of this process is the
// one holding it.
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_MESSAGE_SYNC_ONLY =
    1159;  // a message whose parameters point to data is sent, not posted
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;  // the receiving queue is full

inline WORD LOWORD(uint64_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits 32 and up are dropped. The result is unsigned, so a packed -5 comes back as 65531 until
// cast to a signed 16-bit type.
inline WORD HIWORD(uint64_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// hi is widened before the shift, as a promoted int would overflow from 0x8000 up: (0x1234,
// 0x8000) gives 0x80001234.
inline DWORD MAKELONG(WORD lo, WORD hi) {
  return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
inline WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
inline LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }

using WNDCLASSA = WNDCLASS;
using CREATESTRUCTA = CREATESTRUCT;
