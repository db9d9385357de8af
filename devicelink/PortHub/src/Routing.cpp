// Device locks, the access check, requests for the server and the routing of frames
// from the bus.
#include <cstring>

#include "ChangerStatus.h"
#include "devicelink/porthub/PortHub.h"

using namespace devicelink;

namespace {
// Template for remote off: byte 3 is a zero placeholder, so each user copies the seven bytes and
// fills in the device before Write.
const uint8_t kRemoteOff[7] = {kKindCommand, 0x07, 0x05, 0x00, 0x10, 0x02, 0xFF};
}

// Bit 0 of the flags is the exclusive lock, bit 1 the remote hold. While either is set, only the
// present owner or owner 0 may change the entry: with flags 1 and owner 0x200, a call for 0x300
// returns false. An entry with flags 0 can be taken over by any owner.
bool CBusPort::SetLock(uint8_t device, uint8_t flags, DWORD owner) {
  if (device == 0 || device == 255) return false;
  std::lock_guard lk(m_lockMu);
  auto it = m_locks.find(device);
  if (it == m_locks.end()) {
    m_locks[device] = {flags, owner};
    return true;
  }
  if ((it->second.flags & 3) && owner != 0 && it->second.owner != owner) return false;
  it->second = {flags, owner};
  return true;
}

// Hands out a copy, so callers work on it without holding m_lockMu. True means only that an entry
// exists; its flags may be 0.
bool CBusPort::FindLock(uint8_t device, CDeviceLock& out) {
  std::lock_guard lk(m_lockMu);
  auto it = m_locks.find(device);
  if (it == m_locks.end()) return false;
  out = it->second;
  return true;
}

// Devices under a remote hold are collected first and switched off after the mutex is released, so
// no bus write happens while m_lockMu is held.
void CBusPort::ClearAllLocks() {
  std::vector<uint8_t> remote;
  {
    std::lock_guard lk(m_lockMu);
    for (auto& [d, l] : m_locks)
      if (l.flags & 2) remote.push_back(d);
    m_locks.clear();
  }
  for (uint8_t d : remote) {
    uint8_t f[7];
    std::memcpy(f, kRemoteOff, 7);
    f[3] = d;
    Write(f);
  }
}

void CBusPort::NotifyLock(uint8_t device, uint8_t flags, DWORD owner) {
  DeliveryRecord rec;
  const uint8_t f[6] = {kKindServer, 0x06, 0x10, device, flags, 0xFF};
  std::memcpy(rec.frame, f, 6);
  rec.lock_flags = flags;
  rec.lock_owner = owner;
  Broadcast(rec);
}

// Also leaves the lock's flags in answer.reply, which ProcessRequest then uses as the base for the
// new flags.
int CBusPort::CheckAccess(const RequestRecord& req, Answer& answer) {
  const uint8_t device = req.frame[3];
  CDeviceLock l;
  if (!FindLock(device, l)) return 0;
  if (l.owner && (!IsClient(l.owner) || !porthub::process_alive(ClientProcess(l.owner)))) {
    // The owner has gone (a killed owner included): its lock goes with it.
    if (IsClient(l.owner)) RemoveClient(l.owner, 2);
    ClearLock(device);
    NotifyLock(device, 0, 0);
    return 0;
  }
  // Set ahead of the refusals, so a refused sender also learns the flags.
  answer.reply = l.flags;
  const uint8_t code = req.frame[4];
  // The exclusive lock stops whatever another client asks; the remote hold below stops only the
  // listed command codes.
  if ((l.flags & 1) && l.owner != req.thread_id) {
    answer.status = kStatusLocked;
    return server::kLocked;
  }
  if ((l.flags & 2) &&
      (code == 0x00 || code == 0x02 || code == 0x03 || code == 0x04 || code == 0x10) &&
      l.owner != req.thread_id) {
    answer.status = kStatusLocked;
    return server::kLocked;
  }
  return 0;
}

int CBusPort::ProcessRequest(const RequestRecord& req, Answer& answer) {
  const uint8_t* f = req.frame;
  const DWORD sender = req.thread_id;
  const uint8_t device = f[3];
  if (f[0] == kKindMdPlayer) {
    int r = m_manager->BridgeRequest(this, req);
    // A refused record-mode request is reported to its sender.
    if (r != 0) answer.status = kStatusRefused;
    return r == 0 ? 34 : r;
  }
  if (f[0] == kKindBar) {
    int r = m_manager->ForwardToMdPlayer(this, req);
    return r == 0 ? 33 : r;
  }
  // The two kinds handled above never meet the device locks.
  if (CheckAccess(req, answer) != 0) return server::kLocked;
  if (f[0] == kKindRequest) {
    if (f[1] == 0x05 && f[2] == 0x10) {
      // Or-ing keeps a remote hold alive: flags 2 become 3, and the unlock below turns 3 back into
      // 2.
      if (!SetLock(device, answer.reply | 1, sender)) {
        answer.status = kStatusLocked;
        return server::kLocked;
      }
      answer.reply |= 1;
      NotifyLock(device, answer.reply, sender);
      return 18;
    }
    if (f[1] == 0x05 && f[2] == 0x11) {
      if (!SetLock(device, answer.reply & ~1, sender)) {
        answer.status = kStatusRefused;
        return server::kRefused;
      }
      answer.reply &= ~1;
      NotifyLock(device, answer.reply, sender);
      return 18;
    }
    return server::kNotOpen;
  }
  if (f[0] != kKindCommand) {
    answer.status = kStatusBadFrame;
    return server::kBadRequest;
  }
  if (f[4] != 0x10) return 0;
  if (f[5] == 0x01) {
    // The bus comes first: if the write fails, no hold is recorded or announced.
    int w = Write(f);
    if (w < 0) {
      answer.status = static_cast<uint8_t>(w);
      return w;
    }
    if (SetLock(device, answer.reply | 2, sender)) {
      answer.reply |= 2;
      NotifyLock(device, answer.reply, sender);
      return 17;
    }
    // SetLock can still refuse, for device 0 for instance. The remote-on frame is already out by
    // then, so it is undone with remote off.
    uint8_t off[7];
    std::memcpy(off, kRemoteOff, 7);
    off[3] = device;
    w = Write(off);
    answer.status = w < 0 ? static_cast<uint8_t>(w) : kStatusRefused;
    return w < 0 ? w : -9;
  }
  if (f[5] == 0x02) {
    // The hold is dropped before the write and announced after it, even when the write fails.
    SetLock(device, answer.reply & ~2, sender);
    int w = Write(f);
    if (w < 0) answer.status = static_cast<uint8_t>(w);
    answer.reply &= ~2;
    NotifyLock(device, answer.reply, sender);
    return w < 0 ? w : 18;
  }
  return 0;
}

void CBusPort::DispatchFrame(const uint8_t* frame) {
  Logging("[serial] " + std::string(Name()) + ":" + frame_hex(frame, false), 2);
  uint8_t in[kMaxFrame] = {};
  copy_frame(in, frame);
  uint8_t out[kMaxFrame];
  m_translator.TranslateFrame(in, out);
  if (out[0] == 0) return;
  if (out[1] > kMaxFrame || out[1] < 2) return;
  const uint8_t device = out[3];
  if (device >= 'A' && device <= 'C' && m_changers[device - 'A'])
    m_changers[device - 'A']->Update(out);

  DeliveryRecord rec;
  copy_frame(rec.frame, out);
  bool ownerOnly = false;
  DWORD owner = 0;
  CDeviceLock l;
  if (!FindLock(device, l)) {
    // A device's first frame creates an unowned entry with flags 0.
    SetLock(device, 0, 0);
  } else if (l.owner == 0) {
    rec.lock_flags = l.flags;
  } else if (!IsClient(l.owner) || !porthub::process_alive(ClientProcess(l.owner))) {
    if (l.flags & 2) {
      uint8_t off[7];
      std::memcpy(off, kRemoteOff, 7);
      off[3] = device;
      Write(off);
    }
    if (IsClient(l.owner)) RemoveClient(l.owner, 1);
    ClearLock(device);
    NotifyLock(device, 0, 0);
  } else {
    rec.lock_flags = l.flags;
    rec.lock_owner = l.owner;
    const uint8_t code = out[4];
    auto clear = [&] {
      ClearLock(device);
      rec.lock_flags = 0;
      rec.lock_owner = 0;
      // Resetting the copy as well makes the flag tests below see 0, so the frame that ended the
      // lock goes to everyone.
      l = {};
      NotifyLock(device, 0, 0);
    };
    if (code == 0x01) {
      if (l.flags != 0) clear();
    } else {
      if (code == 0x20 && out[5] == 0x20 && (out[6] & 0x10)) clear();
      // Under the exclusive lock the owner alone gets the device's frames; under a remote hold
      // this applies only to 0x20 0x51 frames.
      if ((l.flags & 1) || (code == 0x20 && out[5] == 0x51 && (l.flags & 2))) {
        ownerOnly = true;
        owner = l.owner;
      }
    }
  }
  if (ownerOnly)
    Enqueue(owner, rec);
  else
    Broadcast(rec);
  // Counted after the dead owner's removal above, which may have taken the last client; a port
  // without clients is closed here.
  const int count = ClientCount();
  m_manager->UpdateStatus(m_index, IsOpen(), count);
  if (count == 0 && IsOpen()) Close(1);
}
