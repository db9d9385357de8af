// The catalogue behind the window: the history and play-count lists, the column sort, the
// bar's change notices, the objective searches, label texts and package deletion, each
// over the real database file.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "../src/rows.h"
#include "platform/home.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testkit/home.h"
#include "window.h"

using namespace seekpane;
using namespace seekpane_test;

namespace {

using SeekPaneCatalogue = SearchWindowTest;

// Lets a test compare one column from top to bottom without spelling out whole rows.
std::vector<std::string> Column(CListCtrl& list, int column) {
  std::vector<std::string> v;
  for (int i = 0; i < list.GetItemCount(); ++i) v.push_back(list.GetItemText(i, column));
  return v;
}

// Depth-first search through all levels below `root`, returning the first match or null.
// GetDlgItem looks at direct children only, which is not enough for controls on a page inside a
// sheet. Where several pages use the same id, the caller has to pass the page itself as `root`.
HWND FindDescendant(HWND root, int id) {
  for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id) return c;
    if (HWND d = FindDescendant(c, id)) return d;
  }
  return nullptr;
}

// Setting the selection by message sends the dialog no selection-change notification, so the click
// on OK is what makes it act on the choice.
void Choose(HWND dialog, int list, int index, bool listbox) {
  SendMessage(GetDlgItem(dialog, list), listbox ? LB_SETCURSEL : CB_SETCURSEL,
              static_cast<WPARAM>(index), 0);
  platform::ui::user_click(GetDlgItem(dialog, IDOK));
}

TEST_F(SeekPaneCatalogue, TheHistoryListsTheLastPlaysNewestFirst) {
  const long p = cat->Package("Album", "CD Audio", 600);
  // Twelve plays are stored but ten rows are expected, so tracks 1 and 2 must fall off the end.
  // The content lengths (101 and up) differ from the play values (31 and up) to show which of them
  // the time column uses.
  for (int i = 1; i <= 12; ++i) {
    cat->Content(p, "Track " + std::to_string(i), "CD Audio", 100 + i, "m" + std::to_string(i));
    cat->Play(p, i, i, 30 + i);  // later tracks played later
  }
  Open();
  DialogDriver driver;
  // The step is registered before the command because the dialog is handled while the command
  // runs; the check of finished() directly after it relies on that.
  driver.then("Various List", [](HWND d) { Choose(d, IDC_LIST_CATEGORY, 0, true); });
  Command(IDC_VARIOUS_LIST);
  ASSERT_TRUE(driver.finished());
  auto& cnts = dlg()->m_listContents;
  ASSERT_EQ(cnts.GetItemCount(), 10);
  // Track 12 shows 30 + 12 = 42 seconds, the value stored with the play, and not its content
  // length of 112 seconds.
  EXPECT_EQ(Rows(cnts)[0], "    1|Track 12|CD Audio|00:00:42|m12");
  EXPECT_EQ(Rows(cnts)[9], "   10|Track 3|CD Audio|00:00:33|m3");
  EXPECT_EQ(Rows(dlg()->m_listPackages), (std::vector<std::string>{"  1|History 10|||"}));
  // The summary row carries the value 0, for which IsCatalogueRow is false, so it cannot be taken
  // for a package.
  EXPECT_EQ(Values(dlg()->m_listPackages), (std::vector<DWORD>{0}));
}

TEST_F(SeekPaneCatalogue, WorstListsTheLeastPlayedFirstTiesByPackageNameAndOrder) {
  // Beta is stored before Alpha, so an order by creation cannot pass for an order by name.
  const long b = cat->Package("Beta", "CD Audio", 600);
  const long a = cat->Package("Alpha", "CD Audio", 600);
  for (long p : {b, a})
    for (int i = 1; i <= 3; ++i) cat->Content(p, (p == a ? "a" : "b") + std::to_string(i));
  // The counts are also stored out of order. Four contents share the count 1, and the tie has to
  // be settled first by package name (a before b) and then by position in the package: a2, a3, b1,
  // b3. The counts 5 and 9 follow.
  cat->Count(b, 1, 1);
  cat->Count(b, 2, 5);
  cat->Count(b, 3, 1);
  cat->Count(a, 3, 1);
  cat->Count(a, 1, 9);
  cat->Count(a, 2, 1);
  Open();
  dlg()->ShowPlayCounts(2);
  EXPECT_EQ(Column(dlg()->m_listContents, 1),
            (std::vector<std::string>{"[   1]  a2", "[   1]  a3", "[   1]  b1", "[   1]  b3",
                                      "[   5]  b2", "[   9]  a1"}));
  // The numbering runs on through the whole list and does not start again at each package.
  EXPECT_EQ(Column(dlg()->m_listContents, 0)[5], "    6");
  // Cleared first, so that row 0 below can come only from the second call. Mode 0 puts the highest
  // count on top, where mode 2 put the lowest.
  dlg()->m_listContents.DeleteAllItems();
  dlg()->ShowPlayCounts(0);
  EXPECT_EQ(Column(dlg()->m_listContents, 1)[0], "[   9]  a1");
}

// Ascending, descending, back to the row values; another column starts again.
TEST_F(SeekPaneCatalogue, ThreeClicksOnAColumnSortUpDownAndBack) {
  // Names, lengths and ids are chosen so that each sort gives an order of its own: by name Bravo,
  // Charlie, alpha; by id Bravo, alpha, Charlie; by time Charlie, alpha, Bravo.
  cat->Package("Bravo", "CD Audio", 30);
  cat->Package("alpha", "My Select", 20);
  cat->Package("Charlie", "CD Audio", 10);
  Open();
  dlg()->ShowPackages(0, 0);
  auto& pkgs = dlg()->m_listPackages;
  // The list opens with the newest package first, which is the reverse of the id order that the
  // third click restores.
  ASSERT_EQ(Column(pkgs, 1), (std::vector<std::string>{"Charlie", "alpha", "Bravo"}));
  // Sends the notification that the list control itself would send to its parent. A click on a
  // header belongs to no row, hence item -1; the column travels in iSubItem.
  auto click = [&](int column) {
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = pkgs.m_hWnd;
    nm.hdr.idFrom = IDC_PACKAGES;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = column;
    ::SendMessage(dlg()->m_hWnd, WM_NOTIFY, IDC_PACKAGES, reinterpret_cast<LPARAM>(&nm));
    return Column(pkgs, 1);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(click(1), (V{"Bravo", "Charlie", "alpha"}));  // byte order: capitals first
  EXPECT_EQ(click(1), (V{"alpha", "Charlie", "Bravo"}));
  EXPECT_EQ(click(1), (V{"Bravo", "alpha", "Charlie"}));  // by package id
  EXPECT_EQ(click(3), (V{"Charlie", "alpha", "Bravo"}));  // time ascending
  // Row numbers belong to the position and are written anew after a sort, so they still read 1, 2,
  // 3.
  EXPECT_EQ(Column(pkgs, 0), (V{"    1", "    2", "    3"}));
  // The row value must move along with the texts: the top row is now Charlie, the third package
  // stored. If it stayed behind, later commands would act on the wrong package.
  EXPECT_EQ(Values(pkgs)[0], 3u);
}

TEST_F(SeekPaneCatalogue, TheBarsNoticesRefreshOrDropAPackage) {
  const long keep = cat->Package("Keep", "CD Audio", 60);
  const long p = cat->Package("Old name", "CD Audio", 60, "old memo");
  cat->Content(p, "First");
  Open();
  dlg()->ShowPackages(0, 0);
  auto& pkgs = dlg()->m_listPackages;
  // Row 0 is the package stored last, `p`, since the list starts with the newest.
  pkgs.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  dlg()->ShowSelectedPackageContents();
  ASSERT_EQ(Column(dlg()->m_listContents, 1), (std::vector<std::string>{"First"}));

  // The record is changed directly in the database, so the window can learn of it only through the
  // notice that follows.
  cat->Sql(
      "UPDATE package SET name = 'New name', memo = 'new memo', [length (sec)] = 3600 "
      "WHERE [package ID] = " +
      std::to_string(p));
  cat->Content(p, "Second");
  // Registering the same string gives sender and receiver the same message number. The first
  // parameter carries the package id; the second is 0 for a changed package and 1 for one that is
  // gone.
  const UINT modified = RegisterWindowMessageA(kBarToSeekPanePkgModifiedMessage);
  ::PostMessage(dlg()->m_hWnd, modified, static_cast<WPARAM>(p), 0);
  // A posted message merely waits in the queue, so it has to be pumped before the lists are
  // compared.
  Pump();
  // The changed length of 3600 seconds appears as 01:00:00, and the open contents list is read
  // again as well, which brings in "Second".
  EXPECT_EQ(Rows(pkgs)[0], "    1|New name|CD Audio|01:00:00|new memo");
  EXPECT_EQ(Column(dlg()->m_listContents, 1), (std::vector<std::string>{"First", "Second"}));

  ::PostMessage(dlg()->m_hWnd, modified, static_cast<WPARAM>(p), 1);
  Pump();
  // The package still exists in the database, so the row goes because of the notice alone. "Keep"
  // moves up and becomes number 1, and the contents list is emptied because it was showing the
  // dropped package.
  EXPECT_EQ(Rows(pkgs), (std::vector<std::string>{"    1|Keep|CD Audio|00:01:00|"}));
  EXPECT_EQ(dlg()->m_listContents.GetItemCount(), 0);
  EXPECT_EQ(Values(pkgs), (std::vector<DWORD>{static_cast<DWORD>(keep)}));
}

// ---- Objective search ------------------------------------------------------------------

class SeekPaneSearch : public SearchWindowTest {
 protected:
  // The names hold characters that mean something in a LIKE pattern or an SQL string: an
  // apostrophe, a bracket, an underscore and, in a memo, a percent sign. "abc" and "xabcx" tell a
  // match at the start from one anywhere, and the two creators differ only in case. The records
  // are stored before the window opens.
  void SetUp() override {
    SearchWindowTest::SetUp();
    const long cd = cat->Package("abc", "CD Audio", 100, "memo one");
    cat->Package("xabcx", "My Select", 100, "", "Miles Davis");
    cat->Package("abd", "CD Audio", 100, "", "miles davis");
    cat->Package("ab", "My Select", 100, "100% cotton");
    cat->Package("it's", "CD Audio", 100);
    cat->Package("[x]", "CD Audio", 100);
    cat->Package("a_c", "CD Audio", 100);
    const long c1 = cat->Content(cd, "Song", "WAVE", 10);
    cat->Content(cd, "Other", "MIDI", 10);
    // Two credits on the same content, both containing "Ann", give the artist search two matches
    // for one song.
    cat->Artist(c1, "Vocal", "Ann Lee");
    cat->Artist(c1, "Piano", "Ann Leeds");
    Open();
  }
  // Runs the search and returns the names sorted, so the expectations do not depend on the order
  // of the list. The sort goes by bytes, which puts "[x]" ahead of the lower-case names and "a_c"
  // ahead of "ab".
  std::vector<std::string> Packages(const CString& name, int kind = 0, const CString& memo = "") {
    dlg()->SearchPackages(name, kind, memo);
    auto names = Column(dlg()->m_listPackages, 1);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SeekPaneSearch, PackagesByNameKindAndMemoMatchWhatWasTypedLiterally) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    int kind;
    const char* memo;
    V found;
  };
  // "abc" is wrapped in asterisks and so finds "xabcx" too, while "ab*" is anchored at the start
  // and does not. "ab?" asks for exactly one more character, which excludes "ab". Index 1 is "CD
  // Audio", so the search for "ab" leaves out the two My Select packages whose names also contain
  // it.
  for (const Case& c : std::vector<Case>{
           {"", 0, "", V{"[x]", "a_c", "ab", "abc", "abd", "it's", "xabcx"}},
           {"", 2, "", V{"ab", "xabcx"}},  // "[My Select]" only
           {"abc", 0, "", V{"abc", "xabcx"}},
           {"ab*", 0, "", V{"ab", "abc", "abd"}},
           {"ab\xEF\xBC\x8A", 0, "", V{"ab", "abc", "abd"}},  // a full-width asterisk
           {"ab?", 0, "", V{"abc", "abd"}},
           {"'", 0, "", V{"it's"}},
           {"[", 0, "", V{"[x]"}},
           {"_", 0, "", V{"a_c"}},
           {"", 0, "%", V{"ab"}},
           {"ab", 1, "", V{"abc", "abd"}},
           {"abc", 0, "one", V{"abc"}},
       }) {
    // Names the failing case in the output, since the cases share the same two expectations.
    SCOPED_TRACE(std::string(c.name) + " / " + c.memo);
    // Emptied for each case, so that a box left over from one search is not counted against the
    // next.
    boxes.clear();
    EXPECT_EQ(Packages(c.name, c.kind, c.memo), c.found);
    EXPECT_TRUE(boxes.empty());
  }
  // Nothing found: the package list is empty and the user is told.
  EXPECT_TRUE(Packages("no such").empty());
  // The last case left no boxes behind, so the one counted here comes from the search just made.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Cannot find the package.");
}

TEST_F(SeekPaneSearch, TheCreatorSearchIsCaseSensitiveAndListsOnlyPackagesWithACreator) {
  dlg()->SearchPackagesByCreator("Miles");
  // Of the two creators only "Miles Davis" has the capital M; "miles davis" is passed over. The
  // length of 100 seconds reads 00:01:40.
  EXPECT_EQ(Rows(dlg()->m_listPackages),
            (std::vector<std::string>{"    1|xabcx|My Select|00:01:40|"}));
  // An empty text matches any creator, so the two rows are the two packages that have one; the
  // other five are left out.
  dlg()->SearchPackagesByCreator("");
  EXPECT_EQ(dlg()->m_listPackages.GetItemCount(), 2);
  boxes.clear();
  dlg()->SearchPackagesByCreator("MILES");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot find the package."}));
}

TEST_F(SeekPaneSearch, ContentSearchesListTheContentsAndASummaryRow) {
  dlg()->SearchContents("", 3, "");  // "[MIDI]"
  EXPECT_EQ(Rows(dlg()->m_listContents), (std::vector<std::string>{"    1|Other|MIDI|00:00:10|"}));
  EXPECT_EQ(Rows(dlg()->m_listPackages), (std::vector<std::string>{"  1|Contents Search|||"}));
  // An artist search lists a content once for each artist credit it matches.
  dlg()->SearchContentsByArtist("Ann");
  // "Song" appears twice, once for "Ann Lee" and once for "Ann Leeds".
  EXPECT_EQ(Column(dlg()->m_listContents, 1), (std::vector<std::string>{"Song", "Song"}));
  // The question mark stands for exactly one character, so "Ann Leeds" matches and "Ann Lee" does
  // not. The text is not wrapped in asterisks, and the earlier two rows are replaced by this one.
  dlg()->SearchContentsByArtist("Ann Leed?");  // a wildcard typed: taken as it stands
  EXPECT_EQ(Column(dlg()->m_listContents, 1), (std::vector<std::string>{"Song"}));
  boxes.clear();
  dlg()->SearchContents("nothing", 0, "");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot find the content."}));
}

// The sheet driven as a user drives it: the contents page's own OK runs its search. While
// it is open it stays above the search window, which takes no input.
TEST_F(SeekPaneSearch, TheSheetsPageRunsTheSearchItWasConfirmedOn) {
  DialogDriver driver;
  // Runs while the sheet is open, inside the command issued below. That is the time at which the
  // owner and the disabled search window can be checked.
  driver.then("Objective Search", [this](HWND sheet) {
    EXPECT_EQ(GetWindow(sheet, GW_OWNER), dlg()->m_hWnd);
    EXPECT_FALSE(IsWindowEnabled(dlg()->m_hWnd));
    // the second tab, clicked
    HWND tab = GetDlgItem(sheet, 0x3020);
    RECT r;
    // The rectangle comes back in the tab control's own coordinates; the middle of it is converted
    // to screen coordinates before the mouse is moved there.
    SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &p);
    platform::ui::user_mouse(p, WM_LBUTTONDOWN);
    platform::ui::user_mouse(p, WM_LBUTTONUP);
    // Lets the click on the tab take effect, so that the second page is visible when its name
    // field is looked up.
    Pump();
    HWND name = FindDescendant(sheet, IDC_CS_NAME);
    ASSERT_TRUE(name && IsWindowVisible(name));
    SetWindowText(name, "son");
    // OK is looked up below the name field's parent, the page itself. A search from the sheet
    // would return the first OK button it meets, which may belong to another page.
    platform::ui::user_click(FindDescendant(GetParent(name), IDOK));
  });
  Command(IDC_OBJECTIVE_SEARCH);
  ASSERT_TRUE(driver.finished());
  // "son" finds "Song": the text is wrapped in asterisks and compared without regard to case.
  EXPECT_EQ(Column(dlg()->m_listContents, 1), (std::vector<std::string>{"Song"}));
  EXPECT_FALSE(FindWindow(nullptr, "Objective Search"));
  EXPECT_TRUE(IsWindowEnabled(dlg()->m_hWnd));
}

// ---- Labels and deletion -----------------------------------------------------------------

TEST_F(SeekPaneCatalogue, TheLabelTextsOfAPackage) {
  HKEY h = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &h, nullptr);
  // An array rather than a pointer, so that sizeof counts the terminating zero that a REG_SZ value
  // is stored with.
  const char jacket[] = "C:\\Pictures\\default.bmp";
  RegSetValueExA(h, "DefaultJacketPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(jacket),
                 sizeof jacket);
  RegCloseKey(h);
  const long p = cat->Package("Title", "CD Audio", 4000, "", "Maker");
  // The lengths cover the three forms of a duration line: 3723 seconds is 1 h 2 min 3 s and shows
  // hours, 62 seconds shows minutes and seconds only, and -1 gives an empty line.
  cat->Content(p, "Long", "WAVE", 3723);
  cat->Content(p, "Short", "WAVE", 62);
  cat->Content(p, "", "WAVE", -1);
  const long q = cat->Package("Own picture", "CD Audio", 10);
  // The derived picture is stored first, so simply taking the first record would return the wrong
  // one; the package's own picture has to win.
  cat->Thumb(q, "C:\\thumbs\\derived.bmp", true);
  cat->Thumb(q, "C:\\thumbs\\own.bmp", false);
  Open();
  const LabelTexts t = dlg()->CollectLabel(p);
  // This package has no picture of its own, so the default path from the registry is used.
  EXPECT_EQ(t.jacket, jacket);
  EXPECT_EQ(t.title, "Title");
  EXPECT_EQ(t.creator, "Maker");
  // The third content has neither name nor length but still takes a line in each of the three
  // texts. Dropping it from one of them would shift the lines against each other.
  EXPECT_EQ(t.names, "Long\nShort\n\n");
  EXPECT_EQ(t.orders, "1\n2\n3\n");
  EXPECT_EQ(t.durations, "01:02'03\"\n01'02\"\n\n");
  EXPECT_EQ(dlg()->CollectLabel(q).jacket, "C:\\thumbs\\own.bmp");
}

TEST_F(SeekPaneCatalogue, ALabelGoesThroughSelectLabelToTheLabelTool) {
  const std::string labels = (platform::home_dir() / "Labels").string();
  std::filesystem::create_directories(labels);
  std::ofstream(labels + "/cd.tai") << "# Text Arrangement Information version 1.0\n"
                                       "MEDIA_NAME=\"CD\"\nSHEET_NAME=\"Case\"\nBEGIN PACKAGE\n"
                                       "10,5,80,10\nEND PACKAGE\nBEGIN CONTENTS\n10,20,80,60\n"
                                       "END CONTENTS\n";
  std::ofstream(labels + "/cd.plm") << "";
  // Creates the key if it is missing and writes one string value. The size is one more than the
  // text's length, to include the terminating zero.
  auto set = [](HKEY root, const char* key, const char* name, const std::string& value) {
    HKEY h = nullptr;
    RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
  };
  set(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath", "Labels",
      platform::path::to_windows(labels));
  set(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", "ExePath",
      platform::path::to_windows(testkit::bin_dir() / "PhotoTag"));
  set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana", "DefaultJacketPath",
      "C:\\default.bmp");
  const long p = cat->Package("Blue", "CD Audio", 60);
  cat->Content(p, "One", "WAVE", 60);
  // Set up before the command runs and kept alive to the end of the test, because the launch
  // requests are read from it afterwards.
  platform::kernel::ScopedRecordingLauncher launcher;
  Open();
  dlg()->ShowPackages(0, 0);
  ClickRow(dlg()->m_listPackages, 0);
  DialogDriver driver;
  driver.then("Select label", [](HWND d) {
    platform::ui::user_click(GetDlgItem(d, IDOK));
    // If OK does not close the dialog, Cancel does. The command can then return, and the test
    // fails at the count of launches instead of waiting on an open dialog.
    if (IsWindow(d)) platform::ui::user_click(GetDlgItem(d, IDCANCEL));  // not taken: leave
  });
  Command(ID_LABEL_PRINT);
  ASSERT_TRUE(driver.finished());
  ASSERT_EQ(launcher->requests().size(), 1u);
  // The package has no picture of its own, so the last argument must be the default jacket written
  // to the registry above.
  EXPECT_EQ(launcher->requests()[0].args.back(), "C:\\default.bmp");
}

TEST_F(SeekPaneCatalogue, DeletingAPackageTellsTheBarAndRenumbers) {
  const long a = cat->Package("A", "CD Audio", 60);
  const long b = cat->Package("B", "CD Audio", 60);
  cat->Content(b, "b1");
  const long c = cat->Package("C", "CD Audio", 60);
  Open();
  dlg()->ShowPackages(0, 0);  // C, B, A
  auto& pkgs = dlg()->m_listPackages;
  // Row 1 is B, the middle one of three, so that a row remains above it and one below it has to be
  // renumbered.
  ClickRow(pkgs, 1);
  dlg()->ShowSelectedPackageContents();
  // The answer must be in place before the command, which asks its question while it runs.
  box_answer = IDYES;
  Command(ID_DELETE_PACKAGE);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0], "Delete Package \"B\"");
  // A moves up from number 3 to number 2. The contents list, which was showing B's content, has to
  // be empty as well.
  EXPECT_EQ(Rows(pkgs, 2), (std::vector<std::string>{"1|C", "2|A"}));
  EXPECT_EQ(dlg()->m_listContents.GetItemCount(), 0);
  EXPECT_EQ(cat->Scalar("SELECT COUNT(*) FROM package WHERE [package ID] = " + std::to_string(b)),
            0);
  // The notice to the bar is posted, so it is counted after the queue has been pumped. Its first
  // parameter carries the id of the deleted package.
  Pump();
  ASSERT_EQ(CountPosted(kSeekPaneToBarPkgDeleteMessage), 1u);
  EXPECT_EQ(Posted().back().w, static_cast<WPARAM>(b));
  (void)a;
  (void)c;
}

// A deletion the catalogue refuses is rolled back: the row stays and the bar hears nothing.
TEST_F(SeekPaneCatalogue, AFailedDeletionKeepsTheRowAndTellsNoOne) {
  const long a = cat->Package("A", "CD Audio", 60);
  Open();
  dlg()->ShowPackages(0, 0);
  ClickRow(dlg()->m_listPackages, 0);
  // The database refuses the deletion.
  cat->Sql("CREATE TRIGGER refuse BEFORE DELETE ON package BEGIN SELECT RAISE(ABORT, 'no'); END");
  // The user confirms, so the failure comes from the database itself: the trigger aborts the
  // DELETE.
  box_answer = IDYES;
  Command(ID_DELETE_PACKAGE);
  // The last box is the one to check, since the confirmation question may come before it.
  EXPECT_EQ(boxes.back(), "Fail to delete the specified Package.\n");
  EXPECT_EQ(dlg()->m_listPackages.GetItemCount(), 1);
  // Without pumping, a notice still waiting in the queue would go unseen and the count of 0 would
  // prove nothing.
  Pump();
  EXPECT_EQ(CountPosted(kSeekPaneToBarPkgDeleteMessage), 0u);
  EXPECT_EQ(cat->Scalar("SELECT COUNT(*) FROM package WHERE [package ID] = " + std::to_string(a)),
            1);
}

TEST_F(SeekPaneCatalogue, SlotAndDiscRowsCannotBeDeleted) {
  Open();
  // An empty slot of changer 2 and a disc in drive 4 that is not in the catalogue. Neither value
  // is a package id, as IsCatalogueRow shows: bit 30 or bit 31 is set.
  for (DWORD value : {kSlotBit | 2u, kDiscBit | 4u}) {
    dlg()->m_listPackages.DeleteAllItems();
    // The row is built by hand, so the test needs no changer or disc drive; the value attached to
    // it is what tells the window its kind.
    dlg()->m_listPackages.InsertItem(0, "    3");
    dlg()->m_listPackages.SetItemData(0, value);
    ClickRow(dlg()->m_listPackages, 0);
    boxes.clear();
    box_answer = IDYES;
    Command(ID_DELETE_PACKAGE);
    // Two boxes are expected, with the refusal as the second. The answer is yes, so it is the kind
    // of row and not the user that stops the deletion, and the row must still be there afterwards.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Fail to delete the specified Package.\n");
    EXPECT_EQ(dlg()->m_listPackages.GetItemCount(), 1);
  }
}

}  // namespace
