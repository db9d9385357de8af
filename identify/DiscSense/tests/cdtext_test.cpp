// CD-Text decoding: block choice by the user's language, texts across packs, repeats,
// folding of accents, and reading through the drive's SCSI layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "identify/CDTextReader.h"
#include "identify/scsi_device.h"
#include "platform/locale.h"
#include "platform/media/drives.h"
#include "testkit/cdtext.h"
#include "testkit/discs.h"
#include "testkit/home.h"

namespace ct = testkit::cdtext;

namespace {

// The default size of 129 leaves room for 128 characters and the closing zero; the larger buffer
// allows other sizes to be tried.
std::string Title(const CCDTextReader& r, int track, unsigned size = 129) {
  char buffer[300];
  r.GetTitle(track, buffer, size);
  return buffer;
}
std::string Performer(const CCDTextReader& r, int track) {
  char buffer[129];
  r.GetPerformer(track, buffer, sizeof buffer);
  return buffer;
}

// The result of Decode is not checked here; tests judge it by the texts and the character code
// left in the reader.
std::unique_ptr<CCDTextReader> Decoded(const std::vector<uint8_t>& packs,
                                       WORD language = LANG_ENGLISH) {
  auto r = std::make_unique<CCDTextReader>();
  r->Decode(packs.data(), packs.size(), language);
  return r;
}
std::string Title(const std::unique_ptr<CCDTextReader>& r, int track, unsigned size = 129) {
  return Title(*r, track, size);
}
std::string Performer(const std::unique_ptr<CCDTextReader>& r, int track) {
  return Performer(*r, track);
}

TEST(CDText, TextsFollowTracksAndATabRepeatsThePreviousOne) {
  ct::Block b;
  // Entry 0 belongs to the disc and entry n to track n. The tab at track 3 therefore yields "Song
  // two", while track 4 has no entry and reads as empty.
  b.titles = {"Album", "Song one", "Song two", "\t"};
  b.performers = {"Band", "Singer"};
  auto r = Decoded(ct::packs({b}));
  EXPECT_EQ(Title(r, 0), "Album");
  EXPECT_EQ(Title(r, 1), "Song one");
  EXPECT_EQ(Title(r, 2), "Song two");
  EXPECT_EQ(Title(r, 3), "Song two");
  EXPECT_EQ(Title(r, 4), "");
  EXPECT_EQ(Performer(r, 0), "Band");
  EXPECT_EQ(Performer(r, 1), "Singer");
  EXPECT_EQ(r->GetCharacterCode(), 0x00);
}

TEST(CDText, ATextOverThreePacksIsJoined) {
  ct::Block b;
  // At 12 text bytes a pack, 35 bytes cannot fit in two packs, so the title only comes out whole
  // if pieces are joined. "Next" then shows that the following text starts right after the zero.
  std::string long_title = "A title that runs over three packs";  // 34 bytes + zero
  b.titles = {"Disc", long_title, "Next"};
  std::vector<uint8_t> packs = ct::packs({b});
  auto r = Decoded(packs);
  EXPECT_EQ(Title(r, 1), long_title);
  EXPECT_EQ(Title(r, 2), "Next");
}

TEST(CDText, BlockOfTheUsersLanguage) {
  ct::Block english;
  english.number = 0;
  english.code = 0x00;
  english.titles = {"Caf\xe9 Album", "\xc0 la mode"};
  ct::Block japanese;
  japanese.number = 1;
  japanese.code = 0x80;
  japanese.language = 0x69;
  japanese.titles = {"\x83\x41\x83\x8b\x83\x6f\x83\x80", "\x8b\xc8"};  // アルバム, 曲
  std::vector<uint8_t> packs = ct::packs({english, japanese});

  // The same packs are decoded for different languages, so only the language argument can change
  // which block is chosen.
  auto ja = Decoded(packs, LANG_JAPANESE);
  EXPECT_EQ(ja->GetCharacterCode(), 0x80);
  // Title returns the block's raw Shift JIS bytes; they become UTF-8 only when passed on with the
  // character code.
  EXPECT_EQ(cdtext_to_utf8(Title(ja, 0), 0x80), "アルバム");
  EXPECT_EQ(cdtext_to_utf8(Title(ja, 1), 0x80), "曲");

  auto en = Decoded(packs, LANG_ENGLISH);
  EXPECT_EQ(en->GetCharacterCode(), 0x00);
  EXPECT_EQ(Title(en, 0), "Cafe Album");  // accents folded
  EXPECT_EQ(Title(en, 1), "A la mode");
  // Korean readers see the English block too (no Korean block).
  EXPECT_EQ(Title(Decoded(packs, LANG_KOREAN), 0), "Cafe Album");
}

TEST(CDText, FoldingAndCutting) {
  ct::Block b;
  // The five bytes between x and 0xFF have no plain letter and become one blank each, while 0xFF
  // folds to y. The length of the text is kept.
  b.titles = {std::string("x\x7f\x85\xa9\xc6\xd7\xff", 7), std::string(200, 'a')};
  auto r = Decoded(ct::packs({b}));
  EXPECT_EQ(Title(r, 0), "x     y");
  // The size includes the closing zero: 129 leaves 128 of the 200 letters, and 5 leaves four.
  EXPECT_EQ(Title(r, 1).size(), 128u);
  EXPECT_EQ(Title(r, 1, 5), "aaaa");
  // A Shift JIS text is cut without splitting a character.
  ct::Block j;
  j.code = 0x80;
  j.titles = {"a\x83\x41\x83\x41"};
  auto jr = Decoded(ct::packs({j}), LANG_JAPANESE);
  // Size 3 has room for two bytes, but the second would be the lone lead byte 0x83, so it is
  // dropped. Size 4 fits the whole pair.
  EXPECT_EQ(Title(jr, 0, 3), "a");
  EXPECT_EQ(Title(jr, 0, 4), "a\x83\x41");
  // ISO 8859-1 and unknown codes become UTF-8 safely.
  EXPECT_EQ(cdtext_to_utf8("caf\xe9", 0x00), "café");
  // The second argument selects the character set: the same kind of byte pair is read as Korean
  // under 0x81 and as Chinese under 0x82.
  EXPECT_EQ(cdtext_to_utf8("\xc7\xd1", 0x81), "한");
  EXPECT_EQ(cdtext_to_utf8("\xd6\xd0", 0x82), "中");
  EXPECT_EQ(cdtext_to_utf8("a\xb0", 0x81), "a?");  // not a whole character
  EXPECT_EQ(cdtext_to_utf8("a\xb0", 0x01), "a?");
}

TEST(CDText, HostilePacksStayInsideTheTables) {
  ct::Block b;
  b.titles = {"\t", "One", "Two"};  // a repeat for the disc has nothing to repeat
  std::vector<uint8_t> packs = ct::packs({b});
  auto r = Decoded(packs);
  EXPECT_EQ(Title(r, 0), "");
  EXPECT_EQ(Title(r, 1), "One");
  // Track numbers up to 127 and texts of 12 bytes without an end.
  std::vector<uint8_t> odd(18 * 4, 'x');
  for (int i = 0; i < 4; ++i) {
    odd[i * 18 + 0] = 0x80;
    odd[i * 18 + 1] = static_cast<uint8_t>(95 + i * 10);
    odd[i * 18 + 3] = 0;
  }
  auto o = Decoded(odd);
  // Without a closing zero the text still ends with its pack, because the next pack names another
  // track; nothing spills into the tracks between.
  EXPECT_EQ(Title(o, 95), std::string(12, 'x'));
  EXPECT_EQ(Title(o, 100), "");
  // Every prefix of real packs decodes.
  for (size_t n = 0; n <= packs.size(); ++n) {
    std::vector<uint8_t> cut(packs.begin(), packs.begin() + static_cast<long>(n));
    Decoded(cut);
  }
  CCDTextReader none;
  // A null pointer with length 0 is valid input and leaves empty texts and the code 255.
  none.Decode(nullptr, 0, LANG_ENGLISH);
  EXPECT_EQ(Title(none, 0), "");
  EXPECT_EQ(none.GetCharacterCode(), 255);
}

TEST(CDText, WithoutSizeInformationTheFirstBlockIsRead) {
  ct::Block b;
  // The character code comes from the size information, so without it the code is 255 even though
  // the title is readable.
  b.size_info = false;
  b.titles = {"Plain"};
  auto r = Decoded(ct::packs({b}));
  EXPECT_EQ(Title(r, 0), "Plain");
  EXPECT_EQ(r->GetCharacterCode(), 255);
}

class CDTextDriveTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the drive
  // being there.
  void SetUp() override { ASSERT_TRUE(platform::media::add_optical_drive('E')); }
  std::filesystem::path dir_ = testkit::make_temp_dir("cdtext");
};

TEST_F(CDTextDriveTest, ReadsThePacksOfTheDiscInTheDrive) {
  ct::Block b;
  b.titles = {"Album", "Song one"};
  b.performers = {"Band"};
  auto fixture = testkit::DiscFixture(dir_ / "a", platform::media::DiscKind::Audio)
                     .audio_tracks({100, 120})
                     .cdtext(ct::packs({b}))
                     .identity("KOVA", "CD-ROM DRIVE 40X", "1.02")
                     .write();
  ASSERT_TRUE(platform::media::insert_disc('E', fixture));
  CCDTextReader r;
  ASSERT_TRUE(r.Read("E:"));
  EXPECT_EQ(Title(r, 0), "Album");
  EXPECT_EQ(Title(r, 1), "Song one");
  EXPECT_EQ(Performer(r, 0), "Band");

  CAspiDevice device;
  // The lower-case letter reaches the same drive that was added as 'E'.
  ASSERT_TRUE(device.Open('e'));
  int length = device.GetCDTextLength();
  // The length covers the drive's full answer as the test kit builds it, not the number of texts.
  EXPECT_EQ(length, static_cast<int>(ct::answer({b}).size()));
}

TEST_F(CDTextDriveTest, NoPacksNoDiscNoDrive) {
  // The drive answers the header 00 02 00 00: no CD-Text.
  ASSERT_TRUE(platform::media::insert_disc('E', testkit::audio_cd(dir_ / "plain", {100})));
  CAspiDevice device;
  ASSERT_TRUE(device.Open('E'));
  // The 2 in the header counts only the two bytes that follow it, so no packs remain and the
  // length is reported as 0.
  EXPECT_EQ(device.GetCDTextLength(), 0);
  CCDTextReader r;
  // Read fails in the same way for a disc without packs, an empty drive, an unknown drive and an
  // empty name.
  EXPECT_FALSE(r.Read("E:"));
  ASSERT_TRUE(platform::media::eject_disc('E'));
  EXPECT_FALSE(r.Read("E:"));
  EXPECT_FALSE(r.Read("Q:"));
  EXPECT_FALSE(r.Read(""));
}

}  // namespace

namespace {

TEST(ScsiDevice, OpticalDeviceMountedAtAFolder) {
  // The first two lines have an optional field and the third has none, so the dash moves from the
  // eighth field to the seventh. The \040 must be decoded before the folder can match.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "35 22 11:0 / /media/My\\040Disc ro,nosuid shared:20 - iso9660 /dev/sr0 ro\n"
      "36 22 8:2 / /mnt/usb rw - vfat /dev/sdb1 rw\n";
  EXPECT_EQ(identify::scsi::optical_device_mounted_at(mountinfo, "/media/My Disc"), "/dev/sr0");
  EXPECT_EQ(identify::scsi::optical_device_mounted_at(mountinfo, "/mnt/usb"), "");
  EXPECT_EQ(identify::scsi::optical_device_mounted_at(mountinfo, "/nowhere"), "");
  // None of these lines has the five fields needed, so they are skipped rather than misread.
  EXPECT_EQ(identify::scsi::optical_device_mounted_at("garbage\n\n- -\n", "/"), "");
  // No device: no command goes anywhere.
  uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
  uint8_t data[36];
  EXPECT_FALSE(identify::scsi::execute("/nonexistent/sr9", cdb, 6, data, sizeof data, 100));
}

}  // namespace
