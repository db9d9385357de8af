// Records what the media layer sends to windows, for the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/media/notify.h"

namespace mediatest {

struct Message {
  platform::media::WindowHandle window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  bool operator==(const Message&) const = default;
};

class Recorder {
 public:
  Recorder() {
    platform::media::set_notify_sink(
        [this](platform::media::WindowHandle w, UINT m, WPARAM wp, LPARAM lp) {
          std::lock_guard g(mu_);
          messages_.push_back({w, m, wp, lp});
          cv_.notify_all();
        });
    platform::media::set_device_change_sink([this](const platform::media::DeviceChange& c) {
      std::lock_guard g(mu_);
      changes_.push_back(c);
    });
  }
  ~Recorder() {
    platform::media::set_notify_sink(nullptr);
    platform::media::set_device_change_sink(nullptr);
  }
  // Waits (real time, at most 5 s) until at least n messages arrived; a copy of them.
  std::vector<Message> wait_for(size_t n) {
    std::unique_lock l(mu_);
    cv_.wait_for(l, std::chrono::seconds(5), [&] { return messages_.size() >= n; });
    return messages_;
  }
  std::vector<Message> messages() {
    std::lock_guard g(mu_);
    return messages_;
  }
  std::vector<platform::media::DeviceChange> changes() {
    std::lock_guard g(mu_);
    return changes_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
  std::vector<platform::media::DeviceChange> changes_;
};

}  // namespace mediatest
