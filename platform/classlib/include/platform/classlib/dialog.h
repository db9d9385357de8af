// CDialog: a dialog from a template, modal (DoModal) or modeless (Create). Its messages
// go through the message map like any CWnd's; Enter and Escape arrive as IDOK and
// IDCANCEL and call OnOK and OnCancel, which end a modal dialog (OnOK after UpdateData).
#pragma once

#include "platform/classlib/wnd.h"
#include "platform/resources.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  using CWnd::Create;  // a window of any class, as CWnd makes it
  CDialog() = default;
  // The template `template_id` of `module` (nullptr: the current module).
  CDialog(const char* module, UINT template_id, HWND parent = nullptr);
  explicit CDialog(UINT template_id, CWnd* pParent = nullptr);
  explicit CDialog(DialogTemplate tmpl, HWND parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  BOOL Create(HWND parent = nullptr);
  BOOL Create(UINT template_id, CWnd* pParent = nullptr);
  void EndDialog(int result);
  BOOL DestroyWindow() override;
  void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void GotoDlgCtrl(CWnd* ctl) {
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctl->m_hWnd), 1);
  }
  // The template this object makes its window from (after a constructor that names one).
  const DialogTemplate* GetTemplate() const { return have_tmpl_ ? &tmpl_ : nullptr; }

 protected:
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL OnCmdMsg(UINT nID, UINT nCode, void* pExtra, void* pHandlerInfo) override;
  void SetTemplate(DialogTemplate tmpl);

 private:
  static INT_PTR dialog_proc(HWND, UINT, WPARAM, LPARAM);
  DialogTemplate tmpl_;
  bool have_tmpl_ = false;
  HWND parent_ = nullptr;
};
