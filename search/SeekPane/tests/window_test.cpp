// The search window's life and its rules, in the test's own process: opening and placing,
// saved settings, the menu and buttons a selection offers, and the catalogue lists.
#include <cstring>

#include "platform/image.h"
#include "platform/registry.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "window.h"

using namespace seekpane;
using namespace seekpane_test;

namespace {

// In these tests kKey is used only under HKEY_CURRENT_USER, where the window keeps its own
// settings, and kGeneral only under HKEY_LOCAL_MACHINE, for feature switches.
const char* const kKey = "SOFTWARE\\Kova Corporation\\Zentaro\\SeekPane";
const char* const kGeneral = "SOFTWARE\\Kova Corporation\\Zentaro\\general";

// The key is created when it does not exist yet, so a test can plant a value before the window has
// saved anything.
void SetUserDword(const char* key, const char* name, DWORD value) {
  HKEY h = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(h);
}
void SetMachineDword(const char* key, const char* name, DWORD value) {
  HKEY h = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(h);
}
void SetUserString(const char* key, const char* name, const std::string& value) {
  HKEY h = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  // The size includes the terminating null, as REG_SZ data expects; UserString cuts the text at
  // that null again.
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
}
// A missing or too short value gives 0xFFFFFFFF, which keeps it apart from a stored 0. The check
// for 0 after closing therefore proves that the handle value was overwritten, not removed.
DWORD UserDword(const char* key, const char* name) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_CURRENT_USER, key, name, v) != ERROR_SUCCESS ||
      v.data.size() < 4)
    return 0xFFFFFFFF;
  DWORD d;
  std::memcpy(&d, v.data.data(), 4);
  return d;
}
std::string UserString(const char* key, const char* name) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_CURRENT_USER, key, name, v) != ERROR_SUCCESS) return {};
  std::string s = v.data;
  if (const size_t z = s.find('\0'); z != std::string::npos) s.resize(z);
  return s;
}

using SeekPaneWindow = SearchWindowTest;

TEST_F(SeekPaneWindow, OpensOnceBesideItsOwnerAndSavesItsPlaceWhenClosed) {
  Open();
  HWND first = dlg()->m_hWnd;
  RECT r;
  GetWindowRect(first, &r);
  // The fixture's owner stands at (300, 200), so the window opens 40 to the right of it and 60
  // below: (340, 260).
  EXPECT_EQ(r.left, 340);
  EXPECT_EQ(r.top, 260);
  RECT c;
  GetClientRect(first, &c);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 420);
  EXPECT_EQ(UserDword(kKey, kSeekPaneHwndValue), HandleToDword(first));

  // A second call takes the new owner and mode but opens no second window.
  SeekPaneFunc(root, 0, owner, 4);
  Pump();
  EXPECT_EQ(dlg()->m_hWnd, first);
  EXPECT_EQ(G().deviceMode, 4);
  EXPECT_EQ(dlg()->m_listContents.GetItemCount(), 0);

  // Both place and size change here, so that the reopening below can tell them apart: (120, 90)
  // comes back, while the client area returns to 640 x 420.
  MoveWindow(first, 120, 90, 900, 700, TRUE);
  Command(ID_CLOSE);
  EXPECT_EQ(dlg(), nullptr);
  EXPECT_EQ(UserDword(kKey, kSeekPaneHwndValue), 0u);
  // rfind with position 0 is a starts-with test; the numbers after the prefix are not compared,
  // only printed on failure.
  EXPECT_EQ(UserString(kKey, "SeekPanePlace").rfind("0:44:", 0), 0u)
      << UserString(kKey, "SeekPanePlace");
  EXPECT_EQ(UserDword(kKey, "PackageWidth1"), 180u);

  // Opened again: the saved place, at the default size.
  Open();
  GetWindowRect(dlg()->m_hWnd, &r);
  GetClientRect(dlg()->m_hWnd, &c);
  EXPECT_NE(dlg()->m_hWnd, nullptr);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 420);
}

// A saved placement that is not ten numbers is taken as none.
TEST_F(SeekPaneWindow, AMalformedSavedPlaceIsIgnored) {
  // In order: empty, nine numbers, eleven, a letter in front, a letter behind, a number beyond 32
  // bits, ten numbers with two at the largest 32-bit value, and wrong separators. Most of them
  // carry 50 and 70 as the position, so a window at (340, 260) shows that the text was not used.
  for (const char* text :
       {"", "0:44:-1:-1:-1:-1:50:70:900", "0:44:-1:-1:-1:-1:50:70:900:900:1",
        "a:44:-1:-1:-1:-1:50:70:900:900", "0:44:-1:-1:-1:-1:50:70:900:900x",
        "0:44:-1:-1:-1:-1:99999999999:70:900:900", "0:44:-1:-1:-1:-1:2147483647:2147483647:900:900",
        "0;44;-1;-1;-1;-1;50;70;900;900"}) {
    SCOPED_TRACE(text);
    // Written anew in each pass, because closing the window saves a placement over it.
    SetUserString(kKey, "SeekPanePlace", text);
    Open();
    RECT r;
    GetWindowRect(dlg()->m_hWnd, &r);
    EXPECT_EQ(r.left, 340);
    EXPECT_EQ(r.top, 260);
    ::SendMessage(dlg()->m_hWnd, WM_CLOSE, 0, 0);
    // The window must be gone before the next pass: Open with a window already up would reuse it
    // and not read the settings again.
    Pump();
  }
}

TEST_F(SeekPaneWindow, ColumnWidthsComeFromTheSettingsAndZeroMeansTheDefault) {
  // The widths must be stored before Open. The stored 0 gives column 1 its default of 180, while
  // 123 and 77 are taken as they are.
  SetUserDword(kKey, "PackageWidth1", 0);
  SetUserDword(kKey, "PackageWidth2", 123);
  SetUserDword(kKey, "ContentsWidth4", 77);
  Open();
  EXPECT_EQ(dlg()->m_listPackages.GetColumnWidth(1), 180);
  EXPECT_EQ(dlg()->m_listPackages.GetColumnWidth(2), 123);
  EXPECT_EQ(dlg()->m_listContents.GetColumnWidth(4), 77);
  EXPECT_EQ(dlg()->m_listContents.GetColumnWidth(0), kNumberColumnWidth);
}

TEST_F(SeekPaneWindow, WithoutTheChangerLinkThereIsNoDubbing) {
  for (DWORD tesslink : {0u, 1u}) {
    SCOPED_TRACE(tesslink);
    SetMachineDword(kGeneral, "EnableControlTesslink", tesslink);
    Open();
    EXPECT_EQ(IsWindowVisible(Item(IDC_DUBBING)) != 0, tesslink == 1);
    HMENU menu = GetMenu(dlg()->m_hWnd);
    // GetMenuState returns 0xFFFFFFFF for a command the menu does not have, so this tells removed
    // from merely grayed. The check on ID_ADD_TO_PLAYLIST shows that the menu itself is there in
    // both passes.
    EXPECT_EQ(GetMenuState(menu, ID_DUBBING, MF_BYCOMMAND) != 0xFFFFFFFFu, tesslink == 1);
    EXPECT_NE(GetMenuState(menu, ID_ADD_TO_PLAYLIST, MF_BYCOMMAND), 0xFFFFFFFFu);
    ::SendMessage(dlg()->m_hWnd, WM_CLOSE, 0, 0);
    Pump();
  }
}

TEST_F(SeekPaneWindow, TheLayoutFollowsTheWindowSize) {
  Open();
  // Gives a control's left, top, width and height in the window's client coordinates, so the
  // numbers do not depend on where the window stands.
  auto place = [&](int id) {
    RECT r;
    GetWindowRect(Item(id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dlg()->m_hWnd, &p);
    return std::tuple{p.x, p.y, r.right - r.left, r.bottom - r.top};
  };
  EXPECT_EQ(place(IDC_PACKAGES), std::tuple(132, 48, 504, 120));
  EXPECT_EQ(place(IDC_CONTENTS), std::tuple(132, 194, 504, 220));
  EXPECT_EQ(place(IDC_DEVICES), std::tuple(8, 48, 105, 94));
  EXPECT_EQ(place(IDC_OBJECTIVE_SEARCH), std::tuple(10, 320, 104, 24));
  RECT w;
  GetWindowRect(dlg()->m_hWnd, &w);
  // The frame keeps its thickness, so the client area grows by the same 200 x 50. Both lists widen
  // from 504 to 704, but only the contents list takes the extra height, 220 to 270; the package
  // list stays 120 high.
  SetWindowPos(dlg()->m_hWnd, nullptr, 0, 0, w.right - w.left + 200, w.bottom - w.top + 50,
               SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(place(IDC_PACKAGES), std::tuple(132, 48, 704, 120));
  EXPECT_EQ(place(IDC_CONTENTS), std::tuple(132, 194, 704, 270));
  EXPECT_EQ(place(IDC_LINE_VERT), std::tuple(122, 29, 2, 434));
  // The window is not made smaller than its minimum.
  MINMAXINFO mmi{};
  ::SendMessage(dlg()->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 400);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 440);
}

// The menu's grayed commands and the two buttons, for the selections a user can make.
TEST_F(SeekPaneWindow, ASelectionOffersTheCommandsThatApplyToIt) {
  // Set before Open. Without the dubbing command in the menu, GetMenuState would return all bits
  // set, which the loop below would read as grayed.
  SetMachineDword(kGeneral, "EnableControlTesslink", 1);
  SetMachineDword(kGeneral, "EnableOpticalRec", 1);
  const long timed = cat->Package("Timed", "CD Audio", 3723);
  cat->Content(timed, "One", "CD Audio", 60);
  cat->Content(timed, "Two", "CD Audio", 60);
  cat->Package("Untimed", "My Select", -1);
  Open();
  dlg()->ShowPackages(0, 0);
  ASSERT_EQ(dlg()->m_listPackages.GetItemCount(), 2);
  // rows: 0 "Untimed" (newest first), 1 "Timed"
  struct Case {
    // The cases run in order on one window and build on each other: the last one needs the
    // contents that the fourth has put in the contents list.
    const char* what;
    std::function<void()> select;
    std::vector<UINT> grayed;
    bool play, dub;
  };
  auto& pkgs = dlg()->m_listPackages;
  auto& cnts = dlg()->m_listContents;
  // Each command here is checked in each case, so one left out of a case's grayed list must be
  // enabled.
  const std::vector<UINT> all = {
      ID_PLAY,           ID_DUBBING,          ID_LABEL_PRINT,     ID_DELETE_PACKAGE,
      ID_PACKAGE_DETAIL, ID_CONTENTS_DISPLAY, ID_ADD_TO_PLAYLIST, ID_SELECT_ALL,
      ID_CONTENT_DETAIL};
  const std::vector<Case> cases = {
      // as the window opens: nothing selected, both buttons off
      {"nothing selected",
       [&] { Select(pkgs, {}); },
       {ID_PLAY, ID_DUBBING, ID_LABEL_PRINT, ID_DELETE_PACKAGE, ID_PACKAGE_DETAIL,
        ID_CONTENTS_DISPLAY, ID_ADD_TO_PLAYLIST, ID_SELECT_ALL, ID_CONTENT_DETAIL},
       false,
       false},
      {"a timed package",
       [&] { Select(pkgs, {1}); },
       {ID_ADD_TO_PLAYLIST, ID_SELECT_ALL, ID_CONTENT_DETAIL},
       true,
       true},
      {"a package without a time",
       [&] { Select(pkgs, {0}); },
       {ID_PLAY, ID_DUBBING, ID_ADD_TO_PLAYLIST, ID_SELECT_ALL, ID_CONTENT_DETAIL},
       false,
       false},
      {"its contents shown, one content clicked",
       [&] {
         Select(pkgs, {1});
         DoubleClickRow(pkgs, 1);
         Select(cnts, {1});
       },
       {ID_ADD_TO_PLAYLIST},
       true,
       true},
      {"both lists, the package list clicked last",
       [&] {
         // Select clears only the list it is given, so the content stays selected along with the
         // package and its commands stay enabled. Play and dubbing follow the package list,
         // clicked last, whose row 0 has no time.
         Select(pkgs, {0});
         Select(cnts, {0});
         ClickRow(pkgs, 0);
       },
       {ID_PLAY, ID_DUBBING, ID_ADD_TO_PLAYLIST},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.select();
    // The menu's graying is brought up to date by WM_INITMENU, sent here as if the user were
    // opening the menu; the two buttons are checked directly.
    HMENU menu = GetMenu(dlg()->m_hWnd);
    ::SendMessage(dlg()->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    for (UINT id : all) {
      const bool grayed = (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
      const bool want = std::find(c.grayed.begin(), c.grayed.end(), id) != c.grayed.end();
      EXPECT_EQ(grayed, want) << "command " << id;
    }
    EXPECT_EQ(IsWindowEnabled(Item(IDC_PLAY)) != 0, c.play);
    EXPECT_EQ(IsWindowEnabled(Item(IDC_DUBBING)) != 0, c.dub);
  }
}

}  // namespace

namespace {

TEST_F(SeekPaneWindow, TheSettingsCommandAsksTheBarForItsOptionSheet) {
  Open();
  Command(ID_SETTINGS);
  Pump();
  // The owner records registered messages only, and SetUp empties the record, so the count covers
  // this test alone. The next check reads the last message recorded.
  ASSERT_EQ(CountPosted("WM_PREFSSHEET_REQUESTED"), 1u);
  EXPECT_EQ(Posted().back().w, 2u);
}

}  // namespace
