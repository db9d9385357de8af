/*
 * Binds the receiver library at run time. The constructor looks up the path, loads the library and
 * resolves its three calls; Open and Close then go through those pointers. The library handle and
 * the pointers are either all set or all null, which is why Open can test its own pointer and
 * still rely on the error call. A driver handle of 0 stands for "not open".
 */
#include "common/RemoteControlDriver.h"

#include "common/DriverLibrary.h"
#include "common/RegistryKey.h"
#include "platform/kernel/library.h"

CRemoteControlDriver::CRemoteControlDriver() {
  CString path;
  if (!CRegistryKey(kZentaroMaker, "NerithZQ", "Shared Dlls").ReadString("DeviceGate.dll", path) ||
      !IsAbsoluteLibraryPath(path))
    return;
  m_hLibrary = LoadLibraryA(path);
  if (!m_hLibrary) return;
  m_pfnOpen = reinterpret_cast<QelRCOpenDriverFn>(GetProcAddress(m_hLibrary, "QelRCOpenDriver"));
  m_pfnClose = reinterpret_cast<QelRCCloseDriverFn>(GetProcAddress(m_hLibrary, "QelRCCloseDriver"));
  m_pfnGetLastError = reinterpret_cast<QelRCGetLastErrorCodeFn>(
      GetProcAddress(m_hLibrary, "QelRCGetLastErrorCode"));
  if (!m_pfnOpen || !m_pfnClose || !m_pfnGetLastError) Unload();
}

CRemoteControlDriver::~CRemoteControlDriver() { Unload(); }

BOOL CRemoteControlDriver::Open(HWND window, int type, DWORD timeoutMs) {
  if (!window || !m_pfnOpen || type < 1 || type > 4) return FALSE;
  m_hDriver = m_pfnOpen(window, static_cast<DWORD>(type), timeoutMs);
  if (m_hDriver) return TRUE;
  m_dwLastError = m_pfnGetLastError();
  return FALSE;
}

BOOL CRemoteControlDriver::Close() {
  if (!m_hDriver || !m_pfnClose) return FALSE;
  if (m_pfnClose(m_hDriver)) {
    // Cleared only on success: after a refused close IsOpen stays true and Close can be tried
    // again with the same handle.
    m_hDriver = 0;
    return TRUE;
  }
  m_dwLastError = m_pfnGetLastError();
  return FALSE;
}

void CRemoteControlDriver::Unload() {
  if (m_hLibrary) FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_pfnOpen = nullptr;
  m_pfnClose = nullptr;
  m_pfnGetLastError = nullptr;
  m_hDriver = 0;
}
