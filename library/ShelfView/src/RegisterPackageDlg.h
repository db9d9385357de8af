// The Register Package dialog: asks for a package's name when a new or duplicated package
// is named and when the window's header cannot be saved under its name. It has no Cancel
// button and no close box; Escape ends it without OK.
#pragma once

#include "platform/classlib/dialog.h"
#include "platform/cstring.h"

namespace shelfview {

// A name holds at most this many bytes (of the multibyte form).
inline constexpr int kMaxPackageNameBytes = 64;

class CRegisterPackageDlg : public CDialog {
 public:
  // The proposed name is the dialog's until the user changes it.
  CRegisterPackageDlg(const CString& proposedName, CWnd* pParent = nullptr);
  // 1 and the name when it is not empty, else 0 (`name` untouched). The name is the edit's
  // text as last read back: after Escape the text last typed, or the proposed name.
  int GetName(CString& name) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnNameChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableOk();
  CString m_strName;
};

}  // namespace shelfview
