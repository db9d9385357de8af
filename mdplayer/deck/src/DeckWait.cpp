/*
 * Lets one thread arm a wait and block until another ends it, the first outcome winning; Arm must
 * come before End can be called, since End ignores a wait that is not armed.
 */
#include "mdplayer/deck/DeckWait.h"

#include "platform/clock.h"

void CDeckWait::Arm(const std::atomic<bool>& cancelled) {
  std::lock_guard lk(m_mu);
  m_armed = true;
  // A cancel already set ends the wait before it begins.
  m_outcome = cancelled.load() ? kCancelled : kPending;
}

void CDeckWait::End(Outcome outcome) {
  {
    std::lock_guard lk(m_mu);
    if (!m_armed || m_outcome != kPending) return;
    m_outcome = outcome;
  }
  m_cv.notify_all();
}

CDeckWait::Outcome CDeckWait::Wait(DWORD timeout_ms) {
  std::unique_lock lk(m_mu);
  platform::clock().wait_for(lk, m_cv, timeout_ms, [this] { return m_outcome != kPending; });
  const Outcome outcome = m_outcome;
  m_armed = false;
  return outcome;
}

bool CDeckWait::Armed() const {
  std::lock_guard lk(m_mu);
  return m_armed;
}
