// Global memory: blocks reached through a handle of this process, the form in which
// the clipboard, data objects and dropped file lists hand data over. A moveable block is
// reached through GlobalLock (which counts) and GlobalUnlock; a fixed block's handle is
// its address. Handles are checked: a call on a handle that is not a live block fails
// with ERROR_INVALID_HANDLE, never touches memory.
#pragma once

#include <cstddef>

#include "platform/kernel/handles.h"

using HGLOBAL = HANDLE;

constexpr DWORD ERROR_NOT_LOCKED = 158;

constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040,
               GMEM_SHARE = 0x2000, GMEM_DDESHARE = GMEM_SHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT, GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags: the lock count in the low byte.
constexpr UINT GMEM_LOCKCOUNT = 0x00FF, GMEM_INVALID_HANDLE = 0x8000;

// A new block of `bytes` (zeroed with GMEM_ZEROINIT); null with ERROR_NOT_ENOUGH_MEMORY
// when it cannot be had, ERROR_INVALID_PARAMETER for flags that are not known.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; every lock needs its unlock. Null for a handle that is not a block.
LPVOID GlobalLock(HGLOBAL h);
// FALSE once the block is no longer locked (GetLastError 0 then), or for a bad handle.
BOOL GlobalUnlock(HGLOBAL h);
SIZE_T GlobalSize(HGLOBAL h);  // 0 for a handle that is not a block
UINT GlobalFlags(HGLOBAL h);   // the lock count, or GMEM_INVALID_HANDLE
// Frees the block: null when done, the handle itself when it is not a block.
HGLOBAL GlobalFree(HGLOBAL h);

namespace platform::kernel {

// A moveable block holding a copy of `size` bytes (null when it cannot be had).
HGLOBAL global_copy(const void* data, size_t size);

}  // namespace platform::kernel
