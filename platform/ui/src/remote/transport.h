// The socket transport of the window layer: whole frames over Unix-domain stream
// connections, the server's accepting side and the calling side's connections with their
// request/reply matching. It moves frames and knows no window: what a frame means is the
// business of the FrameHandler above it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "remote/wire.h"

namespace platform::ui::remote {

// One connection as the serving side sees it: frames written to it go out whole and in
// order, whichever thread writes them.
class Link {
 public:
  explicit Link(int fd) : fd_(fd) {}
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  // False once the connection is closed.
  bool send(const wire::Frame& f);
  void close();

 private:
  std::mutex mu_;  // guards fd_ (writes and closing)
  int fd_;
};

// What the serving side does with each frame that arrives; called on the thread of the
// connection the frame came on, one frame at a time per connection.
class FrameHandler {
 public:
  virtual ~FrameHandler() = default;
  virtual void on_frame(wire::Frame& frame, const std::shared_ptr<Link>& from) = 0;
};

// Accepts connections on the listening socket from peers that `platform::ui::peer_allowed`
// admits, and hands their frames to `handler` (which lives as long as the process).
void serve(int listen_fd, FrameHandler* handler);

// A connection to the server of another process: posts (no answer) and requests
// (answered by a kReply frame of the same id).
class Channel {
 public:
  // The reply, or nullptr when none will come (the connection failed or closed).
  using Done = std::function<void(const wire::Frame* reply)>;
  // Connects to the server at `path`; nullptr when nobody serves it or it belongs to
  // another user. `on_close` runs once when the connection ends.
  static std::shared_ptr<Channel> open(const std::string& path, std::function<void()> on_close);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool post(const wire::Frame& f);
  // Sends a request; `done` runs once, on the connection's reader thread or (on a failure
  // at once) on the calling thread. The request id (0 when it failed at once).
  uint64_t request(wire::Frame f, Done done);
  // Forgets a request; its answer, if it comes, is dropped.
  void cancel(uint64_t id);

 private:
  explicit Channel(int fd) : fd_(fd) {}
  void read_loop(std::function<void()> on_close);
  void fail_all();

  int fd_;
  std::mutex write_mu_;  // serialises whole frames on fd_
  std::mutex pending_mu_;  // guards pending_ and dead_
  std::map<uint64_t, Done> pending_;
  bool dead_ = false;
};

}  // namespace platform::ui::remote
