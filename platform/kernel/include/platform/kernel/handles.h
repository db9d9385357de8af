// Handles: the one process-local table through which every kernel object (thread,
// process, mutex, event, semaphore, file mapping) is reached, and the waits on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

using HANDLE = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using SIZE_T = size_t;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Value of GetExitCodeThread / GetExitCodeProcess while the thread or process runs.
constexpr DWORD STILL_ACTIVE = 259;

// Closes one handle; the object goes when its last handle (in every process) goes.
BOOL CloseHandle(HANDLE h);

// Waits until the object is signalled (a mutex: free or owned by this thread; an
// event: set; a semaphore: count above zero; a thread or process: ended). Returns
// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner ended without releasing it: it is
// now owned by the caller), WAIT_TIMEOUT or WAIT_FAILED (GetLastError tells why).
// Time-outs run on platform::clock().
DWORD WaitForSingleObject(HANDLE h, DWORD timeout_ms);

// Waits on up to 64 objects: any (the lowest index that is signalled, WAIT_OBJECT_0+i
// or WAIT_ABANDONED_0+i) or all (every object at once; WAIT_ABANDONED_0 when one of
// the mutexes was abandoned; one object twice, even through two handles, is
// ERROR_INVALID_PARAMETER).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

namespace platform::kernel {

// Owns one handle and closes it when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace platform::kernel
