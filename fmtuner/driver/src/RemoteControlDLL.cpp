/*
 * Loads the remote-control library on construction and passes open and close requests to it. The
 * members are filled only when all three entries exist, so a partly usable library counts as none.
 * Open stores the driver's handle, which Close needs; the destructor unloads the library without
 * calling Close.
 */
#include "fmtuner/RemoteControlDLL.h"

#include "common/RegistryKey.h"
#include "fmtuner/AirData.h"
#include "fmtuner/RadioDeskNames.h"
#include "platform/kernel.h"

CRemoteControlDLL::CRemoteControlDLL() {
  // the key is "Shared Dlls" here; key names fold ASCII case, so it is "Shared DLLs"
  CRegistryKey key(kZentaroMaker, radiodesk::kDriverFamily, "Shared Dlls");
  CString named;
  if (!key.ReadString(radiodesk::kRemoteControlDriverValue, named)) return;
  const CString path = ResolveDriverPath(named);
  if (path.IsEmpty()) return;
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return;
  auto open = reinterpret_cast<QelRCOpenDriverFn>(GetProcAddress(module, "QelRCOpenDriver"));
  auto close = reinterpret_cast<QelRCCloseDriverFn>(GetProcAddress(module, "QelRCCloseDriver"));
  auto error =
      reinterpret_cast<QelRCGetLastErrorCodeFn>(GetProcAddress(module, "QelRCGetLastErrorCode"));
  if (!open || !close || !error) {
    FreeLibrary(module);
    return;
  }
  m_hModule = module;
  m_pOpenDriver = open;
  m_pCloseDriver = close;
  m_pGetLastErrorCode = error;
}

CRemoteControlDLL::~CRemoteControlDLL() {
  if (m_hModule) FreeLibrary(static_cast<HMODULE>(m_hModule));
}

BOOL CRemoteControlDLL::Open(HWND window, DWORD type, DWORD timeout_ms) {
  if (!window || !m_pOpenDriver) return FALSE;
  // The range is checked here so that the driver is not asked about a type outside it.
  if (type < 1 || type > 4) return FALSE;
  m_hDriver = m_pOpenDriver(window, type, timeout_ms);
  if (m_hDriver == 0) {
    // The error code is fetched but not used; the caller learns only that the open failed.
    m_pGetLastErrorCode();
    return FALSE;
  }
  return TRUE;
}

BOOL CRemoteControlDLL::Close() {
  if (!m_hDriver || !m_pCloseDriver) return FALSE;
  if (m_pCloseDriver(m_hDriver)) {
    // Cleared only on success: after a failed close the handle stays and Close can be called
    // again.
    m_hDriver = 0;
    return TRUE;
  }
  m_pGetLastErrorCode();
  return FALSE;
}
