// The launcher's bar: a borderless window of one icon per installed player (the skinned
// screen), a close button and a small menu; it snaps to the work area's edges, keeps its
// place and publishes its window handle.
#pragma once

#include <memory>

#include "common/SkinDispatch.h"
#include "panelkit/MainScreen.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "uilibrary/painters.h"

// The launcher's screen: a clicked icon starts its program.
class CSpringboardScreen : public CGMainScreen {
 public:
  using CGMainScreen::CGMainScreen;
  void OnClick(CString name, UINT flags, CPoint point) override;
  void OnLButtonDblClk(CString name, UINT flags, CPoint point) override;
  void OnLButtonDown(CString name, UINT flags, CPoint point) override;
  void OnLButtonUp(CString name, UINT flags, CPoint point) override;
  void OnRButtonDown(CString name, UINT flags, CPoint point) override;
  void OnRButtonUp(CString name, UINT flags, CPoint point) override;
  void OnDropOut(CString target, UINT flags, CPoint point, CString dragged) override {}
};

class CSpringboardDlg : public CDialog {
 public:
  CSpringboardDlg();
  ~CSpringboardDlg() override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  CSpringboardScreen* Screen() const { return m_pScreen.get(); }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnOK() override {}
  void OnCancel() override;
  LRESULT OnNcHitTest(CPoint point);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnSysCommand(UINT id, LPARAM lParam);
  LRESULT OnEndSession(WPARAM, LPARAM);
  LRESULT OnHelpRequest(WPARAM, LPARAM);
  void OnDestroy();
  void OnPlaybackSetup();
  void OnLauncherHelp();
  void OnAbout();

 private:
  void SavePosition();

  CToolTipCtrl m_toolTip;
  HICON m_hIcon = nullptr;
  DWORD m_margin = 0;
  outside::uilibrary::IUIBitmapPainter* m_pPainter = nullptr;
  CSkinDispatch m_closeSkin;
  LONG m_skinCookie = 0;
  int m_fixedHeight = 44;
  int m_fixedWidth = 0;
  bool m_snapping = false;
  std::unique_ptr<CSpringboardScreen> m_pScreen;
};
