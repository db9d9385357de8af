/*
 * Carries the whole life of the launcher inside InitInstance: COM is opened, a second copy is
 * turned away, the UI library is brought up if the settings want it, and the drive audit is
 * started before the modal bar runs. InitInstance returns FALSE on every path, since the bar's own
 * loop is over by the time it gets to the end. ExitInstance closes things in the opposite order.
 * m_useUILib ties the two together: it decides what is created at the start and what is released
 * at the end.
 */
#include "SpringboardApp.h"

#include <cstdint>

#include "Launcher.h"
#include "SpringboardDlg.h"
#include "SpringboardResources.h"
#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/thread.h"
#include "platform/resources.h"
#include "screen/SpringboardNames.h"
#include "uilibrary/uilibrary.h"

namespace {

constexpr const char* kScreenClass = "Afx:Springboard:Screen";

// The class of the screen window: double clicks, no cursor, brush or icon.
void RegisterScreenClass() {
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = AfxWndProc;
  wc.lpszClassName = kScreenClass;
  RegisterClass(&wc);
}

CString LoadText(UINT id) {
  char text[1024] = {};
  ::LoadString(springboard::kModule, id, text, sizeof text);
  return text;
}

}  // namespace

// The dialogs are named by template number alone, so the module is set here, before a dialog
// exists.
CSpringboardApp::CSpringboardApp() { platform::res::set_program_module(springboard::kModule); }

const char* CSpringboardApp::ScreenClass() { return kScreenClass; }

BOOL CSpringboardApp::InitInstance() {
  using namespace springboard;
  if (FAILED(CoInitialize(nullptr))) {
    ::MessageBox(nullptr, "The launcher cannot start: OLE could not be initialised.", nullptr,
                 MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  m_instance = std::make_unique<CSingleInstance>(kMutexName);
  // The running copy's bar keeps its window handle in the registry. This copy reads it, brings
  // that window to the front and quits without showing a bar.
  if (m_instance->Result() == CSingleInstance::kAnotherRuns) {
    DWORD window = 0;
    if (CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).ReadDword(kValueWindow, window))
      ::SetForegroundWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)));
    return FALSE;
  }
  if (!m_instance->First()) return FALSE;

  m_useUILib = 1;
  // The result is ignored: the 1 set beforehand is the default for a missing value. Just the value
  // 1 selects the library; any other number takes the plain path below.
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).ReadDword(kValueUseUILib, m_useUILib);
  if (m_useUILib == 1) {
    // The && keeps the call from being made on an object that was not created. A result of 0
    // counts as success.
    bool ok = m_uiLibrary.CreateDispatch(outside::uilibrary::CLSID_UILibrary) &&
              m_uiLibrary.Invoke1Three(static_cast<LONG>(reinterpret_cast<uintptr_t>(m_hInstance)),
                                       static_cast<LONG>(GetThreadId()), "Orvex") == 0;
    if (ok) {
      // The class is registered before its name is handed to the library's window class object.
      RegisterScreenClass();
      ok = m_windowClass.CreateDispatch(outside::uilibrary::CLSID_UIWindowClass);
      if (ok) m_windowClass.Invoke1Text(kScreenClass);
    }
    if (!ok) {
      ::MessageBox(nullptr, LoadText(kStringNoUILibrary), nullptr, MB_OK | MB_ICONSTOP);
      return FALSE;
    }
  } else {
    RegisterScreenClass();
  }

  StartDriveAudit();

  CSpringboardDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // dlg lives on this stack frame, so the pointer to it must be cleared before the function
  // returns.
  m_pMainWnd = nullptr;
  return FALSE;
}

int CSpringboardApp::ExitInstance() {
  if (m_useUILib == 1) {
    // COM objects must be let go before CoUninitialize closes COM for this thread.
    m_windowClass.ReleaseDispatch();
    m_uiLibrary.ReleaseDispatch();
  }
  m_instance.reset();
  CoUninitialize();
  return CWinApp::ExitInstance();
}
