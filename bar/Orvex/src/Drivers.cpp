/*
 * Wraps optional driver libraries whose paths come from the registry, and looks up disc and
 * display details. Entry points are fetched by name at the time of the call, and a missing library
 * or function is reported, usually as 0, so the bar can run without the hardware. The jog dial
 * library is one process-wide handle behind a mutex, while the switch and selector classes hold a
 * module per object. Libraries are loaded first, and drivers closed before their library is freed.
 */
#include "Drivers.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/DriverLibrary.h"
#include "common/RegistryKey.h"
#include "outside/DiskQuery.h"
#include "outside/OpticalSelector.h"
#include "outside/OutputSwitch.h"
#include "outside/RemoteRelay.h"
#include "outside/SpinKnob.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/shell/system.h"

namespace orvex {

namespace {

constexpr const char* kSharedDllsKey = "Software\\Kova Corporation\\Shared Info\\Shared DLLs";
constexpr const char* kOpticalSelectorKey = "System\\CurrentControlSet\\Services\\OpticalSelector";

// A text value of the local machine's key, at most `limit` bytes.
CString MachineString(const char* key, const char* name, size_t limit) {
  auto value = platform::registry::Key::open(HKEY_LOCAL_MACHINE, key).get_string(name);
  if (!value) return {};
  return value->substr(0, limit);
}

// Loads a driver library whose path came from the settings: only a complete path.
void* LoadDriver(const CString& path) {
  // A bare file name would send LoadLibraryA through its search order, so it gives null here
  // instead.
  return IsAbsoluteLibraryPath(path) ? LoadLibraryA(path) : nullptr;
}

template <typename Fn>
Fn Entry(void* module, const char* name) {
  // The cast is unchecked: Fn has to match the export's real signature, and callers have to test
  // for null before they call.
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// Held during the calls into the library as well, so FreeSpinKnob cannot unload code that another
// thread is running. It is not recursive, so such a call must not lead back into these functions
// on the same thread.
std::mutex g_spinKnobMutex;
void* g_spinKnob = nullptr;

}  // namespace

// ---- Jog dial ---------------------------------------------------------------------------

BOOL LoadSpinKnob() {
  std::lock_guard lock(g_spinKnobMutex);
  // Loads are not counted: a second call reuses the library, and one FreeSpinKnob drops it for all
  // callers.
  if (g_spinKnob) return TRUE;
  g_spinKnob = LoadDriver(MachineString(kSharedDllsKey, "SpinKnob.dll", 260));
  return g_spinKnob != nullptr;
}

DWORD OpenSpinKnob(HWND window, DWORD flags, const SpinKnobLabels* labels) {
  std::lock_guard lock(g_spinKnobMutex);
  auto open = Entry<WkOpenSpinKnobFn>(g_spinKnob, "WkOpenSpinKnob");
  return open ? open(window, flags, labels) : 0;
}

BOOL CloseSpinKnob(DWORD handle) {
  std::lock_guard lock(g_spinKnobMutex);
  auto close = Entry<WkCloseSpinKnobFn>(g_spinKnob, "WkCloseSpinKnob");
  return close ? close(handle) : 0;
}

BOOL FreeSpinKnob() {
  std::lock_guard lock(g_spinKnobMutex);
  if (!g_spinKnob) return TRUE;
  const BOOL freed = FreeLibrary(g_spinKnob);
  g_spinKnob = nullptr;
  return freed;
}

// ---- Remote-control relay ---------------------------------------------------------------

void* EnableRemoteRelay(const CString& path, HWND window, DWORD* cookie, CString* debugText) {
  *cookie = 0;
  void* module = LoadDriver(path);
  if (!module) {
    *debugText = "Remocon DLL LoadLibrary failed.";
    return nullptr;
  }
  auto enable = Entry<EnableVKovaRCDFn>(module, "EnableVKovaRCD");
  if (!enable) {
    *debugText = "Remocon DLL GetProcAddress failed.";
    // The library stays loaded with a cookie of 0; the caller still has to hand the module to
    // DisableRemoteRelay to let it go.
    return module;
  }
  *cookie = enable(window);
  *debugText = "Remocon DLL is successfully loaded.";
  return module;
}

void DisableRemoteRelay(void* module, DWORD cookie, CString* debugText) {
  if (!module) return;
  // Has to run before FreeLibrary below, since the function lives in that module; the library is
  // freed even when the function is missing.
  if (auto disable = Entry<DisableVKovaRCDFn>(module, "DisableVKovaRCD")) {
    disable(cookie);
    *debugText = "Remote controll driver is unloaded.";
  } else {
    *debugText = "GetProcAddress failed.";
  }
  FreeLibrary(module);
}

// ---- NerithZQ settings ------------------------------------------------------------------

BOOL CNerithZQDlls::GetDeviceGatePath(CString& path) const {
  return CRegistryKey(kZentaroMaker, "NerithZQ", "Shared Dlls").ReadString("DeviceGate.dll", path);
}

BOOL CNerithZQDlls::GetOutputSwitchPath(CString& path) const {
  return CRegistryKey(kZentaroMaker, "NerithZQ", "Shared Dlls")
      .ReadString("OutputSwitch.dll", path);
}

// ---- Sound output switch ----------------------------------------------------------------

COutputSwitch::COutputSwitch() {
  CString path;
  if (CNerithZQDlls().GetOutputSwitchPath(path)) m_hModule = LoadDriver(path);
}

COutputSwitch::~COutputSwitch() {
  if (m_hModule) FreeLibrary(m_hModule);
}

void* COutputSwitch::Entry(const char* name) const {
  return m_hModule ? reinterpret_cast<void*>(GetProcAddress(m_hModule, name)) : nullptr;
}

BOOL COutputSwitch::Open(HWND window, int value) {
  auto open = reinterpret_cast<QelSNDOUTOpenDriverFn>(Entry("QelSNDOUTOpenDriver"));
  if (!open) return 0;
  m_hDriver = open(window, value);
  return m_hDriver != 0;
}

BOOL COutputSwitch::Close() {
  auto close = reinterpret_cast<QelSNDOUTCloseDriverFn>(Entry("QelSNDOUTCloseDriver"));
  if (!close) return 0;
  const BOOL result = close(m_hDriver);
  // The handle is dropped whatever the driver answers, so Close cannot be retried with it.
  m_hDriver = 0;
  return result;
}

BOOL COutputSwitch::SetSW1(int a, int b) {
  auto set = reinterpret_cast<QelSNDOUTSetSW1Fn>(Entry("QelSNDOUTSetSW1"));
  return set ? set(m_hDriver, a, b) : 0;
}

BOOL COutputSwitch::SetSWsEx(int a, int b, int c, int d) {
  auto set = reinterpret_cast<QelSNDOUTSetSWsExFn>(Entry("QelSNDOUTSetSWsEx"));
  return set ? set(m_hDriver, a, b, c, d) : 0;
}

BOOL COutputSwitch::GetSWsEx(int* buffer, int flag) {
  auto get = reinterpret_cast<QelSNDOUTGetSWsExFn>(Entry("QelSNDOUTGetSWsEx"));
  return get ? get(m_hDriver, buffer, flag) : 0;
}

BOOL COutputSwitch::LockSWs(int a, int b) {
  auto lock = reinterpret_cast<QelSNDOUTLockSWsFn>(Entry("QelSNDOUTLockSWs"));
  return lock ? lock(m_hDriver, a, b) : 0;
}

BOOL COutputSwitch::SaveSwitches() {
  // Cleared first, so a failed read also discards an earlier save.
  m_bSaved = FALSE;
  if (GetSWsEx(m_saved.data(), 0)) m_bSaved = TRUE;
  return m_bSaved;
}

BOOL COutputSwitch::RestoreSwitches() {
  if (!m_bSaved) return 0;
  // One save serves one restore, even when the write fails. Only the first three saved values go
  // back; the last argument is a fixed 0.
  m_bSaved = FALSE;
  return SetSWsEx(m_saved[0], m_saved[1], m_saved[2], 0) != 0;
}

// ---- Optical output selector ------------------------------------------------------------

COpticalSelector::~COpticalSelector() {
  if (m_hModule && m_bOwnModule) FreeLibrary(m_hModule);
}

BOOL COpticalSelector::Load() {
  // Each way out returns 1, so the result does not tell whether the library is there; without it
  // Lock, SetState and GetState return 0. A missing or zero EnableOpticalRec skips the loading.
  if (!CRegistryKey(kZentaroMaker, kZentaroFamily, "general")
           .ReadDword("EnableOpticalRec", m_dwEnableOpticalRec) ||
      m_dwEnableOpticalRec == 0)
    return 1;
  const CString path = MachineString(kOpticalSelectorKey, "DllInstalledPath", 260);
  if (!IsAbsoluteLibraryPath(path)) return 1;
  // GetModuleHandleA takes no reference, so a module found this way must not be freed here. On a
  // second Load it finds the library loaded by the first; m_bOwnModule stays set and the one
  // reference is still freed once.
  if (HMODULE loaded = GetModuleHandleA(path)) {
    m_hModule = loaded;  // another part of the process holds it
    return 1;
  }
  m_hModule = LoadLibraryA(path);
  m_bOwnModule = m_hModule != nullptr;
  return 1;
}

BOOL COpticalSelector::Lock(int n) {
  auto lock = Entry<OptSelLockFn>(m_hModule, "OptSelLock");
  return lock ? lock(n) : 0;
}

BOOL COpticalSelector::SetState(int state, int flag) {
  auto set = Entry<SetOptSelStateFn>(m_hModule, "SetOptSelState");
  return set ? set(state, flag) : 0;
}

BOOL COpticalSelector::GetState(int* state) {
  auto get = Entry<GetOptSelStateFn>(m_hModule, "GetOptSelState");
  return get ? get(state) : 0;
}

// ---- The last disc analysis ---------------------------------------------------------------

int CDiscAnalysisHolder::Analyse(const CString& drive) {
  CString last;
  // Only a result of 1 for the same drive text is reused; after any other result SetDrive runs
  // again.
  if (m_nLastResult == 1 && m_sense.GetDrive(last) && last == drive) return 1;
  m_nLastResult = m_sense.SetDrive(drive);
  return m_nLastResult;
}

// ---- Display probes -------------------------------------------------------------------------

namespace {

// DiskQuery's device node of the display adapter: 0 when the library, its call or a node
// is missing.
DWORD DisplayDevNode() {
  HMODULE module = LoadLibraryA("DiskQuery.dll");
  if (!module) return 0;
  auto get = reinterpret_cast<Get32DisplayDevNodeFn>(GetProcAddress(module, "Get32DisplayDevNode"));
  const DWORD node = get ? get() : 0;
  FreeLibrary(module);
  return node;
}

// The hardware key of a device node lives in the dynamic-data hive, which only systems of
// the 9x family keep; this platform has none, so there is no key.
BOOL HardwareKeyOf(DWORD node, CString& key) { return FALSE; }

}  // namespace

BOOL GetDisplayDeviceDesc(CString& text) {
  const DWORD node = DisplayDevNode();
  CString key;
  if (!node || !HardwareKeyOf(node, key)) return FALSE;
  auto desc =
      platform::registry::Key::open(HKEY_LOCAL_MACHINE, "Enum\\" + key).get_string("DeviceDesc");
  if (!desc) return FALSE;
  text = desc->substr(0, 520);
  return TRUE;
}

BOOL GetMonitorName(CString& text) {
  const DWORD node = DisplayDevNode();
  CString key;
  if (!node || !HardwareKeyOf(node, key)) return FALSE;
  platform::registry::Value edid;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, "Enum\\" + key, "EDID", edid) !=
      ERROR_SUCCESS)
    return FALSE;
  return MonitorNameFromEdid(reinterpret_cast<const BYTE*>(edid.data.data()),
                             std::min<size_t>(edid.data.size(), 256), text);
}

BOOL MonitorNameFromEdid(const BYTE* edid, size_t size, CString& name) {
  // An EDID base block has four 18-byte descriptors, at 54, 72, 90 and 108. One that does not fit
  // whole into size is not read: with 80 bytes only the first is.
  for (size_t block = 54; block + 18 <= 54 + 4 * 18 && block + 18 <= size; block += 18) {
    // 0xFC tags the monitor name. Its text fills bytes 5 to 17, at most 13 characters, and a
    // shorter one ends at 0x0A.
    if (edid[block + 3] != 0xFC) continue;
    name.Empty();
    for (size_t i = block + 5; i < block + 18 && edid[i] != 0x0A; ++i)
      name += static_cast<char>(edid[i]);
    return TRUE;
  }
  return FALSE;
}

// Only the low four bits count: 10 gives a, 26 gives a as well, and -1 gives f.
char HexDigit(int value) { return "0123456789abcdef"[value & 15]; }

}  // namespace orvex
