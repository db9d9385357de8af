// The clipboard, shared by the processes of one ZENTARO_HOME (kept under
// $ZENTARO_HOME/run/ui/clipboard). Blocks are copied in and out as bytes or as
// global-memory blocks; a block larger
// than kMaxClipboardBlock is refused. Viewers are told of every change: the viewer chain
// (SetClipboardViewer, WM_DRAWCLIPBOARD to its first window, which passes it on) and the
// listener form (WM_CLIPBOARDUPDATE to every listener).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/ui.h"

constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_OEMTEXT = 7, CF_DIB = 8, CF_UNICODETEXT = 13,
               CF_HDROP = 15, CF_LOCALE = 16;
constexpr size_t kMaxClipboardBlock = 16u * 1024 * 1024;

// FALSE with ERROR_ACCESS_DENIED while another thread or process has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // the opener becomes the owner
// Copies the block under `format` (open clipboard needed). FALSE with
// ERROR_NOT_ENOUGH_MEMORY for a block over kMaxClipboardBlock, ERROR_CLIPBOARD_NOT_OPEN
// when not open.
BOOL SetClipboardBytes(UINT format, const void* data, size_t size);
// A copy of the block (open clipboard needed); nothing when the format is not there.
std::optional<std::vector<uint8_t>> GetClipboardBytes(UINT format);
// The global-memory form. SetClipboardData copies the block of `mem` under `format` and
// takes the handle (it stays valid until the clipboard is closed, then it is freed):
// answers `mem`, or null on failure, when the caller still owns it. GetClipboardData
// answers a block that the clipboard owns until it is closed (the caller neither frees
// it nor keeps it), or null when the format is not there.
HANDLE SetClipboardData(UINT format, HANDLE mem);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);          // 0 starts; 0 after the last
UINT RegisterClipboardFormat(const char* name);  // the same number in every process
DWORD GetClipboardSequenceNumber();
HWND GetClipboardOwner();
HWND SetClipboardViewer(HWND viewer);  // answers the next viewer in the chain
BOOL ChangeClipboardChain(HWND remove, HWND next);
BOOL AddClipboardFormatListener(HWND hwnd);
BOOL RemoveClipboardFormatListener(HWND hwnd);

// The same calls under the names of their multibyte forms.
inline constexpr auto& RegisterClipboardFormatA = RegisterClipboardFormat;
