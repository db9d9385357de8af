/*
 * Provides thread handles on top of detached std::threads, along with sleeping, ticks and critical
 * sections. The creator's handle and the running thread share one ThreadObject, whose start,
 * resumption and end are set under wait_mutex() and announced through wait_cv(). Stopping is
 * cooperative: a request sets a flag that the thread itself has to ask for.
 */
#include "platform/kernel/thread.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "internal.h"
#include "platform/clock.h"

namespace platform::kernel::detail {
namespace {

class ThreadObject final : public Object {
 public:
  bool waitable() const override { return true; }
  // Peeking changes nothing, so an ended thread satisfies any number of waits.
  Take peek() override { return ended ? Take::kYes : Take::kNo; }

  // Under wait_mutex().
  pid_t tid = 0;
  // A flag and not a count: one ResumeThread is enough.
  bool resumed = false;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  // Atomic because it is set and read without wait_mutex().
  std::atomic<bool> stop{false};
};

// Null on threads that CreateThread did not start, for which ThreadStopRequested is false.
thread_local ThreadObject* t_self = nullptr;

}  // namespace
}  // namespace platform::kernel::detail

using namespace platform::kernel::detail;

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    DWORD* thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObject>();
  obj->resumed = (flags & CREATE_SUSPENDED) == 0;
  try {
    // The lambda holds its own shared_ptr, so the object outlives a closed handle and t_self stays
    // valid while start runs.
    std::thread([obj, start, param] {
      std::unique_lock lk(wait_mutex());
      obj->tid = gettid();
      wait_cv().notify_all();
      wait_cv().wait(lk, [&] { return obj->resumed; });
      // The mutex is shared by all these objects, so start must run without it.
      lk.unlock();
      t_self = obj.get();
      DWORD code = start(param);
      t_self = nullptr;
      lk.lock();
      obj->ended = true;
      obj->exit_code = code;
      wait_cv().notify_all();
    }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock lk(wait_mutex());
    // A suspended thread gets past this as well, because it publishes its tid before it waits to
    // be resumed.
    wait_cv().wait(lk, [&] { return obj->tid != 0; });
    if (thread_id) *thread_id = static_cast<DWORD>(obj->tid);
  }
  return add_handle(obj);
}

DWORD ResumeThread(HANDLE h) {
  auto t = get_as<ThreadObject>(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard g(wait_mutex());
  // Stands for the earlier suspend count: the first call on a suspended thread returns 1, later
  // ones 0.
  DWORD previous = t->resumed ? 0 : 1;
  t->resumed = true;
  wait_cv().notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE h, DWORD* code) {
  auto t = get_as<ThreadObject>(h);
  if (!t || !code) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Until the thread ends, the code read here is STILL_ACTIVE.
  std::lock_guard g(wait_mutex());
  *code = t->exit_code;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE h, int priority) {
  auto t = get_as<ThreadObject>(h);
  if (!t || priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard g(wait_mutex());
  t->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE h) {
  auto t = get_as<ThreadObject>(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard g(wait_mutex());
  return t->priority;
}

BOOL RequestThreadStop(HANDLE h) {
  auto t = get_as<ThreadObject>(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Set before the notification, so a thread woken by it finds the request.
  t->stop = true;
  notify_waiters();
  return TRUE;
}

bool ThreadStopRequested() { return t_self && t_self->stop.load(); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

void Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  platform::clock().sleep_ms(ms);
}

// The cast wraps after 2^32 ms, about 49.7 days; unsigned differences across one wrap still come
// out right.
DWORD GetTickCount() { return static_cast<DWORD>(platform::clock().now_ms()); }

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->m.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->m.unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->m.try_lock() ? TRUE : FALSE; }
