// The common dialogs: answered by the test answerers, and driven as a user drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/taskmem.h"
#include "platform/common_dialogs.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/input.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/shell_folder.h"
#include "platform/ui.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using platform::ui::user_click;
using platform::ui::user_select;
using platform::ui::user_type;

namespace {

// Drive D: holds Music (a.mp3, b.mp3, notes.txt, Live/, .hidden) and Docs.
class CommonDialogs : public ::testing::Test {
 protected:
  // Builds real files in a temporary folder and maps it as drive D:, so the dialogs list actual
  // directory contents. The current directory and the recorded message boxes outlive a single
  // test, so both are reset here.
  void SetUp() override {
    root_ = testkit::make_temp_dir("dialogs");
    for (const char* f : {"Music/a.mp3", "Music/b.mp3", "Music/notes.txt", "Music/.hidden.mp3"}) {
      // The parent folder has to exist first, because an ofstream does not create directories.
      fs::create_directories((root_ / f).parent_path());
      std::ofstream(root_ / f) << "x";
    }
    fs::create_directories(root_ / "Music" / "Live");
    fs::create_directories(root_ / "Docs");
    ASSERT_TRUE(platform::path::set_drive('D', root_));
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    platform::ui::clear_message_box_calls();
  }
  // The answerers, observer and hook are global and many capture a test's locals by reference, so
  // they must be cleared before the next test can trigger them.
  void TearDown() override {
    platform::dialogs::set_file_dialog_answerer(nullptr);
    platform::dialogs::set_folder_browser_answerer(nullptr);
    platform::dialogs::set_color_dialog_answerer(nullptr);
    platform::dialogs::set_font_dialog_answerer(nullptr);
    platform::dialogs::set_dialog_observer(nullptr);
    platform::ui::set_message_box_hook(nullptr);
    // With an error code remove_all reports failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

std::string text(HWND h) {
  char buf[512];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// LB_GETTEXT takes no buffer size, so this relies on each item being shorter than MAX_PATH.
std::vector<std::string> items(HWND list) {
  std::vector<std::string> out;
  const auto n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[MAX_PATH];
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.emplace_back(buf);
  }
  return out;
}

// The whole text must match, ignoring case, not just a prefix; LB_ERR (-1) comes back when there
// is no such item.
int find_item(HWND list, const char* name) {
  return static_cast<int>(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(name)));
}

// How a program reads a multi-select answer: the folder, then each name; one path alone.
std::vector<std::string> chosen_paths(const OPENFILENAME& ofn) {
  std::vector<std::string> out;
  const char* p = ofn.lpstrFile;
  const std::string first = p;
  // For a single path the offset points inside the first string: "D:\\Music\\notes.txt" has 18
  // characters and offset 9. For a list it points past the first zero: "D:\\Music" has 8
  // characters and the offset is again 9.
  if (ofn.nFileOffset <= first.size()) return {first};
  // Each step skips one name and its zero; the empty string after the last name ends the loop.
  for (p += first.size() + 1; *p; p += std::strlen(p) + 1) out.push_back(first + "\\" + p);
  return out;
}

// Painting can post further messages, so the queue is drained as well; the cap of 1000 keeps a
// window that goes on posting from hanging the test.
void paint_now(HWND dlg) {
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG m;
  for (int n = 0; n < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
}

void expect_golden(HWND dlg, const char* name) {
  paint_now(dlg);
  platform::gdi::Surface shot;
  // A failed ASSERT leaves this helper only, and the test that called it carries on.
  ASSERT_TRUE(platform::ui::capture_window(dlg, shot));
  testkit::expect_golden(shot, fs::path(ZENTARO_DIALOGS_GOLDENS) / (std::string(name) + ".png"));
}

// Names and patterns alternate, each ended by a zero. The literal's own terminator follows the
// last written zero and forms the empty string that closes the list.
constexpr char kMediaFilter[] =
    "Movie files (*.mpg)\0*.mpg;*.avi\0Sound files\0 *.mp3 ; *.wav \0All files\0*.*\0";

// ---- File open and save ---------------------------------------------------------------

TEST_F(CommonDialogs, AnsweredMultiSelectComesBackAsFolderThenNamesInTheCallersBuffer) {
  platform::dialogs::FileDialogCall seen;
  platform::dialogs::set_file_dialog_answerer([&](const platform::dialogs::FileDialogCall& call) {
    seen = call;
    return platform::dialogs::FileDialogAnswer{"D:\\Music", {"a.mp3", "b.mp3"}, 2};
  });
  // The filler byte is not zero, so any zero found after the names must have been written by the
  // call.
  std::vector<char> buffer(20480, '\x7F');
  buffer[0] = '\0';
  OPENFILENAME ofn;
  ofn.lpstrFilter = kMediaFilter;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  const char want[] = "D:\\Music\0a.mp3\0b.mp3\0";
  // want includes the literal's own terminator: 8 + 1 + 5 + 1 + 5 + 1 + 1 = 22 bytes, so the
  // comparison also covers the double zero at the end.
  EXPECT_EQ(std::string(buffer.data(), sizeof want), std::string(want, sizeof want));
  // The first name starts just after the 8 characters of "D:\\Music" and their zero.
  EXPECT_EQ(ofn.nFileOffset, 9);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(chosen_paths(ofn), (std::vector<std::string>{"D:\\Music\\a.mp3", "D:\\Music\\b.mp3"}));
  // what the answerer was asked: the filter pairs trimmed, the current folder
  ASSERT_EQ(seen.filters.size(), 3u);
  EXPECT_EQ(seen.filters[1], (std::pair<std::string, std::string>{"Sound files", "*.mp3 ; *.wav"}));
  EXPECT_EQ(seen.folder, "D:\\");
  EXPECT_FALSE(seen.save);
  // the folder of the choice became the current directory
  char cwd[MAX_PATH];
  // OFN_NOCHANGEDIR was not given, so the call was free to move the current directory.
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_STREQ(cwd, "D:\\Music");
}

TEST_F(CommonDialogs, AnswersMeetTheBufferTheDefaultExtensionAndTheFlags) {
  // For a case that fails, buffer holds the expected size as one byte. "D:\\Docs\\x.y" needs 11
  // characters and a zero, 12 in all, so 11 is one short and 0x0c is wanted. The list of "a" and
  // "b" needs 7 + 1 + 1 + 1 + 1 + 1 and a closing zero, 13 in all, so 12 is too small and 0x0d is
  // wanted.
  struct Case {
    const char* what;
    DWORD flags;
    const char* def_ext;
    std::vector<std::string> names;
    DWORD size;
    bool ok;
    std::string buffer;  // the bytes wanted (up to the first zero and one more for lists)
    DWORD error;
  } cases[] = {
      {"a typed name gets the default extension",
       OFN_NOCHANGEDIR,
       "txt",
       {"report"},
       64,
       true,
       "D:\\Docs\\report.txt",
       0},
      {"a name with an extension keeps it",
       OFN_NOCHANGEDIR,
       "txt",
       {"a.b"},
       64,
       true,
       "D:\\Docs\\a.b",
       0},
      {"exactly fitting", OFN_NOCHANGEDIR, nullptr, {"x.y"}, 12, true, "D:\\Docs\\x.y", 0},
      {"one byte short",
       OFN_NOCHANGEDIR,
       nullptr,
       {"x.y"},
       11,
       false,
       "\x0c",
       FNERR_BUFFERTOOSMALL},
      {"a list one byte short",
       OFN_NOCHANGEDIR | OFN_ALLOWMULTISELECT,
       nullptr,
       {"a", "b"},
       12,
       false,
       "\x0d",
       FNERR_BUFFERTOOSMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::dialogs::set_file_dialog_answerer([&](const platform::dialogs::FileDialogCall&) {
      return platform::dialogs::FileDialogAnswer{"D:\\Docs", c.names, 0};
    });
    // The buffer is allocated at exactly the size under test, so the size passed in never exceeds
    // the memory behind it.
    std::vector<char> buffer(c.size, '\x7F');
    buffer[0] = '\0';
    OPENFILENAME ofn;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = c.size;
    ofn.lpstrDefExt = c.def_ext;
    ofn.Flags = c.flags;
    EXPECT_EQ(GetSaveFileName(&ofn), c.ok ? TRUE : FALSE);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    if (c.ok) {
      EXPECT_EQ(std::string(buffer.data()), c.buffer);
      // The name begins at 8, after "D:\\Docs\\", whatever its length.
      EXPECT_EQ(ofn.nFileOffset, 8);
    } else {
      // On failure the first two bytes of the buffer carry the needed size, low byte first.
      EXPECT_EQ(
          static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8),
          static_cast<unsigned char>(c.buffer[0]));
    }
  }
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_STREQ(cwd, "D:\\");  // OFN_NOCHANGEDIR

  // no buffer at all, or none to speak of: refused before anything is shown
  bool asked = false;
  // The flag proves that the refusals below come before the answerer is asked at all.
  platform::dialogs::set_file_dialog_answerer([&](const platform::dialogs::FileDialogCall&) {
    asked = true;
    return std::nullopt;
  });
  char one[1] = {'\0'};
  OPENFILENAME ofn;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  // A valid pointer with a size of 0 has to fail in the same way as a null pointer.
  ofn.lpstrFile = one;
  ofn.nMaxFile = 0;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_FALSE(asked);
}

TEST_F(CommonDialogs, AUserCtrlClicksTwoFilesAndOpensThem) {
  std::vector<std::string> shown_files, shown_folders;
  std::string folder_text;
  // The observer runs inside GetOpenFileName, while the dialog is up. What it sees is stored in
  // locals and compared after the call returns.
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    HWND files = GetDlgItem(dlg, lst1);
    HWND folders = GetDlgItem(dlg, lst2);
    // it opens in the initial folder; the filter is the second (sounds)
    folder_text = text(GetDlgItem(dlg, stc1));
    shown_files = items(files);
    shown_folders = items(folders);
    expect_golden(dlg, "file_open");
    // The second selection adds to the first, and the edit field then holds both names in quotes.
    user_select(files, find_item(files, "a.mp3"));
    user_select(files, find_item(files, "b.mp3"));
    EXPECT_EQ(text(GetDlgItem(dlg, edt1)), "\"a.mp3\" \"b.mp3\"");
    user_click(GetDlgItem(dlg, IDOK));
  });
  std::vector<char> buffer(20480);
  OPENFILENAME ofn;
  ofn.lpstrFilter = kMediaFilter;
  // Filter indexes count from 1, so 2 is the sound filter of kMediaFilter.
  ofn.nFilterIndex = 2;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  // Given in lower case, the folder still comes back as "D:\\Music", the way it is spelt on disk.
  ofn.lpstrInitialDir = "d:\\music";
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(folder_text, "D:\\Music");
  EXPECT_EQ(shown_files,
            (std::vector<std::string>{"a.mp3", "b.mp3"}));  // not notes.txt, not hidden ones
  EXPECT_EQ(shown_folders, (std::vector<std::string>{"..", "Live"}));
  const char want[] = "D:\\Music\0a.mp3\0b.mp3\0";
  EXPECT_EQ(std::string(buffer.data(), sizeof want), std::string(want, sizeof want));
  EXPECT_EQ(chosen_paths(ofn).size(), 2u);
}

TEST_F(CommonDialogs,
       TheUserMovesBetweenFoldersAndDrivesAndAPathOutsideEveryDriveOpensTheCurrentFolder) {
  std::vector<std::string> seen;
  // The folder label is recorded at the start and after each move, so seen is the route taken: the
  // drive root, Music, and the root again.
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    seen.push_back(text(GetDlgItem(dlg, stc1)));
    HWND folders = GetDlgItem(dlg, lst2);
    user_select(folders, find_item(folders, "Music"));
    seen.push_back(text(GetDlgItem(dlg, stc1)));
    user_select(GetDlgItem(dlg, lst2), find_item(folders, ".."));
    seen.push_back(text(GetDlgItem(dlg, stc1)));
    // a typed pattern lists what it matches; a typed sub-path is taken as it is
    user_type(GetDlgItem(dlg, edt1), "Music\\notes.txt");
    user_click(GetDlgItem(dlg, IDOK));
  });
  char buffer[MAX_PATH] = "";
  OPENFILENAME ofn;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  // No drive Q: is set up in this fixture, so the dialog must open in the current directory,
  // "D:\\", set by SetUp.
  ofn.lpstrInitialDir = "Q:\\nowhere";
  ofn.Flags = OFN_FILEMUSTEXIST;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(seen, (std::vector<std::string>{"D:\\", "D:\\Music", "D:\\"}));
  EXPECT_STREQ(buffer, "D:\\Music\\notes.txt");
  EXPECT_EQ(ofn.nFileOffset, 9);
  // The name starts at 9 and its dot is at 14, so the extension begins at 15.
  EXPECT_EQ(ofn.nFileExtension, 15);
}

TEST_F(CommonDialogs, SaveAsksBeforeReplacingAndOpenRefusesAMissingFile) {
  // Each message box takes the next answer from the front, so there must be one entry for each box
  // shown.
  std::vector<int> answers = {IDNO, IDYES};
  platform::ui::set_message_box_hook([&](const platform::ui::MessageBoxCall&) {
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, chx1)));  // read-only box hidden
    // The default extension turns this into "notes.txt", which exists in Music and so brings up
    // the question.
    user_type(GetDlgItem(dlg, edt1), "notes");
    user_click(GetDlgItem(dlg, IDOK));  // "No": the dialog stays
    EXPECT_TRUE(IsWindow(dlg));
    user_click(GetDlgItem(dlg, IDOK));  // "Yes"
  });
  // A path ending in a backslash gives the starting folder without a file name.
  char buffer[MAX_PATH] = "D:\\Music\\";
  OPENFILENAME ofn;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrDefExt = "txt";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_STREQ(buffer, "D:\\Music\\notes.txt");
  auto calls = platform::ui::message_box_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].text.find("D:\\Music\\notes.txt already exists."), std::string::npos);
  EXPECT_EQ(calls[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));

  platform::ui::clear_message_box_calls();
  // The earlier hook has used up its answers, so it is replaced before another box can appear.
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    user_type(GetDlgItem(dlg, edt1), "missing.mp3");
    user_click(GetDlgItem(dlg, IDOK));
    EXPECT_TRUE(IsWindow(dlg));
    // The refused name left the dialog open, so Cancel is needed to end the modal call.
    user_click(GetDlgItem(dlg, IDCANCEL));
  });
  // The buffer still holds the saved path, which would otherwise be taken as the initial name.
  buffer[0] = '\0';
  ofn.Flags = OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled, not failed
  ASSERT_EQ(platform::ui::message_box_calls().size(), 1u);
  EXPECT_NE(platform::ui::message_box_calls()[0].text.find("File not found"), std::string::npos);
}

// ---- The folder browser ----------------------------------------------------------------

struct BrowseLog {
  std::vector<std::string> changes;
  const char* initial = nullptr;
};

int browse_callback(HWND hwnd, UINT msg, LPARAM l, LPARAM data) {
  auto* log = reinterpret_cast<BrowseLog*>(data);
  if (msg == BFFM_INITIALIZED) {
    // TRUE says that the last argument is a path string and not an id list. The message changes
    // the selection at once, so this callback is entered again with BFFM_SELCHANGED before the
    // SendMessage returns.
    SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(log->initial));
  } else if (msg == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    // At the desktop level the browser passes a null id list, for which this call fails, and that
    // is how the desktop is told from a folder.
    const bool fs_folder = SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(l), path);
    log->changes.push_back(fs_folder ? path : "<desktop>");
    SendMessage(hwnd, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(fs_folder ? path : ""));
  }
  return 0;
}

TEST_F(CommonDialogs, TheFolderBrowserSelectsTheInitialPathAndReportsEveryChange) {
  BrowseLog log;
  log.initial = "D:\\Music";
  std::string status;
  // Starts as true so that the later EXPECT_FALSE also fails if the observer never gets that far.
  bool ok_at_desktop = true;
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    HWND list = GetDlgItem(dlg, lst1);
    // The callback has already selected and opened Music by now, so the list shows its contents
    // and not the drives.
    EXPECT_EQ(items(list), (std::vector<std::string>{"..", "Live"}));
    expect_golden(dlg, "folder_browser");
    // a click chooses a folder, a double click goes into it
    auto open = [&](const char* item) {
      // The selection comes first because the double-click handler acts on the list's current
      // item. It already reports the change; the double click then opens the same folder without a
      // second report.
      user_select(list, find_item(list, item));
      SendMessage(dlg, WM_COMMAND, MAKEWPARAM(lst1, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    };
    open("..");
    open("..");  // above the drives: the desktop
    // OK must be off here, because the desktop above the drives is not a file-system folder.
    ok_at_desktop = IsWindowEnabled(GetDlgItem(dlg, IDOK));
    open("D:\\");
    open("Music");
    // A single click selects Live without opening it.
    user_select(list, find_item(list, "Live"));
    EXPECT_EQ(items(list), (std::vector<std::string>{"..", "Live"}));  // still the folder shown
    status = text(GetDlgItem(dlg, stc2));
    user_click(GetDlgItem(dlg, IDOK));
  });
  char name[MAX_PATH] = "";
  BROWSEINFO bi;
  bi.pszDisplayName = name;
  bi.lpszTitle = "Select the folder.";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = browse_callback;
  bi.lParam = reinterpret_cast<LPARAM>(&log);
  LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
  ASSERT_NE(chosen, nullptr);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDList(chosen, path));
  // The id list belongs to the caller and is task memory, so it is freed here once its path has
  // been read.
  CoTaskMemFree(chosen);
  EXPECT_STREQ(path, "D:\\Music\\Live");
  EXPECT_STREQ(name, "Live");
  EXPECT_EQ(status, "D:\\Music\\Live");
  EXPECT_FALSE(ok_at_desktop);
  // There is one entry for each real change: the initial path, two steps up, two steps down, and
  // the click on Live. Opening an already selected folder adds none.
  EXPECT_EQ(log.changes, (std::vector<std::string>{"D:\\Music", "D:\\", "<desktop>", "D:\\",
                                                   "D:\\Music", "D:\\Music\\Live"}));
}

TEST_F(CommonDialogs, AFolderBrowserWithARootStaysInsideIt) {
  // "D:\\Musical" begins with the same characters as the root "D:\\Music", so a plain prefix
  // comparison would wrongly let it through.
  fs::create_directories(root_ / "Musical");
  std::vector<std::string> shown;
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    // These are a sibling sharing the prefix, an unrelated sibling and the root's parent; all must
    // leave the selection alone.
    for (const char* outside : {"D:\\Musical", "D:\\Docs", "D:\\"})
      SendMessage(dlg, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(outside));
    shown = items(GetDlgItem(dlg, lst1));  // no way up from the root
    SendMessage(dlg, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>("D:\\Music\\Live"));
    user_click(GetDlgItem(dlg, IDOK));
  });
  LPITEMIDLIST root = ILCreateFromPath("D:\\Music");
  ASSERT_NE(root, nullptr);
  BROWSEINFO bi;
  bi.pidlRoot = root;
  LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
  // BROWSEINFO holds only the pointer, so the root is freed after the browser has returned.
  ILFree(root);
  ASSERT_NE(chosen, nullptr);
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDList(chosen, path));
  ILFree(chosen);
  // "Live" stands alone, without "..", which also shows that none of the three outside paths was
  // opened.
  EXPECT_EQ(shown, std::vector<std::string>{"Live"});
  EXPECT_STREQ(path, "D:\\Music\\Live");
}

TEST_F(CommonDialogs, AnsweredFolderBrowserGivesAnIdListAndRefusesAPathOutsideEveryDrive) {
  // In lower case on purpose of the check below: the id list must give the path as it is spelt on
  // disk.
  std::string answer = "d:\\music\\live";
  platform::dialogs::FolderBrowserCall seen;
  platform::dialogs::set_folder_browser_answerer(
      [&](const platform::dialogs::FolderBrowserCall& call) {
        seen = call;
        return std::optional<std::string>(answer);
      });
  BROWSEINFO bi;
  bi.lpszTitle = "Select of folder";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST id = SHBrowseForFolder(&bi);
  ASSERT_NE(id, nullptr);
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDList(id, path));
  EXPECT_STREQ(path, "D:\\Music\\Live");
  EXPECT_EQ(seen.title, "Select of folder");

  // the desktop folder names it for parsing (its path) or for showing (its name); the
  // shell's allocator frees it
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // The same id list is asked for twice with different flags, once for the full path and once for
  // the last component.
  STRRET name;
  ASSERT_EQ(desktop->GetDisplayNameOf(id, SHGDN_FORPARSING, &name), S_OK);
  EXPECT_EQ(name.uType, STRRET_CSTR);
  EXPECT_STREQ(name.cStr, "D:\\Music\\Live");
  ASSERT_EQ(desktop->GetDisplayNameOf(id, SHGDN_NORMAL, &name), S_OK);
  EXPECT_STREQ(name.cStr, "Live");
  EXPECT_EQ(desktop->GetDisplayNameOf(nullptr, SHGDN_FORPARSING, &name), E_INVALIDARG);
  desktop->Release();
  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
  // Releases the id list through the shell's allocator, so id must not be used after this.
  malloc->Free(id);
  malloc->Release();

  // The answerer captures this string by reference, so the next call returns the new value. No id
  // list can be made for a drive that is not set up, hence the null result.
  answer = "Q:\\nowhere";
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
  // an empty list (the desktop) names no file-system folder
  const BYTE empty[2] = {0, 0};
  EXPECT_FALSE(SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(empty), path));
}

// ---- Colour ---------------------------------------------------------------------------

TEST_F(CommonDialogs, TheColourDialogPicksABasicColourAndAddsItToTheCallersCustomColours) {
  COLORREF custom[16] = {};
  // A marked entry away from the first slot shows whether adding a colour disturbs the others.
  custom[3] = RGB(1, 2, 3);
  bool basic_only = false;
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    RECT client;
    GetClientRect(dlg, &client);
    RECT units{0, 0, 148, 0};
    // Dialog units depend on the dialog's font, so the 148 units are converted to pixels before
    // being compared with the client width.
    MapDialogRect(dlg, &units);
    basic_only = client.right == units.right;
    expect_golden(dlg, "color_basic");
    user_click(GetDlgItem(dlg, 0x2D0 + 8));  // red
    user_click(GetDlgItem(dlg, 0x2CF));      // the full form
    // Red was picked before the form was extended, so its red part must already be in the field.
    EXPECT_EQ(GetDlgItemInt(dlg, 0x2C2, nullptr, FALSE), 255u);
    user_click(GetDlgItem(dlg, 0x2C8));  // into the first custom colour
    user_click(GetDlgItem(dlg, IDOK));
  });
  CHOOSECOLOR cc;
  cc.rgbResult = RGB(0, 128, 0);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_TRUE(basic_only);
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
  EXPECT_EQ(custom[0], RGB(255, 0, 0));
  EXPECT_EQ(custom[3], RGB(1, 2, 3));

  // Cancel leaves the caller's colour as it was
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    // Another colour is clicked first, so Cancel has a pending change to discard.
    user_click(GetDlgItem(dlg, 0x2D0));
    user_click(GetDlgItem(dlg, IDCANCEL));
  });
  EXPECT_FALSE(ChooseColor(&cc));
  // Still the red from the first run.
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // A missing custom colour array is refused with an error, unlike the cancel above, which leaves
  // the error at 0.
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(CommonDialogs, AnsweredColourDialogSeesTheInitialColourAndKeepsCustomColours) {
  COLORREF custom[16] = {};
  custom[0] = RGB(9, 9, 9);
  platform::dialogs::set_color_dialog_answerer([](const platform::dialogs::ColorDialogCall& call) {
    EXPECT_EQ(call.initial, RGB(10, 20, 30));
    EXPECT_EQ(call.custom[0], RGB(9, 9, 9));
    // Copies all 16 entries and changes one, so the array written back differs from the caller's
    // only in slot 1.
    std::vector<COLORREF> kept(call.custom, call.custom + 16);
    kept[1] = RGB(7, 7, 7);
    return std::optional<platform::dialogs::ColorDialogAnswer>({RGB(40, 50, 60), kept});
  });
  CHOOSECOLOR cc;
  cc.rgbResult = RGB(10, 20, 30);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(40, 50, 60));
  EXPECT_EQ(custom[1], RGB(7, 7, 7));
}

// ---- Font -----------------------------------------------------------------------------

TEST_F(CommonDialogs, AnsweredFontDialogGivesAScreenLogfont) {
  platform::dialogs::FontDialogCall seen;
  platform::dialogs::set_font_dialog_answerer([&](const platform::dialogs::FontDialogCall& call) {
    seen = call;
    return std::optional<platform::dialogs::FontDialogAnswer>(
        {"Arial", 12, FW_BOLD, true, true, false, RGB(0, 0, 255)});
  });
  // The height and face act as input first, and the same structure is then overwritten with the
  // answer.
  LOGFONT lf{};
  lf.lfHeight = 13;  // a cell height of 13 pixels: 10 points
  std::strcpy(lf.lfFaceName, "ＭＳ Ｐゴシック");
  lf.lfWeight = FW_BOLD;
  CHOOSEFONT cf;
  cf.lpLogFont = &lf;
  cf.Flags =
      CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;  // no effects: underline and colour are not taken
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(seen.face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(seen.point_size, 10);
  EXPECT_EQ(seen.weight, FW_BOLD);
  // At 96 dpi this is -16; the expected value holds only for a screen of that resolution.
  EXPECT_EQ(lf.lfHeight, -(12 * 96 / 72));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  // The answer carries effects and blue, but without CF_EFFECTS they are not copied, so the
  // underline and rgbColors both stay 0.
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, 0u);
}

TEST_F(CommonDialogs, AUserChoosesSizeAndStyleInTheFontDialog) {
  // Starts as true, so the check after the call also fails if the observer never ran.
  bool effects_shown = true;
  std::string face, size;
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    effects_shown =
        IsWindowVisible(GetDlgItem(dlg, grp1)) || IsWindowVisible(GetDlgItem(dlg, cmb4));
    face = text(GetDlgItem(dlg, cmb1));
    size = text(GetDlgItem(dlg, cmb3));
    expect_golden(dlg, "font");
    HWND sizes = GetDlgItem(dlg, cmb3);
    user_select(sizes,
                static_cast<int>(SendMessage(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>("12"))));
    // Index 2 in the style list, which is unsorted and keeps the order Regular, Italic, Bold, Bold
    // Italic.
    user_select(GetDlgItem(dlg, cmb2), 2);  // Bold
    user_click(GetDlgItem(dlg, IDOK));
  });
  LOGFONT lf{};
  // 13 x 72 / 96 is 9.75, which rounds to the "10" expected in the size field.
  lf.lfHeight = 13;
  std::strcpy(lf.lfFaceName, "ＭＳ Ｐゴシック");
  lf.lfCharSet = SHIFTJIS_CHARSET;
  CHOOSEFONT cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_NOVECTORFONTS | CF_FORCEFONTEXIST |
             CF_INITTOLOGFONTSTRUCT;
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_FALSE(effects_shown);
  EXPECT_EQ(face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(size, "10");
  EXPECT_EQ(lf.lfHeight, -16);  // 12 x 96 / 72
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  // Only size and style were touched, so the face and its character set must come back as they
  // went in.
  EXPECT_STREQ(lf.lfFaceName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(cf.iPointSize, 120);
}

}  // namespace
