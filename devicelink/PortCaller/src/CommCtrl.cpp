/*
 * Keeps one process-wide table that maps each CCommCtrl to its transport, its callback and its
 * monitor flag, and turns the public calls into frames for that transport. A constructor adds the
 * entry and the destructor removes it; a request looks it up, opens the port if it is closed, and
 * writes while holding the method lock. Incoming frames come the other way: a transport's thread
 * calls portcaller::deliver, which finds the entry and calls the callback. Where both locks are
 * needed, the method lock is taken before the map lock. The public close calls and the removal of
 * an entry close the transport with neither lock held, because its thread may need them to finish.
 */
#include <cstring>
#include <map>
#include <mutex>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/Comm.h"

namespace bus = devicelink::bus;

namespace {

// The process-wide table. The method lock serialises the CCommCtrl methods (recursive: a
// callback that writes takes it on its receive thread, so whoever holds it never waits for
// a receive thread inside a callback); the map has a small lock of its own so that a
// receive thread can find its entry while a method runs.
std::recursive_mutex& method_lock() {
  // Built on first use, so a CCommCtrl that is itself a global object can be constructed before
  // this file's globals would be. The same holds for the map lock and the table below.
  static std::recursive_mutex m;
  return m;
}
std::mutex& map_lock() {
  static std::mutex m;
  return m;
}
std::map<void*, CConnectionData*>& table() {
  static std::map<void*, CConnectionData*> t;
  return t;
}

// The map lock covers the lookup only. The returned entry stays valid until it is deleted or
// replaced, so a caller that uses it for longer relies on the method lock or on the CCommCtrl
// staying alive.
CConnectionData* find_entry(void* key) {
  std::lock_guard lk(map_lock());
  auto it = table().find(key);
  return it == table().end() ? nullptr : it->second;
}

// Calls `f` with the method lock held; the lock is released on every path.
template <class F>
auto locked(F f) {
  std::lock_guard lk(method_lock());
  return f();
}

}  // namespace

namespace portcaller {
// Copies the callback out under the map lock and calls it after releasing the lock. A callback
// that writes comes back through find_entry, which takes this non-recursive lock again and would
// deadlock. An entry without a callback still gives true; false means only that the entry is gone.
bool deliver(CCommCtrl* owner, unsigned char* buffer) {
  FrameCallbackEx cb = nullptr;
  FrameCallback plain = nullptr;
  void* ctx = nullptr;
  {
    std::lock_guard lk(map_lock());
    auto it = table().find(owner);
    if (it == table().end()) return false;
    cb = it->second->callback;
    plain = it->second->plain;
    ctx = it->second->context;
  }
  if (cb)
    cb(buffer, ctx);
  else if (plain)
    plain(buffer);
  return true;
}
}  // namespace portcaller

// The entry is made without a callback and the plain one is filled in afterwards. No frame can be
// missed in between, since the transport has no thread until a port is opened.
CCommCtrl::CCommCtrl(FrameCallback cb, int useServer) {
  Create(nullptr, nullptr, useServer);
  std::lock_guard lk(map_lock());
  if (auto it = table().find(this); it != table().end()) it->second->plain = cb;
}

CCommCtrl::CCommCtrl(FrameCallbackEx cb, void* context, int useServer) {
  Create(cb, context, useServer);
}

// The copy gets no table entry, so its requests return kNoEntry, and its destructor finds nothing
// to delete and leaves the source's transport alone.
CCommCtrl::CCommCtrl(const CCommCtrl& other) : m_open(other.m_open), m_portName(other.m_portName) {}

CCommCtrl& CCommCtrl::operator=(const CCommCtrl& other) {
  m_open = other.m_open;
  m_portName = other.m_portName;
  return *this;
}

CCommCtrl::~CCommCtrl() { DeleteConnection(this); }

void CCommCtrl::Create(FrameCallbackEx cb, void* context, int useServer) {
  locked([&] {
    CComm* t =
        useServer ? static_cast<CComm*>(new CServerComm) : static_cast<CComm*>(new CDirectComm);
    return SetConnection(this, t, cb, context, 0);
  });
}

// Takes ownership of the transport. The same transport again only updates the callback, context
// and monitor flag; a different one replaces the whole entry. A null transport changes nothing and
// counts as success.
int CCommCtrl::SetConnection(void* key, CComm* transport, FrameCallbackEx cb, void* context,
                             int monitor) {
  if (!transport) return 0;
  CComm* old = nullptr;
  {
    std::lock_guard lk(map_lock());
    auto it = table().find(key);
    if (it != table().end()) {
      if (it->second->transport == transport) {
        it->second->callback = cb;
        it->second->context = context;
        it->second->monitor = monitor;
        return 0;
      }
      old = it->second->transport;
      delete it->second;
      table().erase(it);
    }
    auto* e = new CConnectionData{transport, cb, nullptr, context, monitor};
    if (!table().emplace(key, e).second) {
      delete e;
      return bus::kNoEntry;
    }
  }
  // Deleted only after the map lock is released: the destructor may wait for a thread that is
  // inside deliver and needs that lock.
  delete old;
  return 0;
}

// Takes the entry out of the table before closing the transport, so a frame that arrives during
// the close finds no entry and is dropped. A key without an entry, such as a copied CCommCtrl, is
// ignored.
void CCommCtrl::DeleteConnection(void* key) {
  CConnectionData* e = nullptr;
  {
    std::lock_guard ml(method_lock());
    std::lock_guard lk(map_lock());
    auto it = table().find(key);
    if (it == table().end()) return;
    e = it->second;
    table().erase(it);
  }
  // The transport closes outside the locks: its receive thread may be in a callback.
  delete e->transport;
  delete e;
}

void CCommCtrl::ClearConnection() {
  std::map<void*, CConnectionData*> all;
  {
    std::lock_guard ml(method_lock());
    std::lock_guard lk(map_lock());
    // Swapping empties the table in one step and lets the transports be destroyed without the
    // locks, for the same reason as in DeleteConnection.
    all.swap(table());
  }
  for (auto& [k, e] : all) {
    delete e->transport;
    delete e;
  }
}

CConnectionData* CCommCtrl::GetConnection(void* key) { return find_entry(key); }

CComm* CCommCtrl::GetCComm() {
  CConnectionData* e = find_entry(this);
  return e ? e->transport : nullptr;
}

// Gives a handle for an open direct transport only. The cast yields null for the server transport
// and for a missing entry.
void* CCommCtrl::GetComHandle() {
  auto* d = dynamic_cast<CDirectComm*>(GetCComm());
  return d ? d->PortHandle() : nullptr;
}

// Makes sure the port is open before a request. After OpenCom the remembered name is used;
// otherwise the port number comes from the setting, and a negative number is returned as the error
// code. This path leaves m_open alone, so the setting is read again at the next reopening.
int CCommCtrl::ComForceOpen(CConnectionData* e) {
  if (!e || !e->transport) return bus::kNoEntry;
  if (!e->transport->IsOpen()) {
    CString name;
    if (m_open) {
      name = m_portName;
    } else {
      int n = PortNumberFromSetting();
      if (n < 0) return n;
      name = devicelink::port_name(n);
    }
    int r = e->transport->Open(name, this);
    if (r != 0) return r;
  }
  // Repeated for each request, because closing the server transport switches its delivery off. The
  // result is ignored: a direct monitor that already runs refuses a second start, and the request
  // goes ahead.
  if (e->monitor) e->transport->StartMonitor(this);
  return 0;
}

template <class F>
int CCommCtrl::WithOpenPort(F&& use) {
  // Held until `use` returns, so requests from different threads cannot mix between the opening
  // and the write.
  std::lock_guard lk(method_lock());
  CConnectionData* e = find_entry(this);
  int r = ComForceOpen(e);
  if (r != 0) return r;
  return use(*e);
}

int CCommCtrl::OpenCom(CString port) {
  std::lock_guard lk(method_lock());
  CConnectionData* e = find_entry(this);
  if (!e || !e->transport) return bus::kNoEntry;
  int r = e->transport->Open(port, this);
  if (r == 0 && e->monitor) e->transport->StartMonitor(this);
  // Remembered even when the opening failed, so the next request tries this port again instead of
  // the one in the setting.
  m_open = 1;
  m_portName = port;
  return r;
}

void CCommCtrl::CloseCom() {
  CComm* t = nullptr;
  {
    std::lock_guard lk(method_lock());
    CConnectionData* e = find_entry(this);
    if (e) t = e->transport;
  }
  // Closed without the method lock: the transport's thread may be in a callback that waits for
  // this lock, while the close waits for that thread.
  if (t) t->Close();
  // Under the lock: a request on another thread reads them to open the port again.
  std::lock_guard lk(method_lock());
  m_open = 0;
  m_portName.Empty();
}

// Unlike CloseCom without an argument, this keeps the open flag and the name, so the next request
// opens the same port again.
void CCommCtrl::CloseCom(int force) {
  CComm* t = nullptr;
  {
    std::lock_guard lk(method_lock());
    CConnectionData* e = find_entry(this);
    if (e) t = e->transport;
  }
  if (t) t->Close(force);
}

int CCommCtrl::WriteCom(unsigned char* frame, unsigned char* reply) {
  return WithOpenPort([&](CConnectionData& e) { return e.transport->Write(frame, reply); });
}

// Upper and lower case give the same value: 'A' is 65 - 55 = 10, and 'a' is 97 - 55 = 42, which is
// 10 modulo 16. Other characters are not rejected but also end up between 0 and 15.
unsigned char CCommCtrl::Atox(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  return static_cast<unsigned char>((c - 55) % 16 < 0 ? (c - 55) % 16 + 16 : (c - 55) % 16);
}

int CCommCtrl::WriteAscii(CString hexText, unsigned char* reply) {
  return WithOpenPort([&](CConnectionData& e) {
    unsigned char buffer[256] = {};
    int n = 0;
    // Two digits make one byte, so "8105" becomes 0x81 0x05; an odd last digit is ignored.
    // Stopping at 255 bytes leaves room for the closing zero. The transport takes the frame length
    // from the second byte, not from n.
    for (int i = 0; i + 1 < hexText.GetLength() && n < 255; i += 2) {
      buffer[n++] = static_cast<unsigned char>(
          (Atox(static_cast<unsigned char>(hexText[static_cast<size_t>(i)])) << 4) |
          Atox(static_cast<unsigned char>(hexText[static_cast<size_t>(i + 1)])));
    }
    buffer[n] = 0;
    return e.transport->Write(buffer, reply);
  });
}

int CCommCtrl::CheckLock(unsigned char address, unsigned char& state) {
  return WithOpenPort([&](CConnectionData& e) {
    unsigned char frame[5] = {devicelink::kKindRequest, 0x05, 0x12, address, 0xFF};
    const int r = e.transport->Write(frame, &state);
    // A locked device is a valid answer to this question, not a failure, so that code becomes 0.
    return r == bus::kDeviceLocked ? 0 : r;
  });
}

int CCommCtrl::StartMonitor() {
  return WithOpenPort([&](CConnectionData& e) {
    const int r = e.transport->StartMonitor(this);
    // Set only after a successful start; from then on ComForceOpen restores monitoring whenever
    // the port is reopened.
    if (r == 0) e.monitor = 1;
    return r;
  });
}

int CCommCtrl::EndMonitor() {
  CComm* t = nullptr;
  {
    std::lock_guard lk(method_lock());
    CConnectionData* e = find_entry(this);
    if (!e || !e->transport) return bus::kNoEntry;
    // Cleared before the close, so a later request reopens the port without monitoring. The whole
    // port is closed here, not just the monitoring.
    e->monitor = 0;
    t = e->transport;
  }
  t->Close();
  return 0;
}

int CCommCtrl::LockComm(int value) {
  std::lock_guard lk(method_lock());
  CConnectionData* e = find_entry(this);
  if (!e || !e->transport) return bus::kNoEntry;
  return e->transport->LockComm(value);
}

int CCommCtrl::LockDev(unsigned char address, int lock) {
  return WithOpenPort([&](CConnectionData& e) { return e.transport->LockDev(address, lock); });
}

int CCommCtrl::RemoteOn(unsigned char address, int on) {
  return WithOpenPort([&](CConnectionData& e) { return e.transport->RemoteOn(address, on); });
}

// Letters 'A' to 'C' become 1 to 3, so 'B' is sent as 2; other values up to 16 are sent unchanged.
// WriteCom takes the method lock a second time, which works because it is recursive.
int CCommCtrl::LockOrvex(int lock, unsigned char device) {
  std::lock_guard lk(method_lock());
  unsigned char n = device;
  if (device >= 'A' && device <= 'C')
    n = static_cast<unsigned char>(device - 'A' + 1);
  else if (device > 16)
    return bus::kBadBarDevice;
  unsigned char frame[6] = {devicelink::kKindMdPlayer,
                            0x06,
                            0x10,
                            n,
                            static_cast<unsigned char>(lock ? 0x01 : 0x02),
                            0xFF};
  return WriteCom(frame, nullptr);
}

// Sends both numbers with the high byte first: a value of 100000 (0x000186A0) goes out as 00 01 86
// A0. The unsigned casts keep the bit pattern of negative numbers, so an order of -1 becomes FF
// FF.
int CCommCtrl::OrvexPlayPause(LONG value, short order) {
  std::lock_guard lk(method_lock());
  DWORD v = static_cast<DWORD>(value);
  WORD o = static_cast<WORD>(order);
  unsigned char frame[11] = {devicelink::kKindMdPlayer,
                             0x0B,
                             0x82,
                             0x01,
                             static_cast<unsigned char>(v >> 24),
                             static_cast<unsigned char>(v >> 16),
                             static_cast<unsigned char>(v >> 8),
                             static_cast<unsigned char>(v),
                             static_cast<unsigned char>(o >> 8),
                             static_cast<unsigned char>(o),
                             0xFF};
  return WriteCom(frame, nullptr);
}

// ---- Plain functions ------------------------------------------------------------------
extern "C" {
CCommCtrl* CAVCreate(FrameCallback cb, int useServer) {
  return new (std::nothrow) CCommCtrl(cb, useServer);
}
CCommCtrl* CAVCreate2(FrameCallbackEx cb, void* context, int useServer) {
  return new (std::nothrow) CCommCtrl(cb, context, useServer);
}
void CAVDelete(CCommCtrl* h) { delete h; }
int CAVOpen(CCommCtrl* h, const char* port) { return h ? h->OpenCom(port) : bus::kNoEntry; }
void CAVClose(CCommCtrl* h) {
  if (h) h->CloseCom();
}
int CAVWrite(CCommCtrl* h, unsigned char* frame, unsigned char* reply) {
  return h ? h->WriteCom(frame, reply) : bus::kNoEntry;
}
int CAVWriteAscii(CCommCtrl* h, const char* hexText, unsigned char* reply) {
  return h ? h->WriteAscii(hexText, reply) : bus::kNoEntry;
}
int CAVStartMonitor(CCommCtrl* h) { return h ? h->StartMonitor() : bus::kNoEntry; }
int CAVEndMonitor(CCommCtrl* h) { return h ? h->EndMonitor() : bus::kNoEntry; }
int CAVLockDev(CCommCtrl* h, unsigned char address, int lock) {
  return h ? h->LockDev(address, lock) : bus::kNoEntry;
}
int CAVRemoteOn(CCommCtrl* h, unsigned char address, int on) {
  return h ? h->RemoteOn(address, on) : bus::kNoEntry;
}
int CAVCheckLock(CCommCtrl* h, unsigned char address, unsigned char* state) {
  // A null state is refused here because CheckLock takes a reference.
  if (!h || !state) return bus::kNoEntry;
  return h->CheckLock(address, *state);
}
int CAVLockOrvex(CCommCtrl* h, int lock, unsigned char device) {
  return h ? h->LockOrvex(lock, device) : bus::kNoEntry;
}
int CAVOrvexPlayPause(CCommCtrl* h, LONG value, short order) {
  return h ? h->OrvexPlayPause(value, order) : bus::kNoEntry;
}
}
