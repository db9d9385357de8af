// Helper program for the kernel tests, run in its own process:
//   kernel_test_helper args <file>       writes its arguments (NUL-separated) to <file>
//   kernel_test_helper exit <n>          ends with exit code n
//   kernel_test_helper idle              signals input idle, then lingers (30 s at most)
//   kernel_test_helper hang              lingers (30 s at most) until killed
//   kernel_test_helper probe <mutex>     exit 1 when the named mutex already existed, else 0
//   kernel_test_helper hold <mutex> <ready-event>
//                                        owns the mutex, sets the event, lingers
//   kernel_test_helper wait-event <event> <ready-semaphore>
//                                        releases the semaphore, waits (10 s at most) for
//                                        the event: exit 0 when set, 2 on time-out
//   kernel_test_helper wait-any <event> <mutex> <ready-semaphore>
//                                        waits on both: exit code = index signalled
//   kernel_test_helper write-block <name> <ready-event>
//                                        writes 40 bytes into the named block, sets the
//                                        event, lingers
//   kernel_test_helper contend <mutex> <ready-event>
//                                        takes and releases the mutex without end
//   kernel_test_helper lock-table <marker>
//                                        holds the object table's lock, makes the marker
//                                        file, lingers (to be killed while holding it)
//   kernel_test_helper ping <event-a> <event-b> <n>
//                                        n times: waits for a, resets it, sets b
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel.h"

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string cmd = argv[1];
  if (cmd == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    return 0;
  }
  if (cmd == "exit" && argc >= 3) return std::atoi(argv[2]);
  if (cmd == "idle") {
    platform::kernel::signal_input_idle();
    platform::kernel::signal_input_idle();  // later calls do nothing
    for (int i = 0; i < 300; ++i) usleep(100000);
    return 0;
  }
  if (cmd == "hang") {
    for (int i = 0; i < 300; ++i) usleep(100000);
    return 0;
  }
  auto linger = [] {
    for (int i = 0; i < 300; ++i) usleep(100000);
  };
  if (cmd == "probe" && argc >= 3) {
    HANDLE m = CreateMutexA(nullptr, FALSE, argv[2]);
    if (!m) return 100;
    int existed = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    CloseHandle(m);
    return existed;
  }
  if (cmd == "hold" && argc >= 4) {
    HANDLE m = CreateMutexA(nullptr, TRUE, argv[2]);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, argv[3]);
    if (!m || !ready) return 100;
    SetEvent(ready);
    linger();
    return 0;
  }
  if (cmd == "wait-event" && argc >= 4) {
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, argv[2]);
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, argv[3]);
    if (!e || !ready) return 100;
    ReleaseSemaphore(ready, 1, nullptr);
    DWORD r = WaitForSingleObject(e, 10000);
    return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 2 : 3;
  }
  if (cmd == "wait-any" && argc >= 5) {
    HANDLE h[2] = {OpenEventA(SYNCHRONIZE, FALSE, argv[2]), OpenMutexA(SYNCHRONIZE, FALSE, argv[3])};
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, argv[4]);
    if (!h[0] || !h[1] || !ready) return 100;
    ReleaseSemaphore(ready, 1, nullptr);
    DWORD r = WaitForMultipleObjects(2, h, FALSE, 10000);
    return r <= 1 ? static_cast<int>(r) : 50;
  }
  if (cmd == "write-block" && argc >= 4) {
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 40, argv[2]);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, argv[3]);
    if (!m || !ready) return 100;
    auto* p = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!p) return 101;
    for (int i = 0; i < 40; ++i) p[i] = static_cast<unsigned char>(0xA0 + i);
    SetEvent(ready);
    linger();
    return 0;
  }
  if (cmd == "contend" && argc >= 4) {
    HANDLE m = CreateMutexA(nullptr, FALSE, argv[2]);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, argv[3]);
    if (!m || !ready) return 100;
    SetEvent(ready);
    for (;;) {
      if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 2;
      ReleaseMutex(m);
    }
  }
  if (cmd == "lock-table" && argc >= 3) {
    HANDLE any = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // makes sure the table exists
    if (!any) return 100;
    int fd = open(platform::kernel::object_table_path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return 101;
    std::ofstream(argv[2]) << "locked";
    linger();
    return 0;
  }
  if (cmd == "ping" && argc >= 5) {
    HANDLE a = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[2]);
    HANDLE b = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[3]);
    if (!a || !b) return 100;
    long n = std::atol(argv[4]);
    for (long i = 0; i < n; ++i) {
      if (WaitForSingleObject(a, 10000) != WAIT_OBJECT_0) return 2;
      ResetEvent(a);
      SetEvent(b);
    }
    return 0;
  }
  return 101;
}
