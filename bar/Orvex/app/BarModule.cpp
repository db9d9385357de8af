// The entry points of libOrvexBar.so (see BarModule.h).
#include "BarModule.h"

#include "OrvexDlg.h"
#include "lookup/NetLookup.h"
#include "platform/classlib/app.h"

extern "C" {

// Blocks until the window closes. The dialog lives on this stack, so the application's main-window
// pointer is valid only during DoModal and is cleared before returning. Without start values or a
// command line it returns 0 and shows no window.
__attribute__((visibility("default"))) int OrvexRunBar(const orvex::BarStart* start) {
  if (!start || !start->cmd) return 0;
  CWinApp* app = AfxGetApp();
  COrvexDlg dlg;
  dlg.SetStartValues(*start->cmd);
  dlg.m_hWaitHwndMutex = start->waitHwndMutex;
  dlg.m_strHelpPath = start->helpPath ? start->helpPath : "";
  dlg.m_nHelpTopic = start->helpTopic;
  if (app) app->m_pMainWnd = &dlg;
  const int result = static_cast<int>(dlg.DoModal());
  if (app) app->m_pMainWnd = nullptr;
  return result;
}

__attribute__((visibility("default"))) BOOL OrvexBarFilter(MSG* msg) {
  return InternetSearchFilterDLLMsg(msg);
}

}  // extern "C"
