// What the player reads of a disc before opening it, the drive dialog's choices and the
// keypad's number entry.
#include "DiscInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/media/drives.h"
#include "platform/paths.h"
#include "testkit/home.h"
#include "vcd_disc.h"
#include "video/KeypadEntry.h"

using namespace vcdtest;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary home with an empty folder standing in as drive Q, so a test
// builds its disc by writing files under `dir` and loads it through "Q:\".
class DiscInformation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = home.path() / "disc";
    fs::create_directories(dir);
    // The folder has to exist before it is made a drive. A failed assertion here keeps the test
    // body from running against a drive that is not there.
    ASSERT_TRUE(platform::path::set_drive('Q', dir));
  }
  testkit::TempHome home;
  fs::path dir;
};

TEST_F(DiscInformation, AVideoCdIsReadWithItsTrackFiles) {
  write(dir / "VCD" / "INFO.VCD", info_vcd({.version = 1, .profile = 1, .album = "HOLIDAY 1999"}));
  // Ten zero bytes are enough for a track file, as the count rests on the files being there and
  // not on valid MPEG data.
  for (const char* name : {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"})
    write(dir / "MPEGAV" / name, Bytes(10, 0));
  CVcdDiscInfo info;
  ASSERT_EQ(info.Load("Q:\\"), 1);
  EXPECT_TRUE(info.IsLoaded());
  EXPECT_EQ(info.GetVersion(), 0x0101);
  EXPECT_EQ(cliptheater::VersionText(info.GetVersion()), "1.1");
  // The high byte is the number before the point and the low byte the one after it: 0x0200 gives
  // "2.0". The disc's own 0x0101 could not show which byte comes first.
  EXPECT_EQ(cliptheater::VersionText(0x0200), "2.0");
  EXPECT_EQ(info.GetAlbumId(), "HOLIDAY 1999");
  EXPECT_EQ(info.GetVolumeCount(), 1);
  EXPECT_EQ(info.GetVolumeNumber(), 1);
  EXPECT_EQ(info.GetTrackFiles(), 3u) << "no CDDA folder";
  EXPECT_GT(info.GetTotalBytes(), 0u);

  write(dir / "CDDA" / "AUDIO04.DAT", {});
  // Loading again into the same object counts afresh: three files in MPEGAV and one in CDDA make
  // 4, where adding to the old count would give 7. The audio file may be empty.
  ASSERT_EQ(info.Load("Q:\\"), 1);
  EXPECT_EQ(info.GetTrackFiles(), 4u);
  // The disc is still in place, so it is this call alone that turns IsLoaded false.
  info.MarkNotLoaded();
  EXPECT_FALSE(info.IsLoaded());
}

TEST_F(DiscInformation, AnInfoFileOfAnotherSizeOrKindIsNotAVideoCd) {
  const Bytes good = info_vcd({});
  // One byte more and one byte less are both refused, so the size must match exactly and a longer
  // file is not simply read up to the expected length.
  Bytes longer = good;
  longer.push_back(0);
  Bytes shorter = good;
  shorter.pop_back();
  Bytes foreign = good;
  foreign[0] = 'S';  // "SUPERVCD" and the like
  // The name has 18 letters for a field of 16, so Q and R are lost and P is the last one read back
  // below.
  Bytes sixteen = info_vcd({.album = "ABCDEFGHIJKLMNOPQR"});
  for (const Bytes* bytes : {&longer, &shorter, &foreign}) {
    write(dir / "VCD" / "INFO.VCD", *bytes);
    // A new object for each file keeps the result of one round from showing up in the next.
    CVcdDiscInfo info;
    EXPECT_EQ(info.Load("Q:\\"), 0) << bytes->size();
    EXPECT_FALSE(info.IsLoaded());
  }
  fs::remove_all(dir / "VCD");
  CVcdDiscInfo missing;
  EXPECT_EQ(missing.Load("Q:\\"), 0);

  // the album id is the 16 bytes when no zero ends it earlier
  write(dir / "VCD" / "INFO.VCD", sixteen);
  CVcdDiscInfo full;
  ASSERT_EQ(full.Load("Q:\\"), 1);
  EXPECT_EQ(full.GetAlbumId(), "ABCDEFGHIJKLMNOP");
  // A disc without track folders still loads, so a count of 0 is a valid result and no sign of
  // failure.
  EXPECT_EQ(full.GetTrackFiles(), 0u);
}

TEST_F(DiscInformation, TheDriveDialogOffersTheCdRomDrives) {
  // no optical drive: the given text alone, and nothing selected for "Q:\"
  cliptheater::DriveChoices none = cliptheater::MakeDriveChoices("Q:\\");
  EXPECT_EQ(none.entries, (std::vector<std::string>{"Q:\\"}));
  EXPECT_EQ(none.edit, "Q:");
  EXPECT_EQ(none.selected, 0) << "the entry begins with the given text itself";

  // F is added before E, while the entries expected below are in letter order.
  ASSERT_TRUE(platform::media::add_optical_drive('F'));
  ASSERT_TRUE(platform::media::add_optical_drive('E'));
  struct Case {
    const char* given;
    int selected;
    const char* edit;
  };
  // The selected entry is the first that begins with the given text: "F:" is index 1 of {"E:",
  // "F:"}, "F:\" is longer than any entry and gives -1, and the empty text begins them all and
  // gives 0. The edit text is cut to the two characters of the drive.
  const Case cases[] = {{"F:", 1, "F:"}, {"F:\\", -1, "F:"}, {"", 0, ""}, {"Q:", -1, "Q:"}};
  for (const Case& c : cases) {
    const cliptheater::DriveChoices got = cliptheater::MakeDriveChoices(c.given);
    EXPECT_EQ(got.entries, (std::vector<std::string>{"E:", "F:"})) << c.given;
    EXPECT_EQ(got.selected, c.selected) << c.given;
    EXPECT_EQ(got.edit, c.edit) << c.given;
  }
  // a Video CD copied to a folder and made a drive is offered among them, in letter order
  write(dir / "VCD" / "INFO.VCD", info_vcd({.version = 2, .profile = 0, .album = "COPY"}));
  EXPECT_EQ(cliptheater::MakeDriveChoices("").entries,
            (std::vector<std::string>{"E:", "F:", "Q:"}));
  platform::media::remove_optical_drive('E');
  platform::media::remove_optical_drive('F');
  EXPECT_EQ(cliptheater::MakeDriveChoices("Q:").entries, (std::vector<std::string>{"Q:"}));
}

TEST(PlayerKeypad, NumbersAreEnteredWithOneOrTwoDigits) {
  struct Case {
    std::vector<int> keys;  // -1 is ">10"
    std::vector<unsigned> selected;
  };
  // Without ">10" a digit is a number by itself, with 0 meaning 10. After ">10" two digits are
  // joined, so 1 and 2 give 12 and 0 and 5 give 5, and the next digit stands alone again. A second
  // ">10" changes nothing: 9 and 9 still give 99.
  const Case cases[] = {
      {{0}, {10}},
      {{7}, {7}},
      {{-1, 1, 2, 3}, {12, 3}},
      {{-1, 0, 5, 3}, {5, 3}},
      {{-1, -1, 9, 9}, {99}},
  };
  for (const Case& c : cases) {
    CKeypadEntry entry;
    std::vector<unsigned> got;
    for (int k : c.keys) {
      // Press returns 0 while a number is incomplete, so only finished numbers are collected.
      if (const int n = entry.Press(k)) got.push_back(static_cast<unsigned>(n));
    }
    EXPECT_EQ(got, c.selected) << c.keys.size();
    EXPECT_EQ(entry.State(), CKeypadEntry::kSingle);
  }
}

}  // namespace
