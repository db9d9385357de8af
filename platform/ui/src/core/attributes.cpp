// What a window keeps: its text, class, styles and longs, properties, and the state the
// libraries over the window layer keep with it.
#include <algorithm>

#include "core/local.h"
#include "messages/messages.h"
#include "platform/ui/extension.h"

namespace platform::ui {

// Stores and answers for a window's text, styles, longs, properties and library model under the
// table lock, which is not recursive. Queries go through call_window_op, answered for a local
// window by the matching function ending in _here, while SetWindowLongPtr and the property calls
// reach straight into this process's table through with_window. Where a change has to send a
// message, the lock is let go first, because the default window procedure takes it again. A model
// is made on first request with the lock still held, so the make function must not call anything
// that takes it.
std::shared_ptr<void> window_model(HWND hwnd, std::shared_ptr<void> (*make)()) {
  std::lock_guard g(detail::state().mu);
  auto w = detail::find_window_locked(detail::hval(hwnd));
  if (!w) return nullptr;
  if (!w->model && make) w->model = make();
  return w->model;
}

void set_menu_bar_height(HWND hwnd, int height) {
  {
    // This lock ends with its block because SetWindowPos below takes the same lock and would
    // deadlock.
    std::lock_guard g(detail::state().mu);
    auto w = detail::find_window_locked(detail::hval(hwnd));
    if (!w || (w->style & WS_CHILD) || w->menu_bar == height) return;
    w->menu_bar = std::max(0, height);
  }
  // With both SWP_NOMOVE and SWP_NOSIZE set, no move or size message goes out. SWP_FRAMECHANGED is
  // what makes SetWindowPos recompute the client area with the new bar height.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int menu_bar_height(HWND hwnd) {
  std::lock_guard g(detail::state().mu);
  auto w = detail::find_window_locked(detail::hval(hwnd));
  return w && !(w->style & WS_CHILD) ? w->menu_bar : 0;
}

void set_window_model(HWND hwnd, std::shared_ptr<void> model) {
  std::lock_guard g(detail::state().mu);
  // If this drops the last reference to the old model, its destructor runs with the table lock
  // held, so it must not take that lock.
  if (auto w = detail::find_window_locked(detail::hval(hwnd))) w->model = std::move(model);
}

std::string window_text(HWND hwnd) {
  std::lock_guard g(detail::state().mu);
  auto w = detail::find_window_locked(detail::hval(hwnd));
  return w ? w->text : std::string();
}

// Changes the stored text without sending WM_SETTEXT, so the window's procedure does not hear of
// it; a missing window is ignored.
void set_window_text_raw(HWND hwnd, std::string text) {
  std::lock_guard g(detail::state().mu);
  if (auto w = detail::find_window_locked(detail::hval(hwnd))) w->text = std::move(text);
}

}  // namespace platform::ui

namespace platform::ui::detail {

// Reads the stored text and does not send WM_GETTEXT, so a procedure that makes up its own text is
// not asked here.
Reply get_text_here(const OpArgs& a) {
  return reply_for_window(a.hwnd, [](Window& w) {
    Reply r;
    r.ok = true;
    r.text = w.text;
    return r;
  });
}

Reply set_text_here(const OpArgs& a) {
  Reply r;
  r.ok = true;
  // Sent without the table lock, since DefWindowProc takes it to store the text. The procedure's
  // answer becomes the value, while ok stays true even when it refuses.
  r.value = SendMessage(hwnd_of(a.hwnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.s1.c_str()))
                ? TRUE
                : FALSE;
  return r;
}

Reply get_long_here(const OpArgs& a) {
  int index = static_cast<int>(a.arg);
  return with_window_reply(a.hwnd, [index](const Window& w) -> LONG_PTR {
    switch (index) {
      case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.proc);
      case GWLP_ID: return w.id;
      case GWL_STYLE: return static_cast<LONG_PTR>(w.style);
      case GWL_EXSTYLE: return static_cast<LONG_PTR>(w.ex_style);
      case GWLP_USERDATA: return w.userdata;
      default: {
        // Uses find rather than the index operator, so asking for a long that was never set gives
        // 0 and adds no entry.
        auto it = w.dlg_longs.find(index);
        return it == w.dlg_longs.end() ? 0 : it->second;
      }
    }
  });
}

Reply is_visible_here(const OpArgs& a) {
  Reply r;
  r.ok = true;
  std::lock_guard g(state().mu);
  auto w = find_window_locked(a.hwnd);
  if (!w) return r;
  // visible only when it and every parent up to its top-level window are
  for (; w; w = (w->style & WS_CHILD) ? find_window_locked(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return r;
  // Reached only when the walk met no hidden window: a visible child in a hidden top-level window
  // has already answered 0.
  r.value = 1;
  return r;
}

// Looks at the window's own WS_DISABLED bit only; a disabled parent does not make the child answer
// "no".
Reply is_enabled_here(const OpArgs& a) {
  return flag_reply(a.hwnd, [](const Window& w) { return !(w.style & WS_DISABLED); });
}

Reply is_iconic_here(const OpArgs& a) {
  return flag_reply(a.hwnd, [](const Window& w) { return (w.style & WS_MINIMIZE) != 0; });
}

Reply is_zoomed_here(const OpArgs& a) {
  return flag_reply(a.hwnd, [](const Window& w) { return (w.style & WS_MAXIMIZE) != 0; });
}

Reply enable_here(const OpArgs& a) {
  bool enable = a.arg != 0;
  bool was_disabled = false, changed = false;
  Reply r = with_window_reply(a.hwnd, [&](Window& w) {
    was_disabled = (w.style & WS_DISABLED) != 0;
    if (enable)
      w.style &= ~WS_DISABLED;
    else
      w.style |= WS_DISABLED;
    // True when the state really flips: disabled and asked to enable (true == true), or enabled
    // and asked to disable (false == false).
    changed = was_disabled == enable;
    return 0;
  });
  if (!r.ok) return r;
  // Sent after the lock is released and only on a real change, so enabling an enabled window is
  // silent.
  if (changed) SendMessage(hwnd_of(a.hwnd), WM_ENABLE, enable ? TRUE : FALSE, 0);
  r.value = was_disabled ? TRUE : FALSE;
  return r;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

namespace {
// Reads or changes a field of a local window; `def` (with the last error set) when the
// window is not one.
template <typename F>
auto with_window(HWND hwnd, F f, decltype(f(std::declval<Window&>())) def) {
  // The lock is held while f runs, so f may touch the window's fields but must not send messages
  // or call the public window functions.
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return def;
  }
  return f(*w);
}
}  // namespace

int GetWindowText(HWND hwnd, char* buffer, int max_count) {
  uint32_t h = hval(hwnd);
  // A window of the calling thread is asked with WM_GETTEXT, so a control can answer from its own
  // state. Other windows give their stored text through the operation, without running their
  // procedure for it.
  if (!is_remote(h))
    if (auto w = find_window(h); w && w->tid == platform::ui::current_thread_id())
      return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count),
                                          reinterpret_cast<LPARAM>(buffer)));
  Reply r = call_window_op(Op::kGetText, {h});
  if (!r.ok) {
    // Leaves the caller with an empty string on failure, provided there is room for the
    // terminator.
    if (buffer && max_count > 0) *buffer = 0;
    return 0;
  }
  return copy_text(r.text, buffer, max_count);
}

int GetWindowTextLength(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (!is_remote(h))
    if (auto w = find_window(h); w && w->tid == platform::ui::current_thread_id())
      return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
  Reply r = call_window_op(Op::kGetText, {h});
  // Counts bytes without the terminator, so a buffer for GetWindowText needs one more than this.
  return r.ok ? static_cast<int>(r.text.size()) : 0;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  OpArgs a{hval(hwnd), 0, text ? text : "", {}};
  return call_window_op(Op::kSetText, std::move(a)).value ? TRUE : FALSE;
}

// A 0 can be the stored value or a failed call; the result alone does not tell them apart.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  return call_window_op(Op::kGetLong, {hval(hwnd), index}).value;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return with_window(
      hwnd,
      [index, value](Window& w) -> LONG_PTR {
        LONG_PTR old = 0;
        switch (index) {
          case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w.proc);
            // The old procedure is returned so that a subclass can hand messages on to it with
            // CallWindowProc.
            w.proc = reinterpret_cast<WNDPROC>(value);
            break;
          case GWLP_ID:
            old = w.id;
            w.id = value;
            break;
          case GWL_STYLE:
            old = static_cast<LONG_PTR>(w.style);
            // Only the bits are stored: no message is sent and the client area is not reset.
            // SetWindowPos with SWP_FRAMECHANGED does that reset.
            w.style = static_cast<DWORD>(value);
            break;
          case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w.ex_style);
            w.ex_style = static_cast<DWORD>(value);
            break;
          case GWLP_USERDATA:
            old = w.userdata;
            w.userdata = value;
            break;
          // The index operator adds a zero entry on first use, so the first set of an index
          // returns 0.
          default: old = w.dlg_longs[index]; w.dlg_longs[index] = value;
        }
        return old;
      },
      LONG_PTR{0});
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID)); }

BOOL IsWindowVisible(HWND hwnd) {
  return call_window_op(Op::kIsVisible, {hval(hwnd)}).value ? TRUE : FALSE;
}
BOOL IsIconic(HWND hwnd) {
  return call_window_op(Op::kIsIconic, {hval(hwnd)}).value ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
  return call_window_op(Op::kIsZoomed, {hval(hwnd)}).value ? TRUE : FALSE;
}
BOOL IsWindowEnabled(HWND hwnd) {
  return call_window_op(Op::kIsEnabled, {hval(hwnd)}).value ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked: enabling a disabled
// window gives TRUE, enabling it again FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  return call_window_op(Op::kEnable, {hval(hwnd), enable ? 1 : 0}).value ? TRUE : FALSE;
}

BOOL SetProp(HWND hwnd, const char* name, HANDLE data) {
  if (!name) return FALSE;
  return with_window(
      hwnd,
      [&](Window& w) {
        // An earlier handle under this name is overwritten and not released; whoever set it still
        // has to do that.
        w.props[name] = data;
        return TRUE;
      },
      FALSE);
}

HANDLE GetProp(HWND hwnd, const char* name) {
  if (!name) return nullptr;
  return with_window(
      hwnd,
      [&](Window& w) -> HANDLE {
        auto it = w.props.find(name);
        // Null can mean no such window, no such property or a stored null; of these, with_window
        // sets the last error only for the missing window.
        return it == w.props.end() ? nullptr : it->second;
      },
      static_cast<HANDLE>(nullptr));
}

HANDLE RemoveProp(HWND hwnd, const char* name) {
  if (!name) return nullptr;
  return with_window(
      hwnd,
      [&](Window& w) -> HANDLE {
        auto it = w.props.find(name);
        if (it == w.props.end()) return nullptr;
        // Copied out before the erase, which invalidates the iterator. The handle goes back to the
        // caller, and nothing here frees it.
        HANDLE v = it->second;
        w.props.erase(it);
        return v;
      },
      static_cast<HANDLE>(nullptr));
}
