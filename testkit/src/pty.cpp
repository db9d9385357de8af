/*
 * Opens a pseudo-terminal pair and lets the caller exchange bytes over the master side with a
 * program that opens the slave path. The constructor makes the master non-blocking, and both write
 * and read rely on this: they try first and call poll when nothing moves.
 */
#include "testkit/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testkit {

PtyPair::PtyPair() {
  master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  const int m = master_.get();
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) throw std::runtime_error("no pty");
  char name[128];
  if (ptsname_r(m, name, sizeof name) != 0) throw std::runtime_error("no pty name");
  slave_path_ = name;
  // Holding the slave open keeps the raw settings alive and spares the master read errors while no
  // other program has it open.
  slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_) throw std::runtime_error("cannot open pty slave");
  termios t{};
  tcgetattr(slave_.get(), &t);
  cfmakeraw(&t);
  tcsetattr(slave_.get(), TCSANOW, &t);
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
}

bool PtyPair::write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(master_.get(), bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{master_.get(), POLLOUT, 0};
    // The 5 seconds apply to each wait, not to the whole write. On false, part of the bytes may
    // already be sent.
    if (poll(&p, 1, 5000) <= 0) return false;
  }
  return true;
}

std::string PtyPair::read(size_t n, int timeout_ms) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (out.size() < n) {
    char buf[4096];
    ssize_t got = ::read(master_.get(), buf, std::min(sizeof buf, n - out.size()));
    if (got > 0) {
      out.append(buf, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // The deadline covers the whole call, so trickling bytes do not extend it. What arrived by
    // then is returned, even if shorter than n.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_.get(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
  }
  return out;
}

void PtyPair::close_master() { master_.reset(); }

}  // namespace testkit
