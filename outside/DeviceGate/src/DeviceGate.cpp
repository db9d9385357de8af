// DeviceGate stand-in: one reader per process on the receiver's serial port, open while
// any window has the driver open; each key record is posted to the window opened last.
#include "outside/DeviceGate.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Kova Corporation\\NerithZQ\\DeviceGate";

std::atomic<DWORD> g_last_error{kDeviceGateNoError};

DWORD fail(DWORD code) {
  g_last_error = code;
  return 0;
}

struct Opened {
  DWORD handle;
  HWND window;
};

class Receiver {
 public:
  // Stops the reader before the library's code goes away, also when a program frees the
  // library without closing its handles.
  ~Receiver() { Stop(); }

  DWORD Open(HWND window, DWORD type) {
    if (!window || !IsWindow(window) || type < 1 || type > 4) return fail(kDeviceGateBadArgument);
    std::lock_guard lk(mu_);
    if (!port_ && !Start()) return fail(kDeviceGateNoReceiver);
    const DWORD handle = next_++;
    opened_.push_back({handle, window});
    return handle;
  }

  DWORD Close(DWORD handle) {
    Reader last;
    {
      std::lock_guard lk(mu_);
      auto it = std::find_if(opened_.begin(), opened_.end(),
                             [&](const Opened& o) { return o.handle == handle; });
      if (it == opened_.end()) return fail(kDeviceGateBadHandle);
      opened_.erase(it);
      if (opened_.empty()) last = TakeReader();
    }
    last.Stop();
    return 1;
  }

 private:
  // With mu_ held.
  bool Start() {
    std::optional<std::string> name;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      name = platform::registry::Key::open(hive, kSettingsKey).get_string("port");
      if (name) break;
    }
    if (!name || name->empty()) return false;
    auto port = std::make_unique<platform::kernel::SerialPort>();
    if (port->open(*name) != ERROR_SUCCESS) return false;
    port_ = std::move(port);
    reader_ = std::thread([this, p = port_.get()] { Read(p); });
    return true;
  }

  // The port and its reading thread, taken out of the receiver so that they can be
  // stopped without the lock (the reader takes it for every key).
  struct Reader {
    std::unique_ptr<platform::kernel::SerialPort> port;
    std::thread thread;
    void Stop() {
      if (port) port->close();  // wakes the reader
      if (thread.joinable()) thread.join();
    }
  };

  // With mu_ held.
  Reader TakeReader() { return Reader{std::move(port_), std::move(reader_)}; }

  void Stop() {
    Reader r;
    {
      std::lock_guard lk(mu_);
      r = TakeReader();
    }
    r.Stop();
  }

  void Read(platform::kernel::SerialPort* port) {
    const UINT message = RegisterWindowMessageA(kDeviceGateMessage);
    uint8_t record[4];
    size_t held = 0;
    for (;;) {
      if (port->wait_for_data(INFINITE) == platform::kernel::SerialPort::Wake::Closed) return;
      uint8_t bytes[64];
      const long n = port->read(bytes, sizeof bytes);
      if (n < 0) return;
      for (long i = 0; i < n; ++i) {
        record[held++] = bytes[i];
        if (held < 4) continue;
        held = 0;
        const DWORD key = record[0] | (record[1] << 8) | (record[2] << 16) |
                          (static_cast<DWORD>(record[3]) << 24);
        std::lock_guard lk(mu_);
        if (!opened_.empty())
          PostMessageA(opened_.back().window, message, 0, static_cast<LPARAM>(key));
      }
    }
  }

  std::mutex mu_;
  std::vector<Opened> opened_;
  DWORD next_ = 1;
  std::unique_ptr<platform::kernel::SerialPort> port_;
  std::thread reader_;
};

Receiver g_receiver;

}  // namespace

extern "C" {

DWORD QelRCOpenDriver(HWND window, DWORD type, DWORD /*timeout_ms*/) {
  return g_receiver.Open(window, type);
}

DWORD QelRCCloseDriver(DWORD handle) { return g_receiver.Close(handle); }

DWORD QelRCGetLastErrorCode() { return g_last_error; }
}
