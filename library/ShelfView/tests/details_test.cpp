// The playlist window's detail dialogs and small commands in this process: one content's
// information with its media file and artists, the header saved by Enter, the bar's
// settings and the help; each dialog answered from inside its own loop as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "platform/classlib/app.h"
#include "platform/common_dialogs.h"
#include "platform/controls/combobox.h"
#include "platform/paths.h"
#include "platform/shell_notify.h"
#include "testkit/media_files.h"
#include "window_fixture.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;
namespace media = testkit::media;

// Returns an empty string when the control is empty, because the buffer starts zeroed; text longer
// than the buffer is cut.
std::string TextOf(HWND dialog, int id) {
  char text[1100] = {};
  GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
// The click is sent, so this returns only after the dialog has handled it, and a step can look at
// the result on its next line.
void Press(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// Types into a box's field as the keyboard would: the text, then its change notice.
void TypeInto(HWND dialog, int id, const char* text, UINT notice) {
  HWND box = GetDlgItem(dialog, id);
  SetWindowText(box, text);
  // Setting a combo box's text from code does not raise its change notice, so the dialog would not
  // refresh its buttons without this message.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, notice), reinterpret_cast<LPARAM>(box));
}
void Choose(HWND dialog, int id, const char* text) {
  HWND box = GetDlgItem(dialog, id);
  // The search starts at -1 and so covers the whole list. A text that is not there gives CB_ERR,
  // which is also -1, and CB_SETCURSEL then clears the selection instead of choosing a row.
  SendMessage(box, CB_SETCURSEL,
              static_cast<WPARAM>(SendMessage(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(text))),
              0);
  // CB_SETCURSEL does not notify the parent, so the notice a user's choice would cause is sent by
  // hand.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}
std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> items;
  HWND box = GetDlgItem(dialog, id);
  for (int i = 0; i < SendMessage(box, CB_GETCOUNT, 0, 0); ++i) {
    char text[200] = {};
    SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

class Details : public RecordedWindow {
 protected:
  // The answerer is set through a free function, not held by the fixture, so it is taken away here
  // before the window goes; otherwise one test's path could answer a file dialog in the next.
  void TearDown() override {
    platform::dialogs::set_file_dialog_answerer(nullptr);
    RecordedWindow::TearDown();
  }
  // Item -1 addresses all rows, so the old selection is cleared first and exactly one row ends up
  // selected and focused. A negative `row` leaves nothing selected.
  void Select(int row) {
    HWND list = Item(kContentsList);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0)
      ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
  }
  // Sends the command as the menu would. A command that opens a modal dialog returns only once
  // that dialog has closed, so the DialogDriver steps must be queued before this is called.
  void Command(UINT id) {
    SendMessage(Published(), WM_COMMAND, id, 0);
    Pump();
  }
  // The file dialog answers with `path` (its folder and name).
  static void ChooseInFileDialog(const std::string& path) {
    // The path is captured by value because the answerer runs later, after the argument is gone.
    // It is cut at its last backslash: "D:\Music\song.wav" gives the folder "D:\Music" and the
    // name "song.wav", so `path` must contain one.
    platform::dialogs::set_file_dialog_answerer([path](const platform::dialogs::FileDialogCall&) {
      const size_t slash = path.find_last_of('\\');
      return std::optional<platform::dialogs::FileDialogAnswer>(
          platform::dialogs::FileDialogAnswer{path.substr(0, slash), {path.substr(slash + 1)}});
    });
  }
  // Reads the stored value straight from the database, with NULL turned into an empty string. The
  // row is found by content name, so a test must give its contents distinct names.
  std::string Column(const std::string& column, const std::string& name) {
    return cat.Text("SELECT IFNULL(" + column + ", '') FROM contents WHERE name = " + Quoted(name));
  }
  // Text() yields a single value, so the rows are counted first and then fetched one by one with
  // OFFSET. The ORDER BY keeps the sequence the same in each query; without it a row could come
  // twice or be skipped. An entry reads like "Vocal Aki".
  std::vector<std::string> Artists(const std::string& content) {
    std::vector<std::string> out;
    const long n = cat.Scalar(
        "SELECT COUNT(*) FROM artist a JOIN contents c ON c.[contents ID] = a.[contents ID] "
        "WHERE c.name = " +
        Quoted(content));
    for (long i = 0; i < n; ++i)
      out.push_back(cat.Text(
          "SELECT k.kind || ' ' || n.name FROM artist a JOIN contents c ON c.[contents ID] = "
          "a.[contents ID] JOIN artkind k ON k.[artist kind ID] = a.[artist kind ID] JOIN "
          "artname n ON n.[artist name ID] = a.[artist name ID] WHERE c.name = " +
          Quoted(content) + " ORDER BY k.kind, n.name LIMIT 1 OFFSET " + std::to_string(i)));
    return out;
  }
};

// (Every path this system's file dialog gives has a drive; a path without one is split by the
// content record itself: Model.AFileIsJoinedToItsDriveWithOneBackslashAndANetworkPathStaysWhole.)
TEST_F(Details, AFileChosenOnADriveIsSplitIntoDriveMediumAndPlace) {
  // A folder under the test's home plays the part of drive D:, so a file outside C: can be chosen.
  const std::filesystem::path disc = std::filesystem::path(getenv("ZENTARO_HOME")) / "disc_d";
  std::filesystem::create_directories(disc / "Music");
  ASSERT_TRUE(platform::path::set_drive('D', disc));
  // One second of 16-bit sound in two channels at 44100 Hz takes 44100 * 4 bytes, so the factor 2
  // here gives the duration "00:00:02" and the factor 3 below gives "00:00:03".
  media::write_file(disc / "Music" / "song.wav", media::wave(1, 2, 44100, 16, 44100 * 4 * 2));
  media::write_file(*platform::path::to_native("C:\\Music\\far.wav"),
                    media::wave(1, 2, 44100, 16, 44100 * 4 * 3));
  const long p = cat.Package("Files", "My Select");
  cat.Content(p, {"One"});
  cat.Content(p, {"Two"});
  struct Case {
    int row;
    std::string chosen, drive, medium, location, duration;
  };
  // The drive keeps its colon and the location loses its leading backslash: "D:\Music\song.wav"
  // becomes "D:" and "Music\song.wav".
  const Case cases[] = {
      {0, "D:\\Music\\song.wav", "D:", "1", "Music\\song.wav", "00:00:02"},
      {1, "C:\\Music\\far.wav", "C:", "1", "Music\\far.wav", "00:00:03"},
  };
  ASSERT_EQ(Run(p, 0), library::kRunLibraryOpened);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // The log is emptied for each case; otherwise the start recorded for the first file would
    // satisfy the wait for the second.
    ForgetStarts();
    ChooseInFileDialog(c.chosen);
    std::vector<std::string> seen;
    DialogDriver driver;
    driver.then("Content Information", [&](HWND dialog) {
      EXPECT_TRUE(Enabled(dialog, kInfoBrowse));
      Press(dialog, kInfoBrowse);
      // The fields are copied while the dialog is still open, since its controls are gone by the
      // time Command returns.
      seen = {TextOf(dialog, kInfoDrive), TextOf(dialog, kInfoMedium),
              TextOf(dialog, kInfoLocation), TextOf(dialog, kInfoDuration),
              TextOf(dialog, kInfoFormat)};
      Post(dialog, IDOK);
    });
    // The information command works on the selected row, so the row must be chosen first: row 0 is
    // "One", row 1 is "Two".
    Select(c.row);
    Command(kCmdDetailContent);
    ASSERT_TRUE(driver.finished());
    EXPECT_EQ(seen, (std::vector<std::string>{c.drive, c.medium, c.location, c.duration, "WAVE"}));
    const char* name = c.row == 0 ? "One" : "Two";
    EXPECT_EQ(Column("location", name), c.location);
    // The content's place changed: the bar hears of it, and its row is shown again, selected.
    EXPECT_EQ(WaitForStarts(1).size(), 1u);
    EXPECT_EQ(SelectedRows(), std::vector<int>{c.row});
    EXPECT_EQ(ListView_GetItemCount(Item(kContentsList)), 2);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
  }
}

TEST_F(Details, AnEmptyNameOrLocationKeepsTheDialogOpenAndADiscOffersNoBrowse) {
  const long disc = cat.Package("Disc", "CD Audio");
  // The empty location is deliberate: it is what the second press of OK is refused for.
  cat.Content(disc, {"Track", "WAVE", 60, ""});
  ASSERT_EQ(Run(disc, 1), library::kRunLibraryOpened);
  std::vector<std::string> boxesSeen;
  DialogDriver driver;
  driver.then("Content Information", [&](HWND dialog) {
    EXPECT_FALSE(Enabled(dialog, kInfoBrowse));
    EXPECT_FALSE(Enabled(dialog, kInfoEditArtist));
    EXPECT_FALSE(Enabled(dialog, kInfoDeleteArtist));
    SetDlgItemText(dialog, kInfoName, "");
    // Name and location are both empty at this point, yet only the name is complained of: it is
    // checked first, and one press gives one message.
    Press(dialog, IDOK);
    SetDlgItemText(dialog, kInfoName, "Renamed");
    Press(dialog, IDOK);  // the location is still empty
    // Copied here to show that both messages came while the dialog was still open, before Cancel.
    boxesSeen = boxes;
    EXPECT_TRUE(IsWindow(dialog));
    Post(dialog, IDCANCEL);
  });
  Command(kCmdDetailContent);
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(boxesSeen,
            (std::vector<std::string>{"The name is not inputed", "The location is not inputed"}));
  EXPECT_EQ(Column("name", "Track"), "Track");  // Cancel saved nothing
  EXPECT_TRUE(RecordedStarts().empty());
}

TEST_F(Details, AnArtistNeedsBothTextsAndACategoryInUseStaysWhateverCancelDoes) {
  const long p = cat.Package("Songs", "My Select");
  cat.Content(p, {"Song"});
  ASSERT_EQ(Run(p, 1), library::kRunLibraryOpened);
  std::vector<bool> ok;
  std::vector<std::string> categories;
  // Kept outside the steps because the later ones run in the Artist dialog but must also reach the
  // Content Information dialog beneath it.
  HWND info = nullptr;
  DialogDriver driver;
  driver.then("Content Information", [&](HWND dialog) {
    info = dialog;
    Post(info, kInfoAddArtist);
  });
  // The first artist: typed, OK only once both texts are there.
  driver.then("Artist", [&](HWND artist) {
    ok.push_back(Enabled(artist, IDOK));
    TypeInto(artist, kArtistCategory, "Vocal", CBN_EDITCHANGE);
    ok.push_back(Enabled(artist, IDOK));
    TypeInto(artist, kArtistName, "Aki", CBN_EDITCHANGE);
    ok.push_back(Enabled(artist, IDOK));
    Post(artist, IDOK);
    // Queued after the OK above, so the first Artist dialog closes before the next one opens. In
    // the other order the second Add would arrive while the first dialog was still up.
    Post(info, kInfoAddArtist);
  });
  // The second: a name chosen from the list while the category is empty leaves OK off.
  driver.then("Artist", [&](HWND artist) {
    // "Aki" can be picked because the first artist has already put the name in the list.
    Choose(artist, kArtistName, "Aki");
    ok.push_back(Enabled(artist, IDOK));
    ok.push_back(Enabled(artist, kArtistDeleteName));
    Choose(artist, kArtistCategory, "Vocal");
    ok.push_back(Enabled(artist, IDOK));
    // "Vocal" is in use: deleting it is refused and it stays in the list.
    Press(artist, kArtistDeleteCategory);
    categories = ComboItems(artist, kArtistCategory);
    TypeInto(artist, kArtistCategory, "Guitar", CBN_EDITCHANGE);
    Post(artist, IDOK);
    Post(info, IDCANCEL);
  });
  Command(kCmdDetailContent);
  EXPECT_TRUE(driver.finished());
  // In order: nothing typed, category only, both texts; then, in the second dialog, name only, the
  // Delete Name button for the chosen name, and both chosen.
  EXPECT_EQ(ok, (std::vector<bool>{false, false, true, false, true, true}));
  EXPECT_EQ(categories, (std::vector<std::string>{"Vocal"}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Fail to delete the artist category \"Vocal\", "
                                             "because it is referred by the other artist"}));
  // Both artists are in the catalogue although the dialog ended with Cancel.
  EXPECT_EQ(Artists("Song"), (std::vector<std::string>{"Guitar Aki", "Vocal Aki"}));
}

TEST_F(Details, EnterInAHeaderEditSavesTheHeaderAndTheWindowStays) {
  const long p = Albums();
  // Position 2 opens the window with the second row selected, which is row 1 counted from zero;
  // the selection check further down relies on it.
  ASSERT_EQ(Run(p, 2), library::kRunLibraryOpened);
  for (int edit : {kMemoEdit, kNameEdit}) {
    SCOPED_TRACE(edit);
    ForgetStarts();
    SetWindowText(Item(edit), edit == kMemoEdit ? "new notes" : "Alpha 2");
    SetFocus(Item(edit));
    MSG enter{Item(edit), WM_KEYDOWN, VK_RETURN, 0};
    // Posted, not sent, so that the key passes through the message loop, where a window can catch
    // Enter before the edit gets it. A sent message would go straight to the edit's own procedure.
    PostMessage(enter.hwnd, enter.message, enter.wParam, enter.lParam);
    Pump();
    EXPECT_TRUE(IsWindowVisible(Published()));
    // Each Enter is announced by itself, with the package's number and mode 2, so the log is
    // emptied at the start of each turn.
    EXPECT_EQ(WaitForStarts(1),
              (std::vector<std::string>{kBarPath + "|/Package:" + std::to_string(p) + "|/Mode:2"}));
  }
  EXPECT_EQ(
      cat.Text("SELECT name || '/' || memo FROM package WHERE [package ID] = " + std::to_string(p)),
      "Alpha 2/new notes");
  // A press in a header edit lets the list's selection go.
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  SendMessage(Item(kCreatorEdit), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessage(Item(kCreatorEdit), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  Pump();
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(Details, AHeaderRefusedThreeTimesIsSaidAndTheBarHearsNothing) {
  const long p = Albums();
  ASSERT_EQ(Run(p, 0), library::kRunLibraryOpened);
  ForgetStarts();
  SetWindowText(Item(kNameEdit), "Beta");  // taken
  DialogDriver driver;
  // One step is queued for each refusal. Every time the dialog asks for another name it is given
  // "Beta" again, which the catalogue already holds.
  for (int i = 0; i < 3; ++i)
    driver.then("Register Package", [](HWND dialog) {
      SetWindowText(GetDlgItem(dialog, kRegisterName), "Beta");
      // Posted so that the step returns before the dialog acts on the click and closes.
      PostMessage(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
  Command(kCmdPlay);
  EXPECT_TRUE(driver.finished());
  ASSERT_FALSE(boxes.empty());
  // Only the last box is compared: it is the one that gives up after the third refusal.
  EXPECT_EQ(boxes.back(), "Fail to save the package \"Beta\"");
  EXPECT_EQ(Text(kNameEdit), "Beta");  // the edit stays for the user to mend
  EXPECT_EQ(cat.Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(p)),
            "Alpha");
  // Play goes on with the package as the catalogue has it; no change notice went out.
  for (const std::string& start : WaitForStarts(1))
    EXPECT_EQ(start.find("/Mode:2"), std::string::npos) << start;
}

TEST_F(Details, SettingsAskTheBarAndHelpOpensOnlyWithItsFileAndTopic) {
  // Static because the window procedure below has no captures and can reach only static data. It
  // is cleared at once, since its contents would outlive a single run of the test.
  static std::vector<std::pair<WPARAM, LPARAM>> asked;
  asked.clear();
  // Registering the same message name gives the same number everywhere in the session, so this
  // matches what the window sends to the bar.
  static const UINT prefs = RegisterWindowMessageA(library::kPrefsSheetRequestedMessage);
  SetWindowLongPtr(bar, GWLP_WNDPROC,
                   reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == prefs) {
                       asked.emplace_back(w, l);
                       return 0;
                     }
                     // Everything except the settings request still goes to the usual procedure,
                     // so the bar otherwise behaves as in the other tests.
                     return BarProc(h, m, w, l);
                   }));
  ASSERT_EQ(Run(Albums(), 0), library::kRunLibraryOpened);
  Command(kCmdOrvexSettings);
  EXPECT_EQ(asked, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));

  platform::ui::clear_help_calls();
  CGeneralKey general;
  general.WriteString("HelpPath", "C:\\Help\\Orvex.chm");
  // The help file is set but not the topic, so no help may open. The topic is written afterwards
  // with the window still open, and the next command uses it, so the value is read at the time of
  // the command.
  Command(kCmdHelp);  // no topic
  EXPECT_TRUE(platform::ui::help_calls().empty());
  general.WriteDword("HelpTopicShelfView", 140);
  Command(kCmdHelp);
  const auto calls = platform::ui::help_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].html);
  EXPECT_EQ(calls[0].file, "C:\\Help\\Orvex.chm");
  EXPECT_EQ(calls[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 140u);
  EXPECT_EQ(calls[0].owner, Published());
}

// ---- Package Information and URL Setting ------------------------------------------------------

class PackageDetails : public Details {
 protected:
  // The URL Setting dialog answered with an address and a name (OK).
  static void Link(DialogDriver& driver, const char* address, const char* name) {
    // The step runs later, when the dialog opens, and [=] copies only the two pointers, so the
    // texts must still exist then; string literals do.
    driver.then("URL Setting", [=](HWND dialog) {
      SetDlgItemText(dialog, kUrlAddress, address);
      SetDlgItemText(dialog, kUrlName, name);
      Post(dialog, IDOK);
    });
  }
};

TEST_F(PackageDetails, LinksCoverAndNameEditedAndOnlyAChangedNameOrCoverIsAnnounced) {
  const long p = cat.Package("Links", "My Select", "Someone", "notes");
  cat.Content(p, {"One"});
  cat.Sql(
      "INSERT INTO pkgthumb ([package ID], [format ID], filename, derived, replicated) "
      "VALUES (" +
      std::to_string(p) + ", " + std::to_string(cat.Format("JPEG")) +
      ", 'C:\\Thumbs\\QV1.jpg', 0, 0)");
  ASSERT_EQ(Run(p, 0), library::kRunLibraryOpened);
  // The query is kept as text and run twice: it counts one picture after the first dialog and none
  // after the cover is cleared.
  const std::string thumbs =
      "SELECT COUNT(*) FROM pkgthumb WHERE [package ID] = " + std::to_string(p);

  // Links: an address alone is its own title, two empty fields add nothing, the first link
  // deleted after its question; the memo changed. No notice: the bar shows neither.
  HWND info = nullptr;
  std::string address, cover;
  // A posted message carries only the address of this structure, which the list reads after the
  // step has returned. A local variable of the step would be gone by then, so it is static.
  static LVITEM first{};
  first.stateMask = first.state = LVIS_SELECTED | LVIS_FOCUSED;
  DialogDriver driver;
  driver.then("Package Information", [&](HWND dialog) {
    info = dialog;
    cover = TextOf(dialog, kPkgCover);
    EXPECT_FALSE(Enabled(dialog, kPkgEditUrl));
    EXPECT_FALSE(Enabled(dialog, kPkgDeleteUrl));
    Post(info, kPkgAddUrl);
  });
  driver.then("URL Setting", [&](HWND dialog) {
    address = TextOf(dialog, kUrlAddress);
    SetDlgItemText(dialog, kUrlAddress, "http://only.example/");
    Post(dialog, IDOK);
    Post(info, kPkgAddUrl);
  });
  driver.then("URL Setting", [&](HWND dialog) {
    SetDlgItemText(dialog, kUrlAddress, "");
    // Address and name are both empty here, so OK closes the dialog without adding a link, and the
    // list still holds just the first one.
    Post(dialog, IDOK);
    Post(info, kPkgAddUrl);
  });
  driver.then("URL Setting", [&](HWND dialog) {
    SetDlgItemText(dialog, kUrlAddress, "http://two.example/");
    SetDlgItemText(dialog, kUrlName, "Two");
    Post(dialog, IDOK);
    HWND list = GetDlgItem(info, kPkgUrls);
    // These messages are handled in the order they are posted: the second link is accepted, row 0
    // (the address without a name) is selected, then deleted, then the memo is changed and the
    // dialog confirmed. Delete needs the selection to be in place first.
    PostMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
    PostMessage(list, LVM_SETSELECTIONMARK, 0, 0);
    Post(info, kPkgDeleteUrl);
    PostMessage(GetDlgItem(info, kPkgMemo), WM_SETTEXT, 0,
                reinterpret_cast<LPARAM>("changed notes"));
    Post(info, IDOK);
  });
  Command(kCmdDetailPackage);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(address, "http://");
  EXPECT_EQ(cover, "C:\\Thumbs\\QV1.jpg");
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "Are you sure you want to delete the URL \"http://only.example/\"?"}));
  EXPECT_EQ(Links(p), "Two=http://two.example/");
  EXPECT_EQ(cat.Text("SELECT memo FROM package WHERE [package ID] = " + std::to_string(p)),
            "changed notes");
  EXPECT_EQ(Text(kMemoEdit), "changed notes");
  EXPECT_EQ(cat.Scalar(thumbs), 1);
  // Nothing has been recorded since the window opened, so this covers the links and the memo
  // together.
  EXPECT_TRUE(RecordedStarts().empty());

  // The cover cleared: its pictures go, and the bar hears of it. While the dialog is open
  // the window refuses to show another package.
  boxes.clear();
  LRESULT shown = 0;
  DialogDriver clear;
  clear.then("Package Information", [&](HWND dialog) {
    // Sent from inside the dialog's own loop, so the window has to answer while the dialog is
    // open. It refuses with -1 and a message box.
    shown = SendMessage(Published(), library::kShowPackageRequest, 1, p);
    SetDlgItemText(dialog, kPkgCover, "");
    Post(dialog, IDOK);
  });
  Command(kCmdDetailPackage);
  EXPECT_TRUE(clear.finished());
  EXPECT_EQ(cat.Scalar(thumbs), 0);
  EXPECT_EQ(WaitForStarts(1).size(), 1u);
  EXPECT_EQ(shown, -1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Please close window."});

  // An empty name: OK is off, and OK all the same is refused with its message; a new name
  // is saved, shown and announced.
  ForgetStarts();
  boxes.clear();
  // Starts as true so that the check below fails if the step did not run.
  bool okWhileEmpty = true;
  DialogDriver rename;
  rename.then("Package Information", [&](HWND dialog) {
    SetDlgItemText(dialog, kPkgName, "");
    okWhileEmpty = Enabled(dialog, IDOK);
    // A click on a disabled button does nothing, so the command is sent to the dialog directly to
    // reach the check behind OK.
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
    SetDlgItemText(dialog, kPkgName, "Renamed");
    Post(dialog, IDOK);
  });
  Command(kCmdDetailPackage);
  EXPECT_TRUE(rename.finished());
  EXPECT_FALSE(okWhileEmpty);
  EXPECT_EQ(boxes, std::vector<std::string>{"The name is not inputed"});
  EXPECT_EQ(cat.Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(p)),
            "Renamed");
  EXPECT_EQ(Text(kNameEdit), "Renamed");
  EXPECT_EQ(WaitForStarts(1).size(), 1u);
}

}  // namespace
