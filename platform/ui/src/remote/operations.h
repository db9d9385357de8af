// The one table of the window operations that may reach another process. The public call
// runs an operation through `call_window_op` (or `call_process_op`): for a window of this
// process the table's local function answers at once; for a window of another process the
// call is carried there and the serving side runs the same local function, so an answer
// across processes is the answer inside the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"

namespace platform::ui::detail {

// Operation codes on the wire: never renumber one.
enum class Op : uint32_t {
  kIsWindow = 1,
  kGetText = 2,  // the text as another thread sees it (no WM_GETTEXT)
  kGetClass = 3,
  kFind = 4,      // a whole process: s1 = class, s2 = title, arg bit 0 / bit 1 = given
  kTopLevel = 5,  // a whole process: its top-level windows
  kThreadProcess = 6,
  kIsVisible = 7,
  kIsEnabled = 8,
  kGetLong = 9,  // arg = GetWindowLongPtr index
  kEnable = 10,
  kShow = 11,
  kForeground = 12,
  kSetText = 13,
  kIsIconic = 14,
  kGetParent = 15,
  kIsZoomed = 16,
  kWindowRect = 17,
  kClientRect = 18,
  kLastActivePopup = 19,
  kDrawView = 20,   // where a DC of the window draws: arg = DCX_* flags; answered with the surface
  kDamage = 21,     // a DC of another process drew: arg = the box, four 16-bit fields
  kDragHit = 22,    // a whole process: the drop window under a point (see dragdrop_ops.h)
  kDragEvent = 23,  // a drag's enter, over, leave or drop for a registered window
  kDragData = 24,   // a whole process: the blocks of its running drag, as a memory file
  kLiveTable = 25,  // a whole process: its table of live windows, as a memory file
};

struct OpArgs {
  uint32_t hwnd = 0;
  int64_t arg = 0;
  std::string s1, s2;
};

struct Operation {
  Op op;
  const char* name;
  // Runs on the window's thread when served for another process (it sends messages to
  // the window); otherwise on the serving connection's thread.
  bool on_window_thread;
  // Answers about a window of this process (or about this process when hwnd is 0).
  Reply (*local)(const OpArgs&);
};

const std::vector<Operation>& operations();
const Operation* find_operation(uint32_t code);

// Runs `op` for window `a.hwnd` wherever that window lives. A failed answer sets the
// thread's last error.
Reply call_window_op(Op op, OpArgs a);
// Runs `op` about the whole process of `slot` (this process's own when it is ours).
Reply call_process_op(uint32_t slot, Op op, OpArgs a);

// The rectangle carried in a Reply's list.
RECT rect_of(const Reply& r);

}  // namespace platform::ui::detail
