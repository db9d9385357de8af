/*
 * Keeps a tree of registry keys and typed values in a SQLite file and serves it through the
 * Windows-style Reg* functions, with a C++ wrapper on top of them. A call turns its HKEY into a
 * Handle with resolve(), locks the mutex of that handle's Store and runs cached statements on the
 * store's single connection. Predefined keys lead to the store of the current home, while handles
 * made by add_handle() stay with the store they were opened in. A SQLite connection must not be
 * carried across fork(), so stores remember the process that opened them, and a child gets its own
 * store on first use. A serious file error stays in the store's status, and later calls return it
 * instead of touching the file.
 */
#include "platform/registry.h"

#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/home.h"
#include "platform/log.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform::registry {
namespace {

// Ids of the three hive roots in the keys table. Like the original system, a new store
// has "Software" under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, and "System" under
// HKEY_LOCAL_MACHINE.
constexpr int64_t kClassesRoot = 1;
constexpr int64_t kCurrentUser = 2;
constexpr int64_t kLocalMachine = 3;

// Ids 1 to 3 must match the constants above, and the whole text runs at each open, so every
// statement has to tolerate its own earlier result. AUTOINCREMENT keeps SQLite from giving a
// deleted key's id to a later key, so a handle that outlived its key does not end up on a
// different one. The cascades remove subkeys and values together with a key, but only on a
// connection with foreign_keys switched on. The unique indexes cover (parent, lname) and (key,
// lname), which makes names unique without regard to case.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  lname TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, lname);
CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent);
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  lname TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, lname);
CREATE INDEX IF NOT EXISTS vals_by_key ON vals(key);
INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES
  (1, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),
  (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),
  (3, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');
INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES
  (4, 2, 'Software', 'software'),
  (5, 3, 'Software', 'software'),
  (6, 3, 'System', 'system');
)sql";

// Stored lname columns and the names looked up both pass through here. A change to the folding
// would leave rows in existing files that no lookup finds.
std::string fold(std::string_view s) { return platform::text::to_lower_ascii(s); }

// This process's id, kept so that a call need not ask the kernel each time it checks
// whether a store or handle was inherited through fork(); a child sets it again before
// fork() returns there.
std::atomic<pid_t> g_pid{0};

// Zero means that the id is not cached yet. The static makes sure the fork handler is registered
// once per process image.
pid_t this_process() {
  pid_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const int registered =
      pthread_atfork(nullptr, nullptr, [] { g_pid.store(getpid(), std::memory_order_relaxed); });
  (void)registered;
  // Stored only after the handler is registered: with the opposite order, a fork() in between
  // would leave the child with the parent's id.
  pid = getpid();
  g_pid.store(pid, std::memory_order_relaxed);
  return pid;
}

// Components of a key path; empty components (doubled, leading or trailing
// separators) are skipped.
std::vector<std::string_view> split_path(std::string_view path) {
  // The views point into `path`, so the caller's text must outlive them. For `a\\b` (4 characters)
  // the ends found are 1, 2 and 4: "a" is taken, the empty piece at 2 is skipped, "b" is taken,
  // and start becomes 5, which ends the loop.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The first serial is 1 and none repeats within a process, so two stores opened one after the
// other on the same file can still be told apart.
uint64_t next_serial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

// One SQLite connection with its prepared statements, used under a mutex.
class Store {
 public:
  // The environment only sets the starting value; set_machine_writable() can change it afterwards.
  // A failure in open() does not throw from here but is left in status_, so a Store object can
  // exist without a usable file.
  explicit Store(fs::path file) : file_(std::move(file)) {
    const char* env = std::getenv("ZENTARO_REGISTRY_MACHINE");
    machine_writable_ = !(env && platform::text::equal_nocase(env, "readonly"));
    open();
  }
  ~Store() {
    // A store inherited through fork() belongs to the parent: closing it here could
    // checkpoint or remove the parent's log files, so the child leaves it alone.
    if (pid_ != this_process()) {
      static auto* inherited = new std::vector<sqlite3*>;  // kept, never closed
      inherited->push_back(db_);
      return;
    }
    // Statements belong to the connection and are finalized first; sqlite3_close_v2() would
    // otherwise keep the connection alive until the last of them is gone.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close_v2(db_);
  }

  const fs::path& file() const { return file_; }
  pid_t pid() const { return pid_; }
  uint64_t serial() const { return serial_; }

  // What has changed in the file so far: its data version (moved by every commit of
  // another connection) and the rows this connection changed.
  void changes(int64_t* version, int64_t* own) {
    // Both numbers are needed: data_version does not move for this connection's own commits, and
    // the total of changed rows does not count those of others. A version of -1 means that it
    // could not be read.
    std::lock_guard lock(mutex_);
    *version = -1;
    *own = db_ ? sqlite3_total_changes64(db_) : -1;
    if (status_ != ERROR_SUCCESS) return;
    if (sqlite3_stmt* s = stmt("PRAGMA data_version")) {
      if (sqlite3_step(s) == SQLITE_ROW) *version = sqlite3_column_int64(s, 0);
      // The reset ends the statement's read, which would otherwise stay open on the connection.
      sqlite3_reset(s);
    }
  }
  // Held by callers around stmt(), run(), transaction() and db(), because the connection is opened
  // without SQLite's own locking. It is not recursive, so code that runs under it must not call a
  // Reg* function on the same store.
  std::mutex& mutex() { return mutex_; }
  std::atomic<bool>& machine_writable() { return machine_writable_; }

  // ERROR_SUCCESS, or the error every call gives while the file is unusable.
  LONG status() const { return status_; }

  // A prepared statement from the cache, reset and unbound.
  sqlite3_stmt* stmt(const char* sql) {
    if (!db_) return nullptr;  // never opened (status() says why)
    // The cache is keyed by the pointer, not by the text. Pass string literals only: a temporary
    // string could reuse an old address and get the statement of some other query. Since one
    // statement object is shared, the same query must not be started again while an earlier Use of
    // it is alive.
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
      fail(rc, "preparing a statement");
      return nullptr;
    }
    cache_.emplace(sql, s);
    return s;
  }

  // Maps a SQLite failure to the registry's error code; a damaged or unreadable file is
  // reported once and makes the store unusable.
  LONG fail(int rc, const char* what) {
    // Extended codes carry the primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xFF is 10, SQLITE_IOERR.
    int primary = rc & 0xFF;
    LONG code = ERROR_CANTWRITE;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
      code = primary == SQLITE_CORRUPT ? ERROR_REGISTRY_CORRUPT : ERROR_BADDB;
      status_ = code;
    } else if (primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_IOERR ||
               primary == SQLITE_READONLY || primary == SQLITE_AUTH) {
      code = ERROR_BADDB;
      // A read-only file refuses this write but can still be read, so the store stays usable. The
      // other codes in this branch set status_, which is not cleared again for the life of the
      // store.
      if (primary != SQLITE_READONLY) status_ = code;
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
      code = ERROR_CANTWRITE;
    } else if (primary == SQLITE_FULL || primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG) {
      code = ERROR_OUTOFMEMORY;
    }
    // The first failure that makes the store unusable is logged as an error, and later ones are
    // silent. Failures that leave it usable are logged as warnings each time.
    if (status_ != ERROR_SUCCESS && !reported_.exchange(true)) {
      platform::log_error("registry",
                          "the registry file %s cannot be used (%s while %s); settings are "
                          "not available and the suite goes on with its defaults",
                          file_.c_str(), sqlite3_errstr(rc), what);
    } else if (status_ == ERROR_SUCCESS) {
      platform::log_warning("registry", "%s while %s", sqlite3_errstr(rc), what);
    }
    return code;
  }

  // Runs `body` in a transaction (IMMEDIATE for writes, so that a writer never has to
  // upgrade its lock and lose to another process). `body` returns an error code;
  // anything but success rolls back.
  template <typename F>
  LONG transaction(bool write, F&& body) {
    // The caller holds the mutex. Transactions do not nest, so `body` must not call this again; it
    // may only run statements. Reads inside one transaction see a single state of the file, even
    // while other processes commit.
    if (status_ != ERROR_SUCCESS) return status_;
    int rc = run(write ? "BEGIN IMMEDIATE" : "BEGIN");
    // A statement without rows ends in SQLITE_DONE, not SQLITE_OK. run() also returns an error
    // when the statement could not be prepared; stmt() has then already reported it, and if that
    // made the store unusable its status is returned as it is.
    if (rc != SQLITE_DONE)
      return status_ != ERROR_SUCCESS ? status_ : fail(rc, "starting a transaction");
    // The Use objects inside `body` are destroyed when it returns, so its statements are reset
    // before COMMIT or ROLLBACK runs.
    LONG result = body();
    if (result == ERROR_SUCCESS) {
      rc = run("COMMIT");
      if (rc != SQLITE_DONE) {
        result = fail(rc, "committing");
        // A COMMIT that fails, for instance with SQLITE_BUSY, can leave the transaction open, and
        // the next BEGIN would then fail.
        run("ROLLBACK");
      }
    } else {
      run("ROLLBACK");
    }
    return result;
  }

  // Runs one cached statement without parameters or results.
  int run(const char* sql) {
    // Returns SQLite's step code, so success is SQLITE_DONE. The reset makes the cached statement
    // ready for its next run.
    sqlite3_stmt* s = stmt(sql);
    if (!s) return SQLITE_ERROR;
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
  }

  sqlite3* db() { return db_; }

 private:
  // Runs from the constructor, before another thread can see the store, and therefore takes no
  // lock. Any step that fails leaves status_ set, and the calls that follow report it.
  void open() {
    // The file in the home is the user's alone, like the home (made or tightened first).
    std::error_code ec;
    if (file_.parent_path() == platform::home_dir()) {
      try {
        platform::ensure_home();
      } catch (const fs::filesystem_error& e) {
        // No file is opened in a home that cannot be made or is not the user's own.
        platform::log_error("registry", "%s: %s", file_.c_str(), e.what());
        status_ = ERROR_BADDB;
        return;
      }
    } else {
      // The error code is not looked at: if the directory is missing after this, opening the file
      // fails below and is reported there.
      fs::create_directories(file_.parent_path(), ec);
    }
    // Comes before sqlite3_open_v2(), which would create a missing file with SQLite's default
    // mode.
    platform::create_private_file(file_);
    int rc =
        sqlite3_open_v2(file_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      fail(rc, "opening");
      status_ = ERROR_BADDB;
      return;
    }
    // Without extended codes a step would return plain SQLITE_CONSTRAINT, and add_child() and
    // RegSetValueExA() could not recognize SQLITE_CONSTRAINT_FOREIGNKEY, which they turn into
    // ERROR_KEY_DELETED.
    sqlite3_extended_result_codes(db_, 1);
    // In milliseconds. This covers the ordinary waits for another process's lock, including that
    // of BEGIN IMMEDIATE.
    sqlite3_busy_timeout(db_, 30000);
    // Several processes may open a new file at the same moment. Switching it to WAL and
    // making the tables can meet a lock that SQLite does not wait for (to avoid a
    // deadlock); such a step is retried after a short pause, for at most 30 s.
    auto step = [&](const char* sql) -> int {
      int c = SQLITE_BUSY;
      for (int attempt = 0; attempt < 3000; ++attempt) {
        c = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if ((c & 0xFF) != SQLITE_BUSY && (c & 0xFF) != SQLITE_LOCKED) break;
        // The schema text opens a transaction of its own. If it stopped half way, that transaction
        // is still open (autocommit is off), and a second BEGIN would be refused.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // A lock back-off inside the store, not a time-out of the program: real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 10));
      }
      return c;
    };
    // WAL mode is recorded in the file, but synchronous and foreign_keys belong to the connection
    // and must be set at every open. foreign_keys has no effect inside a transaction, so it is set
    // before the schema's BEGIN.
    const char* setup[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                           "PRAGMA foreign_keys=ON"};
    for (const char* sql : setup) {
      rc = step(sql);
      if (rc != SQLITE_OK) {
        fail(rc, "opening");
        if (status_ == ERROR_SUCCESS) status_ = ERROR_BADDB;
        return;
      }
    }
    // One transaction for the whole schema: another process sees either no tables or all of them
    // with their root rows.
    std::string schema = std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;";
    rc = step(schema.c_str());
    if (rc != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      fail(rc, "creating the tables");
      // fail() treats a lock or a full disk as passing, but without its tables the store is of no
      // use, so every failure here is made permanent.
      if (status_ == ERROR_SUCCESS) status_ = ERROR_BADDB;
    }
  }

  fs::path file_;
  // The process that opened the connection. The destructor, store_for_locked(), current_store()
  // and resolve() compare it with the running process.
  pid_t pid_ = this_process();
  const uint64_t serial_ = next_serial();
  // Stays null when open() gave up before reaching SQLite, so code that uses it checks it or
  // status() first.
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unordered_map<const char*, sqlite3_stmt*> cache_;
  std::atomic<bool> machine_writable_{true};
  std::atomic<bool> reported_{false};
  // The first lasting failure makes this different from ERROR_SUCCESS, and nothing sets it back;
  // only a new Store tries the file again.
  LONG status_ = ERROR_SUCCESS;
};

// Resets a cached statement when it goes out of use.
struct Use {
  // Null when the statement could not be prepared. Callers test it before binding or stepping.
  sqlite3_stmt* s;
  explicit Use(sqlite3_stmt* st) : s(st) {}
  // Clearing the bindings matters because text and blobs are bound by address: the cached
  // statement lives on after the caller's strings are gone.
  ~Use() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
  void bind(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
  void bind(int i, std::string_view t) {
    // SQLITE_STATIC means that SQLite does not copy the text. It must stay unchanged until the
    // last step, so a folded name is kept in a local variable and not passed as a temporary.
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
  }
  void bind_blob(int i, const void* p, size_t n) {
    // A zero-length blob must not bind as NULL.
    if (n == 0)
      sqlite3_bind_zeroblob(s, i, 0);
    else
      sqlite3_bind_blob64(s, i, p, n, SQLITE_STATIC);
  }
  std::string_view text(int col) {
    // The view points into SQLite's memory and ends with the next step or reset, so copy it while
    // this Use is alive. Reading the column as a blob with its byte count keeps zero bytes inside
    // the data. A zero-length blob comes back as a null pointer and becomes an empty view.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(s, col));
    int n = sqlite3_column_bytes(s, col);
    return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
  }
};

// Guards g_stores and g_current.
std::mutex g_stores_mutex;
std::unordered_map<std::string, std::weak_ptr<Store>> g_stores;  // this process's stores
// The only lasting reference to a store apart from handles. A store of an earlier home closes when
// its last handle goes away; g_stores alone does not keep it open.
std::shared_ptr<Store> g_current;

// The store of a file, opened by this process (a child made by fork() opens its own).
std::shared_ptr<Store> store_for_locked(const fs::path& file) {
  // The caller holds g_stores_mutex. A store opened by the parent process is replaced in the slot,
  // not reused, and its destructor leaves the inherited connection alone.
  std::weak_ptr<Store>& slot = g_stores[file.string()];
  std::shared_ptr<Store> store = slot.lock();
  if (!store || store->pid() != this_process()) {
    store = std::make_shared<Store>(file);
    slot = store;
  }
  return store;
}

std::shared_ptr<Store> current_store() {
  // Worked out anew on each call, so that when the home changes, predefined keys move to the new
  // home's store. Handles that are already open keep theirs.
  fs::path file = default_file();
  std::lock_guard lock(g_stores_mutex);
  if (!g_current || g_current->file().native() != file.native() ||
      g_current->pid() != this_process())
    g_current = store_for_locked(file);
  return g_current;
}

// An open key.
struct Handle {
  std::shared_ptr<Store> store;
  // Row id in the keys table. The row may be gone by the time it is used, which is what
  // key_exists() checks.
  int64_t id = 0;
  // Id of the root this key lies under, handed down from the handle it was opened through, so that
  // writable_hive() need not climb the tree.
  int64_t hive = 0;
  REGSAM access = 0;
  // The values as one enumeration pass sees them: taken when a pass starts (index 0) or
  // after this process wrote anything, so that a pass is one consistent picture and costs
  // one query instead of one per index. Guarded by the store's mutex.
  std::vector<Value> pass;
  // The connection's change total when `pass` was read. -1 means that there is no valid pass,
  // since the total itself is never negative.
  int64_t pass_changes = -1;
};

// Guards g_handles and g_next_handle. RegOpenKeyExA() and RegCreateKeyExA() reach add_handle()
// with a store's mutex held, so code that holds this one must not lock a store, or two threads
// could wait for each other.
std::mutex g_handles_mutex;
std::unordered_map<uintptr_t, std::shared_ptr<Handle>> g_handles;
uintptr_t g_next_handle = 0x10000;

bool is_predefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// The handle behind an HKEY; predefined keys resolve to the current home's store.
std::shared_ptr<Handle> resolve(HKEY key) {
  // A predefined key gets a new Handle on each call and needs no closing. Its enumeration pass is
  // therefore not kept from one call to the next either.
  if (is_predefined(key)) {
    auto h = std::make_shared<Handle>();
    h->store = current_store();
    h->id = key == HKEY_CLASSES_ROOT   ? kClassesRoot
            : key == HKEY_CURRENT_USER ? kCurrentUser
                                       : kLocalMachine;
    h->hive = h->id;
    h->access = KEY_ALL_ACCESS;
    return h;
  }
  std::shared_ptr<Handle> h;
  {
    std::lock_guard lock(g_handles_mutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_handles.end()) return nullptr;
    // The copied pointer keeps the handle alive for this call, even if another thread closes the
    // key meanwhile.
    h = it->second;
  }
  if (h->store->pid() != this_process()) {
    // A handle inherited through fork(): the same key through this process's own store.
    auto copy = std::make_shared<Handle>();
    // The pass is left out, because its change count belongs to the parent's connection and means
    // nothing on the new one.
    copy->id = h->id;
    copy->hive = h->hive;
    copy->access = h->access;
    {
      std::lock_guard lock(g_stores_mutex);
      copy->store = store_for_locked(h->store->file());
    }
    // The table entry is replaced under the same number, so the caller's HKEY stays valid and
    // later calls find the new handle at once.
    std::lock_guard lock(g_handles_mutex);
    g_handles[reinterpret_cast<uintptr_t>(key)] = copy;
    return copy;
  }
  return h;
}

HKEY add_handle(std::shared_ptr<Handle> h) {
  std::lock_guard lock(g_handles_mutex);
  // Numbers are handed out upwards, 0x10000, 0x10004 and so on, and are not reused after closing.
  // A stale HKEY is therefore reported as invalid and does not reach some other key.
  uintptr_t v = g_next_handle;
  g_next_handle += 4;
  g_handles.emplace(v, std::move(h));
  return reinterpret_cast<HKEY>(v);
}

// Keys under HKEY_CURRENT_USER can always be written. The other two roots follow the store's
// machine_writable flag, which is read at each call, so a change also affects handles that are
// already open.
bool writable_hive(Handle& h) {
  return h.hive == kCurrentUser || h.store->machine_writable().load();
}

// Asking for any one of these rights on a hive that cannot be written refuses the whole open.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000;

// --- Queries on an open store (the store's mutex held) ---

bool key_exists(Store& s, int64_t id, LONG& err) {
  // Tells a deleted key from a missing path: a handle can outlive its row, and the caller then
  // gets ERROR_KEY_DELETED, not ERROR_FILE_NOT_FOUND. The returns with a comma set `err` first and
  // then give the value after it.
  Use q(s.stmt("SELECT 1 FROM keys WHERE id=?"));
  if (!q.s) return err = s.status(), false;
  q.bind(1, id);
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_ROW) return true;
  err = rc == SQLITE_DONE ? static_cast<LONG>(ERROR_KEY_DELETED) : s.fail(rc, "reading a key");
  return false;
}

// Finds a child key by name; 0 when missing, -1 on failure (err set).
int64_t find_child(Store& s, int64_t parent, std::string_view name, LONG& err) {
  Use q(s.stmt("SELECT id FROM keys WHERE parent=? AND lname=?"));
  if (!q.s) return err = s.status(), -1;
  std::string l = fold(name);
  q.bind(1, parent);
  q.bind(2, l);
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_ROW) return sqlite3_column_int64(q.s, 0);
  if (rc == SQLITE_DONE) return 0;
  err = s.fail(rc, "finding a key");
  return -1;
}

// Must run inside a write transaction, after find_child() returned 0: the write lock keeps another
// process from adding the same name in between. Returns the new row's id, or -1 with `err` set.
int64_t add_child(Store& s, int64_t parent, std::string_view name, LONG& err) {
  Use q(s.stmt("INSERT INTO keys(parent, name, lname) VALUES(?,?,?)"));
  if (!q.s) return err = s.status(), -1;
  std::string l = fold(name);
  q.bind(1, parent);
  q.bind(2, name);
  q.bind(3, l);
  int rc = sqlite3_step(q.s);
  // The last row id is kept per connection, and the store's mutex keeps other threads from
  // inserting before it is read.
  if (rc == SQLITE_DONE) return sqlite3_last_insert_rowid(s.db());
  // The parent row is gone, so the foreign key refuses the new child.
  if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) return err = ERROR_KEY_DELETED, -1;
  err = s.fail(rc, "creating a key");
  return -1;
}

// Walks a path below `start`; 0 when a component is missing.
int64_t walk(Store& s, int64_t start, std::string_view path, LONG& err) {
  // A path without components returns `start` itself without a query, so callers check first that
  // this key still exists.
  int64_t id = start;
  for (std::string_view part : split_path(path)) {
    id = find_child(s, id, part, err);
    if (id <= 0) return id;
  }
  return id;
}

// The limit holds for each component, not for the whole path. Key::subkeys() relies on it for the
// size of its fixed buffer.
bool valid_path(std::string_view path) {
  for (std::string_view part : split_path(path))
    if (part.size() > REG_MAX_KEY_NAME) return false;
  return true;
}

// Removes one row; its subkeys and all their values follow through the cascades. Whether subkeys
// may be lost is decided by the caller.
LONG delete_key_row(Store& s, int64_t id) {
  Use q(s.stmt("DELETE FROM keys WHERE id=?"));
  if (!q.s) return s.status();
  q.bind(1, id);
  int rc = sqlite3_step(q.s);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : s.fail(rc, "deleting a key");
}

LONG copy_out(std::string_view src, LPSTR buffer, DWORD* length) {
  // Names: `length` in = buffer size with the zero, out = length without it.
  if (!length) return ERROR_INVALID_PARAMETER;
  // The two results count differently. For "Path" with *length 4, 4 < 5 holds, so *length becomes
  // 5, zero included. With *length 5 the name is copied and *length becomes 4, without the zero.
  if (!buffer || *length < src.size() + 1) {
    if (length) *length = static_cast<DWORD>(src.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, src.data(), src.size());
  buffer[src.size()] = '\0';
  *length = static_cast<DWORD>(src.size());
  return ERROR_SUCCESS;
}

LONG copy_data(std::string_view src, DWORD* type, DWORD stored_type, BYTE* data,
               DWORD* dataLength) {
  // The type is reported even when the data does not fit. With `data` null this only tells the
  // size. With too little room nothing is copied, and *dataLength gives the size needed.
  if (type) *type = stored_type;
  if (data && !dataLength) return ERROR_INVALID_PARAMETER;
  if (!dataLength) return ERROR_SUCCESS;
  // The room is saved first because *dataLength is both input and output.
  DWORD room = *dataLength;
  *dataLength = static_cast<DWORD>(src.size());
  if (!data) return ERROR_SUCCESS;
  if (room < src.size()) return ERROR_MORE_DATA;
  if (!src.empty()) std::memcpy(data, src.data(), src.size());
  return ERROR_SUCCESS;
}

void zero_time(void* t) {
  // The store keeps no write times, so callers get zeros. The memory behind `t` must hold at least
  // 8 bytes.
  if (t) std::memset(t, 0, 8);
}

}  // namespace

fs::path default_file() { return platform::home_dir() / "registry.db"; }

// Two marks that differ in any field mean that the settings may have changed: the serial shows a
// different store, the version a commit through another connection, the change count a write
// through this one.
ChangeMark change_mark() {
  auto store = current_store();
  ChangeMark mark;
  mark.store = store->serial();
  store->changes(&mark.version, &mark.changes);
  return mark;
}

// Applies to the current home's store only. The flag is atomic, so the store's mutex is not
// needed.
void set_machine_writable(bool writable) { current_store()->machine_writable() = writable; }
bool machine_writable() { return current_store()->machine_writable().load(); }

}  // namespace platform::registry

using namespace platform::registry;

// An empty path gives a second handle to the same key. The hive check comes before the lookup, so
// asking for write rights in a hive that cannot be written gives ERROR_ACCESS_DENIED even when the
// key does not exist.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  std::string_view path = subKey ? subKey : "";
  if (!valid_path(path)) return ERROR_INVALID_PARAMETER;
  auto& s = *h->store;
  if ((access & kWriteRights) && !writable_hive(*h)) return ERROR_ACCESS_DENIED;
  // `h` is declared before the lock and so released after it; the store cannot be destroyed while
  // its mutex is held.
  std::lock_guard lock(s.mutex());
  int64_t id = 0;
  // One read transaction covers the existence check and the walk, so a delete by another process
  // cannot fall between two components.
  LONG err = s.transaction(false, [&]() -> LONG {
    LONG e = ERROR_SUCCESS;
    if (!key_exists(s, h->id, e)) return e;
    id = walk(s, h->id, path, e);
    if (id < 0) return e;
    return id == 0 ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) return err;
  auto n = std::make_shared<Handle>(*h);
  // The new handle keeps the store and hive of the one it came from; only the row and the rights
  // differ.
  n->id = id;
  n->access = access;
  *result = add_handle(std::move(n));
  return ERROR_SUCCESS;
}

// Opens a path and creates the components that are missing. All of them are made in one
// transaction, so a failure half way leaves none behind. The disposition speaks of the last
// component: with `Software` present, `Software\App\Recent` adds two keys and reports
// REG_CREATED_NEW_KEY.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const void*,
                     PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  std::string_view path = subKey ? subKey : "";
  if (!valid_path(path)) return ERROR_INVALID_PARAMETER;
  auto parts = split_path(path);
  auto& s = *h->store;
  // Only noted here and tested when a component is really missing, so a handle without this right
  // can still open an existing path.
  bool create_rights = parts.empty() || (h->access & KEY_CREATE_SUB_KEY);
  std::lock_guard lock(s.mutex());
  int64_t id = h->id;
  bool created = false;
  // Without a path nothing can be created, so a read transaction is enough and no other writer is
  // held up.
  LONG err = s.transaction(!parts.empty(), [&]() -> LONG {
    LONG e = ERROR_SUCCESS;
    if (!key_exists(s, h->id, e)) return e;
    for (std::string_view part : parts) {
      int64_t child = find_child(s, id, part, e);
      if (child < 0) return e;
      if (child == 0) {
        if (!create_rights || !writable_hive(*h)) return ERROR_ACCESS_DENIED;
        child = add_child(s, id, part, e);
        if (child < 0) return e;
        created = true;
      } else {
        created = false;
      }
      id = child;
    }
    return ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) return err;
  // Creating in such a hive was already refused in the loop; this covers a key that exists but is
  // asked for with write rights.
  if ((access & kWriteRights) && !writable_hive(*h)) return ERROR_ACCESS_DENIED;
  auto n = std::make_shared<Handle>(*h);
  n->id = id;
  n->access = access;
  *result = add_handle(std::move(n));
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // Predefined keys have no table entry, so closing them succeeds and does nothing.
  if (is_predefined(key)) return ERROR_SUCCESS;
  std::lock_guard lock(g_handles_mutex);
  // Drops only the table's reference. A call in progress on another thread keeps the handle until
  // it returns, and a second close finds nothing and gives ERROR_INVALID_HANDLE.
  return g_handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  auto& s = *h->store;
  std::lock_guard lock(s.mutex());
  if (s.status() != ERROR_SUCCESS) return s.status();
  // Every write is committed already; a flush also moves the log into the file proper.
  int rc = sqlite3_wal_checkpoint_v2(s.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // A passive checkpoint does not wait for other users of the file. Being busy is no failure,
  // because the committed data is already in the log and a later checkpoint can move it.
  if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY) return s.fail(rc, "flushing");
  return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, DWORD* classLength, DWORD*, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptorLength, void* lastWriteTime) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  auto& s = *h->store;
  std::lock_guard lock(s.mutex());
  DWORD nk = 0, lk = 0, nv = 0, lv = 0, ld = 0;
  // Both counts come from one read transaction and so describe the same moment.
  LONG err = s.transaction(false, [&]() -> LONG {
    LONG e = ERROR_SUCCESS;
    if (!key_exists(s, h->id, e)) return e;
    {
      // The cast makes length() count bytes, as the callers' buffers do: "é" in UTF-8 is 1
      // character but 2 bytes. max() over no rows is NULL, hence the ifnull. The lengths leave out
      // the closing zero, so a caller adds 1 for a name buffer.
      Use q(
          s.stmt("SELECT count(*), ifnull(max(length(CAST(name AS BLOB))),0) FROM keys "
                 "WHERE parent=?"));
      if (!q.s) return s.status();
      q.bind(1, h->id);
      int rc = sqlite3_step(q.s);
      if (rc != SQLITE_ROW) return s.fail(rc, "counting subkeys");
      nk = static_cast<DWORD>(sqlite3_column_int64(q.s, 0));
      lk = static_cast<DWORD>(sqlite3_column_int64(q.s, 1));
    }
    Use q(
        s.stmt("SELECT count(*), ifnull(max(length(CAST(name AS BLOB))),0), "
               "ifnull(max(length(data)),0) FROM vals WHERE key=?"));
    if (!q.s) return s.status();
    q.bind(1, h->id);
    int rc = sqlite3_step(q.s);
    if (rc != SQLITE_ROW) return s.fail(rc, "counting values");
    nv = static_cast<DWORD>(sqlite3_column_int64(q.s, 0));
    lv = static_cast<DWORD>(sqlite3_column_int64(q.s, 1));
    ld = static_cast<DWORD>(sqlite3_column_int64(q.s, 2));
    return ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) return err;
  // Key classes are not stored, so an empty class is reported.
  if (keyClass && classLength && *classLength > 0) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (subKeys) *subKeys = nk;
  if (maxSubKeyLength) *maxSubKeyLength = lk;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = nv;
  if (maxValueNameLength) *maxValueNameLength = lv;
  if (maxValueLength) *maxValueLength = ld;
  if (securityDescriptorLength) *securityDescriptorLength = 0;
  zero_time(lastWriteTime);
  return ERROR_SUCCESS;
}

// Returns one value per index from the handle's pass, in the order the values were first written.
// The caller starts at 0 and counts up until ERROR_NO_MORE_ITEMS.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD*, DWORD* type,
                   BYTE* data, DWORD* dataLength) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  auto& s = *h->store;
  std::lock_guard lock(s.mutex());
  if (s.status() != ERROR_SUCCESS) return s.status();
  const int64_t changes = sqlite3_total_changes64(s.db());
  // The count covers every write through this connection, to any key, so such a write in mid-pass
  // reloads the list and can shift it. With A, B, C and A deleted after index 0, the new list is
  // B, C, and index 1 gives C. Commits of other processes do not change this count and show up
  // when a pass starts again at 0.
  if (index == 0 || h->pass_changes != changes) {
    h->pass.clear();
    // Marked invalid before the query, so that a load that fails is not taken for a finished pass
    // at the next index.
    h->pass_changes = -1;
    Use q(s.stmt("SELECT name, type, data FROM vals WHERE key=? ORDER BY id"));
    if (!q.s) return s.status();
    q.bind(1, h->id);
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW)
      h->pass.push_back(Value{std::string(q.text(0)),
                              static_cast<DWORD>(sqlite3_column_int64(q.s, 1)),
                              std::string(q.text(2))});
    if (rc != SQLITE_DONE) {
      h->pass.clear();
      return s.fail(rc, "enumerating values");
    }
    h->pass_changes = changes;
  }
  if (index >= h->pass.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = h->pass[index];
  // Both copies run even if the first one fails, so that a caller with two small buffers learns
  // both sizes in one call. The name's error comes first.
  LONG e = copy_out(v.name, name, nameLength);
  LONG d = copy_data(v.data, type, v.type, data, dataLength);
  return e != ERROR_SUCCESS ? e : d;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD*, LPSTR keyClass,
                   DWORD* classLength, void* lastWriteTime) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  auto& s = *h->store;
  std::lock_guard lock(s.mutex());
  if (s.status() != ERROR_SUCCESS) return s.status();
  // Keeps no pass, unlike RegEnumValueA(): each index is a query of its own, so a key added or
  // deleted between two calls, by this process or another, shows at once and can shift the later
  // indexes.
  Use q(s.stmt("SELECT name FROM keys WHERE parent=? ORDER BY id LIMIT 1 OFFSET ?"));
  if (!q.s) return s.status();
  q.bind(1, h->id);
  q.bind(2, static_cast<int64_t>(index));
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return s.fail(rc, "enumerating keys");
  if (keyClass && classLength && *classLength > 0) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  zero_time(lastWriteTime);
  // Copied out while `q` is alive, since the text lies in SQLite's memory until the statement is
  // reset.
  return copy_out(q.text(0), name, nameLength);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataLength) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  auto& s = *h->store;
  std::lock_guard lock(s.mutex());
  if (s.status() != ERROR_SUCCESS) return s.status();
  // There is no check that the key exists: a deleted key took its values along, so reading through
  // its handle gives ERROR_FILE_NOT_FOUND here, not ERROR_KEY_DELETED.
  Use q(s.stmt("SELECT type, data FROM vals WHERE key=? AND lname=?"));
  if (!q.s) return s.status();
  std::string l = fold(valueName ? valueName : "");
  q.bind(1, h->id);
  q.bind(2, l);
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return s.fail(rc, "reading a value");
  return copy_data(q.text(1), type, static_cast<DWORD>(sqlite3_column_int64(q.s, 0)), data,
                   dataLength);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD dataLength) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  // A null pointer is accepted only with length 0, which stores an empty value.
  if (!data && dataLength) return ERROR_INVALID_PARAMETER;
  // The right comes from the access this handle was opened with, the hive rule from the store's
  // current flag; both must allow the write.
  if (!(h->access & KEY_SET_VALUE) || !writable_hive(*h)) return ERROR_ACCESS_DENIED;
  auto& s = *h->store;
  std::string_view name = valueName ? valueName : "";
  std::string l = fold(name);
  std::lock_guard lock(s.mutex());
  return s.transaction(true, [&]() -> LONG {
    // A name that differs only in case replaces the value and keeps its spelling and
    // its place in the order.
    Use q(
        s.stmt("INSERT INTO vals(key, name, lname, type, data) VALUES(?,?,?,?,?) "
               "ON CONFLICT(key, lname) DO UPDATE SET type=excluded.type, data=excluded.data"));
    if (!q.s) return s.status();
    q.bind(1, h->id);
    q.bind(2, name);
    q.bind(3, l);
    q.bind(4, static_cast<int64_t>(type));
    q.bind_blob(5, data, dataLength);
    int rc = sqlite3_step(q.s);
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    // The foreign key does the existence check: a value for a deleted key is refused by the insert
    // itself.
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) return ERROR_KEY_DELETED;
    return s.fail(rc, "writing a value");
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->access & KEY_SET_VALUE) || !writable_hive(*h)) return ERROR_ACCESS_DENIED;
  auto& s = *h->store;
  std::string l = fold(valueName ? valueName : "");
  std::lock_guard lock(s.mutex());
  return s.transaction(true, [&]() -> LONG {
    Use q(s.stmt("DELETE FROM vals WHERE key=? AND lname=?"));
    if (!q.s) return s.status();
    q.bind(1, h->id);
    q.bind(2, l);
    int rc = sqlite3_step(q.s);
    if (rc != SQLITE_DONE) return s.fail(rc, "deleting a value");
    // Counts the rows of the DELETE just run. Zero means that there was no such value, and the
    // error makes transaction() roll back, which loses nothing.
    return sqlite3_changes(s.db()) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  });
}

namespace {

// Shared by RegDeleteKeyA() and RegDeleteTreeA(). With `tree` false, a key that still has subkeys
// is refused; with `tree` true they go along. A key's own values are deleted in both cases.
LONG delete_key(HKEY key, LPCSTR subKey, bool tree) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  std::string_view path = subKey ? subKey : "";
  if (!valid_path(path)) return ERROR_INVALID_PARAMETER;
  // A path made only of separators has no components either and also means the key itself.
  bool self = split_path(path).empty();
  if (self && !tree) return ERROR_INVALID_PARAMETER;
  if (!writable_hive(*h)) return ERROR_ACCESS_DENIED;
  auto& s = *h->store;
  std::lock_guard lock(s.mutex());
  return s.transaction(true, [&]() -> LONG {
    LONG e = ERROR_SUCCESS;
    if (!key_exists(s, h->id, e)) return e;
    int64_t id = walk(s, h->id, path, e);
    if (id < 0) return e;
    if (id == 0) return ERROR_FILE_NOT_FOUND;
    // The key's own row stays, so the handle remains usable afterwards and a root cannot be
    // removed this way. Both deletes share the transaction: if the second one fails, the values
    // come back.
    if (self) {
      // Empty the key itself: its values and every subkey (cascading).
      Use v(s.stmt("DELETE FROM vals WHERE key=?"));
      if (!v.s) return s.status();
      v.bind(1, id);
      int rc = sqlite3_step(v.s);
      if (rc != SQLITE_DONE) return s.fail(rc, "deleting values");
      Use k(s.stmt("DELETE FROM keys WHERE parent=?"));
      if (!k.s) return s.status();
      k.bind(1, id);
      rc = sqlite3_step(k.s);
      return rc == SQLITE_DONE ? ERROR_SUCCESS : s.fail(rc, "deleting keys");
    }
    // Checked under the write lock, so no other process can add a subkey between this test and the
    // delete.
    if (!tree) {
      Use q(s.stmt("SELECT 1 FROM keys WHERE parent=? LIMIT 1"));
      if (!q.s) return s.status();
      q.bind(1, id);
      int rc = sqlite3_step(q.s);
      if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
      if (rc != SQLITE_DONE) return s.fail(rc, "reading a key");
    }
    return delete_key_row(s, id);
  });
}

}  // namespace

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return delete_key(key, subKey, false); }
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) { return delete_key(key, subKey, true); }

// --- The C++ wrapper ---

namespace platform::registry {

// Reads one value below `key` without making a handle for the path. The walk and the read share a
// transaction and so see the same state of the file. `out` is changed only on success, and its
// name is the stored spelling, which can differ in case from `name`.
LONG read_value(HKEY key, std::string_view path, std::string_view name, Value& out) {
  auto h = resolve(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!valid_path(path)) return ERROR_INVALID_PARAMETER;
  auto& s = *h->store;
  const std::string l = fold(name);
  std::lock_guard lock(s.mutex());
  return s.transaction(false, [&]() -> LONG {
    LONG e = ERROR_SUCCESS;
    if (!key_exists(s, h->id, e)) return e;
    const int64_t id = walk(s, h->id, path, e);
    if (id < 0) return e;
    if (id == 0) return ERROR_FILE_NOT_FOUND;
    Use q(s.stmt("SELECT name, type, data FROM vals WHERE key=? AND lname=?"));
    if (!q.s) return s.status();
    q.bind(1, id);
    q.bind(2, l);
    const int rc = sqlite3_step(q.s);
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return s.fail(rc, "reading a value");
    out.name.assign(q.text(0));
    out.type = static_cast<DWORD>(sqlite3_column_int64(q.s, 1));
    out.data.assign(q.text(2));
    return ERROR_SUCCESS;
  });
}

Key::~Key() {
  if (handle_) RegCloseKey(handle_);
}

// The source is left without a handle, so that only one of the two objects closes it.
Key::Key(Key&& other) noexcept : handle_(other.handle_), error_(other.error_) {
  other.handle_ = nullptr;
}

Key& Key::operator=(Key&& other) noexcept {
  // Without this test, assigning a key to itself would close the handle it is meant to keep.
  if (this != &other) {
    if (handle_) RegCloseKey(handle_);
    handle_ = other.handle_;
    error_ = other.error_;
    other.handle_ = nullptr;
  }
  return *this;
}

Key Key::open(HKEY parent, std::string_view path, REGSAM access) {
  // The C function needs a zero-terminated string, which a string_view does not promise, so the
  // path is copied first. An embedded zero therefore ends the path.
  std::string p(path);
  HKEY h = nullptr;
  LONG e = RegOpenKeyExA(parent, p.c_str(), 0, access, &h);
  return Key(e == ERROR_SUCCESS ? h : nullptr, e);
}

Key Key::create(HKEY parent, std::string_view path, bool* created) {
  std::string p(path);
  HKEY h = nullptr;
  DWORD disposition = 0;
  // Full access is requested, so in a hive that cannot be written this fails with
  // ERROR_ACCESS_DENIED even if the key exists; open() with read rights works there.
  LONG e = RegCreateKeyExA(parent, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &h, &disposition);
  // Set on failure too, to false, so the caller need not initialize it.
  if (created) *created = e == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  return Key(e == ERROR_SUCCESS ? h : nullptr, e);
}

std::optional<Value> Key::get(std::string_view name) const {
  std::string n(name);
  DWORD type = 0, size = 0;
  // Asks for the size, then for the data. Another writer can make the value longer in between, and
  // then both steps are repeated, at most 8 times, so that constant changes cannot hold the caller
  // forever. A missing value and any other error both come back as nullopt.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (RegQueryValueExA(handle_, n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    Value v{n, type, std::string(size, '\0')};
    LONG e = RegQueryValueExA(handle_, n.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(v.data.data()), &size);
    if (e == ERROR_MORE_DATA) continue;  // grew between the two calls
    if (e != ERROR_SUCCESS) return std::nullopt;
    // If the value became shorter between the calls, `size` now holds the smaller length and the
    // spare zeros are cut off.
    v.data.resize(size);
    v.type = type;
    return v;
  }
  return std::nullopt;
}

std::optional<std::string> Key::get_string(std::string_view name) const {
  auto v = get(name);
  if (!v) return std::nullopt;
  // Stops at the first zero byte, which drops the terminator added by set_string(): "abc" is
  // stored as 4 bytes and returned as 3. The stored type is not checked.
  return std::string(v->data.c_str());
}

std::optional<DWORD> Key::get_dword(std::string_view name) const {
  auto v = get(name);
  if (!v) return std::nullopt;
  // Bytes are taken lowest first whatever the machine's own order, matching set_dword(): 01 02 00
  // 00 gives 1 + 2 * 256 = 513. Shorter data is filled up with zeros, longer data is cut to 4
  // bytes, and the type is not checked.
  unsigned char b[4] = {0, 0, 0, 0};
  std::memcpy(b, v->data.data(), std::min<size_t>(4, v->data.size()));
  return static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24));
}

LONG Key::set(std::string_view name, DWORD type, std::string_view data) {
  std::string n(name);
  return RegSetValueExA(handle_, n.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

LONG Key::set_string(std::string_view name, std::string_view text, DWORD type) {
  std::string d(text);
  // The closing zero is stored as part of the data, so the value's size is one more than the
  // text's.
  d.push_back('\0');
  return set(name, type, d);
}

LONG Key::set_dword(std::string_view name, DWORD value) {
  // Lowest byte first: 0x12345678 is stored as 78 56 34 12, so the file does not depend on the
  // machine's byte order.
  char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
               static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
  return set(name, REG_DWORD, std::string_view(b, 4));
}

LONG Key::remove(std::string_view name) {
  std::string n(name);
  return RegDeleteValueA(handle_, n.c_str());
}

std::vector<Value> Key::values() const {
  std::vector<Value> out;
  DWORD count = 0, name_max = 0, data_max = 0;
  if (RegQueryInfoKeyA(handle_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &name_max, &data_max, nullptr, nullptr) != ERROR_SUCCESS)
    return out;
  // One more than the longest name, because RegEnumValueA() also writes the closing zero.
  std::string name(name_max + 1, '\0');
  // This may be empty, but data() is still not null, so copy_data() compares the room and does not
  // take the call for a size query.
  std::string data(data_max, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD nl = static_cast<DWORD>(name.size()), dl = static_cast<DWORD>(data.size()), type = 0;
    LONG e = RegEnumValueA(handle_, i, name.data(), &nl, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dl);
    if (e == ERROR_MORE_DATA) {
      // Grown meanwhile: make room and ask again.
      name.resize(std::max<size_t>(name.size() * 2, 256));
      // After a failure for lack of room, `dl` holds the size needed: with 10 bytes of room and a
      // value of 100, the new size is max(20, 100) = 100.
      data.resize(std::max<size_t>(data.size() * 2, dl));
      // Cancels the loop's increment so that the same index is asked again. At index 0 the
      // unsigned value wraps around and the increment brings it back to 0.
      --i;
      continue;
    }
    // The normal end is ERROR_NO_MORE_ITEMS, but any other error stops here as well, and the
    // values read so far are returned.
    if (e != ERROR_SUCCESS) break;
    out.push_back(Value{name.substr(0, nl), type, data.substr(0, dl)});
  }
  return out;
}

std::vector<std::string> Key::subkeys() const {
  std::vector<std::string> out;
  // Room for the longest component that valid_path() lets through, plus the closing zero, so no
  // growing is needed here.
  char name[REG_MAX_KEY_NAME + 1];
  for (DWORD i = 0;; ++i) {
    DWORD nl = sizeof name;
    if (RegEnumKeyExA(handle_, i, name, &nl, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    out.emplace_back(name, nl);
  }
  return out;
}

LONG Key::remove_tree(std::string_view path) {
  std::string p(path);
  // With an empty path this empties the key itself but keeps it, and the handle stays valid.
  return RegDeleteTreeA(handle_, p.c_str());
}

}  // namespace platform::registry
