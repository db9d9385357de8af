// The drive choice: a sorted drop-down box of the CD-ROM drives with an edit field; on OK
// its text is the drive the player uses.
#pragma once

#include "platform/classlib/dialog.h"

class CDriveSelectDlg : public CDialog {
 public:
  CDriveSelectDlg(HWND parent, const char* drive);
  const CString& GetDrive() const { return m_strDrive; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CString m_strDrive;
};
