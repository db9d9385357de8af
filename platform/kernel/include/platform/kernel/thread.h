// Threads, critical sections, sleeps and the tick count.
//
// There is no forced termination: a thread ends by returning from its function. Code
// that used to kill a thread after a time-out asks it to stop (RequestThreadStop, or an
// event of its own) and the thread checks ThreadStopRequested() or wakes on the event.
#pragma once

#include <mutex>

#include "platform/critical_section.h"
#include "platform/kernel/handles.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Starts `start(param)` on a new thread; with CREATE_SUSPENDED it runs only after
// ResumeThread. `*thread_id` (may be null) gets its id. The handle is signalled when
// the thread ends; GetExitCodeThread then gives the function's result.
HANDLE CreateThread(void* security, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, DWORD* thread_id);
// Previous suspend count (1 for a thread created suspended, then 0); (DWORD)-1 on a bad
// handle.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
// Priorities are kept as a hint (the scheduler is not asked).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Asks a thread made by CreateThread to end; it sees ThreadStopRequested() turn true
// and its waits go on as before (give it an event to wake on).
BOOL RequestThreadStop(HANDLE thread);
bool ThreadStopRequested();

// The system-wide id of the calling thread (gettid); a program's main thread has the
// process id.
DWORD GetCurrentThreadId();

// Sleeps on platform::clock(); Sleep(0) gives up the processor.
void Sleep(DWORD ms);
// Milliseconds of platform::clock() (wraps after 49.7 days).
DWORD GetTickCount();

// Critical sections are recursive: the owning thread may enter again
// (platform::CriticalSectionLock holds one for a scope).
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

class CCriticalSection {
 public:
  BOOL Lock() {
    m_.lock();
    return TRUE;
  }
  BOOL Unlock() {
    m_.unlock();
    return TRUE;
  }

 private:
  std::recursive_mutex m_;
};
