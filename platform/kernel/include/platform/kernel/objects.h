// Named and unnamed kernel objects shared between the suite's processes: mutexes,
// events, semaphores and shared-memory blocks (file mappings).
//
// They live in one object table, the file $ZENTARO_HOME/run/objects, so one user's
// suite never sees another's. As on the original system:
//  - mutexes, events, semaphores and mappings share one namespace; names are
//    case-sensitive and at most MAX_PATH (260) bytes (longer: ERROR_FILENAME_EXCED_RANGE);
//  - Create* opens an existing object of the same kind and then reports
//    ERROR_ALREADY_EXISTS through GetLastError (0 when it made a new one); a name held
//    by another kind fails with ERROR_INVALID_HANDLE; Open* fails with
//    ERROR_FILE_NOT_FOUND when there is none;
//  - an object exists exactly while some process holds a handle to it: after the last
//    handle closes, or the last holder process ends (also when killed), the name is
//    free and a Create makes a new object;
//  - a mutex is owned by a thread, recursively; when its owner thread or process ends
//    without releasing it, the next wait gets it with WAIT_ABANDONED.
// A damaged object table makes every call fail with ERROR_INVALID_DATA (and a message
// on stderr naming the file: close the suite's programs and delete it). A table left by
// a version of the suite with another layout is replaced by a new one, and a process
// killed at any point leaves the table usable.
#pragma once

#include <string>

#include "platform/kernel/handles.h"

constexpr DWORD MAX_PATH = 260;

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Security attributes and access masks are accepted and not checked: every process of
// the suite runs as the one user whose home holds the table.
HANDLE CreateMutexA(void* security, BOOL initial_owner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
// ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);
// The process and thread that own the mutex now (both 0 when it is free; an owner that
// ended does not count). Lets a server check which process holds a lock it shares with
// its clients. FALSE with ERROR_INVALID_HANDLE for anything but a mutex.
BOOL GetMutexOwner(HANDLE mutex, DWORD* process_id, DWORD* thread_id);

HANDLE CreateEventA(void* security, BOOL manual_reset, BOOL initial_state, LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphoreA(void* security, LONG initial_count, LONG maximum_count, LPCSTR name);
HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, LPCSTR name);
// ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count);

// Shared-memory blocks: `file` must be INVALID_HANDLE_VALUE (memory, not a file), and
// the size is fixed by whoever creates the block. A view maps the whole block (or its
// first `bytes`); it stays valid after the handle closes, until UnmapViewOfFile.
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);

namespace platform::kernel {
// The object table's file (for diagnostics and tests).
std::string object_table_path();
}  // namespace platform::kernel
