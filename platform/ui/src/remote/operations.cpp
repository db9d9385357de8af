// The table of window operations and the calling side that runs them here or elsewhere.
#include "remote/operations.h"

#include "core/local.h"
#include "dragdrop_ops.h"
#include "paint/paint.h"
#include "remote/live_windows.h"
#include "remote/remote.h"

namespace platform::ui::detail {

namespace {
// Each call gives a fresh duplicate of the descriptor, which the Reply shares until its last
// holder lets go.
Reply live_table_here(const OpArgs&) {
  Reply r;
  r.fd = live_table_descriptor();
  r.ok = r.fd != nullptr;
  if (!r.ok) r.error = ERROR_NOT_ENOUGH_MEMORY;
  return r;
}
}  // namespace

// Built at the first call and not changed afterwards, so the pointers find_operation hands out
// stay valid. The third column is on_window_thread, which matters only when serving another
// process.
const std::vector<Operation>& operations() {
  static const std::vector<Operation> table = {
      {Op::kIsWindow, "IsWindow", false, is_window_here},
      {Op::kGetText, "GetWindowText", false, get_text_here},
      {Op::kGetClass, "GetClassName", false, get_class_here},
      {Op::kFind, "FindWindow", false, find_here},
      {Op::kTopLevel, "EnumWindows", false, top_level_here},
      {Op::kThreadProcess, "GetWindowThreadProcessId", false, thread_process_here},
      {Op::kIsVisible, "IsWindowVisible", false, is_visible_here},
      {Op::kIsEnabled, "IsWindowEnabled", false, is_enabled_here},
      {Op::kGetLong, "GetWindowLongPtr", false, get_long_here},
      {Op::kEnable, "EnableWindow", true, enable_here},
      {Op::kShow, "ShowWindow", true, show_here},
      {Op::kForeground, "SetForegroundWindow", true, foreground_here},
      {Op::kSetText, "SetWindowText", true, set_text_here},
      {Op::kIsIconic, "IsIconic", false, is_iconic_here},
      {Op::kGetParent, "GetParent", false, get_parent_here},
      {Op::kIsZoomed, "IsZoomed", false, is_zoomed_here},
      {Op::kWindowRect, "GetWindowRect", false, window_rect_here},
      {Op::kClientRect, "GetClientRect", false, client_rect_here},
      {Op::kLastActivePopup, "GetLastActivePopup", false, last_active_popup_here},
      {Op::kDrawView, "GetWindowDC", false, draw_view_here},
      {Op::kDamage, "ReleaseDC", false, damage_here},
      {Op::kDragHit, "DoDragDrop", false, drag_hit_here},
      {Op::kDragEvent, "DoDragDrop", true, drag_event_here},
      {Op::kDragData, "DoDragDrop", false, drag_data_here},
      {Op::kLiveTable, "PostMessage", false, live_table_here},
  };
  return table;
}

// The code may come straight from a frame, so an unknown one gives null. With codes 1 to 25 the
// index has 26 entries: 0 finds the empty first entry, and 26 is past the end.
const Operation* find_operation(uint32_t code) {
  // indexed by code: the table lists the codes in order from 1
  static const std::vector<const Operation*> by_code = [] {
    std::vector<const Operation*> v;
    for (const Operation& o : operations()) {
      auto c = static_cast<size_t>(o.op);
      if (v.size() <= c) v.resize(c + 1);
      v[c] = &o;
    }
    return v;
  }();
  return code < by_code.size() ? by_code[code] : nullptr;
}

namespace {
// The last error is left alone on success, and also on a failure that carries no error code.
Reply finish(Reply r) {
  if (!r.ok && r.error) SetLastError(r.error);
  return r;
}
}  // namespace

namespace {
// What the desktop window answers: it is there, shown and enabled, as large as the screen,
// with no parent; what it cannot do fails as for no window.
Reply desktop_reply(Op op) {
  Reply r;
  // Starts as a success with value 0 and no text, so the cases below that only break answer zero
  // or empty.
  r.ok = true;
  switch (op) {
    case Op::kIsWindow:
    case Op::kIsVisible:
    case Op::kIsEnabled: r.value = 1; break;
    case Op::kGetText:
    case Op::kGetParent:
    case Op::kIsIconic:
    case Op::kIsZoomed: break;
    case Op::kGetClass: r.text = "#32769"; break;
    case Op::kEnable:
    case Op::kShow: r.value = 0; break;
    case Op::kGetLong: break;
    case Op::kWindowRect:
    case Op::kClientRect: {
      const auto w = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)),
                 h = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
      // Window and client area are the same box, from the origin: a screen of 1920 by 1080 gives
      // {0, 0, 1920, 1080}.
      r.list = {0, 0, w, h};
      break;
    }
    default: return no_such_window();
  }
  return r;
}
}  // namespace

// The desktop is tested first, as its answers come from no process's table. Only then is the
// handle's slot used to choose between a remote call and the local function.
Reply call_window_op(Op op, OpArgs a) {
  if (a.hwnd == kDesktopWindow) return finish(desktop_reply(op));
  // the reserved values name no window of any process: the local answer is the answer
  if (!is_system_window_value(a.hwnd) && is_remote(a.hwnd))
    return finish(
        remote_operation(slot_of(a.hwnd), static_cast<uint32_t>(op), a.hwnd, a.arg, a.s1, a.s2));
  // The lookup is not tested for null: each Op has its row in the table, and a new code needs one
  // before it is used here. The function runs on the caller's thread, whatever on_window_thread
  // says.
  return finish(find_operation(static_cast<uint32_t>(op))->local(a));
}

// Clearing hwnd makes the operation one about the process; the serving side then skips its window
// check and runs it on the connection's thread.
Reply call_process_op(uint32_t slot, Op op, OpArgs a) {
  a.hwnd = 0;
  // Slot 0 also means this process: my_slot() is 0 until ensure_slot has run.
  if (slot == my_slot() || slot == 0)
    return finish(find_operation(static_cast<uint32_t>(op))->local(a));
  return finish(remote_operation(slot, static_cast<uint32_t>(op), 0, a.arg, a.s1, a.s2));
}

}  // namespace platform::ui::detail
