// CRemoteControlDriver: the binding of the remote-control receiver library DeviceGate.
// The library delivers the keys of the PC's remote control to the window it was opened
// for, as the registered message "EntPCRC" (its calls in "outside/DeviceGate.h"). Its
// path is the value "DeviceGate.dll" of Software\Kova Corporation\NerithZQ\Shared Dlls
// (current user first, local machine second); the library is loaded at construction, and
// when it or one of its three calls is missing the program runs without the remote
// control.
#pragma once

#include "outside/DeviceGate.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CRemoteControlDriver {
 public:
  // Reads the path and loads the library with its three calls, or nothing.
  CRemoteControlDriver();
  virtual ~CRemoteControlDriver();
  CRemoteControlDriver(const CRemoteControlDriver&) = delete;
  CRemoteControlDriver& operator=(const CRemoteControlDriver&) = delete;

  // False when the window is null, the library is missing or the type is not 1..4;
  // otherwise the open call's handle decides (0: the library's error code is read).
  BOOL Open(HWND window, int type, DWORD timeoutMs);
  // False when not open; true once the close call succeeded.
  BOOL Close();
  // Frees the library (the handle, if still open, is forgotten).
  void Unload();

  BOOL IsLoaded() const { return m_hLibrary != nullptr; }
  BOOL IsOpen() const { return m_hDriver != 0; }
  // The code the library gave for the last failed call, 0 when none.
  DWORD LastErrorCode() const { return m_dwLastError; }

 private:
  void* m_hLibrary = nullptr;
  QelRCOpenDriverFn m_pfnOpen = nullptr;
  QelRCCloseDriverFn m_pfnClose = nullptr;
  QelRCGetLastErrorCodeFn m_pfnGetLastError = nullptr;
  DWORD m_hDriver = 0;
  DWORD m_dwLastError = 0;
};
