// CAnalyzerLink: the bar's link to the spectrum analyzer program and to the audio scope
// filter of the file player. The play engine owns one and tells it what plays. What it
// does with the analyzer program belongs to the analyzer's part of the bar; here it keeps
// what it is told.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

class CPlayEngine;

class CAnalyzerLink {
 public:
  explicit CAnalyzerLink(CPlayEngine* engine) : m_pEngine(engine) {}
  virtual ~CAnalyzerLink() = default;
  CAnalyzerLink(const CAnalyzerLink&) = delete;
  CAnalyzerLink& operator=(const CAnalyzerLink&) = delete;

  // The source that plays: 1 the CD drive, 2 the MIDI synthesizer, 3 the PC's sound, 0
  // none (a movie or a changer).
  int SetSource(int source);
  int GetSource() const { return m_nSource; }
  // The analyzer display follows what plays (`playing` 0 or 1; `reason` who asks).
  int UpdateShown(int reason, int playing);
  // Shows (on) or hides the display of a kind: 0 the analyzer program, 1 the scope.
  int SetKindOn(int kind, int on);
  int SetDisplayWindow(HWND window);
  int SetBandMeterWindow(HWND window);
  int IsActive() const { return m_bActive; }
  int LoadSettings();
  int SetHold(int hold);
  int SetAutoStart(int autoStart);
  int PostDisplayMode(int mode);
  int PostColorChange();
  int CloseBandMeter();

 private:
  CPlayEngine* m_pEngine;
  int m_nSource = 0;
  int m_bActive = 0;
  int m_bHold = 0;
  int m_bAutoStart = 0;
  HWND m_hDisplay = nullptr;
  HWND m_hBandMeter = nullptr;
};
