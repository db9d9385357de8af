// CVolumeDlg: the FM volume window, a vertical slider (top loud) and a mute box.
#pragma once

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

class CTunerControllerDlg;

class CVolumeDlg : public CDialog {
 public:
  explicit CVolumeDlg(CTunerControllerDlg* controller);
  BOOL Create(CWnd* parent);
  void RefreshLevel();
  void RefreshMute();
  int GetLevel() const { return m_nLevel; }
  int GetSliderPosition() const { return m_nPosition; }

 protected:
  BOOL OnInitDialog() override;
  // The stock handler ends the dialog on Enter; the empty body keeps the window open.
  void OnOK() override {}
  // Escape arrives as the Cancel command and goes to OnClose in place of the stock handler, so
  // what closing does is written once.
  void OnCancel() override { OnClose(); }
  void OnClose();
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnMute();
  DECLARE_MESSAGE_MAP()

 private:
  CTunerControllerDlg* m_pController;
  CSliderCtrl m_slider;
  int m_nMax = 0, m_nMin = 0, m_nRange = 0, m_nLevel = 0, m_nPosition = 0;
};
