// The shared object table.
//
// One file, $ZENTARO_HOME/run/objects, mapped by every process of the suite. It holds
// a process list (pid and start time, so a reused pid is not taken for a live holder)
// and the objects, each with a handle count per process and one 32-bit state word.
//
// Names, handle counts and the process list change under an exclusive flock on the file
// (the kernel drops it when a holder dies, so a killed process never leaves the table
// locked) plus a process-local mutex between threads: creating, opening and closing.
// Waits, releases, sets and resets touch only the object's state word, with atomic
// operations, and sleep and wake on it as a futex: taking a free mutex, releasing it, or
// taking a set event makes no system call. The state word holds
//  - for a mutex, the owner thread's id: 0 when free, kAbandoned when free and its last
//    owner ended without releasing it (the next taker is told);
//  - for an event, 1 when set; for a semaphore, the count;
// each with kWaiters while some thread sleeps on the word.
//
// A wait on several objects (or any wait while a test's virtual clock runs) blocks on
// the process's condition instead. Each shared object it includes has this process's
// bit in `watchers`; a change to such an object bumps the process's wake word, on which
// one watcher thread per process sleeps before it wakes the local waits.
//
// An owner that ends without releasing abandons its mutex: a thread of this process
// does it at its exit; for one killed with its process, a waiter finds through /proc
// that the owner thread is gone (waiters look again every 50 ms), and so does a sweep
// of the dead process's handles.
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "internal.h"
#include "platform/clock.h"
#include "platform/home.h"
#include "platform/kernel/objects.h"

namespace platform::kernel::detail {

namespace {

constexpr uint32_t kMagic = 0x544F4B5A;  // "ZKOT"
constexpr uint32_t kVersion = 2;
constexpr int kMaxProcs = 64;
constexpr int kMaxObjects = 512;

enum Kind : uint32_t { kFree = 0, kMutex = 1, kEvent = 2, kSemaphore = 3, kMapping = 4 };

constexpr uint32_t kWaiters = 1u << 31;
constexpr uint32_t kAbandoned = 1u << 30;
constexpr uint32_t kOwnerMask = kAbandoned - 1;  // thread ids stay below 2^22
constexpr uint32_t kSet = 1;
// How often a thread waiting for a mutex looks whether its owner has ended.
constexpr int64_t kOwnerCheckNs = 50'000'000;

struct ProcSlot {
  int32_t pid;  // 0: free
  uint32_t reserved;
  uint64_t start_time;
  std::atomic<uint32_t> wake;      // futex word: bumped when an object it watches changes
  std::atomic<uint32_t> sleeping;  // its watcher thread sleeps on `wake`
};

struct alignas(64) ObjSlot {
  std::atomic<uint32_t> state;  // futex word, see above
  std::atomic<uint32_t> kind;
  std::atomic<uint32_t> generation;
  std::atomic<int32_t> owner_pid;   // mutex: process of the owner thread, 0 when free
  std::atomic<uint32_t> recursion;  // mutex: changed by the owner thread only
  uint32_t manual_reset;            // event; fixed when made
  int32_t maximum;                  // semaphore; fixed when made
  uint32_t reserved;
  std::atomic<uint64_t>
      watchers;             // bit p: process slot p has a wait on several objects with this one
  uint64_t size;            // mapping
  char name[MAX_PATH + 4];  // NUL-terminated; empty for an unnamed object
  uint16_t refs[kMaxProcs];
};

struct Table {
  uint32_t magic;
  uint32_t version;
  uint32_t max_procs;
  uint32_t max_objects;
  uint32_t obj_size;
  uint32_t reserved[3];
  uint64_t instance;  // random, set when the file is made: tells a handle's table apart
  ProcSlot procs[kMaxProcs];
  ObjSlot objs[kMaxObjects];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free &&
              std::atomic<uint64_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// One mapping of the table file; a handle keeps the mapping it was made in.
struct Mapping {
  Table* table = nullptr;
  int fd = -1;
  ~Mapping() {
    if (table) munmap(table, sizeof(Table));
    if (fd >= 0) close(fd);
  }
};

long futex(std::atomic<uint32_t>* word, int op, uint32_t val, const timespec* ts) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, val, ts, nullptr,
                 FUTEX_BITSET_MATCH_ANY);
}

void wake(std::atomic<uint32_t>& word, int n) {
  futex(&word, FUTEX_WAKE, static_cast<uint32_t>(n), nullptr);
}

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Sleeps while `word` holds `val`, until the monotonic time `until_ns` (< 0: no limit).
// Returns the errno of the wait (0 when woken).
int futex_wait_until(std::atomic<uint32_t>& word, uint32_t val, int64_t until_ns) {
  timespec ts{until_ns / 1'000'000'000, until_ns % 1'000'000'000};
  long r = futex(&word, FUTEX_WAIT_BITSET, val, until_ns < 0 ? nullptr : &ts);
  return r == 0 ? 0 : errno;
}

// Start time (clock ticks since boot) of a process, 0 when it does not exist.
uint64_t start_time_of(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');
  if (!p) return 0;
  // After ")": state is field 3; starttime is field 22.
  int field = 2;
  for (++p; *p && field < 22; ++p)
    if (*p == ' ') ++field;
  uint64_t v = std::strtoull(p, nullptr, 10);
  // A zombie has ended: treat it as gone.
  const char* state = std::strrchr(buf, ')');
  if (state && state[1] == ' ' && (state[2] == 'Z' || state[2] == 'X')) return 0;
  return v;
}

// True while thread `tid` (of any process) runs; false once it has ended.
bool thread_running(uint32_t tid) { return start_time_of(static_cast<pid_t>(tid)) != 0; }

// The process and thread ids, asked of the system once (again after a fork).
std::atomic<uint32_t> g_fork_generation{1};
std::atomic<pid_t> g_pid{0};

void after_fork_in_child() {
  g_pid = 0;
  g_fork_generation.fetch_add(1);
}

pid_t current_pid() {
  pid_t p = g_pid.load(std::memory_order_relaxed);
  if (p == 0) {
    static bool hooked = (pthread_atfork(nullptr, nullptr, after_fork_in_child), true);
    (void)hooked;
    p = getpid();
    g_pid = p;
  }
  return p;
}

uint32_t current_tid() {
  thread_local uint32_t generation = 0;
  thread_local uint32_t tid = 0;
  uint32_t now = g_fork_generation.load(std::memory_order_relaxed);
  if (generation != now) {
    tid = static_cast<uint32_t>(gettid());
    generation = now;
  }
  return tid;
}

struct State {
  std::mutex mu;                      // between the threads of this process
  std::shared_ptr<Mapping> map;       // the table in use
  Table* table = nullptr;             // map->table
  int fd = -1;                        // map->fd
  std::atomic<uint64_t> instance{0};  // of the table in use once checked; 0 before
  std::atomic<bool> damaged{false};   // damage was seen: look whether the file has been replaced
  pid_t pid = 0;            // the process that opened the table (a forked child opens anew)
  uint64_t start_time = 0;  // and its start time
  std::string path;
  int me = -1;  // our process slot
  bool damaged_reported = false;
  // Watcher and watched objects.
  std::mutex watch_mu;
  std::condition_variable watch_cv;
  int waiters = 0;
  bool watcher_started = false;
  std::map<std::pair<const ObjSlot*, int>, int> watched;  // (object, process slot) -> waits
  // Views: address -> length.
  std::mutex views_mu;
  std::map<const void*, size_t> views;
};

State& state() {
  static auto* s = new State;  // never destroyed: threads may outlive main
  return *s;
}

void report_damage(State& s, const char* what) {
  SetLastError(ERROR_INVALID_DATA);
  s.damaged = true;
  if (s.damaged_reported) return;
  s.damaged_reported = true;
  std::fprintf(
      stderr,
      "zentaro: the kernel object table %s is damaged (%s); close every program of the suite "
      "and delete it\n",
      s.path.c_str(), what);
}

// Writes the header of a new table; the magic number goes last, so a table whose maker
// was cut off reads as never made (magic 0) and the next process makes it again.
void init_header(Table* t) {
  t->max_procs = kMaxProcs;
  t->max_objects = kMaxObjects;
  t->obj_size = sizeof(ObjSlot);
  t->version = kVersion;
  std::random_device rd;
  t->instance = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(getpid());
  t->magic = kMagic;
}

bool header_ok(const Table* t) {
  return t->magic == kMagic && t->version == kVersion && t->max_procs == kMaxProcs &&
         t->max_objects == kMaxObjects && t->obj_size == sizeof(ObjSlot);
}

void clear_slot(ObjSlot& o, uint32_t generation) {
  o.kind = kFree;
  o.state = 0;
  o.owner_pid = 0;
  o.recursion = 0;
  o.manual_reset = 0;
  o.maximum = 0;
  o.watchers = 0;
  o.size = 0;
  std::memset(o.name, 0, sizeof o.name);
  std::memset(o.refs, 0, sizeof o.refs);
  o.generation = generation;
}

// --- state words ----------------------------------------------------------------

// Tells the processes that watch `o` (a wait on several objects) that it changed.
void wake_watchers(Table& t, ObjSlot& o) {
  uint64_t w = o.watchers.load();
  while (w) {
    ProcSlot& p = t.procs[__builtin_ctzll(w)];
    w &= w - 1;
    p.wake.fetch_add(1);
    if (p.sleeping.load()) wake(p.wake, INT_MAX);
  }
}

// Mutexes this thread owns; the ones left at its end are abandoned.
struct OwnedMutexes {
  int count = 0;
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

// Takes mutex `o` for thread `me` when it is free or already ours. `keep` (kWaiters)
// is set by a thread that has slept on it: others may sleep too.
Take try_lock(ObjSlot& o, uint32_t me, uint32_t keep) {
  uint32_t v = o.state.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t owner = v & kOwnerMask;
    if (owner == me) {
      o.recursion.store(o.recursion.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return Take::kYes;
    }
    if (owner != 0) return Take::kNo;
    if (o.state.compare_exchange_weak(v, me | (v & kWaiters) | keep, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      o.owner_pid.store(current_pid(), std::memory_order_relaxed);
      o.recursion.store(1, std::memory_order_relaxed);
      ++t_owned.count;
      return v & kAbandoned ? Take::kAbandoned : Take::kYes;
    }
  }
}

// Releases mutex `o` once (false when thread `me` does not own it).
bool unlock(Table& t, ObjSlot& o, uint32_t me) {
  if ((o.state.load(std::memory_order_relaxed) & kOwnerMask) != me) return false;
  const uint32_t r = o.recursion.load(std::memory_order_relaxed);
  if (r > 1) {
    o.recursion.store(r - 1, std::memory_order_relaxed);
    return true;
  }
  o.recursion.store(0, std::memory_order_relaxed);
  o.owner_pid.store(0, std::memory_order_relaxed);
  --t_owned.count;
  const uint32_t old = o.state.exchange(0);
  if (old & kWaiters) wake(o.state, 1);
  if (o.watchers.load()) wake_watchers(t, o);
  return true;
}

// Makes mutex `o`, held by thread `owner` that has ended, free and abandoned, and wakes
// its waiters. False when it is no longer held by that thread.
bool abandon(Table& t, ObjSlot& o, uint32_t owner) {
  uint32_t v = o.state.load();
  while ((v & kOwnerMask) == owner && owner != 0) {
    o.owner_pid.store(0, std::memory_order_relaxed);
    if (o.state.compare_exchange_weak(v, kAbandoned)) {
      if (v & kWaiters) wake(o.state, INT_MAX);
      if (o.watchers.load()) wake_watchers(t, o);
      return true;
    }
  }
  return false;
}

// Abandons mutex `o` when its owner thread has ended; true when it did.
bool abandon_if_gone(Table& t, ObjSlot& o) {
  const uint32_t owner = o.state.load() & kOwnerMask;
  return owner != 0 && owner != current_tid() && !thread_running(owner) && abandon(t, o, owner);
}

Take try_take_event(ObjSlot& o) {
  uint32_t v = o.state.load(std::memory_order_relaxed);
  for (;;) {
    if (!(v & kSet)) return Take::kNo;
    if (o.manual_reset) return Take::kYes;
    if (o.state.compare_exchange_weak(v, v & ~kSet, std::memory_order_acquire,
                                      std::memory_order_relaxed))
      return Take::kYes;
  }
}

Take try_take_semaphore(ObjSlot& o) {
  uint32_t v = o.state.load(std::memory_order_relaxed);
  for (;;) {
    if ((v & ~kWaiters) == 0) return Take::kNo;
    if (o.state.compare_exchange_weak(v, v - 1, std::memory_order_acquire,
                                      std::memory_order_relaxed))
      return Take::kYes;
  }
}

void set_event(Table& t, ObjSlot& o) {
  const uint32_t old = o.state.exchange(kSet);
  if (old & kWaiters) wake(o.state, INT_MAX);
  if (!(old & kSet) && o.watchers.load()) wake_watchers(t, o);
}

// Adds `n` to semaphore `o`; false (and nothing changed) when it would pass `maximum`.
bool add_to_semaphore(Table& t, ObjSlot& o, uint32_t n, uint32_t maximum, LONG* previous) {
  uint32_t v = o.state.load();
  for (;;) {
    const uint32_t count = v & ~kWaiters;
    if (static_cast<uint64_t>(count) + n > maximum) return false;
    if (o.state.compare_exchange_weak(v, count + n)) {
      if (previous) *previous = static_cast<LONG>(count);
      break;
    }
  }
  if (v & kWaiters) wake(o.state, INT_MAX);
  if (o.watchers.load()) wake_watchers(t, o);
  return true;
}

void release_at_exit();

}  // namespace

// Holds the table locked: the local mutex, then the flock.
class TableGuard {
 public:
  TableGuard() : s_(state()), lock_(s_.mu) {}
  ~TableGuard() {
    if (flocked_) flock(s_.fd, LOCK_UN);
  }
  // Opens, maps, locks and checks the table and registers this process; false (with
  // GetLastError) when it cannot be used.
  bool open();
  Table& t() { return *s_.table; }
  State& s() { return s_; }
  int me() const { return s_.me; }

  bool valid_slot(int i) {
    const ObjSlot& o = t().objs[i];
    const uint32_t kind = o.kind.load();
    if (kind > kMapping || !std::memchr(o.name, 0, sizeof o.name) ||
        (kind == kSemaphore &&
         (o.maximum <= 0 || (o.state.load() & ~kWaiters) > static_cast<uint32_t>(o.maximum)))) {
      report_damage(s_, "bad object entry");
      return false;
    }
    return true;
  }
  int total_refs(int i) {
    int n = 0;
    for (int p = 0; p < kMaxProcs; ++p) n += t().objs[i].refs[p];
    return n;
  }
  void free_object(int i);
  void release_process(int p);
  bool holder_alive(int p);
  // Releases the handles of dead processes and abandons the mutexes of ended owners (in
  // the whole table, or for object i).
  void sweep(int only_object = -1);

 private:
  State& s_;
  std::unique_lock<std::mutex> lock_;
  bool flocked_ = false;
};

namespace {

std::string mapping_path(int index, uint32_t generation) {
  State& s = state();
  return s.path.substr(0, s.path.rfind('/')) + "/mapping." + std::to_string(index) + "." +
         std::to_string(generation);
}

// Opens and maps the table file (making it when missing); false with GetLastError.
bool map_table(State& s) {
  std::string path;
  try {
    path = (platform::home_subdir("run") / "objects").string();
  } catch (...) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  s.path = path;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat st {};
  fstat(fd, &st);
  bool fresh = st.st_size == 0;
  if (fresh && ftruncate(fd, sizeof(Table)) != 0) {
    flock(fd, LOCK_UN);
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // A file of the wrong size is mapped all the same (the size is checked under the
  // lock before any use), so that its replacement can be noticed.
  void* m = mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    flock(fd, LOCK_UN);
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  auto* t = static_cast<Table*>(m);
  if (fresh) init_header(t);
  flock(fd, LOCK_UN);
  auto map = std::make_shared<Mapping>();
  map->table = t;
  map->fd = fd;
  s.map = std::move(map);
  s.fd = fd;
  s.table = t;
  s.pid = current_pid();
  s.start_time = start_time_of(s.pid);
  s.me = -1;
  return true;
}

// Lets go of the table in use (handles made in it keep their own mapping).
void unmap_table(State& s) {
  s.map.reset();
  s.table = nullptr;
  s.fd = -1;
  s.me = -1;
  s.instance = 0;
}

// True when the table's path no longer names the file we have open (deleted after
// damage, or replaced).
bool table_replaced(State& s) {
  struct stat now {
  }, ours{};
  if (fstat(s.fd, &ours) != 0) return true;
  if (stat(s.path.c_str(), &now) != 0) return true;
  return now.st_ino != ours.st_ino || now.st_dev != ours.st_dev;
}

// Puts a new, empty table in place of one of another layout (left by an earlier
// version of the suite): a new file renamed over it, made while the old one is locked.
bool replace_table(State& s) {
  const std::string tmp = s.path + ".new." + std::to_string(current_pid());
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, sizeof(Table)) == 0;
  void* m =
      ok ? mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (m != MAP_FAILED) {
    init_header(static_cast<Table*>(m));
    munmap(m, sizeof(Table));
  }
  close(fd);
  ok = m != MAP_FAILED && rename(tmp.c_str(), s.path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool TableGuard::open() {
  State& s = s_;
  if (s.table && s.pid != current_pid()) unmap_table(s);  // a forked child: start afresh
  for (int attempt = 0;; ++attempt) {
    if (!s.table && !map_table(s)) return false;
    while (flock(s.fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
    }
    flocked_ = true;
    struct stat st {};
    const char* damage = nullptr;
    const bool readable =
        fstat(s.fd, &st) == 0 && st.st_size >= static_cast<off_t>(offsetof(Table, procs));
    if (readable && s.table->magic == kMagic && s.table->version != kVersion && attempt < 3) {
      // A table of another layout: use the one that replaced it, or replace it.
      if (table_replaced(s) || replace_table(s)) {
        flock(s.fd, LOCK_UN);
        flocked_ = false;
        unmap_table(s);
        continue;
      }
    }
    if (!readable || st.st_size != static_cast<off_t>(sizeof(Table)))
      damage = "wrong size";
    else if (s.table->magic == 0 && !s.damaged)
      init_header(s.table);  // its maker was cut off before it wrote the header
    else if (!header_ok(s.table))
      damage = "bad header";
    if (!damage && !s.damaged) break;
    if (attempt == 0 && table_replaced(s)) {
      // The damaged file was deleted (or replaced): start on the new one. Handles into
      // the old one are stale from now on.
      flock(s.fd, LOCK_UN);
      flocked_ = false;
      unmap_table(s);
      s.damaged = false;
      s.damaged_reported = false;
      continue;
    }
    if (!damage) break;  // a damaged entry was seen: the rest stays usable
    report_damage(s, damage);
    return false;
  }
  s.instance = t().instance;
  // Our process slot: still ours when pid and start time match.
  const uint64_t my_start = s.start_time;
  if (s.me >= 0) {
    const ProcSlot& p = t().procs[s.me];
    if (p.pid != s.pid || p.start_time != my_start)
      s.me = -1;  // cleared by someone: register again
  }
  if (s.me < 0) {
    for (int pass = 0; pass < 2 && s.me < 0; ++pass) {
      for (int i = 0; i < kMaxProcs; ++i) {
        ProcSlot& p = t().procs[i];
        if (p.pid == s.pid && p.start_time != my_start)
          release_process(i);  // a previous owner of our pid
        if (p.pid == 0) {
          p.pid = s.pid;
          p.start_time = my_start;
          s.me = i;
          static bool at_exit = (std::atexit(release_at_exit), true);
          (void)at_exit;
          break;
        }
      }
      if (s.me < 0 && pass == 0) sweep();
    }
    if (s.me < 0) {
      SetLastError(ERROR_NO_SYSTEM_RESOURCES);
      return false;
    }
  }
  return true;
}

void TableGuard::free_object(int i) {
  ObjSlot& o = t().objs[i];
  const bool mapping = o.kind == kMapping;
  const uint32_t gen = o.generation;
  // The entry goes before the block's file: a process killed in between leaves a stray
  // file (removed when the slot next holds a block), never an entry without its file.
  clear_slot(o, gen + 1);
  if (mapping) unlink(mapping_path(i, gen).c_str());
}

void TableGuard::release_process(int p) {
  const int32_t pid = t().procs[p].pid;
  for (int i = 0; i < kMaxObjects; ++i) {
    ObjSlot& o = t().objs[i];
    if (o.kind == kFree) continue;
    o.watchers.fetch_and(~(uint64_t{1} << p));
    if (o.kind == kMutex && pid != 0 && o.owner_pid.load() == pid)
      abandon(t(), o, o.state.load() & kOwnerMask);
    if (o.refs[p]) {
      o.refs[p] = 0;
      if (total_refs(i) == 0) free_object(i);
    }
  }
  ProcSlot& ps = t().procs[p];
  ps.pid = 0;
  ps.start_time = 0;
  ps.sleeping = 0;
}

bool TableGuard::holder_alive(int p) {
  const ProcSlot& ps = t().procs[p];
  if (ps.pid == 0) return false;
  if (p == me()) return true;
  return ps.start_time != 0 && start_time_of(ps.pid) == ps.start_time;
}

void TableGuard::sweep(int only_object) {
  // Counts left for a process slot that is free (a holder cut off while it was being
  // released) keep nothing alive, and neither does an entry without counts (its last
  // holder was cut off between dropping its count and clearing the entry).
  for (int i = 0; i < kMaxObjects; ++i) {
    if (only_object >= 0 && i != only_object) continue;
    ObjSlot& o = t().objs[i];
    if (o.kind == kFree) continue;
    for (int p = 0; p < kMaxProcs; ++p)
      if (o.refs[p] && t().procs[p].pid == 0) o.refs[p] = 0;
    if (total_refs(i) == 0) free_object(i);
  }
  for (int p = 0; p < kMaxProcs; ++p) {
    if (t().procs[p].pid == 0 || p == me()) continue;
    if (only_object >= 0 && !t().objs[only_object].refs[p]) continue;
    if (!holder_alive(p)) release_process(p);
  }
  // Mutexes whose owner thread ended inside a live process, or whose owner was cut off
  // before it wrote its process id.
  for (int i = 0; i < kMaxObjects; ++i) {
    if (only_object >= 0 && i != only_object) continue;
    ObjSlot& o = t().objs[i];
    if (o.kind == kMutex) abandon_if_gone(t(), o);
  }
}

namespace {
// A program that ends normally lets go of its handles at once (a killed one is
// cleaned up by the next process that looks).
void release_at_exit() {
  TableGuard g;
  if (g.open()) g.release_process(g.me());
  state().me = -1;
}

OwnedMutexes::~OwnedMutexes() {
  if (count <= 0) return;
  std::shared_ptr<Mapping> map;
  {
    std::lock_guard l(state().mu);
    map = state().map;
  }
  if (!map || !header_ok(map->table)) return;
  const uint32_t me = current_tid();
  for (ObjSlot& o : map->table->objs)
    if (o.kind.load() == kMutex) abandon(*map->table, o, me);
}
}  // namespace

// --- the watcher ----------------------------------------------------------------

namespace {

void watcher() {
  State& s = state();
  uint32_t last_seen = 0;
  for (;;) {
    {
      std::unique_lock l(s.watch_mu);
      s.watch_cv.wait(l, [&] { return s.waiters > 0; });
    }
    std::shared_ptr<Mapping> map;
    int me;
    {
      std::lock_guard g(s.mu);
      map = s.map;
      me = s.me;
    }
    if (!map || me < 0) {
      // Nothing shared yet: only a periodic look.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      notify_waiters();
      continue;
    }
    ProcSlot& p = map->table->procs[me];
    p.sleeping.store(1);
    const uint32_t cur = p.wake.load();
    if (cur != last_seen) {
      p.sleeping.store(0);
      last_seen = cur;
      notify_waiters();
      continue;
    }
    timespec ts{0, kOwnerCheckNs};
    const long r = futex(&p.wake, FUTEX_WAIT, cur, &ts);
    const int err = errno;
    p.sleeping.store(0);
    // Every 50 ms the waits look again (for owners of mutexes that ended).
    if (r != 0 && err == ETIMEDOUT) notify_waiters();
  }
}

}  // namespace

void waiter_enters() {
  State& s = state();
  std::lock_guard l(s.watch_mu);
  ++s.waiters;
  if (!s.watcher_started) {
    s.watcher_started = true;
    std::thread(watcher).detach();
  }
  s.watch_cv.notify_all();
}

void waiter_leaves() {
  State& s = state();
  std::lock_guard l(s.watch_mu);
  --s.waiters;
}

// --- objects --------------------------------------------------------------------

namespace {

DWORD wait_result(Take t) {
  return t == Take::kYes ? WAIT_OBJECT_0 : t == Take::kAbandoned ? WAIT_ABANDONED : WAIT_FAILED;
}

class SharedObject final : public Object {
 public:
  SharedObject(std::shared_ptr<Mapping> map, uint64_t instance, int index, uint32_t generation,
               Kind kind)
      : map(std::move(map)), instance(instance), index(index), generation(generation), kind(kind) {}
  ~SharedObject() override {
    if (mapping_fd >= 0) close(mapping_fd);
    TableGuard g;
    if (!g.open() || !current(g)) return;
    ObjSlot& o = g.t().objs[index];
    if (o.refs[g.me()]) --o.refs[g.me()];
    if (g.total_refs(index) == 0) g.free_object(index);
  }
  bool waitable() const override { return kind != kMapping; }
  bool shared() const override { return true; }
  std::pair<const void*, uint64_t> identity() const override {
    return {nullptr, (static_cast<uint64_t>(index) << 32) | generation};
  }

  Table& table() const { return *map->table; }
  ObjSlot& slot() const { return map->table->objs[index]; }

  // True when the slot is still this object (and sane), checked under the lock.
  bool current(TableGuard& g) {
    const ObjSlot& o = g.t().objs[index];
    if (g.t().instance != instance || o.generation != generation || o.kind != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    return g.valid_slot(index);
  }

  // True when the object can be used: a look without the lock while the table is
  // known sound, else the check under the lock (which sets GetLastError).
  bool usable() {
    State& s = state();
    if (s.instance.load(std::memory_order_relaxed) == instance &&
        !s.damaged.load(std::memory_order_relaxed) && table().magic == kMagic &&
        slot().generation.load(std::memory_order_relaxed) == generation &&
        slot().kind.load(std::memory_order_relaxed) == kind)
      return true;
    TableGuard g;
    return g.open() && current(g);
  }

  Take try_take(uint32_t me, uint32_t keep) {
    switch (kind) {
      case kMutex: return try_lock(slot(), me, keep);
      case kEvent: return try_take_event(slot());
      case kSemaphore: return try_take_semaphore(slot());
      default: return Take::kNo;
    }
  }

  Take peek() override {
    if (!usable()) return Take::kFailed;
    ObjSlot& o = slot();
    const uint32_t v = o.state.load();
    switch (kind) {
      case kMutex: {
        const uint32_t owner = v & kOwnerMask;
        return owner == 0 || owner == current_tid() || abandon_if_gone(table(), o) ? Take::kYes
                                                                                   : Take::kNo;
      }
      case kEvent: return v & kSet ? Take::kYes : Take::kNo;
      case kSemaphore: return v & ~kWaiters ? Take::kYes : Take::kNo;
      default: return Take::kNo;
    }
  }

  Take take() override {
    if (!usable()) return Take::kFailed;
    const uint32_t me = current_tid();
    Take t = try_take(me, 0);
    if (t == Take::kNo && kind == kMutex && abandon_if_gone(table(), slot())) t = try_take(me, 0);
    return t;
  }

  void give_back(Take taken) override {
    ObjSlot& o = slot();
    switch (kind) {
      case kMutex:
        if (taken == Take::kAbandoned) {
          // Free and abandoned again, as it was.
          o.recursion = 0;
          o.owner_pid = 0;
          --t_owned.count;
          if (o.state.exchange(kAbandoned) & kWaiters) wake(o.state, INT_MAX);
          if (o.watchers.load()) wake_watchers(table(), o);
        } else {
          unlock(table(), o, current_tid());
        }
        break;
      case kEvent:
        if (!o.manual_reset) set_event(table(), o);
        break;
      case kSemaphore:
        add_to_semaphore(table(), o, 1, static_cast<uint32_t>(o.maximum), nullptr);
        break;
      default: break;
    }
  }

  // Sleeps on the state word itself (real time only: a virtual clock's time-outs need
  // the common wait).
  DWORD wait_alone(DWORD timeout_ms) override {
    if (!dynamic_cast<platform::RealClock*>(&platform::clock())) return kWaitCommon;
    if (!usable()) return WAIT_FAILED;
    ObjSlot& o = slot();
    const uint32_t me = current_tid();
    Take t = try_take(me, 0);
    if (t != Take::kNo) return wait_result(t);
    if (timeout_ms == 0) {
      if (kind == kMutex && abandon_if_gone(table(), o)) t = try_take(me, 0);
      return t == Take::kNo ? WAIT_TIMEOUT : wait_result(t);
    }
    const bool forever = timeout_ms == INFINITE;
    const int64_t deadline =
        forever ? -1 : monotonic_ns() + static_cast<int64_t>(timeout_ms) * 1'000'000;
    uint32_t keep = 0;
    for (;;) {
      uint32_t v = o.state.load();
      if (!blocks(v, me)) {
        t = try_take(me, keep);
        if (t != Take::kNo) return wait_result(t);
        continue;
      }
      if (!(v & kWaiters)) {
        if (!o.state.compare_exchange_weak(v, v | kWaiters)) continue;
        v |= kWaiters;
      }
      int64_t until = deadline;
      if (kind == kMutex) {
        const int64_t check = monotonic_ns() + kOwnerCheckNs;
        if (until < 0 || check < until) until = check;
      }
      const int err = futex_wait_until(o.state, v, until);
      if (kind == kMutex) keep = kWaiters;
      t = try_take(me, keep);
      if (t != Take::kNo) return wait_result(t);
      if (err == ETIMEDOUT && kind == kMutex && abandon_if_gone(table(), o)) continue;
      if (!forever && monotonic_ns() >= deadline) {
        // A wake meant for the next waiter of a mutex may have come to this one.
        if (kind == kMutex && !(o.state.load() & kOwnerMask)) wake(o.state, 1);
        return WAIT_TIMEOUT;
      }
    }
  }

  bool watch(int& token) override {
    State& s = state();
    int me = -1;
    {
      std::lock_guard l(s.mu);
      if (s.pid == current_pid() && s.instance.load() == instance) me = s.me;
    }
    if (me < 0) {
      TableGuard g;
      if (!g.open() || !current(g)) return false;
      me = g.me();
    }
    std::lock_guard l(s.watch_mu);
    if (++s.watched[{&slot(), me}] == 1) slot().watchers.fetch_or(uint64_t{1} << me);
    token = me;
    return true;
  }

  void unwatch(int token) override {
    State& s = state();
    std::lock_guard l(s.watch_mu);
    auto it = s.watched.find({&slot(), token});
    if (it == s.watched.end() || --it->second > 0) return;
    s.watched.erase(it);
    slot().watchers.fetch_and(~(uint64_t{1} << token));
  }

  const std::shared_ptr<Mapping> map;
  const uint64_t instance;
  const int index;
  const uint32_t generation;
  const Kind kind;
  int mapping_fd = -1;

 private:
  // True when a wait by thread `me` must sleep while the state word reads `v`.
  bool blocks(uint32_t v, uint32_t me) const {
    switch (kind) {
      case kMutex: {
        const uint32_t owner = v & kOwnerMask;
        return owner != 0 && owner != me;
      }
      case kEvent: return !(v & kSet);
      case kSemaphore: return (v & ~kWaiters) == 0;
      default: return false;
    }
  }
};

struct Params {
  BOOL initial_owner = FALSE;
  BOOL manual_reset = FALSE;
  BOOL initial_state = FALSE;
  LONG initial_count = 0, maximum = 0;
  uint64_t size = 0;
};

bool name_ok(LPCSTR name) {
  if (name && std::strlen(name) > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

int open_mapping_file(int index, uint32_t generation, uint64_t size, bool create) {
  std::string path = mapping_path(index, generation);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0600);
  if (fd < 0) return -1;
  if (create && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    unlink(path.c_str());
    return -1;
  }
  return fd;
}

// Removes the files of earlier blocks in `slot` (left by a process cut off between
// clearing a block's entry and removing its file).
void remove_stray_mapping_files(int slot, uint32_t generation) {
  const std::string keep = mapping_path(slot, generation);
  const std::string dir = keep.substr(0, keep.rfind('/'));
  const std::string prefix = "mapping." + std::to_string(slot) + ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0 && it->path().string() != keep)
      unlink(it->path().c_str());
  }
}

// Create-or-open (create) or open-only. Returns a handle or nullptr with GetLastError.
HANDLE create_or_open(Kind kind, LPCSTR name, bool create, const Params& params) {
  if (!name_ok(name)) return nullptr;
  bool named = name && *name;
  std::shared_ptr<SharedObject> obj;
  bool existed = false;
  {
    TableGuard g;
    if (!g.open()) return nullptr;
    Table& t = g.t();
    int found = -1;
    if (named) {
      for (int i = 0; i < kMaxObjects; ++i) {
        if (t.objs[i].kind == kFree) continue;
        if (!g.valid_slot(i)) return nullptr;
        if (std::strcmp(t.objs[i].name, name) == 0) {
          found = i;
          break;
        }
      }
      if (found >= 0) {
        // Holders that died without closing do not keep it alive.
        g.sweep(found);
        if (t.objs[found].kind == kFree) found = -1;
      }
    }
    int mapping_fd = -1;
    if (found >= 0 && t.objs[found].kind == kMapping && kind == kMapping) {
      mapping_fd = open_mapping_file(found, t.objs[found].generation, 0, false);
      if (mapping_fd < 0 && errno == ENOENT) {
        // A block whose file is gone has vanished (what is left of it is unreachable):
        // its entry goes, and the name is free.
        g.free_object(found);
        found = -1;
      } else if (mapping_fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
    if (found >= 0) {
      ObjSlot& o = t.objs[found];
      if (o.kind != kind || o.refs[g.me()] == UINT16_MAX) {
        SetLastError(o.kind != kind ? ERROR_INVALID_HANDLE : ERROR_NO_SYSTEM_RESOURCES);
        if (mapping_fd >= 0) close(mapping_fd);
        return nullptr;
      }
      ++o.refs[g.me()];
      obj = std::make_shared<SharedObject>(g.s().map, t.instance, found, o.generation, kind);
      obj->mapping_fd = mapping_fd;
      existed = true;
    } else {
      if (!create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      int slot = -1;
      for (int pass = 0; pass < 2 && slot < 0; ++pass) {
        for (int i = 0; i < kMaxObjects; ++i)
          if (t.objs[i].kind == kFree) {
            slot = i;
            break;
          }
        if (slot < 0 && pass == 0) g.sweep();
      }
      if (slot < 0) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
      }
      ObjSlot& o = t.objs[slot];
      const uint32_t gen = o.generation;
      clear_slot(o, gen);
      if (named) std::strcpy(o.name, name);
      int fd = -1;
      if (kind == kMapping) {
        remove_stray_mapping_files(slot, gen);
        fd = open_mapping_file(slot, gen, params.size, true);
        if (fd < 0) {
          SetLastError(ERROR_NOT_ENOUGH_MEMORY);
          return nullptr;
        }
        o.size = params.size;
      }
      o.manual_reset = params.manual_reset ? 1 : 0;
      o.maximum = params.maximum;
      switch (kind) {
        case kMutex:
          if (params.initial_owner) {
            o.state = current_tid();
            o.owner_pid = current_pid();
            o.recursion = 1;
            ++t_owned.count;
          }
          break;
        case kEvent: o.state = params.initial_state ? kSet : 0; break;
        case kSemaphore: o.state = static_cast<uint32_t>(params.initial_count); break;
        default: break;
      }
      o.refs[g.me()] = 1;
      o.kind = kind;
      obj = std::make_shared<SharedObject>(g.s().map, t.instance, slot, gen, kind);
      obj->mapping_fd = fd;
    }
  }
  HANDLE h = add_handle(obj);
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// The object of kind `kind` behind `h` when it can be used; nullptr with GetLastError.
std::shared_ptr<SharedObject> usable_object(HANDLE h, Kind kind) {
  auto obj = get_as<SharedObject>(h);
  if (!obj || obj->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return obj->usable() ? obj : nullptr;
}

}  // namespace

}  // namespace platform::kernel::detail

using namespace platform::kernel::detail;

HANDLE CreateMutexA(void*, BOOL initial_owner, LPCSTR name) {
  Params p;
  p.initial_owner = initial_owner;
  return create_or_open(kMutex, name, true, p);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_or_open(kMutex, name, false, Params{});
}

BOOL ReleaseMutex(HANDLE h) {
  auto obj = usable_object(h, kMutex);
  if (!obj) return FALSE;
  if (!unlock(obj->table(), obj->slot(), current_tid())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

BOOL GetMutexOwner(HANDLE h, DWORD* process_id, DWORD* thread_id) {
  auto obj = get_as<SharedObject>(h);
  if (!obj || obj->kind != kMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    TableGuard g;
    if (!g.open() || !obj->current(g)) return FALSE;
    g.sweep(obj->index);  // an owner that ended no longer owns it
  }
  // The owner writes its process id just after it takes the mutex: read both again
  // until they agree.
  const ObjSlot& o = obj->slot();
  uint32_t owner = 0;
  int32_t pid = 0;
  for (int i = 0; i < 10000; ++i) {
    const uint32_t v = o.state.load();
    pid = o.owner_pid.load();
    owner = v & kOwnerMask;
    if (o.state.load() == v && (owner == 0 || pid != 0)) break;
    std::this_thread::yield();
  }
  if (process_id) *process_id = owner ? static_cast<DWORD>(pid) : 0;
  if (thread_id) *thread_id = owner;
  return TRUE;
}

HANDLE CreateEventA(void*, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  Params p;
  p.manual_reset = manual_reset;
  p.initial_state = initial_state;
  return create_or_open(kEvent, name, true, p);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_or_open(kEvent, name, false, Params{});
}

BOOL SetEvent(HANDLE h) {
  auto obj = usable_object(h, kEvent);
  if (!obj) return FALSE;
  set_event(obj->table(), obj->slot());
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  auto obj = usable_object(h, kEvent);
  if (!obj) return FALSE;
  obj->slot().state.fetch_and(~kSet);
  return TRUE;
}

HANDLE CreateSemaphoreA(void*, LONG initial_count, LONG maximum_count, LPCSTR name) {
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Params p;
  p.initial_count = initial_count;
  p.maximum = maximum_count;
  return create_or_open(kSemaphore, name, true, p);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_or_open(kSemaphore, name, false, Params{});
}

BOOL ReleaseSemaphore(HANDLE h, LONG release_count, LONG* previous_count) {
  if (release_count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto obj = usable_object(h, kSemaphore);
  if (!obj) return FALSE;
  if (!add_to_semaphore(obj->table(), obj->slot(), static_cast<uint32_t>(release_count),
                        static_cast<uint32_t>(obj->slot().maximum), previous_count)) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD size_high, DWORD size_low,
                          LPCSTR name) {
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t size = (static_cast<uint64_t>(size_high) << 32) | size_low;
  if (size == 0 || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Params p;
  p.size = size;
  return create_or_open(kMapping, name, true, p);
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_or_open(kMapping, name, false, Params{});
}

LPVOID MapViewOfFile(HANDLE h, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
  auto obj = get_as<SharedObject>(h);
  if (!obj || obj->kind != kMapping || obj->mapping_fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
  struct stat st {};
  if (fstat(obj->mapping_fd, &st) != 0 ||
      offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0 ||
      offset >= static_cast<uint64_t>(st.st_size) ||
      (bytes && offset + bytes > static_cast<uint64_t>(st.st_size))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t len = bytes ? bytes : static_cast<size_t>(st.st_size - static_cast<off_t>(offset));
  int prot = (access & FILE_MAP_WRITE) || access == FILE_MAP_ALL_ACCESS ? PROT_READ | PROT_WRITE
                                                                        : PROT_READ;
  void* m = mmap(nullptr, len, prot, MAP_SHARED, obj->mapping_fd, static_cast<off_t>(offset));
  if (m == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  State& s = state();
  std::lock_guard g(s.views_mu);
  s.views[m] = len;
  return m;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  State& s = state();
  size_t len;
  {
    std::lock_guard g(s.views_mu);
    auto it = s.views.find(view);
    if (it == s.views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    len = it->second;
    s.views.erase(it);
  }
  munmap(const_cast<void*>(view), len);
  return TRUE;
}

namespace platform::kernel {
std::string object_table_path() { return (platform::home_subdir("run") / "objects").string(); }
}  // namespace platform::kernel
