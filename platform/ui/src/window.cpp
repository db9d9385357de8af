// Window classes, the window table and window state.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "internal.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace platform::ui {
DWORD current_thread_id() {
  // The kernel's thread id does not change, so each thread makes the system call once.
  thread_local DWORD tid = static_cast<DWORD>(::syscall(SYS_gettid));
  return tid;
}
}  // namespace platform::ui

namespace platform::ui::detail {

void register_system_classes(State& s);  // controls.cpp

State& state() {
  static State* s = [] {
    auto* st = new State;  // never destroyed: reader threads may outlive main
    // Must work on the State it is given: a call to state() from there would enter this
    // initialisation again.
    register_system_classes(*st);
    return st;
  }();
  return *s;
}

// The caller holds state().mu. The pointer keeps the Window alive after it leaves the table, but
// its fields still need the lock.
std::shared_ptr<Window> find_window_locked(uint32_t h) {
  auto& s = state();
  auto it = s.windows.find(h);
  if (it == s.windows.end()) return nullptr;
  return it->second;
}

std::shared_ptr<Window> find_window(uint32_t h) {
  std::lock_guard g(state().mu);
  return find_window_locked(h);
}

std::vector<uint32_t> local_top_level() {
  // A copy, so callers can run callbacks that create or destroy windows while they go through it.
  std::lock_guard g(state().mu);
  return state().top;
}

namespace {

// Destroys the windows of a thread that ends without destroying them; their procedures
// are not called any more (the objects behind them may be gone).
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  // Runs when the thread ends. The queue's lock and the state's lock are taken one after the
  // other, and the callbacks of waiting senders run under neither.
  ~QueueHolder() {
    if (!q) return;
    std::deque<std::shared_ptr<SentItem>> orphans;
    {
      std::lock_guard lk(q->m);
      q->alive = false;
      // Taken out under the same lock that clears `alive`, so the items can be answered below
      // without holding it.
      orphans.swap(q->sent);
      q->timers.clear();
    }
    {
      auto& s = state();
      std::lock_guard g(s.mu);
      // Erasing moves on through the returned iterator, as the erased one is no longer valid.
      for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (it->second->queue == q) {
          uint32_t h = it->first;
          s.top.erase(std::remove(s.top.begin(), s.top.end(), h), s.top.end());
          it = s.windows.erase(it);
        } else {
          ++it;
        }
      }
      s.queues.erase(q->tid);
    }
    // Answers each pending sent message with a failure, so that its sender learns the window is
    // gone.
    for (auto& item : orphans)
      if (item->done) item->done(false, 0, ERROR_INVALID_WINDOW_HANDLE);
  }
};
thread_local QueueHolder tl_queue;

// 0, 0xFFFF and the values from 0xFFFFFFFC up are special arguments of the API, such as
// HWND_MESSAGE, and not windows.
bool is_system_window_value(uint32_t v) { return v == 0 || v == 0xFFFF || v >= 0xFFFFFFFCu; }

// Returns the bytes copied without the terminator. With room for 4 and the text 61 62 C3 A9, n
// starts at 3, steps back from the continuation byte A9 to 2, and the result is "ab".
int copy_text(const std::string& text, char* buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(max_count - 1));
  // never cut a UTF-8 character in two
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// The upper bits of a handle hold the slot of the process that owns it. A value with slot 0 counts
// as local and then simply is not found.
bool is_remote(uint32_t v) { return v != 0 && slot_of(v) != 0 && slot_of(v) != my_slot(); }

// The yes/no answer of the process that owns window `h`; FALSE when it does not answer.
BOOL remote_bool(uint32_t h, wire::Op op, int64_t arg = 0, std::string s1 = {}) {
  Reply r = remote_query(slot_of(h), op, h, arg, std::move(s1));
  return r.ok && r.value ? TRUE : FALSE;
}

// A window the calling thread's queue keeps (its focus or its active window), forgotten
// once that window is gone.
HWND queue_window(uint32_t ThreadQueue::*slot) {
  // Takes state().mu (in find_window) while holding the queue's lock. Code that holds state().mu
  // must therefore not wait for a queue's lock, or the two could block each other.
  auto q = my_queue();
  std::lock_guard lk(q->m);
  uint32_t& h = (*q).*slot;
  if (h && !find_window(h)) h = 0;
  return hwnd_of(h);
}

void set_error_invalid() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

}  // namespace

// Created at the thread's first use. The thread-local holder keeps it and cleans up at thread end,
// while the entry in `queues` lets other threads find it.
std::shared_ptr<ThreadQueue> my_queue() {
  if (!tl_queue.q) {
    auto q = std::make_shared<ThreadQueue>();
    q->tid = current_thread_id();
    q->last_time = static_cast<DWORD>(platform::clock().now_ms());
    tl_queue.q = q;
    std::lock_guard g(state().mu);
    state().queues[q->tid] = q;
  }
  return tl_queue.q;
}

std::shared_ptr<ThreadQueue> queue_of_thread(DWORD tid) {
  std::lock_guard g(state().mu);
  auto it = state().queues.find(tid);
  // Null for a thread that has not used its queue yet or has ended.
  return it == state().queues.end() ? nullptr : it->second;
}

LRESULT call_window(uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  WNDPROC proc = nullptr;
  {
    // The procedure is read under the lock but called without it, because it will call back into
    // functions that take the same lock. It runs on the calling thread, and a change of
    // GWLP_WNDPROC counts from the next call on.
    std::lock_guard g(state().mu);
    auto win = find_window_locked(h);
    if (!win) {
      set_error_invalid();
      return 0;
    }
    proc = win->proc;
  }
  return proc ? proc(hwnd_of(h), msg, w, l) : 0;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;
namespace wire = platform::ui::wire;
namespace {
std::string lower_name(const char* s) { return platform::text::to_lower_ascii(s ? s : ""); }
}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = state();
  std::lock_guard g(s.mu);
  // Classes are keyed in lower case, so names match in any case; the spelling as registered stays
  // in ci.name.
  std::string key = lower_name(wc->lpszClassName);
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassInfo ci;
  ci.name = wc->lpszClassName;
  ci.proc = wc->lpfnWndProc;
  ci.style = wc->style;
  ci.atom = s.next_atom++;
  s.classes[key] = ci;
  return ci.atom;
}

BOOL UnregisterClass(const char* class_name) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto it = s.classes.find(lower_name(class_name));
  // A system class is reported as not found, so it cannot be removed.
  if (it == s.classes.end() || it->second.system) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  // Windows hold a copy of the class name and no link to the class, so the whole table is searched
  // for users of it.
  for (auto& [h, w] : s.windows)
    if (platform::text::equal_nocase(w->class_name, it->second.name)) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  s.classes.erase(it);
  return TRUE;
}

namespace platform::ui::detail {
// The resource module current on this thread (resources.cpp).
std::string current_resource_module();
}

// Checks the arguments and enters the window in the table under the lock, then sends the creation
// messages without it. The window procedure can thus already look up and use its own handle during
// WM_NCCREATE.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, void* param) {
  uint32_t slot = ensure_slot();
  if (slot == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Called before the lock below, since a thread's first call takes state().mu itself.
  auto q = my_queue();
  auto& s = state();
  auto win = std::make_shared<Window>();
  uint32_t pv = hval(parent);
  {
    std::lock_guard g(s.mu);
    auto cit = s.classes.find(lower_name(class_name));
    if (cit == s.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Only a window without WS_CHILD may name a window of another process. A child needs a parent
    // in this table, because it is entered in the parent's list of children.
    if (pv && pv != hval(HWND_MESSAGE) && !find_window_locked(pv) && !(style & WS_CHILD) && slot_of(pv) != slot) {
      // an owner in another process: kept as a number only
    } else if (pv && pv != hval(HWND_MESSAGE) && !find_window_locked(pv)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // next free index
    uint32_t h = 0;
    // Goes on from the last index given out, so a freed handle is not used again until the counter
    // comes round. After kIndexMask it returns to 1.
    for (uint32_t tries = 0; tries <= kIndexMask; ++tries) {
      uint32_t idx = s.next_index;
      s.next_index = s.next_index >= kIndexMask ? 1 : s.next_index + 1;
      uint32_t cand = (slot << kSlotShift) | idx;
      if (!s.windows.count(cand)) {
        h = cand;
        break;
      }
    }
    if (!h) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    win->handle = h;
    // Name and procedure are copied from the class, so a procedure set later for this window does
    // not touch the class.
    win->class_name = cit->second.name;
    win->proc = cit->second.proc;
    win->text = window_name ? window_name : "";
    win->style = style;
    win->ex_style = ex_style;
    win->queue = q;
    win->tid = q->tid;
    win->module = current_resource_module();
    auto cw = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
    // CW_USEDEFAULT counts as 0 and negative sizes as 0: x 10 with width 100 gives 10 to 110, and
    // with width -5 gives 10 to 10.
    win->rect = RECT{cw(x), cw(y), cw(x) + std::max(0, cw(width)), cw(y) + std::max(0, cw(height))};
    if (style & WS_CHILD) {
      win->parent = pv;
      // For a child the menu argument carries the control's id.
      win->id = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu));
      if (auto p = find_window_locked(pv)) p->children.push_back(h);
    } else {
      // A message-only window enters neither the top list nor an owner, so FindWindow and
      // EnumWindows pass it by.
      if (pv != hval(HWND_MESSAGE)) {
        win->owner = pv;
        s.top.push_back(h);
      }
    }
    s.windows[h] = win;
  }
  HWND hwnd = hwnd_of(win->handle);
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  // Taken from the stored rectangle, so the procedure sees the adjusted values and not
  // CW_USEDEFAULT.
  cs.x = static_cast<int>(win->rect.left);
  cs.y = static_cast<int>(win->rect.top);
  cs.cx = static_cast<int>(win->rect.right - win->rect.left);
  cs.cy = static_cast<int>(win->rect.bottom - win->rect.top);
  cs.style = static_cast<LONG>(style);
  cs.lpszName = window_name;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // A 0 from WM_NCCREATE refuses the window and WM_CREATE is not sent; for WM_CREATE only -1
  // refuses. A procedure that passes WM_NCCREATE on to DefWindowProc gets TRUE and so accepts.
  if (!call_window(win->handle, WM_NCCREATE, 0, lp) || call_window(win->handle, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hwnd);
    // Set after DestroyWindow, whose messages may have left another error behind.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The procedure may have destroyed its own window while it handled the creation messages.
  if (!IsWindow(hwnd)) return nullptr;
  // WS_VISIBLE is already in the stored style, so ShowWindow would see no change and send nothing.
  if (style & WS_VISIBLE) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
  return hwnd;
}

// Owned windows go first, then this window gets WM_DESTROY, then its children are destroyed, then
// it gets WM_NCDESTROY and leaves the table. Handlers can therefore use the handle up to the last
// message. Only the thread that created the window may do this.
BOOL DestroyWindow(HWND hwnd) {
  uint32_t h = hval(hwnd);
  auto& s = state();
  std::vector<uint32_t> owned;
  {
    std::lock_guard g(s.mu);
    auto w = find_window_locked(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->tid != platform::ui::current_thread_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that destroys the same window again while this runs gets TRUE, and nothing happens
    // twice.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Only collected here: each one is destroyed after the lock is released, because the recursive
    // call takes it again and changes this map.
    for (auto& [oh, ow] : s.windows)
      if (ow->owner == h && !ow->destroying) owned.push_back(oh);
  }
  for (uint32_t o : owned) DestroyWindow(hwnd_of(o));
  auto q = my_queue();
  {
    // The focus and the active window are cleared without a WM_KILLFOCUS or WM_ACTIVATE message.
    std::lock_guard lk(q->m);
    if (q->focus == h) q->focus = 0;
    if (q->active == h) q->active = 0;
  }
  if (IsWindowVisible(hwnd)) call_window(h, WM_SHOWWINDOW, FALSE, 0);
  call_window(h, WM_DESTROY, 0, 0);
  std::vector<uint32_t> children;
  {
    std::lock_guard g(s.mu);
    // Read after WM_DESTROY, so children the handler has already destroyed are not in the list. It
    // is a copy because each child removes itself from the original.
    if (auto w = find_window_locked(h)) children = w->children;
  }
  for (uint32_t c : children) {
    {
      std::lock_guard g(s.mu);
      if (auto cw = find_window_locked(c)) cw->destroying = false;
    }
    DestroyWindow(hwnd_of(c));
  }
  call_window(h, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard g(s.mu);
    // Looked up again, since handlers ran in between without the lock. Every place in the state
    // that names this handle is cleared with it: the parent's list, the top list, last_popup and
    // the foreground window.
    auto w = find_window_locked(h);
    if (w) {
      if (auto p = find_window_locked(w->parent)) {
        auto& ch = p->children;
        ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
      }
      s.top.erase(std::remove(s.top.begin(), s.top.end(), h), s.top.end());
      for (auto& [oh, ow] : s.windows)
        if (ow->last_popup == h) ow->last_popup = 0;
      if (s.foreground == h) s.foreground = 0;
      s.windows.erase(h);
    }
  }
  {
    std::lock_guard lk(q->m);
    auto& t = q->timers;
    // Timers belong to the queue, so they go under its lock, after state().mu has been released.
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h; }), t.end());
  }
  return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Calls the procedure directly, with no look at the window table, so a replacement procedure can
  // pass messages on to the one it replaced.
  return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  uint32_t h = hval(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      if (!w) return FALSE;
      // A null text clears the window's text.
      w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      if (!w) return 0;
      // wparam is the size of the buffer with room for the terminator.
      return copy_text(w->text, reinterpret_cast<char*>(lparam), static_cast<int>(wparam));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      // Counts bytes and not characters.
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wparam are not part of the command: 0xF063 & 0xFFF0 is 0xF060,
      // SC_CLOSE. It is sent as WM_CLOSE, so the window can still handle or refuse it.
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      if ((wparam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
      if ((wparam & 0xFFF0) == SC_MAXIMIZE) ShowWindow(hwnd, SW_MAXIMIZE);
      if ((wparam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case WM_NCHITTEST:
      return 1;  // HTCLIENT
    case WM_POWERBROADCAST:
      return TRUE;
    case WM_DEVICECHANGE:
      return TRUE;
    default:
      return 0;
  }
}

BOOL IsWindow(HWND hwnd) {
  uint32_t h = hval(hwnd);
  // Sorted out first, because a value such as 0xFFFFFFFD has slot bits set and would otherwise
  // pass for a remote window.
  if (is_system_window_value(h)) return FALSE;
  if (is_remote(h)) {
    return remote_bool(h, wire::kIsWindow);
  }
  return find_window(h) ? TRUE : FALSE;
}

namespace {
// Reads a field of a local window; `def` when the window is not one.
template <typename F>
auto with_window(HWND hwnd, F f, decltype(f(std::declval<Window&>())) def) {
  // `f` runs under state().mu, so it must not send messages or call functions that take the lock.
  // Callers note in local variables what changed and send the messages afterwards.
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return def;
  }
  return f(*w);
}
}  // namespace

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard g(state().mu);
  uint32_t p = hval(parent);
  auto w = find_window_locked(hval(hwnd));
  // Climbs as long as the window is a child, so deeper descendants count, while an owned popup
  // does not. A window is not its own child.
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == p) return TRUE;
    w = find_window_locked(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    Reply r = remote_query(slot_of(h), wire::kGetParent, h);
    return r.ok ? hwnd_of(static_cast<uint32_t>(r.value)) : nullptr;
  }
  // A child answers with its parent, any other window with its owner.
  return with_window(hwnd, [](Window& w) { return hwnd_of((w.style & WS_CHILD) ? w.parent : w.owner); },
                     static_cast<HWND>(nullptr));
}

HWND SetParent(HWND hwnd, HWND parent) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t old = w->parent;
  if (auto op = find_window_locked(old)) {
    auto& ch = op->children;
    ch.erase(std::remove(ch.begin(), ch.end(), w->handle), ch.end());
  }
  uint32_t np = hval(parent);
  w->parent = np;
  // A window with a parent leaves the top list and one without returns to it, at most once. The
  // style stays as it is, so WS_CHILD is up to the caller.
  if (np) {
    if (auto p = find_window_locked(np)) p->children.push_back(w->handle);
    s.top.erase(std::remove(s.top.begin(), s.top.end(), w->handle), s.top.end());
  } else if (std::find(s.top.begin(), s.top.end(), w->handle) == s.top.end()) {
    s.top.push_back(w->handle);
  }
  return hwnd_of(old);
}

HWND GetWindow(HWND hwnd, UINT relation) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Owner and first child are answered before a list of siblings is chosen, as they need none.
  if (relation == GW_OWNER) return hwnd_of(w->owner);
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : hwnd_of(w->children.front());
  const std::vector<uint32_t>* sib = &s.top;
  if (w->style & WS_CHILD) {
    auto p = find_window_locked(w->parent);
    if (!p) return nullptr;
    sib = &p->children;
  }
  // May find nothing, since a message-only window is not in the top list; next and previous then
  // give null.
  auto it = std::find(sib->begin(), sib->end(), w->handle);
  switch (relation) {
    case GW_HWNDFIRST:
      return sib->empty() ? nullptr : hwnd_of(sib->front());
    case GW_HWNDLAST:
      return sib->empty() ? nullptr : hwnd_of(sib->back());
    case GW_HWNDNEXT:
      return (it == sib->end() || it + 1 == sib->end()) ? nullptr : hwnd_of(*(it + 1));
    case GW_HWNDPREV:
      return (it == sib->end() || it == sib->begin()) ? nullptr : hwnd_of(*(it - 1));
  }
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) return nullptr;
  if (flags == GA_PARENT) return hwnd_of((w->style & WS_CHILD) ? w->parent : 0);
  // GA_ROOT and GA_ROOTOWNER both climb to the top-level window first; GA_ROOTOWNER then follows
  // the owners from there. A missing parent or owner ends the climb at the last window found.
  while (w->style & WS_CHILD) {
    auto p = find_window_locked(w->parent);
    if (!p) break;
    w = p;
  }
  if (flags == GA_ROOTOWNER)
    while (w->owner) {
      auto o = find_window_locked(w->owner);
      if (!o) break;
      w = o;
    }
  return hwnd_of(w->handle);
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    std::lock_guard g(state().mu);
    return state().top.empty() ? nullptr : hwnd_of(state().top.front());
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow() { return nullptr; }

HWND GetLastActivePopup(HWND hwnd) {
  uint32_t h = hval(hwnd);
  // The last popup is not asked for across processes; a remote window that exists answers with
  // itself.
  if (is_remote(h)) return IsWindow(hwnd) ? hwnd : nullptr;
  std::lock_guard g(state().mu);
  auto w = find_window_locked(h);
  if (!w) return nullptr;
  // SetActiveWindow records last_popup, and it is checked here because that popup may be gone.
  if (w->last_popup && find_window_locked(w->last_popup)) return hwnd_of(w->last_popup);
  return hwnd;
}

int GetWindowText(HWND hwnd, char* buffer, int max_count) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    Reply r = remote_query(slot_of(h), wire::kGetText, h);
    if (!r.ok) {
      if (buffer && max_count > 0) *buffer = 0;
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return copy_text(r.text, buffer, max_count);
  }
  auto w = find_window(h);
  if (!w) {
    if (buffer && max_count > 0) *buffer = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // On its own thread the window gets WM_GETTEXT, so its procedure can supply the text. For a
  // window of another thread the stored text is read directly, which does not wait for that thread
  // to handle messages.
  if (w->tid == platform::ui::current_thread_id())
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
  std::lock_guard g(state().mu);
  return copy_text(w->text, buffer, max_count);
}

int GetWindowTextLength(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    Reply r = remote_query(slot_of(h), wire::kGetText, h);
    return r.ok ? static_cast<int>(r.text.size()) : 0;
  }
  auto w = find_window(h);
  if (!w) return 0;
  // The same choice as in GetWindowText, so that length and text come from the same source.
  if (w->tid == platform::ui::current_thread_id()) return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::lock_guard g(state().mu);
  return static_cast<int>(w->text.size());
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kSetText, 0, text ? text : "");
  }
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetClassName(HWND hwnd, char* buffer, int max_count) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    Reply r = remote_query(slot_of(h), wire::kGetClass, h);
    return r.ok ? copy_text(r.text, buffer, max_count) : 0;
  }
  std::string name = with_window(hwnd, [](Window& w) { return w.class_name; }, std::string());
  return name.empty() ? 0 : copy_text(name, buffer, max_count);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  uint32_t h = hval(hwnd);
  // Only the style can be read across processes. Other indexes of a remote window go on to
  // with_window, which does not find it and sets the invalid handle error.
  if (is_remote(h) && index == GWL_STYLE) {
    Reply r = remote_query(slot_of(h), wire::kGetStyle, h);
    return r.ok ? r.value : 0;
  }
  return with_window(
      hwnd,
      [index](Window& w) -> LONG_PTR {
        switch (index) {
          case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w.proc);
          case GWLP_ID:
            return w.id;
          case GWL_STYLE:
            return static_cast<LONG_PTR>(w.style);
          case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w.ex_style);
          case GWLP_USERDATA:
            return w.userdata;
          default: {
            // Indexes without a case of their own live in dlg_longs. find() is used so that
            // reading an unset one gives 0 without adding it.
            auto it = w.dlg_longs.find(index);
            return it == w.dlg_longs.end() ? 0 : it->second;
          }
        }
      },
      LONG_PTR{0});
}

// Returns the previous value. A 0 can mean that the value was 0 or that there is no such window;
// the latter also sets the error. Style changes made here send no messages.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return with_window(
      hwnd,
      [index, value](Window& w) -> LONG_PTR {
        LONG_PTR old = 0;
        switch (index) {
          case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w.proc);
            w.proc = reinterpret_cast<WNDPROC>(value);
            break;
          case GWLP_ID:
            old = w.id;
            w.id = value;
            break;
          case GWL_STYLE:
            old = static_cast<LONG_PTR>(w.style);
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
          default:
            old = w.dlg_longs[index];
            w.dlg_longs[index] = value;
        }
        return old;
      },
      LONG_PTR{0});
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID)); }

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r = w->rect;
  // children are kept relative to the parent's client area
  for (auto p = (w->style & WS_CHILD) ? find_window_locked(w->parent) : nullptr; p;
       p = (p->style & WS_CHILD) ? find_window_locked(p->parent) : nullptr) {
    // A child at left 5 in a top-level window at left 100 gives 105. The loop adds each parent up
    // to and including the first one that is not a child.
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  *rect = r;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  return with_window(
      hwnd,
      [rect](Window& w) {
        *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        return TRUE;
      },
      FALSE);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insert_after meaningless, so the order stays as it is.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  bool sized = false, moved = false;
  BOOL ok = with_window(
      hwnd,
      [&](Window& w) {
        RECT r = w.rect;
        if (!(flags & SWP_NOMOVE)) {
          // The far edges shift before left and top are overwritten, as they need the old values:
          // 10 to 110 moved to x 30 gives right 130, then left 30, and the size stays 100.
          r.right += x - r.left;
          r.bottom += y - r.top;
          r.left = x;
          r.top = y;
          moved = true;
        }
        if (!(flags & SWP_NOSIZE)) {
          // Measured from the new left edge, so moving and sizing work together in one call.
          r.right = r.left + std::max(0, cx);
          r.bottom = r.top + std::max(0, cy);
          sized = true;
        }
        w.rect = r;
        // Only the topmost bit is kept; the order of the window lists does not change.
        if (!(flags & SWP_NOZORDER)) {
          if (insert_after == HWND_TOPMOST) w.ex_style |= WS_EX_TOPMOST;
          if (insert_after == HWND_NOTOPMOST) w.ex_style &= ~WS_EX_TOPMOST;
        }
        return TRUE;
      },
      FALSE);
  if (!ok) return FALSE;
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  RECT r;
  // Read before WM_MOVE is sent, whose handler may resize or destroy the window.
  GetClientRect(hwnd, &r);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, 0);
  // Sent whenever SWP_NOSIZE is absent, even if the size is the same. The width is in the low word
  // and the height in the high word.
  if (sized) SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kShow, cmd);
  }
  bool was = false, now = false;
  BOOL ok = with_window(
      hwnd,
      [&](Window& w) {
        was = (w.style & WS_VISIBLE) != 0;
        switch (cmd) {
          case SW_HIDE:
            w.style &= ~WS_VISIBLE;
            break;
          case SW_SHOWMINIMIZED:
          case SW_MINIMIZE:
          case SW_SHOWMINNOACTIVE:
            // A minimized window keeps WS_VISIBLE, so IsWindowVisible can still answer TRUE for
            // it.
            w.style = (w.style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
            break;
          case SW_SHOWMAXIMIZED:
            w.style = (w.style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
            break;
          case SW_RESTORE:
          case SW_SHOWNORMAL:
            w.style = (w.style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
            break;
          default:
            // Other commands, such as SW_SHOWNA, show the window and leave its minimized or
            // maximized bits alone.
            w.style |= WS_VISIBLE;
        }
        now = (w.style & WS_VISIBLE) != 0;
        return TRUE;
      },
      FALSE);
  if (!ok) return FALSE;
  // Sent after the lock is released and only when visibility changed: restoring a minimized window
  // sends nothing here.
  if (was != now) SendMessage(hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
  // Tells whether the window was visible before, not whether the call worked.
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kIsVisible);
  }
  std::lock_guard g(state().mu);
  // A child is visible only when all its parents are too.
  for (auto w = find_window_locked(h); w; w = (w->style & WS_CHILD) ? find_window_locked(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  // The loop does not run at all for an unknown handle, which must not count as visible.
  return find_window_locked(h) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kIsIconic);
  }
  return with_window(hwnd, [](Window& w) { return (w.style & WS_MINIMIZE) ? TRUE : FALSE; }, FALSE);
}

BOOL IsZoomed(HWND hwnd) {
  return with_window(hwnd, [](Window& w) { return (w.style & WS_MAXIMIZE) ? TRUE : FALSE; }, FALSE);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kEnable, enable ? 1 : 0);
  }
  bool was_disabled = false, changed = false;
  BOOL ok = with_window(
      hwnd,
      [&](Window& w) {
        was_disabled = (w.style & WS_DISABLED) != 0;
        if (enable)
          w.style &= ~WS_DISABLED;
        else
          w.style |= WS_DISABLED;
        // Enabling changes a window that was disabled (true and true), and disabling one that was
        // not (false and false). The cast lets any nonzero `enable` count as true.
        changed = was_disabled == static_cast<bool>(enable);
        return TRUE;
      },
      FALSE);
  if (!ok) return FALSE;
  if (changed) SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  // The result is the earlier state: TRUE if the window was disabled before the call.
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kIsEnabled);
  }
  return with_window(hwnd, [](Window& w) { return (w.style & WS_DISABLED) ? FALSE : TRUE; }, FALSE);
}

BOOL SetProp(HWND hwnd, const char* name, HANDLE data) {
  if (!name) return FALSE;
  return with_window(
      hwnd,
      [&](Window& w) {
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
        // The value goes back to the caller; removing the name does not release what the handle
        // stands for.
        HANDLE v = it->second;
        w.props.erase(it);
        return v;
      },
      static_cast<HANDLE>(nullptr));
}

namespace {
// A null class or title matches anything. Classes compare without regard to case, titles exactly.
bool matches_find(const Window& w, const char* cls, const char* title) {
  if (cls && !platform::text::equal_nocase(w.class_name, cls)) return false;
  if (title && w.text != title) return false;
  return true;
}
}  // namespace

HWND FindWindow(const char* class_name, const char* window_name) {
  {
    std::lock_guard g(state().mu);
    for (uint32_t h : state().top) {
      auto w = find_window_locked(h);
      if (w && matches_find(*w, class_name, window_name)) return hwnd_of(h);
    }
  }
  // A null argument travels as an empty string, so these bits say which ones were given: 1 for a
  // class alone, 2 for a title alone, 3 for both. An empty title can thus be searched for.
  int64_t flags = (class_name ? 1 : 0) | (window_name ? 2 : 0);
  for (uint32_t slot : live_slots()) {
    Reply r = remote_query(slot, wire::kFind, 0, flags, class_name ? class_name : "", window_name ? window_name : "");
    // The first process that reports a match ends the search.
    if (r.ok && r.value) return hwnd_of(static_cast<uint32_t>(r.value));
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    Reply r = remote_query(slot_of(h), wire::kThreadProcess, h);
    if (!r.ok) return 0;
    // The reply packs the process id above the thread id: 0x0000000700000009 is process 7, thread
    // 9.
    if (process_id) *process_id = static_cast<DWORD>(static_cast<uint64_t>(r.value) >> 32);
    return static_cast<DWORD>(r.value & 0xFFFFFFFF);
  }
  auto w = find_window(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (process_id) *process_id = static_cast<DWORD>(::getpid());
  return w->tid;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam) {
  if (!proc) return FALSE;
  // Goes through a copy of the list without the lock, so the callback may create or destroy
  // windows; a handle it gets may already be gone. A FALSE from it also skips the other processes.
  for (uint32_t h : local_top_level())
    if (!proc(hwnd_of(h), lparam)) return TRUE;
  for (uint32_t slot : live_slots()) {
    Reply r = remote_query(slot, wire::kTopLevel, 0);
    // A process that does not answer is left out, and the others are still asked.
    if (!r.ok) continue;
    for (uint32_t h : r.list)
      if (!proc(hwnd_of(h), lparam)) return TRUE;
  }
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<uint32_t> all;
  {
    std::lock_guard g(state().mu);
    // A std::function, because the walk calls itself. Each child comes before its own children:
    // with B and D under the parent and C under B, the order is B, C, D.
    std::function<void(uint32_t)> walk = [&](uint32_t h) {
      auto w = find_window_locked(h);
      if (!w) return;
      for (uint32_t c : w->children) {
        all.push_back(c);
        walk(c);
      }
    };
    walk(hval(parent));
  }
  // The callbacks run after the lock is released, as they may call functions that take it.
  for (uint32_t h : all)
    if (!proc(hwnd_of(h), lparam)) break;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<uint32_t> all;
  {
    std::lock_guard g(state().mu);
    // Covers only this process's top-level windows, so a thread id of another process finds none.
    for (uint32_t h : state().top)
      if (auto w = find_window_locked(h); w && w->tid == thread_id) all.push_back(h);
  }
  for (uint32_t h : all)
    if (!proc(hwnd_of(h), lparam)) break;
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  auto q = my_queue();
  uint32_t h = hval(hwnd);
  if (h && !find_window(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t old;
  {
    std::lock_guard lk(q->m);
    old = q->focus;
    // Setting the same focus again sends no messages.
    if (old == h) return hwnd_of(old);
    // Stored before the messages go out, so a handler that calls GetFocus already sees the new
    // window.
    q->focus = h;
  }
  // The lock is released by now, since handlers may set the focus again. A null hwnd just takes
  // the focus away: the old window gets WM_KILLFOCUS and no other gets WM_SETFOCUS.
  if (old && find_window(old)) call_window(old, WM_KILLFOCUS, h, 0);
  if (h) call_window(h, WM_SETFOCUS, old, 0);
  return hwnd_of(old);
}

HWND GetFocus() { return queue_window(&ThreadQueue::focus); }

HWND SetActiveWindow(HWND hwnd) {
  auto q = my_queue();
  // A child activates the top-level window it belongs to; an unknown handle gives null here and
  // changes nothing.
  uint32_t h = hval(GetAncestor(hwnd, GA_ROOT));
  if (!h) return nullptr;
  uint32_t old;
  {
    std::lock_guard lk(q->m);
    old = q->active;
    q->active = h;
  }
  {
    // The active window belongs to the thread's queue, the foreground window to the whole process.
    // Both are set, one lock after the other, before the messages are sent.
    std::lock_guard g(state().mu);
    state().foreground = h;
    auto w = find_window_locked(h);
    if (w && w->owner)
      if (auto o = find_window_locked(w->owner)) o->last_popup = h;
  }
  // A window that is already active gets no message again, though the foreground window and its
  // owner's last popup have been refreshed above.
  if (old != h) {
    if (old && find_window(old)) call_window(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(h));
    call_window(h, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
  }
  return hwnd_of(old);
}

HWND GetActiveWindow() { return queue_window(&ThreadQueue::active); }

BOOL SetForegroundWindow(HWND hwnd) {
  uint32_t h = hval(hwnd);
  if (is_remote(h)) {
    return remote_bool(h, wire::kForeground);
  }
  auto w = find_window(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the owning thread can change its queue's active window here. For a window of another
  // thread just the foreground is recorded, and no WM_ACTIVATE is sent.
  if (w->tid == platform::ui::current_thread_id()) {
    SetActiveWindow(hwnd);
  } else {
    std::lock_guard g(state().mu);
    state().foreground = h;
  }
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard g(state().mu);
  uint32_t f = state().foreground;
  // Knows only the foreground window recorded in this process, and gives null when that window is
  // no longer in the table.
  return find_window_locked(f) ? hwnd_of(f) : nullptr;
}

BOOL BringWindowToTop(HWND hwnd) { return IsWindow(hwnd); }
// Nothing is marked for drawing; the answer says whether the window exists. A null hwnd is
// accepted too.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return hwnd == nullptr || IsWindow(hwnd); }
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }
