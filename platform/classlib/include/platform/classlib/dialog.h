// CDialog: a dialog object in the manner of the class library's: override the handlers,
// then DoModal or Create.
#pragma once

#include "platform/controls/dialog.h"
#include "platform/resources.h"
#include "platform/ui.h"

class CDialog {
 public:
  CDialog(const char* module, UINT template_id, HWND parent = nullptr);
  CDialog(DialogTemplate tmpl, HWND parent = nullptr);
  virtual ~CDialog();

  INT_PTR DoModal();
  BOOL Create(HWND parent = nullptr);
  void EndDialog(int result);
  BOOL DestroyWindow();
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND GetSafeHwnd() const { return m_hWnd; }

  HWND m_hWnd = nullptr;

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // WM_COMMAND; TRUE when handled. The default calls OnOK / OnCancel for IDOK / IDCANCEL.
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
  // Every other message; set *handled to answer it with the returned value.
  virtual LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) { return 0; }
  virtual void PostNcDestroy() {}

 private:
  static INT_PTR dialog_proc(HWND, UINT, WPARAM, LPARAM);
  DialogTemplate tmpl_;
  bool have_tmpl_ = false;
  HWND parent_ = nullptr;
};
