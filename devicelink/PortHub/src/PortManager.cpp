// The port manager: the five port slots, idle and sleep handling, the record-mode bridge.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/RegistryKey.h"
#include "devicelink/porthub/PortHub.h"

using namespace devicelink;

namespace porthub {

// The state letter follows the program name, which stands in brackets and may hold a bracket
// itself, so the last ")" is searched for. In "812 (a) b) S 1" that leads to "S". A zombie counts
// as ended, although its entry is still there.
bool process_alive(DWORD pid) {
  if (pid == 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X' && state != 'x';
}

// The kernel lists a process's threads under its task directory, so the entry exists only if the
// thread belongs to that process.
bool thread_of(DWORD pid, DWORD tid) {
  if (!pid || !tid) return false;
  std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  closedir(d);
  return true;
}

}  // namespace porthub

CPortManager::CPortManager() {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  CString receiving;
  if (key.ReadString("receiving", receiving) && receiving == "polling") m_polling = true;
}

CPortManager::~CPortManager() {
  // The owner is taken away first, so that the closes below no longer call it.
  SetOwner(nullptr);
  CloseAll();
  for (auto& p : m_ports) p.reset();
}

// The pointer stays good after the lock is released: a slot is filled once and emptied only in the
// destructor.
CBusPort* CPortManager::Port(int index) {
  std::lock_guard lk(m_portsMu);
  return index >= 0 && index < 5 ? m_ports[index].get() : nullptr;
}

// The index must be 0 to 4. A port is made at its first connect and kept after it closes; slot 4
// needs the deck to be enabled.
int CPortManager::Connect(DWORD thread, int index, bool ordinary) {
  CBusPort* port;
  {
    std::lock_guard lk(m_portsMu);
    if (!m_ports[index]) {
      if (index == 4) {
        if (!m_deckEnabled) return server::kNotOpen;
        m_ports[index] = std::make_unique<CDeckPort>(this, m_debug);
      } else {
        m_ports[index] = std::make_unique<CBusPort>(this, index, m_debug);
      }
    }
    // The lock ends here because the port's Connect can take long and can come back through
    // OnPortClosed to Port, which takes the same lock.
    port = m_ports[index].get();
  }
  // The connecting client holds the port's request mutex while it asks: its process is
  // the one the thread id must belong to.
  DWORD pid = 0;
  // Opens the existing mutex of that name and asks who holds it. If nobody does, or the thread is
  // not one of that process's, the pid is 0 and the port answers kNotClient.
  if (HANDLE m = CreateMutexA(nullptr, FALSE, send_mutex_name(index + 1))) {
    GetMutexOwner(m, &pid, nullptr);
    CloseHandle(m);
  }
  if (!porthub::thread_of(pid, thread)) pid = 0;
  return port->Connect(thread, ordinary, pid);
}

void CPortManager::Disconnect(DWORD thread, int index, bool byMessage) {
  CBusPort* port = Port(index);
  if (port) {
    if (byMessage)
      port->DisconnectByMessage(thread);
    else
      port->RemoveClient(thread, 0);
  }
  ForgetBridgeClient(thread);
  if (port) UpdateStatus(index, port->IsOpen(), port->ClientCount());
}

void CPortManager::CloseAll() {
  for (int i = 0; i < 5; ++i)
    if (CBusPort* p = Port(i)) p->Close(0);
  ResetBridge();
}

// Goes by clients, not by open ports: a port that is open without clients still counts as idle.
bool CPortManager::AllIdle() {
  for (int i = 0; i < 5; ++i)
    if (CBusPort* p = Port(i); p && p->ClientCount() > 0) return false;
  return true;
}

bool CPortManager::IsOpen(int index) {
  CBusPort* p = Port(index);
  return p && p->IsOpen();
}

int CPortManager::ClientCount(int index) {
  CBusPort* p = Port(index);
  return p ? p->ClientCount() : 0;
}

void CPortManager::SetOwner(IPortOwner* owner) {
  m_owner = owner;
  // Lets a new owner start its idle timer at once if no port has a client; with a null owner no
  // timer is called.
  OnPortClosed();
}

void CPortManager::OnClientConnected() {
  // The continuous flag makes the request last until OnPortClosed clears it, so the system does
  // not go to sleep while a client is connected.
  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  if (IPortOwner* o = m_owner.load()) o->StopIdleTimer();
}

void CPortManager::OnPortClosed() {
  if (!AllIdle()) return;
  SetThreadExecutionState(ES_CONTINUOUS);
  if (IPortOwner* o = m_owner.load()) o->StartIdleTimer();
}

void CPortManager::UpdateStatus(int index, bool open, int count) {
  if (IPortOwner* o = m_owner.load()) o->UpdateStatus(index, open, count);
}

// ---- Record-mode bridge ---------------------------------------------------------------

DWORD CPortManager::MdPlayerThread() {
  std::lock_guard lk(m_bridgeMu);
  return m_mdThread;
}

DWORD CPortManager::BarThread() {
  std::lock_guard lk(m_bridgeMu);
  return m_barThread;
}

int CPortManager::RegisterMdPlayer(DWORD thread, int port) {
  // BridgeRequest calls this with the lock already held, so m_bridgeMu has to be re-entrant.
  std::lock_guard lk(m_bridgeMu);
  IPortOwner* o = m_owner.load();
  if (!o) return server::kBadRequest;
  // Another MD player: a different thread (the registered one may register again).
  if (thread != 0 && m_mdThread != 0 && m_mdThread != thread) return server::kLocked;
  m_mdThread = thread;
  m_mdPort = port;
  // A new registration also forgets a recording that was started, so mode 2 is refused until mode
  // 1 has run again.
  m_recMode1 = 0;
  o->Log(CString::Formatted("Set MDplayer(thread:0x%x, port:%d.\r\n", static_cast<unsigned>(thread),
                            port),
         3);
  return 0;
}

void CPortManager::ResetBridge() {
  std::lock_guard lk(m_bridgeMu);
  m_mdThread = 0;
  m_mdPort = -1;
  m_recMode1 = 0;
  m_barThread = 0;
}

void CPortManager::SetBarThread(DWORD thread) {
  std::lock_guard lk(m_bridgeMu);
  m_barThread = thread;
}

void CPortManager::ForgetBridgeClient(DWORD thread) {
  std::lock_guard lk(m_bridgeMu);
  // If either side of the bridge leaves, both are forgotten. Thread 0 is shut out because an empty
  // side is stored as 0 and would match.
  if (thread && (thread == m_mdThread || thread == m_barThread)) {
    m_mdThread = 0;
    m_mdPort = -1;
    m_recMode1 = 0;
    m_barThread = 0;
  }
}

// Starts the Orvex program with options for the mode. Mode 2 is accepted once after each mode 1:
// the sequence 1, 2, 2 gives kNoMdPlayer for the last. If the program has no path or does not
// start, that permission is withdrawn.
int CPortManager::RunOrvexRecMode(int mode, LONG package, int order) {
  std::lock_guard lk(m_bridgeMu);
  CString options;
  switch (mode) {
    case 0: options.Format("/RecMode:0 /Order:%d", order); break;
    case 1:
      options.Format("/RecMode:1 /Package:%ld /Order:%d", static_cast<long>(package), order);
      m_recMode1 = 1;
      break;
    case 2:
      if (!m_recMode1) return server::kNoMdPlayer;
      options = "/RecMode:2";
      m_recMode1 = 0;
      break;
    case 3: options = "/RecMode:3"; break;
    default: return server::kBadRequest;
  }
  CRegistryKey key(kZentaroMaker, kZentaroFamily, "Orvex");
  CString path;
  if (!key.ReadString("InstalledPath", path) || path.IsEmpty()) {
    m_recMode1 = 0;
    return server::kBadRequest;
  }
  // The first word is just the name the program sees as its own; the file that is run comes from
  // the registry path.
  const CString command = "orvex.exe " + options;
  auto program = platform::kernel::resolve_program(path.c_str());
  std::shared_ptr<platform::kernel::Process> proc;
  if (program)
    proc = platform::kernel::start_process(
        {*program, platform::kernel::split_command_line(command), {}});
  if (!proc) {
    m_recMode1 = 0;
    return server::kBadRequest;
  }
  if (IPortOwner* o = m_owner.load())
    o->Log(CString::Formatted("Exec Orvex:path:%s ,option:%s\r\n", path.c_str(), command.c_str()),
           3);
  return 0;
}

int CPortManager::BridgeRequest(CBusPort* port, const RequestRecord& req) {
  std::lock_guard lk(m_bridgeMu);
  const uint8_t* f = req.frame;
  const DWORD t = req.thread_id;
  const int p = port->Index();
  // Byte 4 decides between the two uses of this frame: 0x01 registers the sender and starts mode
  // 0, anything else ends the bridge, which only the registered thread may do.
  if (f[1] == 0x06 && f[2] == 0x10) {
    if (f[4] == 0x01) {
      if (RegisterMdPlayer(t, p) != 0) return server::kLocked;
      RunOrvexRecMode(0, 0, f[3]);
      return 0;
    }
    if (t != m_mdThread) return server::kNotMdPlayer;
    RunOrvexRecMode(3, 0, 0);
    ResetBridge();
    return 0;
  }
  // From here on a player must be registered.
  if (m_mdThread == 0) return server::kNoMdPlayer;
  if (f[1] == 0x0B && f[2] == 0x82 && f[3] == 0x01) {
    // Both numbers have their high byte first: 00 01 02 03 gives 66051, and an order of 01 2C
    // gives 300.
    const LONG value =
        static_cast<LONG>((static_cast<DWORD>(f[4]) << 24) | (static_cast<DWORD>(f[5]) << 16) |
                          (static_cast<DWORD>(f[6]) << 8) | f[7]);
    const int order = (f[8] << 8) | f[9];
    if (t == 0) return server::kBadRequest;
    if (m_mdThread != 0 && m_mdThread != t) return server::kLocked;
    RegisterMdPlayer(t, p);
    return RunOrvexRecMode(1, value, order);
  }
  // Tested before the 0x07 frames below, so a frame with 0x20 in byte 4 goes to the bar whatever
  // its other bytes are.
  if (f[4] == 0x20) return ForwardToBar(port, f);
  if (f[1] == 0x07 && f[2] == 0x05 && f[4] == 0x02) {
    if (f[5] == 0x01 || f[5] == 0x03) return RunOrvexRecMode(2, 0, 0);
    if (f[5] == 0x02) return ForwardToBar(port, f);
    return server::kBadRequest;
  }
  return server::kBadRequest;
}

int CPortManager::ForwardToBar(CBusPort* port, const uint8_t* frame) {
  DWORD bar = BarThread();
  // The bar must be a client of the same port the request came through; otherwise nothing is
  // queued.
  if (!bar || !port->IsClient(bar)) return server::kNotClient;
  DeliveryRecord rec;
  copy_frame(rec.frame, frame);
  return port->Enqueue(bar, rec);
}

int CPortManager::ForwardToMdPlayer(CBusPort* port, const RequestRecord& req) {
  DWORD md;
  int mdPort;
  {
    // The lock covers the look at the bridge and the noting of the sender. The ids are copied out,
    // so the record is queued with the lock free.
    std::lock_guard lk(m_bridgeMu);
    md = m_mdThread;
    mdPort = m_mdPort;
    if (md == 0 || mdPort == -1) {
      if (IPortOwner* o = m_owner.load())
        o->Log(CString::Formatted("No connection from MDplayer.(thread:0x%x, port:%d)\r\n",
                                  static_cast<unsigned>(md), mdPort),
               3);
      return server::kNoMdPlayer;
    }
    // A thread that is itself the player would get its own data back, so it is refused.
    if (req.thread_id == md) {
      if (IPortOwner* o = m_owner.load())
        o->Log("Ignore Orvex -> MDplayer data from same thread.\r\n", 3);
      return server::kLocked;
    }
    // Remembers the sender as the bar, which is where ForwardToBar later sends the player's
    // frames.
    m_barThread = req.thread_id;
  }
  // The player may be on another port than the sender, so the record goes into the queue of the
  // player's port.
  CBusPort* target = Port(mdPort);
  if (!target || !target->IsClient(md)) return server::kNoMdPlayer;
  DeliveryRecord rec;
  copy_frame(rec.frame, req.frame);
  return target->Enqueue(md, rec);
}
