// What the parts of the kernel layer share: the object base, the handle table and the
// wait machinery.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/kernel/handles.h"

namespace platform::kernel::detail {

// What a look at an object during a wait found or did.
enum class Take {
  kNo,         // not signalled
  kYes,        // signalled (and taken, by take())
  kAbandoned,  // a mutex whose owner ended without releasing it, now the caller's
  kFailed,     // cannot be used (GetLastError tells why)
};

// Returned by Object::wait_alone when the object waits through the common wait.
constexpr DWORD kWaitCommon = 0xFFFFFFFE;

class Object {
 public:
  virtual ~Object() = default;
  virtual bool waitable() const { return false; }
  // Kept in the shared object table (other processes may change it).
  virtual bool shared() const { return false; }
  // Equal for two handles to one object.
  virtual std::pair<const void*, uint64_t> identity() const { return {this, 0}; }
  // Called with wait_mutex() held. `peek` tells whether a take would succeed now and
  // changes nothing; `take` takes the object when it is signalled (auto-reset, count,
  // ownership); `give_back` undoes a successful take (a wait for all that could not
  // take every object).
  virtual Take peek() { return Take::kNo; }
  virtual Take take() { return peek(); }
  virtual void give_back(Take) {}
  // A wait on this object alone, without wait_mutex(): the wait's result, or
  // kWaitCommon when the object waits through the common wait.
  virtual DWORD wait_alone(DWORD) { return kWaitCommon; }
  // While a common wait includes a shared object, a change to it made by any process
  // wakes this process's waits. watch fails (GetLastError set) when the object cannot
  // be used; its token goes to unwatch.
  virtual bool watch(int& token) {
    token = 0;
    return true;
  }
  virtual void unwatch(int) {}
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
