// Disc identification over simulated drives: audio CDs (with and without CD-Text, with
// the end-of-disc length fault), Video CDs, CD Extra, DVDs, data discs and AUTORUN.INF.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/RegistryKey.h"
#include "identify/DiscSense.h"
#include "outside/disc_key.h"
#include "platform/media/drives.h"
#include "testkit/cdtext.h"
#include "testkit/discs.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace fs = std::filesystem;
namespace media = platform::media;

namespace {

// Builds the expected value of TrackLength: track in byte 0, then minutes, seconds and frames, at
// 75 frames a second and 4500 a minute. Track 2 with 14063 frames is 3 minutes, 7 seconds and 38
// frames, which gives 0x26070302.
DWORD Packed(int track, uint32_t frames) {
  return static_cast<DWORD>(track) | (frames / 4500) << 8 | (frames / 75 % 60) << 16 |
         (frames % 75) << 24;
}

class DiscSenseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(media::add_optical_drive('D'));
    // The result is ignored because the drive may already be empty; either way the test starts
    // without a disc.
    media::eject_disc('D');
  }
  void Insert(const fs::path& fixture) { ASSERT_TRUE(media::insert_disc('D', fixture)); }
  fs::path Dir(const char* name) { return base_ / name; }
  fs::path base_ = testkit::make_temp_dir("discsense");
};

TEST_F(DiscSenseTest, AudioCdOfTwelveTracks) {
  std::vector<double> lengths;
  // Steps of 7.5 seconds give every second track a length that is not a whole number of frames,
  // which exercises the rounding.
  for (int i = 0; i < 12; ++i) lengths.push_back(180 + i * 7.5);
  Insert(testkit::audio_cd(Dir("cd"), lengths));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 32);
  EXPECT_EQ(sense.WhatIs2(), 32);
  EXPECT_EQ(sense.Title(), "D:CD audio 12 track(s)");
  ASSERT_EQ(sense.Tracks(), 12);
  // The list is indexed from 0 while titles, paths and packed lengths carry the disc's track
  // number, so index 0 is track 1.
  EXPECT_EQ(sense.TrackTitle(0), "CD audio Track 1");
  EXPECT_EQ(sense.TrackPath(0), "D:\\Track01.cda");
  EXPECT_EQ(sense.TrackPath(11), "D:\\Track12.cda");
  EXPECT_EQ(sense.TrackResolution(0), "0x0,16,44100");
  EXPECT_EQ(sense.TrackArtist(0), "");
  EXPECT_EQ(sense.TrackLength(0), Packed(1, 180 * 75));
  EXPECT_EQ(sense.TrackLength(1), Packed(2, 14063));  // 187.5 s, to the nearest frame
  // Outside the list: nothing.
  EXPECT_EQ(sense.TrackLength(12), 0u);
  EXPECT_EQ(sense.TrackTitle(-1), "");
  CString key;
  // The key comes back through the argument; the return value only says that there is one. Its
  // length is checked, not its content.
  ASSERT_EQ(sense.GetMediaKey(key), 1);
  EXPECT_EQ(key.GetLength(), 32);
  CString drive;
  EXPECT_EQ(sense.GetDrive(drive), 1);
  EXPECT_EQ(drive, "D:");
}

TEST_F(DiscSenseTest, LengthsRunningToTheEndOfTheDiscAreRepaired) {
  Insert(testkit::DiscFixture(Dir("fault"), media::DiscKind::Audio)
             .audio_tracks({200, 150.4, 301})
             .lengths_to_end()
             .write());
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  ASSERT_EQ(sense.Tracks(), 3);
  // A length running to the end of the disc would be 200 + 150.4 + 301 = 651.4 seconds for track
  // 1. Only the last track has the same length in both readings.
  EXPECT_EQ(sense.TrackLength(0), Packed(1, 200 * 75));
  EXPECT_EQ(sense.TrackLength(1), Packed(2, 11280));  // 150.4 s
  EXPECT_EQ(sense.TrackLength(2), Packed(3, 301 * 75));
}

TEST_F(DiscSenseTest, CdTextTitlesUnlessSwitchedOff) {
  testkit::cdtext::Block b;
  b.titles = {"Album", "Song one", "Song two"};
  // The tab repeats the performer of track 1 for track 2, which is why TrackArtist(1) is "Singer".
  b.performers = {"Band", "Singer", "\t"};
  Insert(testkit::DiscFixture(Dir("text"), media::DiscKind::Audio)
             .audio_tracks({100, 120, 140})
             .cdtext(testkit::cdtext::packs({b}))
             .write());
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  // CD-Text shows only in WhatIs2; WhatIs stays at the value of a plain audio disc.
  EXPECT_EQ(sense.WhatIs(), 32);
  EXPECT_EQ(sense.WhatIs2(), 34);
  EXPECT_EQ(sense.Title(), "Album");
  EXPECT_EQ(sense.Artist(), "Band");
  EXPECT_EQ(sense.TrackTitle(0), "Song one");
  EXPECT_EQ(sense.TrackArtist(1), "Singer");
  // Once the disc has CD-Text, a missing title stays empty and is not filled with "CD audio Track
  // 3".
  EXPECT_EQ(sense.TrackTitle(2), "");  // no text for track 3
  EXPECT_EQ(sense.TrackPath(2), "D:\\Track03.cda");

  // The same object is used again: the changed setting takes effect with the next SetDrive, which
  // must also clear the titles and the artist of the first reading.
  ASSERT_TRUE(CDatabaseSettings().WriteDword("ReadCDTEXT", 0));
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs2(), 32);
  EXPECT_EQ(sense.TrackTitle(0), "CD audio Track 1");
  EXPECT_EQ(sense.Artist(), "");
}

TEST_F(DiscSenseTest, JapaneseCdTextBecomesUtf8) {
  // The locale decides which block is read: the disc carries both, and the Japanese one must win
  // although the English one comes first.
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  // The switch is written here so that the result does not depend on a value stored earlier.
  ASSERT_TRUE(CDatabaseSettings().WriteDword("ReadCDTEXT", 1));
  testkit::cdtext::Block en;
  en.titles = {"Album", "Song"};
  testkit::cdtext::Block ja;
  ja.number = 1;
  ja.code = 0x80;
  ja.titles = {"\x83\x41\x83\x8b\x83\x6f\x83\x80", "\x8b\xc8"};
  Insert(testkit::DiscFixture(Dir("ja"), media::DiscKind::Audio)
             .audio_tracks({100})
             .cdtext(testkit::cdtext::packs({en, ja}))
             .write());
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.Title(), "アルバム");
  EXPECT_EQ(sense.TrackTitle(0), "曲");
  // The environment belongs to the whole process, so tests that run later would otherwise read
  // discs as Japanese users.
  unsetenv("LC_ALL");
}

// Builds a Video CD with three MPEG tracks of 60, 90 and 120 seconds. The psd flag adds the
// playback control file, the one difference between the discs that WhatIs reports as 17 and 16.
fs::path VideoCd(const fs::path& folder, bool psd) {
  testkit::media::Bytes ps = testkit::media::mpeg_pack_header(false, 3528);
  testkit::media::Bytes seq = testkit::media::mpeg_sequence_header(352, 240, 1, 4, 2875);
  ps.insert(ps.end(), seq.begin(), seq.end());
  testkit::media::pad_to(ps, 5000);
  testkit::media::Bytes dat = testkit::media::vcd_dat(ps);
  std::string dat_text(dat.begin(), dat.end());
  std::string info(2048, '\0');
  info.replace(0, 8, "VIDEO_CD");
  // The title field is 16 bytes at offset 10. The explicit length keeps the three zeros of the
  // literal, which a plain C string would lose, and the title must be read without them.
  info.replace(10, 16, "HOLIDAY FILMS\0\0\0", 16);
  std::vector<std::pair<std::string, std::string>> files = {
      {"VCD/INFO.VCD", info},           {"MPEGAV/AVSEQ01.DAT", dat_text},
      {"MPEGAV/AVSEQ02.DAT", dat_text}, {"MPEGAV/AVSEQ03.DAT", dat_text},
      {"MPEGAV/AVSEQ09.DAT", dat_text},  // no such track: passed over
  };
  if (psd) files.push_back({"VCD/PSD.VCD", std::string(64, '\0')});
  return testkit::video_cd(folder, {60, 90, 120}, files);
}

TEST_F(DiscSenseTest, VideoCdWithPlaybackControl) {
  Insert(VideoCd(Dir("vcd"), true));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 17);
  EXPECT_EQ(sense.WhatIs2(), 17);
  EXPECT_EQ(sense.Title(), "HOLIDAY FILMS");
  // Four DAT files but three MPEG tracks: the list follows the tracks.
  ASSERT_EQ(sense.Tracks(), 3);
  EXPECT_EQ(sense.TrackTitle(0), "Video CD AVSEQ01.DAT");
  EXPECT_EQ(sense.TrackPath(0), "D:\\MPEGAV\\AVSEQ01.DAT");
  EXPECT_EQ(sense.TrackResolution(0), "352x240,0,30");
  // The packed length of MCI track 2, the first MPEG track.
  EXPECT_EQ(sense.TrackLength(0), Packed(2, 60 * 75));
  // Index 2 is disc track 4 because track 1 holds the data. With 8999 frames the value is 1
  // minute, 59 seconds and 74 frames.
  EXPECT_EQ(sense.TrackLength(2),
            Packed(4, 120 * 75 - 1));  // the last track: one frame short, as a drive reports it

  // Reuses the object, so the result also shows that the playback control found on the first disc
  // is forgotten.
  Insert(VideoCd(Dir("vcd2"), false));
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 16);
  EXPECT_EQ(sense.Tracks(), 3);
}

TEST_F(DiscSenseTest, VideoCdWithoutItsInfoFileFails) {
  fs::path f = testkit::video_cd(Dir("broken"), {60});
  fs::remove(f / "root" / "VCD" / "INFO.VCD");
  Insert(f);
  CDiscSense sense;
  EXPECT_EQ(sense.SetDrive("D:"), 0);
  // Nor with a named pipe or a device in its place: refused at once, never waited for.
  ASSERT_EQ(::mkfifo((f / "root" / "VCD" / "INFO.VCD").c_str(), 0600), 0);
  EXPECT_EQ(sense.SetDrive("D:"), 0);
  // The pipe has to go first, since a symlink cannot be created over an existing name.
  fs::remove(f / "root" / "VCD" / "INFO.VCD");
  fs::create_symlink("/dev/zero", f / "root" / "VCD" / "INFO.VCD");
  EXPECT_EQ(sense.SetDrive("D:"), 0);
}

// Writes the layout that cd_extra_language reads: the count at byte 32 and 10-byte entries from
// byte 48. For "en" and "ja" the codes sit at 48 and 58 in a file of 68 bytes.
std::string InfoCdp(std::initializer_list<const char*> languages) {
  std::string s(48, '\0');
  s[32] = static_cast<char>(languages.size());
  for (const char* l : languages) {
    std::string entry(10, '\0');
    // Replacing two characters with a two-letter code keeps the entry at 10 bytes; a longer code
    // would shift the entries after it.
    entry.replace(0, 2, l);
    s += entry;
  }
  return s;
}

// Writes the layout that cd_extra_items reads: 44 bytes, a count with the high byte first, then
// the items. The length byte holds the unpadded size, so "Vocal" is stored as 5 but takes 6 bytes.
std::string SubInfo(const std::vector<std::pair<int, std::string>>& items) {
  std::string s(44, '\0');
  s += static_cast<char>(items.size() >> 8);
  s += static_cast<char>(items.size() & 0xFF);
  for (const auto& [type, text] : items) {
    s += static_cast<char>(type);
    s += static_cast<char>(text.size());
    s += text;
    if (text.size() & 1) s += '\0';
  }
  return s;
}

TEST_F(DiscSenseTest, CdExtraTexts) {
  // Type 1 items set the track for those that follow: "00" is the disc, so the first type 6 and 8
  // texts become its title and artist. The 0x01 inside "First\x01Song" must come out as a blank.
  Insert(testkit::cd_extra(Dir("extra"), {100, 120},
                           {{"CDPLUS/INFO.CDP", InfoCdp({"en"})},
                            {"CDPLUS/SUB_INFO.EN", SubInfo({{1, "00"},
                                                            {6, "Extra Album"},
                                                            {8, "The Band"},
                                                            {1, "01"},
                                                            {6, "First\x01Song"},
                                                            {8, "Vocal"},
                                                            {1, "02"},
                                                            {6, "Caf\xe9"}})}}));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 33);
  EXPECT_EQ(sense.WhatIs2(), 33);
  EXPECT_EQ(sense.Title(), "Extra Album");
  EXPECT_EQ(sense.Artist(), "The Band");
  ASSERT_EQ(sense.Tracks(), 3);  // two audio tracks and the data track
  EXPECT_EQ(sense.TrackTitle(0), "First Song");
  EXPECT_EQ(sense.TrackArtist(0), "Vocal");
  EXPECT_EQ(sense.TrackTitle(1), "Café");
  EXPECT_EQ(sense.Jacket(), "D:\\PICTURES\\JACKET01.00J");
}

TEST_F(DiscSenseTest, CdExtraPrefersJapaneseWhenItIsThere) {
  // There is no type 1 item here, so the parser reports the titles with track -1, and they must
  // still end up as the title of the disc.
  Insert(
      testkit::cd_extra(Dir("extra"), {100},
                        {{"CDPLUS/INFO.CDP", InfoCdp({"en", "ja"})},
                         {"CDPLUS/SUB_INFO.EN", SubInfo({{2, "English"}})},
                         {"CDPLUS/SUB_INFO.JA", SubInfo({{2, "\x93\xfa\x96\x7b\xa0\x86\x40"}})}}));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  // 0xA0 becomes the single-byte replacement, the pair 0x86 0x40 the double-byte one.
  EXPECT_EQ(sense.Title(), "日本 \u3000");
}

TEST_F(DiscSenseTest, CdExtraWithoutInfoFileFails) {
  Insert(testkit::cd_extra(Dir("noinfo"), {100}, {{"README.TXT", "x"}}));
  CDiscSense sense;
  EXPECT_EQ(sense.SetDrive("D:"), 0);
  // A truncated item list is a file error too.
  std::string sub = SubInfo({{2, "Title"}, {6, "Cut"}});
  // Takes off the last letter of "Cut" and its padding byte. The item then claims 4 bytes where 2
  // are left, so parsing fails although the first title was already delivered.
  sub.resize(sub.size() - 2);
  Insert(testkit::cd_extra(Dir("cut"), {100},
                           {{"CDPLUS/INFO.CDP", InfoCdp({"en"})}, {"CDPLUS/SUB_INFO.EN", sub}}));
  EXPECT_EQ(sense.SetDrive("D:"), 0);
}

TEST_F(DiscSenseTest, CorrectStringReplacesWhatCannotBeShown) {
  CDiscSense sense;
  struct Case {
    int mode;
    std::string in, out;
  };
  // Literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: "\x01b" would be one character. By default a blank replaces single bytes and 81 40
  // replaces pairs. 0xA0 is kept in mode 1 but replaced in mode 2, and mode 3 changes nothing.
  const Case cases[] = {
      {1,
       "a\x01"
       "b\x85\xa0",
       "a b \xa0"},
      {2,
       "A\xa0"
       "B\x86\x40"
       "C",
       "A B\x81\x40"
       "C"},
      {2, "\x88\x9e\x88\x9f", "\x81\x40\x88\x9f"},
      {2, "\xeb\x40\x82\xa0", "\x81\x40\x82\xa0"},
      {2, "\x81\x7f", "\x81\x40"},  // no valid second byte: both replaced
      {2, "x\xf0", "x "},           // a lone byte at the end: single replacement
      {2, "\xb1\x09", "\xb1 "},
      {3, "\x01\x02", "\x01\x02"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.in;
    // Works in place and stops at the string's closing zero. Replacements are as long as what they
    // replace, so the size of the buffer stays right.
    sense.CorrectString(reinterpret_cast<unsigned char*>(buffer.data()), c.mode);
    EXPECT_EQ(buffer, c.out) << c.mode << " " << c.in;
  }
  // Replacement characters from the settings.
  CSectionSettings trellum("Trellum");
  // Both values are written before the second object is made. The pair is stored high byte first:
  // 0x8145 becomes the bytes 81 45.
  ASSERT_TRUE(trellum.WriteDword("CDEXReplaceChar1", 0x5F));
  ASSERT_TRUE(trellum.WriteDword("CDEXReplaceChar2", 0x8145));
  CDiscSense configured;
  std::string buffer = "a\x01\x86\x40";
  configured.CorrectString(reinterpret_cast<unsigned char*>(buffer.data()), 2);
  EXPECT_EQ(buffer, "a_\x81\x45");
}

TEST_F(DiscSenseTest, AutorunAndJacket) {
  // Three open entries, of which only the one inside [AutoRun] counts: the first comes before any
  // section and the last belongs to [other]. The blanks around the key and value and the carriage
  // return must go.
  Insert(testkit::data_disc(Dir("setup"), {{"AUTORUN.INF",
                                            "open=wrong.exe\r\n[AutoRun]\r\n  open = setup.exe \r\n"
                                            "icon=disc.ico\r\n[other]\r\nopen=other.exe\r\n"},
                                           {"disc.ico", "ICON"}}));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 1);
  EXPECT_EQ(sense.AutoRun(), "setup.exe");
  EXPECT_EQ(sense.Jacket(), "D:\\disc.ico");
  EXPECT_EQ(sense.Tracks(), 0);
  // The disc supplies no title of its own, so the drive name serves as one.
  EXPECT_EQ(sense.Title(), "D: drive");
  // A path from the disc stays inside the drive; an icon index stays.
  Insert(testkit::data_disc(Dir("escape"),
                            {{"autorun.inf", "[autorun]\nicon=..\\..\\..\\etc\\x.ico,2\n"}}));
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  // The steps up are dropped and the rest is kept below the root of the drive:
  // "..\..\..\etc\x.ico" becomes "etc\x.ico".
  EXPECT_EQ(sense.Jacket(), "D:\\etc\\x.ico,2");
  // This disc has no open entry, so the setup.exe of the previous disc must be gone.
  EXPECT_EQ(sense.AutoRun(), "");
}

TEST_F(DiscSenseTest, DvdsAndOtherDiscs) {
  Insert(testkit::dvd_video(Dir("dvd")));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 256);
  EXPECT_EQ(sense.Title(), "D:DVD video");
  // A video DVD yields a single entry with fixed texts and length 0, not a list of its titles.
  ASSERT_EQ(sense.Tracks(), 1);
  EXPECT_EQ(sense.TrackTitle(0), "package info");
  EXPECT_EQ(sense.TrackPath(0), "package info path");
  EXPECT_EQ(sense.TrackLength(0), 0u);

  // One object goes through three kinds of disc in turn, so the entry left by the video DVD must
  // not show up in the track counts of 0 that follow.
  Insert(testkit::DiscFixture(Dir("dvda"), media::DiscKind::Dvd)
             .data_track(600)
             .file("AUDIO_TS/AUDIO_TS.IFO", "DVDAUDIO-AMG")
             .write());
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 512);
  EXPECT_EQ(sense.Title(), "D:DVD audio");
  EXPECT_EQ(sense.Tracks(), 0);

  Insert(testkit::data_disc(Dir("data"), {{"A.TXT", "a"}}));
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  EXPECT_EQ(sense.WhatIs(), 1);
  EXPECT_EQ(sense.Tracks(), 0);
}

TEST_F(DiscSenseTest, AnEmptyDriveChangesNothing) {
  Insert(testkit::audio_cd(Dir("cd"), {100, 200}));
  CDiscSense sense;
  ASSERT_EQ(sense.SetDrive("D:"), 1);
  ASSERT_TRUE(media::eject_disc('D'));
  // A failed SetDrive leaves the last good reading in place, so callers must use its return value,
  // not the track list, to learn that the disc is gone.
  EXPECT_EQ(sense.SetDrive("D:"), 0);
  EXPECT_EQ(sense.WhatIs(), 32);
  EXPECT_EQ(sense.Tracks(), 2);
}

}  // namespace
