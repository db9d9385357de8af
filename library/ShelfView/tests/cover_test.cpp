// The package's cover in the playlist window (in this process): the picture fitted into
// its corner with its proportions kept, the blank card for a package without one that can
// be shown, and image files dropped on it made the package's cover.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoverArt.h"
#include "platform/dragdrop.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "window_fixture.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;
namespace fs = std::filesystem;

// A picture file of `width` x `height` at the Windows path `path` (a bitmap inside,
// whatever the name says: the loader reads what the file holds).
void WritePicture(const std::string& path, int width, int height) {
  const fs::path native = *platform::path::to_native(path);
  fs::create_directories(native.parent_path());
  platform::gdi::Surface s;
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<size_t>(width) * height, 0xFF3060C0u);
  ASSERT_EQ(platform::gdi::write_bmp(native.string(), s, 24), platform::gdi::kImageOk);
}

class Cover : public PlayListWindow {
 protected:
  void SetUp() override {
    PlayListWindow::SetUp();
    InstallRecorder();
  }
  // A package whose cover is the picture file `path`.
  long WithCover(const std::string& name, const std::string& path) {
    const long p = cat.Package(name, "My Select");
    cat.Content(p, {"One"});
    cat.Sql(
        "INSERT INTO pkgthumb ([package ID], [format ID], filename, derived, replicated) "
        "VALUES (" +
        std::to_string(p) + ", " + std::to_string(cat.Format("JPEG")) + ", '" + path + "', 0, 0)");
    return p;
  }
  int Show(long package) {
    const int r = RunLibrary(cat.Root(), nullptr, bar, package, 0, 0);
    Pump();
    return r;
  }
  CCoverArtStatic& Art() { return Dlg()->Cover(); }
  // Where the cover lies in the window's client area.
  CRect Place() {
    CRect r;
    GetWindowRect(GetDlgItem(Published(), kCoverArt), &r);
    POINT tl{r.left, r.top};
    ScreenToClient(Published(), &tl);
    return CRect(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
  }
  static std::string Str(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  }
  std::string CoverOf(long p) {
    return cat.Text(
        "SELECT IFNULL(MIN(filename), '') FROM pkgthumb WHERE derived = 0 AND "
        "[package ID] = " +
        std::to_string(p));
  }
};

// The corner is 72 x 51 at (4, 40).
TEST_F(Cover, APictureIsFittedIntoTheCornerWithItsProportionsAndAMissingOneShowsTheBlankCard) {
  struct Case {
    const char* file;
    int width, height;   // 0: no such file
    const char* fitted;  // in the corner
    int boxes;           // messages said
  } cases[] = {
      {"C:\\Covers\\tall.jpg", 20, 60, "27,0,44,51", 0},     // full height, centred across
      {"C:\\Covers\\wide.gif", 90, 30, "0,13,72,37", 0},     // full width, centred down
      {"C:\\Covers\\same.bmp", 144, 102, "0,0,72,51", 0},    // the corner's own proportions
      {"C:\\Covers\\square.JPEG", 40, 40, "10,0,61,51", 0},  // the name's case aside
      {"C:\\Covers\\Upper.JPE", 20, 60, "27,0,44,51", 0},
      // the blank card (147 square) for a file gone, and, said first, for one the cover
      // does not show by its name
      {"C:\\Covers\\gone.jpg", 0, 0, "10,0,61,51", 0},
      {"C:\\Covers\\cover.png", 20, 60, "10,0,61,51", 1},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.width) WritePicture(c.file, c.width, c.height);
    boxes.clear();
    const long p = WithCover(c.file, c.file);
    ASSERT_EQ(Show(p), first ? library::kRunLibraryOpened : -1);
    first = false;
    EXPECT_TRUE(Art().HasPicture());
    EXPECT_EQ(Str(Art().PictureRect()), c.fitted);
    // Drawn where the picture lies.
    CRect fitted = Art().PictureRect();
    fitted.OffsetRect(4, 40);
    EXPECT_EQ(Str(Place()), Str(fitted));
    EXPECT_EQ(boxes.size(), static_cast<size_t>(c.boxes)) << testing::PrintToString(boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[0], "Fail to load the image file");
    }
  }
}

TEST_F(Cover, TheFirstImageFileDroppedOnTheCoverBecomesThePackagesCover) {
  CString thumbs;
  ASSERT_TRUE(CDatabaseKey().ReadString("ThumbFolder", thumbs));
  WritePicture("C:\\Drop\\Cover.JPEG", 40, 40);
  WritePicture("C:\\Drop\\second.jpg", 20, 60);
  fs::create_directories(*platform::path::to_native("C:\\Drop\\Folder"));
  const long p = cat.Package("Dropped", "My Select");
  cat.Content(p, {"One"});
  ASSERT_EQ(Show(p), library::kRunLibraryOpened);
  HWND art = GetDlgItem(Published(), kCoverArt);
  POINT at{5, 5};
  ClientToScreen(art, &at);
  auto covers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(*platform::path::to_native(thumbs.c_str())))
      if (e.path().filename().string().rfind("QV", 0) == 0)
        names.push_back(e.path().filename().string());
    return names;
  };
  const size_t before = covers().size();
  // A folder: nothing.
  ASSERT_TRUE(platform::ui::drop_files(art, {"C:\\Drop\\Folder"}, at));
  Pump();
  EXPECT_EQ(CoverOf(p), "");
  EXPECT_EQ(covers().size(), before);
  // Of two files the first: copied as "QV....jpg" into the thumbnail folder and made the
  // package's cover, the bar told.
  ForgetStarts();
  ASSERT_TRUE(platform::ui::drop_files(art, {"C:\\Drop\\Cover.JPEG", "C:\\Drop\\second.jpg"}, at));
  Pump();
  const auto now = covers();
  ASSERT_EQ(now.size(), before + 1) << testing::PrintToString(now);
  std::string made;
  for (const std::string& n : now)
    if (n.size() > 4 && n.substr(n.size() - 4) == ".jpg") made = n;
  EXPECT_FALSE(made.empty()) << testing::PrintToString(now);
  EXPECT_NE(CoverOf(p), "");
  EXPECT_EQ(Str(Art().PictureRect()), "10,0,61,51");  // the square one
  EXPECT_EQ(WaitForStarts(1),
            std::vector<std::string>{kBarPath + "|/Package:" + std::to_string(p) + "|/Mode:2"});
  EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

}  // namespace
