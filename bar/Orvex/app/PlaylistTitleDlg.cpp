#include "PlaylistTitleDlg.h"

#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/edit.h"

using namespace orvex;

BEGIN_MESSAGE_MAP(CPlaylistTitleDlg, CDialog)
ON_EN_CHANGE(kTitleEdit, &CPlaylistTitleDlg::OnTitleChanged)
ON_WM_DEVICECHANGE()
END_MESSAGE_MAP()

CPlaylistTitleDlg::CPlaylistTitleDlg(CWnd* parent)
    : CDialog(kModule, kPlaylistTitleTemplate, parent ? parent->m_hWnd : nullptr) {}

void CPlaylistTitleDlg::SetPrompt(UINT id, const CString& first) {
  m_strPrompt = FormatText(id, first);
}

void CPlaylistTitleDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kTitleEdit, m_strTitle);
  DDV_MaxChars(pDX, m_strTitle, kPlaylistTitleMax);
  DDX_Check(pDX, kOpenListCheck, m_bOpenList);
  DDX_Text(pDX, kTitlePrompt, m_strPrompt);
}

BOOL CPlaylistTitleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND edit = ::GetDlgItem(m_hWnd, kTitleEdit);
  ::SetFocus(edit);
  ::SendMessage(edit, EM_SETSEL, 0, -1);
  EnableOk();
  return FALSE;  // the focus is in the title
}

// Only the title is read here: the change also comes while the dialog fills its controls,
// before the others hold their values.
void CPlaylistTitleDlg::OnTitleChanged() {
  GetDlgItemText(kTitleEdit, m_strTitle);
  EnableOk();
}

// The box counts also when the user cancels.
void CPlaylistTitleDlg::OnCancel() {
  UpdateData(TRUE);
  EndDialog(IDCANCEL);
}

// A disc put in or taken out while the dialog asks abandons the registration.
BOOL CPlaylistTitleDlg::OnDeviceChange(UINT, uintptr_t) {
  OnCancel();
  return TRUE;
}

void CPlaylistTitleDlg::EnableOk() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !m_strTitle.IsEmpty());
}
