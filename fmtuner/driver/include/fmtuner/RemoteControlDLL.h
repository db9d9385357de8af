// The remote-control library DeviceGate, found through the value "DeviceGate.dll" of
// "Software\Kova Corporation\NerithZQ\Shared Dlls" and loaded with the controller: once
// open, the remote's keys reach the controller window as the registered message "EntPCRC".
// A missing or incomplete library means no keys and no message.
#pragma once

#include "outside/DeviceGate.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CRemoteControlDLL {
 public:
  // Loads the library and its three calls (all or none).
  CRemoteControlDLL();
  // Unloads the library.
  ~CRemoteControlDLL();
  CRemoteControlDLL(const CRemoteControlDLL&) = delete;
  CRemoteControlDLL& operator=(const CRemoteControlDLL&) = delete;

  BOOL IsLoaded() const { return m_hModule != nullptr; }
  // FALSE without a window, without the library, or for a type outside 1..4 (then without
  // asking the driver).
  BOOL Open(HWND window, DWORD type, DWORD timeout_ms);
  BOOL Close();
  DWORD GetHandle() const { return m_hDriver; }

 private:
  void* m_hModule = nullptr;
  QelRCOpenDriverFn m_pOpenDriver = nullptr;
  QelRCCloseDriverFn m_pCloseDriver = nullptr;
  QelRCGetLastErrorCodeFn m_pGetLastErrorCode = nullptr;
  DWORD m_hDriver = 0;
};
