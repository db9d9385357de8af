/*
 * Binds the tuner unit's driver library, and a separate preset library when one is registered, to
 * function pointers, and wraps them in methods that answer FALSE when the pointer or handle they
 * need is missing. Load comes first and resolves the entries; Open then obtains a handle from each
 * driver; the other calls pass that handle on. Tuning, sound, scan, status and recording use
 * m_hTuner, while the preset-channel calls go through PresetHandle(). Once m_bSetUp is false after
 * a failed Load, the wrappers refuse before touching a driver. Driver results other than zero
 * become TRUE, except in StartMDRec, where the answer must be exactly 1.
 */
#include "fmtuner/FMTunerDLL.h"

#include <cstring>

#include "common/RegistryKey.h"
#include "fmtuner/AirData.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/TunerStrings.h"
#include "platform/classlib/app.h"
#include "platform/kernel.h"

namespace {

template <typename Fn>
Fn Lookup(void* module, const char* name) {
  // A name the library does not export gives null here, which Load tests for later instead of
  // failing at once.
  return reinterpret_cast<Fn>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// The library a value of the drivers' key names; null when there is no value or it does
// not load.
void* LoadNamed(const char* value) {
  CRegistryKey key(kZentaroMaker, radiodesk::kDriverFamily, radiodesk::kDriverSection);
  CString named;
  if (!key.ReadString(value, named)) return nullptr;
  const CString path = ResolveDriverPath(named);
  return path.IsEmpty() ? nullptr : LoadLibraryA(path.c_str());
}

}  // namespace

// Nulls the tuner entries ahead of the FreeLibrary in Load, because an address inside an unloaded
// library must not be called.
void CFMTunerDLL::ForgetBandDriver() {
  m_pOpenDriver = nullptr;
  m_pCloseDriver = nullptr;
  m_pSetCurrentFrequency = nullptr;
  m_pGetCurrentFrequency = nullptr;
  m_pSetSoundMode = nullptr;
  m_pAutoScan = nullptr;
  m_pGetStatus = nullptr;
  m_pGetLastErrorCode = nullptr;
  m_pStartMDRec = nullptr;
  m_pStopMDRec = nullptr;
  if (!m_bPresetLibrary) {
    m_pSetCurrentPresetChannel = nullptr;
    m_pGetCurrentPresetChannel = nullptr;
    m_pSetPresetChannel = nullptr;
    m_pGetPresetChannel = nullptr;
  }
}

BOOL CFMTunerDLL::Load() {
  // Stays false until every required entry is found, so an early return leaves the wrappers
  // refusing.
  m_bSetUp = false;
  m_bPresetLibrary = false;
  void* band = LoadNamed(radiodesk::kTunerDriverValue);
  if (!band) return FALSE;
  m_hBandDriver = band;
  m_pOpenDriver = Lookup<fmdrivers::OpenDriverFn>(band, "QelFMOpenDriver");
  m_pCloseDriver = Lookup<fmdrivers::CloseDriverFn>(band, "QelFMCloseDriver");
  m_pSetCurrentFrequency =
      Lookup<fmdrivers::SetCurrentFrequencyFn>(band, "QelFMSetCurrentFrequency");
  m_pGetCurrentFrequency =
      Lookup<fmdrivers::GetCurrentFrequencyFn>(band, "QelFMGetCurrentFrequency");
  m_pSetSoundMode = Lookup<fmdrivers::SetSoundModeFn>(band, "QelFMSetSoundMode");
  m_pAutoScan = Lookup<fmdrivers::AutoScanFn>(band, "QelFMAutoScan");
  m_pGetStatus = Lookup<fmdrivers::GetStatusFn>(band, "QelFMGetStatus");
  m_pGetLastErrorCode = Lookup<fmdrivers::GetLastErrorCodeFn>(band, "QelFMGetLastErrorCode");
  m_pStartMDRec = Lookup<fmdrivers::StartMDRecFn>(band, "QelFMStartMDRec");
  m_pStopMDRec = Lookup<fmdrivers::StopMDRecFn>(band, "QelFMStopMDRec");

  // StationMemory is optional. When present it is asked first for the preset-channel calls, and
  // its own open and close entries are kept apart from BandDriver's because it hands out a handle
  // of its own.
  if (void* presets = LoadNamed(radiodesk::kPresetDriverValue)) {
    m_hStationMemory = presets;
    m_bPresetLibrary = true;
    m_pPresetOpenDriver = Lookup<fmdrivers::OpenDriverFn>(presets, "QelDIVozoraOpenDriver");
    m_pPresetCloseDriver = Lookup<fmdrivers::CloseDriverFn>(presets, "QelDIVozoraCloseDriver");
    m_pSetCurrentPresetChannel =
        Lookup<fmdrivers::SetCurrentPresetChannelFn>(presets, "QelFMSetCurrentPresetChannel");
    m_pGetCurrentPresetChannel =
        Lookup<fmdrivers::GetCurrentPresetChannelFn>(presets, "QelFMGetCurrentPresetChannel");
    m_pSetPresetChannel = Lookup<fmdrivers::SetPresetChannelFn>(presets, "QelFMSetPresetChannel");
    m_pGetPresetChannel = Lookup<fmdrivers::GetPresetChannelFn>(presets, "QelFMGetPresetChannel");
  }
  // the preset-channel calls StationMemory lacks come from BandDriver
  if (!m_pSetCurrentPresetChannel)
    m_pSetCurrentPresetChannel =
        Lookup<fmdrivers::SetCurrentPresetChannelFn>(band, "QelFMSetCurrentPresetChannel");
  if (!m_pGetCurrentPresetChannel)
    m_pGetCurrentPresetChannel =
        Lookup<fmdrivers::GetCurrentPresetChannelFn>(band, "QelFMGetCurrentPresetChannel");
  if (!m_pSetPresetChannel)
    m_pSetPresetChannel = Lookup<fmdrivers::SetPresetChannelFn>(band, "QelFMSetPresetChannel");
  if (!m_pGetPresetChannel)
    m_pGetPresetChannel = Lookup<fmdrivers::GetPresetChannelFn>(band, "QelFMGetPresetChannel");

  // Fourteen entries are required. StationMemory's open and close are left out of the test, since
  // Open and Close check those two for null themselves.
  const bool all = m_pOpenDriver && m_pCloseDriver && m_pSetCurrentFrequency &&
                   m_pGetCurrentFrequency && m_pSetCurrentPresetChannel &&
                   m_pGetCurrentPresetChannel && m_pSetPresetChannel && m_pGetPresetChannel &&
                   m_pSetSoundMode && m_pAutoScan && m_pGetStatus && m_pGetLastErrorCode &&
                   m_pStartMDRec && m_pStopMDRec;
  if (!all) {
    // none of it: BandDriver goes (a loaded StationMemory stays)
    ForgetBandDriver();
    FreeLibrary(static_cast<HMODULE>(m_hBandDriver));
    m_hBandDriver = nullptr;
    return FALSE;
  }
  // Set last, once nothing can fail any more; from here the wrappers let calls through as soon as
  // Open has a handle.
  m_bSetUp = true;
  return TRUE;
}

BOOL CFMTunerDLL::Open(DWORD timeout_ms, HWND window) {
  // A timeout of 0 stands for the default here and is not passed to the driver as 0.
  if (timeout_ms == 0) timeout_ms = kDefaultTimeout;
  // Without a window the application's main window is used, or null when there is none yet.
  if (!window) {
    CWnd* main = AfxGetMainWnd();
    window = main ? main->GetSafeHwnd() : nullptr;
  }
  if (m_pOpenDriver) m_hTuner = m_pOpenDriver(window, timeout_ms);
  if (m_pPresetOpenDriver) m_hPreset = m_pPresetOpenDriver(window, timeout_ms);
  // The preset driver's handle does not count: the tuner opens even when StationMemory gives none.
  return m_bSetUp && m_hTuner != 0;
}

BOOL CFMTunerDLL::Close() {
  BOOL closed = FALSE;
  if (m_bSetUp && m_hTuner && m_pCloseDriver) closed = m_pCloseDriver(m_hTuner) != 0;
  // The preset driver is closed too, but its answer is dropped; the result speaks for the tuner
  // driver alone.
  if (m_pPresetCloseDriver) m_pPresetCloseDriver(PresetHandle());
  return closed;
}

BOOL CFMTunerDLL::SetCurrentFrequency(float mhz) {
  if (!m_bSetUp || !m_hTuner || !m_pSetCurrentFrequency) return FALSE;
  return m_pSetCurrentFrequency(m_hTuner, mhz, 0) != 0;
}

BOOL CFMTunerDLL::GetCurrentFrequency(float& mhz) {
  if (!m_bSetUp || !m_hTuner || !m_pGetCurrentFrequency) return FALSE;
  return m_pGetCurrentFrequency(m_hTuner, &mhz, 0) != 0;
}

BOOL CFMTunerDLL::SetCurrentPresetChannel(int channel) {
  // Tests the preset handle instead of m_hTuner, as the other preset-channel calls do, because
  // that is the handle the call passes on.
  if (!m_bSetUp || !PresetHandle() || !m_pSetCurrentPresetChannel) return FALSE;
  return m_pSetCurrentPresetChannel(PresetHandle(), channel, 0) != 0;
}

BOOL CFMTunerDLL::GetCurrentPresetChannel(int& channel) {
  if (!m_bSetUp || !PresetHandle() || !m_pGetCurrentPresetChannel) return FALSE;
  return m_pGetCurrentPresetChannel(PresetHandle(), &channel, 0) != 0;
}

BOOL CFMTunerDLL::SetPresetChannel(int channel, float mhz, const CString& name) {
  if (!m_bSetUp || !PresetHandle() || !m_pSetPresetChannel) return FALSE;
  return m_pSetPresetChannel(PresetHandle(), channel, mhz, name.c_str(), 0) != 0;
}

BOOL CFMTunerDLL::GetPresetChannel(int channel, float& mhz, CString& name) {
  if (!m_bSetUp || !PresetHandle() || !m_pGetPresetChannel) return FALSE;
  char buffer[256] = {};
  if (!m_pGetPresetChannel(PresetHandle(), channel, &mhz, buffer, 0)) return FALSE;
  // Forces an end to the text before it is copied, so a name filling the buffer is cut to 255
  // characters. The caller's name changes only on success.
  buffer[sizeof buffer - 1] = '\0';
  name = buffer;
  return TRUE;
}

BOOL CFMTunerDLL::SetSoundMode(int stereo) {
  if (!m_bSetUp || !m_hTuner || !m_pSetSoundMode) return FALSE;
  return m_pSetSoundMode(m_hTuner, stereo, 0) != 0;
}

BOOL CFMTunerDLL::AutoScan(int direction, int step, DWORD reserved) {
  if (!m_bSetUp || !m_hTuner || !m_pAutoScan) return FALSE;
  return m_pAutoScan(m_hTuner, direction, step, reserved) != 0;
}

BOOL CFMTunerDLL::GetStatus(DWORD& status, DWORD timeout_ms) {
  if (!m_bSetUp || !m_hTuner || !m_pGetStatus) return FALSE;
  return m_pGetStatus(m_hTuner, &status, timeout_ms) != 0;
}

BOOL CFMTunerDLL::StartMDRec(int& minutes, int& seconds, int& reason) {
  if (!m_bSetUp || !m_hTuner || !m_pStartMDRec) return FALSE;
  if (m_pStartMDRec(m_hTuner, &minutes, &seconds, &reason, kMDRecTimeout) == 1) return TRUE;
  // After a failed start an error code with its lowest bit set (1, 3, 5 and so on) makes the
  // driver stop the recording at once. The start is still reported as failed, whatever the stop
  // answers.
  int code = 0;
  if (GetLastErrorCode(code) && (code & 1) && m_pStopMDRec) m_pStopMDRec(m_hTuner, 0);
  return FALSE;
}

BOOL CFMTunerDLL::StopMDRec(DWORD reserved) {
  if (!m_bSetUp || !m_hTuner || !m_pStopMDRec) return FALSE;
  return m_pStopMDRec(m_hTuner, reserved) != 0;
}

BOOL CFMTunerDLL::GetLastErrorCode(int& code) {
  // FALSE means the driver was not asked, and code is then left as it was; it does not mean that
  // there is no error.
  if (!m_bSetUp || !m_hTuner || !m_pGetLastErrorCode) return FALSE;
  code = m_pGetLastErrorCode(m_hTuner);
  return TRUE;
}

BOOL CFMTunerDLL::GetErrorText(CString& text) {
  int code;
  if (!GetLastErrorCode(code)) return FALSE;
  // Code 0 gives string 2167, 1 gives 2179, 999 gives 2178, and 2..11 map to 2168..2177 by adding
  // 2166, so code 5 gives 2171. For another code id stays 0 and text is left as passed in; the
  // answer is still TRUE because the code was read.
  UINT id = 0;
  if (code == 0)
    id = radiodesk::kDriverNoError;
  else if (code == 1)
    id = 2179;
  else if (code >= 2 && code <= 11)
    id = static_cast<UINT>(2166 + code);
  else if (code == 999)
    id = 2178;
  if (id) text = radiodesk::LoadTunerString(id);
  return TRUE;
}
