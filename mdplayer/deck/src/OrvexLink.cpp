/*
 * Builds the command frames for the bar, sends them over the attached CDeckBusLink and sorts
 * incoming frames into handlers. COrvexLinkSync turns this into blocking calls: a request arms a
 * wait, sends its frame and blocks until a handler reached from HandleFrame ends that wait. Frames
 * must therefore keep being fed in from another thread while a call waits. LockAndWait has to
 * succeed before play and pause answers count.
 */
#include "mdplayer/deck/OrvexLink.h"

#include "devicelink/BusFrames.h"

namespace {

constexpr BYTE kToBar = 0xA1;
constexpr BYTE kFromBar = 0xB0;
using devicelink::kKindServer;  // 0x2E

}  // namespace

void COrvexLink::Reset() {
  m_address = kNoAddress;
  m_pLink = nullptr;
}

bool COrvexLink::AttachLink(CDeckBusLink* link) {
  // A second link is refused until Reset drops the first.
  if (!link || m_pLink) return false;
  m_pLink = link;
  return true;
}

void COrvexLink::HandleFrame(const BYTE* frame) {
  if (!frame) return;
  const CDeckAnswer a(frame);
  if (frame[0] == kKindServer) {
    if (a.Byte(2) == 0x01) OnServerClosing(a);
    return;
  }
  if (frame[0] != kFromBar || a.Length() < 4) return;
  // A grant has just four bytes, B0 04 50 FF, so it is tested before byte 4 is required below.
  if (a.Byte(2) == 'P' && a.Byte(3) == 0xFF) {
    OnLockGranted(a);
    return;
  }
  if (!a.Has(4)) return;
  switch (a.Byte(4)) {
    case 0x02: OnBarStatus(a); break;
    case 0x20: OnBarAnswer20(a); break;
    case 0x82: OnBarAnswer82(a); break;
    default: break;
  }
}

void COrvexLink::OnBarAnswer20(const CDeckAnswer& a) {
  if (!a.Has(5)) return;
  if (a.Byte(5) == 'P') OnPlayPauseDone(a);
  if (a.Byte(5) == 0x83) OnPauseDone(a);
}

void COrvexLink::OnBarAnswer82(const CDeckAnswer& a) {
  if (a.Has(5) && a.Byte(5) == 0x02) OnBarStopped(a);
}

bool COrvexLink::SendBar(int address, int code) {
  if (!m_pLink) return false;
  // Byte 1 is the frame's length: a pause for address 0 goes out as A1 07 05 00 02 03 FF.
  const BYTE f[7] = {kToBar, 0x07, 0x05, static_cast<BYTE>(address), 0x02, static_cast<BYTE>(code),
                     0xFF};
  return m_pLink->Write(f);
}

bool COrvexLink::SendOrvexStop() {
  const int address = m_address;
  return address != kNoAddress && SendBar(address, 0x02);
}

bool COrvexLink::SendOrvexCommand81(int x) { return m_address != kNoAddress && SendBar(x, 0x81); }

bool COrvexLink::SendOrvexPause() {
  const int address = m_address;
  return address != kNoAddress && SendBar(address, 0x03);
}

bool COrvexLink::OrvexPlayPause(long a, short b) {
  return m_pLink && m_address != kNoAddress && m_pLink->OrvexPlayPause(a, b);
}

bool COrvexLink::LockOrvex(int device) {
  // Checks the given device, not m_address, so a lock can be requested while no address is set.
  return m_pLink && device != kNoAddress && m_pLink->LockOrvex(device, 1);
}

bool COrvexLink::UnlockOrvex(int device) {
  return m_pLink && device != kNoAddress && m_pLink->LockOrvex(device, 0);
}

// ---- The waits of a recording run -------------------------------------------------------

COrvexLinkSync::~COrvexLinkSync() { Cancel(); }

void COrvexLinkSync::Reset() {
  COrvexLink::Reset();
  m_state = 0;
  m_lockedForRun = false;
  m_cancelled = false;
}

void COrvexLinkSync::Cancel() {
  // Stays set until Reset and is handed to every later Arm, so a cancel between two waits is not
  // lost.
  m_cancelled = true;
  for (CDeckWait* w : {&m_playPause, &m_pause, &m_lock}) w->End(CDeckWait::kCancelled);
}

void COrvexLinkSync::OnServerClosing(const CDeckAnswer&) {
  for (CDeckWait* w : {&m_playPause, &m_pause, &m_lock}) w->End(CDeckWait::kServerClosed);
}

void COrvexLinkSync::OnPlayPauseDone(const CDeckAnswer&) {
  if (m_lockedForRun) m_playPause.End(CDeckWait::kAnswered);
}

void COrvexLinkSync::OnPauseDone(const CDeckAnswer&) {
  if (m_lockedForRun) m_pause.End(CDeckWait::kAnswered);
}

void COrvexLinkSync::OnBarStopped(const CDeckAnswer&) {
  if (!m_lockedForRun) return;
  m_state = 2;
  // A stopped bar also settles a pending pause; a pending play wait is left alone.
  m_pause.End(CDeckWait::kAnswered);
}

void COrvexLinkSync::OnLockGranted(const CDeckAnswer&) {
  // Counts only while a lock is awaited: a grant nobody asked for locks nothing.
  if (m_lock.Armed()) m_lock.End(CDeckWait::kAnswered);
}

bool COrvexLinkSync::SendOrvexStop() {
  const bool written = COrvexLink::SendOrvexStop();
  // Done even if the write failed, so both waits end as answered without any frame from the bar.
  m_state = 2;
  m_pause.End(CDeckWait::kAnswered);
  m_playPause.End(CDeckWait::kAnswered);
  return written;
}

bool COrvexLinkSync::PlayPauseAndWait(DWORD timeout, long a, short b) {
  // Armed before sending, because the answer may arrive before Wait is entered.
  m_playPause.Arm(m_cancelled);
  if (!OrvexPlayPause(a, b)) {
    m_playPause.Wait(0);
    return false;
  }
  return Done(m_playPause.Wait(timeout));
}

bool COrvexLinkSync::PauseAndWait(DWORD timeout) {
  m_pause.Arm(m_cancelled);
  if (!SendOrvexPause()) {
    m_pause.Wait(0);
    return false;
  }
  return Done(m_pause.Wait(timeout));
}

bool COrvexLinkSync::LockAndWait(DWORD timeout, int device) {
  if (device == kNoAddress) return false;
  m_lock.Arm(m_cancelled);
  if (!LockOrvex(device)) {
    m_lock.Wait(0);
    return false;
  }
  if (!Done(m_lock.Wait(timeout))) return false;
  m_state = 1;
  // From here on the handlers accept play, pause and stop answers.
  m_lockedForRun = true;
  return true;
}

bool COrvexLinkSync::Unlock(DWORD, int device) {
  const bool written = UnlockOrvex(device);
  // Sends without waiting, so the timeout goes unused; after a failed write the run still counts
  // as locked.
  if (written) m_lockedForRun = false;
  return written;
}
