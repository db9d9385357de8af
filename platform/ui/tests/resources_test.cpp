// Resource files: bitmaps, icons, cursors, strings and dialogs of a module by id and name,
// per language, from the file beside the program or a given one, a satellite that wins over
// the module's own, and files that are truncated or lie about sizes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/resource_file.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
namespace gdi = platform::gdi;
namespace res = platform::res;

namespace {

// What GetLastError must give when a module is asked for an id it does not hold, here bitmap 999.
constexpr DWORD kNotFound = 1814;
// Alpha sits in the top byte and is 0xFF in all four, so a pixel read back equals one of these
// only when it is fully opaque.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u,
                   kMagenta = 0xFFFF00FFu;

// The bytes of a 24-bit BMP file of w x h pixels coloured by `px`.
template <typename Fn>
std::string bmp(int w, int h, Fn px) {
  gdi::Surface s;
  s.width = w;
  s.height = h;
  // Rows are the outer loop, so the pixels are laid down left to right from the top row: (x, y)
  // lands at index y * w + x.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels.push_back(px(x, y));
  // The writer takes a path, so the bytes make a round trip through a file in a temporary
  // directory of its own, which lets the clean-up below remove the whole parent.
  fs::path tmp = testkit::make_temp_dir() / "p.bmp";
  // An ASSERT would not compile here, since it returns void from a function that returns a string.
  // A failed write is therefore recorded and the function carries on.
  EXPECT_EQ(gdi::write_bmp(tmp.string(), s, 24), gdi::kImageOk);
  std::ifstream in(tmp, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  fs::remove_all(tmp.parent_path());
  return bytes;
}

// An icon picture: `fill` inside, transparent (magenta) corner pixel at (0, 0).
std::string icon_bmp(int n, uint32_t fill) {
  // A 24-bit BMP has no alpha channel, so the magenta corner stands for transparency. The drawing
  // test checks that the background shows through at that pixel.
  return bmp(n, n, [&](int x, int y) { return x == 0 && y == 0 ? kMagenta : fill; });
}

// An empty name marks an entry that is looked up by its id. The language matters only for strings
// here, so it defaults to US English.
res::ResourceEntry entry(WORD type, UINT id, std::string data, LANGID lang = LANGID_ENGLISH_US) {
  return res::ResourceEntry{type, lang, id, "", std::move(data)};
}
// The counterpart of `entry` for look-ups by name: the id stays 0 and the language is US English.
res::ResourceEntry named(WORD type, std::string name, std::string data) {
  return res::ResourceEntry{type, LANGID_ENGLISH_US, 0, std::move(name), std::move(data)};
}

// Only the caption varies, so it tells whether a dialog came from the module or from its
// satellite.
DialogTemplate dialog(const char* caption) {
  DialogTemplate t;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 120;
  t.cy = 60;
  t.items.push_back(DialogItem{1208, "Button", "CFG", 0, 0, 43, 40, 18, 14});
  return t;
}

// STARTMARK has to stay first, because the damaged-file cases compute byte offsets from its name.
// String 100 exists in two languages and 101 only in English, which exercises the fallback. Bitmap
// 143 and dialog 103 are well-formed entries with unusable contents: the file itself loads, and
// the failure must come only when they are asked for.
std::vector<res::ResourceEntry> module_entries() {
  return {
      named(res::kBitmap, "STARTMARK",
            bmp(60, 1, [](int x, int) { return x < 30 ? kRed : kBlue; })),
      entry(res::kBitmap, 142,
            bmp(3, 2, [](int x, int y) { return y == 0 && x == 0 ? kGreen : kRed; })),
      entry(res::kIcon, 128,
            res::encode_icon({{0, 0, icon_bmp(32, kBlue)}, {0, 0, icon_bmp(16, kGreen)}})),
      entry(res::kCursor, 634, res::encode_icon({{5, 7, icon_bmp(32, kRed)}})),
      entry(res::kString, 100, "Open"),
      entry(res::kString, 100, "開く", LANGID_JAPANESE),
      entry(res::kString, 101, "Close"),
      entry(res::kDialog, 102, res::encode_dialog(dialog("Orvex [Video Window]"))),
      entry(res::kBitmap, 143, "BM not really a bitmap"),
      entry(res::kDialog, 103, "\x05\x00"),
  };
}

// The handle stays the caller's to delete; only the pixels are copied out for comparison.
gdi::Surface pixels_of(HBITMAP b) {
  gdi::Surface s;
  EXPECT_TRUE(gdi::surface_from_bitmap(b, s));
  return s;
}

// Gives each test a fresh directory holding the file built from module_entries(). Modules
// registered during a test are not unloaded by TearDown, so every test uses module names of its
// own to keep its resources apart from the others'.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir();
    path = (dir / "module.zres").string();
    std::string error;
    // A fatal failure in SetUp skips the test body, so no test runs against a file that was not
    // written.
    ASSERT_TRUE(res::write_resource_file(path, module_entries(), &error)) << error;
  }
  void TearDown() override {
    // The language is shared by the whole process. Resetting it here keeps a test that stops while
    // Japanese is selected from changing the strings later tests see.
    res::set_language(LANGID_ENGLISH_US);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string path;
};

TEST_F(Resources, BitmapsIconsAndCursorsLoadByNameAndIdFromTheFileBesideTheProgram) {
  // a module's file beside the program is read at its first look-up
  const std::string module = "ResBeside" + std::to_string(::getpid());
  fs::path beside = testkit::bin_dir() / (module + ".zres");
  fs::copy_file(path, beside, fs::copy_options::overwrite_existing);
  HBITMAP start = LoadBitmap(module.c_str(), "STARTMARK");
  // Removed right after the first look-up and before the assertion, so a failure leaves nothing
  // behind. The later look-ups of 142, 128 and 634 must therefore be served from what that first
  // one read.
  fs::remove(beside);
  ASSERT_NE(start, nullptr);
  BITMAP bm;
  ASSERT_TRUE(GetObject(start, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 60);
  EXPECT_EQ(bm.bmHeight, 1);
  gdi::Surface s = pixels_of(start);
  // Columns 29 and 30 lie on either side of the colour change at x = 30, so a picture shifted by a
  // single pixel fails.
  EXPECT_EQ(s.at(29, 0), kRed);
  EXPECT_EQ(s.at(30, 0), kBlue);
  DeleteObject(start);

  HBITMAP b142 = LoadBitmap(module.c_str(), MAKEINTRESOURCE(142));
  ASSERT_NE(b142, nullptr);
  s = pixels_of(b142);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.at(0, 0), kGreen);  // rows top to bottom as drawn
  EXPECT_EQ(s.at(0, 1), kRed);
  DeleteObject(b142);

  // the large icon by default, the small one when asked for its size; corners see through
  HICON large = LoadIcon(module.c_str(), MAKEINTRESOURCE(128));
  // Icon 128 holds a blue 32-pixel picture and a green 16-pixel one, so the colour shows which
  // picture was picked and rules out a scaled copy of the other.
  HICON small =
      static_cast<HICON>(LoadImage(module.c_str(), MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  gdi::Surface l, sm;
  ASSERT_TRUE(platform::ui::icon_picture(large, l));
  ASSERT_TRUE(platform::ui::icon_picture(small, sm));
  EXPECT_EQ(l.width, 32);
  EXPECT_EQ(l.at(5, 5), kBlue);
  EXPECT_EQ(sm.width, 16);
  EXPECT_EQ(sm.at(5, 5), kGreen);
  HDC dc = CreateCompatibleDC(nullptr);
  gdi::Surface blank;
  blank.width = blank.height = 40;
  blank.pixels.resize(40 * 40);
  HBITMAP target =
      gdi::bitmap_from_surface(blank);  // 32 bits: a compatible one would be monochrome
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 40, 40};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  // Drawn at (4, 4), the 32-pixel picture covers 4 to 35 both ways. Pixel 35 is thus the last blue
  // one and 36 is background again.
  ASSERT_TRUE(DrawIcon(dc, 4, 4, large));
  EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));  // transparent corner
  EXPECT_EQ(GetPixel(dc, 5, 4), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 35, 35), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 36, 36), RGB(255, 255, 255));
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back in
  // first.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteObject(white);
  DeleteDC(dc);

  // a cursor keeps its hot spot
  HCURSOR cursor = LoadCursor(module.c_str(), MAKEINTRESOURCE(634));
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 7u);
  // GetIconInfo hands out new bitmaps that belong to the caller, apart from the cursor itself.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  EXPECT_TRUE(DestroyIcon(large));
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_FALSE(DestroyIcon(large));  // gone

  // the system's cursors come without a module, and stay
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  DestroyCursor(arrow);
  // The picture must still be readable after DestroyCursor, because a system cursor is shared and
  // destroying it must not take it from other users.
  EXPECT_TRUE(platform::ui::icon_picture(arrow, l));
}

TEST_F(Resources, StringsFollowTheLanguageAndASatelliteWinsOverTheModule) {
  ASSERT_TRUE(res::load_module_file("ResSat", path));
  char buf[64];
  // The string is built from the returned length and not up to the terminator, so this checks the
  // count as well as the text.
  EXPECT_EQ(std::string(buf, size_t(LoadString("ResSat", 100, buf, sizeof buf))), "Open");
  res::set_language(LANGID_JAPANESE);
  EXPECT_EQ(res::find_string("ResSat", 100), "開く");
  EXPECT_EQ(res::find_string("ResSat", 101), "Close");  // only in English
  res::set_language(LANGID_ENGLISH_US);
  ASSERT_TRUE(res::find_dialog("ResSat", 102));
  EXPECT_EQ(res::find_dialog("ResSat", 102)->items.at(0).text, "CFG");

  fs::path sat = dir / "sat.zres";
  ASSERT_TRUE(res::write_resource_file(
      sat.string(),
      {entry(res::kString, 100, "Öffnen"),
       entry(res::kDialog, 102, res::encode_dialog(dialog("Orvex [Videofenster]"))),
       named(res::kBitmap, "STARTMARK", bmp(60, 1, [](int, int) { return kGreen; }))},
      nullptr));
  ASSERT_TRUE(res::load_satellite("ResSat", sat.string()));
  EXPECT_EQ(res::find_string("ResSat", 100), "Öffnen");
  EXPECT_EQ(res::find_dialog("ResSat", 102)->caption, "Orvex [Videofenster]");
  EXPECT_EQ(res::find_string("ResSat", 101), "Close");  // what the satellite lacks
  HBITMAP b = LoadBitmap("ResSat", "STARTMARK");
  // The module's own STARTMARK is red at this pixel, so green proves that the satellite's bitmap
  // was used.
  EXPECT_EQ(pixels_of(b).at(0, 0), kGreen);
  DeleteObject(b);
  // a satellite wins over strings the module's code registered too
  res::add_strings("ResSat", LANGID_ENGLISH_US, {{100, "Open (code)"}});
  EXPECT_EQ(res::find_string("ResSat", 100), "Öffnen");
  res::drop_satellite("ResSat");
  // The module file says "Open" and the code registered "Open (code)" for the same id and
  // language. With the satellite gone the registered string wins, which fixes the order:
  // satellite, then code, then file.
  EXPECT_EQ(res::find_string("ResSat", 100), "Open (code)");
  EXPECT_EQ(res::find_dialog("ResSat", 102)->caption, "Orvex [Video Window]");

  // a missing satellite leaves the module's own in use
  std::string error;
  EXPECT_FALSE(res::load_satellite("ResSat", (dir / "none.zres").string(), &error));
  // The message has to name the file, so that a wrong path can be recognised from the error alone.
  EXPECT_NE(error.find("none.zres"), std::string::npos) << error;
  EXPECT_EQ(res::find_dialog("ResSat", 102)->caption, "Orvex [Video Window]");
}

TEST_F(Resources, AnIconDrawnByTheModulesCodeLoadsWithItsTransparencyAndASatelliteStillWins) {
  // 3 x 2, top row first: a transparent corner, red, blue; then green, blue, red.
  const uint32_t pixels[] = {0x00000000u, kRed, kBlue, kGreen, kBlue, kRed};
  // No file is loaded for this module; the icon exists only because code registers it, and it is
  // looked up in the same way as one from a file.
  res::add_resource("ResCode", res::kIcon, LANGID_ENGLISH_US, 300,
                    res::encode_icon({{0, 0, res::icon_bmp(3, 2, pixels)}}));
  // A requested size of 0 x 0 must give the picture its own size, here 3 x 2, and not a standard
  // icon size.
  HICON icon = static_cast<HICON>(LoadImage("ResCode", MAKEINTRESOURCE(300), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(icon, nullptr);
  gdi::Surface s;
  ASSERT_TRUE(platform::ui::icon_picture(icon, s));
  ASSERT_EQ(s.width, 3);
  ASSERT_EQ(s.height, 2);
  // Only alpha is compared, because the colour of a fully transparent pixel has no visible effect.
  EXPECT_EQ(s.at(0, 0) >> 24, 0u);  // sees through
  EXPECT_EQ(s.at(1, 0), kRed);
  EXPECT_EQ(s.at(2, 0), kBlue);
  EXPECT_EQ(s.at(0, 1), kGreen);
  EXPECT_EQ(s.at(2, 1), kRed);
  DestroyIcon(icon);

  fs::path sat = dir / "code_sat.zres";
  const uint32_t green[] = {kGreen};
  ASSERT_TRUE(res::write_resource_file(
      sat.string(),
      {entry(res::kIcon, 300, res::encode_icon({{0, 0, res::icon_bmp(1, 1, green)}}))}, nullptr));
  ASSERT_TRUE(res::load_satellite("ResCode", sat.string()));
  icon = static_cast<HICON>(LoadImage("ResCode", MAKEINTRESOURCE(300), IMAGE_ICON, 0, 0, 0));
  ASSERT_TRUE(platform::ui::icon_picture(icon, s));
  // The registered icon is 3 pixels wide and the satellite's is 1, so the width alone tells them
  // apart.
  EXPECT_EQ(s.width, 1);
  DestroyIcon(icon);
  res::drop_satellite("ResCode");
}

TEST_F(Resources, AnIconDrawnFromAShapeHasItsLargeAndSmallPictureSampledAtPixelCentres) {
  // left half red; right half transparent above the middle and blue below it
  res::add_resource("ResShape", res::kIcon, LANGID_ENGLISH_US, 128,
                    res::draw_icon([](double x, double y) {
                      // The shape is described on a 32 x 32 grid whatever size is drawn. In the
                      // 16-pixel picture each pixel spans two units: pixel 7 is sampled at 15 and
                      // is red, pixel 8 at 17 and is not.
                      return x < 16 ? kRed : y < 16 ? 0u : kBlue;
                    }));
  for (int size : {32, 16}) {
    HICON icon =
        static_cast<HICON>(LoadImage("ResShape", MAKEINTRESOURCE(128), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    gdi::Surface s;
    ASSERT_TRUE(platform::ui::icon_picture(icon, s));
    ASSERT_EQ(s.width, size);
    ASSERT_EQ(s.height, size);
    const int half = size / 2;
    // The samples sit right beside the middle lines. For size 16, column 7 is still red, while
    // column 8 is transparent in row 7 and blue in row 8.
    EXPECT_EQ(s.at(half - 1, 0), kRed) << size;
    EXPECT_EQ(s.at(half - 1, size - 1), kRed) << size;
    EXPECT_EQ(s.at(half, half - 1) >> 24, 0u) << size;  // sees through
    EXPECT_EQ(s.at(half, half), kBlue) << size;
    EXPECT_EQ(s.at(size - 1, size - 1), kBlue) << size;
    DestroyIcon(icon);
  }
}

TEST_F(Resources, WhatIsMissingOrDamagedIsAFailureNotACrash) {
  ASSERT_TRUE(res::load_module_file("ResBad", path));
  // Clears any earlier error, so the code checked below must come from this look-up.
  SetLastError(0);
  EXPECT_EQ(LoadBitmap("ResBad", MAKEINTRESOURCE(999)), nullptr);
  EXPECT_EQ(GetLastError(), kNotFound);
  EXPECT_EQ(LoadBitmap("ResBad", "NOSUCH"), nullptr);
  EXPECT_EQ(LoadBitmap("ResBad", MAKEINTRESOURCE(143)), nullptr);  // bytes that are no bitmap
  // Entry 143 is found but cannot be decoded, which has to be distinguishable from an entry that
  // does not exist.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(LoadIcon("ResBad", MAKEINTRESOURCE(142)), nullptr);  // a bitmap is no icon
  EXPECT_FALSE(res::find_dialog("ResBad", 103));
  // The address of an ordinary variable serves as a handle that was never given out. DestroyIcon
  // must recognise that and refuse it.
  int not_an_icon = 0;
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(&not_an_icon)));
}

TEST_F(Resources, AFileThatIsTruncatedOrLiesAboutASizeIsRefusedWithItsReason) {
  std::ifstream in(path, std::ios::binary);
  // The intact bytes are the base of most cases below; each splices one change into a copy, so
  // that a single defect is responsible for the refusal.
  const std::string good{std::istreambuf_iterator<char>(in), {}};
  auto le32 = [](uint32_t v) {
    // Least significant byte first: 0x7FFFFFFF becomes FF FF FF 7F. Each cast keeps just the low
    // eight bits of the shifted value.
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  // the first entry starts at byte 12: type, language, id (0), name length 9, "STARTMARK", size
  const size_t first_size = 12 + 2 + 2 + 4 + 2 + 9;
  // `reason` is a fragment the error text must contain, so a file refused for the wrong reason
  // fails too. The header cases overwrite bytes 4 and 5 for the version and 8 to 11 for the entry
  // count. Strings with a zero byte are given an explicit length, as they would otherwise end at
  // it.
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "truncated"},
      {"header cut", good.substr(0, 7), "truncated"},
      {"not ours", "RIFF" + good.substr(4), "not a resource file"},
      {"another version", good.substr(0, 4) + std::string("\x02\x00", 2) + good.substr(6),
       "version 2"},
      {"more entries than bytes", good.substr(0, 8) + le32(0x10000000u) + good.substr(12),
       "claims"},
      {"cut in the last entry", good.substr(0, good.size() - 3), "only"},
      {"a data size past the end",
       good.substr(0, first_size) + le32(0x7FFFFFFFu) + good.substr(first_size + 4),
       "needs 2147483647 bytes"},
      {"a name longer than the file",
       good.substr(0, 20) + std::string("\xFF\xFF", 2) + good.substr(22), "name"},
      {"bytes after the last entry", good + "xyz", "follow the last entry"},
  };
  for (const Case& c : cases) {
    fs::path bad = dir / "bad.zres";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before the reader opens it. Truncating matters because each case reuses the same path.
    std::ofstream(bad, std::ios::binary | std::ios::trunc)
        .write(c.bytes.data(), std::streamsize(c.bytes.size()));
    std::string error;
    EXPECT_FALSE(res::read_resource_file(bad.string(), &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("bad.zres"), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(res::load_module_file("ResLies", bad.string())) << c.what;
  }
  // Some of the refused files start with an intact STARTMARK, for example the one with extra bytes
  // at the end. Finding none shows that a refused file registers nothing, not even its good
  // entries.
  EXPECT_FALSE(res::find_resource("ResLies", res::kBitmap, "STARTMARK"));

  // A named pipe or a device in the file's place is refused at once, never waited for
  // nor read without end.
  ASSERT_EQ(::mkfifo((dir / "pipe.zres").c_str(), 0600), 0);
  // Reached through a link, so the check has to look at the link's target; /dev/zero never reports
  // an end of file.
  fs::create_symlink("/dev/zero", dir / "zero.zres");
  for (const char* name : {"pipe.zres", "zero.zres"}) {
    std::string error;
    EXPECT_FALSE(res::read_resource_file((dir / name).string(), &error)) << name;
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(res::load_module_file("ResSpecial", (dir / name).string())) << name;
  }
}

}  // namespace
