/*
 * Tests path translation against a real folder tree. The fixture builds a small disc folder with
 * upper-case names and maps it to drive D, so the tests can ask for the same files in other
 * spellings. Conversions are checked in both directions, along with the drive table itself; split
 * and join need no fixture because they handle text alone.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/home.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
namespace pp = platform::path;

class Paths : public ::testing::Test {
 protected:
  testkit::TempHome home;
  fs::path disc = testkit::make_temp_dir("disc");
  void SetUp() override {
    fs::create_directories(disc / "MPEGAV");
    std::ofstream(disc / "MPEGAV" / "AVSEQ01.DAT") << "x";
    std::ofstream(disc / "AUTORUN.INF") << "[autorun]";
    // Mapped in lower case on purpose: the tests look the drive up as 'D'.
    ASSERT_TRUE(pp::set_drive('d', disc));
  }
  void TearDown() override { fs::remove_all(disc); }
};

TEST_F(Paths, DriveTableMapsLettersToFolders) {
  EXPECT_EQ(pp::drive_root('D'), disc);
  EXPECT_EQ(pp::drive_root('z'), fs::path("/"));
  EXPECT_FALSE(pp::drive_root('Q'));
  EXPECT_FALSE(pp::drive_root('1'));
  // The mapping is visible on disk as a link, not held in the process.
  EXPECT_TRUE(fs::is_symlink(platform::home_dir() / "drives" / "D:"));
  EXPECT_TRUE(pp::remove_drive('D'));
  // The file still exists, but without its drive the path has no root to resolve against.
  EXPECT_FALSE(pp::to_native("D:\\AUTORUN.INF"));
}

TEST_F(Paths, ToNativeFindsNamesWithoutRegardToCase) {
  struct Case {
    const char* win;
    fs::path expected;
  } cases[] = {
      {"D:\\AUTORUN.INF", disc / "AUTORUN.INF"},
      {"d:\\autorun.inf", disc / "AUTORUN.INF"},
      {"D:\\mpegav\\avseq01.dat", disc / "MPEGAV" / "AVSEQ01.DAT"},
      {"D:/MPEGAV/./AVSEQ01.DAT", disc / "MPEGAV" / "AVSEQ01.DAT"},
      {"D:\\..\\..\\AUTORUN.INF", disc / "AUTORUN.INF"},  // never above the root
      {"D:\\new\\File.txt", disc / "new" / "File.txt"},   // missing parts keep spelling
      {"D:", disc},
  };
  for (const Case& c : cases) {
    auto n = pp::to_native(c.win);
    // Stops before the dereference below when there is no value.
    ASSERT_TRUE(n) << c.win;
    EXPECT_EQ(*n, c.expected) << c.win;
  }
  EXPECT_FALSE(pp::to_native("\\\\server\\share"));
  EXPECT_FALSE(pp::to_native(""));
  EXPECT_EQ(pp::to_native("/etc/hostname"), fs::path("/etc/hostname"));
}

TEST_F(Paths, ToWindowsPrefersTheLongestDriveRoot) {
  // The folder also lies under "/", so Z could name it as well; the more specific drive has to
  // win.
  EXPECT_EQ(pp::to_windows(disc / "MPEGAV" / "AVSEQ01.DAT"), "D:\\MPEGAV\\AVSEQ01.DAT");
  EXPECT_EQ(pp::to_windows(disc), "D:\\");
  EXPECT_EQ(pp::to_windows("/usr/share"), "Z:\\usr\\share");
}

TEST(PathSplit, SplitsLikeTheRuntime) {
  auto p = pp::split("D:\\dir\\sub\\Track01.cda");
  EXPECT_EQ(p.drive, "D:");
  EXPECT_EQ(p.dir, "\\dir\\sub\\");
  EXPECT_EQ(p.fname, "Track01");
  EXPECT_EQ(p.ext, ".cda");
  p = pp::split("name");
  EXPECT_EQ(p.fname, "name");
  EXPECT_EQ(p.ext, "");
  // The doubled separator collapses to one, and the next case shows a missing one being added.
  EXPECT_EQ(pp::join("C:\\A\\", "\\b.txt"), "C:\\A\\b.txt");
  EXPECT_EQ(pp::join("C:\\A", "b.txt"), "C:\\A\\b.txt");
}
