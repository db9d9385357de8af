// The air-data driver library BroadcastFeed, which hands over the broadcast's raw 36-byte
// packets, and the reception thread that polls it and feeds every packet, in arrival
// order, to the tuner's packet collector.
//
// The library is found through the registry value "BroadcastFeed.dll" of
// "Software\Kova Corporation\NerithZQ\Shared DLLs" (the user's, else the machine's): a
// full path, or a name looked for in the installation folder only. It stays loaded until
// the process ends.
#pragma once

#include "fmdrivers/fm_drivers.h"
#include "platform/cstring.h"
#include "platform/kernel/handles.h"
#include "platform/types.h"
#include "platform/ui/messages.h"
#include "platform/ui/types.h"

class CBroadcastTuner;

// Where a driver library named by the registry is: a full path ("C:\...", "/...") as it is;
// a bare or relative name ("BroadcastFeed.dll") in the installation folder (the value
// "path" of the suite's "general" settings), never the current folder; empty when there is
// no installation folder to look in.
CString ResolveDriverPath(const CString& value);

class CAirDataDLL {
 public:
  static constexpr DWORD kTimeout = 2000;

  CAirDataDLL() = default;
  // Nothing is released: the library stays loaded and the driver open.
  virtual ~CAirDataDLL() = default;
  CAirDataDLL(const CAirDataDLL&) = delete;
  CAirDataDLL& operator=(const CAirDataDLL&) = delete;

  // Finds and loads the library and its six calls (all or none); says nothing itself.
  BOOL Load();
  // Opens the driver for the calling thread's main window (loading first when needed).
  BOOL OpenDriver();
  BOOL StartUploadingAirData();
  // Fetches what the driver holds into `buffer` (capacity `length`); `length` becomes the
  // byte count. FALSE (length untouched) when the call fails or reports more than fits.
  BOOL GetAirData(BOOL& flag, BYTE* buffer, int& length);
  BOOL StopUploadingAirData();
  BOOL IsReady() const { return m_bLoaded && m_hDriver != 0; }
  DWORD GetHandle() const { return m_hDriver; }

 private:
  bool m_bLoaded = false;
  fmdrivers::AirOpenDriverFn m_pOpenDriverProc = nullptr;
  fmdrivers::AirCloseDriverFn m_pCloseDriverProc = nullptr;
  fmdrivers::AirStartUploadingFn m_pStartUploadingAirDataProc = nullptr;
  fmdrivers::AirGetDataFn m_pGetAirDataProc = nullptr;
  fmdrivers::AirStopUploadingFn m_pStopUploadingAirDataProc = nullptr;
  fmdrivers::AirGetLastErrorCodeFn m_pGetLastErrorCodeProc = nullptr;
  void* m_hLIBHandle = nullptr;
  DWORD m_hDriver = 0;
};

// The message the reception thread posts to the controller window when the air-data
// driver stops working (wParam 0, lParam 0); the controller tells the user.
inline constexpr UINT kAirDataFailedMessage = WM_USER + 26;

// The reception thread: `param` is the tuner (a CBroadcastTuner). 1 at once for anything
// else; 0 when it ends (the stop flag, or the driver no longer ready). It never shows
// anything itself.
DWORD AirDataReceiveProc(LPVOID param);
