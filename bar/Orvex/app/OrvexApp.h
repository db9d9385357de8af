// COrvexApp: the launcher bar program. Its start-up checks the settings, reads the
// command line, keeps the bar to one running copy (a second start turns its command line
// into one message to the running bar and ends), takes the lock it shares with the maker's
// other programs, and runs the bar window modally; when the window ends, the program ends.
#pragma once

#include <memory>

#include "CommandLine.h"
#include "StartLocks.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/app.h"
#include "platform/cstring.h"
#include "platform/kernel/handles.h"

class COrvexApp : public CWinApp {
 public:
  COrvexApp() : CWinApp("Orvex") {}
  BOOL InitInstance() override;
  int ExitInstance() override;
  // The framework's own pre-translation, then the filters of the libraries that run in
  // the bar's process: the search window's, the lookup dialogs', the library browser's.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Nonzero when the file-types key exists.
  static BOOL CheckFileTypes();
  // Nonzero when the start may go on (the UI library is there, or not required).
  BOOL RequireUiLibrary();
  // Nonzero when this process must end: another bar runs (the command went to it), or
  // the start is not allowed.
  BOOL ForwardToRunningBar();

  orvex::CommandValues m_cmd;
  CString m_strCmdPath;
  CString m_strCdromDrive;
  HANDLE m_hInstanceMutex = nullptr;
  HANDLE m_hWaitHwndMutex = nullptr;
  CSkinDispatch m_uiLibrary;
  CString m_strHelpPath;
  DWORD m_nHelpTopic = 0;
  std::unique_ptr<orvex::CVpmLock> m_pVpmLock;

 private:
  // The second start's half of ForwardToRunningBar.
  BOOL ForwardCommand();
  void LoadFilters();
  // Runs the bar's window from its module; FALSE when the module cannot be loaded.
  BOOL RunBar();

  using FilterFn = BOOL (*)(MSG*);
  void* m_hSeekPane = nullptr;
  void* m_hShelfView = nullptr;
  FilterFn m_pfnSeekPaneFilter = nullptr;
  FilterFn m_pfnLibraryFilter = nullptr;
  void* m_hBarModule = nullptr;
  FilterFn m_pfnBarFilter = nullptr;
};
