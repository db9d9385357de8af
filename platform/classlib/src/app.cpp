// CWinApp: the program's loop with idle processing and pre-translation, the standard
// command-line switches, the profile in the registry.
#include "platform/classlib/app.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry.h"

// Drives a program through one application object: AfxWinMain stores the arguments in it, calls
// InitInstance and, if that succeeds, Run, whose loop calls OnIdle. The first CWinApp constructed
// becomes g_app, which the Afx functions and the message filter look up, so it must exist before
// AfxWinMain is called. ParseCommandLine feeds the stored arguments to a CCommandLineInfo, which
// turns them into a command and names. The profile methods share one path under HKEY_CURRENT_USER
// and need SetRegistryKey first; without a key, reads give the default and writes return FALSE.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

// Not owned: the first constructor sets it and that object's destructor clears it.
CWinApp* g_app = nullptr;

bool equals_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

const char* AfxGetAppName() { return g_app ? g_app->m_pszAppName : ""; }

// ---- CCommandLineInfo ----------------------------------------------------------------

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  if (!bFlag) {
    // The first plain argument is the file; after /p or /pt the printer, driver, port.
    if (m_nShellCommand == FilePrintTo) {
      // Each argument fills the first slot still empty, so "/pt a.txt prn drv port" sets file,
      // printer, driver and port in turn; a fifth is dropped.
      if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
      else if (m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
      else if (m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
      else if (m_strPortName.IsEmpty())
        m_strPortName = pszParam;
    } else if (m_strFileName.IsEmpty()) {
      m_strFileName = pszParam;
      // Only the plain new-file command becomes open: "/p a.txt" keeps FilePrint and just gains
      // the name.
      if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    }
  } else if (equals_nocase(pszParam, "pt")) {
    m_nShellCommand = FilePrintTo;
  } else if (equals_nocase(pszParam, "p")) {
    m_nShellCommand = FilePrint;
  } else if (equals_nocase(pszParam, "dde")) {
    m_nShellCommand = FileDDE;
  } else if (equals_nocase(pszParam, "Embedding")) {
    // Sets flags and leaves m_nShellCommand alone, so a file argument can still select FileOpen.
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (equals_nocase(pszParam, "Automation")) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  } else if (equals_nocase(pszParam, "Register") || equals_nocase(pszParam, "Regserver")) {
    m_nShellCommand = AppRegister;
  } else if (equals_nocase(pszParam, "Unregister") || equals_nocase(pszParam, "Unregserver")) {
    m_nShellCommand = AppUnregister;
  }
  // Also catches a file name that was set before parsing began; a command chosen by a switch is
  // kept.
  if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
}

// ---- CWinApp ----------------------------------------------------------------------------

namespace platform::classlib::detail {

// Every loop of a thread (the program's, a modal dialog's, a sheet's) offers each message to
// the application on the application's own thread, and to the windows' chain on any other
// thread or in a program without an application object.
void ensure_pretranslate_step() {
  // The static initialiser runs once per process, so repeated calls add one filter. The lambda
  // looks the application up for each message and so holds no pointer to a destroyed one.
  static const int filter = platform::ui::add_message_filter([](MSG* msg) -> BOOL {
    CWinApp* app = AfxGetApp();
    if (app && app->thread_id_ == platform::ui::current_thread_id())
      return app->PreTranslateMessage(msg);
    return msg->hwnd ? CWnd::WalkPreTranslateTree(nullptr, msg) : FALSE;
  });
  (void)filter;
}

}  // namespace platform::classlib::detail

// The constructing thread is recorded as the application's own; the filter calls
// PreTranslateMessage only there.
CWinApp::CWinApp(const char* lpszAppName) : thread_id_(platform::ui::current_thread_id()) {
  m_strAppName = lpszAppName ? std::string(lpszAppName) : platform::ui::app_title();
  // Both name pointers point into m_strAppName, so changing that string can leave them dangling.
  m_pszAppName = m_strAppName.c_str();
  m_pszProfileName = m_pszAppName;
  if (!g_app) g_app = this;
  platform::classlib::detail::ensure_pretranslate_step();
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return exit_code_; }

int CWinApp::Run() {
  exit_code_ = platform::ui::run_message_loop([this](LONG count) { return OnIdle(count); });
  return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // The main window and its descendants update their command user interface.
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd) && m_pMainWnd->IsWindowVisible()) {
      m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
      m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
  } else if (lCount == 1) {
    // Temporary objects go in the second idle step, after the update handlers of step 0 have run;
    // pointers from FromHandle must not be kept beyond it.
    CWnd::DeleteTempMap();
  }
  // OnIdle(0) returns TRUE to ask for another step; OnIdle(1) returns FALSE and ends the idle
  // work.
  return lCount < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg->hwnd) return FALSE;
  HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  if (CWnd::WalkPreTranslateTree(main, pMsg)) return TRUE;
  // A message of another top-level window (a modeless dialog) is offered to the main
  // window last, for its accelerators.
  bool in_main = false;
  // GetParent answers the owner for a popup, so the climb stops at the first window without
  // WS_CHILD. A dialog owned by the main window thus counts as outside it, while the main window
  // itself matches before the break.
  for (HWND h = pMsg->hwnd; h && !in_main; h = ::GetParent(h)) {
    in_main = h == main;
    if (!(::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
  }
  if (main && !in_main) return m_pMainWnd->PreTranslateMessage(pMsg);
  return FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  // Argument 0 is the program itself. One leading slash or dash is stripped, so "-pt" arrives as
  // "pt" with the flag set.
  for (size_t i = 1; i < m_args.size(); ++i) {
    const char* p = m_args[i].c_str();
    BOOL flag = FALSE;
    if (*p == '/' || *p == '-') {
      flag = TRUE;
      ++p;
    }
    rCmdInfo.ParseParam(p, flag, i + 1 == m_args.size());
  }
}

void CWinApp::SetRegistryKey(const char* lpszRegistryKey) {
  m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : "";
  m_pszRegistryKey = m_strRegistryKey.c_str();
  // Resets the profile name to the application name; a different one has to be assigned after this
  // call.
  m_pszProfileName = m_pszAppName;
}

std::string CWinApp::section_path(const char* section) const {
  // Key "Key", profile "App" and section "View" give Software\Key\App\View; a null or empty
  // section gives the profile's own key.
  std::string path =
      "Software\\" + m_strRegistryKey + "\\" + (m_pszProfileName ? m_pszProfileName : "");
  if (section && *section) path += "\\" + std::string(section);
  return path;
}

UINT CWinApp::GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault) {
  if (m_strRegistryKey.IsEmpty() || !lpszEntry) return static_cast<UINT>(nDefault);
  platform::registry::Value v;
  // A missing value, another type or a wrong size all give the default; the size check also keeps
  // the copy below within bounds.
  if (platform::registry::read_value(HKEY_CURRENT_USER, section_path(lpszSection), lpszEntry, v) !=
          ERROR_SUCCESS ||
      v.type != REG_DWORD || v.data.size() != sizeof(DWORD))
    return static_cast<UINT>(nDefault);
  DWORD d = 0;
  memcpy(&d, v.data.data(), sizeof d);
  return d;
}

CString CWinApp::GetProfileString(const char* lpszSection, const char* lpszEntry,
                                  const char* lpszDefault) {
  CString def = lpszDefault ? lpszDefault : "";
  if (m_strRegistryKey.IsEmpty() || !lpszEntry) return def;
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_CURRENT_USER, section_path(lpszSection), lpszEntry, v) !=
          ERROR_SUCCESS ||
      (v.type != REG_SZ && v.type != REG_EXPAND_SZ))
    return def;
  std::string s = v.data;
  // Stored strings usually include their terminator; the text is cut at the first null.
  // REG_EXPAND_SZ text is returned with its variables unexpanded.
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return CString(s);
}

BOOL CWinApp::WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue) {
  if (m_strRegistryKey.IsEmpty() || !lpszEntry) return FALSE;
  HKEY key = nullptr;
  // Opens the key or creates it along with missing parents, so the first write needs no setup.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, section_path(lpszSection).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  // Negative values survive as bit patterns: -1 is stored as 0xFFFFFFFF and reads back as -1 once
  // cast to int.
  auto d = static_cast<DWORD>(nValue);
  LONG r =
      RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(const char* lpszSection, const char* lpszEntry,
                                 const char* lpszValue) {
  if (m_strRegistryKey.IsEmpty()) return FALSE;
  if (!lpszEntry) {
    // A null entry deletes the section with all its subkeys; with no section either, that is the
    // whole profile. An absent key counts as success.
    LONG r = RegDeleteTreeA(HKEY_CURRENT_USER, section_path(lpszSection).c_str());
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, section_path(lpszSection).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  LONG r;
  if (!lpszValue) {
    r = RegDeleteValueA(key, lpszEntry);
    // Deleting a value that is not there already gives the wanted state.
    if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  } else {
    // The size includes the terminator: "ab" is stored as 3 bytes.
    r = RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                       static_cast<DWORD>(strlen(lpszValue) + 1));
  }
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

void CWinApp::DoWaitCursor(int nCode) {
  if (nCode > 0)
    BeginWaitCursor();
  else if (nCode < 0)
    EndWaitCursor();
}

int AfxWinMain(int argc, char** argv, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_args.assign(argv, argv + argc);
  app->cmd_line_.clear();
  // Joined by single spaces without quotes, so the original boundaries survive only in m_args.
  for (int i = 1; i < argc; ++i) app->cmd_line_ += (i > 1 ? " " : "") + std::string(argv[i]);
  // Taken once the string is complete, since appending may move its buffer.
  app->m_lpCmdLine = app->cmd_line_.c_str();
  app->m_nCmdShow = nCmdShow;
  if (!app->InitInstance()) {
    // A failed start never enters the loop; a main window it already made is destroyed before
    // ExitInstance supplies the exit code.
    if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
