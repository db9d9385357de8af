// The server transport: the client end of the connection protocol with PortHub.
#include <cstring>
#include <memory>
#include <vector>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/Comm.h"
#include "platform/clock.h"
#include "platform/ui.h"

using namespace devicelink;

namespace {

constexpr DWORD kRequestMutexWait = 2000;
constexpr DWORD kDisconnectMutexWait = 500;
constexpr DWORD kAnswerWait = 2000;
constexpr DWORD kServerStartWait = 2000;
constexpr DWORD kReceiveMutexWait = 2000;
constexpr DWORD kClosePause = 100;
constexpr DWORD kServerPoll = 10;

bool got(DWORD w) { return w == WAIT_OBJECT_0 || w == WAIT_ABANDONED; }

HANDLE make_event(const CString& name) {
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, name);
  if (h) ResetEvent(h);
  return h;
}

void close(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

DWORD server_window() {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  DWORD hwnd = 0;
  if (!key.ReadDword(kValueHwnd, hwnd)) return 0;
  return hwnd;
}

}  // namespace

// One connection's receive side. Its thread holds it too, so that a thread left inside a
// callback when the connection closed still has its objects until it ends.
struct CServerComm::Receiver {
  static constexpr int kDelivering = 1;  // inside the owner's callback
  static constexpr int kEnded = 2;       // closed: the thread ends at its next look

  CServerComm* comm = nullptr;  // touched only while delivering, or before the end
  CCommCtrl* owner = nullptr;
  CSharedBlock block;
  HANDLE ready = nullptr;     // the server wrote a record
  HANDLE consumed = nullptr;  // the client took it
  HANDLE mutex = nullptr;
  HANDLE server = nullptr;  // the server's process
  HANDLE thread = nullptr;
  std::atomic<DWORD> threadId{0};
  std::atomic<int> state{0};

  ~Receiver() {
    close(ready);
    close(consumed);
    close(mutex);
    close(server);
    close(thread);
  }
  // What the server may wait for: a record taken, the mutex free.
  void LetServerGo() {
    if (consumed) SetEvent(consumed);
    if (mutex) ReleaseMutex(mutex);
  }
};

CServerComm::CServerComm() {
  InitializeCriticalSection(&m_openLock);
  InitializeCriticalSection(&m_closeLock);
}

CServerComm::~CServerComm() {
  Close(0);
  // Threads left inside a callback: the owner goes only after its callbacks. Waited for
  // outside the open lock (a callback may write, and a failed write closes); a destructor
  // run by such a callback leaves its own thread, which touches nothing of it again.
  std::vector<std::shared_ptr<Receiver>> retired;
  {
    platform::CriticalSectionLock opening(m_openLock);
    retired.swap(m_retired);
  }
  for (auto& r : retired)
    if (r->threadId.load() != GetCurrentThreadId()) WaitForSingleObject(r->thread, INFINITE);
  DeleteCriticalSection(&m_closeLock);
  DeleteCriticalSection(&m_openLock);
}

int CServerComm::Fail(int code) {
  m_threadId = 0;  // not connected: nothing to tell the server
  Close(0);
  return code;
}

int CServerComm::Open(CString port, CCommCtrl* owner) {
  // A close on another thread waits until this open has ended, and the other way round.
  platform::CriticalSectionLock opening(m_openLock);
  ReapReceivers();
  if (m_openMarker.load()) {
    bool same = false;
    {
      platform::CriticalSectionLock lock(m_closeLock);
      same = port == m_portName;
    }
    if (same) return 0;
    Close(0);
  }
  // What is left of a connection that the server ended or that broke.
  if (m_threadId.load() || m_receiver) Close(0);
  const int n = port_number(port);
  if (n < 0) return bus::kPortNotOpened;
  m_owner = owner;
  m_portNumber = n;
  const DWORD tid = GetCurrentThreadId();
  m_threadId = tid;

  // The port's objects.
  m_requestMutex = CreateMutexA(nullptr, FALSE, send_mutex_name(n));
  if (!m_requestMutex || m_sendBlock.Create(send_memory_name(n)) != 0)
    return Fail(bus::kNamedObjectFailed);
  m_answerEvent = make_event(send_com_event_name(n));
  m_requestEvent = make_event(send_srv_event_name(n));
  if (!m_answerEvent || !m_requestEvent) return Fail(bus::kNamedObjectFailed);

  // The server, started when it does not run. It is started before the request mutex is
  // taken, so that clients reconnecting together after a server's end do not queue
  // behind one start; a second instance started meanwhile ends by itself.
  DWORD hwnd = 0, serverPid = 0;
  m_serverProcess = ReadyServer(hwnd, serverPid);
  if (!m_serverProcess) return Fail(bus::kNotConnected);

  // The client's own objects, and the thread that takes what the server delivers.
  auto r = std::make_shared<Receiver>();
  r->comm = this;
  r->owner = owner;
  if (r->block.Create(recv_memory_name(n, tid)) != 0) return Fail(bus::kNamedObjectFailed);
  r->block.WriteHead(0);
  r->ready = make_event(recv_com_event_name(n, tid));
  r->consumed = make_event(recv_cli_event_name(n, tid));
  r->mutex = CreateMutexA(nullptr, FALSE, recv_mutex_name(n, tid));
  r->server = OpenProcess(SYNCHRONIZE, FALSE, serverPid);
  if (!r->ready || !r->consumed || !r->mutex) return Fail(bus::kNamedObjectFailed);
  if (!r->server) return Fail(bus::kNotConnected);
  {
    platform::CriticalSectionLock lock(m_closeLock);
    m_receiver = r;
  }
  auto* start = new std::shared_ptr<Receiver>(r);
  r->thread = CreateThread(nullptr, 0, &CServerComm::ReceiveThread, start, 0, nullptr);
  if (!r->thread) {
    delete start;
    return Fail(bus::kThreadFailed);
  }
  SetThreadPriority(r->thread, THREAD_PRIORITY_BELOW_NORMAL);

  if (!got(WaitForSingleObject(m_requestMutex, kRequestMutexWait))) return Fail(bus::kNotConnected);
  m_holdingRequest = true;

  uint8_t zeros[36] = {};
  m_sendBlock.Write(zeros, 36);
  // A server that does not answer in time (stopped, hung) is not waited for.
  ULONG_PTR ignored = 0;
  if (!SendMessageTimeout(DwordToHandle(hwnd), RegisterWindowMessage(kConnectionMessage), tid,
                          static_cast<LPARAM>(n - 1), SMTO_NORMAL, kAnswerWait, &ignored))
    return Fail(bus::kNotConnected);

  uint8_t answer[36] = {};
  m_sendBlock.Read(answer, 36);
  m_sendBlock.WriteHead(0);
  if (get_u32(answer) == tid) {
    ReleaseMutex(m_requestMutex);
    m_holdingRequest = false;
    platform::CriticalSectionLock lock(m_closeLock);
    m_portName = port;
    m_openMarker = n;
    return 0;
  }
  int code = bus::kNotConnected;
  if (answer[4] == kKindServer && answer[5] == 0x05 && answer[6] == 0x01) {
    if (answer[7] == kStatusRefused)
      code = bus::kServerCannotPrepare;
    else if (answer[7] == kStatusNotOpen)
      code = bus::kPortNotOpened;
  }
  return Fail(code);
}

HANDLE CServerComm::ReadyServer(DWORD& hwnd, DWORD& pid) {
  HANDLE running = CreateMutexA(nullptr, FALSE, kServerMutexName);
  const bool existed = running && GetLastError() == ERROR_ALREADY_EXISTS;
  if (running) CloseHandle(running);
  const uint64_t deadline = platform::clock().now_ms() + kServerStartWait;
  if (!existed) {
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
    CString path;
    if (!key.ReadString(kValuePortHubPath, path) || path.IsEmpty()) return nullptr;
    auto program = platform::kernel::resolve_program(path.c_str());
    if (!program) return nullptr;
    auto proc = platform::kernel::start_process({*program, {path.c_str()}, {}});
    if (!proc) return nullptr;
    // Ready once its window waits for messages (or after the time-out).
    proc->wait_input_idle(kServerStartWait);
  }
  // The published window must belong to a live process: one that was killed leaves its
  // window value behind, and a server starting elsewhere publishes its own shortly.
  for (;;) {
    hwnd = server_window();
    pid = 0;
    if (hwnd && GetWindowThreadProcessId(DwordToHandle(hwnd), &pid) && pid)
      if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) return process;
    if (platform::clock().now_ms() >= deadline) return nullptr;
    Sleep(kServerPoll);
  }
}

int CServerComm::Write(unsigned char* frame, unsigned char* reply) {
  bool closing = false;
  const int result = Exchange(frame, reply, closing);
  if (closing) Close(0);
  return result;
}

int CServerComm::Exchange(unsigned char* frame, unsigned char* reply, bool& closing) {
  // Writes and closes of one connection never overlap; the receive thread takes no part.
  platform::CriticalSectionLock lock(m_closeLock);
  const DWORD tid = m_threadId.load();
  if (!tid || !m_openMarker.load() || m_broken.load()) return bus::kNotConnected;
  if (!frame || frame[1] > kMaxFrame) return bus::kFrameTooLong;
  if (!got(WaitForSingleObject(m_requestMutex, kRequestMutexWait))) return bus::kWriteFailed;
  m_holdingRequest = true;
  uint8_t record[36] = {};
  put_u32(record, tid);
  std::memcpy(record + 4, frame, frame[1]);
  ResetEvent(m_requestEvent);
  m_sendBlock.Write(record, 36);
  SetEvent(m_requestEvent);
  const DWORD answered = AwaitServer(m_answerEvent, kAnswerWait);
  if (answered != WAIT_OBJECT_0) {
    if (answered == kServerEnded) m_broken = 1;  // nobody left to tell of the close
    closing = true;
    return bus::kWriteFailed;
  }
  ResetEvent(m_answerEvent);
  uint8_t answer[12] = {};
  m_sendBlock.Read(answer, 12);
  int result;
  if (get_u32(answer) != kAnswerMarker) {
    result = bus::kWriteFailed;
  } else {
    if (reply) *reply = answer[5];
    switch (answer[4]) {
      case kStatusOk: result = 0; break;
      case kStatusLocked: result = bus::kDeviceLocked; break;
      case kStatusClosing:
        result = 0;
        closing = true;
        break;
      default: result = bus::kWriteFailed;
    }
  }
  m_sendBlock.WriteHead(0);
  m_holdingRequest = false;
  ReleaseMutex(m_requestMutex);
  return result;
}

int CServerComm::StartMonitor(CCommCtrl*) {
  m_deliver = 1;
  return 0;
}

int CServerComm::LockDev(unsigned char address, int lock) {
  unsigned char frame[5] = {kKindRequest, 0x05, static_cast<unsigned char>(lock ? 0x10 : 0x11),
                            address, 0xFF};
  return Write(frame, nullptr);
}

int CServerComm::RemoteOn(unsigned char address, int on) {
  unsigned char frame[7] = {
      kKindCommand, 0x07, 0x05, address, 0x10, static_cast<unsigned char>(on ? 0x01 : 0x02), 0xFF};
  return Write(frame, nullptr);
}

DWORD CServerComm::ReceiveThread(LPVOID start) {
  const std::shared_ptr<Receiver> r = *static_cast<std::shared_ptr<Receiver>*>(start);
  delete static_cast<std::shared_ptr<Receiver>*>(start);
  r->threadId = GetCurrentThreadId();
  return ReceiveLoop(*r);
}

DWORD CServerComm::ReceiveLoop(Receiver& r) {
  if (!CCommCtrl::GetConnection(r.owner)) return static_cast<DWORD>(bus::kThreadFailed);
  for (;;) {
    if (r.state.load() & Receiver::kEnded) return 0;
    // A record, or the server's end (killed or crashed: no closing record comes then).
    HANDLE waits[2] = {r.ready, r.server};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (r.state.load() & Receiver::kEnded) return 0;
    if (woke == WAIT_OBJECT_0 + 1) {
      EndedByServer(r, 1);
      return 0;
    }
    ResetEvent(r.ready);
    if (!got(WaitForSingleObject(r.mutex, kReceiveMutexWait))) {
      // The connection is broken: the next write closes it (telling the server) and
      // connects again.
      EndedByServer(r, 2);
      return static_cast<DWORD>(bus::kReceiveGaveUp);
    }
    uint8_t record[kBlockSize] = {};
    const bool something = r.block.Read(record, kBlockSize) > 0 && get_u32(record) != 0;
    if (something) r.block.WriteHead(0);
    if (something && record[32] == kStatusClosing) {
      ReleaseMutex(r.mutex);
      EndedByServer(r, 1);
      return 0;
    }
    ReleaseMutex(r.mutex);
    SetEvent(r.consumed);
    if (something && !Delivering(r, record)) return 0;
  }
}

bool CServerComm::Delivering(Receiver& r, unsigned char* record) {
  int idle = 0;
  if (!r.state.compare_exchange_strong(idle, Receiver::kDelivering)) return false;
  if (r.comm->m_deliver.load()) portcaller::deliver(r.owner, record);
  return (r.state.fetch_and(~Receiver::kDelivering) & Receiver::kEnded) == 0;
}

void CServerComm::MarkBroken(const Receiver& r, int how) {
  platform::CriticalSectionLock lock(m_closeLock);
  if (m_receiver.get() != &r) return;  // a connection closed since, or made again
  m_broken = how;
  m_openMarker = 0;
}

// The server ended this connection (its closing record, or its process ended: `how` 1) or
// it broke (2): the owner hears the closing notice of the first, and the objects are left
// for the next write (or the owner's close) to close without a disconnect request.
void CServerComm::EndedByServer(Receiver& r, int how) {
  int idle = 0;
  if (!r.state.compare_exchange_strong(idle, Receiver::kDelivering)) return;
  r.comm->MarkBroken(r, how);
  if (how == 1 && r.comm->m_deliver.load()) {
    uint8_t closing[kBlockSize] = {kKindServer, 0x04, 0x01, 0xFF};
    closing[32] = kStatusClosing;
    portcaller::deliver(r.owner, closing);
  }
  r.state.fetch_and(~Receiver::kDelivering);
}

void CServerComm::EndReceiver(const std::shared_ptr<Receiver>& r) {
  const int was = r->state.fetch_or(Receiver::kEnded);
  if (r->ready) SetEvent(r->ready);  // wakes its wait to see the mark
  if (was & Receiver::kDelivering) {
    m_retired.push_back(r);
    return;
  }
  // Outside a callback the thread waits only for the server's objects: it ends soon.
  if (r->thread && r->threadId.load() != GetCurrentThreadId())
    WaitForSingleObject(r->thread, INFINITE);
}

void CServerComm::ReapReceivers() {
  std::erase_if(m_retired, [](const std::shared_ptr<Receiver>& r) {
    return WaitForSingleObject(r->thread, 0) == WAIT_OBJECT_0;
  });
}

DWORD CServerComm::AwaitServer(HANDLE event, DWORD ms) {
  HANDLE waits[2] = {event, m_serverProcess};
  const DWORD w = WaitForMultipleObjects(m_serverProcess ? 2 : 1, waits, FALSE, ms);
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED_0) return WAIT_OBJECT_0;
  return w == WAIT_OBJECT_0 + 1 ? kServerEnded : WAIT_TIMEOUT;
}

void CServerComm::CloseRequestObjects() {
  close(m_answerEvent);
  close(m_requestEvent);
  if (m_requestMutex && m_holdingRequest) ReleaseMutex(m_requestMutex);
  m_holdingRequest = false;
  close(m_requestMutex);
  m_sendBlock.Close();
  close(m_serverProcess);
}

void CServerComm::Close(int force) {
  (void)force;  // no close waits for a thread inside a callback, so every close may wait
  platform::CriticalSectionLock opening(m_openLock);
  m_deliver = 0;
  std::shared_ptr<Receiver> r;
  {
    platform::CriticalSectionLock lock(m_closeLock);
    r.swap(m_receiver);
  }
  if (r) EndReceiver(r);
  ReapReceivers();
  DWORD tid;
  {
    platform::CriticalSectionLock lock(m_closeLock);
    tid = m_threadId.load();
    // Nobody to tell when the server is gone (its process ended, or its single-instance
    // mutex went with it).
    bool serverRuns = false;
    if (tid && m_requestMutex && m_broken.load() != 1 &&
        !(m_serverProcess && WaitForSingleObject(m_serverProcess, 0) == WAIT_OBJECT_0)) {
      HANDLE running = OpenMutexA(SYNCHRONIZE, FALSE, kServerMutexName);
      serverRuns = running != nullptr;
      if (running) CloseHandle(running);
    }
    if (serverRuns) {
      uint8_t record[36] = {};
      put_u32(record, tid);
      const uint8_t bye[4] = {kKindRequest, 0x04, 0x01, 0xFF};
      std::memcpy(record + 4, bye, 4);
      if (m_holdingRequest || got(WaitForSingleObject(m_requestMutex, kDisconnectMutexWait))) {
        m_holdingRequest = true;
        ResetEvent(m_requestEvent);
        m_sendBlock.Write(record, 36);
        SetEvent(m_requestEvent);
        if (AwaitServer(m_answerEvent, kAnswerWait) == WAIT_OBJECT_0) ResetEvent(m_answerEvent);
        m_sendBlock.WriteHead(0);
        m_holdingRequest = false;
        ReleaseMutex(m_requestMutex);
      } else {
        // The port is busy: the window message carries the disconnect. The server believes
        // it only while this process owns the client's receive mutex.
        HANDLE recvMutex = r ? r->mutex : nullptr;
        const bool owning = recvMutex && got(WaitForSingleObject(recvMutex, 100));
        const UINT msg = RegisterWindowMessage(kConnectionMessage);
        const LPARAM lp = static_cast<LPARAM>((m_portNumber - 1) | 0x100);
        ULONG_PTR ignored = 0;
        if (DWORD hwnd = server_window())
          SendMessageTimeout(DwordToHandle(hwnd), msg, tid, lp, SMTO_NORMAL, kAnswerWait, &ignored);
        else
          PostMessage(HWND_BROADCAST, msg, tid, lp);
        if (owning) ReleaseMutex(recvMutex);
      }
    }
    m_threadId = 0;
    m_broken = 0;
    if (r) r->LetServerGo();
    CloseRequestObjects();
    m_portNumber = 0;
    m_openMarker = 0;
    m_portName.Empty();
  }
  if (tid) Sleep(kClosePause);
}
