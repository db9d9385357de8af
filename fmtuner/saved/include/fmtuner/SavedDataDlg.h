// The saved-data window: a history of the saved programs, the text of the chosen one in a
// link-aware view holding whole pages of five lines, and the commands that save the text,
// delete a saved program, find text, search the pages of every saved program and set the
// view's font. Its small dialogs: find, the view's font, page capture, the page search and
// its results.
#pragma once

#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/LinkRichEdit.h"
#include "fmtuner/PageSearch.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/controls/menu.h"

class CTuner;
class CSavedDataDlg;

class CFindDlg : public CDialog {
 public:
  explicit CFindDlg(CSavedDataDlg* owner);
  BOOL Create();
  void SetFindText(const CString& text);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override { OnFind(); }
  void OnCancel() override;
  void OnFind();
  DECLARE_MESSAGE_MAP()

 private:
  CSavedDataDlg* m_pOwner;
  CToolTipCtrl m_tips;
};

class CSavedDataSettingsDlg : public CDialog {
 public:
  CSavedDataSettingsDlg(CSavedDataDlg* owner, const CString& face, int points);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CSavedDataDlg* m_pOwner;
  CString m_strFace;
  int m_nPoints;
};

class CPageSearchDlg : public CDialog {
 public:
  explicit CPageSearchDlg(CWnd* parent);
  pagesearch::Parameters GetSearchParameters() const { return m_params; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnKeywordMode();
  void OnConditionMode();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableGroups(BOOL keywords);
  pagesearch::Parameters m_params;
  BOOL m_bKeywords = TRUE;
  CToolTipCtrl m_tips;
};

class CSearchResultDlg : public CDialog {
 public:
  CSearchResultDlg(const SjisString& result, const SjisString& condition, CSavedDataDlg* owner);

 protected:
  BOOL OnInitDialog() override;
  void OnSave();
  void OnSearchAgain();
  void OnHelp();
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  LRESULT OnSizing(WPARAM edge, LPARAM rect);
  void OnPaint();
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout(int lines);
  SjisString m_strResult, m_strCondition;
  CSavedDataDlg* m_pOwner;
  CLinkRichEdit m_view;
  CScrollBar m_scroll;
  int m_nLineHeight = 16, m_nBlank = 8, m_nMinWidth = 0, m_nLines = 7;
  SIZE m_frame{};
};

class CSavedDataDlg : public CDialog {
 public:
  // program -1 (and page 0): only the saved data is shown; else that program is captured.
  CSavedDataDlg(CTuner* tuner, int program, int page);
  ~CSavedDataDlg() override;
  BOOL Create(CWnd* owner);

  void ShowProgram(int program, int page);
  void RegisterSavedFile(const CString& file, BOOL show);
  // The next match of `text` in the view from the find position (byte position), or -1.
  int FindText(const CString& text);
  void SetViewFont(const CString& face, int points);
  void RunPageSearch();
  void DestroyFind();

  CCapProgramIndexList& List() { return m_list; }
  CLinkRichEdit& View() { return m_view; }
  int GetPages() const { return m_nPages; }
  int GetHistoryCount() const;
  int GetSelected() const;
  void SelectEntry(int index);
  // Deletes the selected entry (asks first); its data file goes at once.
  void DeleteSelected(BOOL ask = TRUE);
  // Writes the view's text (Shift-JIS) to `path`.
  BOOL SaveText(const CString& path);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override { OnClose(); }
  void OnClose();
  void OnTextSave();
  void OnDelete();
  void OnCloseCommand() { OnClose(); }
  void OnCopy();
  void OnFind();
  void OnPageSearch();
  void OnSettings();
  void OnHelp();
  void OnCapture();
  void OnHistory();
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  LRESULT OnSizing(WPARAM edge, LPARAM rect);
  void OnPaint();
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnDestroyFind(WPARAM, LPARAM);
  LRESULT OnSearchAgain(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Capture(int program, int page);
  void Measure();
  void Layout(int pages, int width);
  void ShowEntry(int index);
  void UpdateScroll();
  void FillHistory();

  CTuner* m_pTuner;
  CString m_strLastFind;
  int m_nFindStart = 0;
  CLinkRichEdit m_view;
  CScrollBar m_scroll;
  CComboBox m_history;
  CCapProgramIndexList m_list;
  CString m_strFace = "ＭＳ ゴシック";
  int m_nPoints = 12;
  HACCEL m_hAccel = nullptr;
  HWND m_hOwner = nullptr;
  CFindDlg* m_pFind = nullptr;
  CPageSearchDlg* m_pSearch = nullptr;
  CSearchResultDlg* m_pResult = nullptr;
  int m_nProgram, m_nPage;
  int m_nTotalLines = 0, m_nVisibleLines = 0;
  double m_fLineHeight = 16.0;
  int m_nBlank = 8;
  int m_nPages = 1;
  SIZE m_frame{};
  int m_nMinWidth = 0, m_nMinHeight = 0;
  CToolTipCtrl m_tips;
};
