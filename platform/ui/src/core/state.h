// Shared state of the window layer inside one process: the window table, the classes and
// the message queue of every thread that owns windows.
//
// Locks, and what each guards:
// - State::mu (the table lock) guards everything in State and every field of every
//   Window (its text, styles, relations, rectangle, properties, model slot).
// - ThreadQueue::m (a queue's lock) guards every field of that ThreadQueue.
// - Order: a queue's lock may be held while the table lock is taken, never the reverse.
// - Neither is held while a window procedure, a timer procedure or a hook runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fd.h"
#include "platform/ui.h"

namespace platform::ui {
struct ScrollBarState;
}

namespace platform::ui::detail {

// Handle layout: the high 12 bits are the process slot (1..4095), the low 20 bits the
// window's index in that process.
constexpr uint32_t kSlotShift = 20;
constexpr uint32_t kIndexMask = (1u << kSlotShift) - 1;
constexpr uint32_t kMaxSlot = 4095;
inline uint32_t slot_of(uint32_t h) { return h >> kSlotShift; }
inline uint32_t hval(HWND h) { return HandleToDword(h); }
inline HWND hwnd_of(uint32_t v) { return DwordToHandle(v); }
// The desktop window: the whole screen, parent of every top-level window, in no process
// (slot 0 names none).
constexpr uint32_t kDesktopWindow = 0x00010010;
// Values that never name a window of a process: none, broadcast, the desktop, and the
// placement pseudo-handles.
inline bool is_system_window_value(uint32_t v) {
  return v == 0 || v == 0xFFFF || v == kDesktopWindow || v >= 0xFFFFFFFCu;
}

struct ThreadQueue;
class WindowSurface;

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
  std::string module;           // resource module of the window
  std::shared_ptr<void> model;  // control or dialog state
  uint32_t last_popup = 0;
  UINT class_style = 0;
  HBRUSH background = nullptr;  // the class's background brush
  // The client area, relative to the window's top-left corner, and the menu bar's room
  // above it (a top-level window's).
  RECT client;
  int menu_bar = 0;
  // Painting (paint/): the update region in client coordinates, whether BeginPaint is to
  // erase it, whether the frame is to be drawn, a paint asked for without a region, the
  // redraw switch, BeginPaint calls so far, and a top-level window's surface.
  std::vector<RECT> update;
  bool erase = false;
  bool nc_dirty = false;
  bool internal_paint = false;
  bool redraw_off = false;
  uint32_t paints = 0;
  std::shared_ptr<WindowSurface> surface;
  // The window's own scroll bars (made when first set or drawn).
  std::shared_ptr<ScrollBarState> hbar, vbar;
  // Where a maximized top-level window goes back to when restored.
  RECT normal;
  bool has_normal = false;
  // The icons WM_SETICON gave it (big and small).
  HICON icon_big = nullptr, icon_small = nullptr;
};

// The answer to a send or an operation, and whether it has come.
struct Reply {
  bool ready = false;
  bool ok = false;
  LRESULT value = 0;
  DWORD error = 0;
  std::string text;
  std::vector<uint32_t> list;
  std::shared_ptr<platform::UniqueFd> fd;  // a descriptor that goes with the answer
};

// A message sent to a window of this thread by another thread or process, or an
// operation to run on this thread for that window.
struct SentItem {
  uint32_t hwnd = 0;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::function<LRESULT()> call;  // in place of the window's procedure for the message
  std::function<void(bool ok, LRESULT value, DWORD error)> done;  // called once
};

struct Timer {
  uint32_t hwnd = 0;
  UINT_PTR id = 0;
  UINT period = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

// A user's mouse event, not yet a message: taken by the loop of the thread it was given
// to, which then decides which window gets it (the capture, or the window under it).
struct RawInput {
  UINT action = 0;  // WM_MOUSEMOVE, a client button message, WM_MOUSEWHEEL, WM_KEYDOWN or WM_KEYUP
  POINT pt;         // screen (the mouse)
  DWORD time = 0;
  uint32_t focus = 0;  // the window a key goes to
  WPARAM vk = 0;
  char32_t ch = 0;      // the character a key down types, when the user's keyboard said which
  int wheel = 0;        // WM_MOUSEWHEEL: the distance turned
  uint64_t serial = 0;  // which event it is, in the order of the user's events
  // Its message, once its thread has looked at it: a look that leaves it queued (a peek,
  // or a range it lies outside of) and the later take see the same message, so the hit
  // test, the activation, the cursor and the double click count run once per event.
  bool translated = false;
  bool deliverable = false;  // some window of the thread takes it
  MSG msg{};
};

struct ThreadQueue {
  DWORD tid = 0;
  std::mutex m;
  std::condition_variable cv;
  uint64_t seq = 0;  // bumped on every change a waiter may care about
  std::deque<MSG> posted;
  // Its number in the table other processes read (0: none); the length of `posted` is
  // published there at every change (posted_changed).
  uint32_t number = 0;
  std::deque<std::shared_ptr<SentItem>> sent;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  bool alive = true;
  uint32_t focus = 0;
  uint32_t active = 0;
  // The focus when the desktop took the keyboard away to a window not ours: it comes back
  // with the keyboard.
  uint32_t focus_before = 0;
  // AttachThreadInput: the thread whose focus and active window this one shares.
  std::weak_ptr<ThreadQueue> attached;
  DWORD last_time = 0;
  // A thread that waits for an answer on its own connection waits on this too (an eventfd,
  // made when first needed); set while it does.
  platform::UniqueFd wake;
  bool socket_waiter = false;
  std::set<uint32_t> paint;    // windows of the thread that may need WM_PAINT
  std::deque<RawInput> input;  // the user's mouse and key events for the thread's windows
  // The key down last taken from `input` and the character it types (0: TranslateMessage
  // finds it from the key).
  struct Typed {
    uint32_t hwnd = 0;
    WPARAM vk = 0;
    char32_t ch = 0;
  } typed;

  void notify_locked() {
    ++seq;
    cv.notify_all();
    if (socket_waiter) wake_socket_waiter();
  }
  void wake_socket_waiter();
  // Called, with `m` held, after every change of `posted`.
  void posted_changed();
};

struct ClassInfo {
  std::string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  ATOM atom = 0;
  bool system = false;
  HBRUSH background = nullptr;
  HCURSOR cursor = nullptr;
  HICON icon = nullptr;
};

struct State {
  std::mutex mu;  // the table lock (see the rules above)
  std::unordered_map<uint32_t, std::shared_ptr<Window>> windows;
  std::map<std::string, ClassInfo> classes;  // by lower-case name
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::vector<uint32_t> top;  // top-level windows, creation order
  uint32_t next_index = 1;
  ATOM next_atom = 0xC000;
  uint32_t foreground = 0;
};
State& state();

std::shared_ptr<Window> find_window(uint32_t h);         // takes the table lock
std::shared_ptr<Window> find_window_locked(uint32_t h);  // with the table lock held
std::shared_ptr<ThreadQueue> my_queue();                 // the calling thread's queue
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD tid);
std::vector<uint32_t> local_top_level();
// A window of another process (a nonzero handle of another slot).
bool is_remote(uint32_t h);
void set_error_invalid();

// Runs a window procedure for the window (without any lock held).
LRESULT call_window(uint32_t h, UINT msg, WPARAM w, LPARAM l);

// Copies `text` into a caller's buffer of `max_count` bytes, cut on a character boundary
// and terminated; the number of bytes copied.
int copy_text(const std::string& text, char* buffer, int max_count);

}  // namespace platform::ui::detail
