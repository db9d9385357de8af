// Helper program for the kernel tests, run in its own process:
//   kernel_test_helper args <file>       writes its arguments (NUL-separated) to <file>
//   kernel_test_helper exit <n>          ends with exit code n
//   kernel_test_helper fds <file>        writes the numbers of its open descriptors to <file>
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
//   kernel_test_helper open-block <name> exit 0 when no block of that name exists, 1 when
//                                        it opens, 2 on any other failure
//   kernel_test_helper churn <stop-event> <log> <seed>
//                                        with stderr sent to <log>: creates, opens, takes,
//                                        sets and maps a few shared mutexes, events and
//                                        blocks without end, until the stop event is set
//                                        (exit 0); an unexpected failure is written to the
//                                        log
//   kernel_test_helper relay <index> <processes> <rounds>
//                                        one of a ring: waits for the go event, then
//                                        <rounds> times takes a token from semaphore
//                                        "relay-<index>", adds one to the counter in block
//                                        "relay-block" under mutex "relay-mutex" and passes
//                                        the token to the next semaphore of the ring; odd
//                                        indexes wait through a wait on several objects.
//                                        Exit 0, or 3 when a wait ran 10 s (a lost wake)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/kernel.h"

namespace {

// One step of churn on a mutex, an event or a block out of a small shared set; false
// (with a line on stderr) on a failure no peer's death explains.
bool churn_step(std::mt19937& rng) {
  auto fail = [](const char* what) {
    std::fprintf(stderr, "unexpected: %s failed with %u\n", what,
                 static_cast<unsigned>(GetLastError()));
    return false;
  };
  const std::string k = std::to_string(rng() % 3);
  switch (rng() % 3) {
    case 0: {
      platform::kernel::Handle m(CreateMutexA(nullptr, FALSE, ("storm-mutex-" + k).c_str()));
      if (!m) return fail("CreateMutexA");
      DWORD r = WaitForSingleObject(m.get(), 20);
      if (r == WAIT_FAILED) return fail("WaitForSingleObject(mutex)");
      if ((r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) && !ReleaseMutex(m.get()))
        return fail("ReleaseMutex");
      return true;
    }
    case 1: {
      platform::kernel::Handle e(CreateEventA(nullptr, FALSE, FALSE, ("storm-event-" + k).c_str()));
      if (!e) return fail("CreateEventA");
      if (rng() % 2) return SetEvent(e.get()) || fail("SetEvent");
      return WaitForSingleObject(e.get(), 5) != WAIT_FAILED || fail("WaitForSingleObject(event)");
    }
    default: {
      const std::string name = "storm-block-" + k;
      platform::kernel::Handle b(rng() % 2
                                     ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                                          PAGE_READWRITE, 0, 4096, name.c_str())
                                     : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
      if (!b)
        return GetLastError() == ERROR_FILE_NOT_FOUND ||
               fail("CreateFileMappingA/OpenFileMappingA");
      auto* p = static_cast<unsigned char*>(MapViewOfFile(b.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
      if (!p) return fail("MapViewOfFile");
      ++p[rng() % 4096];
      return UnmapViewOfFile(p) || fail("UnmapViewOfFile");
    }
  }
}

int churn(const char* stop_name, const char* log, unsigned long seed) {
  int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0 || dup2(fd, 2) < 0) return 100;
  close(fd);
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, stop_name);
  if (!stop) return 101;
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  bool ok = true;
  while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) ok &= churn_step(rng);
  CloseHandle(stop);
  return ok ? 0 : 1;
}

}  // namespace

// A wait of 10 s at most on `h`, alone or (when `several`) beside an event nobody sets.
bool take(HANDLE h, HANDLE never, bool several) {
  if (!several) {
    DWORD r = WaitForSingleObject(h, 10000);
    return r == WAIT_OBJECT_0;
  }
  HANDLE hs[2] = {never, h};
  return WaitForMultipleObjects(2, hs, FALSE, 10000) == WAIT_OBJECT_0 + 1;
}

int relay(int index, int processes, long rounds) {
  auto name = [](int i) { return "relay-" + std::to_string(i); };
  HANDLE mine = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name(index).c_str());
  HANDLE next = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name((index + 1) % processes).c_str());
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "relay-mutex");
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "relay-go");
  HANDLE never = OpenEventA(SYNCHRONIZE, FALSE, "relay-never");
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "relay-ready");
  HANDLE block = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "relay-block");
  if (!mine || !next || !mutex || !go || !never || !ready || !block) return 100;
  auto* counter =
      static_cast<volatile uint64_t*>(MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!counter) return 101;
  ReleaseSemaphore(ready, 1, nullptr);
  if (WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) return 2;
  const bool several = index % 2 == 1;
  for (long r = 0; r < rounds; ++r) {
    if (!take(mine, never, several)) return 3;
    if (!take(mutex, never, r % 2 == 1)) return 3;
    *counter = *counter + 1;  // not atomic: only the mutex keeps counts from being lost
    if (!ReleaseMutex(mutex)) return 4;
    if (!ReleaseSemaphore(next, 1, nullptr)) return 5;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string cmd = argv[1];
  if (cmd == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    return 0;
  }
  if (cmd == "exit" && argc >= 3) return std::atoi(argv[2]);
  if (cmd == "fds" && argc >= 3) {
    std::ofstream out(argv[2]);
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      out << e.path().filename().string() << '\n';
    return 0;
  }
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
    HANDLE h[2] = {OpenEventA(SYNCHRONIZE, FALSE, argv[2]),
                   OpenMutexA(SYNCHRONIZE, FALSE, argv[3])};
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
  if (cmd == "open-block" && argc >= 3) {
    HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, argv[2]);
    if (m) return 1;
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 2;
  }
  if (cmd == "relay" && argc >= 5)
    return relay(std::atoi(argv[2]), std::atoi(argv[3]), std::atol(argv[4]));
  if (cmd == "churn" && argc >= 5)
    return churn(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
  return 101;
}
