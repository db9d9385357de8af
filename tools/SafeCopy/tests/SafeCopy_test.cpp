// SafeCopy: a backup restored gives back the very bytes; a backup missing one of its parts
// replaces nothing; a backup that fails part-way leaves the previous one whole; the
// program refuses to start beside the bar or beside itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SafeCopy.h"
#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/common_dialogs.h"
#include "platform/controls/input.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/shell_notify.h"
#include "platform/ui/paint.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"
#include "testkit/home.h"

// Runs the real sheet inside the test process and judges it by the bytes left on disk and the
// message boxes shown. The fixture installs the product, maps drive E: to a temporary folder and
// answers message boxes through a hook; the derived sheet posts itself a message that starts a
// test's steps once the modal loop runs. Settings, hooks and recorded calls are shared by the
// process, so tests clear the records before the part they check. One test spawns the built
// program instead, which is what needs the environment declared here.
extern char** environ;

namespace fs = std::filesystem;
using platform::ui::MessageBoxCall;

namespace {

// Reads in binary without skipping blanks. A file that cannot be opened gives an empty string, so
// a comparison of two results proves something only when one is known not to be empty.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Makes missing parent folders and replaces an existing file. The temporary stream closes at the
// end of the statement, so the bytes are on hand for whatever reads the file next.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}
fs::path native(const std::string& win) { return platform::path::to_native(win).value(); }

constexpr UINT kDrive = WM_APP + 1;

// The program's sheet, with the test's steps run once its loop runs.
class DrivenSheet : public safecopy::CBackupPropSheet {
 public:
  // The steps to run while the sheet is open; they must end by closing it, or DoModal does not
  // return.
  std::function<void(DrivenSheet&)> drive;

 protected:
  // The message is posted, not sent: it waits in the queue until initialization is over and the
  // modal loop takes it. Run directly from here, the steps would meet a sheet still being set up.
  BOOL OnInitDialog() override {
    BOOL r = CBackupPropSheet::OnInitDialog();
    PostMessage(kDrive);
    return r;
  }
  LRESULT OnDrive(WPARAM, LPARAM) {
    if (drive) drive(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// Naming the program's sheet as the base passes on messages not handled here, such as the help
// request, to its own map.
BEGIN_MESSAGE_MAP(DrivenSheet, safecopy::CBackupPropSheet)
ON_MESSAGE(kDrive, &DrivenSheet::OnDrive)
END_MESSAGE_MAP()

struct SafeCopyTest : testing::Test {
  void SetUp() override {
    // The installation comes first because it writes the settings read below, among them the paths
    // of the two databases.
    ASSERT_TRUE(install::install());
    e_ = testkit::make_temp_dir("drive-e");
    ASSERT_TRUE(platform::path::set_drive('E', e_));
    CSectionSettings database("database");
    CString content, stock;
    ASSERT_TRUE(database.ReadString("DatabaseFile", content));
    ASSERT_TRUE(database.ReadString("DatabaseFile2", stock));
    content_ = std::string(content);
    stock_ = std::string(stock);
    // Thumbnails are moved to drive E:, where the test decides exactly what the folder holds.
    ASSERT_TRUE(database.WriteString("ThumbFolder", "E:\\Pictures\\Thumb"));
    write(e_ / "Pictures/Thumb/1.bmp", "BM one");
    // The explicit length keeps the zero byte and what follows it; as a plain literal the string
    // would end after "BM". A copy that treated the file as text could lose those bytes.
    write(e_ / "Pictures/Thumb/2.bmp", std::string("BM\0two", 6));
    write(e_ / "Pictures/Thumb/readme.txt", "not a thumbnail");
    platform::ui::clear_message_box_calls();
    // The hook looks at the answer function at each call, so a test can set or change it later;
    // with none set, a box is answered with OK.
    platform::ui::set_message_box_hook(
        [this](const MessageBoxCall& c) { return answer ? answer(c) : IDOK; });
  }
  // The hook holds a pointer to this fixture and outlives it unless removed.
  void TearDown() override {
    platform::ui::set_message_box_hook(nullptr);
    platform::dialogs::set_folder_browser_answerer(nullptr);
  }

  // Runs the sheet: `page` 0 (backup) or 1 (restore) shown, its folder typed, OK pressed;
  // a sheet that stays open is cancelled. Answers whether OK closed it.
  bool run_page(int page, const std::string& folder) {
    DrivenSheet sheet;
    sheet.drive = [&](DrivenSheet& s) {
      ASSERT_TRUE(s.SetActivePage(page));
      // Fetched after the page is made active, because a property page's window is created when
      // the page is first shown.
      HWND p = s.GetActivePage()->m_hWnd;
      ::SetDlgItemText(p, page == 0 ? safecopy::IDC_BACKUP_FOLDER : safecopy::IDC_RESTORE_FOLDER,
                       folder.c_str());
      platform::ui::user_click(::GetDlgItem(s.m_hWnd, IDOK));
      // Reaches a sheet that OK left open.
      s.PostMessage(WM_COMMAND, IDCANCEL);
    };
    return sheet.DoModal() == IDOK;
  }

  // (text, caption) of every message box so far.
  static std::vector<std::pair<std::string, std::string>> shown() {
    // Comparing this whole list checks the order and number of the boxes as well as their words,
    // so an unexpected extra box fails a test.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& c : platform::ui::message_box_calls()) out.emplace_back(c.text, c.caption);
    return out;
  }

  fs::path e_;
  // Windows paths of the content and peripheral databases as the settings give them; they go
  // through native() before file access.
  std::string content_, stock_;
  std::function<int(const MessageBoxCall&)> answer;
};

TEST_F(SafeCopyTest, ABackupRestoredGivesBackTheSameBytesAndStartsTheConverter) {
  const std::string content = slurp(native(content_)), stock = slurp(native(stock_));
  // Guards the comparisons below: a missing database would read as empty and equal a missing copy.
  ASSERT_FALSE(content.empty());

  // Backup into a folder that does not exist yet: asked with its absolute form.
  ASSERT_TRUE(SetCurrentDirectoryA("E:\\"));
  EXPECT_TRUE(run_page(0, "Backups\\Mine"));
  EXPECT_EQ(
      shown(),
      (std::vector<std::pair<std::string, std::string>>{
          {"The specified folder does not exit.\nCreate a new folder E:\\Backups\\Mine and backup.",
           "Orvex Backup"},
          {"Backup is completed.", "Orvex Backup"}}));
  const fs::path b = e_ / "Backups/Mine";
  EXPECT_EQ(slurp(b / fs::path(native(content_)).filename()), content);
  EXPECT_EQ(slurp(b / fs::path(native(stock_)).filename()), stock);
  EXPECT_EQ(slurp(b / "Thumb/1.bmp"), "BM one");
  EXPECT_EQ(slurp(b / "Thumb/2.bmp"), std::string("BM\0two", 6));
  // Of the thumbnail folder just the bitmaps are taken.
  EXPECT_FALSE(fs::exists(b / "Thumb/readme.txt"));
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(b))
    entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries.size(), 3u) << "nothing but the two databases and the thumbnails";

  // A fresh catalogue: both databases overwritten, the thumbnails elsewhere and missing.
  write(native(content_), "empty");
  write(native(stock_), "empty");
  // The setting now names a folder that does not exist, so the restore has to follow the current
  // setting and make the folder, not go back to where the thumbnails came from.
  ASSERT_TRUE(
      CSectionSettings("database").WriteString("ThumbFolder", "E:\\Fresh\\Pictures\\Thumb"));
  // The converter, where the installation puts it ("path" holds blanks).
  CString path;
  ASSERT_TRUE(CSectionSettings("general").ReadString("path", path));
  const fs::path converter = native(std::string(path) + "\\CatalogSwitch.exe");
  write(converter, "#!/bin/sh\n");
  fs::permissions(converter, fs::perms::owner_exec, fs::perm_options::add);
  // Captures the request to start the converter, so its arguments can be checked after the
  // restore.
  platform::kernel::ScopedRecordingLauncher launched;

  // The bar runs when the restore is confirmed; Retry after it has ended goes on.
  HWND bar =
      CreateWindowEx(0, "#32770", "Orvex", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  // The program notices the bar through this stored window handle, so the handle has to belong to
  // a live window.
  ASSERT_TRUE(CSectionSettings("Orvex").WriteDword("hWnd", HandleToDword(bar)));
  answer = [](const MessageBoxCall& c) {
    if (c.text.starts_with("The current database")) {
      // The second button, Cancel, is the default, so a stray Enter does not replace the database.
      EXPECT_EQ(c.type, UINT(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
      return IDOK;
    }
    if (c.text.starts_with("Restore the backup since Orvex is running")) {
      // Clearing the handle plays the bar's exit, so the Retry returned next finds it gone.
      CSectionSettings("Orvex").WriteDword("hWnd", 0);
      return IDRETRY;
    }
    return IDOK;
  };
  platform::ui::clear_message_box_calls();
  // The trailing backslash is deliberate: the folder must be accepted with it as well as without.
  EXPECT_TRUE(run_page(1, "E:\\Backups\\Mine\\"));
  EXPECT_EQ(
      shown(),
      (std::vector<std::pair<std::string, std::string>>{
          {"The current database will not be available since it is replaced.", "Orvex Restore"},
          {"Restore the backup since Orvex is running.\nPlease exit Orvex.", "Orvex Restore"},
          {"Restore of backup data is completed.", "Orvex Restore"}}));
  EXPECT_EQ(slurp(native(content_)), content);
  EXPECT_EQ(slurp(native(stock_)), stock);
  EXPECT_EQ(slurp(e_ / "Fresh/Pictures/Thumb/1.bmp"), "BM one");
  EXPECT_EQ(slurp(e_ / "Fresh/Pictures/Thumb/2.bmp"), std::string("BM\0two", 6));
  const auto requests = launched->requests();
  // One launch, with the installation folder passed as a single argument despite its blanks.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].args, (std::vector<std::string>{std::string(path) + "\\CatalogSwitch.exe",
                                                        std::string(path)}));
  DestroyWindow(bar);
}

TEST_F(SafeCopyTest, ARestoreFromAnIncompleteBackupReplacesNothing) {
  ASSERT_TRUE(run_page(0, "E:\\Backup"));
  const std::string content = slurp(native(content_));
  const fs::path b = e_ / "Backup";
  struct Case {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"no peripheral database", [&] { fs::remove(b / fs::path(native(stock_)).filename()); }},
      {"no thumbnail folder", [&] { fs::remove_all(b / "Thumb"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the backup whole again, since the case before removed a part of it.
    ASSERT_TRUE(run_page(0, "E:\\Backup"));
    c.spoil();
    // Differs from the backed-up bytes, so an overwrite by the restore would show.
    write(native(content_), "current");
    platform::ui::clear_message_box_calls();
    EXPECT_FALSE(run_page(1, "E:\\Backup"));
    // The sole message is the refusal: the parts are checked before the user is asked to confirm.
    EXPECT_EQ(shown(), (std::vector<std::pair<std::string, std::string>>{
                           {"Can not restore since there is no backup data.", "Orvex Restore"}}));
    EXPECT_EQ(slurp(native(content_)), "current");
    // Puts the real database back for the next case's backup.
    write(native(content_), content);
  }
}

TEST_F(SafeCopyTest, ABackupThatFailsPartWayLeavesThePreviousBackupWhole) {
  ASSERT_TRUE(run_page(0, "E:\\Backup"));
  const fs::path b = e_ / "Backup";
  const fs::path content_copy = b / fs::path(native(content_)).filename();
  const std::string previous = slurp(content_copy);

  // The catalogue changes, then the second database cannot be read: the copy fails after
  // the first database has been copied.
  write(native(content_), "changed");
  write(e_ / "Pictures/Thumb/1.bmp", "BM new");
  // The folder E:\Gone does not exist, so reading the second database fails while the first is
  // still readable.
  ASSERT_TRUE(
      CSectionSettings("database").WriteString("DatabaseFile2", "E:\\Gone\\Peripheral.mdb"));
  platform::ui::clear_message_box_calls();
  EXPECT_FALSE(run_page(0, "E:\\Backup"));
  EXPECT_EQ(
      shown(),
      (std::vector<std::pair<std::string, std::string>>{{"Fail to back up.", "Orvex Backup"}}));
  // The source now says "changed", so finding the old bytes shows that the failed run did not
  // touch the finished backup.
  EXPECT_EQ(slurp(content_copy), previous);
  EXPECT_EQ(slurp(b / "Thumb/1.bmp"), "BM one");
  // The two databases and the thumbnail folder make three; a temporary file or folder left by the
  // failed run would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(b), fs::directory_iterator()), 3)
      << "no leftovers";

  // Cancelled at the folder question: nothing is made, the sheet stays.
  answer = [](const MessageBoxCall&) { return IDCANCEL; };
  platform::ui::clear_message_box_calls();
  EXPECT_FALSE(run_page(0, "E:\\Elsewhere"));
  // One box means the question alone: a cancel is not reported as a failure.
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_FALSE(fs::exists(e_ / "Elsewhere"));
}

TEST_F(SafeCopyTest, BrowseFillsTheFolderAndTheSheetLooksAsDesigned) {
  platform::dialogs::set_folder_browser_answerer(
      [](const platform::dialogs::FolderBrowserCall& call) {
        EXPECT_EQ(call.title, "Select of folder");
        EXPECT_EQ(call.owner, nullptr);
        EXPECT_TRUE(call.flags & BIF_RETURNONLYFSDIRS);
        return std::optional<std::string>("E:\\Pictures");
      });
  DrivenSheet sheet;
  sheet.drive = [&](DrivenSheet& s) {
    CString path;
    CSectionSettings("general").ReadString("path", path);
    char text[300] = {};
    ::GetDlgItemText(s.m_backup.m_hWnd, safecopy::IDC_BACKUP_FOLDER, text, sizeof text);
    // The box starts out with the Backup folder under the installation path, before anything is
    // typed.
    EXPECT_EQ(std::string(text), std::string(path) + "\\Backup");
    EXPECT_TRUE(fs::is_directory(native(text))) << "the backup page makes its default folder";
    // The sheet goes without an Apply button; OK is the way to run a page's action.
    EXPECT_EQ(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW), nullptr);
    // The program's icon, in its large and small sizes, for the caption and the task bar.
    for (const auto& [which, size] : {std::pair{ICON_BIG, 32}, std::pair{ICON_SMALL, 16}}) {
      platform::gdi::Surface icon;
      ASSERT_TRUE(platform::ui::icon_picture(
          reinterpret_cast<HICON>(s.SendMessage(WM_GETICON, which)), icon));
      EXPECT_EQ(std::pair(icon.width, icon.height), std::pair(size, size));
    }
    ::UpdateWindow(s.m_hWnd);
    platform::gdi::Surface shot;
    // The update just before carries out pending painting, which the captured picture would
    // otherwise lack.
    ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
    testkit::expect_golden(shot, fs::path(SAFECOPY_GOLDENS) / "backup_page.png");
    ASSERT_TRUE(s.SetActivePage(1));
    platform::ui::user_click(::GetDlgItem(s.m_restore.m_hWnd, safecopy::IDC_RESTORE_BROWSE));
    ::GetDlgItemText(s.m_restore.m_hWnd, safecopy::IDC_RESTORE_FOLDER, text, sizeof text);
    EXPECT_EQ(std::string(text), "E:\\Pictures");
    ::UpdateWindow(s.m_hWnd);
    ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
    testkit::expect_golden(shot, fs::path(SAFECOPY_GOLDENS) / "restore_page.png");
    s.PressButton(PSBTN_CANCEL);
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// With the platform's language set to Japanese the sheet, its pages and its messages are
// Japanese; the folders and files are the same.
TEST_F(SafeCopyTest, InJapaneseTheSheetAndItsMessagesAreJapanese) {
  // The language holds for the whole process, so a destructor restores it even when an assertion
  // leaves the test early. Declared before the sheet, it is also destroyed after it.
  struct Japanese {
    Japanese() { platform::res::set_language(LANGID_JAPANESE); }
    ~Japanese() { platform::res::set_language(LANGID_ENGLISH_US); }
  } japanese;
  DrivenSheet sheet;
  sheet.drive = [&](DrivenSheet& s) {
    char caption[64] = {};
    ::GetWindowText(s.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Orvex データのバックアップ/リストア");
    ::UpdateWindow(s.m_hWnd);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
    testkit::expect_golden(shot, fs::path(SAFECOPY_GOLDENS) / "backup_page_ja.png");
    ASSERT_TRUE(s.SetActivePage(1));
    ::UpdateWindow(s.m_hWnd);
    ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
    testkit::expect_golden(shot, fs::path(SAFECOPY_GOLDENS) / "restore_page_ja.png");
    s.PressButton(PSBTN_CANCEL);
  };
  sheet.DoModal();
  // A folder that does not exist gets the same answer as an incomplete backup.
  EXPECT_FALSE(run_page(1, "E:\\Nothing"));
  EXPECT_EQ(shown(),
            (std::vector<std::pair<std::string, std::string>>{
                {"バックアップデータがないため、リストアできません。", "Orvex リストア"}}));
}

// The program itself, as a separate process: its exit code and what it wrote to standard
// error (where message boxes go without a display).
std::pair<int, std::string> run_program() {
  const std::string program = (testkit::bin_dir() / "SafeCopy").string();
  const fs::path err = testkit::make_temp_dir("safecopy") / "stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // Stays -1 when the spawn fails, a value WIFEXITED does not take for a normal exit, so the
  // caller gets -1, as it does when a signal ended the program.
  int status = -1;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(err)};
}

TEST_F(SafeCopyTest, TheProgramDoesNotStartBesideTheBarOrBesideItself) {
  HWND bar =
      CreateWindowEx(0, "#32770", "Orvex", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  ASSERT_TRUE(CSectionSettings("Orvex").WriteDword("hWnd", HandleToDword(bar)));
  auto [code, err] = run_program();
  // Refusing to start beside the bar is not an error: the exit code stays 0, and the message is
  // what tells the cases apart.
  EXPECT_EQ(code, 0);
  EXPECT_NE(err.find("Can not backup/restore since Orvex is running."), std::string::npos) << err;
  EXPECT_NE(err.find("Orvex Backup/Restore"), std::string::npos) << err;

  // Another copy holds the program's mutex: this one leaves without a word.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "SafeCopy.exe");
  ASSERT_NE(mutex, nullptr);
  // The bar's window is still registered, so the silence shows that the mutex is tested before the
  // bar.
  std::tie(code, err) = run_program();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "");
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  DestroyWindow(bar);
}

}  // namespace

TEST_F(SafeCopyTest, HelpOpensTheInstalledHelpFileAtTheBackupTopicOwnedByTheSheet) {
  CSectionSettings general("general");
  ASSERT_TRUE(general.WriteString("HelpPath", "C:\\Program Files\\Kova\\Zentaro\\Orvex.chm"));
  platform::ui::clear_help_calls();
  DrivenSheet sheet;
  sheet.drive = [&](DrivenSheet& s) {
    s.SendMessage(WM_HELP);  // no topic yet: nothing opens
    // Written while the sheet is open, so the topic must be read at each request and not once at
    // the start.
    ASSERT_TRUE(CSectionSettings("general").WriteDword("HelpTopicBackup", 1205));
    s.SendMessage(WM_HELP);
    const auto calls = platform::ui::help_calls();
    // Two requests but one call: the one sent before the topic was set opened nothing.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].html);
    EXPECT_EQ(calls[0].owner, s.m_hWnd);
    EXPECT_EQ(calls[0].file, "C:\\Program Files\\Kova\\Zentaro\\Orvex.chm");
    EXPECT_EQ(calls[0].command, UINT(HH_HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 1205u);
    s.PressButton(PSBTN_CANCEL);
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// F1 pressed in a page's folder box reaches the sheet as a request for help, through the
// sheet's own message loop.
TEST_F(SafeCopyTest, F1InAFolderBoxOpensTheHelp) {
  CSectionSettings general("general");
  ASSERT_TRUE(general.WriteString("HelpPath", "C:\\Suite\\Orvex.chm"));
  ASSERT_TRUE(general.WriteDword("HelpTopicBackup", 1205));
  platform::ui::clear_help_calls();
  DrivenSheet sheet;
  sheet.drive = [&](DrivenSheet& s) {
    ASSERT_TRUE(s.SetActivePage(1));
    HWND box = ::GetDlgItem(s.m_restore.m_hWnd, safecopy::IDC_RESTORE_FOLDER);
    ::SetFocus(box);
    // The keys go through the loop in turn: F1, then Escape, which closes the sheet.
    platform::ui::user_key(box, VK_F1);
    platform::ui::user_key(box, VK_ESCAPE);
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // Looked at after DoModal, because the loop handles the queued keys once the steps have
  // returned.
  const auto calls = platform::ui::help_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].data, 1205u);
}
