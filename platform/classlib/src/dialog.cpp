// CDialog: the dialog procedure hands WM_INITDIALOG to the object, which then takes the
// window's messages through AfxWndProc; what the object leaves goes back to the dialog
// manager.
#include "platform/classlib/dialog.h"

#include "platform/classlib/app.h"

// Runs a dialog from a template, either modal through DoModal or modeless through Create. Both
// pass the object's address to dialog_proc, which attaches the object at WM_INITDIALOG and calls
// OnInitDialog to fill the controls. OnOK reads the controls back and ends the dialog only if that
// succeeds. Commands that the object does not handle go to its owner or to the application.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(const char* module, UINT template_id, HWND parent) : parent_(parent) {
  auto t =
      platform::res::find_dialog(module ? module : platform::res::current_module(), template_id);
  // A template that is not found raises no error here; it shows later, when DoModal gives -1 or
  // Create gives FALSE.
  if (t) SetTemplate(std::move(*t));
}

CDialog::CDialog(UINT template_id, CWnd* pParent)
    : CDialog(nullptr, template_id, pParent ? pParent->m_hWnd : nullptr) {}

CDialog::CDialog(DialogTemplate tmpl, HWND parent) : parent_(parent) {
  SetTemplate(std::move(tmpl));
}

void CDialog::SetTemplate(DialogTemplate tmpl) {
  tmpl_ = std::move(tmpl);
  have_tmpl_ = true;
}

CDialog::~CDialog() {
  // Destroys the window only if the handle map still ties it to this object.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    HWND h = m_hWnd;
    // Detached before the window is destroyed, so that the messages of its destruction do not
    // reach an object whose derived parts are already gone. The handle was saved above for the
    // calls that follow.
    Unhook();
    SetWindowLongPtr(h, DWLP_USER, 0);
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
}

INT_PTR CDialog::DoModal() {
  if (!have_tmpl_) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  INT_PTR r = DialogBoxIndirectParam(&tmpl_, parent_, dialog_proc, reinterpret_cast<LPARAM>(this));
  // The window has ended by now; letting go of it allows the object to be shown again.
  if (m_hWnd) Unhook();
  return r;
}

BOOL CDialog::Create(HWND parent) {
  // One object holds one window at a time, so a second Create fails while the first window exists.
  if (!have_tmpl_ || m_hWnd) return FALSE;
  if (parent) parent_ = parent;
  return CreateDialogIndirectParam(&tmpl_, parent_, dialog_proc, reinterpret_cast<LPARAM>(this))
             ? TRUE
             : FALSE;
}

BOOL CDialog::Create(UINT template_id, CWnd* pParent) {
  // template_id counts only if the object has no template yet; one set by the constructor stays in
  // use.
  if (!have_tmpl_) {
    auto t = platform::res::find_dialog(platform::res::current_module(), template_id);
    if (!t) return FALSE;
    SetTemplate(std::move(*t));
  }
  return Create(pParent ? pParent->m_hWnd : nullptr);
}

void CDialog::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  // TRUE lets the dialog manager set the first focus; an override that sets the focus itself
  // returns FALSE.
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCmdMsg(UINT nID, UINT nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // IDOK and IDCANCEL without a handler of the map: the dialog's own.
  if (nCode == CN_COMMAND && (nID == IDOK || nID == IDCANCEL)) {
    // With pHandlerInfo the caller only asks whether a handler exists, so the answer is given
    // without running OnOK or OnCancel.
    if (pHandlerInfo) return TRUE;
    if (nID == IDOK) {
      OnOK();
      return TRUE;
    }
    OnCancel();
    return TRUE;
  }
  // Other notifications concern this dialog's own controls and are not passed on.
  if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) return FALSE;
  // Commands go on to the owner's object, or to the application.
  if (CWnd* owner = FromHandlePermanent(::GetParent(m_hWnd)); owner && owner != this)
    return owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

INT_PTR CDialog::dialog_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_INITDIALOG) return FALSE;  // everything else reaches the object through AfxWndProc
  auto* self = reinterpret_cast<CDialog*>(l);
  // Stores the object's address with the window; the destructor clears it again.
  SetWindowLongPtr(h, DWLP_USER, l);
  if (!self->SubclassWindow(h)) return TRUE;
  return self->OnInitDialog();
}
