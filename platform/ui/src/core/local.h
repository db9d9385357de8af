// The local answers of the window operations (see remote/operations.h): each is what the
// public call answers for a window of this process, and what this process answers when
// another asks about one of its windows.
#pragma once

#include <mutex>

#include "remote/operations.h"

namespace platform::ui::detail {

// The answer for a window that is not one of this process.
inline Reply no_such_window() {
  Reply r;
  r.error = ERROR_INVALID_WINDOW_HANDLE;
  return r;
}

// The Reply `f(window)` gives with the table lock held; no_such_window() when the window
// is not one of this process.
template <typename F>
Reply reply_for_window(uint32_t h, F f) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(h);
  if (!w) return no_such_window();
  return f(*w);
}

// The answer of `f(window)` (a value) with the table lock held.
template <typename F>
Reply with_window_reply(uint32_t h, F f) {
  return reply_for_window(h, [&f](Window& w) {
    Reply r;
    r.ok = true;
    r.value = static_cast<LRESULT>(f(w));
    return r;
  });
}

// A yes/no answer that is "no" for a window that is not there (never an error).
template <typename F>
Reply flag_reply(uint32_t h, F f) {
  Reply r;
  r.ok = true;
  std::lock_guard g(state().mu);
  auto w = find_window_locked(h);
  r.value = w && f(*w) ? 1 : 0;
  return r;
}

Reply is_window_here(const OpArgs& a);
Reply get_text_here(const OpArgs& a);
Reply get_class_here(const OpArgs& a);
Reply find_here(const OpArgs& a);
Reply top_level_here(const OpArgs& a);
Reply thread_process_here(const OpArgs& a);
Reply is_visible_here(const OpArgs& a);
Reply is_enabled_here(const OpArgs& a);
Reply get_long_here(const OpArgs& a);
Reply enable_here(const OpArgs& a);
Reply show_here(const OpArgs& a);
Reply foreground_here(const OpArgs& a);
Reply set_text_here(const OpArgs& a);
Reply is_iconic_here(const OpArgs& a);
Reply get_parent_here(const OpArgs& a);
Reply is_zoomed_here(const OpArgs& a);
Reply window_rect_here(const OpArgs& a);
Reply client_rect_here(const OpArgs& a);
Reply last_active_popup_here(const OpArgs& a);

}  // namespace platform::ui::detail
