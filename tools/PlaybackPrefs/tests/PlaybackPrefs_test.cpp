// AV Player Setup: a first run writes exactly the associations of the ticked types and
// remembers what they replaced; unticking gives back only what is still ours; a cancelled
// first run leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "PlaybackPrefs.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/controls/input.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell/shellapi.h"
#include "platform/shell_notify.h"
#include "platform/ui/paint.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace playbackprefs;
using platform::ui::MessageBoxCall;

namespace {

// Private message that DrivenSheet posts to itself to start the test's script.
constexpr UINT kDrive = WM_APP + 1;
// Key under HKEY_LOCAL_MACHINE that holds the values the associations replaced. The tests also
// take its absence as the sign that no first run was completed.
constexpr const char* kSaved = "Software\\Kova Corporation\\Zentaro\\FileTypes";
// Key under HKEY_LOCAL_MACHINE with the "DefaultSelect..." values that decide which boxes a first
// run shows ticked.
constexpr const char* kDefaults = "Software\\Kova Corporation\\Zentaro\\PlaybackPrefs";

// The real setup sheet with a script attached, so a test can work it from inside its own modal
// loop. DoModal does not return until the sheet closes, so the test cannot act on the open sheet
// after that call; it hands its actions over in `drive` beforehand.
class DrivenSheet : public CSetupSheet {
 public:
  using CSetupSheet::CSetupSheet;
  // Runs once per sheet, after initialisation. It has to be set before DoModal, and it must close
  // the sheet, or DoModal does not return. When it is empty the sheet just stays open.
  std::function<void(DrivenSheet&)> drive;

 protected:
  // The message is posted, not sent, so the script runs only after initialisation has returned and
  // the modal loop is taking messages.
  BOOL OnInitDialog() override {
    BOOL r = CSetupSheet::OnInitDialog();
    PostMessage(kDrive);
    return r;
  }
  LRESULT OnDrive(WPARAM, LPARAM) {
    if (drive) drive(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DrivenSheet, CSetupSheet)
ON_MESSAGE(kDrive, &DrivenSheet::OnDrive)
END_MESSAGE_MAP()

// Every value under a key, by "key path|value name", as type and bytes.
using Dump = std::map<std::string, std::string>;
// Adds the values of `path` to `out` and then calls itself for each subkey. A key that cannot be
// opened adds nothing, so dumping a missing key gives an empty result, which the tests compare
// like any other.
void dump(HKEY root, const std::string& path, Dump& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return;
  // Each value is asked for twice: first for its type and size, then for its bytes. The call
  // overwrites name_len with the length it found, so it must be set back to the buffer size before
  // the second call.
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD name_len = sizeof name, type = 0, size = 0;
    if (RegEnumValueA(key, i, name, &name_len, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    std::string data(size, '\0');
    name_len = sizeof name;
    RegEnumValueA(key, i, name, &name_len, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                  &size);
    // The key's default value has an empty name, so its entry ends in "|". A default of "play"
    // under "avifile\shell" becomes "avifile\shell|" with the text "1:play" and a terminating
    // zero.
    out[path + "|" + name] = std::to_string(type) + ":" + data;
  }
  // The subkey names are collected first so that the handle can be closed before going down a
  // level.
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    subkeys.emplace_back(name);
  }
  RegCloseKey(key);
  for (const std::string& sub : subkeys) {
    // The "<key>" entry records that the subkey exists even when it holds no values, so creating
    // or removing an empty key also shows up as a change.
    out[(path.empty() ? sub : path + "\\" + sub) + "|<key>"] = "";
    dump(root, path.empty() ? sub : path + "\\" + sub, out);
  }
}
// With no path given this takes in the whole hive, which lets a test prove that nothing else in it
// changed.
Dump dump(HKEY root, const std::string& path = {}) {
  Dump d;
  dump(root, path, d);
  return d;
}
// What changed from `before` to `after`: "+name=value", "-name" (a changed value gives both).
std::vector<std::string> changes(const Dump& before, const Dump& after) {
  // All "-" lines come before the "+" lines, and each group is in the map's sorted order, so
  // expected lists must be written that way. A value changed from a to b gives "-k" in the first
  // group and "+k=b" in the second.
  std::vector<std::string> out;
  for (const auto& [k, v] : before)
    if (!after.count(k) || after.at(k) != v) out.push_back("-" + k);
  for (const auto& [k, v] : after)
    if (!before.count(k) || before.at(k) != v) out.push_back("+" + k + "=" + v);
  return out;
}

// Writes the default value of a key under HKEY_CLASSES_ROOT, creating the key if needed. The
// length includes the terminating zero, as REG_SZ expects and as sz() spells it. A failed ASSERT
// leaves only this helper, not the test that called it.
void set_default(const std::string& key, const std::string& text) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(h);
}
// The form in which dump() shows a REG_SZ value: type number 1, a colon, the text and its stored
// zero.
std::string sz(const std::string& text) { return "1:" + text + std::string(1, '\0'); }

// A file that cannot be opened reads as an empty string, so the checks on its contents then fail
// and print it.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The error code keeps a missing folder from throwing; it simply gives no names. The names are
// sorted because a directory is listed in no fixed order.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(entry_folder(), ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test an installed suite, a user folder of its own and a message box hook that records
// each call instead of waiting for a person. run_sheet() is the usual way to work the program; the
// dumps taken around it show what it wrote.
struct PlaybackPrefsTest : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(install::install());
    user_ = testkit::make_temp_dir("user");
    setenv("HOME", user_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (user_ / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (user_ / ".local/share").c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Answering IDOK at once lets the run go on. The recorded calls are checked for text, caption
    // and type, or for there being none.
    platform::ui::set_message_box_hook([this](const MessageBoxCall& c) {
      shown.push_back(c);
      return IDOK;
    });
    platform::registry::Value v;
    ASSERT_EQ(
        platform::registry::read_value(
            HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\Orvex", "InstalledPath", v),
        ERROR_SUCCESS);
    // The registry data still carries its terminating zero, so the path is cut there before it is
    // compared or built into a command.
    bar_ = v.data.substr(0, v.data.find('\0'));
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }
  // Writes 1 as a four-byte DWORD, the installed default that ticks the named type's box on a
  // first run.
  void tick_by_default(const char* name) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDefaults, 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(h);
  }
  // Runs the sheet and presses `button` once it shows; answers whether the run was done.
  bool run_sheet(bool first_run, int button, std::function<void(DrivenSheet&)> before = {}) {
    // The script refers to `before` and `button` by reference, which works because DoModal returns
    // before this function's locals end. A failed ASSERT inside `before` leaves only that
    // callback; the button is still pressed, so the sheet closes and the test does not hang.
    DrivenSheet sheet(first_run);
    sheet.drive = [&](DrivenSheet& s) {
      if (before) before(s);
      s.PressButton(button);
    };
    sheet.DoModal();
    return sheet.m_bDone;
  }

  fs::path user_;
  // Path of the installed program as the registry has it, in Windows form;
  // platform::path::to_native() turns it into a path for the file system.
  std::string bar_;
  std::vector<MessageBoxCall> shown;
};

// Prepares one type that is partly ours already and one that belongs to another program, completes
// a first run, and compares the whole class hive before and after. An extra write anywhere in that
// hive makes the test fail, not just a missing one.
TEST_F(PlaybackPrefsTest, AFirstRunWithOneTypeTickedWritesExactlyItsAssociation) {
  tick_by_default("DefaultSelectAVI");
  tick_by_default("DefaultSelectStartup");
  set_default(".avi", "AviFile");  // already ours in another case: neither saved nor rewritten
  // This command must be replaced and saved, while the "ddeexec" key below must disappear. The
  // ".mpg" value belongs to an unticked type and must stay as it is.
  set_default("avifile\\shell\\open\\command", "notepad.exe %1");
  set_default("avifile\\shell\\open\\ddeexec", "[open]");
  set_default(".mpg", "othermpeg");
  char desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_COMMON_DESKTOPDIRECTORY, TRUE));
  const fs::path desktop_link =
      platform::path::to_native(std::string(desktop) + "\\AV Player Setup.lnk").value();
  std::ofstream(desktop_link) << "link";
  platform::registry::Value launcher;
  ASSERT_EQ(platform::registry::read_value(HKEY_LOCAL_MACHINE,
                                           "Software\\Kova Corporation\\Zentaro\\Launcher",
                                           "InstalledPath", launcher),
            ERROR_SUCCESS);
  const std::string launcher_path = launcher.data.substr(0, launcher.data.find('\0'));
  const fs::path launcher_file = platform::path::to_native(launcher_path).value();
  // the installed launcher may be a link to the built program: put a file in its place
  fs::remove(launcher_file);
  std::ofstream(launcher_file) << "#!/bin/sh\n";
  fs::permissions(launcher_file, fs::perms::owner_exec, fs::perm_options::add);
  // Taken after all the preparation, so the comparison shows only what the run itself changes.
  const Dump classes = dump(HKEY_CLASSES_ROOT);
  // Records launch requests while it is in scope, so the launcher's start can be checked without
  // running it.
  platform::kernel::ScopedRecordingLauncher launched;

  // The boxes are read from inside the script because the page windows no longer exist once the
  // sheet has closed.
  bool ticked_on_show = false;
  ASSERT_TRUE(run_sheet(true, PSBTN_OK, [&](DrivenSheet& s) {
    ticked_on_show = ::IsDlgButtonChecked(s.m_associate.m_hWnd, IDC_AVI) == BST_CHECKED &&
                     ::IsDlgButtonChecked(s.m_associate.m_hWnd, IDC_MPEG) == BST_UNCHECKED &&
                     ::IsDlgButtonChecked(s.m_startup.m_hWnd, IDC_STARTUP) == BST_CHECKED;
  }));
  EXPECT_TRUE(ticked_on_show) << "the first run shows the installed defaults";
  finish_first_run();

  const std::string open = "\"" + bar_ + "\" %1";
  // The command appears on both sides because its text changed; the "ddeexec" value and key are
  // only removed. "shell" and "shell\open" had no default value, so they are only added. There is
  // no ".avi" line, since "AviFile" differs from our name only in case.
  EXPECT_EQ(
      changes(classes, dump(HKEY_CLASSES_ROOT)),
      (std::vector<std::string>{
          "-avifile\\shell\\open\\command|", "-avifile\\shell\\open\\ddeexec|",
          "-avifile\\shell\\open\\ddeexec|<key>", "+avifile\\shell\\open\\command|=" + sz(open),
          "+avifile\\shell\\open|=" + sz("&Open"), "+avifile\\shell|=" + sz("play")}));
  // What was replaced is kept (an absent default as an empty text); the first run is marked.
  Dump saved = dump(HKEY_LOCAL_MACHINE, kSaved);
  EXPECT_EQ(saved,
            (Dump{{std::string(kSaved) + "|", sz("")},
                  {std::string(kSaved) + "|avifile\\shell", sz("")},
                  {std::string(kSaved) + "|avifile\\shell\\open", sz("")},
                  {std::string(kSaved) + "|avifile\\shell\\open\\command", sz("notepad.exe %1")}}));

  // The desktop offers the bar for the ticked type only.
  EXPECT_EQ(entries(), std::vector<std::string>{"zentaro-orvex-avi.desktop"});
  const std::string entry = slurp(entry_folder() / "zentaro-orvex-avi.desktop");
  EXPECT_NE(entry.find("MimeType=video/x-msvideo;video/avi;\n"), std::string::npos) << entry;
  // The desktop entry must name the file's native path, unlike the registry command, which keeps
  // the Windows form.
  const fs::path bar_file = platform::path::to_native(bar_).value();
  EXPECT_NE(entry.find(bar_file.string()), std::string::npos) << entry;
  EXPECT_NE(entry.find(" %f\n"), std::string::npos) << entry;

  EXPECT_TRUE(startup_link_exists());
  EXPECT_FALSE(fs::exists(desktop_link))
      << "the installer's desktop shortcut goes after the first run";
  const auto requests = launched->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].args, std::vector<std::string>{launcher_path});
  EXPECT_TRUE(shown.empty());
}

// Applies AVI and MPEG, lets another program take ".mpg", then confirms a later run in which the
// MPEG box shows unticked. Each MPEG value must be handled on its own: restored where it still
// holds what we wrote, left alone where it does not.
TEST_F(PlaybackPrefsTest, UntickingGivesBackOnlyWhatIsStillOurs) {
  set_default(".mpeg", "mplayer.mpeg");
  set_default(".mpg", "mplayer.mpg");
  set_default("mpegfile\\shell\\play\\command", "mplayer.exe %1");
  Boxes ticked{};
  ticked[kMpeg] = ticked[kAvi] = true;
  // Called directly, without the sheet, so the starting state depends only on the two ticks set
  // here.
  apply_associations(ticked, read_commands());
  {
    // the first run ends by starting the launcher: kept from the installed program here
    platform::kernel::ScopedRecordingLauncher launched;
    finish_first_run();
  }
  EXPECT_EQ(dump(HKEY_CLASSES_ROOT, ".mpg").at(".mpg|"), sz("mpegfile"));
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"zentaro-orvex-avi.desktop", "zentaro-orvex-mpeg.desktop"}));
  set_default(".mpg", "vlc.mpg");  // another player took ".mpg" meanwhile

  // A later run shows what is in place: AVI is, MPEG no longer wholly; OK restores MPEG.
  std::vector<UINT> shown_checks;
  run_sheet(false, PSBTN_OK, [&](DrivenSheet& s) {
    for (int id : {IDC_AVI, IDC_MPEG})
      shown_checks.push_back(::IsDlgButtonChecked(s.m_associate.m_hWnd, id));
  });
  EXPECT_EQ(shown_checks, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED}));
  const Dump after = dump(HKEY_CLASSES_ROOT);
  // Gives the default value of a key in dump() form, or "none" when it is missing, so that a
  // failed check prints something readable instead of throwing.
  auto value = [&](const char* key) {
    return after.count(std::string(key) + "|") ? after.at(std::string(key) + "|") : "none";
  };
  EXPECT_EQ(value(".mpeg"), sz("mplayer.mpeg"));
  EXPECT_EQ(value(".mpg"), sz("vlc.mpg")) << "not ours any more: left as it is";
  EXPECT_EQ(value("mpegfile\\shell\\play\\command"), sz("mplayer.exe %1"));
  for (const auto& [k, v] : dump(HKEY_LOCAL_MACHINE, kSaved))
    EXPECT_EQ(k.find("mpe"), std::string::npos) << "every saved MPEG value is removed: " << k;
  EXPECT_EQ(entries(), std::vector<std::string>{"zentaro-orvex-avi.desktop"});
  EXPECT_TRUE(shown.empty());
}

// Both hives are dumped after the default tick is written, so that value counts as part of the
// starting state. Cancelling must leave them identical and show one warning.
TEST_F(PlaybackPrefsTest, ACancelledFirstRunLeavesNothing) {
  tick_by_default("DefaultSelectAVI");
  const Dump classes = dump(HKEY_CLASSES_ROOT);
  const Dump machine = dump(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(run_sheet(true, PSBTN_CANCEL));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "AV Player settings were not done.");
  EXPECT_EQ(shown[0].caption, "AV Player Setup");
  EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(dump(HKEY_CLASSES_ROOT), classes);
  EXPECT_EQ(dump(HKEY_LOCAL_MACHINE), machine) << "no FileTypes key: the bar asks again next time";
  EXPECT_TRUE(entries().empty());
  EXPECT_FALSE(startup_link_exists());
}

// Asks for help in two ways, the Help button on the first page and WM_HELP on the second, and
// expects the same file and topic from both.
TEST_F(PlaybackPrefsTest, HelpOpensTheInstalledHelpFileAtTheProgramsTopic) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\general", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const char file[] = "C:\\Program Files\\Kova\\Zentaro\\Orvex.chm";
  const DWORD topic = 4711;
  RegSetValueExA(h, "HelpPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), sizeof file);
  RegSetValueExA(h, "HelpTopicPlaybackPrefs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&topic),
                 4);
  RegCloseKey(h);
  // The check below counts exactly two calls, so any recorded earlier must be dropped first.
  platform::ui::clear_help_calls();
  run_sheet(false, PSBTN_CANCEL, [](DrivenSheet& s) {
    platform::ui::user_click(::GetDlgItem(s.m_hWnd, IDHELP));  // the sheet's Help button
    ASSERT_TRUE(s.SetActivePage(1));
    s.SendMessage(WM_HELP);  // the help message, on either page
  });
  const auto calls = platform::ui::help_calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& c : calls) {
    EXPECT_TRUE(c.html);
    EXPECT_EQ(c.file, file);
    EXPECT_EQ(c.command, UINT(HH_HELP_CONTEXT));
    EXPECT_EQ(c.data, topic);
  }
}

// Compares each page with its stored picture, then asks the window for its icons and checks that
// they are 32 and 16 pixels square.
TEST_F(PlaybackPrefsTest, Pictures) {
  // A first run with the machine's default ticks, so the picture does not follow what the
  // installation associates.
  tick_by_default("DefaultSelectAVI");
  run_sheet(true, PSBTN_CANCEL, [&](DrivenSheet& s) {
    for (int page : {0, 1}) {
      // The page is made active and painted at once, since the capture would otherwise run before
      // the pending paint messages were handled.
      ASSERT_TRUE(s.SetActivePage(page));
      ::UpdateWindow(s.m_hWnd);
      platform::gdi::Surface shot;
      ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
      testkit::expect_golden(
          shot, fs::path(PLAYBACKPREFS_GOLDENS) / (page == 0 ? "associate.png" : "startup.png"));
    }
    // The program's icon, in its large and small sizes, for the caption and the task bar.
    for (const auto& [which, size] : {std::pair{ICON_BIG, 32}, std::pair{ICON_SMALL, 16}}) {
      platform::gdi::Surface icon;
      ASSERT_TRUE(platform::ui::icon_picture(
          reinterpret_cast<HICON>(s.SendMessage(WM_GETICON, which)), icon));
      EXPECT_EQ(std::pair(icon.width, icon.height), std::pair(size, size));
    }
  });
}

// With the platform's language set to Japanese the sheet, its pages and its messages are
// Japanese; what it writes is the same (the shortcut names and verb texts are stored ones).
TEST_F(PlaybackPrefsTest, InJapaneseTheSheetAndItsMessagesAreJapanese) {
  // Sets the language back in its destructor, so the tests that follow run in English even when an
  // ASSERT ends this one early. It must be created before the sheet, whose texts are looked up in
  // the language then set.
  struct Japanese {
    Japanese() { platform::res::set_language(LANGID_JAPANESE); }
    ~Japanese() { platform::res::set_language(LANGID_ENGLISH_US); }
  } japanese;
  tick_by_default("DefaultSelectAVI");
  run_sheet(true, PSBTN_CANCEL, [&](DrivenSheet& s) {
    char caption[64] = {};
    ::GetWindowText(s.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "AVプレーヤーの設定");
    for (int page : {0, 1}) {
      ASSERT_TRUE(s.SetActivePage(page));
      ::UpdateWindow(s.m_hWnd);
      platform::gdi::Surface shot;
      ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
      testkit::expect_golden(shot, fs::path(PLAYBACKPREFS_GOLDENS) /
                                       (page == 0 ? "associate_ja.png" : "startup_ja.png"));
    }
  });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "AVプレーヤーの設定は行われませんでした。");
  EXPECT_EQ(shown[0].caption, "AVプレーヤーの設定");
  // The verb text goes into the registry, so it has to stay the same in either language.
  EXPECT_EQ(read_commands().open_text, "&Open");
}

}  // namespace
