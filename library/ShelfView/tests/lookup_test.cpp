// Album data from the title lookup written into the shown package: what the album record
// makes of the package (only numbers inside the record read), the browser started with the
// album's address as one argument of its own, and the whole apply in the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "AlbumPlan.h"
#include "outside/DiscStamp.h"
#include "platform/kernel/process.h"
#include "platform/media/drives.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testkit/discs.h"
#include "testkit/http_server.h"
#include "window_fixture.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;

// A Japanese title of 70 bytes in its multibyte form whose 64th byte is the first of a
// two-byte character: 63 one-byte letters, then double-byte ones.
std::string LongJapaneseTitle() {
  std::string t(63, 'a');
  while (platform::text::cp932_length(t) < 70) t += "曲";
  return t;
}

TEST(AlbumPlanTest, TheDiscTheSongsAndTheLinksComeOnlyFromInsideTheRecord) {
  auto album = std::make_unique<CAlbumData>();
  album->m_albumTitle = LongJapaneseTitle().c_str();
  album->m_albumArtist = "An artist whose name is far longer than thirty-two bytes";
  album->m_discCount = 2;
  album->m_selectedDisc = 2;
  album->m_songCount[1] = 1;
  album->m_songs[1][1] = "Disc one";
  album->m_songCount[2] = 3;
  album->m_songs[2][1] = "First of two";
  album->m_songs[2][2] = "Second of two";
  album->m_songs[2][3] = "Third of two";
  album->m_linkIndex = 2;
  album->m_links[1] = {"Label", "http://label.example/"};
  album->m_links[2] = {"Artist", "http://artist.example/"};

  AlbumPlan plan = PlanAlbum(*album, 2);  // more songs than contents: the first two
  EXPECT_EQ(platform::text::cp932_length(plan.name), 63u);
  EXPECT_EQ(plan.name, std::string(63, 'a'));
  EXPECT_EQ(plan.creator, "An artist whose name is far long");
  EXPECT_EQ(plan.contentNames, (std::vector<CString>{"First of two", "Second of two"}));
  ASSERT_EQ(plan.links.size(), 2u);
  EXPECT_EQ(plan.links[1].title, "Artist");
  EXPECT_EQ(plan.links[1].url, "http://artist.example/");

  struct Case {
    const char* what;
    short discs, chosen, songs, links;
    size_t names, linksKept;
  };
  const Case cases[] = {
      {"several discs, none chosen", 2, 0, 3, 2, 0, 2},
      {"a chosen disc past the record", 2, 25, 3, 2, 0, 2},
      {"a song count past the record", 1, 0, 32000, 2, 5, 2},
      {"a link count past the record", 1, 0, 1, 32000, 1, 2},
      {"negative counts", 1, 0, -4, -9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    album->m_discCount = c.discs;
    album->m_selectedDisc = c.chosen;
    album->m_songCount[1] = c.songs;
    album->m_linkIndex = c.links;
    plan = PlanAlbum(*album, 5);
    EXPECT_EQ(plan.contentNames.size(), c.names);
    EXPECT_EQ(plan.links.size(), c.linksKept);  // empty link rows are passed over
  }
}

TEST(AlbumPlanTest, TheBrowserGetsTheAddressAsOneArgumentOfItsOwn) {
  const std::string browser = "\"C:\\Program Files\\Browser\\browse.exe\"";
  struct Case {
    std::string command, url;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {browser + " -nohome \"%1\"",
       "http://a.example/x?y=1&z=2",
       {"C:\\Program Files\\Browser\\browse.exe", "-nohome", "http://a.example/x?y=1&z=2"}},
      {browser,
       "HTTPS://b.example/",
       {"C:\\Program Files\\Browser\\browse.exe", "HTTPS://b.example/"}},
      // What would end a quoted text or start another command stays inside the argument.
      {browser + " %1",
       "http://c.example/\" & rm -rf ~ & \"",
       {"C:\\Program Files\\Browser\\browse.exe", "http://c.example/\" & rm -rf ~ & \""}},
      {browser + " %1",
       "http://d.example/%1%1",
       {"C:\\Program Files\\Browser\\browse.exe", "http://d.example/%1%1"}},
      {browser + " %1", "file:///etc/passwd", {}},
      {browser + " %1", "javascript:alert(1)", {}},
      {browser + " %1", "http:no-slashes", {}},
      {"", "http://e.example/", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " | " + c.url);
    EXPECT_EQ(BrowserArguments(c.command, c.url), c.args);
  }
}

class Lookup : public RecordedWindow {
 protected:
  // A value of the lookup's settings, under the local machine's or the user's key.
  static void LookupSetting(HKEY root, const char* name, DWORD type, const void* data,
                            size_t size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, "Software\\Kova Corporation\\Zentaro\\ISearch", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    RegCloseKey(key);
  }
  static void LookupSetting(HKEY root, const char* name, DWORD value) {
    LookupSetting(root, name, REG_DWORD, &value, sizeof value);
  }
  static void LookupSetting(HKEY root, const char* name, const std::string& text) {
    LookupSetting(root, name, REG_SZ, text.c_str(), text.size() + 1);
  }
  static void SetBrowser(const std::string& command) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
  }
};

TEST_F(Lookup, AlbumDataNamesThePackageAndItsContentsAndOffersTheAlbumsPage) {
  const long p = cat.Package("Unknown", "CD Audio");
  for (const char* n : {"Track 1", "Track 2", "Track 3"}) cat.Content(p, {n});
  cat.Sql("INSERT INTO pkgurl ([package ID], [order], title, url) VALUES (" + std::to_string(p) +
          ", 1, 'Label', 'http://label.example/')");
  ASSERT_EQ(Run(p, 0), library::kRunLibraryOpened);
  SetBrowser("\"C:\\Program Files\\Browser\\browse.exe\" \"%1\"");
  auto album = std::make_unique<CAlbumData>();
  album->m_albumTitle = LongJapaneseTitle().c_str();
  album->m_albumArtist = "Quartet";
  album->m_discCount = 1;
  album->m_songCount[1] = 2;
  album->m_songs[1][1] = "朝の光";
  album->m_songs[1][2] = "Blue Train";
  album->m_linkIndex = 2;
  album->m_links[1] = {"Artist", "http://artist.example/page"};
  album->m_links[2] = {"Label", "http://label.example/"};  // the package has it already

  const auto browser = *platform::path::to_native("C:\\Program Files\\Browser\\browse.exe");
  std::filesystem::create_directories(browser.parent_path());
  std::ofstream(browser) << "#!/bin/sh\n";
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  // Who is started: the bar told of the change, and the browser.
  platform::kernel::ScopedRecordingLauncher launcher;
  auto starts = [&] {
    std::vector<std::vector<std::string>> bar, shown;
    for (const auto& r : launcher->requests())
      (r.args.back() == "/Mode:2" ? bar : shown).push_back({r.args.begin() + 1, r.args.end()});
    return std::pair{bar.size(), shown};
  };
  DialogDriver driver;
  driver.then("Register is completed.", [](HWND dialog) { Post(dialog, IDOK); });
  ForgetStarts();
  Dlg()->ApplyAlbumData(*album);
  Pump();
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(Names(p), "朝の光,Blue Train,Track 3");
  EXPECT_EQ(cat.Text("SELECT name || '/' || creator FROM package WHERE [package ID] = " +
                     std::to_string(p)),
            std::string(63, 'a') + "/Quartet");
  EXPECT_EQ(Links(p), "Label=http://label.example/,Artist=http://artist.example/page");
  // The bar hears of the change; "show the page" was ticked: the browser with the album's
  // first link as its one argument.
  EXPECT_EQ(starts().first, 1u);
  EXPECT_EQ(starts().second,
            (std::vector<std::vector<std::string>>{{"http://artist.example/page"}}));

  // A first link that is not a web address opens nothing; an album without links asks
  // nothing.
  album->m_links[1] = {"Local", "file:///etc/passwd"};
  DialogDriver again;
  again.then("Register is completed.", [](HWND dialog) { Post(dialog, IDOK); });
  Dlg()->ApplyAlbumData(*album);
  Pump();
  EXPECT_TRUE(again.finished());
  album->m_linkIndex = 0;
  Dlg()->ApplyAlbumData(*album);
  Pump();
  EXPECT_EQ(starts().first, 3u);
  EXPECT_EQ(starts().second.size(), 1u);
}

// The lookup asked from the window's button for the package of the disc in the drive (a
// disc of three tracks whose TOC the CDDB server knows, registered as the package under its
// key): the real lookup asks the server through the PC's proxy setting (the test's CDDB
// server). Refused at the confirmation, nothing changes; taken, the server's entry names
// the package and its contents and the bar is told.
TEST_F(Lookup, TheButtonAsksTheCddbServerAboutTheDiscAndItsEntryNamesThePackage) {
  namespace media = platform::media;
  media::add_optical_drive('D');  // already there when an earlier test of this run added it
  const auto disc =
      testkit::DiscFixture(platform::home_dir() / "toc-1f033b03", media::DiscKind::Audio)
          .audio_tracks({245, 210, 27901.0 / 75})
          .write();
  ASSERT_TRUE(media::insert_disc('D', disc));
  CDiscStamp stamp;
  stamp.SetDrive("D:");
  CString key;
  stamp.GetMediaKeyStr(key);
  ASSERT_FALSE(key.IsEmpty());
  const long p = cat.Package("Unknown disc", "CD Audio");
  for (int t = 1; t <= 3; ++t)
    cat.Content(p, {"Track " + std::to_string(t), "CD Audio", 60.0,
                    "Track0" + std::to_string(t) + ".cda", std::string(key)});

  CRegistryKey("Kova Corporation", "Zentaro", "Orvex").WriteString("cdrom_drive", "D:");
  const auto cache = *platform::path::to_native("C:\\Lookup cache");
  std::filesystem::remove_all(cache);
  std::filesystem::create_directories(cache);
  LookupSetting(HKEY_LOCAL_MACHINE, "CDDBLocalPath", std::string("C:\\Lookup cache"));
  LookupSetting(HKEY_LOCAL_MACHINE, "enableCDNOW", 0);
  LookupSetting(HKEY_LOCAL_MACHINE, "enableCDDB", 1);
  LookupSetting(HKEY_LOCAL_MACHINE, "enableLocalDB", 0);
  LookupSetting(HKEY_CURRENT_USER, "DisplayReconfirm", 1);
  testkit::HttpServer server(testkit::cddb_handler());
  setenv("http_proxy", ("http://" + server.host() + ":" + std::to_string(server.port())).c_str(),
         1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  ASSERT_EQ(Run(p, 0), library::kRunLibraryOpened);

  struct Case {
    const char* what;
    int answer;
    std::string names, title;
    size_t told;
  };
  const Case cases[] = {
      {"refused at the confirmation", IDCANCEL, "Track 1,Track 2,Track 3", "Unknown disc/", 0},
      {"taken", IDOK, "Morning Tide,Lanterns on the Pier,Harbour Lights",
       "Harbour Lights/Kana Mizuno", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetStarts();
    std::string confirmation;
    DialogDriver driver;
    driver.then("Search CD information", [](HWND dialog) { Post(dialog, IDOK); });
    driver.then("Register Confirmation", [&](HWND dialog) {
      char text[300] = {};
      GetDlgItemText(dialog, 1041, text, sizeof text);
      confirmation = text;
      Post(dialog, c.answer);
    });
    SendMessage(Item(kLookupButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(driver.finished()) << "steps done: " << driver.steps_done();
    EXPECT_NE(confirmation.find("Harbour Lights"), std::string::npos) << confirmation;
    EXPECT_EQ(Names(p), c.names);
    EXPECT_EQ(cat.Text("SELECT name || '/' || IFNULL(creator, '') FROM package WHERE "
                       "[package ID] = " +
                       std::to_string(p)),
              c.title);
    EXPECT_EQ(Text(kNameEdit) + "/" + Text(kCreatorEdit), c.title);
    EXPECT_EQ(WaitForStarts(c.told).size(), c.told);
    if (c.told) {
      EXPECT_EQ(RecordedStarts().at(0), kBarPath + "|/Package:" + std::to_string(p) + "|/Mode:2");
    }
  }
  unsetenv("http_proxy");
  const auto asked = server.requests();
  ASSERT_FALSE(asked.empty()) << "the server was not asked";
  EXPECT_EQ(asked[0].body.rfind("cmd=cddb+query+1F033B03+3+", 0), 0u) << asked[0].body;
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  media::eject_disc('D');
}

}  // namespace
