// SafeCopy: copies the catalogue (the content database, the peripheral database and the
// thumbnail bitmaps) into a folder of the user's choice, and copies such a backup back,
// after which the database converter brings the restored files up to date. A modal sheet
// with a backup page and a restore page; OK carries out the page shown last.
#pragma once

#include <string>

#include "common/ProgramIcon.h"
#include "platform/classlib/app.h"
#include "platform/classlib/sheet.h"

namespace safecopy {

inline constexpr const char* kModule = "SafeCopy";

// Message ids of the program's string table.
enum : UINT {
  IDS_CAPTION = 102,
  IDS_BROWSE_TITLE = 103,
  IDS_BACKUP_DONE = 104,
  IDS_BACKUP_FAILED = 105,
  IDS_OLE_FAILED = 106,
  IDS_RESTORE_DONE = 107,
  IDS_RESTORE_CONFIRM = 108,
  IDS_RESTORE_FAILED = 109,
  IDS_NO_UI_LIBRARY = 110,
  IDS_BACKUP_BAR_RUNNING = 111,
  IDS_BACKUP_CAPTION = 112,
  IDS_RESTORE_CAPTION = 113,
  IDS_RESTORE_BAR_RUNNING = 114,
  IDS_NO_BACKUP = 116,
  IDS_START_BAR_RUNNING = 117,
  IDS_CREATE_FOLDER = 118,
  IDS_START_CAPTION = 119,
};
// The pages' templates and the sheet's icon.
enum : UINT { IDD_BACKUP = 106, IDD_RESTORE = 107, IDI_SHEET = 128 };
// Controls of the pages.
enum : int {
  IDC_BACKUP_BROWSE = 1001,
  IDC_BACKUP_FOLDER = 1002,
  IDC_RESTORE_FOLDER = 1003,
  IDC_RESTORE_BROWSE = 1004
};

// Path rules of both actions (Windows form).
// "\", "X:" or "X:\".
bool is_root_folder(const std::string& folder);
// The folder made absolute against the current directory (and, for "X:rest", that
// drive's current directory); empty when that cannot be found.
std::string make_absolute(const std::string& folder);
// Creates every missing folder of `path` (absolute) from its fourth character on.
bool create_folder_path(const std::string& path);

class CBackupPropSheet;

// One page: the folder box, its Browse button, and the action OK runs when this page
// was shown last.
class CFolderPage : public CPropertyPage {
 public:
  CFolderPage(DialogTemplate tmpl, int edit_id, int browse_id, bool backup);
  std::string Folder() const;
  // The action of this page; sets and answers the success flag.
  bool RunAction();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnApply() override;
  void OnBrowseRange(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool backup();
  bool restore();
  int edit_id_, browse_id_;
  bool backup_;
  bool succeeded_ = false;
};

class CBackupPage : public CFolderPage {
 public:
  CBackupPage();
};
class CRestorePage : public CFolderPage {
 public:
  CRestorePage();
};

class CBackupPropSheet : public CPropertySheet {
 public:
  CBackupPropSheet();
  CBackupPage m_backup;
  CRestorePage m_restore;
  // The page whose action OK runs: the one shown last.
  CFolderPage* m_marked = nullptr;

 protected:
  // The program's icon in the caption and the task bar.
  BOOL OnInitDialog() override;
  // Help: the installed help file at the backup program's topic, owned by the sheet.
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CProgramIcon m_icon;
};

// The program: one copy at a time, the UI library greeted, then the sheet unless the bar
// runs. It ends with 1 when OLE or the UI library failed it.
class CSafeCopyApp : public CWinApp {
 public:
  CSafeCopyApp() : CWinApp("SafeCopy") {}
  BOOL InitInstance() override;
  int ExitInstance() override { return m_nExitCode; }

 private:
  int m_nExitCode = 0;
};

}  // namespace safecopy
