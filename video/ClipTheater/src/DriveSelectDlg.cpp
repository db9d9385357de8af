/*
 * Builds the drive dialog from a template made in code, fills its combo box and leaves the user's
 * choice in m_strDrive. That member carries the drive both ways: the constructor stores the
 * caller's drive, OnInitDialog passes it to MakeDriveChoices as the given text, and OnOK replaces
 * it with the box's text.
 */
#include "DriveSelectDlg.h"

#include "DiscInfo.h"
#include "platform/classlib/controls.h"
#include "platform/controls/static.h"

namespace {

DialogTemplate DriveTemplate() {
  DialogTemplate t;
  t.caption = "VIDEO CD drive settings";
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 200;
  t.cy = 70;
  t.items.push_back({-1, "Static", "Please select the CD-ROM/DVD-ROM drive to play Video CD.",
                     SS_LEFT, 0, 7, 7, 186, 18});
  t.items.push_back({CDriveSelectDlg::kDriveCombo, "ComboBox", "",
                     CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, 7, 28, 60, 80});
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 88, 50, 50, 14});
  t.items.push_back({IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 143, 50, 50, 14});
  return t;
}

}  // namespace

CDriveSelectDlg::CDriveSelectDlg(HWND parent, const char* drive)
    : CDialog(DriveTemplate(), parent), m_strDrive(drive) {}

BOOL CDriveSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const cliptheater::DriveChoices choices = cliptheater::MakeDriveChoices(m_strDrive);
  auto* combo = static_cast<CComboBox*>(GetDlgItem(kDriveCombo));
  for (const std::string& entry : choices.entries) combo->AddString(entry.c_str());
  combo->SetCurSel(choices.selected);
  // Set after the selection, since selecting an entry, or -1, overwrites the edit field.
  combo->SetWindowText(choices.edit.c_str());
  return TRUE;
}

void CDriveSelectDlg::OnOK() {
  // The edit text is read, not the selection, so a typed drive counts too.
  GetDlgItemText(kDriveCombo, m_strDrive);
  CDialog::OnOK();
}
