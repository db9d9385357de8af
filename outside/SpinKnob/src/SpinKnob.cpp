// SpinKnob stand-in: one reader per process on the dial's serial port, open while any
// window has the dial open; each step the dial sends is posted to the window opened last.
#include "outside/SpinKnob.h"

#include <algorithm>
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

struct Opened {
  DWORD handle;
  HWND window;
};

class Dial {
 public:
  // Stops the reader before the library's code goes away, also when a program frees the
  // library without closing its handles.
  ~Dial() { Stop(); }

  DWORD Open(HWND window) {
    if (!window || !IsWindow(window)) return 0;
    std::lock_guard lk(mu_);
    if (!port_ && !Start()) return 0;
    const DWORD handle = next_++;
    opened_.push_back({handle, window});
    return handle;
  }

  BOOL Close(DWORD handle) {
    Reader last;
    {
      std::lock_guard lk(mu_);
      auto it = std::find_if(opened_.begin(), opened_.end(),
                             [&](const Opened& o) { return o.handle == handle; });
      if (it == opened_.end()) return FALSE;
      opened_.erase(it);
      if (opened_.empty()) last = TakeReader();
    }
    last.Stop();
    return TRUE;
  }

 private:
  // With mu_ held.
  bool Start() {
    std::optional<std::string> name;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      name =
          platform::registry::Key::open(hive, "Software\\Kova Corporation\\Shared Info\\SpinKnob")
              .get_string("port");
      if (name) break;
    }
    if (!name || name->empty()) return false;
    auto port = std::make_unique<platform::kernel::SerialPort>();
    if (port->open(*name) != ERROR_SUCCESS) return false;
    port_ = std::move(port);
    reader_ = std::thread([this, p = port_.get()] { Read(p); });
    return true;
  }

  // The port and its reading thread, taken out of the dial so that they can be stopped
  // without the lock (the reader takes it for every step).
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
    const UINT message = RegisterWindowMessageA(kSpinKnobMessage);
    for (;;) {
      if (port->wait_for_data(INFINITE) == platform::kernel::SerialPort::Wake::Closed) return;
      char bytes[64];
      const long n = port->read(bytes, sizeof bytes);
      if (n < 0) return;
      for (long i = 0; i < n; ++i) {
        const WPARAM step = bytes[i] == 'R'   ? kSpinKnobForward
                            : bytes[i] == 'L' ? kSpinKnobBackward
                            : bytes[i] == 'P' ? kSpinKnobPush
                                              : 0;
        if (!step) continue;
        std::lock_guard lk(mu_);
        if (!opened_.empty()) PostMessageA(opened_.back().window, message, step, 0);
      }
    }
  }

  std::mutex mu_;
  std::vector<Opened> opened_;
  DWORD next_ = 1;
  std::unique_ptr<platform::kernel::SerialPort> port_;
  std::thread reader_;
};

Dial g_dial;

}  // namespace

extern "C" {

DWORD WkOpenSpinKnob(HWND window, DWORD /*flags*/, const SpinKnobLabels* /*labels*/) {
  return g_dial.Open(window);
}

BOOL WkCloseSpinKnob(DWORD handle) { return g_dial.Close(handle); }
}
