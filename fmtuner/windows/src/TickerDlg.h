// CTickerDlg: the one-line window that takes the main window's place and scrolls the pages
// of one program from right to left, each as its title and first two lines.
#pragma once

#include <vector>

#include "DisplayControls.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/dialog.h"
#include "platform/com/unknown.h"

class CTunerControllerDlg;
class CTickerDlg;

class CTickerText : public CStatic {
 public:
  void Step();
  void SetSource(CTickerDlg* owner, BOOL header, int program);
  void SetShowHeader(BOOL header);
  void SetPointSize(int points) { m_nPoints = points; }
  void SetBackColor(COLORREF c) { m_clrBack = c; }
  int GetOffset() const { return m_nOffset; }
  int GetPagePosition() const { return m_nPagePosition; }
  const std::vector<CString>& Segments() const { return m_segments; }
  // The segment of a page: "　▼%31s " with its title and "%31s" with each line, or only the
  // lines without titles (Shift-JIS in, UTF-8 out).
  static CString SegmentText(BOOL header, const std::string& title, const std::string& l1,
                             const std::string& l2);

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  void Rebuild(int count, int width);
  int NextPosition(int position) const;
  CTickerDlg* m_pOwner = nullptr;
  COLORREF m_clrBack = RGB(192, 220, 192);
  int m_nPoints = 9;
  int m_nOffset = 0;
  int m_nStep = 2;
  BOOL m_bHeader = TRUE;
  int m_nProgram = 255;
  int m_nPagePosition = 1;
  int m_nPageCount = 0;
  BOOL m_bRebuild = TRUE;
  std::vector<CString> m_segments;
};

class CTickerDlg : public CDialog {
 public:
  static constexpr UINT_PTR kScrollTimer = 1037;
  CTickerDlg(int program, CTunerControllerDlg* controller);
  ~CTickerDlg() override;
  BOOL Create(CWnd* parent);
  void Prepare();
  CTunerControllerDlg* GetController() const { return m_pController; }
  int GetFontSize() const { return m_nFontSize; }
  CTickerText& Text() { return m_text; }
  // The ticker's own colour table.
  static COLORREF BackColor(int index);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override { OnClose(); }
  void OnClose();
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnFontSize(UINT id);
  void OnToggleHeader();
  void OnRestore();
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnSizing(WPARAM edge, LPARAM rect);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnTopMost(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  int FrameHeight() const;
  int m_nProgram;
  CTunerControllerDlg* m_pController;
  int m_nFontSize = 0;
  BOOL m_bShowHeader = TRUE;
  COLORREF m_clrBack = RGB(192, 220, 192);
  IUnknown* m_pPainter = nullptr;
  CSkinDispatch m_skin;
  LONG m_nCookie = 0;
  CToolTipCtrl m_tips;
  CTickerText m_text;
  CTextLabel m_frame;
};
