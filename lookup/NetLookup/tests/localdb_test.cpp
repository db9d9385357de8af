// The local CD database: a disc's line found by its key in "transdone.osd", and the line
// read into album data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lookup/LocalCdDatabase.h"
#include "lookup/LookupEngine.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

namespace {

// Checks how a disc's line is found in a database file and how such a line is read into album
// fields. The fixture creates a folder under the home directory and maps drive C to it, so a path
// such as C:\db leads to the file a test has written. The search tests write that file, point a
// CLocalCdDatabase at its folder and compare the line handed back; one passes the line on to a
// CLookupEngine. The LocalDbLine tests need no file: they run the parser and the hex helper over
// tables of lines.
class LocalCdDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    c_ = platform::home_dir() / "c";
    fs::create_directories(c_ / "db");
    ASSERT_TRUE(platform::path::set_drive('C', c_));
  }
  void write(const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a search opens it. Binary mode keeps line ends and CP932 bytes as given.
    std::ofstream(c_ / "db" / "transdone.osd", std::ios::binary) << text;
  }

  // As a member it is constructed before SetUp runs and asks for the home directory.
  testkit::TempHome home_;
  fs::path c_;
};

TEST_F(LocalCdDatabaseTest, TheFirstLineHoldingTheKeysFirst21CharactersIsFound) {
  // The 21 characters that count are "KEY-0123456789ABCDEFG". The second and third lines both hold
  // them; the first has the digits but not "KEY-".
  write(
      "03,x,0123456789ABCDEFGHIJKLMN,\"One\",y,\"A\",z,\"t1\"\r\n"
      "02,x,KEY-0123456789ABCDEFGHIJ-tail,\"Two\",y,\"B\",z,\"a\",z,\"b\"   \t\r\n"
      "02,x,KEY-0123456789ABCDEFGHIJ-other,\"Three\",y,\"C\"\r\n");
  CLocalCdDatabase db;
  EXPECT_EQ(db.m_folder, CLocalCdDatabase::kFallbackFolder);
  EXPECT_EQ(db.SetFolder("C:\\db"), 1);
  CString line = "left over";
  // A 30-character key: its first 21 characters, found in the middle of the line; the
  // first of two such lines wins, without its trailing blanks.
  EXPECT_EQ(db.Search("KEY-0123456789ABCDEFGHIJ-XXXXX", line), 1);
  EXPECT_EQ(line, "02,x,KEY-0123456789ABCDEFGHIJ-tail,\"Two\",y,\"B\",z,\"a\",z,\"b\"");
  EXPECT_EQ(db.Search("0123456789", line), 1);  // a short key is looked for whole
  EXPECT_EQ(line.Left(2), "03");
  // The string still holds the "03" line here, so the empty result below shows that a failed
  // search clears its output.
  EXPECT_EQ(db.Search("not there", line), 0);
  EXPECT_EQ(line, "");
  // No file in the folder, or no folder.
  EXPECT_EQ(db.SetFolder(""), 1);
  EXPECT_EQ(db.m_folder, CLocalCdDatabase::kFallbackFolder);
  // This key was found a moment ago in C:\db, so the 0 comes from the change of folder.
  EXPECT_EQ(db.Search("0123456789", line), 0);
  db.SetFolder("C:\\missing\\");
  EXPECT_EQ(db.Search("0123456789", line), 0);
}

TEST_F(LocalCdDatabaseTest, LinesOfOlderProgramsInCp932) {
  // In CP932 the second byte of a character may fall in the ASCII range, as \x65 does in the first
  // one, so the title cannot be read byte by byte.
  write("01,x,KEY1,\"\x83\x65\x83\x58\x83\x67\",y,\"\x89\xCC\x8E\xE8\",z,\"\x8B\xC8\"\r\n");
  CLocalCdDatabase db;
  db.SetFolder("C:\\db");
  CString line;
  ASSERT_EQ(db.Search("KEY1", line), 1);
  CLookupEngine engine;
  engine.ParseLocalDbLine(line);
  EXPECT_EQ(engine.m_album.m_albumTitle, "テスト");
  EXPECT_EQ(engine.m_album.m_albumArtist, "歌手");
  // The first index is the disc and the second the track, both counted from 1.
  EXPECT_EQ(engine.m_album.m_songs[1][1], "曲");
}

// The hex prefix gives the number of tracks. Counting fields from 1, the title is the 4th, the
// artist the 6th and the tracks the 8th, 10th, 12th and so on; the fields between are skipped.
TEST(LocalDbLine, FieldsOfALine) {
  struct Case {
    const char* what;
    const char* line;
    const char* title;
    const char* artist;
    std::vector<const char*> songs;
  } cases[] = {
      {"a whole line",
       "03,k,k,\"Album\",x,\"Artist\",x,\"One\",x,\"Two\",x,\"Three\"",
       "Album",
       "Artist",
       {"One", "Two", "Three"}},
      {"0C is twelve tracks",
       "0C,k,k,\"A\",x,\"B\"",
       "A",
       "B",
       {"CD audio Track 1", "CD audio Track 2", "CD audio Track 3", "CD audio Track 4",
        "CD audio Track 5", "CD audio Track 6", "CD audio Track 7", "CD audio Track 8",
        "CD audio Track 9", "CD audio Track 10", "CD audio Track 11", "CD audio Track 12"}},
      {"C and a comma is twelve as well",
       "C,k,k,\"A\",x,\"B\"",
       "A",
       "B",
       {"CD audio Track 1", "CD audio Track 2", "CD audio Track 3", "CD audio Track 4",
        "CD audio Track 5", "CD audio Track 6", "CD audio Track 7", "CD audio Track 8",
        "CD audio Track 9", "CD audio Track 10", "CD audio Track 11", "CD audio Track 12"}},
      {"an unquoted title still reads the rest",
       "02,k,k,Album,x,\"Artist\",x,\"One\",x,\"Two\"",
       "Enter package name",
       "Artist",
       {"One", "Two"}},
      {"an unquoted track takes its number",
       "03,k,k,\"A\",x,\"B\",x,\"One\",x,\"Two\",x,Three",
       "A",
       "B",
       {"One", "Two", "CD audio Track 3"}},
      {"a quote inside a text that no comma follows",
       "01,k,k,\"12\" Single\",x,\"B\",x,\"Say \"hi\"\"",
       "12\" Single",
       "B",
       {"Say \"hi\""}},
      // Fields past the end are missing, not the last field again.
      {"a line cut short", "02,k,k,\"A\"", "A", "", {"CD audio Track 1", "CD audio Track 2"}},
      {"no tracks", "zz", "Enter package name", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLookupEngine engine;
    // The result is 1 even for the "zz" row, so it does not tell whether anything was read.
    EXPECT_EQ(engine.ParseLocalDbLine(c.line), 1);
    const CAlbumData& a = engine.m_album;
    EXPECT_EQ(a.m_albumTitle, c.title);
    EXPECT_EQ(a.m_albumArtist, c.artist);
    EXPECT_EQ(a.m_discCount, 1);
    EXPECT_EQ(a.m_selectedDisc, 1);
    // Stops here on a wrong count, since the loop below would compare tracks that the engine did
    // not count.
    ASSERT_EQ(a.m_songCount[1], static_cast<short>(c.songs.size()));
    for (size_t i = 0; i < c.songs.size(); ++i) EXPECT_EQ(a.m_songs[1][i + 1], c.songs[i]) << i;
  }
}

// Reading stops at the first character that is no hex digit: "C," gives 12 and "1g" gives 1. With
// no digit at the start the value is 0.
TEST(LocalDbLine, HexPrefixValue) {
  struct Case {
    const char* text;
    unsigned value;
  } cases[] = {{"0C", 12}, {"C,", 12}, {"ff", 255}, {"1g", 1}, {"", 0}, {",3", 0}, {"0a", 10}};
  for (const Case& c : cases) EXPECT_EQ(HexPrefixValue(c.text), c.value) << c.text;
}

}  // namespace
