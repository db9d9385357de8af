// Input and the frame, for the rest of the window layer: the frame a window's styles give
// it, the raw input a thread's loop turns into mouse messages, and the default handling of
// the frame's messages (hit-testing, painting, moving and sizing).
#pragma once

#include <cstdint>
#include <vector>

#include "core/state.h"

namespace platform::ui::detail {

// How far the client area lies inside the window on each side, by the window's styles.
RECT frame_insets(DWORD style, DWORD ex_style);

// With the queue's lock held (it is let go while the event is turned into a message): the
// next user's mouse message for this thread that passes the filter.
bool take_input(ThreadQueue& q, std::unique_lock<std::mutex>& lk, HWND filter, UINT mn, UINT mx,
                UINT remove, MSG* out);

// The default handling of the frame's messages; false when the message is not one of them.
bool default_frame_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);

// Draws a window's own scroll bars (WS_HSCROLL / WS_VSCROLL) into its window DC.
void draw_window_bars(HWND hwnd, HDC dc);

// Key state follows the key messages a thread takes from its queue.
void note_key(UINT msg, WPARAM vk);

// A window that goes away lets go of the capture.
void input_on_destroy(uint32_t h);

}  // namespace platform::ui::detail
