// CFrameWnd: a top-level window that routes the commands it gets to itself and then to
// the application object, updates its menu items through their update handlers when the
// thread is idle and when a popup opens, and ends the program when it is the main window
// and goes. CMiniFrameWnd: a small tool-window frame (a thin caption) that holds a
// modeless sheet or a palette.
#pragma once

#include "platform/classlib/wnd.h"

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  CFrameWnd() = default;
  BOOL Create(const char* lpszClassName, const char* lpszWindowName,
              DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CWnd* pParentWnd = nullptr, const char* lpszMenuName = nullptr, DWORD dwExStyle = 0,
              void* pContext = nullptr);
  BOOL OnCmdMsg(UINT nID, UINT nCode, void* pExtra, void* pHandlerInfo) override;
  // On idle: the update handlers of every command item of the menu bar, popups included.
  virtual void OnUpdateFrameMenu();
  static const CRect rectDefault;
  // Idle updates disable a command no handler takes.
  BOOL m_bAutoMenuEnable = TRUE;

 protected:
  DECLARE_MESSAGE_MAP()
  void PostNcDestroy() override;
  LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  void OnClose();
  void OnDestroy();
  // A popup about to open: the update handlers of its items.
  void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
};

class CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMiniFrameWnd)
 public:
  CMiniFrameWnd() = default;
  BOOL Create(const char* lpClassName, const char* lpWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd = nullptr, UINT nID = 0);
  BOOL CreateEx(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd = nullptr, UINT nID = 0);
};
