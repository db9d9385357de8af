// The libraries of the PC's own hardware that the bar drives when they are there: the jog
// dial (SpinKnob), the remote-control relay (RemoteRelay), the sound output switch
// (OutputSwitch), the optical output selector and the display query (DiskQuery). Each is
// found through the settings, loaded at run time and reached by name; when a library or
// one of its calls is missing the feature is off and every wrapper returns 0. Beside them:
// the holder of the last disc analysis, the display and monitor probes and HexDigit.
#pragma once

#include <array>

#include "identify/DiscSense.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

struct SpinKnobLabels;

namespace orvex {

// ---- Jog dial (one process-wide library) ----------------------------------------------
// Reads "SpinKnob.dll" of HKLM Software\Kova Corporation\Shared Info\Shared DLLs and loads
// that library; TRUE when loaded.
BOOL LoadSpinKnob();
// "WkOpenSpinKnob": the dial's handle, 0 when the library or the call is missing.
DWORD OpenSpinKnob(HWND window, DWORD flags, const SpinKnobLabels* labels);
// "WkCloseSpinKnob".
BOOL CloseSpinKnob(DWORD handle);
// Frees the library; TRUE when there was none.
BOOL FreeSpinKnob();

// ---- Remote-control relay --------------------------------------------------------------
// Loads the library at `path` and switches the relay on for `window` ("EnableVKovaRCD"):
// the module (null when it cannot be loaded) and in *cookie what the call returned;
// `*debugText` says what happened ("Remocon DLL ...").
void* EnableRemoteRelay(const CString& path, HWND window, DWORD* cookie, CString* debugText);
// "DisableVKovaRCD" with the cookie, then frees the module; `*debugText` as above.
void DisableRemoteRelay(void* module, DWORD cookie, CString* debugText);

// ---- Settings of the NerithZQ driver libraries ------------------------------------------
class CNerithZQDlls {
 public:
  // "DeviceGate.dll" and "OutputSwitch.dll" of Software\Kova Corporation\NerithZQ\Shared
  // Dlls (current user first); TRUE with the path when found.
  BOOL GetDeviceGatePath(CString& path) const;
  BOOL GetOutputSwitchPath(CString& path) const;
};

// ---- Sound output switch --------------------------------------------------------------
class COutputSwitch {
 public:
  // Loads the library when its path is known.
  COutputSwitch();
  ~COutputSwitch();
  COutputSwitch(const COutputSwitch&) = delete;
  COutputSwitch& operator=(const COutputSwitch&) = delete;

  BOOL Open(HWND window, int value);
  BOOL Close();
  BOOL SetSW1(int a, int b);
  BOOL SetSWsEx(int a, int b, int c, int d);
  BOOL GetSWsEx(int* buffer, int flag);
  BOOL LockSWs(int a, int b);
  // Keeps the three switches; the next restore gives them back.
  BOOL SaveSwitches();
  // Gives the kept switches back once; 0 without a kept set.
  BOOL RestoreSwitches();
  BOOL IsLoaded() const { return m_hModule != nullptr; }

 private:
  void* Entry(const char* name) const;

  void* m_hModule = nullptr;
  DWORD m_hDriver = 0;
  std::array<int, 3> m_saved{};
  BOOL m_bSaved = FALSE;
};

// ---- Optical output selector ------------------------------------------------------------
class COpticalSelector {
 public:
  COpticalSelector() = default;
  ~COpticalSelector();
  COpticalSelector(const COpticalSelector&) = delete;
  COpticalSelector& operator=(const COpticalSelector&) = delete;

  // Reads "general" / "EnableOpticalRec"; when it is nonzero, loads the library named by
  // HKLM System\CurrentControlSet\Services\OpticalSelector "DllInstalledPath" unless the
  // process has it loaded already. Always 1.
  BOOL Load();
  BOOL Lock(int n);
  BOOL SetState(int state, int flag);
  BOOL GetState(int* state);
  BOOL IsLoaded() const { return m_hModule != nullptr; }

 private:
  void* m_hModule = nullptr;
  BOOL m_bOwnModule = FALSE;
  DWORD m_dwEnableOpticalRec = 0;
};

// ---- The last disc analysis -------------------------------------------------------------
class CDiscAnalysisHolder {
 public:
  // Analyses the drive again unless the last analysis succeeded for exactly this drive
  // text: 1 analysed, 0 unreadable, negative an analysis error.
  int Analyse(const CString& drive);
  // The drive's medium changed (a report said so): the next Analyse reads it again.
  void Forget() { m_nLastResult = 0; }
  CDiscSense& Sense() { return m_sense; }
  int LastResult() const { return m_nLastResult; }

 private:
  CDiscSense m_sense;
  int m_nLastResult = 0;
};

// ---- Display probes -----------------------------------------------------------------------
// The display device's description, through DiskQuery's device node; FALSE on this
// NT-class platform (no device node, no enumeration hive).
BOOL GetDisplayDeviceDesc(CString& text);
// The monitor's name from its EDID, through the same node; FALSE likewise.
BOOL GetMonitorName(CString& text);
// The name of a 256-byte EDID: the first of the four descriptor blocks from byte 54 whose
// byte 3 is 0xFC holds it in its bytes 5..17, ended early by a line feed.
BOOL MonitorNameFromEdid(const BYTE* edid, size_t size, CString& name);

// The lower-case hexadecimal digit of 0..15.
char HexDigit(int value);

}  // namespace orvex
