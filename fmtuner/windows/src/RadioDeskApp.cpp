/*
 * Starts and ends the tuner process. A named mutex picks the path: the first start runs the
 * controller dialog modally until it closes, while a later start turns its command line into one
 * window message for the running copy and quits. The copies find each other through window handles
 * kept as DWORDs in the registry, so a handle is checked before it is used. ExitInstance gives the
 * mutex back, and the next start can then become the running copy.
 */
#include "RadioDeskApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TunerControllerDlg.h"
#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "platform/com/com.h"
#include "platform/controls/menu.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/thread.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

namespace radiodesk {

namespace {
BOOL g_bAlwaysOnTop = FALSE;
// How long a second start waits for the running copy to publish its controller.
constexpr int kPublishWaitMs = 10000;
constexpr int kPublishPollMs = 100;
// The caption of the controller, by which a second start knows the running copy.
constexpr const char* kControllerCaption = "FM Tuner";
}  // namespace

HWND PublishedWindow(const char* family, const char* section, const char* name) {
  DWORD value = 0;
  CRegistryKey key(kZentaroMaker, family, section);
  if (!key.ReadDword(name, value) || value == 0) return nullptr;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  // The registry value can outlive the window it names, for instance after a crash, so a stale
  // handle is turned into null here.
  return ::IsWindow(window) ? window : nullptr;
}

void NotifyLoftdeck(BOOL starting) {
  static const UINT message = ::RegisterWindowMessage(kLoftdeckNotifyMessage);
  if (HWND window = PublishedWindow(kLoftdeckFamily, "", kMainWindowValue))
    ::PostMessage(window, message, starting ? 1 : 0, 0);
}

BOOL IsAlwaysOnTop() { return g_bAlwaysOnTop; }
void SetAlwaysOnTop(BOOL on) { g_bAlwaysOnTop = on; }

// The running copy's controller: published in section "FM" and captioned as ours. Waits
// for it while the running copy is still starting.
HWND RunningController() {
  // The window is looked for before the time is checked, so there is at least one look. With 10000
  // and 100 ms that makes up to 101 looks and 100 sleeps.
  for (int waited = 0;; waited += kPublishPollMs) {
    if (HWND window = PublishedWindow(kZentaroFamily, kSection, kMainWindowValue)) {
      char caption[64] = {};
      ::GetWindowText(window, caption, sizeof caption);
      // Handle values are reused by the system, so the caption has to match too before the window
      // counts as the controller.
      if (std::strcmp(caption, kControllerCaption) == 0) return window;
    }
    if (waited >= kPublishWaitMs) return nullptr;
    ::Sleep(kPublishPollMs);
  }
}

}  // namespace radiodesk

using namespace radiodesk;

void CRadioDeskCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
  if (!bFlag || !pszParam) return;
  const char* colon = std::strchr(pszParam, ':');
  if (std::strncmp(pszParam, "Preset:", 7) == 0) {
    // The first usable preset wins. "/Preset:9" falls back to -1, so a later flag can still set
    // it.
    if (m_nPreset < 0) {
      m_nPreset = std::atoi(colon + 1);
      if (m_nPreset > 8) m_nPreset = -1;
    }
  } else if (std::strncmp(pszParam, "Frequency:", 10) == 0) {
    if (m_fFrequency < 0.0f) {
      m_fFrequency = static_cast<float>(std::atof(colon + 1));
      // Out of range becomes 0 and not -1: after "/Frequency:120" GetFrequency reports none, and a
      // later frequency flag is ignored.
      if (m_fFrequency < 76.0f || m_fFrequency > 108.0f) m_fFrequency = 0.0f;
    }
  } else if (std::strncmp(pszParam, "Icon", 4) == 0) {
    m_bIcon = TRUE;
  } else if (std::strncmp(pszParam, "Rec", 3) == 0) {
    m_bRecord = TRUE;
  }
}

BOOL CRadioDeskCommandLineInfo::GetPreset(int& preset) const {
  preset = m_nPreset;
  return m_nPreset >= 1;
}

BOOL CRadioDeskCommandLineInfo::GetFrequency(float& mhz) const {
  mhz = m_fFrequency;
  return m_fFrequency > 0.0f;
}

WPARAM CRadioDeskCommandLineInfo::RequestFlags() const {
  return (m_bRecord ? 1 : 0) | (m_bIcon ? 2 : 0);
}

// For preset 3 and 82.54 MHz the text becomes "82.5", then "8250", and the sum is 8253. A preset
// is at most 8, so it fits the last digit, which the frequency leaves at 0.
LPARAM CRadioDeskCommandLineInfo::RequestValue() const {
  int preset = 0;
  float mhz = 0.0f;
  const LPARAM p = GetPreset(preset) ? preset : 0;
  LPARAM f = 0;
  if (GetFrequency(mhz)) {
    // Rounded to 0.1 MHz first, so the hundredths never reach the preset digit.
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(mhz));
    std::snprintf(text, sizeof text, "%3.0f", std::atof(text) * 100.0);
    f = std::atoi(text);
  }
  return p + f;
}

BOOL CRadioDeskApp::InitInstance() {
  ParseCommandLine(m_cmdInfo);
  SetAlwaysOnTop(FALSE);
  m_hMutex = ::CreateMutexA(nullptr, TRUE, kMutexName);
  // The last error must be read straight after CreateMutexA, because another call in between could
  // overwrite it.
  if (m_hMutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    ForwardToRunningCopy();
    return FALSE;
  }
  if (FAILED(::CoInitialize(nullptr))) ::MessageBox(nullptr, "xxxx", "", MB_OK);
  NotifyLoftdeck(TRUE);
  CTunerControllerDlg controller;
  m_pMainWnd = &controller;
  controller.DoModal();
  m_pMainWnd = nullptr;
  // The modal loop was the whole run, so FALSE keeps the class library from starting its own
  // message loop.
  return FALSE;
}

void CRadioDeskApp::ForwardToRunningCopy() {
  if (HWND picker = PublishedWindow(kPresetFamily, kPresetSection, kMainWindowValue)) {
    if (HWND popup = ::GetLastActivePopup(picker)) {
      ::MessageBox(nullptr, "Preset control happened!", "", MB_OK);
      ::SetForegroundWindow(popup);
    }
  }
  HWND controller = RunningController();
  if (!controller) return;
  if (HWND popup = ::GetLastActivePopup(controller)) ::SetForegroundWindow(popup);
  static const UINT message = ::RegisterWindowMessage(kRegisterContentsMessage);
  ULONG_PTR result = 0;
  ::SendMessageTimeout(controller, message, m_cmdInfo.RequestFlags(), m_cmdInfo.RequestValue(),
                       SMTO_ABORTIFHUNG, 5000, &result);
}

int CRadioDeskApp::ExitInstance() {
  NotifyLoftdeck(FALSE);
  if (m_hMutex) {
    ::ReleaseMutex(m_hMutex);
    ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
  return CWinApp::ExitInstance();
}
