// The direct transport: the serial port opened by this process.
#include <cstring>

#include "devicelink/BusFrames.h"
#include "devicelink/Comm.h"
#include "platform/clock.h"

namespace bus = devicelink::bus;

struct CDirectComm::Port {
  platform::kernel::SerialPort serial;
};

CDirectComm::CDirectComm() : m_port(new Port), m_nextWrite(platform::clock().now_ms()) {}

// The monitor thread reads through m_port, so Close has to end that thread before the port object
// is deleted.
CDirectComm::~CDirectComm() {
  Close();
  delete m_port;
}

void* CDirectComm::PortHandle() { return m_openMarker.load() ? &m_port->serial : nullptr; }

// Opening the port that is already open changes nothing; another name closes the old port first.
// The open marker is set last, so a failed opening leaves the transport closed.
int CDirectComm::Open(CString port, CCommCtrl* owner) {
  if (m_openMarker.load()) {
    if (port == m_portName) return 0;
    Close();
  }
  m_owner = owner;
  if (m_port->serial.open(port.c_str()) != ERROR_SUCCESS) return bus::kPortNotOpened;
  if (!m_port->serial.set_baud(9600)) {
    m_port->serial.close();
    return bus::kSettingsRefused;
  }
  m_port->serial.set_modem_lines(true, true);
  Sleep(100);
  m_portName = port;
  m_openMarker = 1;
  return 0;
}

// Keeps at least 100 ms between the end of one write and the start of the next: after a write that
// ended at 5000, a call at 5030 sleeps 70 ms. The length comes from the frame's second byte, and
// the reply is not filled.
int CDirectComm::Write(unsigned char* frame, unsigned char*) {
  if (!m_openMarker.load()) return bus::kPortNotOpened;
  if (!frame) return bus::kWriteFailed;
  const uint64_t now = platform::clock().now_ms();
  if (now < m_nextWrite) Sleep(static_cast<DWORD>(m_nextWrite - now));
  const bool ok = m_port->serial.write(frame, frame[1], 500);
  m_nextWrite = platform::clock().now_ms() + 100;
  return ok ? 0 : bus::kWriteFailed;
}

int CDirectComm::StartMonitor(CCommCtrl* owner) {
  if (m_thread) return bus::kThreadFailed;
  m_owner = owner;
  // Set before the thread exists, since its loop would end at once on seeing 0.
  m_running = 1;
  m_thread = CreateThread(nullptr, 0, &CDirectComm::MonitorThread, this, 0, nullptr);
  if (!m_thread) {
    m_running = 0;
    return bus::kThreadFailed;
  }
  SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
  return 0;
}

DWORD CDirectComm::MonitorThread(LPVOID self) {
  return static_cast<CDirectComm*>(self)->MonitorLoop();
}

DWORD CDirectComm::MonitorLoop() {
  if (!CCommCtrl::GetConnection(m_owner)) return static_cast<DWORD>(bus::kThreadFailed);
  auto& sp = m_port->serial;
  while (m_running.load()) {
    if (sp.bytes_waiting() < 3) {
      // Waits for input rather than spinning; close wakes it.
      if (sp.wait_for_data(50) == platform::kernel::SerialPort::Wake::Closed) break;
      continue;
    }
    unsigned char buffer[256] = {};
    if (sp.read(buffer, 2) != 2) continue;
    if (buffer[0] != devicelink::kKindDevice) continue;  // dropped two bytes at a time
    const int length = buffer[1];
    int count = 2;
    // The second byte is the total length, so a 5 here means three more bytes. A gap of over 70 ms
    // gives the frame up. A length of at most 255 leaves room for the added zero byte.
    while (count < length && m_running.load()) {
      if (sp.wait_for_data(70) != platform::kernel::SerialPort::Wake::Data) break;
      if (sp.read(buffer + count, 1) != 1) break;
      ++count;
    }
    if (count == length && length >= 3 && buffer[length - 1] == 0xFF) {
      buffer[length] = 0;
      portcaller::deliver(m_owner, buffer);
    }
  }
  sp.purge(true, false);
  return 0;
}

void CDirectComm::Close() {
  // Clearing the flag lets the loop end; the port is closed only after the thread has finished
  // with it.
  m_running = 0;
  HANDLE th = m_thread;
  m_thread = nullptr;
  if (th) {
    WaitForSingleObject(th, INFINITE);
    CloseHandle(th);
  }
  m_port->serial.close();
  m_openMarker = 0;
  m_portName.Empty();
}

// Fills the address and the on (1) or off (2) byte into the kept frame; the other bytes stay as
// they were initialised.
int CDirectComm::RemoteOn(unsigned char address, int on) {
  m_remote[3] = address;
  m_remote[5] = static_cast<unsigned char>(on ? 1 : 2);
  return Write(m_remote, nullptr);
}
