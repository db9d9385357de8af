/*
 * Holds the engine's one process-wide object, created on first use, and fetches each effect
 * message number only once.
 */
#include "video/ClipEngineApp.h"

#include "outside/FxPane.h"

CClipEngineApp& CClipEngineApp::Get() {
  static CClipEngineApp app;
  return app;
}

BOOL CClipEngineApp::OnDDECommand(const char*) { return FALSE; }

void CClipEngineApp::RegisterMessages() {
  if (!m_nEffectOperation) m_nEffectOperation = CFxPane::EffectOperationMessage();
  if (!m_nEffectOff) m_nEffectOff = CFxPane::EffectOffMessage();
}
