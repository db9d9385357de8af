// Debug lines of the window layer's sockets, on standard error when ZENTARO_UI_DEBUG is set.
#pragma once

namespace platform::ui::detail {

bool debug_enabled();
void debug_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::ui::detail
