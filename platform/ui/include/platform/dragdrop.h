// Drag and drop between the windows of every process of one ZENTARO_HOME, and the shell's
// file drop.
//
// A window that takes drops registers a DropTarget. DoDragDrop runs a modal loop that holds
// the mouse: each move finds the window under the pointer (this process's windows first,
// then the other processes' in turn), and the registered window at or above it is told of
// the drag (enter, over, leave, drop) on its own thread, in whichever process it lives. A
// target in another process fetches the drag's blocks once, on entering, from the source
// process (one memory file over the window socket); a block that claims more bytes than
// the transfer carries is refused. The left or right button's release drops, Escape or
// the loss of the capture cancels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/ui/types.h"

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2,
                     DROPEFFECT_LINK = 4, DROPEFFECT_SCROLL = 0x80000000u;
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100, DRAGDROP_S_CANCEL = 0x00040101,
                  DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u),
                  DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
// The Alt key in a drag's key state (beside the MK_ flags of the mouse messages).
constexpr DWORD MK_ALT = 0x0020;

namespace platform::ui {

// The blocks of one drag (or of the clipboard), by format, in the order they are offered.
struct DragData {
  std::vector<std::pair<UINT, std::vector<uint8_t>>> blocks;
  const std::vector<uint8_t>* find(UINT format) const;
};

// The flat form a drag's blocks travel in: a count, then each block's format, size and
// bytes. Nothing when the form is malformed (a block claiming more bytes than are left,
// too many blocks, a block over the clipboard's limit, bytes left over).
std::vector<uint8_t> flatten(const DragData& data);
std::optional<DragData> unflatten(const uint8_t* bytes, size_t size);

// What a registered window does with a drag; each call comes on the window's thread, with
// the point on the screen and the key state (MK_ flags, MK_ALT).
class DropTarget {
 public:
  virtual ~DropTarget() = default;
  virtual DROPEFFECT DragEnter(HWND hwnd, const std::shared_ptr<const DragData>& data, DWORD keys,
                               POINT pt, DROPEFFECT allowed) = 0;
  virtual DROPEFFECT DragOver(HWND hwnd, DWORD keys, POINT pt, DROPEFFECT allowed) = 0;
  virtual void DragLeave(HWND hwnd) = 0;
  virtual DROPEFFECT Drop(HWND hwnd, const std::shared_ptr<const DragData>& data, DWORD keys,
                          POINT pt, DROPEFFECT allowed) = 0;
};

// How often a drag asks its target again while the mouse rests (auto-scrolling needs it).
constexpr UINT kDragRepeatMs = 50;

}  // namespace platform::ui

// The target stays the caller's; it must outlive its registration.
HRESULT RegisterDragDrop(HWND hwnd, platform::ui::DropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// Runs the drag until it drops (DRAGDROP_S_DROP, *effect the target's answer within
// `allowed`) or is cancelled (DRAGDROP_S_CANCEL, *effect DROPEFFECT_NONE). E_INVALIDARG
// without data, E_UNEXPECTED while another drag of this process runs, E_OUTOFMEMORY when
// the window that holds the mouse cannot be made.
HRESULT DoDragDrop(std::shared_ptr<const platform::ui::DragData> data, DROPEFFECT allowed,
                   DROPEFFECT* effect);

// ---- The shell's file drop ----------------------------------------------------------
// A dropped file list is a global-memory block: a DROPFILES header, then the paths, each
// ending with a NUL, and one NUL more. The paths are the program's text (fWide 0).
using HDROP = HGLOBAL;
struct DROPFILES {
  DWORD pFiles = sizeof(DROPFILES);  // offset of the first path
  POINT pt;                          // the drop point, in the client area of the window
  BOOL fNC = FALSE;                  // dropped on the frame rather than the client area
  BOOL fWide = FALSE;
};
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;

// Sets or clears WS_EX_ACCEPTFILES of the window.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF: the number of paths. Otherwise the length of path `index`
// (without its NUL) and, given a buffer, the path cut to fit with its NUL; 0 for an index
// past the last path or a block that is not a file list.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);
inline constexpr auto& DragQueryFileA = DragQueryFile;

namespace platform::ui {

// A file list of `paths` dropped at `pt` (client coordinates), as a new block.
HDROP make_file_drop(const std::vector<std::string>& paths, POINT pt);
// Delivers files dropped at screen point `pt` onto window `hwnd` of this process: the
// window at or above it that accepts files (WS_EX_ACCEPTFILES) is posted WM_DROPFILES
// with the file list, which it ends with DragFinish. FALSE when no window there accepts
// files or the list is empty.
BOOL drop_files(HWND hwnd, const std::vector<std::string>& paths, POINT pt);

}  // namespace platform::ui
