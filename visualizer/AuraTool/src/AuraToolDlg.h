// The settings utility's windows: the main dialog of buttons and the three small dialogs
// for the picture size, the analyzer colours and the beat responsiveness. Each small
// dialog writes only when its values changed, then asks the user to restart a running
// visualizer.
#pragma once

#include <array>

#include "AuraToolSettings.h"
#include "common/ProgramIcon.h"
#include "platform/classlib/dialog.h"

namespace auratool {

// The main dialog's buttons.
inline constexpr int kLaunchButton = 1000, kSheetButton = 1001, kResolutionButton = 1002,
                     kColorButton = 3, kResponsivenessButton = 5, kDefaultButton = 4,
                     kQuitButton = 2;

// The restart notice: shown when the visualizer runs.
void RestartNotice(HWND owner);

class CResolutionDlg : public CDialog {
 public:
  explicit CResolutionDlg(CWnd* parent = nullptr);
  PictureSize m_opened, m_current;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;
};

class CAnalyzerColorDlg : public CDialog {
 public:
  explicit CAnalyzerColorDlg(CWnd* parent = nullptr);
  std::array<DWORD, 5> m_colors{};
  bool m_changed = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;
};

class CResponsivenessDlg : public CDialog {
 public:
  explicit CResponsivenessDlg(CWnd* parent = nullptr);
  Responsiveness m_values;
  bool m_changed = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;
};

class CAuraToolDlg : public CDialog {
 public:
  CAuraToolDlg();

 protected:
  BOOL OnInitDialog() override;
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;

 private:
  CProgramIcon m_icon;
};

// The program: one copy at a time, then the main dialog.
class CAuraToolApp {
 public:
  int Run();
};

}  // namespace auratool
