// The album record and the store's data block.
#include <gtest/gtest.h>

#include <memory>

#include "lookup/AlbumData.h"

namespace {

std::unique_ptr<CAlbumData> Parsed(const char* block) {
  auto a = std::make_unique<CAlbumData>();
  EXPECT_EQ(a->ParseDataBlock(block), 1);
  return a;
}

TEST(AlbumData, ANewRecordIsEmpty) {
  auto a = std::make_unique<CAlbumData>();
  EXPECT_EQ(a->m_version, 0.0f);
  EXPECT_EQ(a->m_linkIndex, 0);
  EXPECT_EQ(a->m_discCount, 0);
  EXPECT_EQ(a->m_selectedDisc, 0);
  for (short n : a->m_songCount) EXPECT_EQ(n, 0);
  EXPECT_TRUE(a->m_albumTitle.IsEmpty());
  EXPECT_TRUE(a->m_songs[19][255].IsEmpty());
  EXPECT_TRUE(a->m_links[255].m_address.IsEmpty());
}

TEST(AlbumData, TheStoresBlockFillsTheRecord) {
  auto a = Parsed(
      "<!--START_KOVA_DATA_BLOCK\n"
      "<p>not a record</p>\n"
      "VER\t2.5\n"
      "ALB\t1\tBlue Album\tThe Band\t2\n"
      "SNG\t1\t1\tOpening\n"
      "SNG\t1\t2\tSecond\tsong\n"
      "SNG\t1\t3\tLast\r\n"
      "SNG\t2\t1\tBonus\n"
      "URL\t1\tShop\thttp://shop.example/a?b=1\n"
      "URL\t2\thttp://band.example/\n"
      "\n"
      "SNG\t1\t4\tunfinished");
  EXPECT_FLOAT_EQ(a->m_version, 2.5f);
  EXPECT_EQ(a->m_albumField1, "1");
  EXPECT_EQ(a->m_albumTitle, "Blue Album");
  EXPECT_EQ(a->m_albumArtist, "The Band");
  EXPECT_EQ(a->m_discCount, 2);
  EXPECT_EQ(a->m_songCount[1], 3);
  EXPECT_EQ(a->m_songCount[2], 1);
  EXPECT_EQ(a->m_songs[1][1], "Opening");
  EXPECT_EQ(a->m_songs[1][2], "Second\tsong");  // the rest of the line, tabs included
  EXPECT_EQ(a->m_songs[1][3], "Last\r");        // a carriage return stays with the last field
  EXPECT_TRUE(a->m_songs[1][4].IsEmpty());      // after the last line feed: not parsed
  EXPECT_EQ(a->m_songs[2][1], "Bonus");
  EXPECT_EQ(a->m_linkIndex, 2);
  EXPECT_EQ(a->m_links[1].m_label, "Shop");
  EXPECT_EQ(a->m_links[1].m_address, "http://shop.example/a?b=1");
  // One text after the index: both label and address.
  EXPECT_EQ(a->m_links[2].m_label, "http://band.example/");
  EXPECT_EQ(a->m_links[2].m_address, "http://band.example/");
}

TEST(AlbumData, LinesAreRecordsByTheirFirstLettersOnly) {
  struct Case {
    const char* line;
    float version;
    short count1;
  } cases[] = {
      {"VERSION", 0.0f, 0},  // "VER" and more letters: a VER record without a number
      {"VER\t3", 3.0f, 0},
      {"VER\tx", 0.0f, 0},   // no digits: 0
      {" VER\t3", 0.0f, 0},  // not at the start
      {"SNG\t1\t07\tSeven", 0.0f, 7},
      {"SNG\t1", 0.0f, 0},        // missing fields: zero and empty
      {"sng\t1\t2\tx", 0.0f, 0},  // keywords are upper case
  };
  for (const Case& c : cases) {
    CAlbumData a;
    a.ParseLine(c.line);
    EXPECT_FLOAT_EQ(a.m_version, c.version) << c.line;
    EXPECT_EQ(a.m_songCount[1], c.count1) << c.line;
  }
  // A single line without a line feed is not a complete line.
  EXPECT_TRUE(Parsed("ALB\t1\tTitle\tArtist\t1")->m_albumTitle.IsEmpty());
}

TEST(AlbumData, NumbersOutsideTheRecordsRoomChangeNothing) {
  auto a = Parsed(
      "SNG\t20\t1\tx\nSNG\t1\t256\ty\nSNG\t1\t99999999999999999999\tz\nURL\t256\tlabel\turl\n");
  for (short n : a->m_songCount) EXPECT_EQ(n, 0);
  EXPECT_EQ(a->m_linkIndex, 0);
  // The last places there are still take their texts.
  a->ParseLine("SNG\t19\t255\tlast");
  a->ParseLine("URL\t255\tl\tu");
  EXPECT_EQ(a->m_songs[19][255], "last");
  EXPECT_EQ(a->m_songCount[19], 255);
  EXPECT_EQ(a->m_links[255].m_address, "u");
}

TEST(AlbumData, ABlockOfManyShortLinesIsReadToItsEnd) {
  // Two million empty lines around the records: read in one pass, not line by line
  // from a shrinking copy of the block (which never finishes on a block this size).
  CString block = "ALB\t1\tFirst\tArtist\t1\n";
  block += CString('\n', 2000000);
  block += "SNG\t1\t1\tAfter the gap\nURL\t3\tl\tu\n";
  auto a = Parsed(block.c_str());
  EXPECT_EQ(a->m_albumTitle, "First");
  EXPECT_EQ(a->m_songs[1][1], "After the gap");
  EXPECT_EQ(a->m_linkIndex, 3);
}

TEST(AlbumData, ACopyIsIndependentOfItsOriginal) {
  auto a = Parsed("ALB\t1\tTitle\tArtist\t1\nSNG\t1\t1\tOne\nURL\t1\tl\tu\n");
  a->m_selectedDisc = 1;
  a->m_songs[19][255] = "far";
  auto copy = std::make_unique<CAlbumData>(*a);
  auto assigned = std::make_unique<CAlbumData>();
  *assigned = *a;
  a->m_songs[1][1] = "changed";
  a->m_links[1].m_label = "changed";
  a.reset();
  for (CAlbumData* c : {copy.get(), assigned.get()}) {
    EXPECT_EQ(c->m_albumTitle, "Title");
    EXPECT_EQ(c->m_selectedDisc, 1);
    EXPECT_EQ(c->m_songs[1][1], "One");
    EXPECT_EQ(c->m_songs[19][255], "far");
    EXPECT_EQ(c->m_links[1].m_label, "l");
  }
}

}  // namespace
