// The deck driver's port "TUVO_MD": frames go through the outside library DeckGate.
#include <cstring>

#include "common/RegistryKey.h"
#include "devicelink/porthub/PortHub.h"
#include "outside/DeckGate.h"

using namespace devicelink;

namespace {
constexpr const char* kLockFlagEvent = kDeckGateLockFlagEvent;
constexpr int kDeckLocked = kDeckGateLocked;
}  // namespace

// Index 4 also keeps the base class from making changer objects, which belong to indexes 0 to 3.
CDeckPort::CDeckPort(CPortManager* manager, bool debug) : CBusPort(manager, 4, debug) {}

CDeckPort::~CDeckPort() {
  // Has to happen here: once ~CBusPort runs, its own call to Close can no longer reach this
  // class's version.
  Close(0);
  // A port thread may still be inside its own close, about to call the driver: the
  // driver library stays loaded until that thread is gone.
  AwaitThreadsEnded();
  if (m_module) {
    if (m_close_) m_close_();
    FreeLibrary(m_module);
  }
}

// Loads the driver once and keeps it. The members are set after all four functions have been
// found, so a non-null m_module means that all four pointers can be called.
int CDeckPort::Bind() {
  if (m_module) return 0;
  CRegistryKey key(kZentaroMaker, "NerithZQ", "Shared DLLs");
  CString path;
  if (!key.ReadString("DeckGate.dll", path) || path.IsEmpty()) return server::kRefused;
  HMODULE m = LoadLibraryA(path);
  if (!m) return server::kRefused;
  auto o = reinterpret_cast<OpenFn>(GetProcAddress(m, "QelTesslinkOpen"));
  auto c = reinterpret_cast<CloseFn>(GetProcAddress(m, "QelTesslinkClose"));
  auto r = reinterpret_cast<ReadFn>(GetProcAddress(m, "QelTesslinkRead"));
  auto w = reinterpret_cast<WriteFn>(GetProcAddress(m, "QelTesslinkWrite"));
  if (!o || !c || !r || !w) {
    FreeLibrary(m);
    return server::kRefused;
  }
  m_module = m;
  m_open_ = o;
  m_close_ = c;
  m_read_ = r;
  m_write_ = w;
  return 0;
}

int CDeckPort::Open() {
  std::lock_guard hl(m_handleLock);
  if (m_open.load()) return 0;
  if (Bind() != 0) return server::kNotOpen;
  IPortOwner* owner = m_manager->Owner();
  if (m_open_(owner ? owner->WindowHandle() : 0) != 0) {
    m_close_();
    return server::kNotOpen;
  }
  m_open = true;
  // Named and manual-reset, so another process can share it, and looking at it in CheckAccess does
  // not clear it.
  if (!m_lockFlagEvent) m_lockFlagEvent = CreateEventA(nullptr, TRUE, FALSE, kLockFlagEvent);
  return 0;
}

// Sends without the pacing of the base class. The driver's "locked" result is passed on as kLocked
// so that a caller can tell it from a failed write.
int CDeckPort::Write(const uint8_t* frame) {
  std::lock_guard hl(m_handleLock);
  if (!m_open.load()) return server::kNotOpen;
  const int n = std::min<int>(frame[1], kMaxFrame);
  const int r = m_write_(frame, static_cast<DWORD>(n));
  if (r == 0) {
    Logging("[serial] TUVO_MD:" + hex(frame, n, false), 1);
    return 0;
  }
  return r == kDeckLocked ? server::kLocked : server::kWriteFailed;
}

DWORD CDeckPort::ReadLoop(uint32_t gen) {
  while (Running(gen)) {
    uint8_t buffer[64] = {};
    if (m_read_(buffer, 800) != 0) continue;
    const int n = buffer[1];
    // The driver has to give one whole frame per read, as nothing is assembled here. With a length
    // of 5, byte 4 must be 0xFF; anything else is dropped.
    if (n < 3 || n > kMaxFrame || buffer[0] != kKindDevice || buffer[n - 1] != 0xFF) continue;
    DispatchFrame(buffer);
  }
  return 0;
}

// While the lock flag event is set, requests to the MD deck pass only from the thread that holds
// the deck's lock; with no lock held they are refused too. The zero wait just reads the event.
// Other requests go straight to the base check.
int CDeckPort::CheckAccess(const RequestRecord& req, Answer& answer) {
  if (req.frame[3] == kMdDeck && m_lockFlagEvent &&
      WaitForSingleObject(m_lockFlagEvent, 0) == WAIT_OBJECT_0) {
    CDeviceLock l;
    bool held = FindLock(kMdDeck, l);
    // A lock whose owner is no longer a client, or whose process has ended, is cleared and
    // announced. This asker is still refused, and must take the lock first.
    if (held && l.owner &&
        (!IsClient(l.owner) || !porthub::process_alive(ClientProcess(l.owner)))) {
      ClearLock(kMdDeck);
      NotifyLock(kMdDeck, 0, 0);
      held = false;
    }
    if (!held || l.owner != req.thread_id) {
      answer.reply = 3;
      answer.status = kStatusLocked;
      return server::kLocked;
    }
  }
  return CBusPort::CheckAccess(req, answer);
}

// Follows the steps of the base Close with the driver in place of the serial port. The flag event
// is closed after the threads have stopped, since CheckAccess uses it.
void CDeckPort::Close(int caller) {
  {
    std::lock_guard lk(m_closeMu);
    if (m_closing) return;
    m_closing = true;
  }
  StopThreads(caller);
  if (m_lockFlagEvent) {
    CloseHandle(m_lockFlagEvent);
    m_lockFlagEvent = nullptr;
  }
  {
    std::lock_guard hl(m_handleLock);
    // The driver is closed but stays loaded, so the next Open finds it bound.
    if (m_open.load() && m_close_) m_close_();
    m_open = false;
  }
  {
    std::lock_guard lk(m_lockMu);
    m_locks.clear();
  }
  FinishClose();
}
