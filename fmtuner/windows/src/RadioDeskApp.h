// CRadioDeskApp: the FM tuner program. It keeps the program to one copy (a second start
// hands its request to the running copy's controller and ends), tells the AV front end
// that the tuner starts and ends, and runs the hidden controller dialog modally for the
// whole run.
#pragma once

#include "platform/classlib/app.h"
#include "platform/types.h"

// The command line: "/Preset:n", "/Frequency:f", "/Icon...", "/Rec..." (case-sensitive,
// by the start of the flag; the first matching rule decides).
class CRadioDeskCommandLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

  BOOL IsRecord() const { return m_bRecord; }
  BOOL IsIcon() const { return m_bIcon; }
  // A preset 1..8 was asked for.
  BOOL GetPreset(int& preset) const;
  // A frequency above 0 (76..108 MHz) was asked for.
  BOOL GetFrequency(float& mhz) const;
  // What a second start sends: wParam bit 0 record, bit 1 icon; lParam the preset digit
  // plus the frequency x 100 rounded (0 for each that is missing).
  WPARAM RequestFlags() const;
  LPARAM RequestValue() const;

 private:
  int m_nPreset = -1;
  float m_fFrequency = -1.0f;
  BOOL m_bRecord = FALSE;
  BOOL m_bIcon = FALSE;
};

class CRadioDeskApp : public CWinApp {
 public:
  CRadioDeskApp() : CWinApp("RadioDesk") {}
  BOOL InitInstance() override;
  int ExitInstance() override;

  const CRadioDeskCommandLineInfo& GetCommandLine() const { return m_cmdInfo; }

 private:
  // Hands the request to the running copy: the preset dialog's window and the controller's
  // last active pop-ups come forward, then the controller is sent the request.
  void ForwardToRunningCopy();

  CRadioDeskCommandLineInfo m_cmdInfo;
  HANDLE m_hMutex = nullptr;
};

namespace radiodesk {
// The window of DWORD `name` in `family`/`section` of the maker's key; null when the value
// is missing, 0 or names no window.
HWND PublishedWindow(const char* family, const char* section, const char* name);
// Posts "WM_LDK_FMNOTIFY" (starting, 0) to the AV front end's window, when it has one.
void NotifyLoftdeck(BOOL starting);
// The program-wide always-on-top flag of the tuner windows.
BOOL IsAlwaysOnTop();
void SetAlwaysOnTop(BOOL on);
}  // namespace radiodesk
