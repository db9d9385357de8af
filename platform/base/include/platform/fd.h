// An owned file descriptor: closed once, by whoever holds it last.
#pragma once

namespace platform {

// Closes `fd` (nothing for a negative one) and ignores a failure, which is logged at
// debug level: nothing can be done about a failed close, and it is never retried (on
// Linux the descriptor is gone even when close reports EINTR).
void close_quietly(int fd);

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  // Hands the descriptor over without closing it.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor (quietly) and holds `fd` instead.
  void reset(int fd = -1) noexcept {
    const int old = fd_;
    fd_ = fd;
    if (old >= 0 && old != fd) close_quietly(old);
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
