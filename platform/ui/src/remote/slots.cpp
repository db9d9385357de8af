// This process's slot among the processes of one ZENTARO_HOME and its window server; the
// live slots of the others and the connections to them; posts and sends carried there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/fd.h"
#include "platform/home.h"
#include "messages/messages.h"
#include "platform/kernel/power.h"
#include "remote/remote.h"
#include "remote/transport.h"

namespace platform::ui {

std::string runtime_dir() {
  auto run = platform::home_subdir("run") / "ui";
  if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return run.string();
}

bool peer_allowed(uint32_t peer_uid) { return peer_uid == static_cast<uint32_t>(::geteuid()); }

uint32_t process_slot() { return detail::my_slot(); }

}  // namespace platform::ui

namespace platform::ui::detail {

namespace {

std::string socket_path(const std::string& dir, uint32_t slot) { return dir + "/p" + std::to_string(slot) + ".sock"; }
std::string slot_lock_path(const std::string& dir, uint32_t slot) {
  return dir + "/slot-" + std::to_string(slot) + ".lock";
}

std::mutex g_slot_mu;  // serialises ensure_slot
std::atomic<uint32_t> g_slot{0};
platform::UniqueFd g_slot_lock;  // holds the slot for the life of the process

// Connections to other processes, by slot. Reader threads outlive main: never destroyed.
struct Peers {
  std::mutex mu;  // guards map
  std::map<uint32_t, std::shared_ptr<remote::Channel>> map;
};
Peers& peers() {
  static Peers* p = new Peers;
  return *p;
}

std::shared_ptr<remote::Channel> channel_to(uint32_t slot) {
  if (slot == 0 || slot > kMaxSlot) return nullptr;
  {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(slot);
    if (it != peers().map.end()) return it->second;
  }
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return nullptr;
  auto self = std::make_shared<std::weak_ptr<remote::Channel>>();
  auto c = remote::Channel::open(socket_path(dir, slot), [slot, self] {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(slot);
    if (it != peers().map.end() && it->second == self->lock()) peers().map.erase(it);
  });
  if (!c) return nullptr;  // no process serves that slot
  *self = c;
  std::lock_guard g(peers().mu);
  auto [it, added] = peers().map.emplace(slot, c);
  return it->second;  // another thread's connection when it got there first
}

bool slot_alive(const std::string& dir, uint32_t slot) {
  platform::UniqueFd fd(::open(slot_lock_path(dir, slot).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  // closing it also drops a lock taken just now
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

Reply reply_of(const wire::Frame* f) {
  Reply r;
  if (!f) {
    r.error = ERROR_INVALID_WINDOW_HANDLE;
    return r;
  }
  r.ok = f->ok;
  r.value = f->lparam;
  r.error = f->error;
  r.text = f->s1;
  r.list = f->list;
  return r;
}

}  // namespace

uint32_t my_slot() { return g_slot.load(std::memory_order_acquire); }

uint32_t ensure_slot() {
  if (uint32_t s = my_slot()) return s;
  std::lock_guard g(g_slot_mu);
  if (uint32_t s = my_slot()) return s;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return 0;
  // The table lock serialises the choice; a slot is held by an exclusive lock on its
  // file for the life of the process (the system drops it when the process dies).
  platform::UniqueFd table(::open((dir + "/slots.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!table) return 0;
  ::flock(table.get(), LOCK_EX);
  char buf[32] = {0};
  ssize_t n = ::pread(table.get(), buf, sizeof buf - 1, 0);
  uint32_t next = n > 0 ? static_cast<uint32_t>(std::strtoul(buf, nullptr, 10)) : 1;
  uint32_t chosen = 0;
  platform::UniqueFd held;
  for (uint32_t i = 0; i < kMaxSlot && !chosen; ++i) {
    uint32_t s = ((next - 1 + i) % kMaxSlot) + 1;
    platform::UniqueFd fd(::open(slot_lock_path(dir, s).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      chosen = s;
      held = std::move(fd);
    }
  }
  if (chosen) {
    std::string v = std::to_string(chosen % kMaxSlot + 1);
    if (::ftruncate(table.get(), 0) == 0 && ::pwrite(table.get(), v.data(), v.size(), 0) < 0) {
      // the counter is only a hint; a failed write leaves the old one
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(held.get(), 0) == 0 && ::pwrite(held.get(), pid.data(), pid.size(), 0) < 0) {
    }
  }
  ::flock(table.get(), LOCK_UN);
  table.reset();
  if (!chosen) return 0;
  // The server socket: a stale one of a dead process of the same slot goes first.
  std::string path = socket_path(dir, chosen);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return 0;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  mode_t old = ::umask(0077);
  bool bound = listener && ::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::umask(old);
  if (!bound || ::listen(listener.get(), 64) != 0) return 0;
  ::chmod(path.c_str(), 0600);
  g_slot_lock = std::move(held);
  remote::serve(std::move(listener), &window_server());
  g_slot.store(chosen, std::memory_order_release);
  // The system's suspend and resume reach the windows as power broadcasts.
  platform::kernel::subscribe_power([](platform::kernel::PowerEvent e) {
    WPARAM event = e == platform::kernel::PowerEvent::Suspend ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND;
    for (uint32_t h : local_top_level()) {
      ULONG_PTR r;
      SendMessageTimeout(hwnd_of(h), WM_POWERBROADCAST, event, 0, SMTO_NORMAL, 5000, &r);
    }
  });
  return chosen;
}

std::vector<uint32_t> live_slots() {
  std::vector<uint32_t> out;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    unsigned s = 0;
    char tail[8] = {0};
    if (std::sscanf(e->d_name, "slot-%u.%7s", &s, tail) == 2 && std::strcmp(tail, "lock") == 0 && s >= 1 &&
        s <= kMaxSlot && s != my_slot() && slot_alive(dir, s))
      out.push_back(s);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

DWORD remote_post(uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  auto c = channel_to(slot_of(h));
  if (!c) return ERROR_INVALID_WINDOW_HANDLE;
  wire::Frame f;
  f.kind = wire::kPost;
  f.hwnd = h;
  f.msg = msg;
  f.wparam = w;
  f.lparam = l;
  // The serving thread answers at once (queued, or why not), without any window thread:
  // the wait serves nothing and is bounded in real time.
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Reply answer;
  };
  auto wait = std::make_shared<Wait>();
  uint64_t id = c->request(std::move(f), [wait](const wire::Frame* a) {
    std::lock_guard g(wait->m);
    wait->answer = reply_of(a);
    wait->done = true;
    wait->cv.notify_all();
  });
  std::unique_lock lk(wait->m);
  if (!wait->cv.wait_for(lk, std::chrono::milliseconds(remote::Channel::kSendTimeoutMs), [&] { return wait->done; })) {
    lk.unlock();
    c->cancel(id);
    return ERROR_TIMEOUT;
  }
  return wait->answer.ok ? 0 : (wait->answer.error ? wait->answer.error : ERROR_INVALID_WINDOW_HANDLE);
}

bool remote_broadcast(uint32_t slot, UINT msg, WPARAM w, LPARAM l) {
  auto c = channel_to(slot);
  if (!c) return false;
  wire::Frame f;
  f.kind = wire::kBroadcast;
  f.msg = msg;
  f.wparam = w;
  f.lparam = l;
  return c->post(f);
}

uint64_t remote_send(uint32_t h, UINT msg, WPARAM w, LPARAM l, const std::vector<uint8_t>* blob,
                     std::function<void(const Reply&)> done) {
  auto c = channel_to(slot_of(h));
  if (!c) {
    done(reply_of(nullptr));
    return 0;
  }
  wire::Frame f;
  f.kind = wire::kSend;
  f.hwnd = h;
  f.msg = msg;
  f.wparam = w;
  f.lparam = l;
  if (blob) f.blob = *blob;
  return c->request(std::move(f), [done = std::move(done)](const wire::Frame* reply) { done(reply_of(reply)); });
}

void remote_cancel(uint32_t slot, uint64_t id) {
  std::shared_ptr<remote::Channel> c;
  {
    std::lock_guard g(peers().mu);
    auto it = peers().map.find(slot);
    if (it == peers().map.end()) return;
    c = it->second;
  }
  c->cancel(id);
}

Reply remote_operation(uint32_t slot, uint32_t op, uint32_t h, int64_t arg, const std::string& s1,
                       const std::string& s2, UINT timeout_ms) {
  auto me = my_queue();
  auto reply = std::make_shared<Reply>();
  auto c = channel_to(slot);
  if (!c) return reply_of(nullptr);
  wire::Frame f;
  f.kind = wire::kQuery;
  f.msg = op;
  f.hwnd = h;
  f.lparam = arg;
  f.s1 = s1;
  f.s2 = s2;
  uint64_t id = c->request(std::move(f), [me, reply](const wire::Frame* answer) {
    Reply r = reply_of(answer);
    std::lock_guard lk(me->m);
    *reply = std::move(r);
    reply->ready = true;
    me->notify_locked();
  });
  if (!wait_reply(me, reply, deadline_after(timeout_ms))) {
    c->cancel(id);
    Reply r;
    r.error = ERROR_TIMEOUT;
    return r;
  }
  std::lock_guard lk(me->m);
  return *reply;
}

}  // namespace platform::ui::detail
