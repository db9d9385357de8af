#include "AnalyzerLink.h"

int CAnalyzerLink::SetSource(int source) {
  m_nSource = source;
  return 1;
}

int CAnalyzerLink::UpdateShown(int reason, int playing) { return 0; }

int CAnalyzerLink::SetKindOn(int kind, int on) { return 0; }

int CAnalyzerLink::SetDisplayWindow(HWND window) {
  m_hDisplay = window;
  return 1;
}

int CAnalyzerLink::SetBandMeterWindow(HWND window) {
  m_hBandMeter = window;
  return 1;
}

int CAnalyzerLink::LoadSettings() { return 0; }

int CAnalyzerLink::SetHold(int hold) {
  m_bHold = hold;
  return 1;
}

int CAnalyzerLink::SetAutoStart(int autoStart) {
  m_bAutoStart = autoStart;
  return 1;
}

int CAnalyzerLink::PostDisplayMode(int mode) { return 0; }

int CAnalyzerLink::PostColorChange() { return 0; }

int CAnalyzerLink::CloseBandMeter() { return 0; }
