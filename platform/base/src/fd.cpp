/*
 * Opens and reads regular files up to a size limit, reporting failures as errno values through an
 * optional pointer. read_regular_file gets its descriptor and starting size from
 * open_regular_file, then reads until the end of the file, even if the file has changed its length
 * since.
 */
#include "platform/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/log.h"

namespace platform {

void close_quietly(int fd) {
  if (fd < 0) return;
  if (::close(fd) != 0) {
    const int e = errno;
    log_debug("close", "descriptor %d: %s", fd, std::strerror(e));
  }
}

UniqueFd open_regular_file(const std::filesystem::path& path, uint64_t max_bytes, int* error,
                           uint64_t* size) {
  auto fail = [&](int e) {
    if (error) *error = e;
    return UniqueFd();
  };
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return fail(errno);
  struct stat st {};
  // Checks the opened descriptor, not the path, so the answer holds even if the path is replaced
  // meanwhile.
  if (::fstat(fd.get(), &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return fail(ENODEV);
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return fail(EFBIG);
  // Reads of a regular file never wait anyway; the flag only mattered for the open.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  if (error) *error = 0;
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes,
                                             int* error) {
  uint64_t size = 0;
  UniqueFd fd = open_regular_file(path, max_bytes, error, &size);
  if (!fd) return std::nullopt;
  std::string out;
  out.resize(static_cast<size_t>(size));
  size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      // At the size it had when opened: it may have grown since.
      char more = 0;
      // A one-byte probe tells the end of the file from growth without enlarging the buffer first.
      const ssize_t n = ::read(fd.get(), &more, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (error) *error = errno;
        return std::nullopt;
      }
      if (n == 0) break;
      if (have >= max_bytes) {
        if (error) *error = EFBIG;
        return std::nullopt;
      }
      // Here have < max_bytes, so the new size leaves room for at least the probed byte: 1000
      // bytes grow to 5596 if the limit allows.
      out.resize(static_cast<size_t>(std::min<uint64_t>(max_bytes, have + 4096 + have / 2)));
      out[have++] = more;
      continue;
    }
    const ssize_t n = ::read(fd.get(), out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno;
      return std::nullopt;
    }
    // The file became shorter; the final resize drops the unread rest.
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  out.resize(have);
  return out;
}

}  // namespace platform
