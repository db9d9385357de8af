// The message layer's own calls, for the rest of the window layer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/state.h"

namespace platform::ui::detail {

// Hands a sent item to the queue of the window's thread; done(false, 0, error) when the
// window is gone.
void deliver_sent(std::shared_ptr<SentItem> item);
// Runs one message sent to this thread (the calling thread owns `q`); false when none
// waits.
bool serve_one_sent(ThreadQueue& q);
// Runs `fn` on the thread of window `h` (as a sent message is run); `done` gets its result,
// or (false, 0, ERROR_INVALID_WINDOW_HANDLE) when the window is gone.
void run_on_window_thread(uint32_t h, std::function<LRESULT()> fn,
                          std::function<void(bool ok, LRESULT value, DWORD error)> done);
// The most posted messages a thread's queue holds; a post beyond it fails.
constexpr size_t kPostQuota = 10000;
// A SetWindowPos with SWP_ASYNCWINDOWPOS from another thread, posted to the window: x, y,
// width and height as 16-bit values in wParam, the other flags in lParam.
constexpr UINT kAsyncWindowPos = 0x02F0;
// The desktop gave the window the keyboard (wParam TRUE) or took it away (FALSE); also a
// SetForegroundWindow from another thread (TRUE). Applied by activate_from_user.
constexpr UINT kUserActivate = 0x02F1;
void activate_from_user(HWND top, bool active);
// Posts to a window of this process: 0, or the error (the window is gone, its queue holds
// `quota` posts already).
DWORD local_post(uint32_t h, UINT msg, WPARAM w, LPARAM l, size_t quota = kPostQuota);
// Room beyond the quota for posts of other processes written without an answer: each poster
// writes so only while the queue it read in the table of live windows, with what it wrote
// since its last answered post, stays within the quota, so a queue goes beyond it only by
// what several posters have in flight at once. What goes beyond this room is dropped.
constexpr size_t kUnansweredPostRoom = kPostQuota;
// Posts to every top-level window of this process.
void local_broadcast(UINT msg, WPARAM w, LPARAM l);
// Waits on the calling thread for `r` to be ready, serving sent messages meanwhile; false
// at the deadline (platform clock).
bool wait_reply(const std::shared_ptr<ThreadQueue>& q, const std::shared_ptr<Reply>& r,
                uint64_t deadline);
uint64_t deadline_after(UINT timeout_ms);
// Every top-level window of every process.
std::vector<uint32_t> all_top_level();

// Whether a message passes GetMessage's window and range filter.
bool in_range(UINT msg, UINT mn, UINT mx);
bool message_matches(const MSG& m, HWND filter, UINT mn, UINT mx);

// Timers (with the queue's lock held): the WM_TIMER of a due timer that passes the filter
// into `out` (rescheduled when `remove`), else false with the earliest due time in
// `*earliest`.
bool take_due_timer(ThreadQueue& q, HWND filter, UINT mn, UINT mx, UINT remove, uint64_t now,
                    MSG* out, uint64_t* earliest);
uint64_t earliest_timer(const ThreadQueue& q);
// Whether the calling thread has the timer (window, id) set with procedure `proc`.
bool is_timer_of_thread(uint32_t h, UINT_PTR id, TIMERPROC proc);
// Forgets the timers of a window that is destroyed.
void drop_window_timers(ThreadQueue& q, uint32_t h);

// The first wait of any loop of the process for input raises "input idle" once.
bool input_idle_raised();
void raise_input_idle();

}  // namespace platform::ui::detail
