// Other processes, for the rest of the window layer: this process's slot and server, the
// live peers, posts, sends and operations carried to them, and the shared name table.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

namespace platform::ui::remote {
class FrameHandler;
}

namespace platform::ui::detail {

uint32_t my_slot();                  // 0 until ensure_slot
uint32_t ensure_slot();              // allocates the slot and starts the server; 0 on failure
std::vector<uint32_t> live_slots();  // other processes with windows

// The socket of the server of `slot` under the socket folder `dir`.
std::string socket_path(const std::string& dir, uint32_t slot);

// A post to window `h` of another process: 0 once its process queued it, else the error
// (the window is gone, its queue is full, the process does not answer).
DWORD remote_post(uint32_t h, UINT msg, WPARAM w, LPARAM l);
// A post to every top-level window of the process of `slot` (not answered).
bool remote_broadcast(uint32_t slot, UINT msg, WPARAM w, LPARAM l);
// Sends to window `h` of another process (with the block its message carries) and waits
// for the answer until `deadline` (platform clock), serving the messages sent to this
// thread meanwhile; ERROR_TIMEOUT at the deadline.
Reply remote_send(uint32_t h, UINT msg, WPARAM w, LPARAM l, std::vector<uint8_t> blob,
                  uint64_t deadline);
// Runs operation `op` in the process of `slot` and waits for its answer the same way.
Reply remote_operation(uint32_t slot, uint32_t op, uint32_t h, int64_t arg, const std::string& s1,
                       const std::string& s2, UINT timeout_ms = 5000);

// The serving side: what this process does with the frames other processes send it.
remote::FrameHandler& window_server();

// Registered names (messages and clipboard formats share one table).
UINT register_name(const char* name);

}  // namespace platform::ui::detail
