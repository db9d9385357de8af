// CProgramDlg: a window of its own for one program of the data broadcast (multi-window
// mode): the page view without the tuning controls, cascaded as it opens.
#pragma once

#include "TunerWindow.h"
#include "common/SkinDispatch.h"

class CProgramDlg : public CTunerWindow {
 public:
  CProgramDlg();
  BOOL Create(CWnd* parent);

  void SetProgramNumber(int program) { m_nProgram = program; }
  void SetDisplayPreference(BOOL two_line);
  void TakeDisplaySettings();
  void SetOrdinal(int ordinal) { m_nOrdinal = ordinal; }
  void SetAutoPage(int speed, BOOL on);
  void SetShowHeader();
  void SetBaseColor();
  void RebuildProgramMenu() override;
  void SetStatusMode(int mode) override;
  BOOL GetAutoPageFlag() const { return m_bAutoPage; }

  // Where the n-th window opened lands on a W x H screen, for its frame and client size.
  static POINT CascadePosition(int ordinal, int screen_w, int screen_h, SIZE frame, int client_h);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  void OnClose();
  void OnTimer(UINT_PTR id);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnCloseCommand();
  void OnProgramPopup();
  void OnProgramCommand(UINT id);
  void OnEndPageArea();
  void OnSaveData();
  void OnQuickTimer();
  void OnAddBookmark() { AddBookmark(); }
  void OnEditBookmarks() { EditBookmarks(); }
  void OnBookmark(UINT id) { SelectBookmark(static_cast<int>(id - kFirstBookmarkCommand)); }
  void OnHelp();
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  LRESULT OnSignal(WPARAM, LPARAM);
  LRESULT OnPageComplete(WPARAM w, LPARAM);
  LRESULT OnTwoLineChanged(WPARAM, LPARAM);
  LRESULT OnRebuildBookmarks(WPARAM, LPARAM);
  LRESULT OnTopMost(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  void SelectBookmark(int index) override;

 private:
  void Layout();
  int ClientHeight() const;

  int m_nOrdinal = 0;
  CButton m_quick, m_save;
  CSkinDispatch m_text;
  LONG m_skinHandles[2] = {};
};
