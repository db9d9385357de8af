// CWinApp: the program's application object, one per process. AfxWinMain runs it:
// InitInstance, then (when that answers TRUE) the message loop with idle processing and
// the pre-translation chain, then ExitInstance, whose result is the exit code.
//
// The profile calls read and write HKCU\Software\<registry key>\<application>\<section>
// once SetRegistryKey has named the key; without a key they read the defaults and write
// nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/classlib/wnd.h"

// The command line as the standard parser understands it. A program that takes switches
// of its own overrides ParseParam and calls the base first.
class CCommandLineInfo : public CObject {
 public:
  enum {
    FileNew,
    FileOpen,
    FilePrint,
    FilePrintTo,
    FileDDE,
    AppRegister,
    AppUnregister,
    FileNothing = -1
  };
  ~CCommandLineInfo() override = default;
  // One argument: `bFlag` when it began with '/' or '-' (which is then left off).
  virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // The application's name (nullptr: the program's title).
  explicit CWinApp(const char* lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // The message loop; answers ExitInstance's result.
  virtual int Run();
  // Idle processing for the lCount-th idle call since the last message; TRUE for more.
  virtual BOOL OnIdle(LONG lCount);
  // The window's chain from the message's window up to its top-level window, then the app.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // The thread the application object was made on, which runs its loops.
  DWORD GetThreadId() const { return thread_id_; }

  // The arguments of the program (argv[1..]), each offered to `info`.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  void SetRegistryKey(const char* lpszRegistryKey);
  UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
  CString GetProfileString(const char* lpszSection, const char* lpszEntry,
                           const char* lpszDefault = nullptr);
  BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
  // A null entry removes the section; a null value removes the entry.
  BOOL WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
  void DoWaitCursor(int nCode);

  CString m_strAppName;
  CString m_strRegistryKey;
  const char* m_pszAppName = nullptr;
  const char* m_pszRegistryKey = nullptr;
  const char* m_pszProfileName = nullptr;
  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  const char* m_lpCmdLine = "";
  int m_nCmdShow = SW_SHOWNORMAL;
  // The arguments the program was started with (argv[0] first).
  std::vector<std::string> m_args;

 private:
  std::string section_path(const char* section) const;
  DWORD thread_id_;  // the thread whose loops offer messages to PreTranslateMessage
  int exit_code_ = 0;
  std::string cmd_line_;
  friend int AfxWinMain(int, char**, int);
  friend void platform::classlib::detail::ensure_pretranslate_step();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();
// Runs the application object: InitInstance, then Run or (when InitInstance answers FALSE)
// ExitInstance. The program's exit code. (The window layer starts the presenter when the
// program first shows a window.)
int AfxWinMain(int argc, char** argv, int nCmdShow = SW_SHOWNORMAL);
// A program's whole entry: its application object made, run and gone.
//   int main(int argc, char** argv) { return AfxWinMain<CMyApp>(argc, argv); }
template <class App>
int AfxWinMain(int argc, char** argv, int nCmdShow = SW_SHOWNORMAL) {
  App app;
  return AfxWinMain(argc, argv, nCmdShow);
}
