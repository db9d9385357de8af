/*
 * Binds a broadcast feed driver, loaded from a DLL named in the registry, and runs the thread that
 * pulls air packets from it. Loading resolves the six entry points as a set; opening loads on
 * demand and yields the driver handle that starting, fetching and stopping require. The receive
 * loop hands each packet to the tuner's collector, tells the tuner whether data is arriving, and
 * polls more slowly in quiet spells. It ends on the tuner's stop flag or when the driver is not
 * ready.
 */
#include "fmtuner/AirData.h"

#include <cctype>

#include "common/RegistryKey.h"
#include "fmtuner/AirPacket.h"
#include "fmtuner/BroadcastTuner.h"
#include "fmtuner/PacketCollector.h"
#include "platform/classlib/app.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/ui.h"

CString ResolveDriverPath(const CString& value) {
  if (value.IsEmpty()) return {};
  const bool native_absolute = value[0] == '/';
  // A drive letter alone is not enough: "C:\x.dll" passes, while "C:x.dll" has no separator at
  // index 2 and is joined to the installation folder.
  const bool drive_absolute = value.size() >= 3 &&
                              std::isalpha(static_cast<unsigned char>(value[0])) &&
                              value[1] == ':' && (value[2] == '\\' || value[2] == '/');
  if (native_absolute || drive_absolute) return value;
  // a bare or relative name: the installation folder, never the current one or the
  // loader's own search
  CSectionSettings general("general");
  CString folder;
  if (!general.ReadString("path", folder) || folder.IsEmpty()) return {};
  return CString(platform::path::join(folder.c_str(), value.c_str()));
}

BOOL CAirDataDLL::Load() {
  m_bLoaded = false;
  CRegistryKey key(kZentaroMaker, "NerithZQ", "Shared DLLs");
  CString value;
  if (!key.ReadString("BroadcastFeed.dll", value)) return FALSE;
  const CString path = ResolveDriverPath(value);
  if (path.IsEmpty()) return FALSE;
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return FALSE;
  auto open =
      reinterpret_cast<fmdrivers::AirOpenDriverFn>(GetProcAddress(module, "QelFMMPBOpenDriver"));
  auto close =
      reinterpret_cast<fmdrivers::AirCloseDriverFn>(GetProcAddress(module, "QelFMMPBCloseDriver"));
  auto start = reinterpret_cast<fmdrivers::AirStartUploadingFn>(
      GetProcAddress(module, "QelFMMPBStartUploadingAirData"));
  auto fetch =
      reinterpret_cast<fmdrivers::AirGetDataFn>(GetProcAddress(module, "QelFMMPBGetAirData"));
  auto stop = reinterpret_cast<fmdrivers::AirStopUploadingFn>(
      GetProcAddress(module, "QelFMMPBStopUploadingAirData"));
  auto error = reinterpret_cast<fmdrivers::AirGetLastErrorCodeFn>(
      GetProcAddress(module, "QelFMMPBGetLastErrorCode"));
  // The entry points are stored only once all six are found, so a partly matching DLL is unloaded
  // and leaves no new pointers behind.
  if (!open || !close || !start || !fetch || !stop || !error) {
    FreeLibrary(module);
    return FALSE;
  }
  m_pOpenDriverProc = open;
  m_pCloseDriverProc = close;
  m_pStartUploadingAirDataProc = start;
  m_pGetAirDataProc = fetch;
  m_pStopUploadingAirDataProc = stop;
  m_pGetLastErrorCodeProc = error;
  m_hLIBHandle = module;
  m_bLoaded = true;
  return TRUE;
}

BOOL CAirDataDLL::OpenDriver() {
  if (!m_bLoaded && !Load()) return FALSE;
  if (!m_pOpenDriverProc) return FALSE;
  CWnd* main = AfxGetMainWnd();
  m_hDriver = m_pOpenDriverProc(main ? main->GetSafeHwnd() : nullptr, kTimeout);
  return m_hDriver != 0;
}

BOOL CAirDataDLL::StartUploadingAirData() {
  if (!m_bLoaded || !m_hDriver || !m_pStartUploadingAirDataProc) return FALSE;
  return m_pStartUploadingAirDataProc(m_hDriver, kTimeout) != 0;
}

BOOL CAirDataDLL::GetAirData(BOOL& flag, BYTE* buffer, int& length) {
  if (!m_bLoaded || !m_hDriver || !m_pGetAirDataProc) return FALSE;
  int flag_int = 0;
  // In: the buffer's capacity; out: the bytes delivered. The caller's length and flag change only
  // on success, which the receive loop relies on to recognise a failed fetch.
  int reported = length;
  if (!m_pGetAirDataProc(m_hDriver, &flag_int, buffer, &reported, kTimeout)) {
    if (m_pGetLastErrorCodeProc) m_pGetLastErrorCodeProc(m_hDriver);
    return FALSE;
  }
  if (reported > length) return FALSE;
  length = reported;
  flag = flag_int != 0;
  return TRUE;
}

BOOL CAirDataDLL::StopUploadingAirData() {
  if (!m_bLoaded || !m_hDriver || !m_pStopUploadingAirDataProc) return FALSE;
  return m_pStopUploadingAirDataProc(m_hDriver, kTimeout) != 0;
}

DWORD AirDataReceiveProc(LPVOID param) {
  auto* object = static_cast<CObject*>(param);
  if (!object || !object->IsKindOf(RUNTIME_CLASS(CBroadcastTuner))) return 1;
  auto* tuner = static_cast<CBroadcastTuner*>(object);
  CAirDataDLL& dll = tuner->GetAirDataDLL();
  CPacketCollector& collector = tuner->GetPacketCollector();

  dll.StartUploadingAirData();
  tuner->SetReceptionRunning(TRUE);
  constexpr int kCapacity = 1024;
  CAirPacket packet;
  packet.SetOwner(tuner);
  BYTE buffer[kCapacity] = {};
  DWORD delay = 0;
  int misses = 0;
  tuner->SetDataArriving(FALSE);
  for (;;) {
    Sleep(0);
    int length = kCapacity;
    if (!dll.IsReady()) {
      // the user hears of it from the user-interface thread
      Sleep(1000);
      if (HWND controller = tuner->GetControllerWindow())
        PostMessage(controller, kAirDataFailedMessage, 0, 0);
      break;
    }
    BOOL flag = FALSE;
    if (!dll.GetAirData(flag, buffer, length)) misses += 50;
    // After a failed fetch length still equals kCapacity, so it lands here. Such a pass costs 50 +
    // 1 points, and the sixth in a row reaches 306 and starts the slow polling; empty but
    // successful fetches need 301 passes.
    if (length == kCapacity || length < 1 || length % CAirPacket::kSize != 0) {
      // nothing usable: after a quiet spell of more than 300 points, poll every 200 ms
      Sleep(delay);
      misses += 1;
      if (misses > 300) {
        tuner->SetDataArriving(FALSE);
        delay = 200;
        misses = 0;
      }
    } else {
      // A nonzero delay means a quiet spell was declared, so the tuner hears of the new data
      // before the first packet is collected.
      if (delay != 0) tuner->SetDataArriving(TRUE);
      for (int at = 0; at < length; at += CAirPacket::kSize) {
        packet.SetBytes(buffer + at);
        collector.AddPacket(packet);
        Sleep(0);
      }
      tuner->SetDataArriving(TRUE);
      misses = 0;
      delay = 0;
    }
    // Tested once per pass, after the whole batch is collected, so a stop request can wait for a
    // fetch and a 200 ms sleep.
    if (tuner->GetStopFlag()) break;
  }
  tuner->SetDataArriving(FALSE);
  Sleep(0);
  collector.Reset();
  tuner->SetReceptionRunning(FALSE);
  tuner->SetReceptionThread(nullptr);
  // Stopping needs the driver, so it is skipped when that is not ready; a refused stop is tried
  // once more.
  if (dll.IsReady())
    for (int tries = 0; tries < 2; ++tries) {
      Sleep(0);
      if (dll.StopUploadingAirData()) break;
    }
  return 0;
}
