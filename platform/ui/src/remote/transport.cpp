// Frames over Unix-domain stream sockets: the accepting side (a reader thread per
// connection) and the calling side's connections (a reader thread each, for the replies).
#include "remote/transport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ui/test_hooks.h"
#include "remote/log.h"

namespace platform::ui::detail {

bool debug_enabled() {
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
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "[ui %d] %s\n", static_cast<int>(::getpid()), buf);
}

}  // namespace platform::ui::detail

namespace platform::ui::remote {

namespace {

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
    if (len == 0 || len > wire::kMaxBody) {
      detail::debug_log("frame of %u bytes refused; connection closed", len);
      return -1;
    }
    if (!fill(4 + static_cast<size_t>(len))) return -1;
    auto f = wire::decode(buf_.data() + pos_ + 4, len);
    pos_ += 4 + len;
    if (!f) {
      detail::debug_log("malformed frame of %u bytes dropped", len);
      return 0;
    }
    out = std::move(*f);
    return 1;
  }

 private:
  bool fill(size_t need) {
    while (end_ - pos_ < need) {
      if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      if (buf_.size() < need) buf_.resize(std::max(need, buf_.size() * 2));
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

bool peer_uid_allowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && platform::ui::peer_allowed(cred.uid);
}

void serve_connection(std::shared_ptr<Link> link, int fd, FrameHandler* handler) {
  FrameReader reader(fd);
  wire::Frame f;
  for (;;) {
    int got = reader.next(f);
    if (got < 0) break;
    if (got > 0) handler->on_frame(f, link);
  }
  link->close();
}

void accept_loop(int lfd, FrameHandler* handler) {
  for (;;) {
    int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!peer_uid_allowed(fd)) {
      detail::debug_log("connection from another user refused");
      ::close(fd);
      continue;
    }
    auto link = std::make_shared<Link>(fd);
    std::thread(serve_connection, link, fd, handler).detach();
  }
}

}  // namespace

Link::~Link() { close(); }

bool Link::send(const wire::Frame& f) {
  auto bytes = wire::encode(f);
  std::lock_guard g(mu_);
  if (fd_ < 0) return false;
  return write_all(fd_, bytes.data(), bytes.size());
}

void Link::close() {
  std::lock_guard g(mu_);
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  fd_ = -1;
}

void serve(int listen_fd, FrameHandler* handler) { std::thread(accept_loop, listen_fd, handler).detach(); }

std::shared_ptr<Channel> Channel::open(const std::string& path, std::function<void()> on_close) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return nullptr;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return nullptr;  // nobody serves that path
  }
  if (!peer_uid_allowed(fd)) {
    detail::debug_log("server %s belongs to another user; not used", path.c_str());
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<Channel> c(new Channel(fd));
  std::thread([c, on_close = std::move(on_close)]() mutable { c->read_loop(std::move(on_close)); }).detach();
  return c;
}

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

bool Channel::post(const wire::Frame& f) {
  auto bytes = wire::encode(f);
  std::lock_guard g(write_mu_);
  return write_all(fd_, bytes.data(), bytes.size());
}

uint64_t Channel::request(wire::Frame f, Done done) {
  static std::atomic<uint64_t> next_id{1};
  uint64_t id = next_id.fetch_add(1);
  f.id = id;
  {
    std::lock_guard g(pending_mu_);
    if (dead_) {
      done(nullptr);
      return 0;
    }
    pending_[id] = std::move(done);
  }
  if (!post(f)) {
    Done d;
    {
      std::lock_guard g(pending_mu_);
      auto it = pending_.find(id);
      if (it != pending_.end()) {
        d = std::move(it->second);
        pending_.erase(it);
      }
    }
    if (d) d(nullptr);
  }
  return id;
}

void Channel::cancel(uint64_t id) {
  std::lock_guard g(pending_mu_);
  pending_.erase(id);
}

void Channel::fail_all() {
  std::map<uint64_t, Done> pending;
  {
    std::lock_guard g(pending_mu_);
    dead_ = true;
    pending.swap(pending_);
  }
  for (auto& [id, done] : pending) done(nullptr);
}

void Channel::read_loop(std::function<void()> on_close) {
  FrameReader reader(fd_);
  wire::Frame f;
  for (;;) {
    int got = reader.next(f);
    if (got < 0) break;
    if (got == 0 || f.kind != wire::kReply) continue;
    Done done;
    {
      std::lock_guard g(pending_mu_);
      auto it = pending_.find(f.id);
      if (it == pending_.end()) continue;  // cancelled
      done = std::move(it->second);
      pending_.erase(it);
    }
    done(&f);
  }
  if (on_close) on_close();
  fail_all();
  std::lock_guard g(write_mu_);
  ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace platform::ui::remote
