/*
 * Starts and ends the player. InitInstance takes the instance mutex first; a start that finds it
 * already there goes through HandOver and leaves. The first copy then brings up its texts, COM,
 * automation, the UI library and the controller in that order, and gives up when a required step
 * fails. The command line reaches the window through the settings, while the second mutex stays
 * held until the window has used them. ExitInstance undoes what was done.
 */
#include "DeckPlayerApp.h"

#include <filesystem>

#include "AutoProxy.h"
#include "DeckPlayerDlg.h"
#include "DeckPlayerStrings.h"
#include "MDCommandLineInfo.h"
#include "MDMessage.h"
#include "common/SingleInstance.h"
#include "devicelink/BusFrames.h"
#include "mdplayer/DeckPlayerNames.h"
#include "platform/classlib/message_box.h"
#include "platform/com/com.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/library.h"
#include "platform/kernel/objects.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

namespace deckplayer {

namespace {

// A file name without a folder is looked for in the program's own folder only.
std::string InProgramFolder(const std::string& name) {
  // Either slash counts as a folder and leaves the name as it is. A bare "a.dll" becomes
  // "/opt/md/a.dll" when the program runs from /opt/md.
  if (name.find_first_of("\\/") != std::string::npos) return name;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  return (self.parent_path() / name).string();
}

}  // namespace

CRIDezareApp::CRIDezareApp() { platform::res::set_program_module(kResourceModule); }

BOOL CRIDezareApp::InitInstance() {
  m_hInstanceMutex = CreateMutexA(nullptr, TRUE, mdplayer::kSingleInstanceMutex);
  if (!m_hInstanceMutex) return FALSE;
  // GetLastError must be read straight after CreateMutexA: the call gives a valid handle in both
  // cases, and only the error tells a new mutex from an existing one.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    HandOver();
    return FALSE;
  }
  // Created as owned, so a second start that wants to hand over a package blocks on it until the
  // window releases it.
  m_hSyncRecMutex = CreateMutexA(nullptr, TRUE, mdplayer::kSyncRecMutex);
  if (!m_hSyncRecMutex) return FALSE;

  bool satellite = true;
  m_settings.ReadEnableSatelliteDll(&satellite);
  if (satellite) {
    CString path;
    m_settings.ReadSatelliteDllPath(&path);
    platform::res::load_satellite(kResourceModule, InProgramFolder(std::string(path)));
  }
  const CMDMessage message;
  if (FAILED(CoInitialize(nullptr))) {
    AfxMessageBox(100, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  m_bComInitialised = true;
  CMDCommandLineInfo info;
  ParseCommandLine(info);
  m_nAutomationCookie = RegisterAutomation(info.m_bRunEmbedded || info.m_bRunAutomated);
  bool cuil = true;
  m_settings.ReadEnableCuil(&cuil);
  if (cuil && GreetUILibrary("Orvex") == -1) {
    message.NoUiLibrary();
    return FALSE;
  }
  int address = kDeckAddressG;
  bool internalMd = false, sector4 = true;
  m_settings.ReadCommandMode(&address);
  m_settings.ReadInternalMd(&internalMd);
  m_settings.ReadEnableSector4(&sector4);
  m_controller.SetSecondTitleSet(sector4);
  if (!m_controller.Start(address, internalMd)) {
    message.NotConnected();
    return FALSE;
  }
  m_bStarted = true;
  int interval = 150, noInterval = 256;
  m_settings.ReadTitleLengthNoInterval(&noInterval);
  m_settings.ReadTitlePacketInterval(&interval);
  m_controller.SetTitleLengthNoInterval(noInterval);
  m_controller.SetTitlePacketInterval(interval);

  // What an earlier run left is cleared first, so the window applies only requests from this
  // command line.
  m_settings.ClearStartRequest();
  long package = 0, track = 0;
  short order = 0;
  if (info.GetPackage(package)) m_settings.WriteRecordingPackageId(package);
  if (info.GetOrder(order)) m_settings.WriteRecordingOrder(order);
  if (info.IsPlay()) m_settings.WritePlayback(true);
  if (info.GetTrack(track)) m_settings.WritePlaybackTrack(track);
  if (info.IsRec()) m_settings.WriteRecording(true);

  CRIDezareDlg dlg(&m_controller, internalMd);
  // The window lets the mutex go once it has applied the start request.
  dlg.SetStartMutex(m_hSyncRecMutex);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The dialog is a local object, so the pointer to it must not outlast it. Returning FALSE then
  // skips the application's own message loop, since DoModal has already run one.
  m_pMainWnd = nullptr;
  return FALSE;
}

void CRIDezareApp::HandOver() {
  DWORD handle = 0;
  if (!m_settings.ReadMainWindowHandle(&handle)) return;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  if (!handle || !IsWindow(window)) return;
  CMDCommandLineInfo info;
  ParseCommandLine(info);
  HWND popup = GetLastActivePopup(window);
  if (IsIconic(popup)) ShowWindow(popup, SW_SHOWNORMAL);
  SetForegroundWindow(popup);
  HANDLE syncRec = OpenMutexA(SYNCHRONIZE, FALSE, mdplayer::kSyncRecMutex);
  if (!syncRec) return;
  long package = 0;
  short order = 0;
  // An order of -1 says that none was given; the window's queueing takes a negative order as 0 for
  // a catalogue package.
  const WPARAM wparam = info.GetOrder(order) ? static_cast<WPARAM>(order) : static_cast<WPARAM>(-1);
  if (info.GetPackage(package)) {
    const DWORD waited = WaitForSingleObject(syncRec, kHandOverWaitMs);
    // An abandoned mutex also makes this thread its owner: the other copy ended without releasing
    // it. The wait can last a minute, so the window is tested again before the send.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      DWORD_PTR result = 0;
      if (IsWindow(window))
        SendMessageTimeout(window, RegisterWindowMessage(mdplayer::kRegisterContentsMessage),
                           wparam, static_cast<LPARAM>(package), SMTO_NORMAL, kHandOverSendMs,
                           &result);
      ReleaseMutex(syncRec);
    }
  }
  CloseHandle(syncRec);
}

void CRIDezareApp::NotifyPortServer() {
  // The mutex is opened without owning it, just to learn from the error code whether a port server
  // already holds one by that name.
  HANDLE server = CreateMutexA(nullptr, FALSE, devicelink::kServerMutexName);
  if (!server) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    DWORD handle = 0;
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
    HWND window = key.ReadDword(devicelink::kValueHwnd, handle)
                      ? reinterpret_cast<HWND>(static_cast<uintptr_t>(handle))
                      : nullptr;
    // Only a live port server is told.
    if (window && IsWindow(window))
      PostMessage(window, RegisterWindowMessage(devicelink::kConnectionMessage), 0, -1);
  }
  CloseHandle(server);
}

// Also reached when InitInstance gave up early, so the steps test what was really set up. COM goes
// last, after the controller and the automation object that may still need it.
int CRIDezareApp::ExitInstance() {
  if (m_hSyncRecMutex) {
    ReleaseMutex(m_hSyncRecMutex);
    CloseHandle(m_hSyncRecMutex);
    m_hSyncRecMutex = nullptr;
  }
  if (m_hInstanceMutex) {
    ReleaseMutex(m_hInstanceMutex);
    CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = nullptr;
  }
  if (m_bStarted) {
    m_controller.Shutdown();
    NotifyPortServer();
  }
  RevokeAutomation(m_nAutomationCookie);
  m_nAutomationCookie = 0;
  if (m_bComInitialised) CoUninitialize();
  return CWinApp::ExitInstance();
}

}  // namespace deckplayer
