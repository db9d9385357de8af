// The window tree: parents and children, owners, siblings, the top-level windows of every
// process, finding and enumerating windows.
#include <unistd.h>

#include <algorithm>

#include "core/local.h"
#include "platform/text.h"
#include "remote/remote.h"

namespace platform::ui::detail {

// Answers with one of two links, chosen by style: a WS_CHILD window gives its parent, any other
// window its owner. A popup owned by window 5 therefore answers 5, although it has no parent.
Reply get_parent_here(const OpArgs& a) {
  return with_window_reply(
      a.hwnd, [](const Window& w) { return (w.style & WS_CHILD) ? w.parent : w.owner; });
}

Reply last_active_popup_here(const OpArgs& a) {
  Reply r;
  std::lock_guard g(state().mu);
  auto w = find_window_locked(a.hwnd);
  if (!w) return r;  // no window: a null answer without an error
  r.ok = true;
  // The recorded popup is looked up again because it may have been destroyed since. When it is
  // gone, or none was recorded, the window itself is the answer.
  r.value = (w->last_popup && find_window_locked(w->last_popup)) ? w->last_popup : a.hwnd;
  return r;
}

// Returns the first match in the order of the top-level list. Bit 1 of arg turns on the class
// test, which ignores case, and bit 2 the exact text test, so arg 2 leaves the class out of it.
// Finding nothing is still ok, with value 0; FindWindow reads that as a reason to go on to other
// processes.
Reply find_here(const OpArgs& a) {
  Reply r;
  r.ok = true;
  std::lock_guard g(state().mu);
  for (uint32_t h : state().top) {
    auto t = find_window_locked(h);
    if (!t) continue;
    if ((a.arg & 1) && !platform::text::equal_nocase(t->class_name, a.s1)) continue;
    if ((a.arg & 2) && t->text != a.s2) continue;
    r.value = h;
    break;
  }
  return r;
}

Reply top_level_here(const OpArgs&) {
  Reply r;
  r.ok = true;
  r.list = local_top_level();
  return r;
}

// Packs two ids into one value, the process in the upper 32 bits and the thread in the lower.
// Process 5 and thread 7 give 0x500000007, which GetWindowThreadProcessId takes apart again.
Reply thread_process_here(const OpArgs& a) {
  auto pid = static_cast<uint64_t>(::getpid());
  return with_window_reply(a.hwnd, [pid](const Window& w) { return (pid << 32) | w.tid; });
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

// Climbs from hwnd through its parents until one of them is `parent`. The climb ends at the first
// window without WS_CHILD, so an owner never counts as a parent here. The lock is held for the
// whole climb, so the links cannot change midway.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard g(state().mu);
  uint32_t p = hval(parent);
  auto w = find_window_locked(hval(hwnd));
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == p) return TRUE;
    w = find_window_locked(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  Reply r = call_window_op(Op::kGetParent, {hval(hwnd)});
  return r.ok ? hwnd_of(static_cast<uint32_t>(r.value)) : nullptr;
}

// Moves a window between a parent's child list and the top-level list, and returns the former
// parent. The WS_CHILD bit is not touched, yet IsChild, GetWindow and GetAncestor go by it, so the
// style has to be changed separately to match the new place.
HWND SetParent(HWND hwnd, HWND parent) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t old = w->parent;
  // Unlinked from the old parent before the new link is made; otherwise the window would be listed
  // under two parents, or twice under the same one.
  if (auto op = find_window_locked(old)) {
    auto& ch = op->children;
    ch.erase(std::remove(ch.begin(), ch.end(), w->handle), ch.end());
  }
  uint32_t np = hval(parent);
  if (np == kDesktopWindow) np = 0;  // top-level again
  w->parent = np;
  if (np) {
    if (auto p = find_window_locked(np)) p->children.push_back(w->handle);
    // A window with a parent must not stay among the top-level windows, or enumeration would still
    // report it.
    s.top.erase(std::remove(s.top.begin(), s.top.end(), w->handle), s.top.end());
  } else if (std::find(s.top.begin(), s.top.end(), w->handle) == s.top.end()) {
    // Added only when missing, so making a top-level window top-level again does not list it
    // twice.
    s.top.push_back(w->handle);
  }
  return hwnd_of(old);
}

// Owner and first child are read from the window itself; the other relations are positions in the
// list of its siblings. Only an unknown handle sets the last error, so null by itself also means
// that there is no such relative.
HWND GetWindow(HWND hwnd, UINT relation) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto w = find_window_locked(hval(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (relation == GW_OWNER) return hwnd_of(w->owner);
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : hwnd_of(w->children.front());
  const std::vector<uint32_t>* sib = &s.top;
  // Children are siblings within their parent's list; every other window is looked up among the
  // top-level ones.
  if (w->style & WS_CHILD) {
    auto p = find_window_locked(w->parent);
    if (!p) return nullptr;
    sib = &p->children;
  }
  // The window may be in neither list, as a message-only one is, so NEXT and PREV test for end()
  // first. With siblings A, B, C, NEXT of B gives C and PREV of A gives null.
  auto it = std::find(sib->begin(), sib->end(), w->handle);
  switch (relation) {
    case GW_HWNDFIRST: return sib->empty() ? nullptr : hwnd_of(sib->front());
    case GW_HWNDLAST: return sib->empty() ? nullptr : hwnd_of(sib->back());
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
  // For a window without WS_CHILD the desktop stands in as the parent, not the owner that
  // GetParent would give.
  if (flags == GA_PARENT) return hwnd_of((w->style & WS_CHILD) ? w->parent : kDesktopWindow);
  while (w->style & WS_CHILD) {
    auto p = find_window_locked(w->parent);
    // A parent that is not in this table ends the climb at the last window found, so the result is
    // a window that exists here.
    if (!p) break;
    w = p;
  }
  // From the root on, the owner links are followed. An owner in another process is known by number
  // only, is not found here and ends the loop.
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

HWND GetDesktopWindow() { return hwnd_of(kDesktopWindow); }

HWND GetLastActivePopup(HWND hwnd) {
  Reply r = call_window_op(Op::kLastActivePopup, {hval(hwnd)});
  return r.ok ? hwnd_of(static_cast<uint32_t>(r.value)) : nullptr;
}

// Null for either name means "do not test it", which travels as a cleared bit in arg; the empty
// string put in its place is not compared. This process is searched first, then the other live
// ones in turn, and the first hit wins.
HWND FindWindow(const char* class_name, const char* window_name) {
  OpArgs a;
  a.arg = (class_name ? 1 : 0) | (window_name ? 2 : 0);
  a.s1 = class_name ? class_name : "";
  a.s2 = window_name ? window_name : "";
  if (Reply r = find_here(a); r.value) return hwnd_of(static_cast<uint32_t>(r.value));
  for (uint32_t slot : live_slots()) {
    Reply r = call_process_op(slot, Op::kFind, a);
    if (r.ok && r.value) return hwnd_of(static_cast<uint32_t>(r.value));
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

// Returns the thread id and stores the process id when asked to. On failure it returns 0 and
// leaves *process_id as it was.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  Reply r = call_window_op(Op::kThreadProcess, {hval(hwnd)});
  if (!r.ok) return 0;
  if (process_id) *process_id = static_cast<DWORD>(static_cast<uint64_t>(r.value) >> 32);
  return static_cast<DWORD>(r.value & 0xFFFFFFFF);
}

// Runs through a copy of this process's list, then through one list fetched from each live
// process. The callback may create or destroy windows without disturbing the loop, though a handle
// it receives may be gone by then.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam) {
  if (!proc) return FALSE;
  for (uint32_t h : local_top_level())
    if (!proc(hwnd_of(h), lparam)) return TRUE;
  for (uint32_t slot : live_slots()) {
    Reply r = call_process_op(slot, Op::kTopLevel, {});
    // A process that does not answer is passed over, so the rest are still enumerated.
    if (!r.ok) continue;
    for (uint32_t h : r.list)
      if (!proc(hwnd_of(h), lparam)) return TRUE;
  }
  return TRUE;
}

// Collects all descendants under the lock and calls back after releasing it, so the callback can
// change the tree while the collected list stays as it is.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<uint32_t> all;
  {
    std::lock_guard g(state().mu);
    // Parents come before their own children: if P has A and B, and A has C, the order is A, C, B.
    // An unknown handle adds nothing.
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
  for (uint32_t h : all)
    if (!proc(hwnd_of(h), lparam)) break;
  return TRUE;
}

// Looks at the top-level windows of this process alone, so the id of a thread elsewhere yields no
// calls. As in EnumChildWindows, the callbacks run on a collected list with the lock released.
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<uint32_t> all;
  {
    std::lock_guard g(state().mu);
    for (uint32_t h : state().top)
      if (auto w = find_window_locked(h); w && w->tid == thread_id) all.push_back(h);
  }
  for (uint32_t h : all)
    if (!proc(hwnd_of(h), lparam)) break;
  return TRUE;
}
