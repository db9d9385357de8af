// Whole lookups through the entry points, with the user's answers given in the dialogs as
// they open: CDDB from the cache with and without confirmation, the local database in
// direct mode, and the store from keyword to registered disc with its cache entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialog_driver.h"
#include "lookup/LookupEngine.h"
#include "lookup/NetLookup.h"
#include "lookup/TitleFetch.h"
#include "platform/controls/combobox.h"
#include "platform/controls/message_box.h"
#include "platform/home.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/net/browser.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testkit/discs.h"
#include "testkit/home.h"
#include "testkit/http_server.h"

namespace fs = std::filesystem;
namespace media = platform::media;
using platform::ui::user_select;
using platform::ui::user_type;

namespace {

// Below HKEY_LOCAL_MACHINE this key holds the source switches, the local path and the store
// address; below HKEY_CURRENT_USER it holds whether to confirm.
constexpr const char* kKey = "Software\\Kova Corporation\\Zentaro\\ISearch";

void set_dword(HKEY root, const char* key, const char* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}

// The stored size counts the terminating zero, as REG_SZ data should: C:\db goes in as 6 bytes.
void set_string(HKEY root, const char* key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

long long get_dword(HKEY root, const char* key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? value : -1;
}

// Waits for a condition from inside a dialog step. The step holds up the dialog's own loop, so
// messages have to be dispatched here, or the windows being waited for could not react. The limit
// is 10 s of real time, and false means it ran out. The driver moves on to its next step before it
// calls an action, so its timer, if dispatched here, does not start the same step again.
bool pump_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    c_ = platform::home_dir() / "c";
    // The lookup keeps its cache in this folder as long as CDDBLocalPath is not set; the tests
    // write and look for entries here.
    fs::create_directories(c_ / "temp");
    ASSERT_TRUE(platform::path::set_drive('C', c_));
    // cddbdialog_test.cpp names its drive in the player's setting. None is written here, so the
    // lookup takes its fallback, which is this drive.
    ASSERT_TRUE(media::add_optical_drive('Q'));
    // The lengths give the disc id 1F033B03 that the cache file names rely on. The tracks start at
    // 2, 247 and 457 s, whose digits add up to 2 + 13 + 16 = 31, or 1F; the playing time is 827 s,
    // or 033B; the tracks are 03. Another length here means other file names in the tests.
    const fs::path disc = testkit::DiscFixture(home_.path() / "disc", media::DiscKind::Audio)
                              .audio_tracks({245, 210, 27901.0 / 75})
                              .write();
    ASSERT_TRUE(media::insert_disc('Q', disc));
    platform::ui::clear_message_box_calls();
  }
  // Runs before the members are destroyed, so the devices are closed while the home folder with
  // the disc still exists.
  void TearDown() override { media::close_all_mci_devices(); }

  testkit::TempHome home_;
  fs::path c_;
};

// Four lookups of the same disc, each with its own driver and differing in the user's answers.
// Status 0 is a confirmed result, 5 a result taken without asking, and 3 stands both for a
// declined result and for a cancelled source dialog.
TEST_F(EngineTest, CddbFromTheCacheIsConfirmedUnlessTheUserSaidNotToAsk) {
  // The entry of the disc in the drive is in the cache: no server is asked.
  std::ofstream(c_ / "temp" / "1F033B03-rock.xmcd", std::ios::binary)
      << "DISCID=1f033b03\r\nDTITLE=Kana Mizuno / Harbour Lights\r\nTTITLE0=One\r\n.\r\n";
  // The one source switched on, so the steps can press OK in the source dialog without selecting
  // anything.
  set_dword(HKEY_LOCAL_MACHINE, kKey, "enableCDDB", 1);

  std::string asked;
  DialogDriver driver;
  driver.then("Search CD information", [](HWND d) { click(d, IDOK); });
  driver.then("Register Confirmation", [&](HWND d) {
    char text[256] = {};
    GetDlgItemText(d, 1041, text, sizeof text);
    asked = text;
    click(d, IDOK);
  });
  CCDData found = GetInternetData(nullptr, "key", "", "", "", "");
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(found.m_status, 0);
  EXPECT_EQ(asked,
            "Register the contents of album title: Harbour Lights\r\n, artist: Kana Mizuno\r\n\r\n "
            "to Playlist.  ");
  EXPECT_EQ(found.m_album.m_albumTitle, "Harbour Lights");
  EXPECT_EQ(found.m_album.m_songs[1][1], "One");
  // OK without touching the tick box stores 1, so the next lookup would ask again.
  EXPECT_EQ(get_dword(HKEY_CURRENT_USER, kKey, "DisplayReconfirm"), 1);

  // Told not to ask: status 5, no confirmation.
  set_dword(HKEY_CURRENT_USER, kKey, "DisplayReconfirm", 0);
  // No step is queued for a confirmation: if one opened, nothing would answer it and the call
  // would not return.
  DialogDriver second;
  second.then("Search CD information", [](HWND d) { click(d, IDOK); });
  EXPECT_EQ(GetInternetData(nullptr, "key", "", "", kKey, kKey).m_status, 5);
  // Declined: nothing.
  set_dword(HKEY_CURRENT_USER, kKey, "DisplayReconfirm", 1);
  DialogDriver third;
  third.then("Search CD information", [](HWND d) { click(d, IDOK); });
  third.then("Register Confirmation", [](HWND d) { click(d, IDCANCEL); });
  EXPECT_EQ(GetInternetData(nullptr, "key", "", "", "", "").m_status, 3);
  // The source dialog cancelled: nothing, and no lookup.
  DialogDriver fourth;
  fourth.then("Search CD information", [](HWND d) { click(d, IDCANCEL); });
  EXPECT_EQ(GetInternetData(nullptr, "key", "", "", "", "").m_status, 3);
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
}

// The source is given as an argument, with the numbers CSourceSelectDlg yields, so 2 is the local
// database. A key without a record and a source number that does not exist, 7, both end in status
// 3.
TEST_F(EngineTest, TheLocalDatabaseInDirectMode) {
  fs::create_directories(c_ / "db");
  // The key is the third field; the quoted fields after it are the album, the artist and the song
  // titles in track order, so "Two" becomes m_songs[1][2].
  std::ofstream(c_ / "db" / "transdone.osd")
      << "02,x,DISC-KEY-1,\"Album\",y,\"Artist\",z,\"One\",z,\"Two\"\r\n";
  set_string(HKEY_LOCAL_MACHINE, kKey, "CDDBLocalPath", "C:\\db");
  set_string(HKEY_LOCAL_MACHINE, kKey, "DirectOn", "");
  CCDData hit = GetInternetDataDirect(nullptr, "DISC-KEY-1", "", "", 2, "", "");
  EXPECT_EQ(hit.m_status, 0);  // no dialog at all: the driver-less run did not block
  EXPECT_EQ(hit.m_album.m_albumTitle, "Album");
  EXPECT_EQ(hit.m_album.m_songs[1][2], "Two");
  EXPECT_EQ(GetInternetDataDirect(nullptr, "OTHER-KEY", "", "", 2, "", "").m_status, 3);
  EXPECT_EQ(GetInternetDataDirect(nullptr, "DISC-KEY-1", "", "", 7, "", "").m_status, 3);
  // Without direct mode and with confirmation off: status 10.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
  // Deleting the tree to end direct mode took the path with it, so it has to be written again for
  // the record to be found.
  set_string(HKEY_LOCAL_MACHINE, kKey, "CDDBLocalPath", "C:\\db");
  set_dword(HKEY_CURRENT_USER, kKey, "DisplayReconfirm", 0);
  // A result taken without asking is 10 for the local database, where CDDB gave 5 above.
  EXPECT_EQ(GetInternetDataDirect(nullptr, "DISC-KEY-1", "", "", 2, "", "").m_status, 10);
}

// Adds a small store on a loopback server: a result page with one link, and a product page that
// carries block_. The handler reads block_ at the time of the request, so a test may replace it as
// long as it does so before the lookup starts.
class StoreEngineTest : public EngineTest {
 protected:
  StoreEngineTest()
      : server_([this](const testkit::HttpRequest& r) {
          // The target includes the query, so the pages are told apart by how it begins.
          if (r.target.find("/result.asp") == 0)
            return testkit::HttpReply::html(
                "<html><body>One hit: <a href=\"/product.asp?sku=1\">Album</a></body></html>");
          if (r.target.find("/product.asp") == 0)
            return testkit::HttpReply::html("<html>\n" + block_ + "</html>");
          return testkit::HttpReply::not_found();
        }) {}
  void SetUp() override {
    EngineTest::SetUp();
    set_dword(HKEY_LOCAL_MACHINE, kKey, "enableCDNOW", 1);
    // Switches the confirmation off, so the tests queue no step for it. A registered store album
    // still gives status 0, not 5 or 10.
    set_dword(HKEY_CURRENT_USER, kKey, "DisplayReconfirm", 0);
    set_string(HKEY_LOCAL_MACHINE, kKey, "connect1",
               server_.url("/result.asp?searchtype=%d&searchtext=%s&toc=%s&title=%s&pid=1"));
  }
  // In the store window: the result page, then its product page, then register.
  static void register_first_hit(HWND d) {
    // Drives the store window as one step. Pages arrive while messages are pumped, so each click
    // waits for its page: first for the single link of the result page, then for the register
    // button, which becomes enabled after the link is followed.
    HWND browser = GetDlgItem(d, 3000);
    ASSERT_TRUE(pump_until([&] { return platform::net::browser_view(browser).links.size() == 1; }))
        << platform::net::browser_view(browser).links.size() << " links in "
        << platform::net::browser_view(browser).text << " at "
        << platform::net::browser_view(browser).location;
    const RECT r = platform::net::browser_view(browser).links[0].rects.at(0);
    // One pixel inside the link's first rectangle, in the browser's client coordinates, so the
    // click does not fall on its edge.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 1), static_cast<WORD>(r.top + 1));
    SendMessage(browser, WM_LBUTTONDOWN, 0, at);
    SendMessage(browser, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(GetDlgItem(d, 1031)) != FALSE; }));
    click(d, 1031);
  }

  std::string first_target() const {
    const auto requests = server_.requests();
    // Without a request the result is an empty string, so a comparison fails instead of reading
    // past the end of an empty list.
    return requests.empty() ? std::string() : requests[0].target;
  }
  // Fields are separated by tabs. ALB ends with the number of discs; SNG gives disc, track and
  // title, so the line with 2, 2 and B2 ends up in m_songs[2][2].
  std::string block_ =
      "<!--START_KOVA_DATA_BLOCK\nALB\t1\tBox Set\tKana "
      "Mizuno\t3\nSNG\t1\t1\tA1\nSNG\t2\t1\tB1\nSNG\t2\t2\tB2\n"
      "SNG\t3\t1\tC1\nURL\t1\tArtist page\thttp://store.example/a\n";
  // Declared after block_, so block_ exists before the server can ask for it and is destroyed
  // after the server.
  testkit::HttpServer server_;
};

TEST_F(StoreEngineTest, AThreeDiscAlbumAsksForTheDiscAndCachesIt) {
  std::vector<std::string> offered;
  DialogDriver driver;
  driver.then("Search CD information", [](HWND d) { click(d, IDOK); });
  driver.then("検索キーワード", [](HWND d) {
    // The caller's texts; the search is by album title.
    char text[64] = {};
    GetDlgItemText(d, 3021, text, sizeof text);
    EXPECT_STREQ(text, "Box Set");
    click(d, IDOK);
  });
  // The caption really ends in a line break, and the driver compares whole captions, so it must be
  // kept.
  driver.then("CD Search\n", register_first_hit);
  driver.then("Select CD", [&](HWND d) {
    for (int i = 0; i < 3; ++i) {
      char text[16] = {};
      SendDlgItemMessage(d, 3027, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
      offered.emplace_back(text);
    }
    // Item 1 is the text "2", which comes back as m_selectedDisc 2: the album counts its discs
    // from 1, the combo box from 0.
    user_select(GetDlgItem(d, 3027), 1);
    click(d, IDOK);
  });
  CCDData found = GetInternetData(nullptr, "TOC-KEY", "Box Set", "Kana Mizuno", "", "");
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(found.m_status, 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(found.m_album.m_discCount, 3);
  EXPECT_EQ(found.m_album.m_selectedDisc, 2);
  EXPECT_EQ(found.m_album.m_songs[2][2], "B2");
  // The search went out with the kind, keyword, key and title as they are.
  EXPECT_EQ(first_target(),
            "/result.asp?searchtype=1&searchtext=Box%20Set&toc=TOC-KEY&title=Box%20Set&pid=1");
  // Disc 2 is in the cache under the id of the CD in the drive.
  std::ifstream in(c_ / "temp" / "1F033B03-cdnow.xmcd", std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as the declaration
  // of a function.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Disc 2 has two songs in the block, but the CD in the drive has three tracks, so a third, empty
  // title is written.
  EXPECT_EQ(text.find("DISCID=1F033B03\r\nDTITLE=Box Set \x81\x5E Kana "
                      "Mizuno\r\nTTITLE0=B1\r\nTTITLE1=B2\r\nTTITLE2=\r\n"),
            0u)
      << text;
}

TEST_F(StoreEngineTest, ANewSearchReturnsToTheKeywordAndABlockWithoutAlbumSelectsNoDisc) {
  // Without an ALB line the album has no disc count. No disc is asked for, so no step is queued
  // for that dialog, and nothing is written to the cache, yet the lookup still ends with status 0.
  block_ = "<!--START_KOVA_DATA_BLOCK\nSNG\t1\t1\tLone song\n";
  int keyword_dialogs = 0;
  DialogDriver driver;
  driver.then("Search CD information", [](HWND d) { click(d, IDOK); });
  // The steps are queued in the order the dialogs open: keyword, store, keyword, store. The driver
  // acts on a window once, so the second round depends on newly opened dialogs.
  for (int round = 0; round < 2; ++round) {
    driver.then("検索キーワード", [&](HWND d) {
      ++keyword_dialogs;
      char text[64] = {};
      GetDlgItemText(d, 3022, text, sizeof text);
      EXPECT_STREQ(text, "Kana Mizuno");  // the caller's texts each time
      // Moves the search to the artist although the album title box is filled too; this is what
      // makes searchtype 0 below.
      SetFocus(GetDlgItem(d, 3022));
      click(d, IDOK);
    });
    if (round == 0)
      driver.then("CD Search\n", [](HWND d) { click(d, 3026); });  // new search
    else
      driver.then("CD Search\n", register_first_hit);
  }
  CCDData found = GetInternetData(nullptr, "TOC-KEY", "Box Set", "Kana Mizuno", "", "");
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(keyword_dialogs, 2);
  EXPECT_EQ(found.m_status, 0);
  EXPECT_EQ(found.m_album.m_discCount, 0);
  EXPECT_EQ(found.m_album.m_selectedDisc, 0);
  EXPECT_FALSE(fs::exists(c_ / "temp" / "1F033B03-cdnow.xmcd"));
  // Both rounds send the same search, so it does not matter which of them the first request came
  // from.
  EXPECT_EQ(first_target().find("/result.asp?searchtype=0&searchtext=Kana%20Mizuno&"), 0u)
      << first_target();
}

TEST(StoreAddress, TheTemplateTakesItsFourValuesAndNothingElse) {
  // The texts fill the %s places in the order keyword, key, title, and the number fills the first
  // %d. In the second row two %s and one %d are left over and stay as they are. Other letters
  // after a percent sign are kept, %% becomes a single one, and a percent sign at the end stays.
  struct Case {
    const char* tmpl;
    const char* address;
  } cases[] = {
      {"http://s/r.asp?t=%d&k=%s&toc=%s&title=%s", "http://s/r.asp?t=2&k=word&toc=KEY&title=Title"},
      {"http://s/?a=%s%s%s%s%s%d%d", "http://s/?a=wordKEYTitle%s%s2%d"},
      {"http://s/?x=%n%x%p%%20", "http://s/?x=%n%x%p%20"},
      {"trailing %", "trailing %"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CLookupEngine::StoreAddress(c.tmpl, 2, "word", "KEY", "Title"), c.address) << c.tmpl;
  // Each text is one value of the query, whatever it holds; Japanese goes in CP932.
  EXPECT_EQ(
      CLookupEngine::StoreAddress("k=%s&toc=%s&t=%s", 0, "Simon & Garfunkel", "a+b#c", "テスト"),
      "k=Simon%20%26%20Garfunkel&toc=a%2Bb%23c&t=%83e%83X%83g");
}

}  // namespace
