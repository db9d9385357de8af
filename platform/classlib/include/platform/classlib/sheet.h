// Property sheets and pages. A sheet is a window with a tab strip, the pages (child
// dialogs from their templates, each made the first time it is shown) and the buttons
// OK, Cancel, Apply (unless PSH_NOAPPLYNOW) and Help (with PSH_HASHELP).
//
// OK and Apply first let the shown page check its data (OnKillActive), then run the
// apply step (OnApply) of every page whose window exists; a page that answers FALSE
// stops them and is shown. Apply is enabled while a page is marked modified
// (SetModified). Cancel asks the shown page (OnQueryCancel), then resets every page
// (OnReset). A modal sheet ends with IDOK or IDCANCEL; a modeless one (Create) stays
// until its owner destroys it, and shows none of the standard buttons: its owner presses
// them with PressButton.
//
// Layout: the pages' area is the largest page template; the tab control around it takes
// the height its one row of tabs needs; the buttons sit in a row under the tab control,
// right-aligned; the sheet fits around them and is centred on its owner (or the screen)
// unless it is a child window.
#pragma once

#include <string>
#include <vector>

#include "platform/classlib/dialog.h"

constexpr int PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4,
              PSBTN_CANCEL = 5, PSBTN_HELP = 6;
constexpr DWORD PSH_HASHELP = 0x0200, PSH_NOAPPLYNOW = 0x0080, PSH_MODELESS = 0x0400,
                PSH_PROPTITLE = 0x0001;
constexpr DWORD PSP_HASHELP = 0x0020, PSP_USETITLE = 0x0008;
// The sheet's controls.
constexpr int ID_APPLY_NOW = 0x3021, AFX_IDC_TAB_CONTROL = 0x3020;

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  // The template `nIDTemplate` of the current module; the tab shows the template's
  // caption, or string nIDCaption when given.
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(DialogTemplate tmpl);
  // A page that goes before its sheet leaves it first.
  ~CPropertyPage() override;

  // Marks the page changed (the sheet's Apply is enabled while any page is) or unchanged.
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return modified_; }
  // After an irreversible change: Cancel can no longer undo, OK becomes "Close".
  void CancelToClose();
  CPropertySheet* GetSheet() const { return sheet_; }
  // The tab's text.
  const std::string& GetTitle() const { return title_; }

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  void OnOK() override;
  void OnCancel() override;

  struct {
    DWORD dwFlags = 0;
    const char* pszTitle = nullptr;
  } m_psp;

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
  std::string title_;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  explicit CPropertySheet(const char* pszCaption = "", CWnd* pParentWnd = nullptr,
                          UINT iSelectPage = 0);
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int nPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  int GetPageIndex(CPropertyPage* pPage) const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(const char* lpszText, UINT nStyle = 0);
  // The tab strip (the common tab control when there is one).
  CWnd* GetTabControl() const { return GetDlgItem(AFX_IDC_TAB_CONTROL); }

  // Runs the sheet modally: IDOK or IDCANCEL (-1 when it could not be made).
  virtual INT_PTR DoModal();
  // A modeless sheet; dwStyle (DWORD)-1 gives a captioned popup; with WS_CHILD it is a
  // child of pParentWnd (a frame).
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1),
                      DWORD dwExStyle = 0);
  // As if the user pressed the button (PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW), at once.
  BOOL PressButton(int nButton);
  void EndDialog(int nEndID);
  BOOL IsModeless() const { return modeless_; }

  struct {
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
  } m_psh;

 protected:
  DECLARE_MESSAGE_MAP()
  virtual BOOL OnInitDialog();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnClose();

 private:
  friend class CPropertyPage;
  static INT_PTR dialog_proc(HWND, UINT, WPARAM, LPARAM);
  DialogTemplate build_template(DWORD style, DWORD ex_style) const;
  // The pages' area in dialog units: the largest width and height of their templates.
  SIZE page_area() const;
  void layout();
  void insert_tab(int index);
  // `left_already`: the shown page has already agreed to be left.
  BOOL show_page(int index, bool left_already = false);
  BOOL apply();
  BOOL cancel();
  void page_changed();
  // A page being destroyed: out of the list (and its tab) without a call to any page.
  void forget_page(CPropertyPage* page);
  std::vector<CPropertyPage*> pages_;
  std::string caption_;
  HWND parent_ = nullptr;
  int active_ = -1;
  bool modeless_ = false;
  RECT page_rect_{};
};
