// Shared state of the window layer inside one process.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"
#include "wire.h"

namespace platform::ui::detail {

// Handle layout: the high 12 bits are the process slot (1..4095), the low 20 bits the
// window's index in that process.
constexpr uint32_t kSlotShift = 20;
constexpr uint32_t kIndexMask = (1u << kSlotShift) - 1;
constexpr uint32_t kMaxSlot = 4095;
inline uint32_t slot_of(uint32_t h) { return h >> kSlotShift; }
inline uint32_t hval(HWND h) { return HandleToDword(h); }
inline HWND hwnd_of(uint32_t v) { return DwordToHandle(v); }

struct ThreadQueue;

struct Window {
  uint32_t handle = 0;
  std::string class_name;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  uint32_t parent = 0;
  uint32_t owner = 0;
  std::vector<uint32_t> children;
  RECT rect;  // screen coordinates for a top-level window, parent client coordinates for a child
  LONG_PTR id = 0;
  LONG_PTR userdata = 0;
  std::map<int, LONG_PTR> dlg_longs;
  std::map<std::string, HANDLE> props;
  std::shared_ptr<ThreadQueue> queue;
  DWORD tid = 0;
  bool destroying = false;
  std::string module;  // resource module of the window
  std::shared_ptr<void> model;  // control or dialog state
  uint32_t last_popup = 0;
};

struct Reply {
  bool ready = false;
  bool ok = false;
  LRESULT value = 0;
  DWORD error = 0;
  std::string text;
  std::vector<uint32_t> list;
};

// A message sent to a window of this thread by another thread or process, or an
// operation to run on this thread.
struct SentItem {
  uint32_t hwnd = 0;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  bool has_blob = false;
  std::vector<uint8_t> blob;
  std::function<LRESULT()> call;
  std::function<void(bool ok, LRESULT value, DWORD error)> done;  // called once
};

struct Timer {
  uint32_t hwnd = 0;
  UINT_PTR id = 0;
  UINT period = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct ThreadQueue {
  DWORD tid = 0;
  std::mutex m;
  std::condition_variable cv;
  uint64_t seq = 0;  // bumped on every change a waiter may care about
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  bool alive = true;
  uint32_t focus = 0;
  uint32_t active = 0;
  DWORD last_time = 0;

  void notify_locked() {
    ++seq;
    cv.notify_all();
  }
};

struct ClassInfo {
  std::string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  ATOM atom = 0;
  bool system = false;
};

struct State {
  std::mutex mu;  // guards everything below; never held while a queue's mutex is taken
  std::unordered_map<uint32_t, std::shared_ptr<Window>> windows;
  std::map<std::string, ClassInfo> classes;  // by lower-case name
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::vector<uint32_t> top;  // top-level windows, creation order
  uint32_t next_index = 1;
  ATOM next_atom = 0xC000;
  uint32_t foreground = 0;
};
State& state();

std::shared_ptr<Window> find_window(uint32_t h);                 // locks state().mu
std::shared_ptr<Window> find_window_locked(uint32_t h);          // with state().mu held
std::shared_ptr<ThreadQueue> my_queue();                         // the calling thread's queue
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD tid);

// Runs a window procedure for the window (without any lock held).
LRESULT call_window(uint32_t h, UINT msg, WPARAM w, LPARAM l);
// Hands a sent item to the queue of the window's thread; done(false, 0, error) when the
// window is gone.
void deliver_sent(std::shared_ptr<SentItem> item);
// Posts within this process; FALSE when the window is gone. hwnd 0xFFFF posts to every
// top-level window of the process.
BOOL local_post(uint32_t h, UINT msg, WPARAM w, LPARAM l);
// Waits on the calling thread for `r` to be ready, serving sent messages meanwhile; false
// at the deadline (platform clock).
bool wait_reply(const std::shared_ptr<ThreadQueue>& q, const std::shared_ptr<Reply>& r, uint64_t deadline);
uint64_t deadline_after(UINT timeout_ms);
// Local answer to a query from another process (runs on the caller's thread or the
// window's thread as the operation needs); `done` gets the reply.
void local_query(const wire::Frame& f, std::function<void(const Reply&)> done);
std::vector<uint32_t> local_top_level();

// ---- Other processes (ipc.cpp) ----
uint32_t my_slot();        // 0 until ensure_slot
uint32_t ensure_slot();    // allocates the slot and starts the server; 0 on failure
std::vector<uint32_t> live_slots();  // other processes with windows
bool remote_post(uint32_t h, UINT msg, WPARAM w, LPARAM l);
// Starts a send or query; `done` runs on a reader thread (or at once on failure).
// Returns the request id (0 when it failed at once).
uint64_t remote_request(uint32_t slot, wire::Frame f, std::function<void(const Reply&)> done);
void remote_cancel(uint32_t slot, uint64_t id);
// Synchronous query on the calling thread (serving sent messages while waiting).
Reply remote_query(uint32_t slot, wire::Op op, uint32_t h, int64_t arg = 0, std::string s1 = {},
                   std::string s2 = {}, UINT timeout_ms = 5000);
bool debug_enabled();
void debug_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Registered names (messages and clipboard formats share one table).
UINT register_name(const char* name);

}  // namespace platform::ui::detail
