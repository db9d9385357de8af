/*
 * Carries frames between the port caller and the sinks of the two decks and the host. The port's
 * callback filters a frame and copies it into a queue; DispatchOne later takes one frame out and
 * hands it to its sinks on the calling thread. Opening, closing and writing share one lock, the
 * queue and the sink slots have a lock each, and no sink is called with one of these locks held.
 */
#include "mdplayer/deck/DeckBusLink.h"

#include <cstring>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"

namespace {

using devicelink::kKindServer;                   // 0x2E
constexpr BYTE kKindBar = devicelink::kKindBar;  // 0xB0
constexpr BYTE kServerNotice = 'P';
constexpr BYTE kLockState = 0x10;
constexpr BYTE kClosing = 0x01;

}  // namespace

const CDeckBusCalls& PortCallerCalls() {
  static const CDeckBusCalls calls{&CAVCreate2, &CAVOpen,  &CAVStartMonitor, &CAVEndMonitor,
                                   &CAVDelete,  &CAVWrite, &CAVLockOrvex,    &CAVOrvexPlayPause};
  return calls;
}

CDeckBusLink::CDeckBusLink(const CDeckBusCalls& calls) : m_calls(calls) {}

CDeckBusLink::~CDeckBusLink() { Close(); }

bool CDeckBusLink::Open(bool openPort) {
  std::lock_guard lk(m_writeLock);
  if (m_connection) return false;
  m_connection = m_calls.Create(&CDeckBusLink::OnReceive, this, 1);
  if (!m_connection) return false;
  if (openPort && m_calls.Open(m_connection, kInternalPort) != 0) return false;
  return m_calls.StartMonitor(m_connection) == 0;
}

bool CDeckBusLink::Close() {
  {
    std::lock_guard lk(m_writeLock);
    if (!m_connection) return false;
    // Receive takes only the queue lock, so a callback that arrives while monitoring ends is not
    // blocked by the write lock held here.
    m_calls.EndMonitor(m_connection);
    m_calls.Delete(m_connection);
    m_connection = nullptr;
  }
  std::lock_guard lk(m_queueLock);
  // Frames left over from this connection must not reach the sinks after a later Open.
  m_queue.clear();
  return true;
}

bool CDeckBusLink::Write(const BYTE* frame) {
  // Byte 1 is the frame's whole length: 2 covers just the kind and the length itself, 32 fills the
  // buffer. A 7-byte frame is handed on in a buffer whose other 25 bytes are zero.
  if (!frame || frame[1] < 2 || frame[1] > 32) return false;
  unsigned char copy[32] = {};
  std::memcpy(copy, frame, frame[1]);
  std::lock_guard lk(m_writeLock);
  if (!m_connection) return false;
  return m_calls.Write(m_connection, copy, nullptr) == 0;
}

void CDeckBusLink::OnReceive(unsigned char* frame, void* self) {
  if (self) static_cast<CDeckBusLink*>(self)->Receive(frame);
}

void CDeckBusLink::Receive(const unsigned char* frame) {
  if (!frame) return;
  // The length byte must fit the frame's own bytes: a frame is read no further than it
  // says, and never past 32 bytes (the direct transport hands only the frame itself).
  const int length = frame[1];
  // At least 3, because the filter below reads byte 2.
  if (length < 3 || length > 32) return;
  const bool kept = frame[0] == kKindServer ||
                    (frame[0] == kKindBar && frame[2] == kServerNotice) || frame[2] == 5 ||
                    frame[2] == 6;
  if (!kept) return;
  // Zero-filled, so in a 3-byte frame byte 3 reads as 0 when DispatchOne routes it.
  std::array<BYTE, 32> copy{};
  std::memcpy(copy.data(), frame, static_cast<size_t>(length));
  std::lock_guard lk(m_queueLock);
  m_queue.push_back(copy);
}

size_t CDeckBusLink::QueuedFrames() const {
  std::lock_guard lk(m_queueLock);
  return m_queue.size();
}

bool CDeckBusLink::DispatchOne() {
  std::array<BYTE, 32> f;
  {
    std::lock_guard lk(m_queueLock);
    if (m_queue.empty()) return false;
    f = m_queue.front();
    m_queue.pop_front();
  }
  // The sink pointers are copied under the lock and called after it is let go, so a handler may
  // register a sink without deadlock.
  CDeckFrameSink* targets[3] = {};
  {
    std::lock_guard lk(m_sinkLock);
    if (f[0] == kKindBar) {
      const bool notice = f[2] == kServerNotice && f[3] != 0;
      const bool fromBar = f[3] == 0 || f[3] == 'A' || f[3] == 'B' || f[3] == 'C';
      if (notice || fromBar) targets[0] = m_host;
    } else if (f[0] == kKindServer && f[2] == kClosing) {
      // The port server is closing (or has ended): everyone waiting on it must hear.
      targets[0] = m_deckG;
      targets[1] = m_deckH;
      targets[2] = m_host;
    } else if (f[3] == 'G') {
      targets[0] = m_deckG;
    } else if (f[3] == 'H') {
      targets[0] = m_deckH;
    }
  }
  for (CDeckFrameSink* sink : targets)
    if (sink) sink->HandleFrame(f.data());
  return true;
}

bool CDeckBusLink::RegisterDeckSink(CDeckFrameSink* sink, int address) {
  std::lock_guard lk(m_sinkLock);
  // An occupied slot is refused rather than replaced, so the first sink registered for 'G' or 'H'
  // keeps getting its frames.
  CDeckFrameSink** slot = address == 'G' ? &m_deckG : address == 'H' ? &m_deckH : nullptr;
  if (!sink || !slot || *slot) return false;
  *slot = sink;
  return true;
}

bool CDeckBusLink::RegisterHostSink(CDeckFrameSink* sink, int address) {
  std::lock_guard lk(m_sinkLock);
  if (!sink || address != 0 || m_host) return false;
  m_host = sink;
  return true;
}

bool CDeckBusLink::OrvexPlayPause(long a, short b) {
  std::lock_guard lk(m_writeLock);
  if (!m_connection) return false;
  return m_calls.OrvexPlayPause(m_connection, static_cast<LONG>(a), b) == 0;
}

bool CDeckBusLink::LockOrvex(int address, int lock) {
  // 'A' to 'C' become 1 to 3, so 'B' gives 2; any other address becomes 0.
  const auto code =
      static_cast<unsigned char>(address >= 'A' && address <= 'C' ? address - 'A' + 1 : 0);
  std::lock_guard lk(m_writeLock);
  if (!m_connection) return false;
  return m_calls.LockOrvex(m_connection, lock, code) == 0;
}

bool CPortHubSettings::GetWindow(DWORD& hwnd) const {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
  return key.ReadDword(devicelink::kValueHwnd, hwnd);
}
