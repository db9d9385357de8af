// The tuner unit's driver libraries: BandDriver, and StationMemory (the unit's preset
// memory) when it is installed. Found through the registry, loaded at run time, every call
// looked up by name; one guarded call per entry point: a call while the library is not set
// up, the driver not open or the entry point missing answers FALSE without reaching the
// driver. The libraries stay loaded until the process ends.
#pragma once

#include "fmdrivers/fm_drivers.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CFMTunerDLL {
 public:
  static constexpr DWORD kDefaultTimeout = 2000;
  static constexpr DWORD kMDRecTimeout = 600000;

  CFMTunerDLL() = default;
  virtual ~CFMTunerDLL() = default;
  CFMTunerDLL(const CFMTunerDLL&) = delete;
  CFMTunerDLL& operator=(const CFMTunerDLL&) = delete;

  // Loads BandDriver (and StationMemory when named) by the paths of the registry values
  // "BandDriver.dll" and "StationMemory.dll"; all or none of the fourteen calls the
  // program needs (the preset-channel calls from StationMemory when it has them, else from
  // BandDriver). Says nothing itself.
  BOOL Load();
  // Opens the tuner driver (and the preset driver) for `window` (0: the thread's main
  // window) with a time-out (0: 2000 ms); TRUE when set up and the tuner opened.
  BOOL Open(DWORD timeout_ms, HWND window);
  // Closes the tuner driver; the preset driver is closed in any case.
  BOOL Close();
  BOOL IsReady() const { return m_bSetUp && m_hTuner != 0; }
  BOOL IsSetUp() const { return m_bSetUp; }
  BOOL HasPresetLibrary() const { return m_bPresetLibrary; }

  BOOL SetCurrentFrequency(float mhz);
  BOOL GetCurrentFrequency(float& mhz);
  BOOL SetCurrentPresetChannel(int channel);
  // Channel 0: no preset is tuned.
  BOOL GetCurrentPresetChannel(int& channel);
  BOOL SetPresetChannel(int channel, float mhz, const CString& name);
  BOOL GetPresetChannel(int channel, float& mhz, CString& name);
  BOOL SetSoundMode(int stereo);
  BOOL AutoScan(int direction, int step, DWORD reserved);
  BOOL GetStatus(DWORD& status, DWORD timeout_ms);
  // TRUE only when the driver answers exactly 1. Otherwise `reason` says why, and when the
  // driver's last error code is odd the recording is stopped as well.
  BOOL StartMDRec(int& minutes, int& seconds, int& reason);
  BOOL StopMDRec(DWORD reserved);
  BOOL GetLastErrorCode(int& code);
  // The text for the driver's last error code. FALSE (the text untouched) when the code
  // cannot be read; TRUE otherwise, the text left as it was for a code without one.
  BOOL GetErrorText(CString& text);

 private:
  DWORD PresetHandle() const { return m_bPresetLibrary ? m_hPreset : m_hTuner; }
  void ForgetBandDriver();

  bool m_bSetUp = false;
  bool m_bPresetLibrary = false;
  void* m_hBandDriver = nullptr;
  void* m_hStationMemory = nullptr;
  DWORD m_hTuner = 0;
  DWORD m_hPreset = 0;

  fmdrivers::OpenDriverFn m_pOpenDriver = nullptr;
  fmdrivers::CloseDriverFn m_pCloseDriver = nullptr;
  fmdrivers::OpenDriverFn m_pPresetOpenDriver = nullptr;
  fmdrivers::CloseDriverFn m_pPresetCloseDriver = nullptr;
  fmdrivers::SetCurrentFrequencyFn m_pSetCurrentFrequency = nullptr;
  fmdrivers::GetCurrentFrequencyFn m_pGetCurrentFrequency = nullptr;
  fmdrivers::SetCurrentPresetChannelFn m_pSetCurrentPresetChannel = nullptr;
  fmdrivers::GetCurrentPresetChannelFn m_pGetCurrentPresetChannel = nullptr;
  fmdrivers::SetPresetChannelFn m_pSetPresetChannel = nullptr;
  fmdrivers::GetPresetChannelFn m_pGetPresetChannel = nullptr;
  fmdrivers::SetSoundModeFn m_pSetSoundMode = nullptr;
  fmdrivers::AutoScanFn m_pAutoScan = nullptr;
  fmdrivers::GetStatusFn m_pGetStatus = nullptr;
  fmdrivers::GetLastErrorCodeFn m_pGetLastErrorCode = nullptr;
  fmdrivers::StartMDRecFn m_pStartMDRec = nullptr;
  fmdrivers::StopMDRecFn m_pStopMDRec = nullptr;
};
