// Message queues and loops: posting and sending within a process and to other
// processes, the thread's queue, timers on the platform clock, registered message names,
// the program's loop with its pre-translation chain and idle processing.
#pragma once

#include <functional>

#include "platform/ui/types.h"

// PeekMessage.
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002;
// SendMessageTimeout.
constexpr UINT SMTO_NORMAL = 0x0000, SMTO_BLOCK = 0x0001, SMTO_ABORTIFHUNG = 0x0002;

// ---- Messages -----------------------------------------------------------------------
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window (or process) that is gone.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam);
// Blocks until the window's thread has handled the message; the waiting thread serves
// messages sent to its own windows meanwhile. 0 with ERROR_INVALID_WINDOW_HANDLE when
// the window or its process is gone (also when it dies during the call).
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Nonzero when the window answered in time (the answer in *result); 0 with
// ERROR_TIMEOUT after `timeout_ms` of platform-clock time.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
                           UINT timeout_ms, ULONG_PTR* result);
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// TRUE when the current window procedure runs for a message sent from another thread.
BOOL InSendMessage();
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exit_code);
DWORD GetMessageTime();
// Numbers 0xC000..0xFFFF, the same for a name (ASCII case ignored) in every process of
// this ZENTARO_HOME; 0 for an empty or unusable name.
UINT RegisterWindowMessage(const char* name);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The same calls under the names of their multibyte forms.
inline constexpr auto& PostMessageA = PostMessage;
inline constexpr auto& PostThreadMessageA = PostThreadMessage;
inline constexpr auto& SendMessageA = SendMessage;
inline constexpr auto& SendMessageTimeoutA = SendMessageTimeout;
inline constexpr auto& SendNotifyMessageA = SendNotifyMessage;
inline constexpr auto& GetMessageA = GetMessage;
inline constexpr auto& PeekMessageA = PeekMessage;
inline constexpr auto& DispatchMessageA = DispatchMessage;
inline constexpr auto& RegisterWindowMessageA = RegisterWindowMessage;

namespace platform::ui {

// The id of the calling thread as window functions report it (the Linux thread id).
DWORD current_thread_id();

// Pre-translation chain: filters the program's loop offers each message to, in order of
// registration; the first that answers TRUE consumes the message. Libraries add their
// exported filter functions here.
using MessageFilter = std::function<BOOL(MSG*)>;
int add_message_filter(MessageFilter filter);
void remove_message_filter(int id);
BOOL run_message_filters(MSG* msg);

// The usual loop: GetMessage, the filter chain, IsDialogMessage for modeless dialogs,
// TranslateMessage, DispatchMessage; whenever the queue is empty, `on_idle(n)` for
// n = 0, 1, ... until it answers FALSE. Returns WM_QUIT's exit code.
int run_message_loop(const std::function<BOOL(LONG)>& on_idle = {});
// One message through the chain above; FALSE when it was WM_QUIT (which is posted again
// so the enclosing loop sees it).
BOOL pump_message();
// Peeks and dispatches every waiting message, then runs idle processing; FALSE when
// WM_QUIT was seen (it is posted again).
BOOL pump_waiting_messages(const std::function<BOOL(LONG)>& on_idle = {});

// Called once per process when a thread's message loop first waits for input (the
// process has started and is ready for messages). The kernel's "input idle" signal is
// raised from here.
void set_input_idle_handler(std::function<void()> handler);
bool input_idle_reached();

}  // namespace platform::ui
