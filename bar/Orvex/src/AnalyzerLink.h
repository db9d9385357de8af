// CAnalyzerLink: the bar's link to the spectrum analyzer program (BandMeter), which draws
// what the sound card hears into the bar's analyzer area while a CD or MIDI plays, and to
// the audio scope filter the file player puts in its graphs. The play engine owns one and
// tells it what plays; the bar's window hands it the analyzer's window when the analyzer
// reports it.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CPlayEngine;

class CAnalyzerLink {
 public:
  // Kinds of analyzer: the analyzer program (CD and MIDI), the scope filter (files).
  enum { kProgram = 0, kScope = 1 };
  // The voice-command program's mutex: while it exists the analyzer does not start.
  static constexpr const char* kVoiceServerMutex = "KovaVoiceServerMutex";
  // How long a start waits for the visualizer's mutex (a time-out: it runs).
  static constexpr DWORD kVisualizerWaitMs = 1500;

  explicit CAnalyzerLink(CPlayEngine* engine);
  virtual ~CAnalyzerLink();
  CAnalyzerLink(const CAnalyzerLink&) = delete;
  CAnalyzerLink& operator=(const CAnalyzerLink&) = delete;

  // The source that plays: 1 the CD drive, 2 the MIDI synthesizer, 3 the PC's sound, 0
  // none (a movie or a changer). While the analyzer is on, the mixer records the source.
  int SetSource(int source);
  int GetSource() const { return m_nSource; }
  // The analyzer follows a start of play of a kind (`on` 1).
  int UpdateShown(int kind, int on);
  // Turns the analyzer of a kind on (starting the analyzer program) or off.
  int SetKindOn(int kind, int on);
  // The bar's analyzer area; the scope filter draws there too.
  int SetDisplayWindow(HWND window);
  int SetBandMeterWindow(HWND window);
  HWND GetBandMeterWindow() const { return m_hBandMeter; }
  int IsActive() const { return m_bActive; }
  int GetKind() const { return m_nKind; }
  // Reads the analyzer program's place and the enable and display flags; the files' flag
  // goes to the player too.
  int LoadSettings();
  int SetHold(int hold);
  int SetAutoStart(int autoStart);
  // Starts the analyzer program drawing into `window`: the program's result, or 0 when it
  // is not started (voice commands or the visualizer running, mode off, starts forbidden).
  int StartBandMeter(HWND window);
  // Mode 0 closes the analyzer program; another mode goes to it, or starts it.
  int PostDisplayMode(int mode);
  int PostColorChange();
  // 1 when a running analyzer program was told to close.
  int CloseBandMeter();

 private:
  void SelectMixerSource();

  CPlayEngine* m_pEngine;
  int m_nKind = 2;
  int m_bEnable[2] = {0, 0};
  int m_bDisplay[2] = {0, 0};
  CString m_strPath;
  int m_nSource = 0;
  int m_bHold = 0;
  HWND m_hBandMeter = nullptr;
  HWND m_hDisplay = nullptr;
  int m_bActive = 1;
  COleDispatchDriver m_mixer;
  BYTE m_bAutoStart = 1;
  HWND m_hTarget = nullptr;
};
