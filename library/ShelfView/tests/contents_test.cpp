// The contents of the shown package changed from the playlist window in this process:
// moved up and down, removed, copied to and pasted from the clipboard as a table, edited
// in place, added from dropped files and from the suite's package block; each change
// reaches the catalogue and the bar (the recorder in its place) hears of it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PackageTransfer.h"
#include "fixture.h"
#include "platform/clipboard.h"
#include "platform/controls/edit.h"
#include "platform/dragdrop.h"
#include "platform/paths.h"
#include "testkit/media_files.h"
#include "window_fixture.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;
namespace media = testkit::media;

// Drives the playlist window as a user or the bar would, by commands, keys, clicks, drops and
// clipboard messages, and checks the outcome from several sides. A test fills the catalogue
// through cat, opens a package with Run, acts, and then compares the catalogue's order (Names),
// the list control (Rows), the starts recorded for the bar and the message boxes shown. Posted
// messages take effect only when Pump runs them, so it comes before the checks. Boxes and recorded
// starts pile up during a test, so steps that count them clear them first.
class Contents : public RecordedWindow {
 protected:
  // Goes through the order table because contents of the same name can exist in several packages.
  // IFNULL makes a missing memo and an empty one both read as "".
  std::string Memo(long package, const std::string& name) {
    return cat.Text(
        "SELECT IFNULL(c.memo, '') FROM [order] o JOIN contents c ON c.[contents ID] = "
        "o.[contents ID] WHERE o.[package ID] = " +
        std::to_string(package) + " AND c.name = " + Quoted(name));
  }
  // Reads the control and not the catalogue, so a list that was not refilled after a change shows
  // up as a difference from Names.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    HWND list = Item(kContentsList);
    char text[300];
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
      // Clears the last row's text, so a failed read gives an empty name and not a repeat of the
      // row before.
      text[0] = 0;
      ListView_GetItemText(list, i, 1, text, sizeof text);
      rows.push_back(text);
    }
    return rows;
  }
  // Rows count from 0, while the catalogue's order counts from 1: row 1 is order 2. An empty list
  // leaves nothing selected.
  void Select(std::initializer_list<int> rows) {
    HWND list = Item(kContentsList);
    // Index -1 addresses all the rows at once, which drops the former selection before the new one
    // is set.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int r : rows)
      ListView_SetItemState(list, r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
  }
  // Sends the command straight to the window, past the menu, so a command that is grayed there
  // still arrives. The test of stray moves depends on this.
  void Command(UINT id) {
    SendMessage(Published(), WM_COMMAND, id, 0);
    Pump();
  }
  bool Grayed(UINT id) {
    // The menu's states are brought up to date first; otherwise the flags read below would be
    // those of an earlier selection.
    AfxUpdateMenu(CMenu::FromHandle(GetMenu(Published())), Dlg(), FALSE, TRUE);
    // GetMenuState gives -1 for an id the menu does not have, which reads as grayed too.
    return (GetMenuState(GetMenu(Published()), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  // Six contents "One".."Six" in a package of its own.
  long Six() {
    const long p = cat.Package("Sextet", "My Select");
    for (const char* n : {"One", "Two", "Three", "Four", "Five", "Six"}) cat.Content(p, {n});
    return p;
  }
  // The one start expected after a change, its parts joined by "|": package 7 gives the bar's path
  // followed by "|/Package:7|/Mode:2".
  std::string Changed(long package) {
    return kBarPath + "|/Package:" + std::to_string(package) + "|/Mode:2";
  }
  // The two bracketed answers keep a clipboard that can't be opened, or holds no text, apart from
  // one holding an empty string.
  static std::string ClipboardText() {
    if (!OpenClipboard(nullptr)) return "(no clipboard)";
    auto bytes = GetClipboardBytes(CF_TEXT);
    CloseClipboard();
    if (!bytes) return "(no text)";
    std::string text(bytes->begin(), bytes->end());
    // A clipboard block can be longer than its text, so the result is cut at the first NUL.
    return text.substr(0, text.find('\0'));
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  static void PutText(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The extra byte is the terminating NUL that CF_TEXT requires.
    SetClipboardBytes(CF_TEXT, text.c_str(), text.size() + 1);
    CloseClipboard();
  }
};

TEST_F(Contents, MoveUpAndDownFollowTheSelectionAndGoNowherePastTheEnds) {
  const long p = Six();
  // The 1 picks the first content, counted from 1: Move Up is grayed and the first Move Down
  // carries "One".
  ASSERT_EQ(Run(p, 1), library::kRunLibraryOpened);
  EXPECT_TRUE(Grayed(kCmdMoveUp));
  EXPECT_FALSE(Grayed(kCmdMoveDown));
  Command(kCmdMoveDown);
  EXPECT_EQ(Names(p), "Two,One,Three,Four,Five,Six");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Two", "One", "Three", "Four", "Five", "Six"}));
  EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{Changed(p)});

  Select({5});
  EXPECT_FALSE(Grayed(kCmdMoveUp));
  EXPECT_TRUE(Grayed(kCmdMoveDown));
  Command(kCmdMoveUp);
  EXPECT_EQ(Names(p), "Two,One,Three,Four,Six,Five");
  // Down from the last row, as a stray command: nothing moves, the bar hears nothing.
  ForgetStarts();
  // After the move row 5 holds "Five", so it has to be selected anew to stand at the end again.
  Select({5});
  Command(kCmdMoveDown);
  EXPECT_EQ(Names(p), "Two,One,Three,Four,Six,Five");
  Select({});
  EXPECT_TRUE(Grayed(kCmdMoveUp));
  EXPECT_TRUE(Grayed(kCmdMoveDown));
  Command(kCmdMoveUp);
  EXPECT_EQ(Names(p), "Two,One,Three,Four,Six,Five");
  EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
  EXPECT_TRUE(RecordedStarts().empty());
}

// Rows 0, 1 and 4 are "One", "Two" and "Five". Each gets its own question, and a No spares that
// row only: with "Two" declined, "Five" still goes.
TEST_F(Contents, RowsOneTwoAndFiveRemovedAndADeclinedOneKept) {
  const long p = Six();
  struct Case {
    const char* declined;
    const char* left;
  };
  for (const Case& k : {Case{"", "Three,Four,Six"}, Case{"Two", "Two,Three,Four,Six"}}) {
    SCOPED_TRACE(k.declined);
    // Takes out only the package's order rows, so the second case starts from a fresh six and not
    // from what the first one left.
    cat.Sql("DELETE FROM [order] WHERE [package ID] = " + std::to_string(p));
    for (const char* n : {"One", "Two", "Three", "Four", "Five", "Six"}) cat.Content(p, {n});
    ASSERT_GE(Run(p, 0), 0);
    Select({0, 1, 4});
    boxes.clear();
    // Sets the answer while each box comes up. For the empty name the search is for two quotes
    // side by side, which no question is expected to contain, so that case answers Yes throughout.
    onBox = [&](const platform::ui::MessageBoxCall& call) {
      answer =
          call.text.find(std::string("\"") + k.declined + "\"") != std::string::npos ? IDNO : IDYES;
    };
    Command(kCmdDeleteContent);
    onBox = nullptr;
    answer = IDYES;
    EXPECT_EQ(boxes.size(), 3u) << testing::PrintToString(boxes);
    EXPECT_EQ(Names(p), k.left);
    // Names are one more than commas: "Three,Four,Six" has two commas and stands for three rows.
    EXPECT_EQ(Rows().size(),
              static_cast<size_t>(std::count(k.left, k.left + strlen(k.left), ',') + 1));
    // The bar must be usable again once the questions are over.
    EXPECT_TRUE(IsWindowEnabled(bar));
    Run(library::kRunLibraryClose, 0);
  }
}

TEST_F(Contents, CopiedRowsAreATableAndAPastedTableAddsTheCataloguesCopies) {
  Albums();  // Alpha: One..Four; Beta: Five, Six
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  // Nothing selected: the clipboard keeps what it had.
  PutText("kept");
  Select({});
  Command(kCmdCopyContent);
  EXPECT_EQ(ClipboardText(), "kept");
  Select({1, 2});
  Command(kCmdCopyContent);
  // Looks an id up by its order in Alpha, counted from 1, so orders 2 and 3 match the selected
  // rows 1 and 2.
  auto id = [&](int order) {
    return cat.Text("SELECT [contents ID] FROM [order] WHERE [package ID] = " +
                    std::to_string(first) + " AND [order] = " + std::to_string(order));
  };
  const std::string id2 = id(2), id3 = id(3);
  const long copies = cat.Scalar("SELECT COUNT(*) FROM contents");
  // A header line and one line per row, the fields split by tabs and each line ended by CR LF, the
  // last one too.
  const std::string table = "contents id\tname\tformat\tlength\tlocation\r\n" + id2 +
                            "\tTwo\tWAVE\t60.000000\tMusic\\a.wav\r\n" + id3 +
                            "\tThree\tWAVE\t60.000000\tMusic\\a.wav\r\n";
  EXPECT_EQ(ClipboardText(), table);

  // Into the other package: two copies at its end, the list filled again, the bar told.
  Run(second, 0);
  EXPECT_FALSE(Grayed(kCmdInsertContent));
  ForgetStarts();
  Command(kCmdInsertContent);
  EXPECT_EQ(Names(second), "Five,Six,Two,Three");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Five", "Six", "Two", "Three"}));
  // Two more contents show that pasting makes new records; links to the old ones would leave the
  // count as it was.
  EXPECT_EQ(cat.Scalar("SELECT COUNT(*) FROM contents"), copies + 2);
  EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{Changed(second)});
  EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

TEST_F(Contents, AForeignTableIsSaidAndABadRowStopsThePasteAfterWhatItAdded) {
  Albums();
  ASSERT_EQ(Run(second, 0), library::kRunLibraryOpened);
  // The header decides: it is refused as a whole, and the box quotes it without its line end.
  PutText("title\tartist\r\n1\tx\r\n");
  Command(kCmdInsertContent);
  ASSERT_EQ(boxes, std::vector<std::string>{
                       "\"title\tartist\" is the data format that can not copy the clipboard"});
  EXPECT_EQ(Names(second), "Five,Six");

  // A row of id 0 after a good one: the good one is added, shown and told of.
  boxes.clear();
  ForgetStarts();
  const std::string id1 =
      cat.Text("SELECT [contents ID] FROM [order] WHERE [package ID] = " + std::to_string(first) +
               " AND [order] = 1");
  // The good row carries only an id and a name, which is enough. The third row would be valid as
  // well, so a paste that went on after id 0 would show "One" twice.
  PutText(std::string("contents id\tname\tformat\tlength\tlocation\r\n") + id1 +
          "\tOne\r\n0\tNothing\r\n" + id1 + "\tOne\r\n");
  Command(kCmdInsertContent);
  ASSERT_EQ(boxes, std::vector<std::string>{
                       "\"0\tNothing\" is the data format that can not copy the clipboard"});
  EXPECT_EQ(Names(second), "Five,Six,One");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Five", "Six", "One"}));
  EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{Changed(second)});
}

TEST_F(Contents, ANameOrAMemoEditedInPlace) {
  const long p = Six();
  struct Case {
    int column;
    const char* key;
    const char* typed;
    const char* name;  // the third content's name afterwards
    const char* memo;  // and its memo
  };
  cat.Sql("UPDATE contents SET memo = 'old memo' WHERE name = 'Three'");
  ASSERT_EQ(Run(p, 3), library::kRunLibraryOpened);
  HWND list = Item(kContentsList);
  // The cases build on one another, all on the third content: Escape keeps the old memo, Return
  // with nothing typed empties it, an empty name is refused, and "Drei" replaces "Three".
  for (const Case& k :
       {Case{4, "Escape", "new memo", "Three", "old memo"}, Case{4, "Return", "", "Three", ""},
        Case{1, "Return", "", "Three", ""}, Case{1, "Return", "Drei", "Drei", ""}}) {
    SCOPED_TRACE(std::string(k.key) + " '" + k.typed + "' in column " + std::to_string(k.column));
    ForgetStarts();
    Select({2});
    // The edit begins over the cell under the mouse.
    RECT cell;
    // LVM_EDITLABEL carries only a row, so the column to edit has to come from the mouse position
    // set here.
    ListView_GetSubItemRect(list, 2, k.column, LVIR_BOUNDS, &cell);
    POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
    ClientToScreen(list, &at);
    SetCursorPos(at.x, at.y);
    HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_EDITLABEL, 2, 0));
    ASSERT_NE(edit, nullptr);
    RECT placed;
    GetWindowRect(edit, &placed);
    POINT tl{placed.left, placed.top};
    ScreenToClient(list, &tl);
    // A list view puts its editor over the first column by itself; the left edges match only if
    // the window has moved it to the cell.
    EXPECT_EQ(tl.x, cell.left);
    SetWindowText(edit, k.typed);
    // The key as the bar's loop hands it on: through the window's filter, to the edit.
    PostMessage(edit, WM_KEYDOWN, std::string(k.key) == "Return" ? VK_RETURN : VK_ESCAPE, 0);
    Pump();
    ASSERT_TRUE(IsWindow(Published())) << testing::PrintToString(g_barHeard);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Names(p), std::string("One,Two,") + k.name + ",Four,Five,Six");
    EXPECT_EQ(Memo(p, k.name), k.memo);
    ASSERT_EQ(Rows().size(), 6u);
    EXPECT_EQ(Rows()[2], k.name);
    EXPECT_TRUE(IsWindow(Published()));  // the window stays
    // The content is saved and the bar told even after Escape.
    EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{Changed(p)});
  }
  // The first column is not edited.
  RECT cell;
  // LVIR_LABEL keeps to the first column, where LVIR_BOUNDS would span the whole row.
  ListView_GetItemRect(list, 0, &cell, LVIR_LABEL);
  POINT at{cell.left + 3, (cell.top + cell.bottom) / 2};
  ClientToScreen(list, &at);
  SetCursorPos(at.x, at.y);
  // 0 in place of an editor's handle means that the edit was refused.
  EXPECT_EQ(SendMessage(list, LVM_EDITLABEL, 0, 0), 0);
}

TEST_F(Contents, DroppedFilesAreAddedInOrderAndAFolderIsNot) {
  for (const char* f : {"C:\\Drop\\a.wav", "C:\\Drop\\b.wav", "C:\\Drop\\x;y.wav"})
    media::write_file(*platform::path::to_native(f), media::wave(1, 2, 44100, 16, 44100 * 4));
  std::filesystem::create_directories(*platform::path::to_native("C:\\Drop\\Folder"));
  const long p = cat.Package("Drops", "My Select");
  ASSERT_EQ(Run(p, 0), library::kRunLibraryOpened);
  HWND list = Item(kContentsList);
  POINT at{20, 40};
  ClientToScreen(list, &at);
  // The folder sits between two files to show that it is passed over without ending the drop. The
  // semicolon in the last name must not split it in two.
  ASSERT_TRUE(platform::ui::drop_files(
      list, {"C:\\Drop\\a.wav", "C:\\Drop\\Folder", "C:\\Drop\\b.wav", "C:\\Drop\\x;y.wav"}, at));
  Pump();
  EXPECT_EQ(Names(p), "a.wav,b.wav,x;y.wav");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.wav", "b.wav", "x;y.wav"}));
  // Three files bring three starts, one for each, whereas a pasted table of two rows brings one.
  EXPECT_EQ(WaitForStarts(3).size(), 3u);
  EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

TEST_F(Contents, ABlockOnTheClipboardAddsItsContentsAndItsFiles) {
  Albums();
  media::write_file(*platform::path::to_native("C:\\Drop\\c.wav"),
                    media::wave(1, 2, 44100, 16, 44100 * 4));
  const long target = cat.Package("Target", "My Select");
  ASSERT_EQ(Run(target, 0), library::kRunLibraryOpened);
  auto put = [](const CPackageListBlock& block) {
    HGLOBAL mem = block.ToGlobalMemory();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // SetClipboardData hands the memory to the system, so it is not freed here.
    SetClipboardData(OrvexClipboardFormat(), mem);
    CloseClipboard();
  };
  auto post = [&] {
    PostMessage(Published(), RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0);
    Pump();
  };
  CPackageListBlock block;
  block.form = kOriginSuite;
  block.kind = kPackageListContents;
  block.count = 3;
  // An entry names a content by package and order, counted from 1: {first, 2} is Alpha's "Two" and
  // {second, 1} is Beta's "Five". The third entry gives only a location and so adds a file.
  block.entries[0] = {static_cast<int32_t>(first), 2};
  block.entries[1] = {static_cast<int32_t>(second), 1};
  block.entries[2].location = "C:\\Drop\\c.wav";
  put(block);
  post();
  EXPECT_EQ(Names(target), "Two,Five,c.wav");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Two", "Five", "c.wav"}));

  struct Case {
    const char* what;
    int32_t form, kind, id;
    std::vector<PackageListEntry> entries;
    const char* names;
  };
  // The target keeps what earlier cases added, so the expected names grow and the order of the
  // cases matters. Entries are taken up to the first that can't be found: order 9 does not exist,
  // so "Four" before it is added and {first, 1} after it is not. A missing file ends its list in
  // the same way.
  const std::vector<Case> cases = {
      {"the library's own",
       kOriginLibrary,
       kPackageListPackage,
       static_cast<int32_t>(first),
       {},
       "Two,Five,c.wav"},
      {"the shown package",
       kOriginSuite,
       kPackageListPackage,
       static_cast<int32_t>(target),
       {},
       "Two,Five,c.wav"},
      {"a vanished second content",
       kOriginSuite,
       kPackageListContents,
       0,
       {{static_cast<int32_t>(first), 4},
        {static_cast<int32_t>(first), 9},
        {static_cast<int32_t>(first), 1}},
       "Two,Five,c.wav,Four"},
      {"a file that is not there",
       kOriginSuite,
       kPackageListContents,
       0,
       {PackageListEntry{0, 0, 0, "C:\\Drop\\none.wav"}, {static_cast<int32_t>(first), 1}},
       "Two,Five,c.wav,Four"},
      {"a whole package",
       kOriginSuite,
       kPackageListPackage,
       static_cast<int32_t>(second),
       {},
       "Two,Five,c.wav,Four,Five,Six"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CPackageListBlock b;
    b.form = k.form;
    b.kind = k.kind;
    b.id = k.id;
    // Stays 0 for the whole-package cases, which name their package by id alone.
    b.count = static_cast<int32_t>(k.entries.size());
    for (size_t i = 0; i < k.entries.size(); ++i) b.entries[i] = k.entries[i];
    put(b);
    post();
    EXPECT_EQ(Names(target), k.names);
  }
  // The lists cut short or ignored above are passed over without a box.
  EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);

  // A disc package takes nothing: said, and the clipboard left as it is.
  const long disc = cat.Package("Disc", "CD Audio");
  cat.Content(disc, {"Track 1"});
  Run(disc, 0);
  put(block);
  // Windows raises this number whenever the clipboard changes, so an equal value afterwards means
  // the block was neither removed nor replaced.
  const DWORD before = GetClipboardSequenceNumber();
  post();
  EXPECT_EQ(boxes, std::vector<std::string>{"Can not add any contents in this package."});
  EXPECT_EQ(GetClipboardSequenceNumber(), before);
  EXPECT_EQ(Names(disc), "Track 1");
}

// Each file a hand-over adds lets the window's messages run. A request of the bar to show
// another package, taken then, ends the hand-over: that package stays shown and takes
// nothing of the list, the package left keeps what it got.
TEST_F(Contents, AShowRequestTakenWhileAHandOverAddsAFileEndsIt) {
  Albums();  // Alpha: One..Four; Beta: Five, Six
  for (const char* f : {"C:\\Drop\\c.wav", "C:\\Drop\\d.wav"})
    media::write_file(*platform::path::to_native(f), media::wave(1, 2, 44100, 16, 44100 * 4));
  const long target = cat.Package("Target", "My Select");
  cat.Content(target, {"Zero"});
  ASSERT_EQ(Run(target, 0), library::kRunLibraryOpened);
  CPackageListBlock block;
  block.form = kOriginSuite;
  block.kind = kPackageListContents;
  block.count = 3;
  block.entries[0].location = "C:\\Drop\\c.wav";
  block.entries[1].location = "C:\\Drop\\d.wav";
  // A content of Alpha after the two files: had the hand-over gone on, "d.wav" and "One" would
  // turn up in one of the two packages checked below.
  block.entries[2] = {static_cast<int32_t>(first), 1};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(OrvexClipboardFormat(), block.ToGlobalMemory());
  CloseClipboard();
  // The list handed over, and right behind it the bar's request.
  PostMessage(Published(), RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0);
  PostMessage(Published(), library::kShowPackageRequest, 0, static_cast<LPARAM>(second));
  Pump();
  EXPECT_EQ(Text(kNameEdit), "Beta");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Five", "Six"}));
  EXPECT_EQ(Names(second), "Five,Six");
  // "c.wav" is in because the request was taken only while that file was being added.
  EXPECT_EQ(Names(target), "Zero,c.wav");
  EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

TEST_F(Contents, ASecondClickOnTheSelectedNameOpensItsEditor) {
  const long p = Six();
  // Opens with the second content, row 1, already selected, so the single click below falls on a
  // selected name, which is what makes a list view start an edit.
  ASSERT_EQ(Run(p, 2), library::kRunLibraryOpened);
  HWND list = Item(kContentsList);
  // A click on a list without the focus would only give it the focus.
  SetFocus(list);
  RECT cell;
  ListView_GetSubItemRect(list, 1, 1, LVIR_BOUNDS, &cell);
  const LPARAM at = MAKELPARAM(cell.left + 10, (cell.top + cell.bottom) / 2);
  PostMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(list, WM_LBUTTONUP, 0, at);
  Pump();
  HWND edit = nullptr;
  // A list view holds the editor back for the double-click time, so one Pump is not enough; the
  // loop keeps messages running for up to three seconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!(edit = ListView_GetEditControl(list)) && std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(edit, nullptr);
  char text[100] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "Two");
  // Closes the editor, so the test does not end in the middle of an edit.
  PostMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
}

}  // namespace
