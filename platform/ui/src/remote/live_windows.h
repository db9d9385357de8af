// Which windows of a process are alive, readable by other processes without asking it: one
// bit per window index in a sealed memory file that the owning process writes and hands,
// read-only, to the processes that post to its windows. A post checks the bit and writes its
// frame without waiting for an answer.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/fd.h"

namespace platform::ui::detail {

// This process: window `h` (of this process) is alive from now on, or no longer.
void mark_window_live(uint32_t h, bool live);
// A read-only descriptor of this process's table, for another process; null on failure.
std::shared_ptr<platform::UniqueFd> live_table_descriptor();

// Another process's table, mapped read-only from the descriptor it gave.
class LiveView {
 public:
  // The view of a descriptor; nullptr when it is not a sealed table of the right size.
  static std::shared_ptr<LiveView> map(int fd);
  ~LiveView();
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;
  // Whether the window of handle `h` (whatever its slot) is alive in that process.
  bool live(uint32_t h) const;

 private:
  explicit LiveView(const uint64_t* words) : words_(words) {}
  const uint64_t* words_;
};

}  // namespace platform::ui::detail
