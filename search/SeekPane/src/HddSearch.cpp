// The hard-disk search: the HDD Search dialog with its five folders, the walk through a
// folder tree and the probe of every file found.
#include <sys/stat.h>

#include "Dialogs.h"
#include "SeekPaneDlg.h"
#include "identify/ClipProbe.h"
#include "platform/common_dialogs.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell/files.h"
#include "platform/shell_folder.h"
#include "platform/text.h"
#include "resource.h"
#include "rows.h"

namespace seekpane {

namespace {

// The longest folder path, in bytes, read from or written to the registry. The read buffer has one
// byte more for the terminating zero.
constexpr size_t kMaxFolder = 260;

// The folder browser's callback: selects the folder offered first when it opens and shows
// the selected path as its status text.
int BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM) {
  // The browser window has to exist before a folder can be selected in it, so this waits for the
  // initialized message. TRUE says that the last argument is a path string and not an item list.
  if (msg == BFFM_INITIALIZED) {
    ::SendMessage(hwnd, BFFM_SETSELECTIONA, TRUE,
                  reinterpret_cast<LPARAM>(G().hddCurrentFolder.c_str()));
  } else if (msg == BFFM_SELCHANGED) {
    // Here lParam is the item list of the new selection. Items without a file system path make the
    // conversion fail, and no text is sent for them.
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
      ::SendMessage(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHddSearchDlg, CDialog)
ON_BN_CLICKED(IDC_HDD_BROWSE, &CHddSearchDlg::OnBrowse)
ON_CBN_SELCHANGE(IDC_HDD_FOLDER, &CHddSearchDlg::OnFolderChosen)
END_MESSAGE_MAP()

CHddSearchDlg::CHddSearchDlg(CWnd* parent)
    : CDialog(kModule, IDD_HDD_SEARCH, parent ? parent->m_hWnd : nullptr) {}

// Fills slots 1 to 5 from the values SeekPaneDir1 to SeekPaneDir5; index 0 is unused so that slot
// and value numbers agree. A missing key, a missing value or one of another type leaves the slot
// empty.
void CHddSearchDlg::LoadFolders() {
  HKEY key = nullptr;
  const bool open =
      RegOpenKeyExA(HKEY_CURRENT_USER, kSeekPaneKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
  for (int i = 1; i <= 5; ++i) {
    m_slots[i].Empty();
    if (!open) continue;
    char text[kMaxFolder + 1] = {};
    // The size passed in leaves out the buffer's last byte. A stored string need not end in a
    // zero, and strnlen below stops at the size actually read.
    DWORD size = kMaxFolder, type = 0;
    const CString name = CString::Formatted("SeekPaneDir%d", i);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
      m_slots[i] = CString(text, strnlen(text, size));
  }
  if (open) RegCloseKey(key);
  // Slot 1 is the folder used last, because OnOK saves the chosen folder first. The default search
  // path stands in until there is one.
  G().hddCurrentFolder = !m_slots[1].IsEmpty() ? m_slots[1] : G().defaultSearchPath;
}

BOOL CHddSearchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  m_formats.SubclassDlgItem(IDC_HDD_FORMAT, this);
  m_folders.SubclassDlgItem(IDC_HDD_FOLDER, this);
  // The formats are added in the order of their numbers, so that the combo box index is the format
  // number TakeFormat stores. This holds only while the box does not sort its items.
  for (int i = 0; i < kHddFormats; ++i) m_formats.AddString(LoadText(IDS_HDD_FORMAT_0 + i));
  LoadFolders();
  m_folders.ResetContent();
  // hddCurrentFolder stands for slot 1 here, so the loop below starts at 2; starting at 1 would
  // list that folder twice.
  if (!G().hddCurrentFolder.IsEmpty()) m_folders.AddString(G().hddCurrentFolder);
  for (int i = 2; i <= 5; ++i)
    if (!m_slots[i].IsEmpty()) m_folders.AddString(m_slots[i]);
  m_formats.SetCurSel(0);
  m_folders.SetCurSel(0);
  return TRUE;
}

void CHddSearchDlg::TakeFormat() {
  // GetCurSel gives -1 when nothing is selected, which is turned into format 0 so that the text
  // can still be read.
  m_format = std::max(0, m_formats.GetCurSel());
  m_formats.GetLBText(m_format, m_formatText);
}

void CHddSearchDlg::SelectFolder(const CString& path) {
  // The comparison ignores case, so "C:\Music" finds an existing "c:\music" instead of adding a
  // second item. A folder found keeps its place in the list; a new one goes to the top.
  int found = -1;
  for (int i = 0; i < m_folders.GetCount() && found < 0; ++i) {
    CString item;
    m_folders.GetLBText(i, item);
    if (platform::text::compare_mb_nocase(item, path) == 0) found = i;
  }
  if (found < 0) found = m_folders.InsertString(0, path);
  m_folders.SetCurSel(found);
  m_folder = path;
  G().hddCurrentFolder = path;
  TakeFormat();
}

void CHddSearchDlg::OnBrowse() {
  BROWSEINFOA info{};
  info.hwndOwner = m_hWnd;
  info.lpszTitle = "";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  // A null list means that the user cancelled, and the dialog stays as it was.
  if (!list) return;
  char path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListA(list, path);
  IMalloc* malloc = nullptr;
  // The shell allocated the item list, so it has to be freed with the shell's allocator. This is
  // done after the path has been taken from it, whether or not that worked.
  if (SUCCEEDED(SHGetMalloc(&malloc)) && malloc) {
    malloc->Free(list);
    malloc->Release();
  }
  if (ok && path[0]) SelectFolder(path);
}

void CHddSearchDlg::OnFolderChosen() {
  const int sel = m_folders.GetCurSel();
  // Moves the chosen folder to the top: from A, B, C, choosing C gives C, A, B. The text is read
  // before the item is deleted, and the selection is set again because deleting the selected item
  // clears it.
  if (sel < 0) return;
  CString text;
  m_folders.GetLBText(sel, text);
  m_folders.DeleteString(sel);
  m_folders.InsertString(0, text);
  m_folders.SetCurSel(0);
  m_folder = text;
  G().hddCurrentFolder = text;
  TakeFormat();
}

void CHddSearchDlg::OnOK() {
  CString text;
  const int sel = m_folders.GetCurSel();
  // Without a selected item the text in the edit field is taken, which lets the user type a folder
  // that is not in the list.
  if (sel >= 0) {
    m_folders.GetLBText(sel, text);
  } else {
    m_folders.GetWindowText(text);
  }
  m_folder = text;
  G().hddCurrentFolder = text;
  TakeFormat();
  // The list as it stands, the chosen folder first, at most five, no case duplicates.
  std::vector<CString> items;
  for (int i = 0; i < m_folders.GetCount(); ++i) {
    CString item;
    m_folders.GetLBText(i, item);
    items.push_back(item);
  }
  // With an empty text there is nothing to put first, and the list is saved in its present order.
  if (!text.IsEmpty()) items = PutFolderFirst(items, text);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSeekPaneKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    // Registry names count from 1 and items from 0, so items[0], the chosen folder, becomes
    // SeekPaneDir1, which LoadFolders offers first next time.
    for (size_t i = 0; i < items.size() && i < 5; ++i) {
      const CString name = CString::Formatted("SeekPaneDir%zu", i + 1);
      const std::string value = platform::text::cut_cp932(items[i], kMaxFolder);
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(key);
  }
  EndDialog(IDOK);
}

// ---- The search ------------------------------------------------------------------------

void CSeekPaneDlg::RunHddSearchDialog() {
  CHddSearchDlg dlg(this);
  BeginModal();
  const INT_PTR result = dlg.DoModal();
  EndModal();
  if (result != IDOK) return;
  // The folder and the format's text are stored first because RunHddSearch reads them from the
  // members; only the format number is passed to it.
  m_hddFolder = dlg.m_folder;
  m_hddFormatText = dlg.m_formatText;
  RunHddSearch(dlg.m_format);
}

void CSeekPaneDlg::RunHddSearch(int format) {
  // Drawing is off while rows are added and probed, which would otherwise repaint the list for
  // each change; it is turned on again at the end.
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  CWaitCursor wait;
  const CString folder = SearchRoot(m_hddFolder);
  int number = 1;
  // Device and inode number together identify a folder whatever path led to it. One set is shared
  // by the whole walk.
  std::set<std::pair<uint64_t, uint64_t>> visited;
  SearchFolder(folder, format, &number, 0, visited);
  // The walk collects the paths first, and the probe then fills in format and length from the path
  // in column 1. A file the probe can't read keeps its row, with these columns blank.
  for (int row = 0; row < m_listContents.GetItemCount(); ++row) {
    CClipProbe probe;
    probe.Init(m_listContents.GetItemText(row, 1));
    CString name;
    if (probe.GetFormat(name)) m_listContents.SetItemText(row, 2, name);
    double seconds = 0;
    if (probe.GetLength(&seconds)) m_listContents.SetItemText(row, 3, FileTimeText(seconds));
    m_listContents.SetItemData(row, kHddFile);
  }
  // number is the number for the next row, starting at 1, so it is above 1 exactly when at least
  // one file was found. Without a find there is no summary row.
  if (number > 1)
    OneRowSummary(CString::Formatted("%s : %s", folder.c_str(), m_hddFormatText.c_str()));
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
  m_listContents.Invalidate();
}

// The walk: every folder below (but never one already walked, such as a link back up the
// tree, and no deeper than kMaxFolderDepth), every file of the format's group.
void CSeekPaneDlg::SearchFolder(const CString& folder, int format, int* number, int depth,
                                std::set<std::pair<uint64_t, uint64_t>>& visited) {
  if (depth > kMaxFolderDepth) return;
  // An empty folder stands for the root, for which the search pattern below comes out as "\*.*".
  // If the path can't be converted or stat fails, the folder is still searched, with the depth
  // limit alone to end the walk.
  if (const auto native = platform::path::to_native(folder.IsEmpty() ? "\\" : folder.c_str())) {
    struct stat st {};
    if (::stat(native->c_str(), &st) == 0 &&
        !visited.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)})
             .second)
      return;
  }
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(CString::Formatted("%s%s", folder.c_str(), "\\*.*"), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const CString name = data.cFileName;
    const CString path = CString::Formatted("%s\\%s", folder.c_str(), name.c_str());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // "." and ".." name this folder and its parent and are not entered. A subfolder is walked at
      // the point where it is found, so its files come between those of this folder.
      if (name != "." && name != "..") SearchFolder(path, format, number, depth + 1, visited);
    } else if (MatchesFormat(name.c_str(), format)) {
      // The counter is shared through the pointer, so row numbers run on without gaps across all
      // folders.
      AddContentsRow((*number)++, path, "", "", "", kHddFile);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

}  // namespace seekpane
