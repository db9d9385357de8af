// The playlist window in this process, as the bar has it: opened and re-targeted through
// RunLibrary, its messages run through FilterDLLMsg, with a window of the test in the bar's
// place (and one in the search window's). Sizes, the place beside the bar, the message
// boxes, the show requests, the close, and the window ending itself when the peripheral
// catalogue cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;
using Window = PlayListWindow;

TEST_F(Window, TheFirstCallWritesTheStartValuesAndOpensOnTheContentAsked) {
  Albums();
  ASSERT_EQ(Run(second, 2), library::kRunLibraryOpened);
  EXPECT_EQ(ReadDatabaseDword(library::kStartupPackageIdValue, 0), static_cast<DWORD>(second));
  EXPECT_EQ(ReadDatabaseDword(library::kStartupContentsOrderValue, 0), 2u);
  ASSERT_TRUE(Published());
  EXPECT_TRUE(IsWindowVisible(Published()));
  EXPECT_EQ(GetWindow(Published(), GW_OWNER), bar);
  EXPECT_EQ(Text(kNameEdit), "Beta");
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(GetFocus(), Item(kContentsList));
  // A second call shows another package (the request of the bar) and answers -1.
  EXPECT_EQ(Run(first, 3), library::kRunLibraryAlreadyOpen);
  EXPECT_EQ(Text(kNameEdit), "Alpha");
  EXPECT_EQ(Text(kCreatorEdit), "Someone");
  EXPECT_EQ(Text(kKindEdit), "CD Audio");
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(ReadDatabaseDword(library::kStartupPackageIdValue, 0), static_cast<DWORD>(first));
  EXPECT_EQ(ReadDatabaseDword(library::kStartupContentsOrderValue, 0), 3u);
  // 0 and -1 reach nothing; -2 closes: the bar hears it, the window is gone.
  EXPECT_EQ(Run(0, 0), library::kRunLibraryAlreadyOpen);
  EXPECT_EQ(Run(-1, 0), library::kRunLibraryAlreadyOpen);
  EXPECT_TRUE(g_barHeard.empty());
  HWND window = Published();
  EXPECT_EQ(Run(library::kRunLibraryClose, 0), library::kRunLibraryAlreadyOpen);
  EXPECT_EQ(g_barHeard, std::vector<std::string>{"closed"});
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Published(), nullptr);
  // The package shown last is the one to open on, with no content selected.
  EXPECT_EQ(ReadDatabaseDword(library::kStartupPackageIdValue, 0), static_cast<DWORD>(first));
  EXPECT_EQ(ReadDatabaseDword(library::kStartupContentsOrderValue, 9), 0u);
  // Package 0: the window opens on that package again.
  EXPECT_EQ(Run(0, 0), library::kRunLibraryOpened);
  EXPECT_EQ(Text(kNameEdit), "Alpha");
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(Window, AStartPackageThatIsGoneOpensTheFirstByNameAndAnEmptyCatalogueAnEmptyWindow) {
  cat.Sql("DELETE FROM [order]; DELETE FROM package");
  CDatabaseKey().WriteDword(library::kStartupPackageIdValue, 4242);
  ASSERT_EQ(Run(0, 0), library::kRunLibraryOpened);
  EXPECT_EQ(Text(kNameEdit), "");
  EXPECT_EQ(ListView_GetItemCount(Item(kContentsList)), 0);
  EXPECT_FALSE(IsWindowEnabled(Item(kPlayButton)));
  SendMessage(Published(), WM_CLOSE, 0, 0);
  Pump();
  Albums();
  CDatabaseKey().WriteDword(library::kStartupPackageIdValue, 4242);
  ASSERT_EQ(Run(0, 0), library::kRunLibraryOpened);
  EXPECT_EQ(Text(kNameEdit), "Alpha");
  EXPECT_TRUE(IsWindowEnabled(Item(kPlayButton)));
}

TEST_F(Window, ShowRequestsAreRefusedWhileACommandRunsAndForAPackageThatIsGone) {
  Albums();
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  HWND window = Published();
  // Order 0 selects every row.
  EXPECT_EQ(SendMessage(window, library::kShowPackageRequest, 0, first), 0);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2, 3}));
  // A package that no longer exists: said so, the package on show stays.
  EXPECT_EQ(SendMessage(window, library::kShowPackageRequest, 1, 9999), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Fail to display the package that is specified by Orvex,\nbecause it has already "
            "been deleted");
  EXPECT_EQ(Text(kNameEdit), "Alpha");
  // While the delete's question is open, a request is refused at once ("Please close
  // window."), without waiting for the deletion.
  boxes.clear();
  LRESULT during = 1;
  bool asked = false;
  onBox = [&](const platform::ui::MessageBoxCall& call) {
    if (!asked && call.text.find("Delete Package") == 0) {
      asked = true;
      during = SendMessage(window, library::kShowPackageRequest, 1, second);
    }
  };
  answer = IDNO;
  SendMessage(window, WM_COMMAND, kCmdDelete, 0);
  Pump();
  EXPECT_EQ(during, -1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Please close window.");
  // Declined: nothing changed, and requests are taken again.
  EXPECT_EQ(Text(kNameEdit), "Alpha");
  EXPECT_EQ(SendMessage(window, library::kShowPackageRequest, 1, second), 0);
  EXPECT_EQ(Text(kNameEdit), "Beta");
}

TEST_F(Window, AReportOfTheShownPackageDeletedClosesWithoutSavingTheHeader) {
  Albums();
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  HWND window = Published();
  const UINT deleted = RegisterWindowMessageA(library::kPackageDeletedMessage);
  SetWindowText(Item(kMemoEdit), "typed but not kept");
  SendMessage(window, deleted, second, 0);
  Pump();
  EXPECT_TRUE(IsWindow(window));
  SendMessage(window, deleted, first, 0);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(cat.Text("SELECT memo FROM package WHERE [package ID] = " + std::to_string(first)),
            "liner notes");
  // Closed the ordinary way, the header is saved.
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  SetWindowText(Item(kMemoEdit), "typed and kept");
  SendMessage(Published(), WM_COMMAND, kCmdClose, 0);
  Pump();
  EXPECT_EQ(cat.Text("SELECT memo FROM package WHERE [package ID] = " + std::to_string(first)),
            "typed and kept");
}

TEST_F(Window, AnUnopenablePeripheralCatalogueEndsTheWindowUnpublishedUntilItIsMended) {
  Albums();
  CDatabaseKey().WriteString("StockPath", "C:\\Nowhere\\stock.mdb");
  EXPECT_EQ(Run(first, 0), library::kRunLibraryOpened);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Fail to initialize the database C:\\Nowhere\\stock.mdb for the external players");
  EXPECT_EQ(captions[0], "PlayList");
  EXPECT_EQ(Published(), nullptr);
  EXPECT_FALSE(Module().windowOpen);
  CString stock;
  CDatabaseKey().ReadString("DatabaseFile2", stock);
  CDatabaseKey().WriteString("StockPath", stock);
  EXPECT_EQ(Run(first, 0), library::kRunLibraryOpened);
  EXPECT_TRUE(Published());
  EXPECT_EQ(Text(kNameEdit), "Alpha");
}

TEST_F(Window, TheClientAreaIsDrawnForItsListAndGrowsToTheRight) {
  Albums();
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  HWND window = Published();
  EXPECT_EQ(ClientRectOf(window).Width(), 571);
  EXPECT_EQ(ClientRectOf(window).Height(), 520);
  EXPECT_EQ(PlaceOf(kContentsList), CRect(4, 124, 567, 517));
  // 100 pixels wider: the edits and the list grow, the right column moves.
  CRect outer;
  GetWindowRect(window, &outer);
  MoveWindow(window, outer.left, outer.top, outer.Width() + 100, outer.Height(), TRUE);
  Pump();
  EXPECT_EQ(PlaceOf(kNameEdit).Width(), 350);
  EXPECT_EQ(PlaceOf(kCreatorEdit).Width(), 350);
  EXPECT_EQ(PlaceOf(kMemoEdit).Width(), 495);
  EXPECT_EQ(PlaceOf(kContentsList).Width(), 663);
  for (int id : {kTimeLabel, kTypeLabel}) EXPECT_EQ(PlaceOf(id).left, 524) << id;
  for (int id : {kLengthEdit, kKindEdit}) EXPECT_EQ(PlaceOf(id).left, 580) << id;
  EXPECT_EQ(PlaceOf(kPackageLabel).left, 80);
  // It cannot be made smaller than its minimum width and the list's minimum height.
  MINMAXINFO info{};
  SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 400);
  EXPECT_EQ(info.ptMinTrackSize.y, outer.Height() - 393 + 100);
}

TEST_F(Window, ASmallerListMakesASmallerWindowAndABarAtTheBottomPutsItAbove) {
  Albums();
  CDatabaseKey().WriteDword("ContentsListHeight", 200);
  MoveWindow(bar, 30, 940, 600, 44, TRUE);  // at the bottom of the work area
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  HWND window = Published();
  EXPECT_EQ(ClientRectOf(window).Width(), 571);
  EXPECT_EQ(ClientRectOf(window).Height(), 327);
  CRect place;
  GetWindowRect(window, &place);
  EXPECT_EQ(place.left, 30);
  EXPECT_EQ(place.bottom, 940);
}

TEST_F(Window, TheBarAndTheSearchWindowAreDisabledWhileABoxOfTheFirstFamilyIsOpen) {
  Albums();
  CSectionSettings("SeekPane").WriteDword("SeekPane_hWnd", HandleToDword(search));
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  std::vector<std::pair<bool, bool>> seen;
  onBox = [&](const platform::ui::MessageBoxCall& call) {
    seen.emplace_back(IsWindowEnabled(bar) != 0, IsWindowEnabled(search) != 0);
    EXPECT_EQ(call.owner, Published());
    EXPECT_EQ(call.caption, "PlayList");
  };
  ShowMessage(kStrContentEmpty, "x");
  ShowPlainMessage(kStrContentEmpty, "x");
  EXPECT_EQ(AskMessage(kStrRemoveContentQuestion, "x"), IDYES);
  answer = IDNO;
  EXPECT_EQ(AskQuestion(kStrRemoveContentQuestion, "x"), IDNO);
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{
                      {false, false}, {true, true}, {false, false}, {true, true}}));
  EXPECT_TRUE(IsWindowEnabled(bar));
  EXPECT_TRUE(IsWindowEnabled(search));
  // Without a search window only the bar is disabled.
  CSectionSettings("SeekPane").WriteDword("SeekPane_hWnd", 0);
  seen.clear();
  ShowMessage(kStrContentEmpty, "x");
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(Window, WithoutDubbingTheButtonAndTheMenuItemAreGone) {
  Albums();
  CSectionSettings("general").WriteDword("EnableControlTesslink", 0);
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  EXPECT_FALSE(IsWindowVisible(Item(kDubButton)));
  EXPECT_EQ(GetMenuState(GetMenu(Published()), kCmdDubbing, MF_BYCOMMAND), static_cast<UINT>(-1));
  SendMessage(Published(), WM_CLOSE, 0, 0);
  Pump();
  CSectionSettings("general").WriteDword("EnableControlTesslink", 1);
  CSectionSettings("general").WriteDword("EnableOpticalRec", 1);
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  EXPECT_TRUE(IsWindowVisible(Item(kDubButton)));
  EXPECT_TRUE(IsWindowEnabled(Item(kDubButton)));
  EXPECT_NE(GetMenuState(GetMenu(Published()), kCmdDubbing, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(Window, FilterDLLMsgTakesOnlyTheLibrarysMessages) {
  Albums();
  ASSERT_EQ(Run(first, 0), library::kRunLibraryOpened);
  MSG other{bar, WM_KEYDOWN, 'R', 0};
  EXPECT_FALSE(FilterDLLMsg(&other));
  MSG none{};
  EXPECT_FALSE(FilterDLLMsg(&none));
  // Ctrl+R on the window is its accelerator: taken.
  MSG key{Item(kContentsList), WM_KEYDOWN, 'R', 0};
  keybd_event(VK_CONTROL, 0, 0, 0);
  Pump();
  EXPECT_TRUE(FilterDLLMsg(&key));
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  Pump();
}

TEST_F(Window, TheArrowKeysMoveTheSelectionInTheList) {
  Albums();
  ASSERT_EQ(Run(first, 1), library::kRunLibraryOpened);
  PostMessage(Item(kContentsList), WM_KEYDOWN, VK_DOWN, 0);
  PostMessage(Item(kContentsList), WM_KEYUP, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(GetFocus(), Item(kContentsList));
}

}  // namespace
