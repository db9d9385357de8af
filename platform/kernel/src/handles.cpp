/*
 * Gives out numeric handles for shared kernel objects and blocks threads until such objects are
 * signalled. A handle only indexes a process-wide table of shared pointers, so a wait first
 * fetches its objects and keeps them alive even if another thread closes their handles. A single
 * object may do its own waiting; otherwise the wait tries to take its objects under one
 * process-wide mutex and sleeps on one condition. Code that changes an object must call
 * notify_waiters() afterwards, or local sleepers may not look again.
 */
#include <atomic>
#include <vector>

#include "internal.h"
#include "platform/clock.h"

namespace platform::kernel::detail {

namespace {

struct HandleTable {
  std::mutex mu;
  std::vector<std::shared_ptr<Object>> slots;  // handle value = (index + 1) * 4
  // Indices of the empty slots, each listed once because CloseHandle refuses a slot that is
  // already empty.
  std::vector<size_t> free;
};

HandleTable& handles() {
  static auto* t = new HandleTable;  // never destroyed: threads may outlive main
  return *t;
}

// One condition serves all common waits, so a notification wakes them all and each tests its own
// objects again.
struct WaitState {
  std::mutex mu;
  std::condition_variable cv;
};

WaitState& wait_state() {
  static auto* s = new WaitState;
  return *s;
}

}  // namespace

std::mutex& wait_mutex() { return wait_state().mu; }
std::condition_variable& wait_cv() { return wait_state().cv; }

// Taking the mutex keeps the notification from falling between a waiter's test and its sleep. The
// caller must not hold wait_mutex() already, as it is not recursive.
void notify_waiters() {
  std::lock_guard g(wait_state().mu);
  wait_state().cv.notify_all();
}

// Reuses the slot freed last before growing the table, so a closed handle's value can soon name
// another object. Index 0 gives handle 4 and index 1 gives 8, which keeps 0 free to mean no
// handle.
HANDLE add_handle(std::shared_ptr<Object> obj) {
  HandleTable& t = handles();
  std::lock_guard g(t.mu);
  size_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
    t.slots[index] = std::move(obj);
  } else {
    index = t.slots.size();
    t.slots.push_back(std::move(obj));
  }
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((index + 1) * 4));
}

// Undoes the handle formula: 8 gives index 1, while 0 and 6 are refused. The upper bound is left
// to the caller, which holds the table's lock.
static bool index_of(HANDLE h, size_t& index) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || v % 4 != 0) return false;
  index = v / 4 - 1;
  return true;
}

std::shared_ptr<Object> get_handle(HANDLE h) {
  HandleTable& t = handles();
  size_t index;
  std::lock_guard g(t.mu);
  if (!index_of(h, index) || index >= t.slots.size()) return nullptr;
  return t.slots[index];
}

}  // namespace platform::kernel::detail

using namespace platform::kernel::detail;

BOOL CloseHandle(HANDLE h) {
  HandleTable& t = handles();
  // Dropping the last reference runs the object's destructor, which for a shared object locks the
  // shared table's file. Other threads can use handles meanwhile.
  std::shared_ptr<Object> gone;  // released outside the table's lock
  {
    size_t index;
    std::lock_guard g(t.mu);
    if (!index_of(h, index) || index >= t.slots.size() || !t.slots[index]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    gone = std::move(t.slots[index]);
    t.free.push_back(index);
  }
  gone.reset();
  return TRUE;
}

namespace {

// A wait through the process's condition: on several objects, or on any with a virtual
// clock. Shared objects are watched meanwhile, so that a change made by another
// process wakes it.
DWORD wait_common(std::vector<std::shared_ptr<Object>>& objs, bool wait_all, DWORD timeout_ms) {
  const size_t count = objs.size();
  DWORD result = WAIT_TIMEOUT;
  // One look at every object; true when the wait is over (result set).
  auto attempt = [&]() -> bool {
    if (wait_all) {
      for (auto& o : objs) {
        Take t = o->peek();
        if (t == Take::kFailed) {
          result = WAIT_FAILED;
          return true;
        }
        if (t == Take::kNo) return false;
      }
      // Every one is signalled: take them all, or none when another waiter came first.
      std::vector<Take> taken;
      taken.reserve(count);
      for (auto& o : objs) {
        Take t = o->take();
        if (t == Take::kNo || t == Take::kFailed) {
          // Undoes the takes in reverse order. If the third object cannot be taken, objects 1 and
          // 0 are given back, so a wait for all never sleeps holding part of its set.
          for (size_t j = taken.size(); j-- > 0;) objs[j]->give_back(taken[j]);
          if (t == Take::kNo) return false;
          result = WAIT_FAILED;
          return true;
        }
        taken.push_back(t);
      }
      bool abandoned = false;
      for (Take t : taken) abandoned |= t == Take::kAbandoned;
      result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      return true;
    }
    // The lowest signalled index wins and later objects stay untouched. An abandoned mutex at
    // index 2 gives WAIT_ABANDONED_0 + 2.
    for (size_t i = 0; i < count; ++i) {
      switch (objs[i]->take()) {
        case Take::kYes: result = WAIT_OBJECT_0 + static_cast<DWORD>(i); return true;
        case Take::kAbandoned: result = WAIT_ABANDONED_0 + static_cast<DWORD>(i); return true;
        case Take::kFailed: result = WAIT_FAILED; return true;
        case Take::kNo: break;
      }
    }
    return false;
  };
  std::unique_lock lk(wait_mutex());
  if (attempt()) return result;
  if (timeout_ms == 0) return WAIT_TIMEOUT;
  // Watched from here on; the clock's wait looks once more before it sleeps.
  std::vector<std::pair<Object*, int>> watching;
  watching.reserve(count);
  // Also covers the early return when a later watch fails. Declared after the lock, it is
  // destroyed first, so the watches end with wait_mutex() still held.
  struct Unwatch {
    std::vector<std::pair<Object*, int>>& w;
    ~Unwatch() {
      for (auto& [o, token] : w) o->unwatch(token);
    }
  } unwatch{watching};
  bool any_shared = false;
  for (auto& o : objs) {
    if (!o->shared()) continue;
    int token;
    if (!o->watch(token)) return WAIT_FAILED;
    watching.emplace_back(o.get(), token);
    any_shared = true;
  }
  if (any_shared) waiter_enters();
  bool done;
  if (timeout_ms == INFINITE) {
    // INFINITE needs its own branch, since added to the clock it would be just a distant deadline.
    // Both waits release the lock while asleep and hold it again whenever attempt runs.
    wait_cv().wait(lk, attempt);
    done = true;
  } else {
    platform::Clock& c = platform::clock();
    done = c.wait_until(lk, wait_cv(), c.now_ms() + timeout_ms, attempt);
  }
  if (any_shared) waiter_leaves();
  return done ? result : WAIT_TIMEOUT;
}

}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD timeout_ms) {
  auto o = get_handle(h);
  if (!o || !o->waitable()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const DWORD r = o->wait_alone(timeout_ms);
  if (r != kWaitCommon) return r;
  std::vector<std::shared_ptr<Object>> objs{std::move(o)};
  return wait_common(objs, false, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* hs, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !hs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // With one object, waiting for all and for any mean the same, and the object gets its chance to
  // wait alone.
  if (count == 1) return WaitForSingleObject(hs[0], timeout_ms);
  std::vector<std::shared_ptr<Object>> objs;
  objs.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = get_handle(hs[i]);
    if (!o || !o->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objs.push_back(std::move(o));
  }
  // Waiting for all of them at once needs distinct objects.
  if (wait_all)
    for (DWORD i = 0; i < count; ++i)
      for (DWORD j = i + 1; j < count; ++j)
        if (objs[i]->identity() == objs[j]->identity()) {
          // Identities are compared because two different handles can name one object. An
          // auto-reset event listed twice would fail its second take and be given back on each
          // attempt.
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
  return wait_common(objs, wait_all, timeout_ms);
}
