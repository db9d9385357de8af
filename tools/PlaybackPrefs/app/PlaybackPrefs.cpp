/*
 * Runs the settings program from start to exit: InitInstance looks for another copy, the UI
 * library and administrator rights, then shows a modal sheet with two pages. Each page loads its
 * ticks in OnInitDialog, from the first-run defaults or from what is in place now, moves them to
 * and from its check boxes in DoDataExchange, and puts them into effect in OnApply. The pages
 * share state through their sheet pointer: m_bFirstRun chooses where the ticks come from, and
 * m_bDone, set when the first page is applied, decides whether finish_first_run follows the sheet.
 */
#include "PlaybackPrefs.h"

#include <cstring>
#include <string>

#include "common/SingleInstance.h"
#include "platform/classlib/ddx.h"
#include "platform/com/com.h"
#include "platform/controls/button.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell/files.h"
#include "platform/shell/shellapi.h"
#include "platform/shell/system.h"
#include "platform/shell_notify.h"
#include "tools/names.h"

namespace playbackprefs {

namespace {

constexpr const char* kZentaro = "Software\\Kova Corporation\\Zentaro\\";
constexpr const char* kSavedKey = "Software\\Kova Corporation\\Zentaro\\FileTypes";

std::string text(UINT id) { return platform::res::find_string(kModule, id).value_or(""); }

DialogTemplate page_template(UINT id) {
  return platform::res::find_dialog(kModule, id).value_or(DialogTemplate{});
}

// Indexed by Box, so the order follows that enum and not the control numbers: kCd is 4 and kAudio
// 5, while IDC_AUDIO is 1004 and IDC_CD 1005.
constexpr int kBoxIds[kBoxCount] = {IDC_AVI, IDC_QUICKTIME, IDC_MPEG, IDC_MIDI,
                                    IDC_CD,  IDC_AUDIO,     IDC_DVD};

bool dvd_installed() {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\DVD",
                                     "Installed", v) != ERROR_SUCCESS ||
      v.data.size() != 4)
    return false;
  // The length is passed because the three zero bytes would otherwise end the literal after its
  // first byte. Only a four-byte value holding 1, low byte first, counts as installed.
  return v.data == std::string("\x01\0\0\0", 4);
}

std::string installed_path(const char* section) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, std::string(kZentaro) + section,
                                     "InstalledPath", v) != ERROR_SUCCESS)
    return {};
  const size_t end = v.data.find('\0');
  return end == std::string::npos ? v.data : v.data.substr(0, end);
}

}  // namespace

// ---- page 1 -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAssociatePage, CPropertyPage)
ON_CONTROL_RANGE(BN_CLICKED, IDC_AVI, IDC_DVD, &CAssociatePage::OnBox)
ON_COMMAND(IDHELP, &CAssociatePage::OnHelp)
END_MESSAGE_MAP()

CAssociatePage::CAssociatePage(CSetupSheet* sheet)
    : CPropertyPage(page_template(IDD_ASSOCIATE)), sheet_(sheet) {}

BOOL CAssociatePage::OnInitDialog() {
  // The ticks must be ready before the base call below, which runs DoDataExchange to set the check
  // boxes from them.
  m_boxes = sheet_->m_bFirstRun ? first_run_defaults() : current_state(read_commands());
  const BOOL r = CPropertyPage::OnInitDialog();
  // The template makes this box hidden. Even while hidden it takes part in DoDataExchange, so its
  // tick is carried through and applied like the others.
  if (HWND dvd = ::GetDlgItem(m_hWnd, IDC_DVD))
    ::ShowWindow(dvd, dvd_installed() ? SW_SHOW : SW_HIDE);
  return r;
}

void CAssociatePage::DoDataExchange(CDataExchange* pDX) {
  for (int i = 0; i < kBoxCount; ++i) {
    // DDX_Check works on an int, so each bool passes through `on`. When the page loads, the copy
    // back changes nothing; when it saves, the copy back brings the box's state into m_boxes.
    int on = m_boxes[static_cast<size_t>(i)] ? 1 : 0;
    DDX_Check(pDX, kBoxIds[i], on);
    m_boxes[static_cast<size_t>(i)] = on != 0;
  }
}

BOOL CAssociatePage::OnApply() {
  if (m_hWnd) UpdateData(TRUE);
  apply_associations(m_boxes, read_commands());
  // Set on Apply as well as on OK, so cancelling after an Apply brings no warning in OnReset and
  // still lets InitInstance finish the first run.
  sheet_->m_bDone = true;
  return TRUE;
}

void CAssociatePage::OnReset() {
  if (sheet_->m_bFirstRun && !sheet_->m_bDone)
    ::MessageBox(m_hWnd, text(IDS_NOT_DONE).c_str(), text(IDS_TITLE).c_str(),
                 MB_OK | MB_ICONWARNING);
  CPropertyPage::OnReset();
}

void CAssociatePage::OnBox(UINT) { SetModified(TRUE); }
void CAssociatePage::OnHelp() { open_help(); }

// ---- page 2 -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupPage, CPropertyPage)
ON_BN_CLICKED(IDC_STARTUP, &CStartupPage::OnBox)
ON_COMMAND(IDHELP, &CStartupPage::OnHelp)
END_MESSAGE_MAP()

CStartupPage::CStartupPage(CSetupSheet* sheet)
    : CPropertyPage(page_template(IDD_STARTUP)), sheet_(sheet) {}

BOOL CStartupPage::OnInitDialog() {
  // As on the first page, the tick has to be set before the base call shows it.
  m_bStartup = sheet_->m_bFirstRun ? first_run_startup_default() : startup_link_exists();
  return CPropertyPage::OnInitDialog();
}

void CStartupPage::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, IDC_STARTUP, m_bStartup); }

BOOL CStartupPage::OnApply() {
  if (m_hWnd) UpdateData(TRUE);
  set_startup_link(m_bStartup != FALSE);
  return TRUE;
}

void CStartupPage::OnBox() { SetModified(TRUE); }
void CStartupPage::OnHelp() { open_help(); }

// ---- the sheet ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSetupSheet, CPropertySheet)
ON_MESSAGE(WM_HELP, &CSetupSheet::OnHelpMessage)
END_MESSAGE_MAP()

CSetupSheet::CSetupSheet(bool first_run)
    : CPropertySheet(text(IDS_TITLE).c_str()),
      m_associate(this),
      m_startup(this),
      m_bFirstRun(first_run) {
  m_psh.dwFlags |= PSH_HASHELP;
  // The order of the two calls gives the page numbers OnInitDialog uses: 0 for the associations, 1
  // for the start-up page.
  AddPage(&m_associate);
  AddPage(&m_startup);
}

BOOL CSetupSheet::OnInitDialog() {
  const BOOL r = CPropertySheet::OnInitDialog();
  m_icon.Set(m_hWnd, kModule, IDI_SHEET);
  // Both pages made, so both take part in OK and Apply.
  SetActivePage(1);
  SetActivePage(0);
  // The first run's ticks are proposals that nobody has clicked, so the page is marked changed
  // here to make Apply available at once. The page's window has to exist by now.
  if (m_bFirstRun) m_associate.SetModified(TRUE);
  return r;
}

LRESULT CSetupSheet::OnHelpMessage(WPARAM, LPARAM) {
  open_help();
  return TRUE;
}

void open_help() {
  platform::registry::Value file, topic;
  const std::string general = std::string(kZentaro) + "general";
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, general, "HelpPath", file) !=
          ERROR_SUCCESS ||
      platform::registry::read_value(HKEY_LOCAL_MACHINE, general, "HelpTopicPlaybackPrefs",
                                     topic) != ERROR_SUCCESS ||
      topic.data.size() != sizeof(DWORD))
    return;
  DWORD id = 0;
  // Copied byte by byte because a string's buffer promises no DWORD alignment; the size was
  // checked above.
  std::memcpy(&id, topic.data.data(), sizeof id);
  HtmlHelp(nullptr, file.data.substr(0, file.data.find('\0')).c_str(), HH_HELP_CONTEXT, id);
}

void finish_first_run() {
  char desktop[MAX_PATH] = {};
  if (SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE)) {
    std::string link = desktop;
    if (!link.empty() && link.back() != '\\') link += '\\';
    DeleteFileA((link + text(IDS_DESKTOP_LINK)).c_str());
  }
  HKEY key = nullptr;
  // The key's existence is what InitInstance tests on the next start. With no type ticked,
  // apply_associations saves nothing and so does not create it, which is why it is created here
  // too.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSavedKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
  }
  const std::string launcher = installed_path("Launcher");
  if (!launcher.empty())
    WinExec(platform::kernel::join_command_line({launcher}).c_str(), SW_SHOWNORMAL);
}

// Returns FALSE on every path: the modal sheet is the whole program, so no message loop is wanted
// afterwards. The result reaches the caller through ExitInstance.
BOOL CPlaybackPrefsApp::InitInstance() {
  const CSingleInstance instance(tools::kPlaybackPrefsMutex);
  if (instance.Result() == CSingleInstance::kAnotherRuns) {
    CSingleInstance::ActivateRunning(text(IDS_TITLE).c_str());  // the running copy goes on
    return FALSE;
  }
  if (!instance.First()) {
    m_nExitCode = 1;
    return FALSE;
  }
  // The second page's OnApply creates a shell link object, so COM must be up before the sheet
  // opens. Every path from here on reaches CoUninitialize.
  CoInitialize(nullptr);
  bool ui_library = false;
  GreetUILibrary("Orvex", &ui_library);  // whatever it answers, once it is there
  if (!ui_library) {
    ::MessageBox(nullptr, text(IDS_NO_UI_LIBRARY).c_str(), nullptr, MB_OK | MB_ICONSTOP);
    m_nExitCode = 1;
  } else if (!platform::shell::is_administrator()) {
    ::MessageBox(nullptr, text(IDS_NOT_ADMIN).c_str(), nullptr, MB_OK);
    m_nExitCode = 1;
  } else if (!installed_path("Orvex").empty()) {
    // Read before the sheet opens, because applying the first page can itself create this key by
    // saving a replaced value. When no path is recorded for "Orvex", this branch is skipped and
    // the program ends quietly with code 0.
    HKEY saved = nullptr;
    const bool first_run =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSavedKey, 0, KEY_READ, &saved) != ERROR_SUCCESS;
    if (saved) RegCloseKey(saved);
    CSetupSheet sheet(first_run);
    m_pMainWnd = &sheet;
    sheet.DoModal();
    m_pMainWnd = nullptr;
    if (first_run && sheet.m_bDone) finish_first_run();
  }
  CoUninitialize();
  return FALSE;
}

}  // namespace playbackprefs
