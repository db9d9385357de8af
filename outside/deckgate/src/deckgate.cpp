// DeckGate stand-in. The deck hangs on the serial port named by the value "port" of
// "Software\Kova Corporation\NerithZQ\DeckGate" (for example "COM4", mapped to a device
// like any COM port). While the named event "_MCSVR_TesslinkAPI_LOCK_FLAG_EVENT" is set,
// the driver holds the deck and refuses writes to the decks ('G', 'H') with 0x20005.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "outside/DeckGate.h"
#include "platform/kernel.h"
#include "platform/registry.h"

namespace {

constexpr int kOk = 0, kFailed = 1, kLocked = kDeckGateLocked;

std::mutex g_mu;
platform::kernel::SerialPort* g_port = nullptr;

platform::kernel::SerialPort* port() {
  std::lock_guard lk(g_mu);
  return g_port;
}

bool locked() {
  HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, kDeckGateLockFlagEvent);
  if (!e) return false;
  const bool set = WaitForSingleObject(e, 0) == WAIT_OBJECT_0;
  CloseHandle(e);
  return set;
}

}  // namespace

extern "C" {

int QelTesslinkOpen(DWORD /*window*/) {
  std::lock_guard lk(g_mu);
  if (g_port) return kOk;
  // The port's name: the user's setting, else the machine's.
  std::optional<std::string> name;
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    name = platform::registry::Key::open(hive, "Software\\Kova Corporation\\NerithZQ\\DeckGate")
               .get_string("port");
    if (name) break;
  }
  if (!name) return kFailed;
  auto* p = new platform::kernel::SerialPort;
  if (p->open(name->c_str()) != ERROR_SUCCESS) {
    delete p;
    return kFailed;
  }
  g_port = p;
  return kOk;
}

int QelTesslinkClose() {
  std::lock_guard lk(g_mu);
  if (g_port) {
    g_port->close();
    delete g_port;
    g_port = nullptr;
  }
  return kOk;
}

// One frame (0x90 .. 0xFF) into `buffer` (at least 32 bytes) within `timeout_ms`.
int QelTesslinkRead(uint8_t* buffer, DWORD timeout_ms) {
  auto* p = port();
  if (!p) return kFailed;
  int held = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    if (p->bytes_waiting() == 0) {
      if (p->wait_for_data(50) == platform::kernel::SerialPort::Wake::Closed) return kFailed;
      continue;
    }
    uint8_t b;
    if (p->read(&b, 1) != 1) return kFailed;
    if (held == 0 && b != 0x90) continue;
    if (held == 1 && (b < 3 || b > 32)) {
      held = 0;
      continue;
    }
    buffer[held++] = b;
    if (held >= 2 && held == buffer[1]) return kOk;
  }
  return kFailed;
}

int QelTesslinkWrite(const uint8_t* frame, DWORD length) {
  auto* p = port();
  if (!p) return kFailed;
  if (length > 3 && (frame[3] == 0x47 || frame[3] == 0x48) && locked())
    return kLocked;  // the decks only
  return p->write(frame, length, 500) ? kOk : kFailed;
}

int QelTesslinkGetLastErrorCode() { return 0; }
}
