/*
 * Packs three state fields into one word and posts it to the target window; setters store before
 * checking the enabled flag, so enabling posts the latest values.
 */
#include "StateNotifier.h"

#include "orvex/OrvexNames.h"
#include "platform/ui.h"

void CStateNotifier::SetPlayState(int value) {
  m_nPlayState = value;
  if (m_bEnabled == 1) Notify();
}

void CStateNotifier::SetRecordFlag(int value) {
  m_nRecord = value;
  if (m_bEnabled == 1) Notify();
}

void CStateNotifier::SetDvdFlag(int value) {
  m_nDvd = value;
  if (m_bEnabled == 1) Notify();
}

void CStateNotifier::SetEnabled(int value) {
  m_bEnabled = value;
  if (m_bEnabled == 1) Notify();
}

WPARAM CStateNotifier::StateWord() const {
  // Play 2, record 1 and DVD 2 give 0x212.
  return static_cast<WPARAM>((m_nDvd & 15) << 8 | (m_nRecord & 15) << 4 | (m_nPlayState & 15));
}

void CStateNotifier::Notify() {
  if (!m_hTarget) return;
  PostMessageA(m_hTarget, RegisterWindowMessageA(orvex::kWmOrvexStateChange), StateWord(), 0);
}
