/*
 * Maps COM-style port names to device paths kept in the registry, then drives the chosen tty
 * through termios and poll. An open SerialPort has a device descriptor and an eventfd, both
 * guarded by mu_. Waiting and writing borrow the two through enter and give them back through
 * leave, so they can block in poll without holding mu_. close marks the port as closing, signals
 * the eventfd and lets the borrowers leave before it closes either descriptor.
 */
#include "platform/kernel/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/clock.h"
#include "platform/registry.h"

namespace platform::kernel {

namespace {

// "com1" -> "COM1"; empty when not a port name.
std::string port_name(std::string_view port) {
  // Room for three letters and one to three digits: "com12" becomes "COM12", while "COM" and
  // "COM1234" are refused.
  if (port.size() < 4 || port.size() > 6) return {};
  std::string out;
  for (char c : port) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.compare(0, 3, "COM") != 0) return {};
  for (size_t i = 3; i < out.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(out[i]))) return {};
  return out;
}

// Zero marks a rate that is not listed. set_baud must test for it, because B0 asks a tty to hang
// up.
speed_t speed_of(DWORD baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

}  // namespace

// A malformed name, a missing key and an absent or empty value all give nullopt, which open
// reports as ERROR_FILE_NOT_FOUND.
std::optional<std::string> serial_device_path(std::string_view port) {
  std::string name = port_name(port);
  if (name.empty()) return std::nullopt;
  auto key = platform::registry::Key::open(HKEY_LOCAL_MACHINE, kSerialPortsKey);
  if (!key) return std::nullopt;
  auto v = key.get_string(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

bool set_serial_device_path(std::string_view port, const std::string& device) {
  std::string name = port_name(port);
  if (name.empty()) return false;
  auto key = platform::registry::Key::create(HKEY_LOCAL_MACHINE, kSerialPortsKey);
  return key && key.set_string(name, device) == ERROR_SUCCESS;
}

SerialPort::~SerialPort() { close(); }

DWORD SerialPort::open(std::string_view port) {
  std::lock_guard g(mu_);
  // This also refuses a port that is still closing, since fd_ stays set until close has finished.
  if (fd_ >= 0) return ERROR_INVALID_HANDLE;
  auto device = serial_device_path(port);
  if (!device) return ERROR_FILE_NOT_FOUND;
  // O_NONBLOCK keeps the open from waiting for a carrier and gives read and write the EAGAIN they
  // rely on. O_CLOEXEC keeps the descriptor, and the lock taken on it, out of programs started
  // later.
  int fd = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EBUSY ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  // The lock belongs to this one opening of the device, so a second SerialPort in the same process
  // is refused just like another process. It is advisory and stops only those who take it too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return ERROR_INVALID_PARAMETER;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // With the bits cleared above this gives 8 data bits, no parity and one stop bit. CLOCAL makes
  // the tty ignore the carrier line.
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK);
  // With both at zero a read takes what is there and never waits for more.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return ERROR_INVALID_PARAMETER;
  }
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // The members are set last, so every failure above has only local descriptors to close and
  // leaves the object closed.
  fd_ = fd;
  wake_fd_ = wake;
  return ERROR_SUCCESS;
}

bool SerialPort::is_open() {
  std::lock_guard g(mu_);
  return fd_ >= 0 && !closing_;
}

bool SerialPort::set_baud(DWORD baud) {
  std::lock_guard g(mu_);
  speed_t s = speed_of(baud);
  termios t{};
  // The current settings are fetched first so that only the speed changes.
  if (fd_ < 0 || !s || tcgetattr(fd_, &t) != 0) return false;
  cfsetispeed(&t, s);
  cfsetospeed(&t, s);
  return tcsetattr(fd_, TCSANOW, &t) == 0;
}

void SerialPort::set_modem_lines(bool dtr, bool rts) {
  std::lock_guard g(mu_);
  if (fd_ < 0) return;
  // The two masks complement each other: dtr on and rts off gives up = DTR and down = RTS. Other
  // modem lines stay as they are.
  int up = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int down = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  // A pty refuses both: that is no reason to fail the port.
  if (up) (void)ioctl(fd_, TIOCMBIS, &up);
  if (down) (void)ioctl(fd_, TIOCMBIC, &down);
}

bool SerialPort::purge(bool input, bool output) {
  std::lock_guard g(mu_);
  if (fd_ < 0) return false;
  // Asking for neither direction gives -1, which counts as success without a flush.
  int what = input && output ? TCIOFLUSH : input ? TCIFLUSH : output ? TCOFLUSH : -1;
  return what < 0 || tcflush(fd_, what) == 0;
}

DWORD SerialPort::bytes_waiting() {
  std::lock_guard g(mu_);
  int n = 0;
  if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<DWORD>(n);
}

// The count rises under the same lock that checks closing_, so close either sees this borrower or
// has already turned it away. Each success needs exactly one leave, or close waits forever.
bool SerialPort::enter(int& fd, int& wake) {
  std::lock_guard g(mu_);
  if (fd_ < 0 || closing_) return false;
  ++users_;
  fd = fd_;
  wake = wake_fd_;
  return true;
}

void SerialPort::leave() {
  std::lock_guard g(mu_);
  --users_;
  // Notifying with mu_ held keeps close from finishing, and cv_ from being destroyed, before the
  // call is done.
  cv_.notify_all();
}

SerialPort::Wake SerialPort::wait_for_data(DWORD timeout_ms) {
  int fd, wake;
  if (!enter(fd, wake)) return Wake::Closed;
  Wake result = Wake::TimedOut;
  const uint64_t deadline =
      platform::RealClock().now_ms() + (timeout_ms == INFINITE ? 0 : timeout_ms);
  for (;;) {
    int wait = -1;
    if (timeout_ms != INFINITE) {
      // The remainder is worked out anew on each pass, so a signal does not restart the time-out:
      // 500 ms interrupted after 200 polls for another 300.
      uint64_t now = platform::RealClock().now_ms();
      if (now >= deadline) break;
      wait = static_cast<int>(deadline - now);
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    int r = poll(fds, 2, wait);
    if (r < 0 && errno == EINTR) continue;
    // Nothing reads the eventfd, so the single write in close stays visible to every thread in
    // poll.
    if (r < 0 || fds[1].revents) {
      result = Wake::Closed;
      break;
    }
    int waiting = 0;
    bool hung_up = fds[0].revents & (POLLHUP | POLLERR | POLLNVAL);
    // A hung-up tty can report POLLIN with nothing left to read, so the byte count decides. With 5
    // bytes unread the result is Data; once they are read it is Closed.
    if ((fds[0].revents & POLLIN) &&
        (!hung_up || (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0))) {
      result = Wake::Data;
      break;
    }
    if (hung_up) {
      result = Wake::Closed;  // the device went away (what it sent first is read first)
      break;
    }
    if (r == 0) break;
  }
  leave();
  return result;
}

long SerialPort::read(void* buffer, size_t n) {
  std::lock_guard g(mu_);
  if (fd_ < 0 || closing_) return -1;
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    // Zero means nothing has arrived yet; -1 means the port is closed or failed.
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

bool SerialPort::write(const void* data, size_t n, DWORD timeout_ms, size_t* written) {
  size_t done = 0;
  if (written) *written = 0;
  int fd, wake;
  if (!enter(fd, wake)) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  const uint64_t deadline =
      platform::RealClock().now_ms() + (timeout_ms == INFINITE ? 0 : timeout_ms);
  bool ok = true;
  while (done < n) {
    // Writing comes before the deadline check, so even a zero time-out sends what the device
    // accepts at once.
    ssize_t w = ::write(fd, p + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) {
      ok = false;
      break;
    }
    int wait = -1;
    if (timeout_ms != INFINITE) {
      uint64_t now = platform::RealClock().now_ms();
      if (now >= deadline) {
        ok = false;
        break;
      }
      wait = static_cast<int>(deadline - now);
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    int r = poll(fds, 2, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
      ok = false;
      break;
    }
  }
  leave();
  // Partial progress is reported on failure too: 100 of 300 bytes sent by the deadline gives false
  // with *written at 100.
  if (written) *written = done;
  return ok && done == n;
}

bool SerialPort::drain() {
  std::lock_guard g(mu_);
  return fd_ >= 0 && tcdrain(fd_) == 0;
}

void SerialPort::close() {
  std::unique_lock lk(mu_);
  if (fd_ < 0 || closing_) return;
  closing_ = true;
  uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
  // The wait releases mu_, which leave needs to count down. Closing earlier could let the kernel
  // reuse a descriptor number that a borrower is still polling.
  cv_.wait(lk, [&] { return users_ == 0; });
  ::close(fd_);  // drops the flock too
  ::close(wake_fd_);
  fd_ = wake_fd_ = -1;
  closing_ = false;
}

}  // namespace platform::kernel
