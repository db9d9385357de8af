// Which windows of a process are alive, and how full their threads' queues are, readable by
// other processes without asking it: a sealed memory file that the owning process writes and
// hands, read-only, to the processes that post to its windows. It holds, for each window
// index, the number of the queue of the window's thread (0: no window there), and for each
// queue number the count of messages posted to that queue and not yet taken. A post checks
// both and writes its frame without waiting for an answer while the queue has room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/fd.h"

namespace platform::ui::detail {

// This process: a number for a new thread queue (0 when all are taken: posts to its windows
// then always ask), and its release when the queue ends.
uint32_t take_queue_number();
void release_queue_number(uint32_t number);
// This process: the count of messages posted to queue `number` (0: none) and not yet taken.
void publish_queue_length(uint32_t number, size_t length);
// This process: window `h` (of this process) is alive from now on, its thread's queue
// numbered `queue`; or no longer.
void mark_window_live(uint32_t h, uint32_t queue);
void mark_window_gone(uint32_t h);
// A read-only descriptor of this process's table, for another process; null on failure.
std::shared_ptr<platform::UniqueFd> live_table_descriptor();

// Another process's table, mapped read-only from the descriptor it gave.
class LiveView {
 public:
  struct Target {
    bool live = false;
    bool length_known = false;
    size_t length = 0;  // posted to the window's thread and not yet taken
  };
  // The view of a descriptor; nullptr when it is not a sealed table of the right size.
  static std::shared_ptr<LiveView> map(int fd);
  ~LiveView();
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;
  // Whether the window of handle `h` (whatever its slot) is alive in that process, and how
  // many posts wait in its thread's queue.
  Target target(uint32_t h) const;

 private:
  explicit LiveView(const uint8_t* base) : base_(base) {}
  const uint8_t* base_;
};

}  // namespace platform::ui::detail
