/*
 * Fills the drive box from MakeDriveChoices when the dialog opens and copies the edit text back on
 * OK, so Cancel leaves the drive given to the constructor.
 */
#include "DriveSelectDlg.h"

#include "DiscInfo.h"
#include "PlayerLook.h"
#include "platform/classlib/controls.h"

CDriveSelectDlg::CDriveSelectDlg(HWND parent, const char* drive)
    : CDialog(cliptheater::kModule, cliptheater::kDriveTemplate, parent), m_strDrive(drive) {}

BOOL CDriveSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const cliptheater::DriveChoices choices = cliptheater::MakeDriveChoices(m_strDrive);
  auto* combo = GetDlgItemAs<CComboBox>(cliptheater::kDriveCombo);
  for (const std::string& entry : choices.entries) combo->AddString(entry.c_str());
  // Counts in the sorted list.
  combo->SetCurSel(choices.selected);
  // Comes after SetCurSel, which would overwrite the field.
  combo->SetWindowText(choices.edit.c_str());
  return TRUE;
}

void CDriveSelectDlg::OnOK() {
  GetDlgItemText(cliptheater::kDriveCombo, m_strDrive);
  CDialog::OnOK();
}
