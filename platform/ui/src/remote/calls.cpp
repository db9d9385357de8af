// The calling side: this thread's connections to the servers of other processes, and the
// wait for an answer. The thread that asks reads its own answer from its connection while
// it serves the messages sent to it, so no other thread hands the answer over.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <memory>
#include <unordered_map>

#include "messages/messages.h"
#include "platform/clock.h"
#include "remote/live_windows.h"
#include "remote/operations.h"
#include "remote/remote.h"
#include "remote/transport.h"

namespace platform::ui::detail {

namespace {

// The calling thread's connection to one process, and that process's table of live
// windows once a post needed it.
struct PeerLink {
  std::shared_ptr<remote::Connection> connection;
  std::shared_ptr<LiveView> live;
  // Posts written without an answer since the last answered one: the peer may not have
  // queued them yet, so the lengths its table shows may not count them.
  size_t unanswered = 0;
};

// At most this many posts go unanswered in a row on one connection: what a poster has in
// flight stays small whatever the table shows.
constexpr size_t kUnansweredPosts = 1024;

// The calling thread's connections, by slot (closed when the thread ends).
thread_local std::unordered_map<uint32_t, PeerLink> tl_connections;

PeerLink* link_to(uint32_t slot) {
  if (slot == 0 || slot > kMaxSlot) return nullptr;
  auto& link = tl_connections[slot];
  if (link.connection && link.connection->alive()) return &link;
  std::string dir = platform::ui::runtime_dir();
  link.connection = dir.empty() ? nullptr : remote::Connection::open(socket_path(dir, slot));
  link.live = nullptr;  // another process may serve the slot now
  link.unanswered = 0;
  return link.connection ? &link : nullptr;
}

std::shared_ptr<remote::Connection> connection_to(uint32_t slot) {
  PeerLink* link = link_to(slot);
  return link ? link->connection : nullptr;
}

Reply reply_of(const wire::Frame* f, DWORD failure = ERROR_INVALID_WINDOW_HANDLE) {
  Reply r;
  if (!f) {
    r.error = failure;
    return r;
  }
  r.ok = f->ok;
  r.value = f->lparam;
  r.error = f->error;
  r.text = f->s1;
  r.list = f->list;
  r.fd = f->fd;
  return r;
}

uint64_t steady_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// How the wait for an answer ends: at a time of the platform clock, serving the messages
// sent to this thread meanwhile (sends and operations); or, for an answer the serving
// thread gives at once (a post), after a real-time bound, serving nothing.
struct Wait {
  uint64_t deadline;  // UINT64_MAX: none
  bool serve;
};

// The answer to request `id` of `c`; a failed answer when the connection ends, ERROR_TIMEOUT
// at the deadline.
Reply await_answer(const std::shared_ptr<remote::Connection>& c, uint64_t id, Wait wait) {
  auto q = my_queue();
  // A virtual clock moves between the waits; a real one is waited on directly.
  const bool real_clock = dynamic_cast<platform::RealClock*>(&platform::clock()) != nullptr;
  for (;;) {
    if (wait.serve)
      while (serve_one_sent(*q)) {
      }
    if (auto answer = c->take(id)) return reply_of(&*answer);
    if (!c->alive()) return reply_of(nullptr);
    int timeout = -1;
    if (wait.deadline != UINT64_MAX) {
      uint64_t now = wait.serve ? platform::clock().now_ms() : steady_ms();
      if (now >= wait.deadline) {
        c->forget(id);
        return reply_of(nullptr, ERROR_TIMEOUT);
      }
      uint64_t left = wait.deadline - now;
      timeout =
          (!wait.serve || real_clock) ? static_cast<int>(std::min<uint64_t>(left, INT_MAX)) : 2;
    }
    pollfd fds[2] = {{c->fd(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (wait.serve) {
      std::lock_guard lk(q->m);
      if (!q->sent.empty()) continue;
      if (!q->wake) q->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
      q->socket_waiter = true;
      fds[1].fd = q->wake.get();
    }
    ::poll(fds, wait.serve ? 2 : 1, timeout);
    if (wait.serve) {
      std::lock_guard lk(q->m);
      q->socket_waiter = false;
      uint64_t count;
      if (fds[1].revents && ::read(q->wake.get(), &count, sizeof count) < 0) {
        // taken by a nested wait already
      }
    }
    if (fds[0].revents) c->read_available();
  }
}

wire::Frame frame_of(wire::Kind kind, uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  wire::Frame f;
  f.kind = kind;
  f.hwnd = h;
  f.msg = msg;
  f.wparam = w;
  f.lparam = l;
  return f;
}

}  // namespace

DWORD remote_post(uint32_t h, UINT msg, WPARAM w, LPARAM l) {
  PeerLink* link = link_to(slot_of(h));
  if (!link) return ERROR_INVALID_WINDOW_HANDLE;
  auto& c = link->connection;
  if (!link->live) {
    // The process's table of live windows, asked for once per connection. Its serving
    // thread answers at once, without any window thread: the wait serves nothing (a post
    // runs no handler of this thread) and is bounded in real time.
    uint64_t id = c->request(frame_of(wire::kQuery, 0, static_cast<UINT>(Op::kLiveTable), 0, 0));
    if (!id) return ERROR_INVALID_WINDOW_HANDLE;
    Reply r = await_answer(c, id, Wait{steady_ms() + remote::Connection::kSendTimeoutMs, false});
    if (r.ok && r.fd && *r.fd) link->live = LiveView::map(r.fd->get());
    if (!link->live) return r.error ? r.error : ERROR_INVALID_WINDOW_HANDLE;
  }
  // A window that is not alive now is refused here. While its queue has room for this post
  // and for those this thread wrote unanswered since, the frame is written without waiting
  // (a process that ends before it reads it loses it with its queue); otherwise the post is
  // answered, and a full queue refuses it as one of this process would.
  const LiveView::Target target = link->live->target(h);
  if (!target.live) return ERROR_INVALID_WINDOW_HANDLE;
  wire::Frame f = frame_of(wire::kPost, h, msg, w, l);
  if (target.length_known && link->unanswered < kUnansweredPosts &&
      target.length + link->unanswered < kPostQuota) {
    if (!c->post(std::move(f))) return ERROR_INVALID_WINDOW_HANDLE;
    ++link->unanswered;
    return 0;
  }
  uint64_t id = c->request(std::move(f));
  if (!id) return ERROR_INVALID_WINDOW_HANDLE;
  Reply r = await_answer(c, id, Wait{steady_ms() + remote::Connection::kSendTimeoutMs, false});
  if (r.ok) {
    link->unanswered = 0;  // the peer took every frame written before the answer
    return 0;
  }
  // a peer that does not answer in time, or that went, is taken for gone
  if (r.error == ERROR_TIMEOUT || !c->alive()) return ERROR_INVALID_WINDOW_HANDLE;
  link->unanswered = 0;
  return r.error;
}

bool remote_broadcast(uint32_t slot, UINT msg, WPARAM w, LPARAM l) {
  auto c = connection_to(slot);
  return c && c->post(frame_of(wire::kBroadcast, 0, msg, w, l));
}

Reply remote_send(uint32_t h, UINT msg, WPARAM w, LPARAM l, std::vector<uint8_t> blob,
                  uint64_t deadline) {
  auto c = connection_to(slot_of(h));
  if (!c) return reply_of(nullptr);
  wire::Frame f = frame_of(wire::kSend, h, msg, w, l);
  f.blob = std::move(blob);
  uint64_t id = c->request(std::move(f));
  if (!id) return reply_of(nullptr);
  return await_answer(c, id, Wait{deadline, true});
}

Reply remote_operation(uint32_t slot, uint32_t op, uint32_t h, int64_t arg, const std::string& s1,
                       const std::string& s2, UINT timeout_ms) {
  auto c = connection_to(slot);
  if (!c) return reply_of(nullptr);
  wire::Frame f = frame_of(wire::kQuery, h, op, 0, arg);
  f.s1 = s1;
  f.s2 = s2;
  uint64_t id = c->request(std::move(f));
  if (!id) return reply_of(nullptr);
  return await_answer(c, id, Wait{deadline_after(timeout_ms), true});
}

}  // namespace platform::ui::detail
