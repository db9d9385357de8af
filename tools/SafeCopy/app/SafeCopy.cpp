/*
 * Backs up the two database files and the thumbnail folder named in the registry to a folder the
 * user picks, and copies them back. InitInstance lets one instance run, turns the user away while
 * the bar is open, and otherwise shows a sheet with a backup and a restore page. Both pages share
 * one class, and a flag chooses the work. The sheet's m_marked follows the page last shown, so OK
 * acts for that page alone. A backup passes through a staging folder, while a restore checks that
 * its sources exist and then copies straight over the configured files.
 */
#include "SafeCopy.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/RegistryKey.h"
#include "common/SingleInstance.h"
#include "platform/com/com.h"
#include "platform/com/taskmem.h"
#include "platform/common_dialogs.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/shell/files.h"
#include "platform/shell/system.h"
#include "platform/shell_notify.h"
#include "tools/names.h"

namespace safecopy {

namespace {

namespace fs = std::filesystem;

// Where a new backup is gathered before it replaces the previous one in the backup folder,
// so that a copy failing part-way leaves that previous backup whole.
constexpr const char* kStaging = "~SafeCopy.tmp";
// One less than MAX_PATH, so the text and its NUL fill a 260-byte buffer. The edit field is
// limited to the same length.
constexpr size_t kMaxFolderText = 259;
constexpr size_t kMaxPath = 261;

std::string text(UINT id, const char* fallback) {
  return platform::res::find_string(kModule, id).value_or(fallback);
}

CRegistryKey settings(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

// Returns nullopt when the value can't be read, which callers treat differently from a value that
// is there but empty.
std::optional<std::string> read_string(const char* section, const char* name) {
  CString value;
  if (!settings(section).ReadString(name, value)) return std::nullopt;
  return std::string(value);
}

// The bar runs while the window it published lives (a value left behind by a bar that
// ended without clearing it names no window).
bool bar_running() {
  DWORD window = 0;
  return settings("Orvex").ReadDword("hWnd", window) && window != 0 &&
         IsWindow(DwordToHandle(window));
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The last remaining character is kept, so "\" stays "\", while "C:\Data\" becomes "C:\Data" and
// "C:\" becomes "C:".
std::string without_trailing_backslash(std::string s) {
  while (s.size() > 1 && s.back() == '\\') s.pop_back();
  return s;
}

// The part after the last backslash (of a folder: its last component).
std::string last_component(const std::string& path) {
  const std::string p = without_trailing_backslash(path);
  const size_t at = p.rfind('\\');
  return at == std::string::npos ? p : p.substr(at + 1);
}

// The install folder ("general" "path") with its closing backslash.
std::optional<std::string> install_folder() {
  auto path = read_string("general", "path");
  if (path && !path->empty() && path->back() != '\\') *path += '\\';
  return path;
}

// The "*.bmp" files of `folder` (with its backslash), by name.
std::vector<std::string> bitmaps(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*.bmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

bool make_folder(const std::string& folder) {
  return CreateDirectoryA(without_trailing_backslash(folder).c_str(), nullptr) ||
         GetLastError() == ERROR_ALREADY_EXISTS;
}

// Copies the "*.bmp" files of `from` into `to` (both with their backslash).
bool copy_bitmaps(const std::string& from, const std::string& to) {
  // FALSE lets CopyFile replace a file of the same name. The first failure ends the loop, and the
  // bitmaps already copied stay.
  for (const std::string& name : bitmaps(from))
    if (!CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE)) return false;
  return true;
}

std::optional<fs::path> native(const std::string& win_path) {
  return platform::path::to_native(win_path);
}

void remove_tree(const std::string& win_path) {
  // The error code keeps remove_all from throwing and is then ignored, so a tree that does not
  // exist is no problem.
  std::error_code ec;
  if (auto n = native(win_path)) fs::remove_all(*n, ec);
}

// Puts the file `name` of folder `from` in place of `to`'s file of that name.
bool move_over(const std::string& from, const std::string& to, const std::string& name) {
  const auto a = native(from + name), b = native(to + name);
  if (!a || !b) return false;
  std::error_code ec;
  fs::rename(*a, *b, ec);
  return !ec;
}

}  // namespace

// "\", "C:" and "C:\" are roots; "C:\Data" is not.
bool is_root_folder(const std::string& f) {
  if (f == "\\") return true;
  const bool drive = f.size() >= 2 && std::isalpha(static_cast<unsigned char>(f[0])) && f[1] == ':';
  return drive && (f.size() == 2 || (f.size() == 3 && f[2] == '\\'));
}

// Returns an empty string when no absolute path can be formed, so callers must check for that.
// With C:\Work as the current directory, "\Backup" gives "C:\Backup", "Backup" and "C:Backup" both
// give "C:\Work\Backup", and "D:Backup" gives an empty string.
std::string make_absolute(const std::string& f) {
  char buffer[MAX_PATH] = {};
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string current = buffer;
  if (!f.empty() && f[0] == '\\') return current.substr(0, 2) + f;
  const bool letter = !f.empty() && std::isalpha(static_cast<unsigned char>(f[0]));
  // The size is tested before f[1] is read, so a single letter such as "D" counts as a relative
  // name and not as a drive.
  if (!letter || f.size() == 1 || f[1] != ':') {
    std::string base = current;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    return base + "\\" + f;
  }
  if (f.size() == 2 || f[2] == '\\') return f;
  // "X:rest": relative to that drive's current directory; only the current drive has one.
  if (std::toupper(static_cast<unsigned char>(current[0])) !=
      std::toupper(static_cast<unsigned char>(f[0])))
    return {};
  return without_trailing_backslash(current) + "\\" + f.substr(2);
}

// Creates a folder at each backslash after the drive's own, so the last component is made only if
// the path ends with one. "C:\A\B\" makes C:\A and then C:\A\B, while "C:\A\B" stops at C:\A.
// Callers therefore add the closing backslash.
bool create_folder_path(const std::string& path) {
  for (size_t i = 3; i < path.size(); ++i) {
    if (path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    if (!exists(prefix) && !CreateDirectoryA(prefix.c_str(), nullptr)) return false;
  }
  return true;
}

BEGIN_MESSAGE_MAP(CFolderPage, CPropertyPage)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BACKUP_BROWSE, IDC_RESTORE_BROWSE, &CFolderPage::OnBrowseRange)
END_MESSAGE_MAP()

CFolderPage::CFolderPage(DialogTemplate tmpl, int edit_id, int browse_id, bool backup)
    : CPropertyPage(std::move(tmpl)), edit_id_(edit_id), browse_id_(browse_id), backup_(backup) {}

namespace {
DialogTemplate page_template(UINT id) {
  return platform::res::find_dialog(kModule, id).value_or(DialogTemplate{});
}
}  // namespace

CBackupPage::CBackupPage()
    : CFolderPage(page_template(IDD_BACKUP), IDC_BACKUP_FOLDER, IDC_BACKUP_BROWSE, true) {}

CRestorePage::CRestorePage()
    : CFolderPage(page_template(IDD_RESTORE), IDC_RESTORE_FOLDER, IDC_RESTORE_BROWSE, false) {}

std::string CFolderPage::Folder() const {
  char buffer[kMaxFolderText + 1] = {};
  ::GetDlgItemText(m_hWnd, edit_id_, buffer, sizeof buffer);
  return buffer;
}

BOOL CFolderPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  ::SendDlgItemMessage(m_hWnd, edit_id_, EM_LIMITTEXT, kMaxFolderText, 0);
  std::string folder;
  if (auto path = install_folder()) folder = *path + "Backup";
  ::SetDlgItemText(m_hWnd, edit_id_, folder.c_str());
  // The usual place for backups is made ready; a failure shows when a backup is tried.
  if (backup_ && !folder.empty()) {
    const std::string absolute = make_absolute(folder);
    if (!absolute.empty()) create_folder_path(absolute + "\\");
  }
  return TRUE;
}

BOOL CFolderPage::OnSetActive() {
  // Records the page being shown; OnApply compares itself with this mark later.
  if (auto* sheet = dynamic_cast<CBackupPropSheet*>(GetSheet())) sheet->m_marked = this;
  return CPropertyPage::OnSetActive();
}

// The sheet may ask both pages when OK is pressed. The page that is not marked answers TRUE, so it
// neither acts nor holds the sheet open. FALSE from the marked page keeps the sheet open after a
// failure or a cancelled question.
BOOL CFolderPage::OnApply() {
  auto* sheet = dynamic_cast<CBackupPropSheet*>(GetSheet());
  if (sheet && sheet->m_marked != this) return TRUE;
  return RunAction() ? TRUE : FALSE;
}

void CFolderPage::OnBrowseRange(UINT id) {
  // The message map sends both browse buttons' ids here, so each page answers just its own.
  if (static_cast<int>(id) != browse_id_) return;
  const std::string title = text(IDS_BROWSE_TITLE, "Select of folder");
  BROWSEINFO bi;
  bi.hwndOwner = nullptr;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST list = SHBrowseForFolder(&bi);
  // Null means that the user cancelled, and the field keeps its text. Otherwise the list belongs
  // to the caller and is freed below, whether or not it yields a path.
  if (!list) return;
  char path[MAX_PATH] = {};
  if (SHGetPathFromIDList(list, path)) ::SetDlgItemText(m_hWnd, edit_id_, path);
  CoTaskMemFree(list);
}

bool CFolderPage::RunAction() {
  succeeded_ = backup_ ? backup() : restore();
  return succeeded_;
}

// The questions and the check for the bar come before anything is created on disk, so cancelling
// any of them leaves no trace. Failures show a message and return false; a cancel returns false
// without one.
bool CFolderPage::backup() {
  HWND owner = GetSheet() ? GetSheet()->m_hWnd : m_hWnd;
  const std::string caption = text(IDS_BACKUP_CAPTION, "Backup Error");
  auto fail = [&] {
    ::MessageBox(owner, text(IDS_BACKUP_FAILED, "Backup Error").c_str(), caption.c_str(), MB_OK);
    return false;
  };
  std::string folder = Folder();
  if (folder.empty()) return fail();
  // A root has no folder to create, so it skips the question and keeps its text.
  if (!is_root_folder(folder)) {
    if (folder.back() != '\\') folder += '\\';
    const std::string bare = without_trailing_backslash(folder);
    if (bare.size() >= kMaxPath) return fail();
    if (!exists(bare)) {
      const std::string absolute = make_absolute(bare);
      if (absolute.empty()) return fail();
      std::string question = text(IDS_CREATE_FOLDER, "Are you sure new directory make ?");
      std::vector<char> formatted(question.size() + absolute.size() + 1);
      std::snprintf(formatted.data(), formatted.size(), question.c_str(), absolute.c_str());
      if (::MessageBox(owner, formatted.data(), caption.c_str(), MB_OKCANCEL) != IDOK) return false;
    }
  }
  // Each Retry looks again, so the copy begins only once the bar's window is gone or never starts
  // if the user cancels.
  while (bar_running())
    if (::MessageBox(owner, text(IDS_BACKUP_BAR_RUNNING, "Backup Error").c_str(), caption.c_str(),
                     MB_RETRYCANCEL) != IDRETRY)
      return false;

  std::string target = make_absolute(folder);
  if (target.empty()) return fail();
  if (target.back() != '\\') target += '\\';
  if (!create_folder_path(target)) return fail();

  // Everything is copied into a staging folder first; only a complete copy replaces the
  // files of an earlier backup.
  const std::string staging = target + kStaging + "\\";
  // Removes what an interrupted run may have left, since every bitmap found in the staging folder
  // is later moved into the backup.
  remove_tree(staging);
  if (!make_folder(staging)) return fail();
  auto abandon = [&] {
    remove_tree(staging);
    return fail();
  };
  std::vector<std::string> files;
  for (const char* name : {"DatabaseFile", "DatabaseFile2"}) {
    const auto file = read_string("database", name);
    if (!file) return abandon();
    // Keeps the bare name, under which the file is staged here and moved into the target below.
    files.push_back(last_component(*file));
    if (!CopyFileA(file->c_str(), (staging + files.back()).c_str(), FALSE)) return abandon();
  }
  const auto thumbs = read_string("database", "ThumbFolder");
  if (!thumbs) return abandon();
  const std::string thumb_name = last_component(*thumbs) + "\\";
  if (!make_folder(staging + thumb_name)) return abandon();
  if (!copy_bitmaps(without_trailing_backslash(*thumbs) + "\\", staging + thumb_name))
    return abandon();

  // The target's files are first touched from here on, after every copy has succeeded. Files of
  // the same name are replaced; a bitmap of an earlier backup without a new namesake stays.
  if (!make_folder(target + thumb_name)) return abandon();
  for (const std::string& name : files)
    if (!move_over(staging, target, name)) return abandon();
  for (const std::string& name : bitmaps(staging + thumb_name))
    if (!move_over(staging + thumb_name, target + thumb_name, name)) return abandon();
  remove_tree(staging);

  ::MessageBox(owner, text(IDS_BACKUP_DONE, "Backup Complete").c_str(), caption.c_str(), MB_OK);
  return true;
}

bool CFolderPage::restore() {
  HWND owner = GetSheet() ? GetSheet()->m_hWnd : m_hWnd;
  const std::string caption = text(IDS_RESTORE_CAPTION, "Restore Error");
  auto fail = [&] {
    ::MessageBox(owner, text(IDS_RESTORE_FAILED, "Restore Error").c_str(), caption.c_str(), MB_OK);
    return false;
  };
  auto no_backup = [&] {
    ::MessageBox(owner, text(IDS_NO_BACKUP, "No Backup Data").c_str(), caption.c_str(), MB_OK);
    return false;
  };
  std::string folder = Folder();
  if (folder.empty()) return fail();
  if (!is_root_folder(folder)) folder += '\\';

  // Filled completely before the user is asked, so a backup lacking one of its parts is turned
  // down before any configured file is overwritten.
  std::vector<std::pair<std::string, std::string>> databases;  // (backup copy, configured file)
  for (const char* name : {"DatabaseFile", "DatabaseFile2"}) {
    const auto file = read_string("database", name);
    if (!file) return fail();
    const std::string copy = folder + last_component(*file);
    // A missing or overlong copy is reported as no backup data, while a missing registry setting
    // above counts as a restore failure.
    if (copy.size() >= kMaxPath || !exists(copy)) return no_backup();
    databases.emplace_back(copy, *file);
  }
  const auto thumbs = read_string("database", "ThumbFolder");
  if (!thumbs) return fail();
  const std::string backup_thumbs = folder + last_component(*thumbs);
  if (backup_thumbs.size() >= kMaxPath || !exists(backup_thumbs)) return no_backup();

  // Cancel is the default button, so pressing Enter without reading does not overwrite the present
  // databases.
  if (::MessageBox(owner, text(IDS_RESTORE_CONFIRM, "Are you sure ?").c_str(), caption.c_str(),
                   MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
    return false;
  while (bar_running())
    if (::MessageBox(owner, text(IDS_RESTORE_BAR_RUNNING, "Restore Error").c_str(), caption.c_str(),
                     MB_RETRYCANCEL) != IDRETRY)
      return false;

  for (const auto& [copy, file] : databases)
    if (!CopyFileA(copy.c_str(), file.c_str(), FALSE)) return fail();
  const std::string thumb_folder = without_trailing_backslash(*thumbs) + "\\";
  // The thumbnail folder may have been deleted since the backup, and CopyFile does not create
  // folders, so the path is made first.
  if (!exists(without_trailing_backslash(thumb_folder))) {
    const std::string absolute = make_absolute(thumb_folder);
    if (absolute.empty() ||
        !create_folder_path(absolute.back() == '\\' ? absolute : absolute + "\\"))
      return fail();
  }
  if (!copy_bitmaps(backup_thumbs + "\\", thumb_folder)) return fail();

  // The converter brings the restored databases up to the installed version; it runs on
  // its own. Its path and argument are quoted when they hold blanks, so the install folder
  // reaches it whole.
  if (auto path = install_folder()) {
    // The folder is passed without its closing backslash, because under the usual Windows parsing
    // rules a backslash just before a closing quote would escape the quote and spoil the argument.
    const std::string command = platform::kernel::join_command_line(
        {*path + "CatalogSwitch.exe", without_trailing_backslash(*path)});
    WinExec(command.c_str(), SW_SHOWNORMAL);
  }
  ::MessageBox(owner, text(IDS_RESTORE_DONE, "Restore Complete").c_str(), caption.c_str(), MB_OK);
  return true;
}

BEGIN_MESSAGE_MAP(CBackupPropSheet, CPropertySheet)
ON_MESSAGE(WM_HELP, &CBackupPropSheet::OnHelpMessage)
END_MESSAGE_MAP()

LRESULT CBackupPropSheet::OnHelpMessage(WPARAM, LPARAM) {
  // Help opens only if both the file and the topic number are set; otherwise the request is
  // quietly treated as handled.
  const auto file = read_string("general", "HelpPath");
  DWORD topic = 0;
  if (file && settings("general").ReadDword("HelpTopicBackup", topic))
    HtmlHelp(m_hWnd, file->c_str(), HH_HELP_CONTEXT, topic);
  return TRUE;
}

CBackupPropSheet::CBackupPropSheet() : CPropertySheet(text(IDS_CAPTION, "").c_str()) {
  // Must be set before DoModal creates the sheet, so that no Apply button appears and a page acts
  // through OK.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  AddPage(&m_backup);
  AddPage(&m_restore);
  // Gives OnApply a valid mark from the start, before any page has been shown.
  m_marked = &m_backup;
}

BOOL CBackupPropSheet::OnInitDialog() {
  const BOOL r = CPropertySheet::OnInitDialog();
  m_icon.Set(m_hWnd, kModule, IDI_SHEET);
  return r;
}

// Every path returns FALSE, because the work is done inside DoModal and no message loop is needed
// afterwards; the result is left in m_nExitCode. `instance` lives until the function returns and
// so covers the whole time the sheet is open.
BOOL CSafeCopyApp::InitInstance() {
  const CSingleInstance instance(tools::kSafeCopyMutex);
  if (!instance.First()) {
    // Finding another instance running is a normal end with code 0; any other reason for not being
    // first gives 1.
    m_nExitCode = instance.Result() == CSingleInstance::kAnotherRuns ? 0 : 1;
    return FALSE;
  }
  if (FAILED(CoInitialize(nullptr))) {
    ::MessageBox(nullptr, text(IDS_OLE_FAILED, "").c_str(), nullptr, MB_OK);
    m_nExitCode = 1;
    return FALSE;
  }
  if (GreetUILibrary("Orvex") != 0) {
    ::MessageBox(nullptr, text(IDS_NO_UI_LIBRARY, "").c_str(), nullptr, MB_OK | MB_ICONSTOP);
    m_nExitCode = 1;
  } else if (bar_running()) {
    ::MessageBox(nullptr, text(IDS_START_BAR_RUNNING, "Backup Error").c_str(),
                 text(IDS_START_CAPTION, "").c_str(), MB_OK | MB_ICONINFORMATION);
  } else {
    CBackupPropSheet sheet;
    m_pMainWnd = &sheet;
    sheet.DoModal();
    // The sheet is about to go out of scope, so the pointer to it is cleared first.
    m_pMainWnd = nullptr;
  }
  // Balances the successful CoInitialize above; the branches that return earlier have nothing to
  // undo.
  CoUninitialize();
  return FALSE;
}

}  // namespace safecopy
