// An album registered from the store kept as an xmcd entry under the disc id of the CD in
// the drive, and found there by a later CDDB lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lookup/LookupEngine.h"
#include "lookup/TitleFetch.h"
#include "platform/home.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testkit/discs.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
namespace media = platform::media;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void set_string(HKEY root, const char* key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

constexpr const char* kSettings = "Software\\Kova Corporation\\Zentaro\\ISearch";

class StoreXmcdTest : public testing::Test {
 protected:
  void SetUp() override {
    c_ = platform::home_dir() / "c";
    fs::create_directories(c_ / "temp");
    ASSERT_TRUE(platform::path::set_drive('C', c_));
    ASSERT_TRUE(media::add_optical_drive('Q'));
    // 14 tracks of 3:00 each.
    disc_ = testkit::audio_cd(home_.path() / "disc", std::vector<double>(14, 180.0));
    ASSERT_TRUE(media::insert_disc('Q', disc_));
    CTitleFetch probe;
    id_ = CString::Formatted("%08X", probe.ComputeDiscId("q:"));
    ASSERT_NE(id_, "00000000");
  }
  void TearDown() override { media::close_all_mci_devices(); }

  // An album of two discs; disc 2 has 12 songs.
  static CAlbumData album() {
    CAlbumData a;
    a.m_albumTitle = "Harbour Lights";
    a.m_albumArtist = "Kana Mizuno";
    a.m_discCount = 2;
    a.m_songCount[1] = 1;
    a.m_songs[1][1] = "Other disc";
    a.m_songCount[2] = 12;
    for (int i = 1; i <= 12; ++i) a.m_songs[2][i] = CString::Formatted("Song %d", i);
    a.m_links[1] = {"Artist page", "http://store.example/artist?id=7"};
    a.m_links[2] = {"Album page", "http://store.example/album?id=9"};
    return a;
  }

  testkit::TempHome home_;
  fs::path c_, disc_;
  CString id_;
};

TEST_F(StoreXmcdTest, TwelveSongsOnAFourteenTrackDiscAreWrittenByteForByte) {
  CLookupEngine engine;
  engine.WriteStoreXmcd(album(), 2);
  std::string expected = "DISCID=" + id_ + "\r\nDTITLE=Harbour Lights \x81\x5E Kana Mizuno\r\n";
  for (int i = 0; i < 12; ++i)
    expected += "TTITLE" + std::to_string(i) + "=Song " + std::to_string(i + 1) + "\r\n";
  expected +=
      "TTITLE12=\r\nTTITLE13=\r\nEXTD=ARTIST:Kana Mizuno\r\n"
      "EXTD=URL1:http://store.example/artist?id=7 Artist page\r\n"
      "EXTD=URL2:http://store.example/album?id=9 Album page\r\n";
  for (int i = 0; i < 14; ++i) expected += "EXTT" + std::to_string(i) + "=\r\n";
  expected += "PLAYORDER=\r\n.\r\n";
  EXPECT_EQ(slurp(c_ / "temp" / (id_ + "-cdnow.xmcd")), expected);

  // A later CDDB lookup of the disc answers from the cache: the title line has no "/",
  // so the whole of it is the title.
  CTitleFetch client;
  client.SetLocalCddbDir("C:\\temp");
  EXPECT_EQ(client.QueryLocalOnly("q:"), CTitleFetch::kAnswerFromCache);
  EXPECT_EQ(client.m_title, "Harbour Lights ／ Kana Mizuno");
  EXPECT_EQ(client.m_artist, "");
  ASSERT_EQ(client.m_trackTitles.size(), 14u);
  EXPECT_EQ(client.m_trackTitles[11], "Song 12");
  EXPECT_EQ(client.m_trackTitles[13], "");
}

TEST_F(StoreXmcdTest, WhereAndWhetherTheEntryIsWritten) {
  // The cache folder and the drive come from the settings; the player's drive first,
  // then the user's.
  fs::create_directories(c_ / "cache");
  set_string(HKEY_LOCAL_MACHINE, kSettings, "CDDBLocalPath", "C:\\cache\\");
  ASSERT_TRUE(media::add_optical_drive('E'));
  set_string(HKEY_CURRENT_USER, kSettings, "cdrom_drive", "e:");  // empty: no id
  CLookupEngine engine;
  engine.WriteStoreXmcd(album(), 1);
  EXPECT_TRUE(fs::is_empty(c_ / "cache"));
  set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", "cdrom_drive", "Q:");
  engine.WriteStoreXmcd(album(), 1);
  const std::string text = slurp(c_ / "cache" / (id_ + "-cdnow.xmcd"));
  EXPECT_NE(text.find("TTITLE0=Other disc\r\nTTITLE1=\r\n"), std::string::npos) << text;

  // Text that CP932 cannot hold is kept as UTF-8 rather than lost.
  CAlbumData a = album();
  a.m_albumArtist = "Zoë Ångström 🎵";
  engine.WriteStoreXmcd(a, 1);
  CTitleFetch client;
  client.SetLocalCddbDir("C:\\cache");
  EXPECT_EQ(client.QueryLocalOnly("q:"), CTitleFetch::kAnswerFromCache);
  EXPECT_EQ(client.m_title, "Harbour Lights ／ Zoë Ångström 🎵");

  // No such disc or folder: nothing, and no failure.
  engine.WriteStoreXmcd(album(), 0);
  engine.WriteStoreXmcd(album(), 21);
  set_string(HKEY_LOCAL_MACHINE, kSettings, "CDDBLocalPath", "C:\\missing");
  engine.WriteStoreXmcd(album(), 1);
  EXPECT_FALSE(fs::exists(c_ / "missing"));
}

}  // namespace
