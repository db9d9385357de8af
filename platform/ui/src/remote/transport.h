// The socket transport of the window layer: whole frames over Unix-domain stream
// connections, the serving side's connections and the calling side's connections with
// their request/reply matching. It moves frames and knows no window: what a frame means
// is the business of the FrameHandler above it.
//
// Limits that keep one peer from hurting a server: at most kMaxConnections connections
// (more are closed at once), frames of at most wire::kMaxBody bytes (a longer one closes
// its connection), at most kMaxOutstanding requests of one connection waiting for their
// answer, at most kMaxUnsent bytes of answers a peer has not read (a peer that lets more
// pile up is dropped). Nothing a peer does blocks the thread that answers it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fd.h"
#include "remote/wire.h"

struct msghdr;

namespace platform::ui::remote {

constexpr size_t kMaxConnections = 128;
constexpr size_t kMaxOutstanding = 64;
constexpr size_t kMaxUnsent = 256 * 1024;

// One connection as the serving side sees it. Frames written to it go out whole and in
// order, whichever thread writes them, and the writer never waits for the peer. A frame
// with a descriptor (a reply's `fd`) sends it with the frame's first byte.
class Link {
 public:
  Link(int fd, int epoll_fd) : fd_(fd), epoll_fd_(epoll_fd) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  // Queues the frame and writes what the socket takes now; false once the connection is
  // closed. A peer that leaves more than kMaxUnsent bytes unread is dropped.
  bool send(const wire::Frame& f);
  // A request starts waiting for its answer; false (and the peer is dropped) when it
  // already has kMaxOutstanding waiting. Every request that started is finished once.
  bool begin_request();
  void finish_request();
  // Drops the connection (the serving thread closes it).
  void drop();

 private:
  friend class Server;
  bool flush_locked();  // writes what the socket takes; false when the connection failed

  const int fd_;  // owned by the Server
  const int epoll_fd_;
  std::mutex mu_;  // guards out_, out_pos_, fds_, dropped_, want_write_
  std::vector<uint8_t> out_;
  size_t out_pos_ = 0;
  // Descriptors to go out with the byte of out_ at their offset (a frame's first byte).
  std::deque<std::pair<size_t, std::shared_ptr<platform::UniqueFd>>> fds_;
  bool dropped_ = false;
  bool want_write_ = false;
  std::atomic<size_t> outstanding_{0};
  // read side: the serving thread only
  std::vector<uint8_t> in_;
  size_t in_end_ = 0;
};

// What the serving side does with each frame that arrives; called on the serving thread,
// one frame at a time. It must not wait for anything.
class FrameHandler {
 public:
  virtual ~FrameHandler() = default;
  virtual void on_frame(wire::Frame& frame, const std::shared_ptr<Link>& from) = 0;
};

// Serves the listening socket on a thread of its own: accepts connections from peers that
// `platform::ui::peer_allowed` admits and hands their frames to `handler` (which lives as
// long as the process).
void serve(platform::UniqueFd listen_fd, FrameHandler* handler);

// A connection of one thread to the server of another process. Only the thread that opened
// it uses it: it writes its requests and, while it waits, reads their answers itself (no
// other thread hands them over). Answers may come in another order than their requests (a
// nested send is answered first); each is kept until its request takes it. Writing waits
// at most kSendTimeoutMs for a server that does not read; then the connection is given up.
class Connection {
 public:
  static constexpr int kSendTimeoutMs = 5000;
  // Connects to the server at `path`; nullptr when nobody serves it or it belongs to
  // another user.
  static std::shared_ptr<Connection> open(const std::string& path);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The descriptor that becomes readable when an answer (or the end) arrives.
  int fd() const { return fd_.get(); }
  // False once the connection failed or the server closed it.
  bool alive() const { return alive_; }
  // Writes a request (its id is set here); the id, or 0 when the connection failed.
  uint64_t request(wire::Frame f);
  // Writes a frame that is not answered; false when the connection failed.
  bool post(const wire::Frame& f);
  // Reads whatever has arrived, without waiting (the connection ends on a frame that
  // is not one).
  void read_available();
  // The answer to request `id`, once it has arrived.
  std::optional<wire::Frame> take(uint64_t id);
  // A request no longer waited for: its answer is dropped when it comes.
  void forget(uint64_t id) { waiting_.erase(id); }

  // Descriptors received and not yet claimed by a frame; more are closed at once.
  static constexpr size_t kMaxHeldFds = 8;

 private:
  explicit Connection(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  void take_descriptors(msghdr& m);

  platform::UniqueFd fd_;
  bool alive_ = true;
  // Descriptors that came with the stream, in order: each frame that carries one takes
  // the first (it came with that frame's first byte, or earlier).
  std::deque<platform::UniqueFd> fds_in_;
  std::vector<uint8_t> in_;
  size_t in_end_ = 0;
  std::unordered_map<uint64_t, std::optional<wire::Frame>>
      waiting_;  // by id; the answer once it came
  uint64_t next_id_ = 1;
};

}  // namespace platform::ui::remote
