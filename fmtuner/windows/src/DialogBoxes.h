// The tuner windows' dialog boxes: the quick timer, the MD recording settings, the display
// settings and the preset registration.
#pragma once

#include "DisplayControls.h"
#include "ListCtrlDx.h"
#include "fmtuner/Preset.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

// Declares four dialogs that carry state between a caller and the controls on screen. Values go in
// by constructor or setter and sit in private members, and three of the classes hand them back
// through const getters; the quick timer has none and holds pointers to a window and a tuner
// instead. These pointers are plain ones, so their targets must outlive the dialog's use of them.
class CTuner;
class CTunerWindow;
class CTunerControllerDlg;
class CFMTunerDLL;

// Until the setters run, both pointers are null, the program is 255 and the time is 5 minutes. The
// setters store their argument without a range check.
class CQuickTimerDlg : public CDialog {
 public:
  explicit CQuickTimerDlg(CWnd* parent);
  void SetOwner(CTunerWindow* owner) { m_pOwner = owner; }
  void SetTuner(CTuner* tuner) { m_pTuner = tuner; }
  void SetProgramNumber(int program) { m_nProgram = program; }
  void SetMinutes(int minutes) { m_nMinutes = minutes; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnInterrupt();
  void OnHelp();
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CTunerWindow* m_pOwner = nullptr;
  CTuner* m_pTuner = nullptr;
  int m_nProgram = 255;
  int m_nMinutes = 5;
  CToolTipCtrl m_tips;
};

class CMDRecSettingsDlg : public CDialog {
 public:
  explicit CMDRecSettingsDlg(CWnd* parent);
  // Only the low byte of the argument counts: 2 and -1 give TRUE, but 256 has a zero low byte and
  // gives FALSE.
  void SetSaveInfo(int v) { m_bSaveInfo = static_cast<BYTE>(v) != 0; }
  void SetShowSaved(int v) { m_bShowSaved = static_cast<BYTE>(v) != 0; }
  void SetStartPlayer(int v) { m_bStartPlayer = static_cast<BYTE>(v) != 0; }
  BOOL GetSaveInfo() const { return m_bSaveInfo; }
  BOOL GetShowSaved() const { return m_bShowSaved; }
  BOOL GetStartPlayer() const { return m_bStartPlayer; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnSaveInfoClicked();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_bSaveInfo = FALSE, m_bShowSaved = FALSE, m_bStartPlayer = FALSE;
};

class CDisplaySettingsDlg : public CDialog {
 public:
  // No member keeps `controller`, so whatever the dialog needs from it has to be taken during
  // construction.
  CDisplaySettingsDlg(CTunerControllerDlg* controller, CWnd* parent);
  BOOL IsShowHeader() const { return m_bShowHeader; }
  int GetScrollSpeed() const { return m_nSpeed; }
  int GetBaseColor() const { return m_nColor; }
  int GetPreviewPage() const { return m_nPage; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnColor(UINT id);
  void OnHeader();
  void OnTimer(UINT_PTR id);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPreview();
  CTextLabel m_bottom, m_middle, m_top;
  CSliderCtrl m_slider;
  CToolTipCtrl m_tips;
  HBITMAP m_bitmaps[8] = {};
  BOOL m_bShowHeader = TRUE;
  int m_nColor = 2, m_nPrevious = 2, m_nSpeed = 1, m_nPage = 1;
};

class CRegisterPresetDlg : public CDialog {
 public:
  CRegisterPresetDlg(const CAreaPreset& area, CWnd* parent, CFMTunerDLL* tuner);
  // The area is held by value, apart from the object given to the constructor. The reference ends
  // with the dialog, so copy the area to keep it longer.
  const CAreaPreset& GetArea() const { return m_area; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnNameChange();
  void OnListClick(NMHDR*, LRESULT*);
  void OnListKey(NMHDR* hdr, LRESULT*);
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void SelectRow(int row);
  void UpdateOk();
  CAreaPreset m_area;
  CFMTunerDLL* m_pTuner;
  CString m_strName;
  float m_fFrequency = 0.0f;
  int m_nRow = -1;
  CListCtrlDx m_list;
  CToolTipCtrl m_tips;
};
