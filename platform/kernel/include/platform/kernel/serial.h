// Serial ports "COM1".."COM4".
//
// A port name maps to a device path by a registry setting: HKEY_LOCAL_MACHINE
// "Software\Zentaro\Serial ports", value "COM1" (REG_SZ) = "/dev/ttyUSB0" (or a pty
// slave in tests). The port is opened exclusively (a second open fails with
// ERROR_ACCESS_DENIED), raw, 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control of any kind, no character translation. Modem-line changes that the device
// refuses (a pty has no modem lines) are ignored.
//
// Reading is either event-driven (wait_for_data, which close() from another thread
// wakes at once) or polling (read, which never blocks). Waits on the device run in real
// time: they wait for hardware, not for the suite's clock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform::kernel {

constexpr const char* kSerialPortsKey = "Software\\Zentaro\\Serial ports";

// The device path set for "COMn" (case-insensitive), or nullopt.
std::optional<std::string> serial_device_path(std::string_view port);
// Sets it (the installation step or a test); false when the registry refuses.
bool set_serial_device_path(std::string_view port, const std::string& device);

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND (no setting, no device),
  // ERROR_ACCESS_DENIED (open elsewhere), ERROR_INVALID_PARAMETER (not a terminal), or
  // ERROR_INVALID_HANDLE when this port is open already.
  DWORD open(std::string_view port);
  bool is_open();
  // Sets the line speed (9600 on open); false when the device refuses.
  bool set_baud(DWORD baud);
  // Raises or drops DTR and RTS; a device without modem lines is not an error.
  void set_modem_lines(bool dtr, bool rts);
  // Drops what waits to be read and/or what waits to be sent.
  bool purge(bool input, bool output);
  // Bytes received and not yet read.
  DWORD bytes_waiting();

  enum class Wake { Data, Closed, TimedOut };
  // Blocks until bytes wait to be read, the port is closed (here or by the device
  // going away) or `timeout_ms` passes (INFINITE: no limit).
  Wake wait_for_data(DWORD timeout_ms);
  // Takes up to `n` bytes that wait now; 0 when none; -1 when the port is closed.
  long read(void* buffer, size_t n);
  // Writes every byte within `timeout_ms`; false on time-out or error, with `written`
  // (may be null) telling how many went out.
  bool write(const void* data, size_t n, DWORD timeout_ms, size_t* written = nullptr);
  // Waits until everything written has been sent.
  bool drain();
  // Closes the port; a thread in wait_for_data wakes with Closed.
  void close();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int fd_ = -1;
  int wake_fd_ = -1;
  int users_ = 0;  // threads inside a wait or write
  bool closing_ = false;
  // Borrows the descriptors for a blocking call; false when closed or closing.
  bool enter(int& fd, int& wake);
  void leave();
};

}  // namespace platform::kernel
