// The lookup's small dialogs driven by control id as a user would: the source list from
// the settings, the keyword and its kind, the match choice in the server's order, and the
// choices remembered in the registry.
#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "lookup/LookupDialogs.h"
#include "lookup/TitleFetch.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/golden.h"
#include "testkit/home.h"

using platform::ui::user_select;
using platform::ui::user_type;

namespace {

// One path under two roots: the source switches are written below HKEY_LOCAL_MACHINE, the
// confirmation choice below HKEY_CURRENT_USER.
constexpr const char* kKey = "Software\\Kova Corporation\\Zentaro\\ISearch";

// Creates the key when it is missing, so it also works straight after a RegDeleteTreeA. A failed
// ASSERT_EQ leaves just this helper; the calling test runs on, already marked as failed.
void set_dword(HKEY root, const char* key, const char* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}

// The number value, or -1 when it is missing.
long long get_dword(HKEY root, const char* key, const char* name) {
  HKEY k = nullptr;
  // A key that was never created ends here with -1. The declined confirmation further down counts
  // on it: its case starts with the key deleted, and no choice is written.
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? value : -1;
}

std::vector<std::string> combo_items(HWND combo) {
  std::vector<std::string> items;
  const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // CB_GETLBTEXT is not told the size of the buffer, so an item has to fit in 127 bytes and the
    // terminator.
    char text[128] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

class DialogsTest : public testing::Test {
 protected:
  testkit::TempHome home_;
};

// Each row writes its switches, opens the dialog and compares the list and the resulting source.
// The result is the kind of source, not the position in the list: item 0 gives 2 in the first row,
// item 1 gives 2 in the second and 1 in the third. The 5 in the third row shows that a switch need
// not be exactly 1 to count as on.
TEST_F(DialogsTest, TheSourceListHoldsTheSwitchedOnSourcesAndYieldsTheirKind) {
  struct Case {
    const char* what;
    int store, cddb, local;  // -1: missing
    std::vector<std::string> listed;
    int pick;
    int source;
  } cases[] = {
      {"only the local database", -1, -1, 1, {"HDD CD DB"}, 0, 2},
      {"store and local database", 1, 0, 1, {"CDNOW JAPAN", "HDD CD DB"}, 1, 2},
      {"all three, CDDB picked", 1, 1, 5, {"CDNOW JAPAN", "CDDB", "HDD CD DB"}, 1, 1},
      {"none: OK is the store", 0, -1, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the row before wrote. Without this the last row, which leaves enableCDDB
    // missing, would still find the 1 of the third row and list CDDB.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
    if (c.store >= 0)
      set_dword(HKEY_LOCAL_MACHINE, kKey, "enableCDNOW", static_cast<DWORD>(c.store));
    if (c.cddb >= 0) set_dword(HKEY_LOCAL_MACHINE, kKey, "enableCDDB", static_cast<DWORD>(c.cddb));
    if (c.local >= 0)
      set_dword(HKEY_LOCAL_MACHINE, kKey, "enableLocalDB", static_cast<DWORD>(c.local));
    CSourceSelectDlg dlg;
    dlg.m_settingsKey = "";  // the default key path
    std::vector<std::string> listed;
    DialogDriver driver;
    // The step is queued before DoModal, which does not return until the dialog ends; the driver's
    // timer then runs it inside the dialog's message loop. The list is copied out because the
    // combo box is gone by the time it is compared.
    driver.then("Search CD information", [&](HWND d) {
      listed = combo_items(GetDlgItem(d, 3027));
      // The last row lists nothing, so there is no item to select and OK is pressed as it is.
      if (!listed.empty()) user_select(GetDlgItem(d, 3027), c.pick);
      click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(dlg.m_source, c.source);
  }
  CSourceSelectDlg cancelled;
  DialogDriver driver;
  driver.then("Search CD information", [](HWND d) { click(d, IDCANCEL); });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// A child's rectangle in its parent's client coordinates.
RECT in_client(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  // A RECT is passed as two points, its top left and bottom right corners, hence the count of 2;
  // the null window stands for screen coordinates.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(DialogsTest, TheKeywordDialogShowsItsFourIconsInARowAtTheTopRightAfterPoweredBy) {
  CKeywordDlg dlg(nullptr, "Harbour Lights", "Kana Mizuno");
  DialogDriver driver;
  driver.then("検索キーワード", [&](HWND d) {
    RECT client{};
    GetClientRect(d, &client);
    const int w = client.right;
    int i = 0;
    // Four icons of 32 pixels fill the last 128 of the client width. In a client area 400 wide
    // they start at 272, 304, 336 and 368, and the last one ends at 400. The counter moves on
    // inside the check of the left edge.
    for (int id : {1043, 1044, 1045, 1046}) {
      SCOPED_TRACE(id);
      const RECT r = in_client(d, id);
      EXPECT_EQ(r.left, w - 128 + 32 * i++);
      EXPECT_EQ(r.top, 1);
      EXPECT_EQ(r.right - r.left, 32);
      EXPECT_EQ(r.bottom - r.top, 32);
      EXPECT_NE(SendMessage(GetDlgItem(d, id), STM_GETICON, 0, 0), 0);  // the library's icon
    }
    const RECT label = in_client(d, 1047);
    EXPECT_EQ(label.right, w - 128);
    EXPECT_EQ(label.top, 11);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(d, shot));
    // Compares the whole window with a stored picture, so an intended change of layout, text or
    // icon needs a new keyword_dialog.png too.
    testkit::expect_golden(shot,
                           std::filesystem::path(ZENTARO_LOOKUP_GOLDENS) / "keyword_dialog.png");
    click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);

  // The confirmation and completion dialogs show theirs too.
  CRegisterConfirmDlg confirm;
  CRegisterDoneDlg done;
  LRESULT confirm_icon = 0, done_icon = 0;
  DialogDriver others;
  others.then("Register Confirmation", [&](HWND d) {
    confirm_icon = SendMessage(GetDlgItem(d, 3035), STM_GETICON, 0, 0);
    click(d, IDCANCEL);
  });
  others.then("Register is completed.", [&](HWND d) {
    done_icon = SendMessage(GetDlgItem(d, 3033), STM_GETICON, 0, 0);
    click(d, IDOK);
  });
  // The driver looks for one caption at a time, in the order queued, so the confirmation has to
  // run first. The other way round the completion dialog would wait for a step that is not yet
  // due.
  confirm.DoModal();
  done.DoModal();
  EXPECT_NE(confirm_icon, 0);
  EXPECT_NE(done_icon, 0);
}

TEST_F(DialogsTest, TheKeywordComesFromTheBoxTheUserLastWentInto) {
  // The recorded calls are counted further down, so earlier ones must go first.
  platform::ui::clear_message_box_calls();
  CKeywordDlg dlg(nullptr, "Harbour Lights", "Kana Mizuno");
  DialogDriver driver;
  driver.then("検索キーワード", [&](HWND d) {
    // It opens in the album title box, with its button on and the initial texts.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 3021));
    EXPECT_EQ(IsDlgButtonChecked(d, 3018), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 1038), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 3)));  // no help without the flag
    // Going into the artist box turns its button on: OK searches by artist although the
    // album title box holds text.
    SetFocus(GetDlgItem(d, 3022));
    EXPECT_EQ(IsDlgButtonChecked(d, 3017), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 3018), BST_UNCHECKED);
    // Empties the box in use while the album title box still holds text: OK must not fall back on
    // the other box.
    SetDlgItemText(d, 3022, "");
    click(d, IDOK);  // an empty keyword: a message, and the dialog stays
    user_type(GetDlgItem(d, 3022), "Mizuno");
    click(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // m_kind is 1 for the artist, yet the store address in engine_test.cpp carries searchtype=0 for
  // a search from the same box. The two numberings must not be mixed up.
  EXPECT_EQ(dlg.m_kind, 1);
  EXPECT_EQ(dlg.m_keyword, "Mizuno");
  const auto boxes = platform::ui::message_box_calls();
  // One message for two clicks on OK: the empty keyword caused it, "Mizuno" went through.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Search keyword is not entered.");

  CKeywordDlg product(nullptr, "", "");
  product.m_showHelp = TRUE;
  DialogDriver second;
  second.then("検索キーワード", [&](HWND d) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 3)));
    SetFocus(GetDlgItem(d, 3016));
    user_type(GetDlgItem(d, 3016), "TOCT-1234");
    click(d, IDOK);
  });
  EXPECT_EQ(product.DoModal(), IDOK);
  EXPECT_EQ(product.m_kind, 4);
  EXPECT_EQ(product.m_keyword, "TOCT-1234");
}

TEST_F(DialogsTest, TheMatchChoiceKeepsTheServersOrder) {
  CTitleFetch client;
  // The entries are not in alphabetical order: a sorting list box would show jazz, misc, rock, and
  // item 0 would no longer be match 0.
  client.m_matches = {"rock 1f033b03 Z / Last", "jazz 1f033b03 A / First",
                      "misc 1f033b03 M / Middle"};
  struct Case {
    int pick;  // -1: none selected
    int chosen;
  } cases[] = {{0, 0}, {2, 2}, {-1, -1}};
  for (const Case& c : cases) {
    CMatchChoiceDlg dlg(nullptr, client);
    std::vector<std::string> shown;
    DialogDriver driver;
    driver.then("Choice", [&](HWND d) {
      HWND list = GetDlgItem(d, 1006);
      for (int i = 0; i < 3; ++i) {
        char text[128] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        shown.emplace_back(text);
      }
      // With nothing selected OK still ends the dialog with IDOK, so a caller has to look at
      // m_chosen, where -1 means no match.
      if (c.pick >= 0) user_select(list, c.pick);
      click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{client.m_matches.begin(), client.m_matches.end()}));
    EXPECT_EQ(dlg.m_chosen, c.chosen);
  }
  CMatchChoiceDlg closed(nullptr, client);
  DialogDriver driver;
  // WM_CLOSE is posted, not sent, so the step has returned before the dialog handles it.
  driver.then("Choice", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); });
  closed.DoModal();
  EXPECT_EQ(closed.m_chosen, -1);
}

TEST_F(DialogsTest, ConfirmationAndCompletionRememberTheUsersChoice) {
  // The tick turns further questions off: ticked with Yes writes 0, Yes without the tick writes 1,
  // and No writes nothing even with the tick set.
  struct Case {
    const char* what;
    bool tick;
    int button;
    long long written;
  } cases[] = {{"ticked, Yes", true, IDOK, 0},
               {"not ticked, Yes", false, IDOK, 1},
               {"ticked, No", true, IDCANCEL, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the last row would read the 1 left by the row before it instead of -1.
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    CRegisterConfirmDlg dlg;
    dlg.m_userKey = kKey;
    dlg.m_message = "Register the contents of album title: A\r\n, artist: B\r\n\r\n to Playlist.  ";
    DialogDriver driver;
    driver.then("Register Confirmation", [&](HWND d) {
      char text[256] = {};
      GetDlgItemText(d, 1041, text, sizeof text);
      EXPECT_EQ(std::string(text), dlg.m_message);
      if (c.tick) click(d, 1042);
      click(d, c.button);
    });
    EXPECT_EQ(dlg.DoModal(), c.button);
    EXPECT_EQ(get_dword(HKEY_CURRENT_USER, kKey, "DisplayReconfirm"), c.written);
  }

  // The completion dialog: a first run writes 1 and ticks the box; the user's choice is
  // kept and read back next time.
  const char* key = "Software\\Test\\Done";
  int ticked = -1;
  // Both runs share the key, and nothing deletes it between them. Run 0 opens ticked, the click
  // takes the tick off and 0 is stored. Run 1 finds that 0, opens unticked and leaves it so.
  for (int run = 0; run < 2; ++run) {
    CRegisterDoneDlg done;
    done.m_key = key;
    DialogDriver driver;
    driver.then("Register is completed.", [&](HWND d) {
      ticked = static_cast<int>(IsDlgButtonChecked(d, 1042));
      if (run == 0) {
        // Read before the click, while the dialog is still open: the 1 is written on opening, not
        // on OK.
        EXPECT_EQ(get_dword(HKEY_CURRENT_USER, key, "DisplayArtistHP"), 1);
        click(d, 1042);  // off
      }
      click(d, IDOK);
    });
    done.DoModal();
    EXPECT_EQ(ticked, run == 0 ? 1 : 0);
    EXPECT_EQ(done.m_check, 0);
    EXPECT_EQ(get_dword(HKEY_CURRENT_USER, key, "DisplayArtistHP"), 0);
  }
}

TEST_F(DialogsTest, TheDiscChoiceOffersEveryDiscAndStaysWithinThem) {
  for (int pick : {0, 1, 2}) {
    CSelectCdDlg dlg(3);
    std::vector<std::string> offered;
    // The string stays 256 long whatever is copied into it, so the comparison below goes through
    // c_str(), which ends at the terminator.
    std::string message(256, '\0');
    DialogDriver driver;
    driver.then("Select CD", [&](HWND d) {
      offered = combo_items(GetDlgItem(d, 3027));
      GetDlgItemText(d, 1048, message.data(), static_cast<int>(message.size()));
      user_select(GetDlgItem(d, 3027), pick);
      click(d, IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(offered, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(
        message.c_str(),
        std::string(
            "This album is consisted of 3 CDs.  Please select a CD to register to Playlist."));
    // m_chosen counts from 0 while the items count from 1: pick 2 is the item "3".
    EXPECT_EQ(dlg.m_chosen, pick);
  }
  // Closed without OK: the first disc, never a number outside the album.
  CSelectCdDlg dlg(2);
  DialogDriver driver;
  driver.then("Select CD", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); });
  dlg.DoModal();
  // The match choice gives -1 when closed; this dialog leaves an index that can be used directly.
  EXPECT_EQ(dlg.m_chosen, 0);
}

}  // namespace
