/*
 * Runs the settings dialog and puts its result into effect. The dialog edits only its own copies
 * of the two folders; RunSettings compares them with the Settings after OK, has the host reopen
 * what changed, and stores the folders once that succeeds. Also here are the help opener and the
 * display mode switcher, whose Restore undoes an earlier Switch.
 */
#include "SettingsDlg.h"

#include <string>

#include "AuralightResources.h"
#include "platform/com/taskmem.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/static.h"
#include "platform/kernel.h"
#include "platform/shell_folder.h"
#include "platform/shell_notify.h"
#include "platform/text.h"

namespace auralight {

namespace {

// The longest folder name a Unicode answer of the shell is taken to.
constexpr size_t kMaxFolderBytes = 1024;

DialogTemplate SettingsTemplate() {
  DialogTemplate t;
  t.caption = "Settings";
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 262;
  t.cy = 216;
  // The folder fields are read-only: a path changes only through Browse or the default button,
  // which set the member and the field together, so the field's text is never read back.
  constexpr DWORD kEdit = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;
  constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
  t.items = {
      {1067, "Button", "Folder &Settings", BS_GROUPBOX, 0, 7, 7, 248, 112},
      {-1, "Static", "Folder Settings for Picture Layer", SS_LEFT, 0, 14, 19, 234, 8},
      {-1, "Static", "Select the folder where images for Picture Layer exist.", SS_LEFT, 0, 14, 29,
       234, 8},
      {kSettingsPictureEdit, "Edit", "", kEdit, 0, 14, 41, 176, 13},
      {kSettingsPictureBrowse, "Button", "&Browse...", kButton, 0, 196, 40, 52, 14},
      {-1, "Static", "Folder Settings for Image Layer", SS_LEFT, 0, 14, 61, 234, 8},
      {-1, "Static", "Select the folder where images for Image Layer exist.", SS_LEFT, 0, 14, 71,
       234, 8},
      {kSettingsImageEdit, "Edit", "", kEdit, 0, 14, 83, 176, 13},
      {kSettingsImageBrowse, "Button", "B&rowse...", kButton, 0, 196, 82, 52, 14},
      {kSettingsDefault, "Button", "Return to &Default", kButton, 0, 176, 100, 72, 14},
      {-1, "Button", "&Input sounds settings (Record Control)", BS_GROUPBOX, 0, 7, 124, 248, 66},
      {-1, "Static",
       "Can perform the settings of sounds (input sounds) used in Auralight and the adjustment "
       "of the reaction level.  (However, when using Orvex, switching input sounds is not "
       "necessary since it is performed automatically.)",
       SS_LEFT, 0, 14, 136, 234, 32},
      {kSettingsRecordingControl, "Button", "Recording &Control...", kButton, 0, 166, 170, 82, 14},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 93, 196, 50, 14},
      {IDCANCEL, "Button", "Cancel", kButton, 0, 149, 196, 50, 14},
      {kSettingsHelp, "Button", "Help", kButton, 0, 205, 196, 50, 14},
  };
  return t;
}

}  // namespace

// OK and Cancel have no entry and fall to CDialog; RunSettings acts on the answer.
BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
ON_BN_CLICKED(kSettingsPictureBrowse, &CSettingsDlg::OnPictureBrowse)
ON_BN_CLICKED(kSettingsImageBrowse, &CSettingsDlg::OnImageBrowse)
ON_BN_CLICKED(kSettingsDefault, &CSettingsDlg::ReturnToDefault)
ON_BN_CLICKED(kSettingsRecordingControl, &CSettingsDlg::RecordingControl)
ON_BN_CLICKED(kSettingsHelp, &CSettingsDlg::OnHelpButton)
END_MESSAGE_MAP()

CSettingsDlg::CSettingsDlg(const Settings& settings, CWnd* parent)
    : CDialog(SettingsTemplate(), parent ? parent->m_hWnd : nullptr), m_settings(settings) {}

// The fields are filled from the members, so the caller must set both folders before it runs the
// dialog.
BOOL CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kSettingsPictureEdit, m_pictureFolder);
  SetDlgItemText(kSettingsImageEdit, m_imageFolder);
  return TRUE;
}

void CSettingsDlg::OnHelpButton() {
  ShowHelp(m_hWnd, m_settings.HelpPath, m_settings.HelpTopicSettings);
}

// Lets the user pick a folder and puts it into both `folder` and the edit field; cancelling leaves
// both as they were.
void CSettingsDlg::Browse(CString& folder, int edit) {
  const std::string title = String(kSelectFolderString);
  BROWSEINFO bi;
  bi.hwndOwner = m_hWnd;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST list = SHBrowseForFolder(&bi);
  if (!list) return;
  IShellFolder* desktop = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
    STRRET name;
    if (SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name))) {
      // The shell chooses the form of its answer: text inside the structure, or an allocated wide
      // string that must be converted and then freed here.
      if (name.uType == STRRET_CSTR) {
        folder = name.cStr;
        SetDlgItemText(edit, folder);
      } else if (name.uType == STRRET_WSTR && name.pOleStr) {
        std::string text = platform::text::utf16_to_utf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(name.pOleStr)));
        if (text.size() > kMaxFolderBytes) text.resize(kMaxFolderBytes);
        CoTaskMemFree(name.pOleStr);
        folder = text.c_str();
        SetDlgItemText(edit, folder);
      }
    }
    desktop->Release();
  }
  // The item list came from the shell's allocator and goes back to it, after the name has been
  // taken from it and whether or not that worked.
  IMalloc* shellAllocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&shellAllocator)) && shellAllocator) {
    shellAllocator->Free(list);
    shellAllocator->Release();
  }
}

// Changes only the dialog's copies, so Cancel in the dialog still discards the defaults. The
// picture folder is taken over before the image folder is looked up.
void CSettingsDlg::ReturnToDefault() {
  if (MessageBox(String(kReturnToDefaultString).c_str(), nullptr, MB_OKCANCEL) != IDOK) return;
  CString picture, image;
  if (!ReadInstalledFolder(kPictureSection, picture)) {
    MessageBox(String(kNoFolderString).c_str(), nullptr, MB_OK);
    return;
  }
  m_pictureFolder = picture;
  SetDlgItemText(kSettingsPictureEdit, m_pictureFolder);
  if (!ReadInstalledFolder(kImageSection, image)) {
    MessageBox(String(kNoFolderString).c_str(), nullptr, MB_OK);
    return;
  }
  m_imageFolder = image;
  SetDlgItemText(kSettingsImageEdit, m_imageFolder);
}

void CSettingsDlg::RecordingControl() {
  // the settings store already pairs the program with its option ("SNDVOL32.EXE" with
  // "/RECORD" when no program is stored)
  ShellExecuteA(m_hWnd, nullptr, m_settings.RecControl, m_settings.RecControlOption, nullptr,
                SW_SHOWNORMAL);
}

// `run` shows the dialog and returns its answer; anything but IDOK leaves the settings of that
// round untouched. The loop repeats only when a folder could not be opened and the user agrees to
// choose again.
void RunSettings(CWnd* owner, Settings& settings, ISettingsHost& host, int& settingsOpen,
                 const std::function<INT_PTR(CSettingsDlg&)>& run) {
  // These outlive each dialog, so a repeated round opens with the folders just chosen.
  CString picture = settings.PictureFolder, image = settings.ImageFolder;
  for (;;) {
    CSettingsDlg dlg(settings, owner);
    dlg.m_pictureFolder = picture;
    dlg.m_imageFolder = image;
    settingsOpen = 1;
    const INT_PTR answer = run(dlg);
    settingsOpen = 0;
    if (answer != IDOK) return;
    picture = dlg.m_pictureFolder;
    image = dlg.m_imageFolder;
    int ok = 1;
    if (picture != settings.PictureFolder) {
      settings.PictureFolder = picture;
      // Rendering stops before the host reopens a folder, and an unchanged folder is not reopened.
      // With neither changed, ok stays 1 and the folders are simply stored again.
      host.StopRender();
      ok = host.OpenPictureFolder(picture);
    }
    if (image != settings.ImageFolder) {
      settings.ImageFolder = image;
      host.StopRender();
      // The result is fetched before it is combined, so the image folder is opened even when the
      // picture folder has failed; one failure is enough to make ok 0.
      const int r = host.OpenImageFolder(image);
      ok = ok && r;
    }
    if (ok) {
      WriteFolders(settings.PictureFolder, settings.ImageFolder);
      host.StartRender();
      return;
    }
    const std::string question = String(kNoPictureString);
    const int again = owner ? owner->MessageBox(question.c_str(), nullptr, MB_OKCANCEL)
                            : ::MessageBox(nullptr, question.c_str(), nullptr, MB_OKCANCEL);
    // Reaching this point means a folder was reopened and rendering stopped, so it starts again
    // whatever the answer.
    host.StartRender();
    if (again != IDOK) return;
  }
}

// Topic 0 opens the help file at its default page, other values open that context number; without
// a help path nothing happens.
void ShowHelp(HWND owner, const CString& helpPath, DWORD topic) {
  if (helpPath.IsEmpty()) return;
  if (topic)
    HtmlHelp(owner, helpPath, HH_HELP_CONTEXT, topic);
  else
    HtmlHelp(owner, helpPath, HH_DISPLAY_TOPIC, 0);
}

// Looks for a mode of the given size at the screen's present colour depth: asked for 640 by 480 on
// a 16-bit screen, it passes over 640 by 480 at 8 bits. Without a match the display stays as it is
// and Restore has nothing to undo.
void CDisplayModeSwitcher::Switch(DWORD width, DWORD height) {
  HDC screen = ::GetDC(nullptr);
  const DWORD depth = DWORD(::GetDeviceCaps(screen, BITSPIXEL));
  ::ReleaseDC(nullptr, screen);
  // The stored mode must be read first, because CDS_UPDATEREGISTRY below overwrites it.
  if (!EnumDisplaySettings(nullptr, ENUM_REGISTRY_SETTINGS, &m_saved)) return;
  DEVMODE mode;
  for (DWORD i = 0; EnumDisplaySettings(nullptr, i, &mode); ++i) {
    if (mode.dmPelsWidth != width || mode.dmPelsHeight != height || mode.dmBitsPerPel != depth)
      continue;
    m_mode = mode;
    m_mode.dmPelsWidth = width;
    m_mode.dmPelsHeight = height;
    m_mode.dmBitsPerPel = depth;
    // Only the fields flagged here take part in the change, so the refresh rate is not requested.
    m_mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    ChangeDisplaySettings(&m_mode, CDS_RESET | CDS_UPDATEREGISTRY);
    Sleep(1000);
    m_changed = true;
    return;
  }
}

// Does nothing unless a Switch went through; the flag is cleared first, so a second call is
// harmless. The saved mode is written back to the registry too, and the calling thread is held for
// a second.
void CDisplayModeSwitcher::Restore() {
  if (!m_changed) return;
  m_changed = false;
  ChangeDisplaySettings(&m_saved, CDS_RESET | CDS_UPDATEREGISTRY);
  Sleep(1000);
}

}  // namespace auralight
