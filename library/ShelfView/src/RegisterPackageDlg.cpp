/*
 * Keeps the package name in m_strName while the user edits it: a change in the edit is read back
 * at once, and OK is enabled only while that name is not empty. GetName then hands the caller the
 * last text read back, however the dialog ended.
 */
#include "RegisterPackageDlg.h"

#include "ShelfViewResources.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/edit.h"

namespace shelfview {

BEGIN_MESSAGE_MAP(CRegisterPackageDlg, CDialog)
ON_EN_CHANGE(kRegisterName, &CRegisterPackageDlg::OnNameChanged)
END_MESSAGE_MAP()

CRegisterPackageDlg::CRegisterPackageDlg(const CString& proposedName, CWnd* pParent)
    : CDialog(kModule, kRegisterPackageTemplate, pParent ? pParent->m_hWnd : nullptr),
      m_strName(proposedName) {}

void CRegisterPackageDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kRegisterName, m_strName);
  DDV_MaxChars(pDX, m_strName, kMaxPackageNameBytes);
}

BOOL CRegisterPackageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND edit = ::GetDlgItem(m_hWnd, kRegisterName);
  ::SetFocus(edit);
  ::SendMessage(edit, EM_SETSEL, 0, -1);
  ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
  // A proposed name that is empty must open with OK disabled, before the user has changed
  // anything.
  EnableOk();
  return FALSE;  // the focus is set
}

void CRegisterPackageDlg::OnNameChanged() {
  GetDlgItemText(kRegisterName, m_strName);
  EnableOk();
}

void CRegisterPackageDlg::EnableOk() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !m_strName.IsEmpty());
}

void CRegisterPackageDlg::OnOK() {
  GetDlgItemText(kRegisterName, m_strName);
  EndDialog(IDOK);
}

int CRegisterPackageDlg::GetName(CString& name) const {
  if (m_strName.IsEmpty()) return 0;
  name = m_strName;
  return 1;
}

}  // namespace shelfview
