// What tests (and the system's own notices) reach the window layer through: injected
// system notifications, the socket folder, the process's slot and the peer check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

// Test injection of system notifications. The power event is sent to every top-level
// window of every process; the answer is BROADCAST_QUERY_DENY when any window denied.
LRESULT inject_power_broadcast(WPARAM event, LPARAM data = 0);
// WM_DEVICECHANGE to every top-level window of every process; the block is copied.
void inject_device_change(WPARAM event, const void* block, size_t size);

// The Unix-domain socket folder ($ZENTARO_HOME/run/ui) and the process's own slot
// (0 before it made a window).
std::string runtime_dir();
uint32_t process_slot();
// The server accepts a connecting peer only when this is true for its credentials.
bool peer_allowed(uint32_t peer_uid);

}  // namespace platform::ui
