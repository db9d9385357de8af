// What the parts of the kernel layer share: the object base, the handle table and the
// wait machinery.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/kernel/handles.h"

namespace platform::kernel::detail {

class TableGuard;

// One pass of a wait: it takes the shared object table's lock the first time a
// shared object needs it and keeps it until the pass ends, so a wait on several
// objects sees and changes them in one step.
class WaitPass {
 public:
  WaitPass();
  ~WaitPass();
  WaitPass(const WaitPass&) = delete;
  WaitPass& operator=(const WaitPass&) = delete;
  // nullptr (and GetLastError set) when the table cannot be used.
  TableGuard* table();
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

 private:
  std::unique_ptr<TableGuard> table_;
  bool failed_ = false;
};

class Object {
 public:
  virtual ~Object() = default;
  virtual bool waitable() const { return false; }
  // Kept in the shared object table (other processes may change it).
  virtual bool shared() const { return false; }
  // Equal for two handles to one object.
  virtual std::pair<const void*, uint64_t> identity() const { return {this, 0}; }
  // Both are called with wait_mutex() held. `ready` tells whether a wait would be
  // satisfied now; `acquire` takes it (auto-reset, count, ownership) and returns true
  // when the object was an abandoned mutex.
  virtual bool ready(WaitPass&) { return false; }
  virtual bool acquire(WaitPass&) { return false; }
};

// The mutex and condition every wait of this process blocks on. Whatever may satisfy
// a wait changes its state and then calls notify_waiters().
std::mutex& wait_mutex();
std::condition_variable& wait_cv();
void notify_waiters();

HANDLE add_handle(std::shared_ptr<Object> obj);
std::shared_ptr<Object> get_handle(HANDLE h);

template <class T>
std::shared_ptr<T> get_as(HANDLE h) {
  return std::dynamic_pointer_cast<T>(get_handle(h));
}

// Count of threads of this process blocked in a wait on shared objects: the watcher
// that wakes them on changes made by other processes runs only while there are some.
void waiter_enters();
void waiter_leaves();

}  // namespace platform::kernel::detail
