// The settings utility's windows: the main dialog of buttons and the three small dialogs
// for the picture size, the analyzer colours and the beat responsiveness. Each small
// dialog writes only when its values changed, then asks the user to restart a running
// visualizer.
#pragma once

#include <array>

#include "AuraToolResources.h"
#include "AuraToolSettings.h"
#include "common/ProgramIcon.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dialog.h"

namespace auratool {

// The restart notice: shown when the visualizer runs.
void RestartNotice(HWND owner);

class CResolutionDlg : public CDialog {
 public:
  explicit CResolutionDlg(CWnd* parent = nullptr);
  PictureSize m_opened, m_current;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

  DECLARE_MESSAGE_MAP()
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
};

class CAnalyzerColorDlg : public CDialog {
 public:
  explicit CAnalyzerColorDlg(CWnd* parent = nullptr);
  std::array<DWORD, 5> m_colors{};
  bool m_changed = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

  DECLARE_MESSAGE_MAP()
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
};

class CResponsivenessDlg : public CDialog {
 public:
  explicit CResponsivenessDlg(CWnd* parent = nullptr);
  Responsiveness m_values;
  bool m_changed = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

  DECLARE_MESSAGE_MAP()
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
};

class CAuraToolDlg : public CDialog {
 public:
  CAuraToolDlg();

 protected:
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
  void OnSysCommand(UINT id, LPARAM);
  void OnPaint();
  void OnLaunch() { LaunchVisualizer(); }
  void OnSheet();
  void OnResolution();
  void OnColor();
  void OnResponsiveness();
  void OnDefault();
  void OnQuit() { EndDialog(IDCANCEL); }  // also the close box and Escape

 private:
  CProgramIcon m_icon;
};

// The program: one copy at a time, then the main dialog.
class CAuraToolApp : public CWinApp {
 public:
  CAuraToolApp() : CWinApp("AuraTool") {}
  BOOL InitInstance() override;
};

}  // namespace auratool
