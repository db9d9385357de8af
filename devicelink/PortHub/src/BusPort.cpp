// One bus port of the port server: the serial port, its clients, the three threads.
#include <sched.h>

#include <cstring>
#include <thread>

#include "ChangerStatus.h"
#include "devicelink/porthub/PortHub.h"
#include "platform/clock.h"

using namespace devicelink;

namespace {

// Shared by the whole process, so a change reaches every port at its next write; atomic because
// port threads read it while another thread may set it.
std::atomic<DWORD> g_pacing{150};

// An abandoned mutex counts as taken: its holder ended without releasing it, and the wait still
// made this thread the owner, which must release it again.
bool got(DWORD w) { return w == WAIT_OBJECT_0 || w == WAIT_ABANDONED; }

// Nulls the caller's handle as well, so a second call on the same variable does nothing.
void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

// Manual-reset, so it stays set until someone resets it. The name may already exist, and then the
// call opens that event in whatever state it was left; the reset clears an old signal.
HANDLE make_event(const CString& name) {
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, name);
  if (h) ResetEvent(h);
  return h;
}

// The answer bytes of the request block.
void write_answer(CSharedBlock& block, const Answer& a) {
  uint8_t b[12] = {};
  put_u32(b, kAnswerMarker);
  b[4] = a.status;
  b[5] = a.reply;
  block.Write(b, 12);
}

// Takes one off the count on whichever way the thread procedure is left. It does not add one:
// StartThreads counts the threads before it creates them, so a thread that has not run yet is
// already waited for.
struct LiveThread {
  std::atomic<int>& n;
  explicit LiveThread(std::atomic<int>& c) : n(c) {}
  ~LiveThread() { --n; }
};

}  // namespace

void CBusPort::SetPacing(DWORD ms) { g_pacing = ms; }
DWORD CBusPort::Pacing() { return g_pacing.load(); }

CBusPort::CBusPort(CPortManager* manager, int index, bool debug)
    : m_manager(manager), m_index(index), m_debug(debug) {
  m_queueEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The first frame has nothing to keep its distance from, so it may go out at once.
  m_nextWrite = platform::clock().now_ms();
  if (index < 4 && CChangerStatus::Enabled()) {
    for (int i = 0; i < 3; ++i) {
      // Kept whatever its registration gave: an unregistered one ignores every frame, and
      // each says its last calls to the device-status object when the port goes.
      m_changers[i] = std::make_unique<CChangerStatus>();
      m_changers[i]->Register(i + 1);
    }
  }
}

// Close does not wait for the thread it is called on, and returns at once if another close is
// under way. The wait for the live count to reach zero covers both before the members are
// destroyed.
CBusPort::~CBusPort() {
  Close(0);
  AwaitThreadsEnded();
  close_handle(m_queueEvent);
  close_handle(m_sendMutex);
  m_requestBlock.Close();
}

// StopThreads clears m_running first, so nothing more is logged once a close has begun stopping
// the threads.
void CBusPort::Logging(const std::string& text, int kind) {
  if (!m_debug || !m_running.load()) return;
  if (IPortOwner* o = m_manager->Owner()) o->Log(text, kind);
}

int CBusPort::ClientCount() {
  std::lock_guard lk(m_clientMu);
  return static_cast<int>(m_clients.size());
}

bool CBusPort::IsClient(DWORD thread) {
  std::lock_guard lk(m_clientMu);
  return thread && m_clients.count(thread);
}

// Gives 0 for a thread that is no client, which RequestLoop takes as a refusal.
DWORD CBusPort::ClientProcess(DWORD thread) {
  std::lock_guard lk(m_clientMu);
  auto it = m_clients.find(thread);
  return it == m_clients.end() ? 0 : it->second->pid;
}

// ---- Connect and clients --------------------------------------------------------------

int CBusPort::Connect(DWORD thread, bool ordinary, DWORD pid) {
  // Held from here until the port is open, so that RemoveClient cannot find the port empty, and
  // decide to close it, between the adding of this client and the opening.
  std::unique_lock portLock(m_portLock);
  // A port that is closing would end this client with the others: the connect opens it
  // again once the close is done (a client that left and comes straight back meets this).
  for (;;) {
    // Two signs are needed: m_closesDue covers the gap between RemoveClient's decision and the
    // moment Close sets m_closing, and m_closing covers closes begun any other way.
    bool closing = m_closesDue.load() > 0;
    if (!closing) {
      std::lock_guard lk(m_closeMu);
      closing = m_closing;
    }
    if (!closing) break;
    // The lock must be let go between looks. A thread of this port may be waiting for it in
    // RemoveClient while StopThreads waits for that same thread to end.
    portLock.unlock();
    std::this_thread::yield();
    portLock.lock();
  }
  m_manager->OnClientConnected();
  const int n = m_index + 1;
  if (!m_requestBlock.IsOpen() && m_requestBlock.Create(send_memory_name(n)) != 0)
    return server::kRefused;
  // Puts the marker in the first four bytes until the outcome is known. The code byte is 0 here
  // and on success too, so it is the thread id in place of the marker that tells a client it is
  // connected.
  uint8_t refused[36] = {};
  put_u32(refused, kAnswerMarker);
  const uint8_t frame[5] = {kKindServer, 0x05, 0x01, 0x00, 0xFF};
  std::memcpy(refused + 4, frame, 5);
  m_requestBlock.Write(refused, 36);

  // Writes the outcome to the request block and hands the code back. The code is cut to one byte,
  // so the -9 of StartThreads is read by the client as 0xF7.
  auto answer = [&](int code) {
    uint8_t b[36] = {};
    if (code == 0) {
      put_u32(b, thread);
    } else {
      put_u32(b, kAnswerMarker);
    }
    const uint8_t f[5] = {kKindServer, 0x05, 0x01, static_cast<uint8_t>(code), 0xFF};
    std::memcpy(b + 4, f, 5);
    m_requestBlock.Write(b, 36);
    return code;
  };

  // A connect names its client by thread id; only that thread's own process may make it.
  if (pid == 0) return answer(server::kNotClient);
  {
    std::lock_guard lk(m_clientMu);
    // A thread that is already a client keeps its entry and its handles; a repeated connect goes
    // on to Open and StartThreads, which return 0 when the port is running.
    if (!m_clients.count(thread)) {
      auto c = std::make_unique<CPortClient>();
      c->ordinary = ordinary ? 1 : 0;
      c->pid = pid;
      bool ok = c->block.Create(recv_memory_name(n, thread)) == 0;
      // The mutex and both events are opened, not created, so they must exist before the connect.
      // One that is missing gives kNotOpen, and the client is not added.
      c->mutex = OpenMutexA(SYNCHRONIZE, FALSE, recv_mutex_name(n, thread));
      c->ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, recv_com_event_name(n, thread));
      c->consumed = OpenEventA(EVENT_ALL_ACCESS, FALSE, recv_cli_event_name(n, thread));
      ok = ok && c->mutex && c->ready && c->consumed;
      if (!ok) {
        close_handle(c->mutex);
        close_handle(c->ready);
        close_handle(c->consumed);
        return answer(server::kNotOpen);
      }
      // A signal left from earlier use would mislead the first delivery: a set "consumed" event
      // makes Deliver believe the record was read.
      ResetEvent(c->ready);
      ResetEvent(c->consumed);
      // The map holds a plain pointer and owns the client from here; RemoveClientLocked deletes
      // it.
      m_clients.emplace(thread, c.release());
    }
    if (!m_clients.count(thread)) return answer(server::kNotClient);
  }
  int r = Open();
  if (r < 0) {
    // The port lock is still held and RemoveClient takes it again, so m_portLock has to be
    // re-entrant.
    RemoveClient(thread, 0);
    return answer(r);
  }
  // Let go before the threads start, because they take this lock in RemoveClient, and the Close
  // below waits for them to end.
  portLock.unlock();
  r = StartThreads();
  if (r < 0) {
    // The threads may be partly made, so the whole port is closed, which removes its other clients
    // too.
    Close(0);
    return answer(r);
  }
  m_manager->UpdateStatus(m_index, true, ClientCount());
  return answer(0);
}

// The caller holds m_deliveryLock and m_clientMu. The first keeps Deliver from using the client
// while it is deleted here. The farewell record needs the client's mutex; if that is not free
// within 500 ms the farewell is left out and the removal goes on.
void CBusPort::RemoveClientLocked(DWORD thread) {
  auto it = m_clients.find(thread);
  if (it == m_clients.end()) return;
  CPortClient* c = it->second;
  m_clients.erase(it);
  DeliveryRecord rec;
  const uint8_t bye[4] = {kKindServer, 0x04, 0x01, 0xFF};
  std::memcpy(rec.frame, bye, 4);
  rec.status = kStatusClosing;
  DWORD w = WaitForSingleObject(c->mutex, 500);
  if (got(w)) {
    uint8_t b[kBlockSize];
    to_bytes(rec, b);
    c->block.Write(b, kBlockSize);
    ReleaseMutex(c->mutex);
  }
  // Both events are set before the handles close, so a client waiting on either wakes even if no
  // farewell could be written.
  SetEvent(c->consumed);
  SetEvent(c->ready);
  close_handle(c->consumed);
  close_handle(c->ready);
  c->block.Close();
  close_handle(c->mutex);
  delete c;
}

// Returns 1 when this call removed the last client and so closed the port, otherwise 0, also for
// an unknown thread. The caller number names the port thread it runs on, so that StopThreads does
// not wait for itself: 1 read, 2 request, 3 dispatch, 0 none of them. Locks are taken in the order
// port, delivery, clients.
int CBusPort::RemoveClient(DWORD thread, int caller) {
  bool none;
  {
    std::lock_guard portLock(m_portLock);
    std::lock_guard dl(m_deliveryLock);
    std::lock_guard lk(m_clientMu);
    if (!m_clients.count(thread)) return 0;
    RemoveClientLocked(thread);
    none = m_clients.empty();
    if (none) ++m_closesDue;  // decided under the port lock, before a connect can enter
  }
  // Called with the client lock free. The bridge asks IsClient while holding its own lock, so
  // taking the two in the opposite order here could deadlock.
  m_manager->ForgetBridgeClient(thread);
  if (none) {
    // Runs outside the locks above, since it waits for port threads that may themselves be waiting
    // for one of them.
    Close(caller);
    --m_closesDue;
    return 1;
  }
  m_manager->UpdateStatus(m_index, IsOpen(), ClientCount());
  return 0;
}

void CBusPort::RemoveAllClients() {
  std::vector<DWORD> all;
  {
    std::lock_guard dl(m_deliveryLock);
    std::lock_guard lk(m_clientMu);
    // The ids are copied first because RemoveClientLocked erases from the map, which would break
    // the loop over it.
    for (auto& [t, c] : m_clients) all.push_back(t);
    for (DWORD t : all) RemoveClientLocked(t);
  }
  for (DWORD t : all) m_manager->ForgetBridgeClient(t);
}

// The dead are collected under the client lock and removed after it is released: RemoveClient
// takes the port and delivery locks first, and holding the client lock already would reverse that
// order.
void CBusPort::SweepDeadClients(int caller) {
  std::vector<DWORD> dead;
  {
    std::lock_guard lk(m_clientMu);
    for (auto& [t, c] : m_clients)
      if (!porthub::process_alive(c->pid)) dead.push_back(t);
  }
  for (DWORD t : dead) {
    Logging(
        CString::Formatted("%s(%lx):client process ended", Name(), static_cast<unsigned long>(t)),
        3);
    if (RemoveClient(t, caller) == 1) break;  // the port closed
  }
}

// A living client must prove itself: its process has to hold the client's own receive mutex at
// this moment, otherwise the answer is kRefused. For a process that has ended no proof is asked.
// An unknown thread gives 0.
int CBusPort::DisconnectByMessage(DWORD thread) {
  HANDLE mutex = nullptr;
  DWORD pid = 0;
  {
    std::lock_guard lk(m_clientMu);
    auto it = m_clients.find(thread);
    if (it == m_clients.end()) return 0;
    pid = it->second->pid;
    mutex = it->second->mutex;
  }
  DWORD owner = 0;
  if (porthub::process_alive(pid) &&
      !(mutex && GetMutexOwner(mutex, &owner, nullptr) && owner == pid))
    return server::kRefused;
  return RemoveClient(thread, 0);
}

// Returns 0 whether or not the thread is a client; Deliver drops a record whose client has gone.
// The record goes in before the event is set, so the dispatch thread finds it when it wakes.
int CBusPort::Enqueue(DWORD thread, const DeliveryRecord& record) {
  {
    std::lock_guard lk(m_queueMu);
    m_queue.push_back({thread, record});
  }
  SetEvent(m_queueEvent);
  return 0;
}

void CBusPort::Broadcast(const DeliveryRecord& record) {
  std::vector<DWORD> all;
  {
    std::lock_guard lk(m_clientMu);
    for (auto& [t, c] : m_clients) all.push_back(t);
  }
  for (DWORD t : all) Enqueue(t, record);
}

// ---- Serial port ----------------------------------------------------------------------

int CBusPort::Open() {
  // Write takes this lock again for the first frame, so m_handleLock has to be re-entrant.
  std::lock_guard hl(m_handleLock);
  if (m_open.load()) return 0;
  // Slot 4 has no serial line; CDeckPort brings its own Open.
  if (m_index == 4) return server::kNotOpen;
  if (m_serial.open(Name()) != ERROR_SUCCESS) {
    // Close also removes the clients, so the RemoveClient that Connect calls after this failure
    // finds its client already gone.
    Close(0);
    return server::kNotOpen;
  }
  if (!m_serial.set_baud(9600)) {
    m_serial.close();
    Close(0);
    return server::kRefused;
  }
  m_serial.set_modem_lines(true, true);
  // Set before the first frame is sent, as Write refuses a port that is not open; taken back below
  // if that write fails.
  m_open = true;
  Sleep(350);
  m_serial.purge(true, false);
  const uint8_t hello[5] = {0x81, 0x05, 0x07, 0x08, 0xFF};
  const int r = Write(hello);
  if (r < 0) {
    m_serial.close();
    m_open = false;
  }
  return r;
}

// Sends as many bytes as the frame's own length byte says, cut to kMaxFrame. With a pacing of 150,
// a write that ends at 1000 sets the next start to 1150, and a call at 1040 sleeps 110 ms. One
// wait is at most 150 ms, even with a larger pacing. The distance is counted after a failed write
// as well.
int CBusPort::Write(const uint8_t* frame) {
  std::lock_guard hl(m_handleLock);
  if (!m_open.load()) return server::kNotOpen;
  const uint64_t now = platform::clock().now_ms();
  if (m_nextWrite > now) Sleep(static_cast<DWORD>(std::min<uint64_t>(m_nextWrite - now, 150)));
  const int n = std::min<int>(frame[1], kMaxFrame);
  const bool ok = m_serial.write(frame, static_cast<size_t>(n), 500);
  m_nextWrite = platform::clock().now_ms() + Pacing();
  if (!ok) return server::kWriteFailed;
  Logging("[serial] " + std::string(Name()) + ":" + hex(frame, n, false), 1);
  return 0;
}

// ---- Threads --------------------------------------------------------------------------

int CBusPort::StartThreads() {
  std::lock_guard lk(m_closeMu);
  // Both handles present means the port is already served. Just one means an earlier start was
  // left half done, which has to be closed before a new start.
  if (m_readThread && m_requestThread) return 0;
  if (m_readThread || m_requestThread) return server::kRefused;
  // Each start has its own number. A loop from an earlier start sees that the number has moved on
  // and ends, even though m_running is 1 again.
  const uint32_t gen = ++m_generation;
  m_running = 1;
  m_liveThreads += 3;
  auto* arg = reinterpret_cast<LPVOID>(this);
  m_dispatchThread = CreateThread(nullptr, 0, &CBusPort::DispatchThreadProc, arg, 0, nullptr);
  m_readThread = CreateThread(nullptr, 0, &CBusPort::ReadThreadProc, arg, 0, nullptr);
  m_requestState = 0;
  m_requestRunning = 1;
  m_requestThread = CreateThread(nullptr, 0, &CBusPort::RequestThreadProc, arg, 0, nullptr);
  int created =
      (m_dispatchThread != nullptr) + (m_readThread != nullptr) + (m_requestThread != nullptr);
  // Takes back the count of threads that were not created: with two of three made, one comes off.
  // Without this AwaitThreadsEnded would wait forever.
  m_liveThreads -= 3 - created;
  if (created != 3) return server::kRefused;
  (void)gen;
  SetThreadPriority(m_dispatchThread, THREAD_PRIORITY_ABOVE_NORMAL);
  // Waits up to a second for the request thread to report 1, its events made, so that a client is
  // not told it is connected before requests can be heard. A report of -1 ends the wait at once
  // and gives -9.
  for (int i = 0; i < 10 && m_requestState.load() == 0; ++i) Sleep(100);
  if (m_requestState.load() != 1) return -9;
  return 0;
}

DWORD CBusPort::ReadThreadProc(LPVOID self) {
  auto* p = static_cast<CBusPort*>(self);
  LiveThread live(p->m_liveThreads);
  return p->ReadLoop(p->m_generation.load());
}

DWORD CBusPort::RequestThreadProc(LPVOID self) {
  auto* p = static_cast<CBusPort*>(self);
  LiveThread live(p->m_liveThreads);
  return p->RequestLoop(p->m_generation.load());
}

DWORD CBusPort::DispatchThreadProc(LPVOID self) {
  auto* p = static_cast<CBusPort*>(self);
  LiveThread live(p->m_liveThreads);
  return p->DispatchLoop(p->m_generation.load());
}

namespace porthub {

void FrameAssembler::feed(const uint8_t* bytes, size_t n,
                          std::vector<std::array<uint8_t, 32>>& out) {
  for (size_t i = 0; i < n; ++i) feed_one(bytes[i], out);
}

// Builds a frame byte by byte: the device kind, a length from 2 to kMaxFrame that counts the whole
// frame, and 0xFF at the end. With length 5, the fifth byte must be 0xFF. Bytes before a device
// kind are skipped.
void FrameAssembler::feed_one(uint8_t b, std::vector<std::array<uint8_t, 32>>& out) {
  if (held_ == 0) {
    if (b == kKindDevice) buf_[held_++] = b;
    return;
  }
  if (held_ == 1) {
    if (b < 2 || b > kMaxFrame) {
      held_ = 0;
      feed_one(b, out);  // it may start the next frame
      return;
    }
    buf_[held_++] = b;
    // A length of 2 is already complete here. Its last byte is then the 2 itself and not 0xFF, so
    // it goes to the rescan below and yields no frame.
    if (b > 2) return;
  } else {
    buf_[held_++] = b;
  }
  const int length = buf_[1];
  if (held_ < length) return;
  if (buf_[length - 1] == 0xFF) {
    std::array<uint8_t, 32> f{};
    std::copy(buf_, buf_ + length, f.begin());
    out.push_back(f);
    held_ = 0;
  } else {
    // The start byte was not a real start. Only that byte is dropped, since a true frame may begin
    // among the bytes held after it.
    rescan(1, out);
  }
}

void FrameAssembler::rescan(int from, std::vector<std::array<uint8_t, 32>>& out) {
  // Replays from a copy because feed_one writes into buf_ again from its beginning. A replay
  // always has fewer bytes than were held, so nested rescans come to an end.
  uint8_t again[32];
  const int n = held_ - from;
  std::copy(buf_ + from, buf_ + held_, again);
  held_ = 0;
  for (int i = 0; i < n; ++i) feed_one(again[i], out);
}

void FrameAssembler::gap(std::vector<std::array<uint8_t, 32>>& out) {
  // What follows the dropped start is as incomplete as it was.
  while (held_ > 0) rescan(1, out);
}

}  // namespace porthub

DWORD CBusPort::ReadLoop(uint32_t gen) {
  porthub::FrameAssembler assembler;
  std::vector<std::array<uint8_t, 32>> frames;
  const bool polling = m_manager->Polling();
  while (Running(gen)) {
    const DWORD waiting = m_serial.bytes_waiting();
    if (waiting == 0) {
      // Woken by data, or every 90 ms to see the running flag; a frame that stops
      // arriving for that long is dropped.
      bool quiet;
      if (polling) {
        Sleep(90);
        quiet = m_serial.bytes_waiting() == 0;
      } else {
        auto w = m_serial.wait_for_data(90);
        if (w == platform::kernel::SerialPort::Wake::Closed) break;
        quiet = w == platform::kernel::SerialPort::Wake::TimedOut;
      }
      if (quiet && assembler.partial()) assembler.gap(frames);
    } else {
      uint8_t bytes[256];
      // Reads 256 bytes at most; anything beyond that is still waiting and is taken on the next
      // round.
      long n = m_serial.read(bytes, std::min<size_t>(waiting, sizeof bytes));
      if (n < 0) break;
      assembler.feed(bytes, static_cast<size_t>(n), frames);
    }
    for (auto& f : frames) DispatchFrame(f.data());
    frames.clear();
  }
  // Skipped once the generation has moved on, as the input may then belong to a later start of the
  // port.
  if (m_generation.load() == gen) m_serial.purge(true, false);
  return 0;
}

DWORD CBusPort::RequestLoop(uint32_t gen) {
  const int n = m_index + 1;
  m_answerEvent = make_event(send_com_event_name(n));
  m_requestEvent = make_event(send_srv_event_name(n));
  if (!m_sendMutex) m_sendMutex = CreateMutexA(nullptr, FALSE, send_mutex_name(n));
  if (!m_answerEvent || !m_requestEvent) {
    m_requestState = -1;
    return 0;
  }
  // Copies for this run of the loop, because StopThreads closes the members and sets them to null.
  HANDLE answerEvent = m_answerEvent, requestEvent = m_requestEvent;
  m_requestState = 1;
  while (m_requestRunning.load() && m_generation.load() == gen) {
    // A close sets the event; the time-out covers a close that came before the event
    // existed.
    const DWORD woke = WaitForSingleObject(requestEvent, 500);
    if (!m_requestRunning.load() || m_generation.load() != gen) break;
    if (woke == WAIT_TIMEOUT) continue;
    // Both are manual-reset. Clearing the request event lets the next request be noticed, and
    // clearing the answer event keeps the last answer's signal from passing for this one.
    ResetEvent(requestEvent);
    ResetEvent(answerEvent);
    uint8_t raw[kBlockSize] = {};
    m_requestBlock.Read(raw, 36);
    RequestRecord req = request_from_bytes(raw);
    Answer answer;
    Logging(std::string(
                CString::Formatted("%s(%lx):", Name(), static_cast<unsigned long>(req.thread_id))) +
                frame_hex(req.frame, false),
            0);
    // The asker must be a client of this port, asking from the client's own process:
    // the process that holds the request mutex now.
    DWORD asker = 0;
    if (m_sendMutex) GetMutexOwner(m_sendMutex, &asker, nullptr);
    const DWORD pid = ClientProcess(req.thread_id);
    // The length is checked before anything else looks at the frame. Then the order is: is it a
    // client, is it a disconnect, and last the ordinary request.
    if (req.frame[1] > kMaxFrame) {
      answer.status = kStatusBadFrame;
    } else if (req.thread_id == 0 || pid == 0 || asker != pid) {
      answer.status = kStatusNotClient;
    } else if (req.frame[0] == kKindRequest && req.frame[1] == 0x04 && req.frame[2] == 0x01 &&
               req.frame[3] == 0xFF) {
      // Answered before the removal, because removing the last client closes the port and with it
      // the answer event.
      write_answer(m_requestBlock, answer);
      SetEvent(answerEvent);
      // A result of 1 means the port was closed on this very thread and its events are gone, so
      // the loop must not wait on them again.
      if (RemoveClient(req.thread_id, 2) == 1) break;
      continue;
    } else {
      int r = ProcessRequest(req, answer);
      // Zero from ProcessRequest sends the frame on to the bus; any other result means the answer
      // is all the client gets. A failed write puts its negative code, cut to a byte, into the
      // status.
      if (r == 0) {
        int w = Write(req.frame);
        if (w < 0) answer.status = static_cast<uint8_t>(w);
      }
    }
    write_answer(m_requestBlock, answer);
    SetEvent(answerEvent);
  }
  return 0;
}

DWORD CBusPort::DispatchLoop(uint32_t gen) {
  while (Running(gen)) {
    DWORD w = WaitForSingleObject(m_queueEvent, 4000);
    // Dead clients are looked for when the queue has had no signal for four seconds, so a busy
    // port puts the sweep off.
    if (w == WAIT_TIMEOUT) {
      sched_yield();
      if (!Running(gen)) break;
      SweepDeadClients(3);
      continue;
    }
    // Reset before the queue is emptied: a record added meanwhile either is taken by the loop
    // below or leaves the event set for the next wait. Resetting afterwards could lose it.
    ResetEvent(m_queueEvent);
    while (Running(gen)) {
      CDelivery item;
      {
        // The lock covers just the taking of one record, as Deliver can wait a second for the
        // mutex and another for the client, and Enqueue must not be held up.
        std::lock_guard lk(m_queueMu);
        if (m_queue.empty()) break;
        item = m_queue.front();
        m_queue.pop_front();
      }
      Deliver(item.thread, item.record);
      sched_yield();
    }
  }
  return 0;
}

// Hands one record over: take the client's mutex, check that the block is free, write, set
// "ready", then wait for "consumed". The delivery lock is held throughout, so the client cannot be
// deleted under it by another thread.
int CBusPort::Deliver(DWORD thread, const DeliveryRecord& record) {
  std::unique_lock dl(m_deliveryLock);
  CPortClient* c;
  {
    std::lock_guard lk(m_clientMu);
    auto it = m_clients.find(thread);
    if (it == m_clients.end()) return 0;  // gone
    c = it->second;
  }
  int r = 0;
  const char* text = nullptr;
  if (!got(WaitForSingleObject(c->mutex, 1000))) {
    r = server::kNotOpen;
    text = "Get Mutex Error";
  } else {
    // A head that is not zero means the last record has not been taken yet; it is left in place
    // and this one counts as a failure.
    if (c->block.ReadHead() != 0) {
      r = server::kWriteFailed;
      text = "Client not ready:";
    } else {
      uint8_t b[kBlockSize];
      to_bytes(record, b);
      if (c->block.Write(b, kBlockSize) != kBlockSize) {
        r = server::kDeliveryWrite;
        text = "WriteError:";
      }
    }
    // Released before "ready" is set, so the woken client can take the mutex at once.
    ReleaseMutex(c->mutex);
    if (r == 0) {
      SetEvent(c->ready);
      if (WaitForSingleObject(c->consumed, 1000) != WAIT_OBJECT_0) {
        r = server::kLocked;
        text = "TimeOut:";
      }
      ResetEvent(c->consumed);
    }
  }
  if (r == 0) {
    c->failures = 0;
    return 0;
  }
  Logging(std::string(CString::Formatted("%s(%lx):", Name(), static_cast<unsigned long>(thread))) +
              text + frame_hex(record.frame, false),
          3);
  // Counts failures in a row: a success sets it back to 0, and the fourth failure removes the
  // client.
  if (++c->failures >= 4) {
    // RemoveClient takes the port lock before the delivery lock, so the delivery lock is given up
    // first. The client may be deleted after this call and is not touched again.
    dl.unlock();
    RemoveClient(thread, 3);
  }
  return r;
}

// ---- Close ----------------------------------------------------------------------------

void CBusPort::StopThreads(int caller) {
  m_running = 0;
  m_requestRunning = 0;
  ++m_generation;
  HANDLE answerEvent = m_answerEvent, requestEvent = m_requestEvent;
  if (answerEvent) SetEvent(answerEvent);
  if (requestEvent) SetEvent(requestEvent);
  HANDLE dispatch = m_dispatchThread, read = m_readThread, request = m_requestThread;
  // Nulled before the waits, so that StartThreads later sees a port with no threads.
  m_dispatchThread = m_readThread = m_requestThread = nullptr;
  if (dispatch) {
    if (caller != 3) {
      SetEvent(m_queueEvent);
      WaitForSingleObject(dispatch, INFINITE);
    }
    CloseHandle(dispatch);
  }
  {
    std::lock_guard lk(m_queueMu);
    m_queue.clear();
  }
  if (read) {
    if (caller != 1) WaitForSingleObject(read, INFINITE);
    CloseHandle(read);
  }
  if (request) {
    if (caller != 2) {
      m_serial.drain();
      WaitForSingleObject(request, INFINITE);
    }
    CloseHandle(request);
  }
  // The request thread is done with its events (or is unwinding without them).
  close_handle(m_answerEvent);
  close_handle(m_requestEvent);
}

// A second close returns at once, before the first is done. The order matters: the threads stop
// first, then the locks and the serial port go, and the clients are removed last by FinishClose.
void CBusPort::Close(int caller) {
  {
    std::lock_guard lk(m_closeMu);
    if (m_closing) return;
    m_closing = true;
  }
  StopThreads(caller);
  ClearAllLocks();
  {
    std::lock_guard hl(m_handleLock);
    if (m_open.load()) {
      m_serial.drain();
      Sleep(100);
      m_serial.close();
    }
    m_open = false;
  }
  FinishClose();
}

void CBusPort::AwaitThreadsEnded() {
  // Threads that closed the port themselves are still unwinding.
  while (m_liveThreads.load() > 0) std::this_thread::yield();
}

// The common end of both Close versions. The clients go before m_closing is cleared, or a waiting
// Connect could add a client that is then removed with the old ones. They also go before
// OnPortClosed, which counts clients to see whether all is idle.
void CBusPort::FinishClose() {
  RemoveAllClients();
  {
    std::lock_guard lk(m_closeMu);
    m_closing = false;
  }
  m_manager->OnPortClosed();
  m_manager->UpdateStatus(m_index, false, 0);
}
