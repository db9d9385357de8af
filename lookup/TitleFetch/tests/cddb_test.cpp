// Disc ids, query texts, CDDB replies and xmcd entries as plain text.
#include "lookup/cddb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "testkit/home.h"

namespace cddb = lookup::cddb;
using cddb::Msf;

namespace {

cddb::DriveToc Toc(std::vector<Msf> starts, Msf last_length) {
  return {std::move(starts), last_length};
}

TEST(DiscId, TheWorkedExampleAndTheLeadOutOneFramePastTheReportedEnd) {
  // Tracks at 0:02, 4:07 and 7:37; the drive reports the last one 6:12:00 long.
  const cddb::Disc d = cddb::disc_of(Toc({{0, 2, 0}, {4, 7, 0}, {7, 37, 0}}, {6, 12, 0}));
  EXPECT_EQ(d.id, 0x1F033B03u);
  EXPECT_EQ(d.tracks, 3);
  EXPECT_EQ(d.seconds, 827);
  EXPECT_EQ(d.offsets, (std::vector<uint32_t>{150, 18525, 34275}));
  EXPECT_EQ(cddb::query_text(d), "1F033B03+3+150+18525+34275+827");

  struct Case {
    const char* what;
    cddb::DriveToc toc;
    uint32_t id;
    int seconds;
  } cases[] = {
      // The reported end 13:48:74 puts the lead-out at 13:49:00: a second more.
      {"last track ends on a second boundary as reported",
       Toc({{0, 2, 0}, {4, 7, 0}, {7, 37, 0}}, {6, 11, 74}), 0x1F033B03u, 827},
      {"one frame earlier stays in the second before",
       Toc({{0, 2, 0}, {4, 7, 0}, {7, 37, 0}}, {6, 11, 73}), 0x1F033A03u, 826},
      // 10:05 is 605 seconds: digits 6 + 0 + 5; with 0:02 the sum is 13.
      {"a start past ten minutes adds the digits of its seconds",
       Toc({{0, 2, 0}, {10, 5, 0}}, {3, 0, 0}), (13u << 24) | (783u << 8) | 2u, 783},
      {"a frame part of a start is left out of the digit sum", Toc({{0, 2, 74}}, {1, 0, 0}),
       (2u << 24) | (61u << 8) | 1u, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cddb::Disc e = cddb::disc_of(c.toc);
    EXPECT_EQ(e.id, c.id);
    EXPECT_EQ(e.seconds, c.seconds);
  }
  EXPECT_EQ(cddb::disc_of({}).id, 0u);
}

TEST(DiscId, DigitSumsBeyondTheModulusWrap) {
  // 99 tracks of 9:59 (599 seconds, digits 23) each: 2277, which is 237 after mod 255.
  cddb::DriveToc toc;
  for (int i = 0; i < 99; ++i) toc.starts.push_back({9, 59, 0});
  toc.last_length = {0, 0, 74};
  const cddb::Disc d = cddb::disc_of(toc);
  EXPECT_EQ(d.id >> 24, 2277u % 255);
  EXPECT_EQ(d.id & 0xFF, 99u);
}

TEST(Replies, StatusLinesAndMatchFields) {
  EXPECT_EQ(cddb::reply_status("200 rock 1f033b03 x"), 200);
  EXPECT_EQ(cddb::reply_status("21"), -1);
  EXPECT_EQ(cddb::reply_status("2x0 nope"), -1);
  EXPECT_EQ(cddb::reply_status(""), -1);

  EXPECT_EQ(cddb::lines_of("a\r\n\r\nb\rc\n"), (std::vector<std::string_view>{"a", "b", "c"}));
  // The list ends at "."; without it, at the end of the reply.
  EXPECT_EQ(cddb::listed_lines("211 x\r\nrock 1 a\r\nmisc 2 b\r\n.\r\nafter\r\n"),
            (std::vector<std::string_view>{"rock 1 a", "misc 2 b"}));
  EXPECT_EQ(cddb::listed_lines("210 x\nrock 1 a"), (std::vector<std::string_view>{"rock 1 a"}));
  EXPECT_TRUE(cddb::listed_lines("210").empty());

  const cddb::MatchFields m = cddb::match_fields("rock 1f033b03 Kana Mizuno / Harbour Lights");
  EXPECT_EQ(m.category, "rock");
  EXPECT_EQ(m.disc_id, "1f033b03");
  EXPECT_EQ(cddb::match_fields("lonely").disc_id, "");
}

TEST(Replies, OnlyAPlainCategoryAndDiscIdMayNameACacheFile) {
  struct Case {
    const char* category;
    const char* disc_id;
    bool safe;
  } cases[] = {
      {"rock", "1f033b03", true},
      {"Soundtrack", "ABCDEF01", true},
      {"../x", "1f033b03", false},
      {"..", "1f033b03", false},
      {"a\\b", "1f033b03", false},
      {"rock&cmd=sites", "1f033b03", false},
      {"rock+x", "1f033b03", false},
      {"", "1f033b03", false},
      {"rock", "1f033b0", false},
      {"rock", "1f033b03a", false},
      {"rock", "1f033b0g", false},
      {"rock", "../../../", false},
      {"abcdefghijklmnopqrstuvwxyz0123456", "1f033b03", false},  // 33 characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(cddb::safe_match(c.category, c.disc_id), c.safe) << c.category << " " << c.disc_id;
}

TEST(Replies, TheEntryOfAReadEndsWithItsClosingLine) {
  EXPECT_EQ(cddb::entry_of("210 rock 1 follows\r\nDISCID=1\r\n.\r\njunk"), "DISCID=1\r\n.\r\n");
  EXPECT_EQ(cddb::entry_of("210 x\nDISCID=1\n.\n"), "DISCID=1\n.\n");
  EXPECT_EQ(cddb::entry_of("210 x\nDISCID=1"), "DISCID=1");  // cut short: what came
  EXPECT_EQ(cddb::entry_of("210 only a status line"), "");
}

TEST(Xmcd, TitlesArtistTracksAndExtendedData) {
  const std::string text =
      "# xmcd\r\n#\r\nDISCID=1f033b03\r\nDTITLE=Kana Mizuno / Harbour \r\nDTITLE=Lights\r\n"
      "DYEAR=1999\r\nTTITLE0=Morning \r\nTTITLE0=Tide\r\nTTITLE1=Lanterns\r\nTTITLE2=\r\n"
      "EXTD=first \r\nEXTD=second\r\nEXTT0=a\r\nEXTT1=b\r\nEXTT1=c\r\nPLAYORDER=\r\n.\r\n";
  const cddb::Entry e = cddb::parse_xmcd(text);
  EXPECT_TRUE(e.has_disc_id);
  // DTITLE lines are joined before the split at "/".
  EXPECT_EQ(e.artist, "Kana Mizuno");
  EXPECT_EQ(e.title, "Harbour Lights");
  EXPECT_EQ(e.track_titles, (std::vector<std::string>{"Morning Tide", "Lanterns", ""}));
  EXPECT_EQ(e.extd, "first second");
  EXPECT_EQ(e.extt, (std::vector<std::string>{"a", "bc"}));
}

TEST(Xmcd, EdgesOfTheFormat) {
  struct Case {
    const char* what;
    std::string text;
    std::string title, artist;
    std::vector<std::string> tracks;
    std::string extd;
  } cases[] = {
      {"no slash: the whole text is the title",
       "DISCID=1\nDTITLE=Live at Home\nTTITLE0=a\n",
       "Live at Home",
       "",
       {"a"},
       ""},
      {"the first slash splits", "DISCID=1\nDTITLE=AC/DC / Back\n", "DC / Back", "AC", {}, ""},
      {"no DISCID: nothing is read", "DTITLE=x / y\nTTITLE0=a\n", "", "", {}, ""},
      {"a title at the very end still counts",
       "DISCID=1\nDTITLE=Artist / Title",
       "Title",
       "Artist",
       {},
       ""},
      {"EXTD as the last line still counts", "DISCID=1\nDTITLE=t\nEXTD=only", "t", "", {}, "only"},
      {"tracks without a title line", "DISCID=1\nTTITLE0=a\nEXTD=e\n", "", "", {"a"}, "e"},
      {"TTITLE1 does not take the line of TTITLE10",
       "DISCID=1\nDTITLE=t\nTTITLE0=a\nTTITLE1=b\nTTITLE10=k\n",
       "t",
       "",
       {"a", "b", "k"},
       ""},
      {"a line without '=' is a key of its own",
       "DISCID=1\nDTITLE\nTTITLE\nTTITLE0=x\n",
       "",
       "",
       {"", "x"},
       ""},
      {"lines before DISCID are skipped",
       "DTITLE=old / one\nDISCID=1\nDTITLE=new / two\n",
       "two",
       "new",
       {},
       ""},
      {"CR alone ends lines", "DISCID=1\rDTITLE=a / b\rTTITLE0=c\r", "b", "a", {"c"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cddb::Entry e = cddb::parse_xmcd(c.text);
    EXPECT_EQ(e.title, c.title);
    EXPECT_EQ(e.artist, c.artist);
    EXPECT_EQ(e.track_titles, c.tracks);
    EXPECT_EQ(e.extd, c.extd);
  }
}

TEST(Xmcd, TextFromOutsideBecomesUtf8) {
  // UTF-8 stays; CP932 (Shift-JIS) is read as such; broken bytes become '?'.
  EXPECT_EQ(cddb::as_utf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(cddb::as_utf8("\x93\xFA\x96\x7B"), "日本");
  EXPECT_TRUE(cddb::is_utf8(cddb::as_utf8("\xFF\xFE\x81")));
  EXPECT_FALSE(cddb::is_utf8("\xC0\xAF"));         // an overlong "/"
  EXPECT_FALSE(cddb::is_utf8("\xED\xA0\x80"));     // a surrogate
  EXPECT_FALSE(cddb::is_utf8("\xE6\x97"));         // cut short
  EXPECT_TRUE(cddb::is_utf8("\xF0\x9F\x8E\xB5"));  // U+1F3B5
}

TEST(Cache, AnEntryIsFoundWhateverItsCategoryAndLetterCase) {
  const std::filesystem::path dir = testkit::make_temp_dir();
  auto touch = [&](const char* name) { std::ofstream(dir / name) << "x"; };
  EXPECT_TRUE(cddb::find_cached(dir, 0x1F033B03).empty());
  touch("1f033b04-rock.xmcd");
  touch("1f033b03.xmcd");
  touch("1f033b03-rock.txt");
  EXPECT_TRUE(cddb::find_cached(dir, 0x1F033B03).empty());
  // Names nobody here writes are found by reading the folder, the first in name order.
  touch("1F033b03-Zydeco.XMCD");
  touch("1f033B03-Ambient.xmcd");
  EXPECT_EQ(cddb::find_cached(dir, 0x1F033B03).filename(), "1f033B03-Ambient.xmcd");
  // A category of the servers (or the store's entry) is taken first, in name order.
  touch("1f033b03-rock.xmcd");
  EXPECT_EQ(cddb::find_cached(dir, 0x1F033B03).filename(), "1f033b03-rock.xmcd");
  touch("1F033B03-cdnow.xmcd");
  EXPECT_EQ(cddb::find_cached(dir, 0x1F033B03).filename(), "1F033B03-cdnow.xmcd");
  EXPECT_TRUE(cddb::find_cached(dir / "missing", 0x1F033B03).empty());

  // A folder left alone for a while is listed once and its listing used again; any change
  // of the folder is seen at once.
  auto age = [&] {
    const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
  };
  age();
  EXPECT_TRUE(cddb::find_cached(dir, 0x2A0B5C04).empty());
  EXPECT_TRUE(cddb::find_cached(dir, 0x2A0B5C04).empty());
  touch("2a0b5c04-Ambient.xmcd");
  EXPECT_EQ(cddb::find_cached(dir, 0x2A0B5C04).filename(), "2a0b5c04-Ambient.xmcd");
  age();
  EXPECT_EQ(cddb::find_cached(dir, 0x2A0B5C04).filename(), "2a0b5c04-Ambient.xmcd");
  std::filesystem::remove(dir / "2a0b5c04-Ambient.xmcd");
  EXPECT_TRUE(cddb::find_cached(dir, 0x2A0B5C04).empty());
  // Another folder has its own names.
  const std::filesystem::path other = testkit::make_temp_dir();
  EXPECT_TRUE(cddb::find_cached(other, 0x1F033B03).empty());
  std::filesystem::remove_all(other);

  std::string bytes;
  EXPECT_TRUE(cddb::read_small_file(dir / "1f033b03-rock.xmcd", 1, bytes));
  EXPECT_EQ(bytes, "x");
  EXPECT_FALSE(cddb::read_small_file(dir / "1f033b03-rock.xmcd", 0, bytes));  // larger than allowed
  EXPECT_FALSE(cddb::read_small_file(dir, 100, bytes));                       // a folder
  // A named pipe or a device named as an entry is refused at once, never waited for.
  ASSERT_EQ(::mkfifo((dir / "2a0b5c04-rock.xmcd").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "2a0b5c05-rock.xmcd");
  EXPECT_FALSE(cddb::read_small_file(dir / "2a0b5c04-rock.xmcd", 100, bytes));
  EXPECT_FALSE(cddb::read_small_file(dir / "2a0b5c05-rock.xmcd", 100, bytes));
  std::filesystem::remove_all(dir);
}

TEST(Folders, OneTrailingBackslashGoes) {
  EXPECT_EQ(cddb::folder_text("C:\\temp\\"), "C:\\temp");
  EXPECT_EQ(cddb::folder_text("C:\\temp"), "C:\\temp");
  EXPECT_EQ(cddb::folder_text("C:\\temp\\\\"), "C:\\temp\\");
  EXPECT_EQ(cddb::folder_text("\\"), "");
  // A character whose CP932 form ends in a backslash byte is no separator in UTF-8.
  EXPECT_EQ(cddb::folder_text("C:\\ソ"), "C:\\ソ");
}

}  // namespace
