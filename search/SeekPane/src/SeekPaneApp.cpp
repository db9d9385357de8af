// The library's application object and its two exports.
#include "SeekPaneApp.h"

#include <exception>

#include "SeekPaneDlg.h"
#include "platform/controls/dialog.h"
#include "platform/ui/pictures.h"
#include "resource.h"

namespace seekpane {

CSeekPaneApp::CSeekPaneApp() : CWinApp(kModule) {}

// Only the search window's own messages: the window, its controls and the tool tips.
BOOL CSeekPaneApp::PreTranslateMessage(MSG* pMsg) {
  CSeekPaneDlg* dlg = G().searchWnd;
  if (!dlg || !dlg->m_hWnd || !pMsg || !pMsg->hwnd) return FALSE;
  HWND top = ::GetAncestor(pMsg->hwnd, GA_ROOT);
  if (top != dlg->m_hWnd) return FALSE;
  return dlg->PreTranslateMessage(pMsg);
}

// Made on first use, so that a program's own application object, made before it loads
// the library, stays the program's.
CSeekPaneApp& App() {
  static CSeekPaneApp* app = new CSeekPaneApp;
  return *app;
}

}  // namespace seekpane

using namespace seekpane;

extern "C" void SeekPaneFunc(IAVDBRoot* root, int, HWND owner, int deviceMode) {
  RegisterMessages();
  App();
  Globals& g = G();
  g.root = root;
  g.owner = owner;
  g.deviceMode = deviceMode;
  if (!g.appIcon) g.appIcon = LoadIcon(kModule, MAKEINTRESOURCE(IDI_SEEKPANE));
  if (g.searchWnd) return;
  auto* dlg = new CSeekPaneDlg;
  if (!dlg->Create(nullptr)) {
    delete dlg;
    return;
  }
  dlg->ShowWindow(SW_SHOW);
  dlg->SetForegroundWindow();
}

extern "C" BOOL SeekPaneFilterMsg(MSG* msg) {
  try {
    return App().PreTranslateMessage(msg);
  } catch (...) {
    return FALSE;
  }
}
