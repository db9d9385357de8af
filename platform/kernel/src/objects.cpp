// The shared object table.
//
// One file, $ZENTARO_HOME/run/objects, mapped by every process of the suite. It holds
// a process list (pid and start time, so a reused pid is not taken for a live holder)
// and the objects, each with a handle count per process. Every change happens under
// an exclusive flock on the file (the kernel drops it when a holder dies, so a killed
// process never leaves the table locked) plus a process-local mutex between threads.
// After each change a sequence word in the table is bumped and futex waiters are woken;
// in each process one watcher thread sleeps on that word while some thread of the
// process waits, and wakes the local waits. The watcher also looks for dead holders
// every 50 ms, releases their handles and abandons the mutexes they owned.
#include <fcntl.h>
#include <pthread.h>
#include <linux/futex.h>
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
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "internal.h"
#include "platform/home.h"
#include "platform/kernel/objects.h"

namespace platform::kernel::detail {

namespace {

constexpr uint32_t kMagic = 0x544F4B5A;  // "ZKOT"
constexpr uint32_t kVersion = 1;
constexpr int kMaxProcs = 64;
constexpr int kMaxObjects = 512;

enum Kind : uint32_t { kFree = 0, kMutex = 1, kEvent = 2, kSemaphore = 3, kMapping = 4 };

struct ProcSlot {
  int32_t pid;  // 0: free
  uint32_t reserved;
  uint64_t start_time;
};

struct ObjSlot {
  uint32_t kind;
  uint32_t generation;
  char name[MAX_PATH + 4];  // NUL-terminated; empty for an unnamed object
  int32_t owner_proc;       // mutex: owning process slot, -1 when free
  int32_t owner_tid;
  uint32_t recursion;
  uint32_t abandoned;
  uint32_t manual_reset;  // event
  uint32_t signalled;
  int32_t count;  // semaphore
  int32_t maximum;
  uint64_t size;  // mapping
  uint16_t refs[kMaxProcs];
};

struct Table {
  uint32_t magic;
  uint32_t version;
  uint32_t max_procs;
  uint32_t max_objects;
  uint32_t obj_size;
  std::atomic<uint32_t> seq;       // futex word: bumped on every change
  std::atomic<uint32_t> sleepers;  // watchers now asleep on seq
  uint32_t reserved;
  uint64_t instance;  // random, set when the file is made: tells a handle's table apart
  ProcSlot procs[kMaxProcs];
  ObjSlot objs[kMaxObjects];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);

long futex(std::atomic<uint32_t>* word, int op, uint32_t val, const timespec* ts) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, val, ts, nullptr, 0);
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

int32_t current_tid() {
  thread_local uint32_t generation = 0;
  thread_local int32_t tid = 0;
  uint32_t now = g_fork_generation.load(std::memory_order_relaxed);
  if (generation != now) {
    tid = static_cast<int32_t>(gettid());
    generation = now;
  }
  return tid;
}

bool thread_alive(pid_t pid, pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d", static_cast<int>(pid), static_cast<int>(tid));
  return access(path, F_OK) == 0;
}

struct State {
  std::mutex mu;  // between the threads of this process
  int fd = -1;
  Table* table = nullptr;
  pid_t pid = 0;  // the process that opened the table (a forked child opens anew)
  uint64_t start_time = 0;  // and its start time
  std::string path;
  int me = -1;  // our process slot
  bool damaged = false;  // damage was seen: look whether the file has been replaced
  bool damaged_reported = false;
  // Watcher.
  std::mutex watch_mu;
  std::condition_variable watch_cv;
  int waiters = 0;
  bool watcher_started = false;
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
  std::fprintf(stderr,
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

void release_at_exit();

}  // namespace

// Holds the table locked: the local mutex, then the flock.
class TableGuard {
 public:
  TableGuard() : s_(state()), lock_(s_.mu) {}
  ~TableGuard() {
    if (flocked_) flock(s_.fd, LOCK_UN);
    if (changed_) {
      s_.table->seq.fetch_add(1);
      if (s_.table->sleepers.load() > 0) futex(&s_.table->seq, FUTEX_WAKE, INT_MAX, nullptr);
    }
  }
  // Opens, maps, locks and checks the table and registers this process; false (with
  // GetLastError) when it cannot be used.
  bool open();
  Table& t() { return *s_.table; }
  State& s() { return s_; }
  int me() const { return s_.me; }
  void changed() { changed_ = true; }

  bool valid_slot(int i) {
    const ObjSlot& o = t().objs[i];
    if (o.kind > kMapping || !std::memchr(o.name, 0, sizeof o.name) || o.owner_proc < -1 ||
        o.owner_proc >= kMaxProcs || (o.kind == kSemaphore && (o.count < 0 || o.count > o.maximum))) {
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
  // Releases the handles of dead processes (all of them, or those holding object i).
  void sweep(int only_object = -1);
  // Abandons the mutexes whose owner thread or process has ended (and releases such a
  // process's handles): what a wait on a mutex needs, cheap enough to run often.
  void sweep_owners();
  void check_owner(int object);

 private:
  State& s_;
  std::unique_lock<std::mutex> lock_;
  bool flocked_ = false;
  bool changed_ = false;
};

namespace {

std::string mapping_path(int index, uint32_t generation) {
  State& s = state();
  return s.path.substr(0, s.path.rfind('/')) + "/mapping." + std::to_string(index) + "." +
         std::to_string(generation);
}

}  // namespace

namespace {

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
  s.fd = fd;
  s.table = t;
  s.pid = current_pid();
  s.start_time = start_time_of(s.pid);
  s.me = -1;
  return true;
}

void unmap_table(State& s) {
  munmap(s.table, sizeof(Table));
  close(s.fd);
  s.table = nullptr;
  s.fd = -1;
  s.me = -1;
}

// True when the table's path no longer names the file we have open (deleted after
// damage, or replaced).
bool table_replaced(State& s) {
  struct stat now {}, ours {};
  if (fstat(s.fd, &ours) != 0) return true;
  if (stat(s.path.c_str(), &now) != 0) return true;
  return now.st_ino != ours.st_ino || now.st_dev != ours.st_dev;
}

}  // namespace

bool TableGuard::open() {
  State& s = s_;
  if (s.table && s.pid != current_pid()) {  // a forked child: start afresh
    s.table = nullptr;
    s.fd = -1;
    s.me = -1;
  }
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
    if (fstat(s.fd, &st) != 0 || st.st_size != static_cast<off_t>(sizeof(Table)))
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
  // Our process slot: still ours when pid and start time match.
  const uint64_t my_start = s.start_time;
  if (s.me >= 0) {
    const ProcSlot& p = t().procs[s.me];
    if (p.pid != s.pid || p.start_time != my_start) s.me = -1;  // cleared by someone: register again
  }
  if (s.me < 0) {
    for (int pass = 0; pass < 2 && s.me < 0; ++pass) {
      for (int i = 0; i < kMaxProcs; ++i) {
        ProcSlot& p = t().procs[i];
        if (p.pid == s.pid && p.start_time != my_start) release_process(i);  // a previous owner of our pid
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
  std::memset(&o, 0, sizeof o);
  o.generation = gen + 1;
  o.owner_proc = -1;
  changed();
  if (mapping) unlink(mapping_path(i, gen).c_str());
}

void TableGuard::release_process(int p) {
  for (int i = 0; i < kMaxObjects; ++i) {
    ObjSlot& o = t().objs[i];
    if (o.kind == kFree) continue;
    if (o.kind == kMutex && o.owner_proc == p) {
      o.owner_proc = -1;
      o.owner_tid = 0;
      o.recursion = 0;
      o.abandoned = 1;
    }
    if (o.refs[p]) {
      o.refs[p] = 0;
      if (total_refs(i) == 0) free_object(i);
    }
  }
  t().procs[p] = ProcSlot{};
  changed();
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
    if (only_object >= 0 && !t().objs[only_object].refs[p] && t().objs[only_object].owner_proc != p) continue;
    if (!holder_alive(p)) release_process(p);
  }
  // Mutexes whose owner thread ended inside a live process.
  for (int i = 0; i < kMaxObjects; ++i) {
    if (only_object >= 0 && i != only_object) continue;
    ObjSlot& o = t().objs[i];
    if (o.kind != kMutex || o.owner_proc < 0 || o.owner_proc >= kMaxProcs) continue;
    if (!thread_alive(t().procs[o.owner_proc].pid, o.owner_tid)) {
      o.owner_proc = -1;
      o.owner_tid = 0;
      o.recursion = 0;
      o.abandoned = 1;
      changed();
    }
  }
}

void TableGuard::check_owner(int i) {
  ObjSlot& o = t().objs[i];
  if (o.kind != kMutex || o.owner_proc < 0 || o.owner_proc >= kMaxProcs) return;
  int p = o.owner_proc;
  if (p != me() && !holder_alive(p)) {
    release_process(p);
  } else if (!thread_alive(t().procs[p].pid, o.owner_tid)) {
    o.owner_proc = -1;
    o.owner_tid = 0;
    o.recursion = 0;
    o.abandoned = 1;
    changed();
  }
}

void TableGuard::sweep_owners() {
  for (int i = 0; i < kMaxObjects; ++i) check_owner(i);
}

namespace {
// A program that ends normally lets go of its handles at once (a killed one is
// cleaned up by the next process that looks).
void release_at_exit() {
  TableGuard g;
  if (g.open()) g.release_process(g.me());
  state().me = -1;
}
}  // namespace

WaitPass::WaitPass() = default;
WaitPass::~WaitPass() = default;

TableGuard* WaitPass::table() {
  if (failed_) return nullptr;
  if (!table_) {
    table_ = std::make_unique<TableGuard>();
    if (!table_->open()) {
      failed_ = true;
      return nullptr;
    }
  }
  return table_.get();
}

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
    Table* t;
    {
      std::lock_guard g(s.mu);
      t = s.table;
    }
    if (!t) {
      // Nothing shared yet: only a periodic look.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      notify_waiters();
      continue;
    }
    uint32_t cur = t->seq.load();
    if (cur != last_seen) {
      last_seen = cur;
      notify_waiters();
      continue;
    }
    t->sleepers.fetch_add(1);
    timespec ts{0, 50'000'000};
    long r = futex(&t->seq, FUTEX_WAIT, cur, &ts);
    int err = errno;
    t->sleepers.fetch_sub(1);
    if (r != 0 && err == ETIMEDOUT) {
      TableGuard g;
      if (g.open()) g.sweep_owners();
    }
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

class SharedObject final : public Object {
 public:
  SharedObject(uint64_t instance, int index, uint32_t generation, Kind kind)
      : instance(instance), index(index), generation(generation), kind(kind) {}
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

  // True when the slot is still this object (and sane).
  bool current(TableGuard& g) {
    const ObjSlot& o = g.t().objs[index];
    if (g.t().instance != instance || o.generation != generation || o.kind != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    return g.valid_slot(index);
  }

  bool ready(WaitPass& pass) override {
    TableGuard* g = pass.table();
    if (!g || !current(*g)) {
      pass.fail();
      return false;
    }
    ObjSlot& o = g->t().objs[index];
    auto mine = [&] {
      return o.owner_proc < 0 || (o.owner_proc == g->me() && o.owner_tid == current_tid());
    };
    switch (kind) {
      case kMutex:
        if (mine()) return true;
        g->check_owner(index);  // an owner that ended has abandoned it
        return mine();
      case kEvent:
        return o.signalled != 0;
      case kSemaphore:
        return o.count > 0;
      default:
        return false;
    }
  }

  bool acquire(WaitPass& pass) override {
    TableGuard* g = pass.table();
    ObjSlot& o = g->t().objs[index];
    bool abandoned = false;
    switch (kind) {
      case kMutex:
        if (o.owner_proc < 0) {
          o.owner_proc = g->me();
          o.owner_tid = current_tid();
          o.recursion = 1;
          abandoned = o.abandoned != 0;
          o.abandoned = 0;
        } else {
          ++o.recursion;
        }
        break;
      case kEvent:
        if (!o.manual_reset) o.signalled = 0;
        break;
      case kSemaphore:
        --o.count;
        break;
      default:
        break;
    }
    g->changed();
    return abandoned;
  }

  const uint64_t instance;
  const int index;
  const uint32_t generation;
  const Kind kind;
  int mapping_fd = -1;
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
    if (name.compare(0, prefix.size(), prefix) == 0 && it->path().string() != keep) unlink(it->path().c_str());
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
      g.changed();
      obj = std::make_shared<SharedObject>(t.instance, found, o.generation, kind);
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
      uint32_t gen = o.generation;
      std::memset(&o, 0, sizeof o);
      o.generation = gen;
      o.owner_proc = -1;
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
      o.kind = kind;
      o.refs[g.me()] = 1;
      if (kind == kMutex && params.initial_owner) {
        o.owner_proc = g.me();
        o.owner_tid = current_tid();
        o.recursion = 1;
      }
      o.manual_reset = params.manual_reset ? 1 : 0;
      o.signalled = params.initial_state ? 1 : 0;
      o.count = params.initial_count;
      o.maximum = params.maximum;
      g.changed();
      obj = std::make_shared<SharedObject>(t.instance, slot, gen, kind);
      obj->mapping_fd = fd;
    }
  }
  HANDLE h = add_handle(obj);
  notify_waiters();
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Runs `change` on the object behind `h` with the table locked.
template <class F>
BOOL modify(HANDLE h, Kind kind, F change) {
  auto obj = get_as<SharedObject>(h);
  if (!obj || obj->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL ok;
  {
    TableGuard g;
    if (!g.open() || !obj->current(g)) return FALSE;
    ok = change(g, g.t().objs[obj->index]);
    if (ok) g.changed();
  }
  if (ok) notify_waiters();
  return ok;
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
  return modify(h, kMutex, [](TableGuard& g, ObjSlot& o) -> BOOL {
    if (o.owner_proc != g.me() || o.owner_tid != current_tid() || o.recursion == 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--o.recursion == 0) {
      o.owner_proc = -1;
      o.owner_tid = 0;
    }
    return TRUE;
  });
}

BOOL GetMutexOwner(HANDLE h, DWORD* process_id, DWORD* thread_id) {
  auto obj = get_as<SharedObject>(h);
  if (!obj || obj->kind != kMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  TableGuard g;
  if (!g.open() || !obj->current(g)) return FALSE;
  g.sweep(obj->index);  // an owner that ended no longer owns it
  const ObjSlot& o = g.t().objs[obj->index];
  DWORD pid = 0, tid = 0;
  if (o.owner_proc >= 0 && o.owner_proc < kMaxProcs) {
    pid = static_cast<DWORD>(g.t().procs[o.owner_proc].pid);
    tid = static_cast<DWORD>(o.owner_tid);
  }
  if (process_id) *process_id = pid;
  if (thread_id) *thread_id = tid;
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
  return modify(h, kEvent, [](TableGuard&, ObjSlot& o) -> BOOL {
    o.signalled = 1;
    return TRUE;
  });
}

BOOL ResetEvent(HANDLE h) {
  return modify(h, kEvent, [](TableGuard&, ObjSlot& o) -> BOOL {
    o.signalled = 0;
    return TRUE;
  });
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
  return modify(h, kSemaphore, [&](TableGuard&, ObjSlot& o) -> BOOL {
    if (static_cast<int64_t>(o.count) + release_count > o.maximum) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previous_count) *previous_count = o.count;
    o.count += release_count;
    return TRUE;
  });
}

HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD size_high, DWORD size_low, LPCSTR name) {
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
  if (fstat(obj->mapping_fd, &st) != 0 || offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0 ||
      offset >= static_cast<uint64_t>(st.st_size) || (bytes && offset + bytes > static_cast<uint64_t>(st.st_size))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t len = bytes ? bytes : static_cast<size_t>(st.st_size - static_cast<off_t>(offset));
  int prot = (access & FILE_MAP_WRITE) || access == FILE_MAP_ALL_ACCESS ? PROT_READ | PROT_WRITE : PROT_READ;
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
