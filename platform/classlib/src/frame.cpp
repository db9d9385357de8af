// CFrameWnd and CMiniFrameWnd: command routing to the application, idle updates, the
// main window's end.
#include "platform/classlib/frame.h"

#include "platform/classlib/app.h"
#include "platform/classlib/menu.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMiniFrameWnd, CFrameWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, const char* /*lpszMenuName*/,
                       DWORD dwExStyle, void* pContext) {
  int w = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  int h = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, w, h,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, pContext);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, UINT nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (IsWindowVisible()) OnUpdateFrameMenu();
  return 0;
}

void CFrameWnd::OnUpdateFrameMenu() { AfxUpdateMenu(GetMenu(), this, m_bAutoMenuEnable, TRUE); }

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  // A popup about to open shows its items as their update handlers say.
  if (!bSysMenu) AfxUpdateMenu(pPopupMenu, this, m_bAutoMenuEnable, FALSE);
  Default();
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnDestroy() {
  // The main window going ends the program's loop.
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  Default();
}

void CFrameWnd::PostNcDestroy() {}

BOOL CMiniFrameWnd::Create(const char* lpClassName, const char* lpWindowName, DWORD dwStyle,
                           const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                             DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // A tool window: a small caption, not on the task bar; owned by pParentWnd.
  return CWnd::CreateEx(dwExStyle | WS_EX_TOOLWINDOW, lpClassName, lpWindowName,
                        dwStyle & ~WS_CHILD, rect, pParentWnd, nID);
}
