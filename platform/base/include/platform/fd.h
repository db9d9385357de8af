// An owned file descriptor: closed once, by whoever holds it last; and the opening of
// files that come from outside (a disc, a peer, the user), which must be plain files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

// Opens `path` for reading and keeps it only when it is a regular file. The open itself
// never blocks (a named pipe without a writer, a device): anything but a regular file is
// refused with ENODEV (EISDIR for a folder), and a file larger than `max_bytes` with
// EFBIG. On failure the descriptor is invalid and `*error` (when given) holds the errno
// value; on success `*size` (when given) holds the file's size.
UniqueFd open_regular_file(const std::filesystem::path& path, uint64_t max_bytes = UINT64_MAX,
                           int* error = nullptr, uint64_t* size = nullptr);

// Reads the whole of a regular file of at most `max_bytes` (see open_regular_file; a file
// that grows past the limit while it is read is refused with EFBIG too).
std::optional<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes,
                                             int* error = nullptr);

}  // namespace platform
