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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "remote/wire.h"

namespace platform::ui::remote {

constexpr size_t kMaxConnections = 128;
constexpr size_t kMaxOutstanding = 64;
constexpr size_t kMaxUnsent = 256 * 1024;

// One connection as the serving side sees it. Frames written to it go out whole and in
// order, whichever thread writes them, and the writer never waits for the peer.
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
  std::mutex mu_;  // guards out_, out_pos_, dropped_, want_write_
  std::vector<uint8_t> out_;
  size_t out_pos_ = 0;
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

// A connection to the server of another process: requests answered by a kReply frame of
// the same id, and broadcasts (not answered). Writing waits at most kSendTimeoutMs for a
// server that does not read; then the connection is given up.
class Channel {
 public:
  static constexpr int kSendTimeoutMs = 5000;
  // The reply, or nullptr when none will come (the connection failed or closed).
  using Done = std::function<void(const wire::Frame* reply)>;
  // Connects to the server at `path`; nullptr when nobody serves it or it belongs to
  // another user. `on_close` runs once when the connection ends.
  static std::shared_ptr<Channel> open(const std::string& path, std::function<void()> on_close);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // A frame that is not answered; false when the connection failed.
  bool post(const wire::Frame& f);
  // Sends a request; `done` runs once, on the connection's reader thread or (on a failure
  // at once) on the calling thread. The request id (0 when it failed at once).
  uint64_t request(wire::Frame f, Done done);
  // Forgets a request; its answer, if it comes, is dropped.
  void cancel(uint64_t id);

 private:
  explicit Channel(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  void read_loop(std::function<void()> on_close);
  void fail_all();

  platform::UniqueFd fd_;
  std::mutex write_mu_;    // serialises whole frames on fd_
  std::mutex pending_mu_;  // guards pending_ and dead_
  std::map<uint64_t, Done> pending_;
  bool dead_ = false;
};

}  // namespace platform::ui::remote
