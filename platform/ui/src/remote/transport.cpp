// Frames over Unix-domain stream sockets: the serving side (one thread and epoll for
// every connection, non-blocking sockets, answers queued per connection) and the calling
// side's connections (one per calling thread, read by that thread).
#include "remote/transport.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/log.h"
#include "platform/ui/test_hooks.h"

namespace platform::ui::remote {

namespace {

constexpr const char* kTag = "ui";
// EPOLLOUT stays out of the resting set, because a socket with room would wake the loop without
// end; Link::send adds it and write_more takes it away again.
constexpr uint32_t kLinkEvents = EPOLLIN | EPOLLRDHUP;

// A failed credentials lookup counts as a refusal. Both sides ask: accept_all about a client,
// Connection::open about the server it reached.
bool peer_uid_allowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
         platform::ui::peer_allowed(cred.uid);
}

// The length a frame's prefix announces; 0 when it is not one we accept.
uint32_t frame_length(const uint8_t* p) {
  uint32_t len;
  // Copied because p can point at any offset of a receive buffer, with no alignment for a
  // uint32_t. The value is in host byte order, as encode writes it, and does not count the prefix
  // itself.
  std::memcpy(&len, p, 4);
  if (len == 0 || len > wire::kMaxBody) {
    platform::log_debug(kTag, "frame of %u bytes refused; connection closed", len);
    return 0;
  }
  return len;
}

// The frame of a body, or nothing (logged) when it is malformed.
std::optional<wire::Frame> parse(const uint8_t* body, uint32_t len) {
  auto f = wire::decode(body, len);
  if (!f) platform::log_debug(kTag, "malformed frame of %u bytes dropped", len);
  return f;
}

}  // namespace

// ---- The serving side ----

class Server {
 public:
  Server(platform::UniqueFd listen_fd, platform::UniqueFd epoll_fd, FrameHandler* handler)
      : listen_(std::move(listen_fd)), epoll_(std::move(epoll_fd)), handler_(handler) {}

  // The descriptors are level-triggered, so whatever one pass leaves unread is reported again by
  // the next epoll_wait.
  void run() {
    epoll_event events[64];
    for (;;) {
      int n = ::epoll_wait(epoll_.get(), events, 64, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        platform::log_error(kTag, "window server stopped: %s", std::strerror(errno));
        return;
      }
      for (int i = 0; i < n; ++i) {
        int fd = events[i].data.fd;
        if (fd == listen_.get()) {
          accept_all();
          continue;
        }
        auto it = links_.find(fd);
        if (it == links_.end()) continue;  // closed by an earlier event of this round
        // close_link erases the map's reference; this copy keeps the Link valid until the event is
        // done with.
        std::shared_ptr<Link> link = it->second.link;
        uint32_t ev = events[i].events;
        if (ev & EPOLLOUT) write_more(*link);
        // Hang-ups and errors go this way too: recv then returns 0 or an error, which leads to
        // close_link.
        if (ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) read_more(link);
      }
    }
  }

 private:
  // The entry owns the descriptor, the Link knows only its number. Other threads may hold the Link
  // after the entry is gone, and dropped_ tells them to leave that number alone.
  struct Entry {
    platform::UniqueFd fd;
    std::shared_ptr<Link> link;
  };

  void accept_all() {
    for (;;) {
      platform::UniqueFd fd(
          ::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none waiting (or nothing to be done about it now)
      }
      // Checked after accepting, so that the excess connection is closed by fd's destructor; left
      // in the queue, it would keep the listening socket readable and wake the loop again.
      if (links_.size() >= kMaxConnections) {
        platform::log_debug(kTag, "connection refused: %zu connections already", links_.size());
        continue;
      }
      if (!peer_uid_allowed(fd.get())) {
        platform::log_debug(kTag, "connection from another user refused");
        continue;
      }
      auto link = std::make_shared<Link>(fd.get(), epoll_.get());
      epoll_event ev{};
      ev.events = kLinkEvents;
      ev.data.fd = fd.get();
      if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd.get(), &ev) != 0) continue;
      // Taken before the move: argument evaluation order is unspecified, so fd.get() inside the
      // emplace call could see an already emptied fd.
      int key = fd.get();
      links_.emplace(key, Entry{std::move(fd), std::move(link)});
    }
  }

  void close_link(int fd) {
    auto it = links_.find(fd);
    if (it == links_.end()) return;
    {
      // after this no other thread touches the descriptor
      std::lock_guard g(it->second.link->mu_);
      // The kernel may give the same number to the next accepted connection; without the flag a
      // late Link::send would write into that one.
      it->second.link->dropped_ = true;
    }
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    links_.erase(it);  // closes it
  }

  // A failed write only shuts the socket down. Closing is left to read_more, which meets the end
  // of the stream.
  void write_more(Link& link) {
    std::lock_guard g(link.mu_);
    if (link.dropped_) return;
    if (!link.flush_locked()) {
      link.dropped_ = true;
      ::shutdown(link.fd_, SHUT_RDWR);
      return;
    }
    if (link.out_pos_ == link.out_.size() && link.want_write_) {
      link.want_write_ = false;
      epoll_event ev{};
      ev.events = kLinkEvents;
      ev.data.fd = link.fd_;
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, link.fd_, &ev);
    }
  }

  // Reads what has come, hands over every whole frame; closes the connection at its end,
  // on an error, on a frame over the limit, or once it was dropped.
  void read_more(const std::shared_ptr<Link>& link) {
    const int fd = link->fd_;
    auto& in = link->in_;
    for (int reads = 0; reads < 16; ++reads) {  // then other connections get their turn
      if (in.size() - link->in_end_ < 4096) {
        size_t want = std::max<size_t>(in.size() * 2, 16384);
        // A leftover partial frame is shorter than 4 + kMaxBody, so even at this cap more than
        // 4096 bytes are free. recv therefore never gets an empty buffer, whose result of 0 would
        // pass for the peer's end.
        in.resize(std::min<size_t>(want, 4 + wire::kMaxBody + 4096));
      }
      ssize_t r = ::recv(fd, in.data() + link->in_end_, in.size() - link->in_end_, MSG_DONTWAIT);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (r <= 0) return close_link(fd);
      link->in_end_ += static_cast<size_t>(r);
      size_t pos = 0;
      // One read may hold part of a frame or several. With bodies of 100 bytes a frame takes 104:
      // 90 bytes wait for the next recv, 250 give two frames and leave 42.
      while (link->in_end_ - pos >= 4) {
        uint32_t len = frame_length(in.data() + pos);
        if (!len) return close_link(fd);
        if (link->in_end_ - pos < 4 + static_cast<size_t>(len)) break;
        if (auto f = parse(in.data() + pos + 4, len)) handler_->on_frame(*f, link);
        // Malformed bodies are stepped over as well: their length was valid, so the next frame
        // starts here.
        pos += 4 + len;
      }
      std::memmove(in.data(), in.data() + pos, link->in_end_ - pos);
      link->in_end_ -= pos;
      // The handler or another thread may have dropped the link meanwhile. The lock ends before
      // close_link, which takes the same mutex.
      bool dropped;
      {
        std::lock_guard g(link->mu_);
        dropped = link->dropped_;
      }
      if (dropped) return close_link(fd);
      // a connection that waits for nothing keeps no large buffer
      if (link->in_end_ == 0 && in.size() > 65536) {
        in.clear();
        in.shrink_to_fit();
      }
    }
  }

  platform::UniqueFd listen_;
  platform::UniqueFd epoll_;
  FrameHandler* handler_;
  std::unordered_map<int, Entry> links_;  // the serving thread only
};

// The caller holds mu_. A full socket is no failure: the rest stays in out_ and the result is
// true. On false the caller marks the link dropped and shuts it down.
bool Link::flush_locked() {
  while (out_pos_ < out_.size()) {
    // a descriptor goes with the first byte of its frame; no write runs past the next one
    size_t end = out_.size();
    int with = -1;
    if (!fds_.empty()) {
      // With descriptors at offsets 0 and 100, the first write covers bytes 0 to 99 and takes the
      // first descriptor. If only 60 bytes go out, that descriptor is sent already, and bytes 60
      // to 99 follow without one.
      if (fds_.front().first == out_pos_) {
        with = fds_.front().second->get();
        if (fds_.size() > 1) end = fds_[1].first;
      } else {
        end = fds_.front().first;
      }
    }
    ssize_t n;
    if (with >= 0) {
      iovec iov{out_.data() + out_pos_, end - out_pos_};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
      msghdr m{};
      m.msg_iov = &iov;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&m);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &with, sizeof(int));
      n = ::sendmsg(fd_, &m, MSG_DONTWAIT | MSG_NOSIGNAL);
      // Popped only once a byte has gone out; after EAGAIN or EINTR the descriptor is still queued
      // for the same byte.
      if (n > 0) fds_.pop_front();
    } else {
      n = ::send(fd_, out_.data() + out_pos_, end - out_pos_, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    if (n > 0) {
      out_pos_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  if (out_pos_ == out_.size()) {
    out_.clear();
    out_pos_ = 0;
  } else if (out_pos_ > 65536) {
    // Cutting only past 64 KiB saves moving the queue after every partial write. Offsets count
    // from the start of out_ and shift with it: after 70000 sent bytes, a descriptor at 90000 is
    // at 20000.
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(out_pos_));
    for (auto& pending : fds_) pending.first -= out_pos_;
    out_pos_ = 0;
  }
  return true;
}

bool Link::send(const wire::Frame& f) {
  auto bytes = wire::encode(f);
  // A frame over encode's limits is refused alone; the link stays open.
  if (bytes.empty()) return false;
  std::lock_guard g(mu_);
  if (dropped_) return false;
  // Only unsent bytes count: 300000 in out_ with 60000 sent leave 240000, and a further frame of
  // 30000 passes the limit of 262144.
  if (out_.size() - out_pos_ + bytes.size() > kMaxUnsent) {
    platform::log_debug(kTag, "a peer that does not read its answers is dropped");
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    return false;
  }
  // Must come before the insert, while out_.size() is still the offset of this frame's first byte.
  // The shared pointer keeps the descriptor open until it is sent.
  if (f.fd && *f.fd) fds_.emplace_back(out_.size(), f.fd);
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  if (want_write_) return true;  // the serving thread writes the rest when the peer reads
  if (!flush_locked()) {
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    return false;
  }
  if (out_pos_ < out_.size()) {
    want_write_ = true;
    epoll_event ev{};
    ev.events = kLinkEvents | EPOLLOUT;
    ev.data.fd = fd_;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd_, &ev);
  }
  return true;
}

bool Link::begin_request() {
  // fetch_add returns the earlier count, so 0 to 63 pass and a request that finds 64 waiting drops
  // the peer.
  if (outstanding_.fetch_add(1) < kMaxOutstanding) return true;
  platform::log_debug(kTag, "a peer with %zu requests waiting is dropped", kMaxOutstanding);
  drop();
  return false;
}

void Link::finish_request() { outstanding_.fetch_sub(1); }

// Shutting down wakes the serving thread but keeps the number reserved until that thread closes
// it. Frames already received may still reach the handler first.
void Link::drop() {
  std::lock_guard g(mu_);
  if (dropped_) return;
  dropped_ = true;
  ::shutdown(fd_, SHUT_RDWR);
}

void serve(platform::UniqueFd listen_fd, FrameHandler* handler) {
  platform::UniqueFd ep(::epoll_create1(EPOLL_CLOEXEC));
  if (!ep) {
    platform::log_error(kTag, "window server not started: %s", std::strerror(errno));
    return;
  }
  // accept_all accepts until nothing is waiting; on a blocking socket that last call would hold up
  // every connection.
  int flags = ::fcntl(listen_fd.get(), F_GETFL);
  ::fcntl(listen_fd.get(), F_SETFL, flags | O_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listen_fd.get();
  ::epoll_ctl(ep.get(), EPOLL_CTL_ADD, listen_fd.get(), &ev);
  // the server lives as long as the process: its thread may outlive main
  auto* server = new Server(std::move(listen_fd), std::move(ep), handler);
  std::thread([server] { server->run(); }).detach();
}

// ---- The calling side ----

namespace {

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;  // a time-out too: the server does not read
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

std::shared_ptr<Connection> Connection::open(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Strictly less, to leave room for the terminating zero copied below.
  if (path.size() >= sizeof a.sun_path) return nullptr;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return nullptr;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    return nullptr;  // nobody serves it
  if (!peer_uid_allowed(fd.get())) {
    platform::log_debug(kTag, "server %s belongs to another user; not used", path.c_str());
    return nullptr;
  }
  // 5000 ms become 5 s and 0 µs. Reads need no limit, since they use MSG_DONTWAIT.
  timeval tv{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return std::shared_ptr<Connection>(new Connection(std::move(fd)));
}

bool Connection::post(const wire::Frame& f) {
  if (!alive_) return false;
  auto bytes = wire::encode(f);
  // Nothing has been written yet, so an oversized frame fails without ending the connection.
  if (bytes.empty()) return false;
  if (write_all(fd_.get(), bytes.data(), bytes.size())) return true;
  // a frame cut short spoils the stream: the connection ends here
  alive_ = false;
  return false;
}

uint64_t Connection::request(wire::Frame f) {
  // Ids start at 1, which leaves 0 free to report failure.
  uint64_t id = next_id_++;
  f.id = id;
  if (!post(f)) return 0;
  // Registering after the write loses no answer, because the same thread does the reading later.
  waiting_.emplace(id, std::nullopt);
  return id;
}

void Connection::read_available() {
  for (bool more = true; alive_ && more;) {
    if (in_.size() - in_end_ < 4096) {
      size_t want = std::max<size_t>(in_.size() * 2, 16384);
      in_.resize(std::min<size_t>(want, 4 + wire::kMaxBody + 4096));
    }
    iovec iov{in_.data() + in_end_, in_.size() - in_end_};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t r = ::recvmsg(fd_.get(), &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    take_descriptors(m);
    if (r <= 0) {
      alive_ = false;
      return;
    }
    // a read that did not fill the room took all there was: no second call to learn so
    more = static_cast<size_t>(r) == in_.size() - in_end_;
    in_end_ += static_cast<size_t>(r);
    size_t pos = 0;
    while (in_end_ - pos >= 4) {
      uint32_t len = frame_length(in_.data() + pos);
      if (!len) {
        alive_ = false;
        return;
      }
      if (in_end_ - pos < 4 + static_cast<size_t>(len)) break;
      if (auto f = parse(in_.data() + pos + 4, len); f && f->kind == wire::kReply) {
        // Claimed even when the request was forgotten; otherwise the descriptor would stay in
        // front and go to the next reply that carries one.
        if (f->carries_fd && !fds_in_.empty()) {
          f->fd = std::make_shared<platform::UniqueFd>(std::move(fds_in_.front()));
          fds_in_.pop_front();
        }
        auto it = waiting_.find(f->id);
        if (it != waiting_.end()) it->second = std::move(*f);  // else: given up on, dropped
      }
      pos += 4 + len;
    }
    std::memmove(in_.data(), in_.data() + pos, in_end_ - pos);
    in_end_ -= pos;
  }
}

void Connection::take_descriptors(msghdr& m) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len includes the header, so CMSG_LEN(0) is taken off before counting the descriptors.
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      platform::UniqueFd held(fd);
      if (fds_in_.size() < kMaxHeldFds) fds_in_.push_back(std::move(held));  // else closed here
    }
  }
  if (m.msg_flags & MSG_CTRUNC) platform::log_debug(kTag, "descriptors beyond room were closed");
}

// Empty for an unknown id as well as for an answer still to come. alive_ plays no part, so answers
// read before the connection ended can still be taken.
std::optional<wire::Frame> Connection::take(uint64_t id) {
  auto it = waiting_.find(id);
  if (it == waiting_.end() || !it->second) return std::nullopt;
  std::optional<wire::Frame> f = std::move(it->second);
  waiting_.erase(it);
  return f;
}

}  // namespace platform::ui::remote
