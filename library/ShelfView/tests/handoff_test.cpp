// What the playlist window hands to other programs, as real processes: the bar and the MD
// player are a recorder program installed under their "InstalledPath" in a folder whose
// name has blanks, and each start it records is checked argument by argument. Also the
// label handed to the label tool's stand-in, and the packages made, copied and deleted
// through the window with the Register Package dialog answered as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "testkit/home.h"
#include "window_fixture.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;
namespace fs = std::filesystem;

// Gives one recorded start as a single string: program path, then its arguments, with "|" between.
// For package 7 the bar's play start is "<bar path>|/Package:7|/Mode:0", so a blank inside the
// path can't blur where an argument ends.
std::string Start(const std::string& program, const std::string& args) {
  return program + "|" + args;
}

// Each test begins with an emptied catalogue holding one package, "Album", of six contents. Rows
// in the window count from 0 and orders from 1, so row 2 is the content started with "/Order:3".
class HandOff : public PlayListWindow {
 protected:
  void SetUp() override {
    PlayListWindow::SetUp();
    InstallRecorder();
    CSectionSettings("general").WriteDword("EnableControlTesslink", 1);
    // The names below are each the only one (earlier tests of this process leave theirs).
    cat.Sql("DELETE FROM [order]; DELETE FROM package");
    // Whatever was recorded up to here is dropped, so the counts passed to Starts cover only what
    // the test itself causes.
    ForgetStarts();
    album = cat.Package("Album");
    // Lengths run from 61 to 66 seconds and the locations from Music\t1.wav to Music\t6.wav. Each
    // content needs a location, because dubbing is refused when a selected one has none.
    for (int i = 1; i <= 6; ++i)
      cat.Content(album, {"Track " + std::to_string(i), "WAVE", 60.0 + i,
                          "Music\\t" + std::to_string(i) + ".wav"});
  }
  // The command is sent, so its handler has returned before Pump deals with messages still queued.
  // The window is looked up anew on each call.
  void Command(int id) {
    SendMessage(Published(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    Pump();
  }
  void Select(std::vector<int> rows) {
    HWND list = Item(kContentsList);
    // Index -1 addresses all rows, so the former selection is cleared first and an empty list of
    // rows leaves nothing selected.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int r : rows) ListView_SetItemState(list, r, LVIS_SELECTED, LVIS_SELECTED);
    Pump();
  }
  // The starts recorded once `count` are in, sorted (the programs run at the same time).
  std::vector<std::string> Starts(size_t count) {
    std::vector<std::string> lines = WaitForStarts(count);
    // The order in which processes finish is not fixed, so expected lists must be written in
    // sorted order too: "/Mode:2" stands before "/Order:3" because M sorts before O.
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::string P(long id) { return "/Package:" + std::to_string(id); }

  long album = 0;
};

TEST_F(HandOff, PlayAndDubStartTheBarAndTheMdPlayerWithTheirExactArguments) {
  ASSERT_EQ(Run(album, 0), library::kRunLibraryOpened);
  // The whole package: the bar hears the header's change and is asked to play it.
  Command(kCmdPackagePlay);
  // "/Mode:0" is the request to play the whole package. "/Mode:2" is the notice of the header's
  // change; it comes with each of the four commands in this test, so every expected list has it
  // once.
  EXPECT_EQ(Starts(2), (std::vector<std::string>{Start(kBarPath, P(album) + "|/Mode:0"),
                                                 Start(kBarPath, P(album) + "|/Mode:2")}));
  // One selected row: that content, by its 1-based order.
  ForgetStarts();
  Select({2});
  Command(kCmdPlay);
  EXPECT_EQ(Starts(2), (std::vector<std::string>{Start(kBarPath, P(album) + "|/Mode:2"),
                                                 Start(kBarPath, P(album) + "|/Order:3|/Mode:1")}));
  // Dubbing the package hands the MD player its id.
  ForgetStarts();
  Command(kCmdPackageDubbing);
  // A whole package goes over as one start with no "/Order", unlike the selected rows below.
  EXPECT_EQ(Starts(2), (std::vector<std::string>{Start(kMdPath, P(album)),
                                                 Start(kBarPath, P(album) + "|/Mode:2")}));
  // Dubbing rows 0, 2 and 5: one start each, by order.
  ForgetStarts();
  Select({0, 2, 5});
  Command(kCmdDubbing);
  // Rows 0, 2 and 5 become orders 1, 3 and 6. Three player starts and the one notice to the bar
  // make the four waited for.
  EXPECT_EQ(Starts(4),
            (std::vector<std::string>{
                Start(kMdPath, P(album) + "|/Order:1"), Start(kMdPath, P(album) + "|/Order:3"),
                Start(kMdPath, P(album) + "|/Order:6"), Start(kBarPath, P(album) + "|/Mode:2")}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HandOff, AContentWithoutLocationOrAnEmptyPackageIsSaidAndNothingIsDubbed) {
  // This becomes the seventh content of the album, row 6, and its empty location is what makes
  // dubbing refuse it.
  cat.Content(album, {"Nowhere", "WAVE", 10, ""});
  const long empty = cat.Package("Empty");
  CSectionSettings("Orvex").WriteString("InstalledPath", "");  // no header notices
  ASSERT_EQ(Run(album, 0), library::kRunLibraryOpened);
  struct Case {
    const char* what;
    long package;
    std::vector<int> rows;
    int command;
    std::string box;
  };
  // In the first case row 1 has a location and only row 6 lacks one, yet nothing at all may be
  // dubbed. The empty package has no content to name, hence the empty quotes in its message.
  const Case cases[] = {
      {"selected rows, one without a place",
       album,
       {1, 6},
       kCmdDubbing,
       "The content \"Nowhere\" is empty."},
      {"the package, one without a place",
       album,
       {},
       kCmdPackageDubbing,
       "The content \"Nowhere\" is empty."},
      {"an empty package", empty, {}, kCmdPackageDubbing, "The content \"\" is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    // The open window is switched to the case's package. The message is sent, not posted, so the
    // package has been handled before rows are selected.
    SendMessage(Published(), library::kShowPackageRequest, 1, c.package);
    Select(c.rows);
    Command(c.command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.box);
  }
  // The MD player's path is still installed here, so an empty record comes from the refusal and
  // not from a missing program.
  EXPECT_TRUE(RecordedStarts().empty());
}

TEST_F(HandOff, WithoutAnInstalledPathNothingIsStarted) {
  CSectionSettings("Orvex").WriteString("InstalledPath", "");
  CSectionSettings("MD").WriteString("InstalledPath", "");
  ASSERT_EQ(Run(album, 0), library::kRunLibraryOpened);
  // Created after Run, so it holds only requests made by the four commands. Looking at requests
  // instead of recorded processes means there is nothing to wait for.
  platform::kernel::ScopedRecordingLauncher launcher;
  Select({1});
  for (int command : {kCmdPlay, kCmdPackagePlay, kCmdDubbing, kCmdPackageDubbing}) Command(command);
  EXPECT_TRUE(launcher->requests().empty());
  EXPECT_TRUE(boxes.empty());
}

// ---- Making, copying and deleting packages --------------------------------------------------

// The Register Package dialog answered as a user would: a name typed (or none), then OK
// or Escape.
void Answer(DialogDriver& driver, std::string typed, bool ok,
            const char* caption = "Register Package") {
  // The answer is queued before the command that opens the dialog, since that command doesn't
  // return until the dialog is closed. The values are captured by copy because the callback runs
  // after this function has returned.
  driver.then(caption, [typed, ok](HWND dialog) {
    HWND edit = GetDlgItem(dialog, kRegisterName);
    if (!typed.empty()) SetWindowText(edit, typed.c_str());
    // Both answers are posted, so the callback returns before the dialog closes. Escape also has
    // to pass through the dialog's message loop, which turns the key into a cancel; a sent key
    // would bypass it.
    if (ok)
      PostMessage(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    else
      PostMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  });
}

// Takes the highest id as the latest package, which relies on ids growing. Callers compare the
// result with the album's id to notice that nothing was made.
long NewestPackage(Catalogue& cat) { return cat.Scalar("SELECT MAX([package ID]) FROM package"); }

TEST_F(HandOff, ANewPackageKeepsItsProposedNameOnEscapeAndOnATakenName) {
  ASSERT_EQ(Run(album, 0), library::kRunLibraryOpened);
  struct Case {
    const char* what;
    std::string typed;
    bool ok;
    std::vector<std::string> boxes;  // after the question
  };
  // With Escape no further box appears; with a taken name one message follows the question. In
  // both cases the package already exists and keeps the name it was proposed.
  const Case cases[] = {
      {"Escape", "", false, {}},
      {"a taken name", "Album", true, {"The package name \"Album\" has already been registered"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    DialogDriver driver;
    Answer(driver, c.typed, c.ok);
    Command(kCmdNewPackage);
    EXPECT_TRUE(driver.finished());
    const long made = NewestPackage(cat);
    ASSERT_NE(made, album);
    const std::string proposed =
        cat.Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(made));
    EXPECT_FALSE(proposed.empty());
    EXPECT_NE(proposed, "Album");
    EXPECT_EQ(Text(kNameEdit), proposed);
    EXPECT_EQ(ListView_GetItemCount(Item(kContentsList)), 0);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Are you sure you want to create new package?");
    // The first box is the question, checked above, so only the rest is compared. The earlier size
    // check keeps begin() + 1 within the list.
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + 1, boxes.end()), c.boxes);
  }
}

TEST_F(HandOff, ADuplicateIsMySelectInEitherLanguageWithTheNameLastTyped) {
  // The source is given another kind first, so "My Select" on the copy can't simply have been
  // carried over from it.
  cat.Sql("UPDATE package SET [package kind ID] = " + std::to_string(cat.Kind("CD Audio")) +
          " WHERE [package ID] = " + std::to_string(album));
  const std::pair<LANGID, const char*> languages[] = {{LANGID_ENGLISH_US, "Register Package"},
                                                      {LANGID_JAPANESE, "パッケージの登録"}};
  for (auto [language, caption] : languages) {
    SCOPED_TRACE(language);
    // Set before Run, so that the window and its dialog come up in this language; the driver finds
    // the dialog by its translated caption.
    platform::res::set_language(language);
    ASSERT_EQ(Run(album, 0), library::kRunLibraryOpened);
    DialogDriver driver;
    // The language id makes the name different in each round, "Copy 1033" and then "Copy 1041", so
    // the second copy doesn't meet a name already taken.
    const std::string typed = "Copy " + std::to_string(language);
    Answer(driver, typed, false, caption);  // typed, then Escape: the name typed stays
    Command(kCmdDuplicate);
    EXPECT_TRUE(driver.finished());
    const long copy = NewestPackage(cat);
    ASSERT_NE(copy, album);
    const std::string where = " WHERE p.[package ID] = " + std::to_string(copy);
    EXPECT_EQ(cat.Text("SELECT name FROM package p" + where), typed);
    EXPECT_EQ(cat.Text("SELECT k.kind FROM package p JOIN pkgkind k ON k.[package kind ID] = "
                       "p.[package kind ID]" +
                       where),
              "My Select");
    EXPECT_EQ(
        cat.Scalar("SELECT COUNT(*) FROM [order] WHERE [package ID] = " + std::to_string(copy)), 6);
    EXPECT_EQ(Text(kNameEdit), typed);
    EXPECT_EQ(ListView_GetItemCount(Item(kContentsList)), 6);
    // The window is closed so that the next round's Run opens a new one and can again answer
    // kRunLibraryOpened.
    SendMessage(Published(), WM_CLOSE, 0, 0);
    Pump();
  }
  // The language is shared by the whole process, so it is put back for the tests that follow.
  platform::res::set_language(LANGID_ENGLISH_US);
}

TEST_F(HandOff, AConfirmedDeleteTellsTheBarAndClosesTheWindowADeclinedOneChangesNothing) {
  ASSERT_EQ(Run(album, 0), library::kRunLibraryOpened);
  // The handle is kept because the window is expected to be gone after the confirmed delete, when
  // only IsWindow on the old handle can show it.
  HWND window = Published();
  answer = IDNO;
  Command(kCmdDelete);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(
      cat.Scalar("SELECT COUNT(*) FROM package WHERE [package ID] = " + std::to_string(album)), 1);
  EXPECT_EQ(Text(kNameEdit), "Album");
  answer = IDYES;
  Command(kCmdDelete);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_barHeard, std::vector<std::string>{"closed"});
  EXPECT_EQ(
      cat.Scalar("SELECT COUNT(*) FROM package WHERE [package ID] = " + std::to_string(album)), 0);
  // Only the confirmed delete reaches the bar, as a single "/Mode:3" start; the declined one
  // leaves no start behind.
  EXPECT_EQ(Starts(1), std::vector<std::string>{Start(kBarPath, P(album) + "|/Mode:3")});
  ASSERT_EQ(boxes.size(), 2u);
  // rfind from position 0 tests for a prefix, so the rest of the question's wording is left open.
  EXPECT_EQ(boxes[0].rfind("Delete Package \"Album\".", 0), 0u) << boxes[0];
}

// ---- The label -------------------------------------------------------------------------------

TEST_F(HandOff, ALabelChosenInSelectLabelReachesTheLabelToolWithTheTextsAndTheCover) {
  // One label template, and the label tool's stand-in where the photo application's is.
  const fs::path labels = platform::home_dir() / "Labels";
  fs::create_directories(labels);
  // The temporary stream closes at the end of the statement, so the template is complete on disk
  // before the window looks for it. Its blocks match the kinds of text searched for in the
  // finished label.
  std::ofstream(labels / "cd.tai", std::ios::binary)
      << "# Text Arrangement Information version 1.0\nMEDIA_NAME=\"CD\"\nSHEET_NAME=\"Jewel "
         "case\"\nBEGIN PACKAGE\n10,5,80,10\nEND PACKAGE\nBEGIN ARTIST\n10,11,80,16\nEND "
         "ARTIST\nBEGIN CONTENTS\n20,20,80,60\nEND CONTENTS\nBEGIN ORDER\n10,20,19,60\nEND "
         "ORDER\nBEGIN DURATIONS\n81,20,99,60\nEND DURATIONS\n";
  std::ofstream(labels / "cd.plm", std::ios::binary) << "";
  HKEY key = nullptr;
  const std::string folder = platform::path::to_windows(labels);
  RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                  "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath", 0, nullptr, 0,
                  KEY_WRITE, nullptr, &key, nullptr);
  // The size counts the closing zero byte, which a REG_SZ value is meant to include.
  RegSetValueExA(key, "Labels", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
  const std::string tool = platform::path::to_windows(testkit::bin_dir() / "PhotoTag");
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", 0, nullptr, 0,
                  KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExA(key, "ExePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(tool.c_str()),
                 static_cast<DWORD>(tool.size() + 1));
  RegCloseKey(key);
  const long small = cat.Package("Small Album", "My Select", "The Band");
  cat.Content(small, {"Opening", "WAVE", 61});
  // The length of -1 stands for an unmeasured content: its title and order must still reach the
  // label, while no duration is looked for.
  cat.Content(small, {"Unmeasured", "WAVE", -1});
  cat.Content(small, {"Closing", "WAVE", 3725});
  cat.Sql(
      "INSERT INTO pkgthumb ([package ID], [format ID], filename, derived, replicated) "
      "VALUES (" +
      std::to_string(small) + ", " + std::to_string(cat.Format("JPEG")) +
      ", 'C:\\Pictures\\cover.jpg', 0, 0)");
  ASSERT_EQ(Run(small, 0), library::kRunLibraryOpened);

  DialogDriver driver;
  // IDOK is sent without choosing a row, so the dialog's initial selection is accepted.
  driver.then("Select label", [](HWND h) { SendMessage(h, WM_COMMAND, IDOK, 0); });
  Command(kCmdLabelPrint);
  EXPECT_TRUE(driver.finished());
  // The tool records its arguments once it runs (another process: real time).
  const fs::path arguments = platform::home_dir() / "PhotoTag" / "arguments.txt";
  // Waits at most 500 times 20 ms, about ten seconds, and stops as soon as the file is there.
  for (int i = 0; i < 500 && !fs::exists(arguments); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(arguments, std::ios::binary);
  std::vector<std::string> args;
  // The arguments are separated by zero bytes, so blanks within a path don't split them.
  for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[1], "-t");
  EXPECT_EQ(args[3], "/d");
  EXPECT_EQ(args[5], "C:\\Pictures\\cover.jpg");
  std::ifstream label(*platform::path::to_native(args[4]), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(label)), {});
  // 61 seconds must appear as 01'01" and 3725 seconds, one hour, two minutes and five seconds, as
  // 01:02'05". Each text is searched for together with its surrounding quotes.
  for (const char* part :
       {"\"Small Album\"", "\"The Band\"", "\"Opening\"", "\"Unmeasured\"", "\"Closing\"", "\"1\"",
        "\"2\"", "\"3\"", "\"01'01\"\"", "\"01:02'05\"\""})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  // The tool draws the label beside its file once it has read it.
  fs::path drawn = *platform::path::to_native(args[4]);
  // The picture has the label file's name with the extension .png. It is made after the arguments
  // are recorded, so it needs a wait of its own.
  drawn.replace_extension(".png");
  for (int i = 0; i < 500 && !fs::exists(drawn); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(drawn));
}

}  // namespace
