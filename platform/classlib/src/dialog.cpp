// CDialog: a dialog procedure that hands the dialog's messages to the object's handlers.
#include "platform/classlib/dialog.h"

#include "platform/controls/button.h"

CDialog::CDialog(const char* module, UINT template_id, HWND parent) : parent_(parent) {
  auto t = platform::res::find_dialog(module ? module : platform::res::current_module(), template_id);
  if (t) {
    tmpl_ = std::move(*t);
    have_tmpl_ = true;
  }
}

CDialog::CDialog(DialogTemplate tmpl, HWND parent) : tmpl_(std::move(tmpl)), have_tmpl_(true), parent_(parent) {}

CDialog::~CDialog() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    SetWindowLongPtr(m_hWnd, DWLP_USER, 0);
    ::DestroyWindow(m_hWnd);
  }
}

INT_PTR CDialog::DoModal() {
  if (!have_tmpl_) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  INT_PTR r = DialogBoxIndirectParam(&tmpl_, parent_, dialog_proc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  return r;
}

BOOL CDialog::Create(HWND parent) {
  if (!have_tmpl_) return FALSE;
  if (parent) parent_ = parent;
  return CreateDialogIndirectParam(&tmpl_, parent_, dialog_proc, reinterpret_cast<LPARAM>(this)) ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CDialog::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (HIWORD(wparam) != BN_CLICKED) return FALSE;
  if (LOWORD(wparam) == IDOK) {
    OnOK();
    return TRUE;
  }
  if (LOWORD(wparam) == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

INT_PTR CDialog::dialog_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<CDialog*>(GetWindowLongPtr(h, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(l);
    SetWindowLongPtr(h, DWLP_USER, l);
    self->m_hWnd = h;
    return self->OnInitDialog();
  }
  if (!self) return FALSE;
  if (msg == WM_COMMAND) return self->OnCommand(w, l);
  if (msg == WM_NCDESTROY) {
    self->m_hWnd = nullptr;
    SetWindowLongPtr(h, DWLP_USER, 0);
    self->PostNcDestroy();  // may delete the object
    return FALSE;
  }
  bool handled = false;
  LRESULT r = self->OnMessage(msg, w, l, &handled);
  if (!handled) return FALSE;
  SetWindowLongPtr(h, DWLP_MSGRESULT, r);
  return TRUE;
}
