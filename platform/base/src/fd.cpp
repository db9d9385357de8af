#include "platform/fd.h"

#include <unistd.h>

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

}  // namespace platform
