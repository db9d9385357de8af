// Other processes: the slot of this process, its window server on a Unix-domain socket,
// connections to the servers of other processes, and the shared name table.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "internal.h"
#include "platform/home.h"
#include "platform/kernel/power.h"
#include "platform/text.h"

namespace platform::ui {

// Connects the window layers of processes that share a runtime directory, and keeps the table of
// registered names there. ensure_slot claims a number through a file lock and starts a socket
// server; accept_loop gives each connection a thread, which passes posts, sends and queries to the
// local windows. In the other direction connect_peer keeps one connection per slot, requests wait
// in its pending table, and peer_reader matches replies to them by id. Callbacks may run on these
// threads, so shared pointers keep connections and replies alive until the last user is done. An
// empty path from this function means the directory could not be made, and callers then give up.
std::string runtime_dir() {
  auto run = platform::home_subdir("run") / "ui";
  if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return run.string();
}

// Compares with this process's effective user. Both ends use it: the server before it reads a
// frame, the client before it sends one.
bool peer_allowed(uint32_t peer_uid) { return peer_uid == static_cast<uint32_t>(::geteuid()); }

uint32_t process_slot() { return detail::my_slot(); }

}  // namespace platform::ui

namespace platform::ui::detail {

bool debug_enabled() {
  // Evaluated once, at the first call; changing the variable later has no effect. Unset, empty and
  // "0" all mean off.
  static const bool on = [] {
    const char* v = std::getenv("ZENTARO_UI_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

void debug_log(const char* fmt, ...) {
  if (!debug_enabled()) return;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  // Longer messages are cut to 511 characters plus the terminator.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "[ui %d] %s\n", static_cast<int>(::getpid()), buf);
}

namespace {

std::string socket_path(const std::string& dir, uint32_t slot) { return dir + "/p" + std::to_string(slot) + ".sock"; }
// live_slots parses this name pattern back into a number, so the two must change together.
std::string slot_lock_path(const std::string& dir, uint32_t slot) {
  return dir + "/slot-" + std::to_string(slot) + ".lock";
}

bool fill_addr(sockaddr_un& a, const std::string& path) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  // The path needs room for its terminator as well. One that is too long is refused, since a
  // shortened path would name another socket.
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A stream socket may accept only part of the data, so the rest is sent in further rounds. Callers
// hold the connection's write mutex, otherwise two frames could mix. MSG_NOSIGNAL turns a closed
// peer into an error return instead of SIGPIPE.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Buffered frame reader of one connection.
class FrameReader {
 public:
  explicit FrameReader(int fd) : fd_(fd) {}
  // 1 = frame in `out`, 0 = malformed frame dropped, -1 = connection closed or unusable.
  int next(wire::Frame& out) {
    uint32_t len;
    if (!fill(4)) return -1;
    std::memcpy(&len, buf_.data() + pos_, 4);
    // After an impossible length the start of the next frame is unknown, so the connection is
    // given up. A frame that merely fails to decode has a known end and can be skipped.
    if (len == 0 || len > wire::kMaxBody) {
      debug_log("frame of %u bytes refused; connection closed", len);
      return -1;
    }
    if (!fill(4 + static_cast<size_t>(len))) return -1;
    auto f = wire::decode(buf_.data() + pos_ + 4, len);
    // The frame is consumed before the decode result is checked, so a malformed one does not come
    // round again.
    pos_ += 4 + len;
    if (!f) {
      debug_log("malformed frame of %u bytes dropped", len);
      return 0;
    }
    out = std::move(*f);
    return 1;
  }

 private:
  // Ensures that `need` unread bytes lie in one piece from pos_. It may move or enlarge the
  // buffer, so pointers into it are taken only afterwards.
  bool fill(size_t need) {
    while (end_ - pos_ < need) {
      // Moving the rest to the front leaves end_ below `need`, and the buffer is at least that
      // large. recv therefore always has room; a zero-length read would look like a closed
      // connection.
      if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      // Growth at least doubles: with 65536 bytes and a need of 100004 the buffer becomes 131072.
      if (buf_.size() < need) buf_.resize(std::max(need, buf_.size() * 2));
      if (buf_.size() < 65536) buf_.resize(65536);
      ssize_t r = ::recv(fd_, buf_.data() + end_, buf_.size() - end_, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      end_ += static_cast<size_t>(r);
    }
    return true;
  }
  int fd_;
  std::vector<uint8_t> buf_ = std::vector<uint8_t>(65536);
  size_t pos_ = 0, end_ = 0;
};

// ---- This process's slot and server ----
std::mutex g_slot_mu;
// Set only when the server is ready, so a nonzero value can be read without the mutex.
std::atomic<uint32_t> g_slot{0};
// Stays open for the life of the process, because closing it would drop the lock that holds the
// slot.
int g_slot_fd = -1;
int g_listen_fd = -1;

// The server's end of a connection. Replies may come from several threads, so `wmu` keeps their
// frames whole, and `open` stops a late reply from writing to a descriptor number that has been
// closed and reused.
struct ServerConn {
  int fd = -1;
  std::mutex wmu;
  std::atomic<bool> open{true};
  bool send(const wire::Frame& f) {
    auto bytes = wire::encode(f);
    std::lock_guard g(wmu);
    if (!open) return false;
    return write_all(fd, bytes.data(), bytes.size());
  }
};

void reply_to(const std::shared_ptr<ServerConn>& c, uint64_t id, const Reply& r) {
  wire::Frame f;
  f.kind = wire::kReply;
  f.id = id;
  f.ok = r.ok;
  // The result travels in the frame's lparam field, where peer_reader takes it out again.
  f.lparam = r.value;
  f.error = r.error;
  f.s1 = r.text;
  f.list = r.list;
  c->send(f);
}

// Reads one connection until it ends. Sends and queries are answered through callbacks, which hold
// their own reference to the connection and may finish after this loop has ended.
void serve_connection(std::shared_ptr<ServerConn> c) {
  FrameReader reader(c->fd);
  wire::Frame f;
  for (;;) {
    int got = reader.next(f);
    if (got < 0) break;
    if (got == 0) continue;
    switch (f.kind) {
      case wire::kPost: {
        uint32_t h = f.hwnd;
        // A post to all windows carries the slot in the high bits: for slot 3, 0x0030FFFF is
        // reduced to 0xFFFF, the form local_post knows.
        if ((h & kIndexMask) == 0xFFFF && slot_of(h) == my_slot()) h = 0xFFFF;
        if (h != 0xFFFF && slot_of(h) != my_slot()) {
          debug_log("post to a window of another process (%08x) dropped", h);
          break;
        }
        local_post(h, f.msg, f.wparam, f.lparam);
        break;
      }
      case wire::kSend: {
        if (slot_of(f.hwnd) != my_slot()) {
          // A send must be answered even when refused, as the other side keeps a pending entry for
          // it.
          Reply r;
          r.error = ERROR_INVALID_WINDOW_HANDLE;
          reply_to(c, f.id, r);
          break;
        }
        auto item = std::make_shared<SentItem>();
        item->hwnd = f.hwnd;
        item->msg = f.msg;
        item->wparam = f.wparam;
        item->lparam = f.lparam;
        // WM_COPYDATA counts as carrying data even when the data is empty, so the receiver can
        // tell it from a plain message.
        if (!f.blob.empty() || f.msg == WM_COPYDATA) {
          item->has_blob = true;
          item->blob = std::move(f.blob);
        }
        // Copied out because `f` is reused for the next frame, perhaps before the callback runs.
        uint64_t id = f.id;
        item->done = [c, id](bool ok, LRESULT v, DWORD err) {
          Reply r;
          r.ok = ok;
          r.value = v;
          r.error = err;
          reply_to(c, id, r);
        };
        deliver_sent(item);
        break;
      }
      case wire::kQuery: {
        uint64_t id = f.id;
        local_query(f, [c, id](const Reply& r) { reply_to(c, id, r); });
        break;
      }
      default:
        debug_log("unexpected frame kind %d dropped", static_cast<int>(f.kind));
    }
  }
  {
    // Closing under the write mutex waits for a reply in progress; later ones see `open` false and
    // send nothing.
    std::lock_guard g(c->wmu);
    c->open = false;
    ::close(c->fd);
  }
}

void accept_loop(int lfd) {
  for (;;) {
    int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    // The credentials come from the kernel, not from the peer's own data, and are checked before a
    // thread is started.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || !peer_allowed(cred.uid)) {
      debug_log("connection from uid %u refused", static_cast<unsigned>(cred.uid));
      ::close(fd);
      continue;
    }
    auto c = std::make_shared<ServerConn>();
    c->fd = fd;
    std::thread(serve_connection, c).detach();
  }
}

// ---- Connections to other processes ----
struct PeerConn {
  int fd = -1;
  uint32_t slot = 0;
  std::mutex wmu;
  std::mutex pmu;
  std::map<uint64_t, std::function<void(const Reply&)>> pending;
  bool dead = false;
};

// Reader threads of connections outlive main: what they touch is never destroyed.
struct Peers {
  std::mutex mu;
  std::map<uint32_t, std::shared_ptr<PeerConn>> map;
};
Peers& peers() {
  static Peers* p = new Peers;
  return *p;
}
// Starts at 1, because remote_request returns 0 for no request.
std::atomic<uint64_t> g_next_id{1};

// Marks the connection dead and empties the table in one locked step, so a request is either
// failed here or refused by remote_request. The callbacks run after the lock is released, since
// they take locks of their own.
void fail_all(const std::shared_ptr<PeerConn>& p) {
  std::map<uint64_t, std::function<void(const Reply&)>> pending;
  {
    std::lock_guard g(p->pmu);
    p->dead = true;
    pending.swap(p->pending);
  }
  Reply r;
  r.ok = false;
  r.error = ERROR_INVALID_WINDOW_HANDLE;
  for (auto& [id, done] : pending) done(r);
}

void peer_reader(std::shared_ptr<PeerConn> p) {
  FrameReader reader(p->fd);
  wire::Frame f;
  for (;;) {
    int got = reader.next(f);
    if (got < 0) break;
    if (got == 0 || f.kind != wire::kReply) continue;
    std::function<void(const Reply&)> done;
    {
      std::lock_guard g(p->pmu);
      auto it = p->pending.find(f.id);
      if (it == p->pending.end()) continue;  // cancelled
      // Taking the entry out under the lock gives the callback to exactly one party: this reader,
      // a cancel, a failed write or fail_all.
      done = std::move(it->second);
      p->pending.erase(it);
    }
    Reply r;
    r.ok = f.ok;
    r.value = f.lparam;
    r.error = f.error;
    r.text = std::move(f.s1);
    r.list = std::move(f.list);
    done(r);
  }
  {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(p->slot);
    // The entry goes first, so new requests open a fresh connection while this one is being wound
    // up. The comparison spares an entry that already belongs to a newer connection.
    if (it != peers().map.end() && it->second == p) peers().map.erase(it);
  }
  fail_all(p);
  std::lock_guard g(p->wmu);
  ::shutdown(p->fd, SHUT_RDWR);
  ::close(p->fd);
  // Writers check for -1 under the same mutex, so none uses the number after it was closed.
  p->fd = -1;
}

// Returns the existing connection to a slot or makes one; null means that the slot is invalid,
// unserved or run by another user. The table is not locked during connect, so a slow peer does not
// hold up requests to others.
std::shared_ptr<PeerConn> connect_peer(uint32_t slot) {
  if (slot == 0 || slot > kMaxSlot) return nullptr;
  {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(slot);
    if (it != peers().map.end()) return it->second;
  }
  std::string dir = platform::ui::runtime_dir();
  sockaddr_un a;
  if (dir.empty() || !fill_addr(a, socket_path(dir, slot))) return nullptr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return nullptr;  // no process serves that slot
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || !peer_allowed(cred.uid)) {
    debug_log("server of slot %u belongs to uid %u; not used", slot, static_cast<unsigned>(cred.uid));
    ::close(fd);
    return nullptr;
  }
  auto p = std::make_shared<PeerConn>();
  p->fd = fd;
  p->slot = slot;
  {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(slot);
    // The table is checked again because of that gap: the loser closes its own socket and uses the
    // winner's, which keeps one connection and one reader per slot.
    if (it != peers().map.end()) {  // another thread connected meanwhile
      ::close(fd);
      return it->second;
    }
    peers().map[slot] = p;
  }
  std::thread(peer_reader, p).detach();
  return p;
}

// True means that the frame was handed to the socket, not that the other process has handled it.
bool peer_write(const std::shared_ptr<PeerConn>& p, const wire::Frame& f) {
  auto bytes = wire::encode(f);
  std::lock_guard g(p->wmu);
  if (p->fd < 0) return false;
  return write_all(p->fd, bytes.data(), bytes.size());
}

bool slot_alive(const std::string& dir, uint32_t slot) {
  // Opened without O_CREAT, so asking about a slot does not create its file.
  int fd = ::open(slot_lock_path(dir, slot).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The owner holds an exclusive lock, so a shared one is refused while it lives. Asking for a
  // shared lock lets two processes probe at once without taking each other for the owner.
  bool alive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops a lock taken just now
  return alive;
}

}  // namespace

uint32_t my_slot() { return g_slot.load(std::memory_order_acquire); }

uint32_t ensure_slot() {
  if (uint32_t s = my_slot()) return s;
  std::lock_guard g(g_slot_mu);
  // Looked up again under the mutex, as another thread may have finished the work while this one
  // waited.
  if (uint32_t s = my_slot()) return s;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return 0;
  // The table lock serialises the choice; a slot is held by an exclusive lock on its
  // file for the life of the process (the system drops it when the process dies).
  int tfd = ::open((dir + "/slots.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (tfd < 0) return 0;
  ::flock(tfd, LOCK_EX);
  char buf[32] = {0};
  ssize_t n = ::pread(tfd, buf, sizeof buf - 1, 0);
  uint32_t next = n > 0 ? static_cast<uint32_t>(std::strtoul(buf, nullptr, 10)) : 1;
  uint32_t chosen = 0;
  int sfd = -1;
  for (uint32_t i = 0; i < kMaxSlot && !chosen; ++i) {
    // Goes once round all slots from the hint: a hint of 7 tries 7 to 4095, then 1 to 6. The lock
    // decides, so a wrong hint only costs time.
    uint32_t s = ((next - 1 + i) % kMaxSlot) + 1;
    // O_CLOEXEC matters here: a started program that inherited the descriptor would keep the slot
    // locked after this process ended.
    int fd = ::open(slot_lock_path(dir, s).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      chosen = s;
      sfd = fd;
    } else {
      ::close(fd);
    }
  }
  if (chosen) {
    // The next search starts behind the chosen slot, with 4095 followed by 1, so a slot just freed
    // is not the first to be reused.
    std::string v = std::to_string(chosen % kMaxSlot + 1);
    if (::ftruncate(tfd, 0) == 0 && ::pwrite(tfd, v.data(), v.size(), 0) < 0) {
      // the counter is only a hint; a failed write leaves the old one
    }
    // Whether the slot is in use is told by the lock, not by this number; slot_alive does not read
    // it.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(sfd, 0) == 0 && ::pwrite(sfd, pid.data(), pid.size(), 0) < 0) {
    }
  }
  ::flock(tfd, LOCK_UN);
  ::close(tfd);
  if (!chosen) return 0;
  // The server socket: a stale one of a dead process of the same slot goes first.
  std::string path = socket_path(dir, chosen);
  sockaddr_un a;
  if (!fill_addr(a, path)) {
    ::close(sfd);
    return 0;
  }
  ::unlink(path.c_str());
  int lfd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The mask applies while bind creates the socket file, so it is never open to other users, even
  // before the chmod. It is process-wide and is put back at once.
  mode_t old = ::umask(0077);
  bool bound = lfd >= 0 && ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::umask(old);
  if (!bound || ::listen(lfd, 64) != 0) {
    if (lfd >= 0) ::close(lfd);
    ::close(sfd);
    return 0;
  }
  ::chmod(path.c_str(), 0600);
  g_slot_fd = sfd;
  g_listen_fd = lfd;
  std::thread(accept_loop, lfd).detach();
  // Published last, with release order, so a thread that sees the slot also sees a listening
  // server. Each failure above closes the lock file, which frees the slot again.
  g_slot.store(chosen, std::memory_order_release);
  // The system's suspend and resume reach the windows as power broadcasts.
  platform::kernel::subscribe_power([](platform::kernel::PowerEvent e) {
    WPARAM event = e == platform::kernel::PowerEvent::Suspend ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND;
    for (uint32_t h : local_top_level()) {
      ULONG_PTR r;
      // Windows are told one after another, each with at most 5000 ms to answer, so one that hangs
      // delays the rest but does not block them for good.
      SendMessageTimeout(hwnd_of(h), WM_POWERBROADCAST, event, 0, SMTO_NORMAL, 5000, &r);
    }
  });
  return chosen;
}

// Lists the other processes by their lock files. The files stay behind when a process dies, so
// each is tested with slot_alive as well.
std::vector<uint32_t> live_slots() {
  std::vector<uint32_t> out;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    unsigned s = 0;
    char tail[8] = {0};
    // Requiring both fields and the exact ending keeps out sockets, the name table and slots.lock,
    // which has no dash.
    if (std::sscanf(e->d_name, "slot-%u.%7s", &s, tail) == 2 && std::strcmp(tail, "lock") == 0 && s >= 1 &&
        s <= kMaxSlot && s != my_slot() && slot_alive(dir, s))
      out.push_back(s);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

bool remote_post(uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  auto p = connect_peer(slot_of(h));
  if (!p) return false;
  wire::Frame f;
  f.kind = wire::kPost;
  f.hwnd = h;
  f.msg = msg;
  f.wparam = w;
  f.lparam = l;
  if (!peer_write(p, f)) return false;
  // A post is not answered: a window that is gone is found when its process says so; a
  // live process that no longer has the window drops it.
  return true;
}

uint64_t remote_request(uint32_t slot, wire::Frame f, std::function<void(const Reply&)> done) {
  auto p = connect_peer(slot);
  Reply fail;
  fail.error = ERROR_INVALID_WINDOW_HANDLE;
  if (!p) {
    done(fail);
    return 0;
  }
  // Ids are shared by all connections, so each request in the process has its own.
  uint64_t id = g_next_id.fetch_add(1);
  f.id = id;
  {
    std::lock_guard g(p->pmu);
    if (p->dead) {
      done(fail);
      return 0;
    }
    // Entered before the frame is written, because the reply may arrive before the write returns.
    p->pending[id] = std::move(done);
  }
  if (!peer_write(p, f)) {
    std::function<void(const Reply&)> d;
    {
      std::lock_guard g(p->pmu);
      auto it = p->pending.find(id);
      // The reader may have failed this request already when the connection broke; whoever finds
      // the entry runs the callback, so it runs once.
      if (it != p->pending.end()) {
        d = std::move(it->second);
        p->pending.erase(it);
      }
    }
    if (d) d(fail);
  }
  return id;
}

// Does not open a connection. A reply that comes later finds no entry and is dropped, but a
// callback already taken from the table may still run.
void remote_cancel(uint32_t slot, uint64_t id) {
  std::shared_ptr<PeerConn> p;
  {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(slot);
    if (it == peers().map.end()) return;
    p = it->second;
  }
  std::lock_guard g(p->pmu);
  p->pending.erase(id);
}

// Turns a request into a blocking call on the calling thread. The caller must not hold its queue's
// mutex, because a request that fails at once runs the callback right here, and that locks it.
Reply remote_query(uint32_t slot, wire::Op op, uint32_t h, int64_t arg, std::string s1, std::string s2,
                   UINT timeout_ms) {
  auto me = my_queue();
  // Shared with the callback, so one that runs after a timeout still writes to live memory.
  auto reply = std::make_shared<Reply>();
  wire::Frame f;
  f.kind = wire::kQuery;
  f.msg = op;
  f.hwnd = h;
  f.lparam = arg;
  f.s1 = std::move(s1);
  f.s2 = std::move(s2);
  uint64_t id = remote_request(slot, std::move(f), [me, reply](const Reply& r) {
    std::lock_guard lk(me->m);
    bool was = reply->ready;
    *reply = r;
    (void)was;
    // Set after the copy, which overwrites this flag with the sender's value; the notification
    // then wakes wait_reply.
    reply->ready = true;
    me->notify_locked();
  });
  if (!wait_reply(me, reply, deadline_after(timeout_ms))) {
    remote_cancel(slot, id);
    Reply r;
    r.error = ERROR_TIMEOUT;
    return r;
  }
  std::lock_guard lk(me->m);
  return *reply;
}

// ---- Registered names ----
namespace {
std::mutex g_names_mu;
std::map<std::string, UINT> g_names;  // lower-case name -> number
}  // namespace

// Gives a name the same number in each process that uses this directory, regardless of ASCII case.
// Returns 0 on failure. The process's own table answers repeated calls; otherwise the file is read
// under an exclusive lock, and the name is appended if it is new.
UINT register_name(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = platform::text::to_lower_ascii(name);
  // A newline would split the entry into two lines and shift the numbers of the names after it.
  if (key.size() > 255 || key.find('\n') != std::string::npos || key.find('\0') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard g(g_names_mu);
  if (auto it = g_names.find(key); it != g_names.end()) return it->second;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return 0;
  // One line per name, in order of first registration: line n is number 0xC000 + n.
  int fd = ::open((dir + "/names").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ::flock(fd, LOCK_EX);
  std::string all;
  char buf[8192];
  ssize_t r;
  off_t off = 0;
  while ((r = ::pread(fd, buf, sizeof buf, off)) > 0) {
    all.append(buf, static_cast<size_t>(r));
    off += r;
  }
  UINT number = 0;
  UINT line = 0;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) break;  // a torn last line is ignored and overwritten
    std::string entry = all.substr(pos, nl - pos);
    UINT num = 0xC000 + line;
    // Each line read is remembered, so names registered by other processes up to now need no
    // further file access.
    g_names[entry] = num;
    if (entry == key) number = num;
    ++line;
    pos = nl + 1;
  }
  if (!number) {
    if (0xC000 + line > 0xFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      std::string entry = key + "\n";
      // Written where the complete lines end, over a torn rest if there is one. Only a full write
      // yields a number.
      if (::pwrite(fd, entry.data(), entry.size(), static_cast<off_t>(pos)) == static_cast<ssize_t>(entry.size())) {
        number = 0xC000 + line;
        g_names[key] = number;
        // Cuts off what a longer torn line may have left behind the new entry.
        if (::ftruncate(fd, static_cast<off_t>(pos + entry.size())) != 0) {
        }
      }
    }
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return number;
}

}  // namespace platform::ui::detail
